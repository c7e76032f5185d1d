// The file parser's object loading: an object parsed where the table says
// it lies (or read from its object stream), decrypted as it is parsed and
// kept in the table; and the document information record.
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "Engine/Base/WideString.h"
#include "Engine/PDF/Core/TextString.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/ByteStream.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "Engine/PDF/Object/PdfString.h"
#include "Engine/PDF/Parser/ObjectParser.h"
#include "Engine/PDF/Parser/Parser.h"
#include "Engine/PDF/Parser/ParserSyntax.h"

namespace {

// The Info keys in the record's slot order.
const char* const kInfoKeys[DPKDocInfo::kSlotCount] = {
    DPKNames::Title,   DPKNames::Author,   DPKNames::Subject,      DPKNames::Keywords,
    DPKNames::Creator, DPKNames::Producer, DPKNames::CreationDate, DPKNames::ModDate,
};

} // namespace

bool CDPKParser::IsLoading(int32_t number) const
{
    return std::find(m_loading.begin(), m_loading.end(), number) != m_loading.end();
}

void CDPKParser::LoadObject(CDPKValue& out, int number, int generation)
{
    out.SetNull();
    if (number < 0 || number >= m_size || size_t(number) >= m_table.size())
        return;
    const DPKXrefEntry& entry = m_table[size_t(number)];
    if (entry.generation != generation)
        return;
    if (!entry.cached.IsNone()) {
        out = entry.cached;
        return;
    }
    // An object whose parsing needs itself (its Length is its own number),
    // or loads nested beyond reason, is null.
    if (IsLoading(number) || int(m_loading.size()) >= kMaxLoadDepth)
        return;
    const int32_t type = entry.type;
    const int32_t offset = entry.offset;
    CDPKValue v;
    v.SetNull();
    try {
        m_loading.push_back(number);
        if (type == DPKXrefEntry::kInUse && offset >= 0) {
            int32_t header = -1;
            ReadObjectAt(v, offset, -1, &header);
            // An entry whose offset misses its object (a writer that
            // miscounted, an edit that moved bytes): the object is where
            // a scan of the file finds its header. A file that has no header
            // of that number keeps what its entry points at.
            if (header != number) {
                const int32_t place = ScannedOffset(number);
                if (place >= 0 && place != offset) {
                    CDPKValue found;
                    ReadObjectAt(found, place, -1, &header);
                    if (header == number)
                        v = std::move(found);
                }
            }
            // Parsing may have loaded other objects, and the table with them.
            DPKXrefEntry& e = m_table[size_t(number)];
            if (e.cached.IsNone() && !v.IsNone() && !v.IsNull() && (!v.IsStream() || m_cacheStreams))
                e.cached = v;
        }
        if (v.IsNull() && type == DPKXrefEntry::kCompressed) {
            LoadObjectStream(number);
            const DPKXrefEntry& e = m_table[size_t(number)];
            if (!e.cached.IsNone())
                v = e.cached;
        }
    } catch (const std::bad_alloc&) {
        v.SetNull();
    }
    m_loading.pop_back();
    if (v.IsNone())
        v.SetNull();
    out = std::move(v);
}

void CDPKParser::ReadObjectAt(CDPKValue& out, int32_t offset, int32_t length, int32_t* header)
{
    out.SetNull();
    if (header != nullptr)
        *header = -1;
    if (length >= 0 || offset < 0) {
        CDPKSyntaxReader reader(*this, m_stream, m_streamStart + offset, length);
        ParseIndirect(out, reader, offset, length, header);
        return;
    }
    if (m_readersInUse == m_readers.size()) {
        auto* reader = new (std::nothrow) CDPKSyntaxReader(*this, m_stream, m_streamStart, -1);
        if (reader == nullptr)
            return;
        m_readers.push_back(reader);
        if (reader->IsOpen())
            reader->Source()->Restore();
    }
    CDPKSyntaxReader* reader = m_readers[m_readersInUse];
    if (!reader->Restart(m_streamStart + offset))
        return;
    ++m_readersInUse;
    ParseIndirect(out, *reader, offset, length, header);
    --m_readersInUse;
}

void CDPKParser::ParseIndirect(CDPKValue& out, CDPKSyntaxReader& reader, int32_t offset, int32_t length,
                               int32_t* header)
{
    int number = 0, generation = 0;
    if (!reader.ReadHeader(number, generation))
        return;
    if (header != nullptr)
        *header = number;
    // Strings are decrypted and streams get their key once a password has
    // been accepted; before that (the Encrypt dictionary itself) nothing is.
    const uint8_t* key = m_security.IsActive() ? m_security.GetFileKey() : nullptr;
    reader.Objects().ParseObject(out, key, 1, number, generation);
    // A cross-reference stream is stored in the clear, its dictionary's
    // strings (the ID) included: read again without the key.
    if (key != nullptr && out.IsStream()) {
        const CDPKDict* dict = static_cast<const CDPKStream*>(out.GetObject())->GetDict();
        if (dict != nullptr && dict->HasType(DPKNames::XRef)) {
            CDPKSyntaxReader again(*this, m_stream, m_streamStart + offset, length);
            if (again.ReadHeader(number, generation))
                again.Objects().ParseObject(out, nullptr, 1, number, generation);
        }
    }
}

DPKDocInfo* CDPKParser::GetDocInfo()
{
    const CDPKDict* trailer = m_trailer.GetDict();
    if (trailer == nullptr)
        return nullptr;
    CDPKValue info;
    trailer->GetRaw(info, DPKNames::Info);
    if (!info.IsRef())
        return nullptr;
    CDPKValue::Resolve(info, info, this);
    const CDPKDict* dict = info.GetDict();
    if (dict == nullptr)
        return nullptr;
    auto* record = new (std::nothrow) DPKDocInfo;
    if (record == nullptr)
        return nullptr;
    for (int slot = 0; slot < DPKDocInfo::kSlotCount; ++slot)
        InfoString(*record, *dict, kInfoKeys[slot], slot + 1);
    return record;
}

int CDPKParser::InfoString(DPKDocInfo& record, const CDPKDict& info, const char* key, int slot)
{
    if (slot < 1 || slot > DPKDocInfo::kSlotCount)
        return 0;
    CDPKValue value;
    info.Get(value, key);
    const CDPKString* s = value.GetString();
    if (s == nullptr || s->GetLength() < 1)
        return 0;
    CWideString text;
    DPKDecodeTextString(s->GetBytes(), text, s->GetLength());
    const int length = text.GetLength();
    auto* copy = new (std::nothrow) wchar_t[size_t(length) + 1];
    if (copy == nullptr)
        return 0;
    if (length > 0)
        std::memcpy(copy, text.GetString(), sizeof(wchar_t) * size_t(length));
    copy[length] = 0;
    delete[] record.texts[slot - 1];
    record.texts[slot - 1] = copy;
    return 1;
}
