#include "Engine/EPUB/XmlPart.h"

#include <cstring>
#include <cwchar>
#include <expat.h>
#include <memory>
#include <new>

#include "Engine/Base/Charset.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/EPUB/EPKResult.h"
#include "Engine/EPUB/Keywords.h"
#include "Engine/EPUB/Vocabulary.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

constexpr int kFile = EngineResult::LocationFile::kEpubXmlReRead;
constexpr int kReReadFailed = Location(kFile, 130);
constexpr int kReReadRewind = Location(kFile, 150);
constexpr int kReReadEmpty = Location(kFile, 153);
constexpr int kReReadLoad = Location(kFile, 157);

constexpr size_t kChunk = 1024;

bool IsControl(uint32_t c) { return (c >= 1 && c <= 8) || c == 11 || c == 12 || (c >= 14 && c <= 31); }

wchar_t Fold(wchar_t c, bool ignoreCase) { return ignoreCase ? EPKFoldAscii(c) : c; }

bool StartsWith(const wchar_t* text, const wchar_t* prefix)
{
    return std::wcsncmp(text, prefix, std::wcslen(prefix)) == 0;
}

// The code page of a declared encoding that Expat does not know but the
// engine reads after conversion; 0 for any other.
int CodePageOfEncoding(const XML_Char* name)
{
    if (name == nullptr)
        return 0;
    auto same = [name](const wchar_t* known) {
        size_t i = 0;
        for (; name[i] != 0 && known[i] != 0; ++i) {
            if (Fold(static_cast<wchar_t>(static_cast<unsigned char>(name[i])), true) != known[i])
                return false;
        }
        return name[i] == 0 && known[i] == 0;
    };
    for (const wchar_t* gbk : EPKKeywords::kGbkCharsets) {
        if (same(gbk))
            return kCodePageGBK;
    }
    return same(EPKKeywords::kBig5Charset) ? kCodePageBig5 : 0;
}

} // namespace

struct CEPKXmlPart::Callbacks {
    // The reader of a callback, or null when it has stopped: the stop flag
    // turns the event into a suspension of the parser.
    static CEPKXmlPart* Active(void* data)
    {
        auto* self = static_cast<CEPKXmlPart*>(data);
        if (!self->m_stop)
            return self;
        XML_StopParser(self->m_parser, XML_TRUE);
        return nullptr;
    }

    // No exception may cross Expat's C frames.
    template <class Event>
    static void Guard(CEPKXmlPart* self, Event event)
    {
        try {
            event();
        } catch (...) {
            self->m_outOfMemory = true;
            XML_StopParser(self->m_parser, XML_FALSE);
        }
    }

    static void XMLCALL Start(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        CEPKXmlPart* self = Active(data);
        if (self == nullptr)
            return;
        Guard(self, [&] {
            size_t offset = self->Widen(name, std::strlen(name), 0) + 1;
            self->m_attributeOffsets.clear();
            for (size_t i = 0; attributes != nullptr && attributes[i] != nullptr; ++i) {
                self->m_attributeOffsets.push_back(offset);
                offset = self->Widen(attributes[i], std::strlen(attributes[i]), offset) + 1;
            }
            self->m_attributes.clear();
            for (size_t at : self->m_attributeOffsets)
                self->m_attributes.push_back(self->m_wide.data() + at);
            self->m_attributes.push_back(nullptr);
            self->OnStartElement(self->m_wide.data(), self->m_attributes.data());
        });
    }

    static void XMLCALL End(void* data, const XML_Char* name)
    {
        CEPKXmlPart* self = Active(data);
        if (self == nullptr)
            return;
        Guard(self, [&] {
            self->Widen(name, std::strlen(name), 0);
            self->OnEndElement(self->m_wide.data());
        });
    }

    static void XMLCALL Text(void* data, const XML_Char* text, int length)
    {
        CEPKXmlPart* self = Active(data);
        if (self == nullptr || length <= 0)
            return;
        Guard(self, [&] {
            const size_t end = self->Widen(text, static_cast<size_t>(length), 0);
            self->OnCharacterData(self->m_wide.data(), static_cast<int>(end));
        });
    }

