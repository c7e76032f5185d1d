// Decoding of binary XML files: the header, the sections and the directory
// are read and checked first, then the structure stream is walked against
// the schema and every present item is sent to the sink with its values.

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Engine/Base/ByteReader.h"
#include "Engine/Base/Charset.h"
#include "Engine/VELM/SXC/ISXCContentSink.h"
#include "Engine/VELM/SXC/ISXCStream.h"
#include "Engine/VELM/SXC/SXCByteCoder.h"
#include "Engine/VELM/SXC/SXCCodec.h"
#include "Engine/VELM/SXC/SXCZStream.h"

namespace {

using namespace SXCFormat;

// Deflate cannot make more than about 1,032 bytes of one; a stream that
// claims more is not one the writer made.
constexpr int64_t kMaxInflateRatio = 1032;
constexpr int64_t kMinInflateLimit = 1 << 20;
// Each element or group that the structure makes costs one step. A count
// may stand for many occurrences that take no bytes of their own, so the
// steps are held to a budget proportional to the file instead.
constexpr int64_t kStepBudgetBase = 1 << 18;
// Both step constants are put together in DecodeRun::Step.
constexpr int64_t kStepsPerInputByte = 1024;
// Nesting of declarations during the walk; a declaration that requires
// itself would otherwise recurse without reading anything.
constexpr int kMaxDepth = 256;

// Reads exactly count bytes from the stream, growing the buffer only as
// bytes arrive, so a hostile length cannot allocate more than the input has.
bool ReadExactly(ISXCStream* input, int64_t count, std::vector<uint8_t>& out)
{
    out.clear();
    if (count < 0 || count > INT32_MAX)
        return false;
    // A count of 2.5 MiB is read as 1, 1 and 0.5 MiB; a count of 0 succeeds with an empty buffer.
    constexpr int32_t kChunk = 1 << 20;
    while (static_cast<int64_t>(out.size()) < count) {
        int64_t want = count - static_cast<int64_t>(out.size());
        if (want > kChunk)
            want = kChunk;
        const size_t base = out.size();
        out.resize(base + static_cast<size_t>(want));
        int32_t got = 0;
        input->Read(out.data() + base, static_cast<int32_t>(want), &got);
        // A short read is a failure at once; the rest is not asked for again.
        if (got != want)
            return false;
    }
    return true;
}

// Inflates a whole zlib stream into out; false unless it is intact and ends
// within the limit.
bool InflateAll(CByteSpan compressed, int64_t limit, std::vector<uint8_t>& out)
{
    CSXCZStream z;
    if (!z.InflateFrom(compressed.Data(), static_cast<int64_t>(compressed.Size()), limit))
        return false;
    out.resize(static_cast<size_t>(z.InflatedSize()));
    return z.ReadInflated(out.data(), z.InflatedSize()) == z.InflatedSize();
}

// Upper bound for the inflated size of a section. 100 bytes would give 103,200 and are raised to
// 1,048,576, 2,000 bytes give 2,064,000, and the result is capped at INT32_MAX because sizes in
// the format are 32-bit.
int64_t RatioLimit(size_t compressed)
{
    int64_t limit = static_cast<int64_t>(compressed) * kMaxInflateRatio;
    if (limit < kMinInflateLimit)
        limit = kMinInflateLimit;
    return limit > INT32_MAX ? INT32_MAX : limit;
}

// One value container of a declaration. data points into a buffer of m_buffers, or is null when
// size is 0; cursor is the offset of the next unread value and moves only forward, in EmitValue.
struct ValueEntry {
    int32_t declIndex = 0;
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t cursor = 0;
};

// One decode of one file: Load fills the structure, the entries and the index by declaration, then
// Walk consumes them. Both the structure cursor and the entry cursors run forward and are not
// reset, so a run serves for a single walk. The schema, the sink and the scratch buffer belong to
// the caller and must outlive it.
class DecodeRun {
public:
    DecodeRun(const CSXCSchema& schema, ISXCContentSink* sink, std::vector<wchar_t>& scratch)
        : m_schema(schema), m_sink(sink), m_scratch(scratch)
    {
    }

