#include "Engine/VELM/SXC/SXCXmlReader.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>

#include "Engine/Base/Charset.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/SXC/SXCCodeConvert.h"

CSXCAttributes::CSXCAttributes(const char** pairs) : m_pairs(pairs)
{
    if (pairs == nullptr)
        return;
    while (pairs[2 * m_count] != nullptr && pairs[2 * m_count + 1] != nullptr)
        ++m_count;
}

const wchar_t* CSXCAttributes::Widen(int32_t slot)
{
    std::wstring* target = &m_extra;
    if (slot < static_cast<int32_t>(std::size(m_wide))) {
        target = &m_wide[slot];
        if (m_made[slot])
            return target->c_str();
        m_made[slot] = true;
    }
    target->clear();
    const char* text = m_pairs[slot];
    if (!SXCAppendUTF8AsWide(*target, text, std::strlen(text)))
        target->clear();
    return target->c_str();
}

const wchar_t* CSXCAttributes::NameAt(int32_t j) { return j < 0 || j >= m_count ? nullptr : Widen(2 * j); }

const wchar_t* CSXCAttributes::ValueAt(int32_t j) { return j < 0 || j >= m_count ? nullptr : Widen(2 * j + 1); }

const char* CSXCAttributes::ValueUTF8At(int32_t j) const
{
    return j < 0 || j >= m_count ? nullptr : m_pairs[2 * j + 1];
}

CSXCXmlReader::CSXCXmlReader(ISXCSaxHandler* handler) : m_handler(handler)
{
    m_parser = XML_ParserCreate(nullptr);
    if (m_parser == nullptr)
        return;
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(m_parser, OnCharacters);
}

CSXCXmlReader::~CSXCXmlReader()
{
    if (m_parser != nullptr)
        XML_ParserFree(m_parser);
}

const wchar_t* CSXCXmlReader::Widen(const char* text, size_t length)
{
    m_wide.clear();
    if (!SXCAppendUTF8AsWide(m_wide, text, length))
        m_wide.clear();
    return m_wide.c_str();
}

void XMLCALL CSXCXmlReader::OnStart(void* user, const XML_Char* name, const XML_Char** attributes)
{
    auto* self = static_cast<CSXCXmlReader*>(user);
    CSXCAttributes list(attributes);
    const wchar_t* wide = self->Widen(name, std::strlen(name));
    self->m_handler->StartElement(nullptr, wide, wide, list);
}

void XMLCALL CSXCXmlReader::OnEnd(void* user, const XML_Char* name)
{
    auto* self = static_cast<CSXCXmlReader*>(user);
    const wchar_t* wide = self->Widen(name, std::strlen(name));
    self->m_handler->EndElement(nullptr, wide, wide);
}

void XMLCALL CSXCXmlReader::OnCharacters(void* user, const XML_Char* text, int length)
{
    auto* self = static_cast<CSXCXmlReader*>(user);
    if (length <= 0)
        return;
    // Character data stops at a 0 character.
    const void* zero = std::memchr(text, 0, static_cast<size_t>(length));
    const size_t count =
        zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - text) : static_cast<size_t>(length);
    const wchar_t* wide = self->Widen(text, count);
    self->m_handler->Characters(wide, static_cast<int32_t>(self->m_wide.size()));
}

int CSXCXmlReader::ParseFile(const char* path)
{
    if (m_parser == nullptr || m_handler == nullptr)
        return 0;
    m_handler->StartDocument(path);
    if (path == nullptr)
        return -1;
    std::unique_ptr<wchar_t[]> wide(NarrowToWidePath(path, kCodePageLocale));
    const EosFileStreamParam param{wide.get(), 0};
    IEosStream* file = nullptr;
    if (wide == nullptr || CreateStream(&file, kEosStreamFile, &param, kEosOpenRead) != 0)
        return -1;
    for (;;) {
        void* buffer = XML_GetBuffer(m_parser, kBufferSize);
        int64_t got = 0;
        if (buffer == nullptr || file->Read(buffer, kBufferSize, &got) != 0) {
            ReleaseStream(&file);
            return -1;
        }
        const bool final = got < kBufferSize;
        if (XML_ParseBuffer(m_parser, static_cast<int>(got), final ? 1 : 0) == XML_STATUS_ERROR) {
            ReleaseStream(&file);
            return 0;
        }
        if (final)
            break;
    }
    ReleaseStream(&file);
    m_handler->EndDocument();
    return 1;
}