    // Supplies no byte mapping: Expat fails the chunk, and a code page the
    // engine knows is read again after conversion.
    static int XMLCALL UnknownEncoding(void* data, const XML_Char* name, XML_Encoding*)
    {
        auto* self = static_cast<CEPKXmlPart*>(data);
        self->m_codePage = CodePageOfEncoding(name);
        if (self->m_codePage != 0)
            self->m_stop = true;
        return XML_STATUS_ERROR;
    }
};

CEPKXmlPart::CEPKXmlPart() = default;

CEPKXmlPart::~CEPKXmlPart()
{
    if (m_parser != nullptr)
        XML_ParserFree(m_parser);
}

int CEPKXmlPart::OnStartElement(const wchar_t*, const wchar_t**) { return 0; }

int CEPKXmlPart::OnEndElement(const wchar_t*) { return 0; }

int CEPKXmlPart::OnCharacterData(const wchar_t*, int) { return 0; }

const wchar_t* CEPKXmlPart::FindAttribute(const wchar_t** attributes, const wchar_t* name) const
{
    for (size_t i = 0; attributes != nullptr && attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2) {
        if (NamesEqual(attributes[i], name))
            return attributes[i + 1];
    }
    return nullptr;
}

bool CEPKXmlPart::NamesEqual(const wchar_t* a, const wchar_t* b) const
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    const bool fold = IgnoresCase();
    for (; *a != 0 || *b != 0; ++a, ++b) {
        if (Fold(*a, fold) != Fold(*b, fold))
            return false;
    }
    return true;
}

bool CEPKXmlPart::NameEndsWith(const wchar_t* name, const wchar_t* suffix) const
{
    if (name == suffix)
        return true;
    if (name == nullptr || suffix == nullptr)
        return false;
    const size_t nameLength = std::wcslen(name);
    const size_t suffixLength = std::wcslen(suffix);
    if (nameLength < suffixLength)
        return false;
    const size_t start = nameLength - suffixLength;
    if (!NamesEqual(name + start, suffix))
        return false;
    return start == 0 || name[start - 1] == L':';
}

bool CEPKXmlPart::StripPrefix(const wchar_t* name, const wchar_t* prefix, const wchar_t** local) const
{
    if (local != nullptr)
        *local = name;
    if (name == nullptr || prefix == nullptr || name == prefix || *name == 0 || *prefix == 0)
        return false;
    const bool fold = IgnoresCase();
    size_t i = 0;
    for (; prefix[i] != 0; ++i) {
        if (Fold(name[i], fold) != Fold(prefix[i], fold))
            return false;
    }
    if (name[i] != L':')
        return false;
    if (local != nullptr)
        *local = name + i + 1;
    return true;
}

int CEPKXmlPart::SwitchCodePage(int codePage)
{
    m_codePage = codePage;
    m_stop = true;
    if (m_parser != nullptr)
        XML_StopParser(m_parser, XML_TRUE);
    return 1;
}

size_t CEPKXmlPart::Widen(const char* utf8, size_t length, size_t offset)
{
    // Expat hands out well-formed UTF-8 only; should anything be left, the
    // text simply ends there.
    return WidenUTF8Into(m_wide, utf8, length, offset);
}

bool CEPKXmlPart::ResetParser(bool foreignDtd, const char* encoding)
{
    m_stop = false;
    if (m_parser == nullptr) {
        m_parser = XML_ParserCreate(encoding);
        if (m_parser == nullptr)
            return false;
    } else if (!XML_ParserReset(m_parser, encoding)) {
        return false;
    }
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, Callbacks::Start, Callbacks::End);
    XML_SetCharacterDataHandler(m_parser, Callbacks::Text);
    XML_SetUnknownEncodingHandler(m_parser, Callbacks::UnknownEncoding, this);
    XML_SetReparseDeferralEnabled(m_parser, XML_TRUE);
    if (foreignDtd)
        XML_UseForeignDTD(m_parser, XML_TRUE);
    m_unitForm = UnitForm::kUnknown;
    m_carried = 0;
    return true;
}

