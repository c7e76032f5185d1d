/*
 * Turns a sequence of document events into UTF-8 XML text on a byte stream. A start tag is left
 * without its '>' so that attributes can still be added; the next text outside an attribute, child
 * element or end tag supplies it. Attributes must therefore follow StartElement directly, before
 * any content. Text is converted and escaped into m_pending and then handed on through Put;
 * numbers and booleans take the same path as narrow text.
 */
#include "Engine/VELM/SXC/SXCXmlWriter.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "Engine/VELM/SXC/ISXCStream.h"
#include "Engine/VELM/SXC/SXCCodeConvert.h"
#include "Engine/VELM/XML/XmlText.h"

namespace {

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Characters up to the length (-1: up to the terminator), ending early at a
// 0 character.
template <typename Char>
size_t TextLength(const Char* text, int32_t length)
{
    size_t count = 0;
    // The length is tested before the character is read, so a text without terminator is not read
    // past its given length.
    while ((length < 0 || count < static_cast<size_t>(length)) && text[count] != 0)
        ++count;
    return count;
}

} // namespace

void CSXCXmlWriter::Put(const char* bytes, size_t count)
{
    if (m_output == nullptr || count == 0)
        return;
    // Writes are limited to what one 32-bit call carries.
    while (count > 0) {
        // For example, 0x50000000 bytes go out as one write of 0x40000000 and one of 0x10000000.
        const size_t n = count > 0x40000000 ? 0x40000000 : count;
        m_output->Write(bytes, static_cast<int32_t>(n));
        bytes += n;
        count -= n;
    }
}

void CSXCXmlWriter::FlushPending()
{
    Put(m_pending.data(), m_pending.size());
    m_pending.clear();
}

void CSXCXmlWriter::CloseStartTag()
{
    if (m_startTagOpen) {
        Put(">", 1);
        m_startTagOpen = false;
    }
}

void CSXCXmlWriter::PutName(const wchar_t* name)
{
    m_pending.clear();
    // A failed conversion may leave part of the name in m_pending; clearing it keeps half a name
    // out of the output.
    if (!AppendWideAsUTF8(m_pending, name, std::wcslen(name)))
        m_pending.clear();
    FlushPending();
}

void CSXCXmlWriter::StartDocument()
{
    if (m_output == nullptr)
        return;
    m_output->Clear();
    // Both flags may be left over from a document that was broken off; a stale m_startTagOpen
    // would put a '>' before the first element.
    m_attributeOpen = m_startTagOpen = false;
    // sizeof counts the terminating 0, which must not be written.
    Put(kDeclaration, sizeof kDeclaration - 1);
}

void CSXCXmlWriter::EndDocument()
{
    if (m_output != nullptr)
        m_output->Flush();
}

void CSXCXmlWriter::StartElement(const wchar_t* name)
{
    if (m_output == nullptr || name == nullptr)
        return;
    CloseStartTag();
    Put("<", 1);
    PutName(name);
    m_startTagOpen = true;
}

void CSXCXmlWriter::EndElement(const wchar_t* name)
{
    if (m_output == nullptr || name == nullptr)
        return;
    // For an element without content this ends its own start tag, so it comes out as "<a></a>";
    // after content the tag is closed already and nothing is added.
    CloseStartTag();
    Put("</", 2);
    PutName(name);
    Put(">", 1);
}

void CSXCXmlWriter::StartAttribute(const wchar_t* name)
{
    if (m_output == nullptr || name == nullptr)
        return;
    Put(" ", 1);
    PutName(name);
    Put("=\"", 2);
    // From here until EndAttribute, text leaves the start tag open, because it belongs inside the
    // quotes.
    m_attributeOpen = true;
}

void CSXCXmlWriter::EndAttribute()
{
    if (m_output == nullptr)
        return;
    Put("\"", 1);
    m_attributeOpen = false;
}

