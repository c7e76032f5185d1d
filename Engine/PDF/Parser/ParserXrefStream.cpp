// The file parser's cross-reference streams (Type XRef) and object streams
// (Type ObjStm): entries read from a stream's decoded rows into the table,
// and the objects of an object stream parsed from its decoded bytes into the
// table as they are asked for.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include "Engine/Base/ByteReader.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/ByteStream.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "Engine/PDF/Parser/ObjectParser.h"
#include "Engine/PDF/Parser/Parser.h"
#include "Engine/PDF/Parser/ParserSyntax.h"

namespace {

// The dictionary of a stream value, or null.
const CDPKDict* StreamDict(const CDPKValue& value)
{
    if (!value.IsStream())
        return nullptr;
    return static_cast<const CDPKStream*>(value.GetObject())->GetDict();
}

// Releases a byte stream at the end of a scope.
struct CStreamHold {
    CDPKByteStream* stream;
    ~CStreamHold()
    {
        if (stream != nullptr)
            stream->Release();
    }
};

// Hands out the bytes of a decoded object stream up to a limit, so that a
// stream whose filters expand without end (a few bytes of Flate data make
// gigabytes) cannot fill memory with the objects parsed from it. Reading
// past the limit reads as the end of the data and marks the stream as cut.
class CBoundedStream final : public CDPKByteStream {
public:
    CBoundedStream(CDPKByteStream* source, int64_t limit) : m_source(source), m_limit(limit) { m_source->AddRef(); }

    bool WasCut() const { return m_cut; }
    const bool* CutFlag() const { return &m_cut; }

    void Reset() override
    {
        m_source->Reset();
        m_given = 0;
    }
    void ResetSmall() override { Reset(); }
    void Restore() override { m_source->Restore(); }
    int NextByte() override { return Allow(1) > 0 ? Count(m_source->NextByte()) : -1; }
    int NextByteSmall() override { return NextByte(); }
    int PeekByte() override { return Allow(1) > 0 ? m_source->PeekByte() : -1; }
    void SkipByte() override
    {
        if (Allow(1) > 0)
            Count(m_source->NextByte());
    }
    int32_t Tell() override { return m_source->Tell(); }
    // Object streams are read from start to end; a seek leaves the count of
    // bytes handed out as it is, which keeps the bound on the total read.
    void Seek(int32_t position) override { m_source->Seek(position); }
    bool AtEnd() override { return m_given >= m_limit || m_source->AtEnd(); }
    int32_t GetLength() override { return m_source->GetLength(); }
    int Read(void* buffer, int32_t n, int32_t* count) override
    {
        if (count != nullptr)
            *count = 0;
        const int32_t allowed = Allow(n);
        if (allowed < 1)
            return 0;
        int32_t got = 0;
        m_source->Read(buffer, allowed, &got);
        if (got > 0)
            m_given += got;
        if (count != nullptr)
            *count = got;
        return got == n ? 1 : 0;
    }
    int ReadSmall(void* buffer, int32_t n, int32_t* count) override { return Read(buffer, n, count); }
    CDPKValue GetDict() override { return m_source->GetDict(); }
    CDPKByteStream* GetBaseStream() override { return m_source->GetBaseStream(); }
    int GetStreamType() override { return m_source->GetStreamType(); }
    bool FillBuffer() override { return Allow(1) > 0 && m_source->FillBuffer(); }
    bool FillSmall() override { return Allow(1) > 0 && m_source->FillSmall(); }

private:
    ~CBoundedStream() override { m_source->Release(); }

    // How many of n bytes may still be handed out; at the limit, whether the
    // source had more decides whether the stream was cut.
    int32_t Allow(int32_t n)
    {
        if (n < 1)
            return 0;
        const int64_t left = m_limit - m_given;
        if (left <= 0) {
            if (!m_cut && m_source->PeekByte() >= 0)
                m_cut = true;
            return 0;
        }
        return left < n ? int32_t(left) : n;
    }
    int Count(int byte)
    {
        if (byte >= 0)
            ++m_given;
        return byte;
    }

