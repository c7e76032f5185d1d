/*
 * Splits CMap text, from memory or from a file, into tokens and turns a hexadecimal token into a
 * number. Characters come through one reader with room for a single pushed-back character, so a
 * word can stop at the character that begins the next token.
 */
#include "Engine/PDF/Font/CMapTokenizer.h"

#include "Engine/Base/NumberParse.h"
#include "Engine/PDF/Core/StdFile.h"
#include "Engine/PDF/Object/Delimiters.h"

bool DPKIsCMapWhitespace(int c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

bool DPKIsCMapDelimiter(int c) { return DPKIsDelimiter(c); }

CDPKCMapTokenizer::CDPKCMapTokenizer(const char* text, size_t size) : m_text(text), m_size(text != nullptr ? size : 0)
{
}

CDPKCMapTokenizer::CDPKCMapTokenizer(CDPKStdFile* file) : m_file(file) {}

int CDPKCMapTokenizer::GetChar()
{
    if (m_pushed >= 0) {
        int c = m_pushed;
        m_pushed = -1;
        return c;
    }
    if (m_file != nullptr)
        return m_file->GetChar();
    if (m_position >= m_size)
        return -1;
    return static_cast<unsigned char>(m_text[m_position++]);
}

int CDPKCMapTokenizer::NextToken(char* buffer, int size, int* length)
{
    int stored = 0;
    auto put = [&](int c) {
        if (stored < size - 1)
            buffer[stored++] = char(c);
    };
    auto finish = [&](int result) {
        if (size > 0)
            buffer[stored] = '\0';
        if (length != nullptr)
            *length = stored;
        return result;
    };

    int c = GetChar();
    for (;;) {
        while (c >= 0 && DPKIsCMapWhitespace(c))
            c = GetChar();
        // After a comment the loop goes round again, since more whitespace or another comment can
        // follow; the end of the data (-1) leaves here too.
        if (c != '%')
            break;
        while (c >= 0 && c != '\n' && c != '\r')
            c = GetChar();
    }
    if (c < 0)
        return finish(0);

    put(c);
    if (c == '(') {
        int previous = c;
        for (c = GetChar(); c >= 0; c = GetChar()) {
            put(c);
            if (c == ')' && previous != '\\')
                break;
            previous = c;
        }
    } else if (c == '<') {
        for (c = GetChar(); c >= 0; c = GetChar()) {
            put(c);
            if (c == '>')
                break;
        }
    } else if (c == '[' || c == ']') {
        // A token of its own.
    } else {
        for (c = GetChar(); c >= 0; c = GetChar()) {
            if (DPKIsCMapWhitespace(c) || DPKIsCMapDelimiter(c)) {
                // The character that ends a word may begin the next token, so it is put back:
                // "12/Foo" gives "12" and then "/Foo".
                UngetChar(c);
                break;
            }
            put(c);
        }
    }
    return finish(1);
}

bool DPKParseCMapCode(const char* token, int length, int maxBytes, uint32_t* code, int* bytes)
{
    // The shortest code is one byte, "<41>". "<8140>" has length 6, so count is 2 and the value
    // becomes 0x8140.
    if (token == nullptr || length < 4 || (length & 1) != 0 || token[0] != '<')
        return false;
    const int count = (length - 2) / 2;
    // Four bytes fill the 32-bit value, so a larger maxBytes does not raise the limit.
    if (count > maxBytes || count > 4)
        return false;
    uint32_t value = 0;
    for (int i = 1; i < length - 1; ++i) {
        if (!IsHexDigit(token[i]))
            return false;
        value = value * 16 + uint32_t(HexDigitValue(token[i]));
    }
    *code = value;
    *bytes = count;
    return true;
}