void CSXCXmlWriter::AppendEscaped(const char* bytes, size_t count)
{
    // Bytes without an entity are copied in runs: with "a<b" and an entity for '<', the run "a" is
    // appended at i = 1, then the entity, and runStart becomes 2. The last run, here "b", is
    // appended after the loop.
    size_t runStart = 0;
    for (size_t i = 0; i < count; ++i) {
        const char* escape = XmlEntityOf(static_cast<unsigned char>(bytes[i]));
        if (escape == nullptr)
            continue;
        m_pending.append(bytes + runStart, i - runStart);
        m_pending.append(escape);
        runStart = i + 1;
    }
    m_pending.append(bytes + runStart, count - runStart);
}

void CSXCXmlWriter::Text(const wchar_t* text, int32_t length)
{
    if (m_output == nullptr || text == nullptr)
        return;
    if (!m_attributeOpen)
        CloseStartTag();
    const size_t count = TextLength(text, length);
    std::string utf8;
    // Text that cannot be converted is left out as a whole, but a pending start tag has been
    // closed by then.
    if (!AppendWideAsUTF8(utf8, text, count))
        return;
    m_pending.clear();
    AppendEscaped(utf8.data(), utf8.size());
    FlushPending();
}

void CSXCXmlWriter::NarrowText(const char* text, int32_t length)
{
    if (m_output == nullptr || text == nullptr)
        return;
    if (!m_attributeOpen)
        CloseStartTag();
    const size_t count = TextLength(text, length);
    // ASCII bytes are the same in UTF-8 and need no conversion. One byte from 0x80 up sends the
    // whole text through the locale's encoding to wide text and then to UTF-8.
    bool ascii = true;
    for (size_t i = 0; i < count && ascii; ++i)
        ascii = static_cast<unsigned char>(text[i]) < 0x80;
    m_pending.clear();
    if (ascii) {
        AppendEscaped(text, count);
    } else {
        std::wstring wide;
        std::string utf8;
        if (!SXCAppendLocaleAsWide(wide, text, count) || !AppendWideAsUTF8(utf8, wide.data(), wide.size()))
            return;
        AppendEscaped(utf8.data(), utf8.size());
    }
    FlushPending();
}

void CSXCXmlWriter::Boolean(bool value) { NarrowText(value ? "true" : "false", -1); }

std::string CSXCXmlWriter::FormatInteger(int32_t value)
{
    // The magnitude in 64 bits: INT32_MIN has no positive int32.
    uint64_t magnitude = value < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(value)) : static_cast<uint64_t>(value);
    char digits[24];
    size_t n = 0;
    // The digits come out lowest first, so -120 is collected as "021" and reversed below. The body
    // runs once even for 0, which gives "0".
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    std::string text;
    if (value < 0)
        text.push_back('-');
    while (n > 0)
        text.push_back(digits[--n]);
    return text;
}

void CSXCXmlWriter::Integer(int32_t value) { NarrowText(FormatInteger(value).c_str(), -1); }

std::string CSXCXmlWriter::FormatDouble(double value)
{
    // The longest "%f" text of a double has a sign, 309 digits, the point and six decimals, 317
    // characters, so 512 is enough.
    char fixed[512];
    const int length = std::snprintf(fixed, sizeof fixed, "%f", value);
    if (length > 0 && static_cast<size_t>(length) < sizeof fixed) {
        std::string text(fixed, static_cast<size_t>(length));
        if (text.find('.') != std::string::npos) {
            // "2.500000" becomes "2.5", and "3.000000" becomes "3." and then "3". Without a point
            // the zeros would be part of the whole number, hence the test above.
            while (!text.empty() && text.back() == '0')
                text.pop_back();
            if (!text.empty() && text.back() == '.')
                text.pop_back();
        }
        // "%f" keeps six decimals: small values and long fractions would
        // come back as another number.
        char* end = nullptr;
        const double back = std::strtod(text.c_str(), &end);
        // NaN is unequal to itself, so it needs its own test. 0.0000001 prints as "0.000000", is
        // cut to "0" and reads back as 0, so it goes on to the shortest form.
        if (end != nullptr && *end == 0 && (back == value || (value != value && back != back)))
            return text;
    }
    char shortest[64];
    const auto result = std::to_chars(shortest, shortest + sizeof shortest, value);
    return std::string(shortest, result.ptr);
}

void CSXCXmlWriter::Double(double value) { NarrowText(FormatDouble(value).c_str(), -1); }