    CDPKByteStream* m_source; // one reference
    int64_t m_limit;
    int64_t m_given = 0;
    bool m_cut = false;
};

// The decoded bytes of an object stream as a byte stream, starting at one
// object's offset: the lexer reads an object of the stream from there. The
// bytes are shared with the parser's list of decoded streams.
class CObjStmBytes final : public CDPKByteStream {
public:
    static CObjStmBytes* Create(const std::shared_ptr<const std::vector<uint8_t>>& bytes, size_t start)
    {
        return new (std::nothrow) CObjStmBytes(bytes, start);
    }

    void Reset() override { m_at = m_start; }
    void ResetSmall() override { Reset(); }
    void Restore() override {}
    int NextByte() override { return m_at < m_size ? m_data[m_at++] : -1; }
    int NextByteSmall() override { return NextByte(); }
    int PeekByte() override { return m_at < m_size ? m_data[m_at] : -1; }
    void SkipByte() override
    {
        if (m_at < m_size)
            ++m_at;
    }
    int32_t Tell() override { return int32_t(m_at); }
    void Seek(int32_t position) override { m_at = std::min(size_t(std::max(position, 0)), m_size); }
    bool AtEnd() override { return m_at >= m_size; }
    int32_t GetLength() override { return int32_t(m_size); }
    int Read(void* buffer, int32_t n, int32_t* count) override
    {
        const size_t take = n > 0 ? std::min(size_t(n), m_size - m_at) : 0;
        if (take > 0)
            std::memcpy(buffer, m_data + m_at, take);
        m_at += take;
        if (count != nullptr)
            *count = int32_t(take);
        return n > 0 && take == size_t(n) ? 1 : 0;
    }
    int ReadSmall(void* buffer, int32_t n, int32_t* count) override { return Read(buffer, n, count); }
    CDPKByteStream* GetBaseStream() override { return this; }
    // Bytes held in memory: no file window, no filter to undo.
    int GetStreamType() override { return kDPKStreamEmpty; }
    bool FillBuffer() override { return m_at < m_size; }
    bool FillSmall() override { return m_at < m_size; }

private:
    CObjStmBytes(const std::shared_ptr<const std::vector<uint8_t>>& bytes, size_t start)
        : m_bytes(bytes), m_data(bytes->data()), m_size(bytes->size()), m_start(std::min(start, m_size)), m_at(m_start)
    {
    }
    ~CObjStmBytes() override = default;

    std::shared_ptr<const std::vector<uint8_t>> m_bytes;
    const uint8_t* m_data;
    size_t m_size;
    size_t m_start;
    size_t m_at;
};

// Reads source from its start to its end into bytes.
void ReadWhole(CDPKByteStream& source, std::vector<uint8_t>& bytes)
{
    uint8_t piece[16384];
    source.Reset();
    for (;;) {
        int32_t got = 0;
        source.Read(piece, int32_t(sizeof piece), &got);
        if (got <= 0)
            break;
        bytes.insert(bytes.end(), piece, piece + got);
    }
    source.Restore();
    bytes.shrink_to_fit();
}

} // namespace

void CDPKParser::ReadTrailerDict(const CDPKValue& stream)
{
    const CDPKDict* dict = StreamDict(stream);
    if (dict == nullptr)
        return;
    m_streamTrailer = static_cast<const CDPKStream*>(stream.GetObject())->GetDictValue();
    m_trailer = m_streamTrailer;
    bool hasSize = false, hasRoot = false;
    TakeTrailerEntries(m_trailer, hasSize, hasRoot);
}