    // Header, sections and directory; false rejects the file.
    bool Load(ISXCStream* input, const uint8_t* id);
    // The structure walk with its events; false when the structure is
    // damaged.
    bool Walk();

private:
    bool LoadValues(ISXCStream* input, int32_t dataLength, int32_t directoryLength);
    bool ReadNumber(uint32_t* value);
    bool Step();
    bool DecodeElement(const SXCDecl* d, const SXCDecl* parent, int depth);
    bool DecodeGroup(const SXCDecl* g, const SXCDecl* element, int depth);
    bool DecodeParticles(const SXCDecl* d, const SXCDecl* element, CByteSpan bitmap, int32_t bit, int depth);
    bool DecodeOccurrences(const SXCDecl* p, const SXCDecl* element, int depth);
    bool OccurrenceCount(const SXCDecl* p, int64_t* count);
    void EmitValue(const SXCDecl* d);

    const CSXCSchema& m_schema;
    ISXCContentSink* m_sink;
    std::vector<wchar_t>& m_scratch;
    std::vector<uint8_t> m_structure;
    CByteCursor m_cursor;
    // Entries keep pointers into the inner vectors. Growing the outer vector moves those vectors
    // without moving their bytes, but an inner one must not be resized once an entry points into
    // it.
    std::vector<std::vector<uint8_t>> m_buffers; // inflated containers and groups
    std::vector<ValueEntry> m_entries;
    std::vector<int32_t> m_firstEntry; // by declaration index; -1 none
    // Bytes of the header, the table and the sections as stored, before inflation; the step budget
    // is derived from it.
    int64_t m_inputBytes = 0;
    int64_t m_steps = 0;
};

// Reads strictly forward, so the order is fixed: header, section table, structure, then values and
// directory. The sink is not touched here.
bool DecodeRun::Load(ISXCStream* input, const uint8_t* id)
{
    std::vector<uint8_t> header;
    if (!ReadExactly(input, kHeaderSize, header))
        return false;
    CByteCursor cursor{CByteSpan(header)};
    // The magic is written but not checked: files of other writers differ
    // there.
    cursor.Skip(sizeof kMagic);
    // Only a version above kVersion is turned down.
    const int32_t version = cursor.I32LE();
    if (version > kVersion)
        return false;
    CByteSpan fileId = cursor.Bytes(kSXCSchemaIdSize);
    if (std::memcmp(fileId.Data(), id, kSXCSchemaIdSize) != 0)
        return false;
    cursor.Skip(1);
    const uint8_t flags = cursor.U8();

    // Counts the 4-byte numbers of the section table: a pair for each of the first three flags and
    // four for the values. Flags 3 (structure and values) give 2 + 4 = 6 numbers, so 24 bytes
    // follow the header.
    int entries = 0;
    for (uint8_t bit : {kFlagReserved8, kFlagReserved4, kFlagStructure})
        entries += (flags & bit) ? 2 : 0;
    entries += (flags & kFlagValues) ? 4 : 0;
    std::vector<uint8_t> table;
    if (!ReadExactly(input, 4 * entries, table))
        return false;
    CByteCursor t{CByteSpan(table)};
    if (flags & kFlagReserved8)
        t.Skip(8);
    if (flags & kFlagReserved4)
        t.Skip(8);
    int32_t structureLength = 0;
    // The pairs lie in the table in this order, so those of the reserved flags must be skipped
    // first. Of this pair only the second number, the stored length, is used.
    if (flags & kFlagStructure) {
        t.Skip(4);
        structureLength = t.I32LE();
    }
    int32_t dataLength = 0;
    int32_t directoryLength = 0;
    if (flags & kFlagValues) {
        t.Skip(4);
        dataLength = t.I32LE();
        t.Skip(4);
        directoryLength = t.I32LE();
    }
    m_inputBytes = kHeaderSize + 4 * entries;

    // Without a structure m_structure stays empty, and the walk fails as soon as it needs a number
    // or a bitmap.
    if (structureLength > 0) {
        std::vector<uint8_t> compressed;
        if (!ReadExactly(input, structureLength, compressed) ||
            !InflateAll(CByteSpan(compressed), RatioLimit(compressed.size()), m_structure))
            return false;
        m_inputBytes += structureLength;
    }
    // Made after the inflation because the cursor covers the bytes that m_structure holds at this
    // moment.
    m_cursor = CByteCursor(CByteSpan(m_structure));
    // With no data the directory is not read either; m_entries stays empty and the walk sends no
    // values.
    if (dataLength > 0 && !LoadValues(input, dataLength, directoryLength))
        return false;

    // Maps each declaration to its container. If the directory names a declaration twice the first
    // entry wins, and an index outside the schema is ignored.
    m_firstEntry.assign(static_cast<size_t>(m_schema.DeclCount()), -1);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const int32_t index = m_entries[i].declIndex;
        if (index >= 0 && index < m_schema.DeclCount() && m_firstEntry[static_cast<size_t>(index)] < 0)
            m_firstEntry[static_cast<size_t>(index)] = static_cast<int32_t>(i);
    }
    return true;
}

