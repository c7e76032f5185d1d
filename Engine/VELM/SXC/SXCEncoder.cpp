// Encoding of an XML file into a binary XML file: the validator walks the
// document against the schema, filling the structure builder and the value
// store; only an accepted document is written. The file is written whole or
// not at all: any failure on the way removes what was begun.

#include <climits>
#include <memory>
#include <vector>

#include "Engine/Base/ByteReader.h"
#include "Engine/VELM/SXC/SXCByteChain.h"
#include "Engine/VELM/SXC/SXCByteCoder.h"
#include "Engine/VELM/SXC/SXCCodeConvert.h"
#include "Engine/VELM/SXC/SXCCodec.h"
#include "Engine/VELM/SXC/SXCStructureBuilder.h"
#include "Engine/VELM/SXC/SXCValidator.h"
#include "Engine/VELM/SXC/SXCValueStore.h"
#include "Engine/VELM/SXC/SXCXmlReader.h"
#include "Engine/VELM/SXC/SXCZStream.h"

namespace {

using namespace SXCFormat;

// Every write of the encoder goes through here; the first failure sticks.
class Writer {
public:
    explicit Writer(CSXCZStream& out) : m_out(out) {}

    // Write takes a 32-bit count, so longer runs go out in pieces of at most 2^30 bytes: 2.5 GiB
    // becomes 1 GiB, 1 GiB and 0.5 GiB. A count of 0 writes nothing, so the data() of an empty
    // vector may be passed.
    void Bytes(const void* bytes, size_t count)
    {
        const auto* p = static_cast<const uint8_t*>(bytes);
        while (m_ok && count > 0) {
            const size_t n = count > (1u << 30) ? (1u << 30) : count;
            m_ok = m_out.Write(p, static_cast<int32_t>(n)) == 0;
            p += n;
            count -= n;
        }
    }
    // A value outside the signed 32-bit range fails the writer instead of being cut to its low
    // four bytes.
    void Int32(int64_t value)
    {
        if (value < INT32_MIN || value > INT32_MAX) {
            m_ok = false;
            return;
        }
        uint8_t bytes[4];
        PutLE(bytes, static_cast<uint32_t>(static_cast<int32_t>(value)), 4);
        Bytes(bytes, 4);
    }
    // Reading moves the chain's own position, hence the rewind first and the non-const parameter
    // that WriteValues has to cast for.
    void Chain(CSXCByteChain& chain)
    {
        chain.Rewind();
        int32_t length = 0;
        while (const uint8_t* block = chain.NextBlock(&length))
            Bytes(block, static_cast<size_t>(length));
    }
    void Begin() { m_ok = m_ok && m_out.BeginDeflate() == 0; }
    void End()
    {
        // EndDeflate is called even after an earlier failure, unlike BeginDeflate, and its result
        // can only turn m_ok to false.
        const bool ended = m_out.EndDeflate() == 0;
        m_ok = m_ok && ended;
    }
    // Gives -1 once the writer has failed. Lengths computed from that are meaningless, but
    // EncodeFile checks Ok() before it keeps the file.
    int64_t Tell()
    {
        const int32_t position = m_ok ? m_out.Tell() : -1;
        if (position < 0)
            m_ok = false;
        return position;
    }
    void Seek(int32_t position) { m_ok = m_ok && m_out.Seek(position) == 0; }
    bool Ok() const { return m_ok; }

private:
    CSXCZStream& m_out;
    bool m_ok = true;
};

void AppendInt32(std::vector<uint8_t>& out, int64_t value) { AppendLE(out, static_cast<uint32_t>(value), 4); }

// The result is an index into the groups array of WriteValues; -1 marks a type without a group.
int GroupOf(int32_t valueType)
{
    if (IsSXCTextType(valueType))
        return 0;
    if (valueType == 2 || valueType == 3)
        return 1;
    if (valueType == 0 || valueType == 1)
        return 2;
    return -1;
}

struct Sections {
    int64_t structureOffset = 0, structureLength = 0;
    int64_t dataOffset = 0, dataLength = 0;
    int64_t directoryOffset = 0, directoryLength = 0;
};

// Writes the large containers one by one, then up to three groups of small ones, then the
// directory that says where each value run lies. The records are collected in memory on the way,
// because the deflated lengths are known only after each run has ended.
void WriteValues(Writer& w, const CSXCSchema& schema, CSXCValueStore& store, Sections& s)
{
    s.dataOffset = w.Tell();
    std::vector<uint8_t> directory;
    int32_t singles = 0;
    std::vector<int32_t> groups[3]; // text, floating point, boolean and integer
    for (int32_t index = 0; index < store.DeclCount() && w.Ok(); ++index) {
        auto* container = const_cast<CSXCByteChain*>(store.ContainerOf(index));
        if (container == nullptr)
            continue;
        // A container of this size or more gets a deflate run of its own, whatever its value type.
        // Its directory record is the declaration index and the deflated length.
        if (container->GetSize() >= kSingleContainerSize) {
            const int64_t start = w.Tell();
            w.Begin();
            w.Chain(*container);
            w.End();
            AppendInt32(directory, index);
            AppendInt32(directory, w.Tell() - start);
            ++singles;
            continue;
        }
        const int group = GroupOf(schema.DeclAt(index)->valueType);
        if (group >= 0)
            groups[group].push_back(index);
    }
    // A group record holds the member count, the deflated length, then index and undeflated size
    // for each member. Text declarations 3 and 7 with 10 and 20 bytes give 2, length, 3, 10, 7,
    // 20. The sizes are needed to split the inflated run, so the records must keep the order in
    // which the chains were written.
    std::vector<uint8_t> groupRecords;
    int32_t groupCount = 0;
    for (const std::vector<int32_t>& members : groups) {
        if (members.empty() || !w.Ok())
            continue;
        const int64_t start = w.Tell();
        w.Begin();
        for (int32_t index : members)
            w.Chain(*const_cast<CSXCByteChain*>(store.ContainerOf(index)));
        w.End();
        AppendInt32(groupRecords, static_cast<int64_t>(members.size()));
        AppendInt32(groupRecords, w.Tell() - start);
        for (int32_t index : members) {
            const int64_t size = store.ContainerOf(index)->GetSize();
            if (size > INT32_MAX) {
                w.Int32(size); // fails the writer
                return;
            }
            AppendInt32(groupRecords, index);
            AppendInt32(groupRecords, size);
        }
        ++groupCount;
    }
    s.directoryOffset = w.Tell();
    s.dataLength = s.directoryOffset - s.dataOffset;
    // These two bytes stand before the deflate run but count towards directoryLength, since
    // directoryOffset was taken ahead of them.
    const uint8_t prefix[2] = {0x00, 0x01};
    w.Bytes(prefix, 2);
    w.Begin();
    w.Int32(singles);
    w.Int32(groupCount);
    w.Bytes(directory.data(), directory.size());
    w.Bytes(groupRecords.data(), groupRecords.size());
    w.End();
    s.directoryLength = w.Tell() - s.directoryOffset;
}

} // namespace