size_t CEPKXmlPart::ScrubChunk(uint8_t* bytes, size_t count)
{
    if (m_unitForm == UnitForm::kUnknown) {
        // Too little to tell: wait for more.
        if (count < 2)
            return 0;
        const unsigned first = bytes[0];
        const unsigned second = bytes[1];
        if ((first == 0xFE && second == 0xFF) || (first == 0x00 && second == '<'))
            m_unitForm = UnitForm::kUtf16BE;
        else if ((first == 0xFF && second == 0xFE) || (first == '<' && second == 0x00))
            m_unitForm = UnitForm::kUtf16LE;
        else
            m_unitForm = UnitForm::kBytes;
    }
    if (m_unitForm == UnitForm::kBytes) {
        for (size_t i = 0; i < count; ++i) {
            if (bytes[i] < 32 && IsControl(bytes[i]))
                bytes[i] = ' ';
        }
        return count;
    }
    const size_t high = m_unitForm == UnitForm::kUtf16BE ? 0 : 1;
    const size_t whole = count & ~size_t(1);
    for (size_t i = 0; i < whole; i += 2) {
        const uint32_t unit = (uint32_t(bytes[i + high]) << 8) | bytes[i + 1 - high];
        if (IsControl(unit)) {
            bytes[i + high] = 0;
            bytes[i + 1 - high] = ' ';
        }
    }
    return whole;
}

int CEPKXmlPart::Parse(IEosStream* stream, bool foreignDtd)
{
    m_codePage = 0;
    m_outOfMemory = false;
    if (stream == nullptr) {
        m_stop = false;
        return EngineResult::kInvalidArgument;
    }
    if (stream->Open(kEosOpenRead) != EngineResult::kOk) {
        stream->Close();
        return EPKResult::kXmlStreamOpen;
    }
    int result = EngineResult::kOk;
    try {
        if (m_buffer.empty())
            m_buffer.resize(kChunk + 1); // room for a carried byte of a cut unit
    } catch (const std::bad_alloc&) {
        result = EngineResult::kOutOfMemory;
    }
    if (result == EngineResult::kOk && !ResetParser(foreignDtd, nullptr))
        result = EngineResult::kOutOfMemory;
    while (result == EngineResult::kOk) {
        int64_t got = 0;
        if (stream->Read(m_buffer.data() + m_carried, int64_t(kChunk), &got) != EngineResult::kOk || got < 0 ||
            got > int64_t(kChunk)) {
            result = EPKResult::kXmlStreamRead;
            break;
        }
        if (got == 0)
            break;
        const size_t held = m_carried + static_cast<size_t>(got);
        const size_t ready = ScrubChunk(m_buffer.data(), held);
        const XML_Status status = ready == 0 ? XML_STATUS_OK
                                             : XML_Parse(m_parser, reinterpret_cast<const char*>(m_buffer.data()),
                                                         static_cast<int>(ready), XML_FALSE);
        m_carried = held - ready;
        if (m_carried != 0)
            std::memmove(m_buffer.data(), m_buffer.data() + ready, m_carried);
        if (m_outOfMemory) {
            result = EngineResult::kOutOfMemory;
            break;
        }
        // A stopped reader has all it wanted from this file; only data
        // beyond the stop is an error. A pending code page is read again
        // below.
        if (m_codePage != 0)
            break;
        if (status == XML_STATUS_ERROR)
            result = EPKResult::kXmlError;
    }
    if (result == EngineResult::kOk && m_codePage == 0)
        result = FlushDeferred();
    if (result == EngineResult::kOk && m_codePage != 0) {
        if (!ResetParser(foreignDtd, "utf-8"))
            result = EngineResult::kOutOfMemory;
        else
            result = Propagate(ReadInCodePage(stream), kReReadFailed);
    }
    m_stop = false;
    m_codePage = 0;
    stream->Close();
    return result;
}

int CEPKXmlPart::FlushDeferred()
{
    // Expat holds back a long token until enough further data arrives, and
    // the last chunk is never marked final: without this the events of the
    // file's end could stay unread. Whatever it holds is read now, still as
    // not final, so an unfinished document remains no error.
    XML_ParsingStatus parsing{};
    XML_GetParsingStatus(m_parser, &parsing);
    if (parsing.parsing != XML_PARSING)
        return EngineResult::kOk;
    XML_SetReparseDeferralEnabled(m_parser, XML_FALSE);
    const XML_Status status = XML_ParseBuffer(m_parser, 0, XML_FALSE);
    if (m_outOfMemory)
        return EngineResult::kOutOfMemory;
    return status == XML_STATUS_ERROR ? EPKResult::kXmlError : EngineResult::kOk;
}