// Splits the data section into containers as the directory describes them: first the singles, each
// its own zlib stream, then the groups, each one stream shared by several containers. The data
// comes before the directory in the file, so it is held in memory until the directory has been
// read.
bool DecodeRun::LoadValues(ISXCStream* input, int32_t dataLength, int32_t directoryLength)
{
    std::vector<uint8_t> data;
    std::vector<uint8_t> prefix;
    std::vector<uint8_t> stored;
    if (!ReadExactly(input, dataLength, data) || !ReadExactly(input, 2, prefix))
        return false;
    // The directory length includes the two prefix bytes just read: a length of 40 leaves 38
    // bytes.
    if (directoryLength <= 2 || !ReadExactly(input, directoryLength - 2, stored))
        return false;
    m_inputBytes += static_cast<int64_t>(dataLength) + directoryLength;
    std::vector<uint8_t> directory;
    // A nonzero second prefix byte marks a compressed directory; the first byte is not looked at.
    if (prefix[1] != 0) {
        if (!InflateAll(CByteSpan(stored), RatioLimit(stored.size()), directory))
            return false;
    } else {
        directory.swap(stored);
    }

    CByteCursor dir{CByteSpan(directory)};
    const int32_t singles = dir.I32LE();
    const int32_t groups = dir.I32LE();
    // Each single takes 8 bytes of directory, so 80 bytes left allow at most 10. The group count
    // needs no such bound, as the loop below stops when fewer than 8 bytes are left.
    if (dir.Failed() || singles < 0 || groups < 0 || static_cast<size_t>(singles) > dir.Left() / 8)
        return false;
    const CByteSpan dataSpan(data);
    int64_t offset = 0;
    // Cuts the next stored container off the data section. Containers lie back to back in
    // directory order, so offset must advance for each one; a length of 0 or less gives an empty
    // span and leaves it in place. The sum is 64-bit and cannot overflow.
    auto take = [&](int32_t length, CByteSpan* out) {
        if (length <= 0) {
            *out = {};
            return true;
        }
        if (offset + length > dataLength)
            return false;
        *out = dataSpan.Sub(static_cast<size_t>(offset), static_cast<size_t>(length));
        offset += length;
        return true;
    };
    for (int32_t i = 0; i < singles; ++i) {
        ValueEntry entry;
        entry.declIndex = dir.I32LE();
        const int32_t compressedLength = dir.I32LE();
        CByteSpan compressed;
        if (!take(compressedLength, &compressed))
            return false;
        // An empty container still gets its entry below, with null data and size 0.
        if (!compressed.Empty()) {
            m_buffers.emplace_back();
            if (!InflateAll(compressed, RatioLimit(compressed.Size()), m_buffers.back()))
                return false;
            // Taken after the inflation, because that resizes the buffer and may move its bytes.
            entry.data = m_buffers.back().data();
            entry.size = m_buffers.back().size();
        }
        m_entries.push_back(entry);
    }
    for (int32_t g = 0; g < groups; ++g) {
        if (!dir.Has(8))
            return false;
        const int32_t count = dir.I32LE();
        const int32_t compressedLength = dir.I32LE();
        if (count < 0 || static_cast<size_t>(count) > dir.Left() / 8)
            return false;
        // The member list comes before the group's bytes are inflated, so the entries are added
        // without data and filled in from this index on.
        const size_t firstMember = m_entries.size();
        int64_t total = 0;
        for (int32_t i = 0; i < count; ++i) {
            ValueEntry entry;
            entry.declIndex = dir.I32LE();
            const int32_t rawSize = dir.I32LE();
            // A negative size counts as 0, so total can only grow.
            entry.size = rawSize > 0 ? static_cast<size_t>(rawSize) : 0;
            total += static_cast<int64_t>(entry.size);
            if (total > INT32_MAX)
                return false;
            m_entries.push_back(entry);
        }
        CByteSpan compressed;
        // Done before the test for an empty group, so that the stored bytes of a skipped group are
        // passed over and the next group starts at its own.
        if (!take(compressedLength, &compressed))
            return false;
        if (total == 0)
            continue;
        // The members' declared sizes bound the group's inflation.
        m_buffers.emplace_back();
        std::vector<uint8_t>& bytes = m_buffers.back();
        // The size must match exactly: with fewer bytes the last members would point past the
        // buffer.
        if (compressed.Empty() || !InflateAll(compressed, total, bytes) || static_cast<int64_t>(bytes.size()) != total)
            return false;
        size_t at = 0;
        // Hands out the inflated bytes in member order: sizes 5, 0 and 7 give offset 0, null and
        // offset 5.
        for (size_t i = firstMember; i < m_entries.size(); ++i) {
            m_entries[i].data = m_entries[i].size > 0 ? bytes.data() + at : nullptr;
            at += m_entries[i].size;
        }
    }
    return dir.Ok();
}

