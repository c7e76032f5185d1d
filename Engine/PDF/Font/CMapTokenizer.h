// The token reader of CMap text, shared by the encoding CMap parser and the
// ToUnicode parser. CMaps are PostScript programs of which only a few
// operators matter, so tokens are handed out as text: hexadecimal codes in
// angle brackets, names with their slash, operators and numbers as words.
#pragma once

#include <cstddef>
#include <cstdint>

class CDPKStdFile;

class CDPKCMapTokenizer {
public:
    // The buffer size every caller passes to NextToken.
    static constexpr int kTokenSize = 256;

    // Over size bytes of text (not copied; they must outlive the reader).
    CDPKCMapTokenizer(const char* text, size_t size);
    // Over an open resource file (not owned).
    explicit CDPKCMapTokenizer(CDPKStdFile* file);

    // 1 with the next token in buffer (NUL-terminated, at most size - 1
    // characters kept; the rest of a longer token is read and dropped) and
    // its stored length in *length; 0 at the end of the data with an empty
    // buffer and length 0.
    //  - whitespace (NUL TAB LF FF CR SPACE) and '%' comments are skipped;
    //  - '(' reads through the first ')' not right after a backslash;
    //  - '<' reads through the next '>' (so "<<" reads through a '>');
    //  - '[' and ']' are tokens of their own;
    //  - anything else runs while the characters are regular.
    int NextToken(char* buffer, int size, int* length);

private:
    int GetChar();
    void UngetChar(int c) { m_pushed = c; }

    const char* m_text = nullptr;
    size_t m_size = 0;
    size_t m_position = 0;
    CDPKStdFile* m_file = nullptr;
    int m_pushed = -1;
};

// The PDF character classes the tokenizer goes by.
bool DPKIsCMapWhitespace(int c);
bool DPKIsCMapDelimiter(int c);

// A token "<hex>" of 4 or more characters, even length, at most
// 2 * maxBytes + 2: its code and byte count. False for anything else (also
// for a non-hexadecimal digit between the brackets).
bool DPKParseCMapCode(const char* token, int length, int maxBytes, uint32_t* code, int* bytes);