int CDPKParser::ReadXrefStream(int32_t& offset)
{
    if (offset < 0)
        return -1;
    m_stream->Seek(m_streamStart + offset);
    CDPKSyntaxReader reader(*this, m_stream, m_streamStart + offset, -1);
    int number = 0, generation = 0;
    if (!reader.ReadHeader(number, generation))
        return -1;
    CDPKValue value;
    // Cross-reference streams are never encrypted.
    reader.Objects().ParseObject(value, nullptr, 1, number, generation);
    const CDPKDict* dict = StreamDict(value);
    if (dict == nullptr || !dict->HasType(DPKNames::XRef))
        return -1;
    m_xrefStream = value;
    if (!ReadXrefStreamWidths(value))
        return 0;
    // Widths beyond what a field can hold make every row unreadable.
    for (const int32_t width : m_widths) {
        if (width < 0 || width > kMaxFieldWidth)
            return -1;
    }
    if (!ReadXrefStreamEntries())
        return -1;
    CDPKValue prev;
    dict->Get(prev, DPKNames::Prev);
    if (prev.IsInteger()) {
        offset = prev.GetInteger();
        return 1;
    }
    return 0;
}

bool CDPKParser::ReadXrefStreamWidths(const CDPKValue& stream)
{
    const CDPKDict* dict = StreamDict(stream);
    if (dict == nullptr)
        return false;
    CDPKValue w;
    dict->Get(w, DPKNames::W);
    const CDPKArray* array = w.GetArray();
    if (array == nullptr)
        return false;
    for (int i = 0; i < 3; ++i) {
        CDPKValue element;
        array->GetAt(element, i);
        // Anything but an integer is no width at all.
        m_widths[i] = element.IsInteger() ? element.GetInteger() : (element.IsNull() ? 0 : -1);
    }
    return true;
}

bool CDPKParser::ReadXrefStreamIndex(std::vector<int32_t>& list)
{
    list.clear();
    const CDPKDict* dict = StreamDict(m_xrefStream);
    if (dict == nullptr)
        return false;
    CDPKValue index;
    dict->Get(index, DPKNames::Index);
    if (index.IsNone() || index.IsNull()) {
        list = {0, m_size};
        return true;
    }
    const CDPKArray* array = index.GetArray();
    if (array == nullptr || array->GetCount() == 0 || array->GetCount() % 2 != 0)
        return false;
    for (int i = 0; i < array->GetCount(); ++i) {
        CDPKValue element;
        array->GetAt(element, i);
        if (!element.IsInteger()) {
            list.clear();
            return false;
        }
        list.push_back(element.GetInteger());
    }
    // A range of no rows says nothing: writers of incremental updates
    // put them in, and they are dropped.
    std::vector<int32_t> kept;
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (size_t i = 0; i < list.size(); i += 2) {
        if (list[i + 1] == 0 && list[i] >= 0)
            continue;
        pairs.push_back({list[i], list[i + 1]});
        kept.insert(kept.end(), {list[i], list[i + 1]});
    }
    list = std::move(kept);
    std::sort(pairs.begin(), pairs.end());
    int64_t previousEnd = 0;
    int64_t last = 0;
    for (const auto& [first, count] : pairs) {
        const int64_t end = int64_t(first) + count;
        if (first < 0 || count < 1 || first < previousEnd || end > MaxTableSize()) {
            list.clear();
            return false;
        }
        previousEnd = end;
        last = std::max(last, end);
    }
    // An update whose Size falls short of the objects it lists (a writer
    // that counted only the base file's) has those objects all the same:
    // the table grows to hold them.
    if (last > m_size) {
        m_size = int32_t(last);
        if (m_table.size() < size_t(m_size))
            m_table.resize(size_t(m_size));
    }
    return true;
}