bool DecodeRun::ReadNumber(uint32_t* value)
{
    if (m_structure.empty()) {
        // What the format's reader says when a number is wanted from a file
        // without structure.
        std::fputs("Out of ByteCoder range.", stdout);
        std::fflush(stdout);
        return false;
    }
    return SXCByteCoder::Read(m_cursor, value);
}

// Counts one element or group and tells whether the budget still holds. For 1,000 stored bytes it
// is 262,144 + 1,024,000 = 1,286,144 steps.
bool DecodeRun::Step()
{
    const int64_t budget = kStepBudgetBase + kStepsPerInputByte * m_inputBytes;
    return ++m_steps <= budget;
}

// Starts at the root declaration and lets the recursion send the rest. On failure it returns
// without EndDocument and without closing open elements, so the sink must cope with events that
// simply stop.
bool DecodeRun::Walk()
{
    m_sink->StartDocument();
    const SXCDecl* root;
    // The structure names the root only when the schema has a choice of them; with fewer than two
    // no number is read.
    if (m_schema.RootCount() >= 2) {
        uint32_t position;
        if (!ReadNumber(&position))
            return false;
        root = m_schema.RootAt(position > INT32_MAX ? -1 : static_cast<int32_t>(position));
    } else {
        root = m_schema.RootAt(0);
    }
    // A null root is not a failure: the document is then sent empty.
    if (root != nullptr && !DecodeElement(root, nullptr, 0))
        return false;
    m_sink->EndDocument();
    return true;
}

// Bit n of a presence bitmap; a bit beyond it counts as clear.
bool BitSet(CByteSpan bitmap, int32_t n)
{
    // Bits count from the high end of each byte: bit 10 is in byte 1 under the mask 0x20.
    const size_t byte = static_cast<size_t>(n) / 8;
    return bitmap.Has(byte, 1) && (bitmap.U8(byte) & (0x80 >> (n % 8))) != 0;
}

