// The file parser's cross-reference streams (Type XRef) and object streams
// (Type ObjStm): entries read from a stream's decoded rows into the table,
// and the objects of an object stream stored in the table the first time
// one of them is asked for.
#include <algorithm>
#include <vector>

#include "Engine/Base/ByteReader.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "Engine/PDF/Parser/ByteStream.h"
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
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (size_t i = 0; i < list.size(); i += 2)
        pairs.push_back({list[i], list[i + 1]});
    std::sort(pairs.begin(), pairs.end());
    int64_t previousEnd = 0;
    for (const auto& [first, count] : pairs) {
        const int64_t end = int64_t(first) + count;
        if (first < 0 || count < 1 || first < previousEnd || end > m_size) {
            list.clear();
            return false;
        }
        previousEnd = end;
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
        if (last < 0 || i >= TableLimit())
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
    CDPKSyntaxReader reader(*this, decoded.stream);
    if (!reader.IsOpen())
        return false;
    std::vector<int32_t> pairs;
    if (!ReadObjStmOffsets(count.GetInteger(), reader.Objects(), pairs))
        return false;
    return StoreObjStmObjects(k, count.GetInteger(), pairs, reader.Objects());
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

bool CDPKParser::StoreObjStmObjects(int32_t stream, int32_t n, const std::vector<int32_t>& pairs,
                                    CDPKObjectParser& parser)
{
    for (int32_t i = 0; i < n; ++i) {
        const int32_t number = pairs[size_t(2 * i + 1)];
        CDPKValue value;
        parser.ParseObject(value, nullptr, 0, 0, 0);
        if (value.IsNull())
            return false;
        if (value.GetTag() == kDPKTagEndOfInput)
            return true;
        if (number < 0 || number >= TableLimit())
            continue;
        DPKXrefEntry& e = m_table[size_t(number)];
        if (e.type != DPKXrefEntry::kCompressed || e.number != stream || !e.cached.IsNone())
            continue;
        CDPKObjectParser::MakeValue(e.cached, value, number, 0);
    }
    return true;
}