bool CDPKParser::ReadXrefStreamEntries()
{
    const int32_t length = m_widths[0] + m_widths[1] + m_widths[2];
    if (length == 0)
        return true;
    std::vector<int32_t> list;
    if (!ReadXrefStreamIndex(list))
        return false;
    if (list.empty())
        return true;
    auto* stream = static_cast<CDPKStream*>(m_xrefStream.GetObject());
    CStreamHold decoded{stream->OpenDecoded()};
    if (decoded.stream == nullptr)
        return true;
    decoded.stream->Reset();

    uint8_t row[3 * kMaxFieldWidth] = {};
    int64_t i = list[0];
    for (size_t j = 0; j + 1 < list.size();) {
        if (i >= int64_t(list[j]) + list[j + 1]) {
            if (j + 3 >= list.size())
                break;
            j += 2;
            i = list[j];
        }
        int last = 0;
        for (int32_t k = 0; k < length; ++k) {
            last = decoded.stream->NextByte();
            row[k] = uint8_t(last);
        }
        // Data that ends before the rows its Index promises is a stream cut
        // short: the file is rebuilt from its objects.
        if (last < 0)
            return false;
        if (i >= TableLimit())
            break;
        DPKXrefEntry& e = m_table[size_t(i)];
        if (e.type != DPKXrefEntry::kUnset) {
            ++i;
            continue;
        }
        CByteCursor fields(CByteSpan(row, size_t(length)));
        const uint64_t type = m_widths[0] == 0 ? 1 : fields.BE(size_t(m_widths[0]));
        const uint64_t field2 = fields.BE(size_t(m_widths[1]));
        const uint64_t field3 = fields.BE(size_t(m_widths[2]));
        // Every field names a number or an offset of 32 bits.
        if (field2 > uint64_t(INT32_MAX) || field3 > uint64_t(INT32_MAX))
            return false;
        switch (type) {
        case 0:
            if (m_widths[1] == 0)
                return false;
            e.number = int32_t(field2);
            e.generation = int32_t(field3);
            e.type = DPKXrefEntry::kFree;
            break;
        case 1:
            if (m_widths[1] == 0)
                return false;
            e.offset = int32_t(field2);
            e.number = int32_t(i);
            e.generation = int32_t(field3);
            e.type = DPKXrefEntry::kInUse;
            break;
        case 2:
            if (m_widths[1] == 0 || int64_t(field2) >= m_size)
                return false;
            e.number = int32_t(field2);
            e.generation = 0;
            e.type = DPKXrefEntry::kCompressed;
            break;
        default:
            // A type of a later format: the object reads as null.
            e.number = int32_t(i);
            e.generation = int32_t(field3);
            e.type = DPKXrefEntry::kInUse;
            e.cached.SetNull();
            break;
        }
        ++i;
    }
    return true;
}

bool CDPKParser::LoadObjectStream(int32_t number)
{
    if (number < 0 || number >= TableLimit())
        return false;
    if (!m_table[size_t(number)].cached.IsNone())
        return true;
    if (m_table[size_t(number)].type != DPKXrefEntry::kCompressed)
        return false;
    const int32_t k = m_table[size_t(number)].number;
    if (k < 0 || k >= TableLimit())
        return false;
    const auto kept = m_decodedObjStms.find(k);
    if (kept != m_decodedObjStms.end()) {
        // Parsing cannot reach another object stream: the entry stays.
        StoreObjStmObject(kept->second, ObjStmIndexOf(kept->second, number));
        return true;
    }
    DPKDecodedObjStm stm;
    bool cut = false;
    const bool decoded = DecodeObjStm(k, stm, cut);
    // Past the bound, or too large to keep: every object of the stream goes
    // into the table now (the ones past the bound as null), so that asking
    // for the others does not decode the stream again.
    if (cut || (decoded && stm.bytes->size() > kDecodedObjStmBudget)) {
        StoreAllObjStmObjects(stm, cut);
        return decoded && !cut;
    }
    if (!decoded)
        return false;
    StoreObjStmObject(stm, ObjStmIndexOf(stm, number));
    KeepDecodedObjStm(std::move(stm));
    return true;
}