// Order matters here, since it must follow the structure stream and the containers: presence
// bitmap, attributes, own value, particles, then the parent's next piece of text. One bitmap
// serves optional attributes first and optional particles after them; 3 and 7 of them take 10
// bits, so 2 bytes, and the particles begin at bit 3.
bool DecodeRun::DecodeElement(const SXCDecl* d, const SXCDecl* parent, int depth)
{
    if (depth > kMaxDepth || !Step())
        return false;
    const int32_t bits = d->OptionalAttributeCount() + d->OptionalParticleCount();
    CByteSpan bitmap;
    if (bits > 0) {
        bitmap = m_cursor.Bytes((static_cast<size_t>(bits) + 7) / 8);
        if (m_cursor.Failed())
            return false;
    }
    // DecodeOccurrences sends only elements here, so another kind can come only from the root; its
    // content is walked without start and end events.
    const bool element = d->kind == kSXCElement;
    if (element)
        m_sink->StartElement(d->name.c_str());
    int32_t n = 0;
    for (const SXCDecl* a : d->attributes) {
        bool present = true;
        // The bit is used up whether or not it is set, so that later items stay in step with the
        // bitmap.
        if (a->IsOptional())
            present = BitSet(bitmap, n++);
        if (present && a->kind == kSXCAttribute) {
            m_sink->StartAttribute(a->name.c_str());
            EmitValue(a);
            m_sink->EndAttribute();
        }
    }
    // For mixed content this is the text before the first child; without particles it is the
    // element's whole value.
    if (d->mixed || !d->HasParticles())
        EmitValue(d);
    if (!DecodeParticles(d, d, bitmap, n, depth))
        return false;
    if (element)
        m_sink->EndElement(d->name.c_str());
    // Mixed text continues after each child. For a mixed p with the content a, child b, c, the
    // call above sends a at the start of p, and this one sends c once b has ended.
    if (parent != nullptr && parent->mixed)
        EmitValue(parent);
    return true;
}

// Walks the particles of an element or a sequence. element is the enclosing element, handed on
// unchanged through nested groups so that children find the right parent for mixed text; bit is
// where the particles' part of the bitmap begins.
bool DecodeRun::DecodeParticles(const SXCDecl* d, const SXCDecl* element, CByteSpan bitmap, int32_t bit, int depth)
{
    for (const SXCDecl* p : d->particles) {
        bool present = true;
        if (p->IsOptional())
            present = BitSet(bitmap, bit++);
        if (present && !DecodeOccurrences(p, element, depth))
            return false;
    }
    return true;
}

bool DecodeRun::DecodeOccurrences(const SXCDecl* p, const SXCDecl* element, int depth)
{
    int64_t count;
    if (!OccurrenceCount(p, &count))
        return false;
    // The count comes from the file and may be huge; the step taken in each round ends the loop
    // when the budget is spent.
    for (int64_t i = 0; i < count; ++i) {
        const bool ok =
            p->kind == kSXCElement ? DecodeElement(p, element, depth + 1) : DecodeGroup(p, element, depth + 1);
        if (!ok)
            return false;
    }
    return true;
}

bool DecodeRun::DecodeGroup(const SXCDecl* g, const SXCDecl* element, int depth)
{
    if (depth > kMaxDepth || !Step())
        return false;
    switch (g->kind) {
    case kSXCSequence: {
        // Each occurrence of a sequence has its own bitmap, read just before its particles.
        const int32_t bits = g->OptionalParticleCount();
        CByteSpan bitmap;
        if (bits > 0) {
            bitmap = m_cursor.Bytes((static_cast<size_t>(bits) + 7) / 8);
            if (m_cursor.Failed())
                return false;
        }
        return DecodeParticles(g, element, bitmap, 0, depth);
    }
    case kSXCChoice:
    // One occurrence of an all group stands for one member, named by number like the pick of a
    // choice. Members may therefore arrive in any order.
    case kSXCAll: {
        uint32_t k;
        if (!ReadNumber(&k))
            return false;
        // Numbers start at 1, so 2 means ParticleAt(1). A number of 0 or past the end selects
        // nothing, and the walk goes on.
        if (k < 1 || k > static_cast<uint32_t>(g->ParticleCount()))
            return true;
        return DecodeOccurrences(g->ParticleAt(static_cast<int32_t>(k) - 1), element, depth);
    }
    default:
        return true;
    }
}