int CEPKXmlPart::ReadInCodePage(IEosStream* stream)
{
    const int rewound = stream->SeekToBegin();
    if (rewound != EngineResult::kOk)
        return Propagate(rewound, kReReadRewind);
    if (stream->GetSize() < 1)
        return kReReadEmpty;
    unsigned char* raw = nullptr;
    int64_t length = 0;
    const int loaded = LoadStream(stream, &raw, &length);
    std::unique_ptr<unsigned char[]> bytes(raw);
    if (loaded != EngineResult::kOk)
        return Propagate(loaded, kReReadLoad);
    if (length < 1 || bytes == nullptr)
        return kReReadEmpty;
    bytes[static_cast<size_t>(length)] = 0;
    const CWideString wide(reinterpret_cast<const char*>(bytes.get()), m_codePage);
    bytes.reset();
    char* utf8 = nullptr;
    const int utf8Length = wide.IsEmpty() ? -1 : WideToUTF8Alloc(&utf8, wide.GetString(), wide.GetLength());
    std::unique_ptr<char[]> text(utf8);
    if (utf8Length <= 0 || text == nullptr)
        return EngineResult::kOutOfMemory;
    m_unitForm = UnitForm::kBytes;
    ScrubChunk(reinterpret_cast<uint8_t*>(text.get()), static_cast<size_t>(utf8Length));
    m_stop = false;
    const XML_Status status = XML_Parse(m_parser, text.get(), utf8Length, XML_FALSE);
    if (m_outOfMemory)
        return EngineResult::kOutOfMemory;
    return status == XML_STATUS_ERROR ? EPKResult::kXmlError : FlushDeferred();
}

int CollapseWhiteSpace(wchar_t* text, int mode, bool* endedVisible)
{
    if (text == nullptr || *text == 0)
        return 0;
    wchar_t* out = text;
    bool inRun = false;
    auto closeRun = [&] {
        // A run at the very start only stands for the gap after the text
        // before it.
        if (out != text || (endedVisible != nullptr && *endedVisible))
            *out++ = L' ';
        inRun = false;
    };
    for (const wchar_t* p = text; *p != 0; ++p) {
        const wchar_t c = *p;
        const bool lineEnd = mode == kCollapseKeepLineEnds && (c == L'\n' || c == L'\r');
        if (c >= 1 && c <= 32 && !lineEnd) {
            inRun = true;
            continue;
        }
        // A soft hyphen only marks where a word may break.
        if (c == 0x00AD)
            continue;
        if (inRun)
            closeRun();
        *out++ = c;
    }
    if (inRun)
        closeRun();
    *out = 0;
    const int length = static_cast<int>(out - text);
    if (endedVisible != nullptr && length > 0)
        *endedVisible = text[length - 1] > 32;
    return length;
}

int ResolveHref(CWideString& out, const wchar_t* href, const wchar_t* base)
{
    if (href == nullptr)
        href = L"";
    if (*href != 0 && (std::wcsstr(href + 1, EPKKeywords::kSchemeSeparator) != nullptr ||
                       StartsWith(href, EPKKeywords::kMailto) || href[0] == L'#')) {
        out = href;
        return 0;
    }
    if (href[0] == L'/') {
        out = href;
        return 1;
    }
    // The folder of the base: up to its last "/", none when that is its first
    // character or there is none.
    const wchar_t* folder = base != nullptr ? base : L"";
    auto parentLength = [folder](size_t length) {
        while (length > 0 && folder[length - 1] != L'/')
            --length;
        return length > 1 ? length - 1 : 0;
    };
    size_t folderLength = parentLength(std::wcslen(folder));
    const wchar_t* rest = href;
    for (;;) {
        if (StartsWith(rest, L"./")) {
            rest += 2;
        } else if (StartsWith(rest, L"../")) {
            rest += 3;
            folderLength = parentLength(folderLength);
        } else {
            break;
        }
    }
    const size_t restLength = std::wcslen(rest);
    const size_t total = folderLength + (folderLength > 0 ? 1 : 0) + restLength;
    if (total == 0) {
        out.Clear();
        return 1;
    }
    wchar_t* buffer = out.Allocate(static_cast<uint32_t>(total));
    if (buffer == nullptr)
        throw std::bad_alloc();
    std::wmemcpy(buffer, folder, folderLength);
    if (folderLength > 0)
        buffer[folderLength++] = L'/';
    std::wmemcpy(buffer + folderLength, rest, restLength);
    return 1;
}