bool CDPKParser::DecodeObjStm(int32_t k, DPKDecodedObjStm& out, bool& cut)
{
    cut = false;
    CDPKValue s;
    LoadObject(s, k, m_table[size_t(k)].generation);
    const CDPKDict* dict = StreamDict(s);
    if (dict == nullptr || !dict->HasType(DPKNames::ObjStm))
        return false;
    CDPKValue first, count;
    dict->Get(first, DPKNames::First);
    dict->Get(count, DPKNames::N);
    // More objects than the table has entries cannot all be stored.
    if (!first.IsInteger() || !count.IsInteger() || count.GetInteger() < 0 || count.GetInteger() > m_size)
        return false;
    CStreamHold decoded{static_cast<CDPKStream*>(s.GetObject())->OpenDecoded()};
    if (decoded.stream == nullptr)
        return false;
    auto* bounded = new (std::nothrow) CBoundedStream(decoded.stream, ObjStmDecodeLimit());
    if (bounded == nullptr)
        return false;
    CStreamHold hold{bounded};
    bounded->AddRef();
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    ReadWhole(*bounded, *bytes);
    cut = bounded->WasCut();
    out.stream = k;
    out.first = first.GetInteger();
    out.bytes = bytes;
    CDPKSyntaxReader reader(*this, CObjStmBytes::Create(bytes, 0));
    return reader.IsOpen() && ReadObjStmOffsets(count.GetInteger(), reader.Objects(), out.pairs);
}

size_t CDPKParser::ObjStmIndexOf(const DPKDecodedObjStm& stm, int32_t number)
{
    // A number listed twice is the first one's.
    for (size_t i = 1; i < stm.pairs.size(); i += 2) {
        if (stm.pairs[i] == number)
            return i / 2;
    }
    return SIZE_MAX;
}

bool CDPKParser::ParseObjStmObject(const DPKDecodedObjStm& stm, size_t i, CDPKValue& value)
{
    if (stm.bytes == nullptr || 2 * i + 1 >= stm.pairs.size())
        return false;
    const int64_t at = int64_t(stm.first) + stm.pairs[2 * i];
    if (stm.first < 0 || stm.pairs[2 * i] < 0 || at >= int64_t(stm.bytes->size()))
        return false;
    CDPKSyntaxReader reader(*this, CObjStmBytes::Create(stm.bytes, size_t(at)));
    if (!reader.IsOpen())
        return false;
    reader.Objects().ParseObject(value, nullptr, 0, 0, 0);
    return value.GetTag() != kDPKTagEndOfInput;
}

void CDPKParser::StoreObjStmObject(const DPKDecodedObjStm& stm, size_t i)
{
    if (2 * i + 1 >= stm.pairs.size())
        return;
    const int32_t number = stm.pairs[2 * i + 1];
    if (number < 0 || number >= TableLimit())
        return;
    const DPKXrefEntry& e = m_table[size_t(number)];
    if (e.type != DPKXrefEntry::kCompressed || e.number != stm.stream || !e.cached.IsNone())
        return;
    // A null object is a valid object like any other: it is stored as well.
    CDPKValue value;
    const bool held = ParseObjStmObject(stm, i, value);
    // Parsing may have loaded other objects, and the table with them.
    DPKXrefEntry& entry = m_table[size_t(number)];
    if (!entry.cached.IsNone())
        return;
    if (held)
        CDPKObjectParser::MakeValue(entry.cached, value, number, 0);
    else
        entry.cached.SetNull();
}

void CDPKParser::StoreAllObjStmObjects(const DPKDecodedObjStm& stm, bool cut)
{
    // Once the data ran into the decode bound, an object is whole when the
    // next one starts below the bound; anything else may be incomplete and
    // is null, as are the objects after it.
    const int64_t wholeBelow = ObjStmDecodeLimit() - stm.first;
    const size_t n = stm.pairs.size() / 2;
    bool whole = true;
    for (size_t i = 0; i < n; ++i) {
        whole = whole && (!cut || (i + 1 < n && int64_t(stm.pairs[2 * i + 2]) <= wholeBelow));
        if (whole) {
            StoreObjStmObject(stm, i);
            continue;
        }
        const int32_t number = stm.pairs[2 * i + 1];
        if (number < 0 || number >= TableLimit())
            continue;
        DPKXrefEntry& e = m_table[size_t(number)];
        if (e.type == DPKXrefEntry::kCompressed && e.number == stm.stream && e.cached.IsNone())
            e.cached.SetNull();
    }
}