// Finds how often a present particle occurs, reading a number only where the schema leaves the
// count open. The reads must match the stream exactly, or all later numbers would be taken from
// the wrong place.
bool DecodeRun::OccurrenceCount(const SXCDecl* p, int64_t* count)
{
    if (p->kind == kSXCAll) {
        // The file stores just the number of optional members present. With 4 members, 2 of them
        // optional, and a stored 1, the group runs 1 + 2 = 3 times.
        const int32_t optional = p->OptionalParticleCount();
        if (optional < 1) {
            *count = p->ParticleCount();
            return true;
        }
        uint32_t present;
        if (!ReadNumber(&present))
            return false;
        *count = static_cast<int64_t>(present) + (p->ParticleCount() - optional);
        return true;
    }
    // An uncounted particle has nothing in the stream; maxOccurs is its count.
    if (!p->IsCounted()) {
        *count = p->maxOccurs;
        return true;
    }
    uint32_t value;
    if (!ReadNumber(&value))
        return false;
    *count = value;
    return true;
}

// Sends the next value of a declaration's container. All occurrences of a declaration share that
// container, so the calls must come in document order. A missing or exhausted container sends no
// event and does not stop the walk.
void DecodeRun::EmitValue(const SXCDecl* d)
{
    if (d->index < 0 || static_cast<size_t>(d->index) >= m_firstEntry.size())
        return;
    const int32_t at = m_firstEntry[static_cast<size_t>(d->index)];
    if (at < 0)
        return;
    ValueEntry& entry = m_entries[static_cast<size_t>(at)];
    const CByteSpan bytes(entry.data, entry.size);
    const size_t left = entry.size - entry.cursor;
    switch (d->valueType) {
    case 0:
        if (left >= 1) {
            m_sink->Boolean(bytes.U8(entry.cursor) != 0);
            entry.cursor += 1;
        }
        return;
    case 1:
        if (left >= 4) {
            m_sink->Integer(bytes.I32LE(entry.cursor));
            entry.cursor += 4;
        }
        return;
    case 2:
    case 3:
        if (left >= 8) {
            const uint64_t raw = bytes.U64LE(entry.cursor);
            double value;
            // Copies the bit pattern into the double; a numeric conversion would change the value.
            std::memcpy(&value, &raw, sizeof value);
            m_sink->Double(value);
            entry.cursor += 8;
        }
        return;
    case 4:
    case 5:
    case 6: {
        if (left == 0)
            return;
        const char* text = reinterpret_cast<const char*>(entry.data + entry.cursor);
        // Texts lie one after another, each ended by a zero byte. In ab, 0, c, 0 the first call
        // finds length 2 and moves the cursor to 3, the second moves it to 5. A text without its
        // end is not sent and the cursor stays.
        const void* end = std::memchr(text, 0, left);
        if (end == nullptr)
            return;
        const size_t length = static_cast<size_t>(static_cast<const char*>(end) - text);
        // Moved before the conversion, so a text that turns out unusable is still passed over and
        // the next call starts at the following one.
        entry.cursor += length + 1;
        // Room for one wide character per byte is enough, as a character takes at least one; the
        // extra place is for the terminator. The buffer is reused for the next text, so the sink
        // must not keep the pointer.
        m_scratch.resize(length + 1);
        const char* in = text;
        size_t inLeft = length;
        wchar_t* out = m_scratch.data();
        size_t outLeft = length;
        // Text that is not UTF-8 is left out.
        if (length > 0 && (DecodeUTF8(&in, &inLeft, &out, &outLeft) != 0 || inLeft != 0))
            return;
        *out = 0;
        m_sink->Text(m_scratch.data(), -1);
        return;
    }
    default:
        return;
    }
}

} // namespace

bool CSXCCodec::Decode(ISXCStream* input, ISXCContentSink* sink)
{
    if (sink == nullptr || input == nullptr || !m_schema || m_schema->Schema() == nullptr)
        return false;
    try {
        // The run and its buffers end with this call; m_scratch stays with the codec and keeps its
        // capacity for later files.
        DecodeRun run(*m_schema->Schema(), sink, m_scratch);
        if (!run.Load(input, m_schema->Id()))
            return false;
        return run.Walk();
    } catch (...) {
        return false;
    }
}
