/*
 * Passes the narrow strings of an XML parser on to a handler that takes wide ones. ParseFile opens
 * a file and has it read as a stream, while the callbacks convert names and text for the handler.
 * CSXCAttributes borrows the parser's array and widens its strings on demand, so the list is of
 * use only during the call it was made for.
 */
#include "Engine/VELM/SXC/SXCXmlReader.h"

#include <cstring>
#include <iterator>
#include <memory>

#include "Engine/Base/Charset.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/SXC/SXCCodeConvert.h"

// Expects names and values by turns up to a null pointer: two pairs and a null give a count of 2.
CSXCAttributes::CSXCAttributes(const char** pairs) : m_pairs(pairs)
{
    if (pairs == nullptr)
        return;
    while (pairs[2 * m_count] != nullptr && pairs[2 * m_count + 1] != nullptr)
        ++m_count;
}

// Slot 2j is the name and 2j + 1 the value of attribute j. Early slots keep their own string;
// later ones share m_extra, so such a pointer holds only until the next late slot is asked for.
// Text that cannot be converted comes out empty.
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

CSXCXmlReader::CSXCXmlReader(ISXCSaxHandler* handler) : m_handler(handler) {}

CSXCXmlReader::~CSXCXmlReader() = default;

void CSXCXmlReader::OnStartElement(const char* name, const char** attributes)
{
    CSXCAttributes list(attributes);
    const wchar_t* wide = WidenName(name);
    m_handler->StartElement(nullptr, wide, wide, list);
}

void CSXCXmlReader::OnEndElement(const char* name)
{
    const wchar_t* wide = WidenName(name);
    m_handler->EndElement(nullptr, wide, wide);
}

void CSXCXmlReader::OnCharacters(const char* text, size_t length)
{
    // Character data stops at a 0 character.
    const void* zero = std::memchr(text, 0, length);
    const size_t count = zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - text) : length;
    size_t wideLength = 0;
    const wchar_t* wide = WidenText(text, count, &wideLength);
    m_handler->Characters(wide, static_cast<int32_t>(wideLength));
}

// Returns 1 when the document was read through, 0 when there is no handler or the parsing failed,
// and -1 when the file could not be opened or read or memory ran out. A 1 does not say that the
// handler accepted the content.
int CSXCXmlReader::ParseFile(const char* path)
{
    if (m_handler == nullptr || !Begin())
        return 0;
    // The handler is started before the path is checked, so it hears of the run even when no file
    // can be opened.
    m_handler->StartDocument(path);
    if (path == nullptr)
        return -1;
    std::unique_ptr<wchar_t[]> widePath(NarrowToWidePath(path, kCodePageLocale));
    if (widePath == nullptr || widePath[0] == 0)
        return -1;
    const EosFileStreamParam param{widePath.get(), 1};
    IEosStream* stream = nullptr;
    if (CreateStream(&stream, kEosStreamFile, &param, kEosOpenRead) != EngineResult::kOk || stream == nullptr)
        return -1;
    // The status is kept so that the stream is closed and released before any of the returns
    // below.
    const XmlReadStatus status = ReadStream(stream, kBufferSize, true, nullptr);
    stream->Close();
    ReleaseStream(&stream);
    if (status == XmlReadStatus::kStreamRead || status == XmlReadStatus::kOutOfMemory)
        return -1;
    if (status != XmlReadStatus::kOk)
        return 0;
    m_handler->EndDocument();
    return 1;
}