void CDPKParser::KeepDecodedObjStm(DPKDecodedObjStm&& stm)
{
    const int32_t stream = stm.stream;
    const size_t size = stm.bytes->size();
    while (!m_decodedObjStmOrder.empty() && (m_decodedObjStmOrder.size() >= kDecodedObjStms ||
                                             m_decodedObjStmBytes + size > kDecodedObjStmBudget)) {
        const auto oldest = m_decodedObjStms.find(m_decodedObjStmOrder.front());
        m_decodedObjStmBytes -= oldest->second.bytes->size();
        m_decodedObjStms.erase(oldest);
        m_decodedObjStmOrder.pop_front();
    }
    m_decodedObjStms[stream] = std::move(stm);
    m_decodedObjStmOrder.push_back(stream);
    m_decodedObjStmBytes += size;
}

int64_t CDPKParser::ObjStmDecodeLimit() const
{
    const int64_t fileLength = m_stream != nullptr ? m_stream->GetLength() : 0;
    const int64_t limit = std::max<int64_t>(fileLength, 0) * kObjStmDecodeFactor;
    return std::min(limit, kMaxObjStmDecoded);
}

bool CDPKParser::ReadObjStmOffsets(int32_t n, CDPKObjectParser& parser, std::vector<int32_t>& pairs)
{
    // Grown as the pairs come: N promises, the data must hold them.
    for (int32_t i = 0; i < n; ++i) {
        CDPKValue number, offset;
        parser.ParseObject(number, nullptr, 0, 0, 0);
        parser.ParseObject(offset, nullptr, 0, 0, 0);
        if (!number.IsInteger() || !offset.IsInteger())
            return false;
        pairs.push_back(offset.GetInteger());
        pairs.push_back(number.GetInteger());
    }
    return true;
}

void CDPKParser::RecoverObjectStreams(const std::vector<int32_t>& streams)
{
    // Objects the scan did not find as plain objects are taken from the
    // object streams it found: each number listed at the head of a stream
    // becomes a compressed entry of that stream, read when asked for.
    std::set<int32_t> seen;
    for (const int32_t k : streams) {
        if (k < 0 || k >= m_size || !seen.insert(k).second || m_table[size_t(k)].type != DPKXrefEntry::kInUse)
            continue;
        CDPKValue s;
        ReadObjectAt(s, m_table[size_t(k)].offset, -1);
        const CDPKDict* dict = StreamDict(s);
        if (dict == nullptr || !dict->HasType(DPKNames::ObjStm))
            continue;
        CDPKValue count;
        dict->Get(count, DPKNames::N);
        if (!count.IsInteger() || count.GetInteger() < 0 || count.GetInteger() > MaxTableSize())
            continue;
        CStreamHold decoded{static_cast<CDPKStream*>(s.GetObject())->OpenDecoded()};
        if (decoded.stream == nullptr)
            continue;
        auto* bounded = new (std::nothrow) CBoundedStream(decoded.stream, ObjStmDecodeLimit());
        if (bounded == nullptr)
            continue;
        CStreamHold hold{bounded};
        bounded->AddRef();
        CDPKSyntaxReader reader(*this, bounded);
        if (!reader.IsOpen())
            continue;
        std::vector<int32_t> pairs;
        ReadObjStmOffsets(count.GetInteger(), reader.Objects(), pairs);
        for (size_t i = 1; i < pairs.size(); i += 2) {
            const int32_t number = pairs[i];
            if (number <= 0 || number >= MaxTableSize() || number == k)
                continue;
            if (number >= m_size) {
                m_table.resize(size_t(number) + 1);
                m_size = number + 1;
            }
            DPKXrefEntry& e = m_table[size_t(number)];
            if (e.type == DPKXrefEntry::kInUse)
                continue;
            e.offset = -1;
            e.number = k;
            e.generation = 0;
            e.type = DPKXrefEntry::kCompressed;
        }
    }
}