// Parses and validates first and opens the output only afterwards, so a refused document never
// touches sxcPath. The offsets are known last, so the header gets an empty table that is filled in
// at the end.
bool CSXCCodec::EncodeFile(const wchar_t* xmlPath, const wchar_t* sxcPath)
{
    if (!m_schema || m_schema->Schema() == nullptr || xmlPath == nullptr || sxcPath == nullptr)
        return false;
    const CSXCSchema& schema = *m_schema->Schema();
    std::unique_ptr<char[]> narrowXml(SXCToNarrow(xmlPath, false, -1));
    if (!narrowXml)
        return false;

    // Both are declared outside the block below because their contents are written after the
    // reader and the validator are gone.
    CSXCStructureBuilder builder;
    CSXCValueStore store(schema.DeclCount());
    {
        CSXCValidator validator(m_schema.get(), &builder, &store);
        CSXCXmlReader reader(&validator);
        if (reader.ParseFile(narrowXml.get()) != 1 || !validator.IsAccepted())
            return false;
    }
    const SXCDecl* root = nullptr;
    const std::vector<uint8_t>* rootBytes = nullptr;
    if (!builder.Root(&root, &rootBytes))
        return false;
    // With a single root its identity is implied; from two on, its position in the sorted root
    // list goes ahead of the structure bytes.
    std::vector<uint8_t> position;
    if (schema.RootCount() >= 2 && !SXCByteCoder::Append(position, static_cast<uint32_t>(schema.RootPosition(root))))
        return false;
    // The structure is left out only when the schema has exactly one root and that root produced
    // no bytes.
    const bool withStructure = schema.RootCount() != 1 || !rootBytes->empty();
    const bool withValues = !store.Empty();

    CSXCZStream output;
    if (!output.OpenOutput(sxcPath, 1)) {
        output.DiscardOutput();
        return false;
    }
    Writer w(output);
    const uint8_t version[4] = {static_cast<uint8_t>(kVersion), 0, 0, 0};
    w.Bytes(kMagic, sizeof kMagic);
    w.Bytes(version, sizeof version);
    w.Bytes(schema.Id().data(), schema.Id().size());
    const uint8_t reservedAndFlags[2] = {
        0, static_cast<uint8_t>((withStructure ? kFlagStructure : 0) | (withValues ? kFlagValues : 0))};
    w.Bytes(reservedAndFlags, 2);
    // Reserves the table: 8 bytes for the structure, 16 for the values, 24 for both. The entries
    // written after the seek must fill exactly this space, or they would run into the first
    // section.
    const int64_t table = w.Tell();
    const uint8_t zeros[24] = {};
    w.Bytes(zeros, (withStructure ? 8 : 0) + (withValues ? 16 : 0));

    Sections s;
    if (withStructure) {
        s.structureOffset = w.Tell();
        w.Begin();
        w.Bytes(position.data(), position.size());
        w.Bytes(rootBytes->data(), rootBytes->size());
        w.End();
        s.structureLength = w.Tell() - s.structureOffset;
    }
    if (withValues)
        WriteValues(w, schema, store, s);
    w.Seek(static_cast<int32_t>(table));
    if (withStructure) {
        w.Int32(s.structureOffset);
        w.Int32(s.structureLength);
    }
    if (withValues) {
        w.Int32(s.dataOffset);
        w.Int32(s.dataLength);
        w.Int32(s.directoryOffset);
        w.Int32(s.directoryLength);
    }
    // Close counts as part of the writing: if it fails, the file is discarded like after any
    // failed write.
    if (!w.Ok() || output.Close() != 0) {
        output.DiscardOutput();
        return false;
    }
    return true;
}
