// CDPKObjectParser: builds PDF values from the lexer's tokens: numbers,
// names, strings, arrays, dictionaries, references ("n g R") and stream
// objects whose body follows a dictionary. The file parser reads indirect
// objects and trailers with it (handing it the object's number and
// generation, and the file key of an encrypted document so that strings are
// decrypted as they are read); the content interpreter reads operands with
// it, and for inline images lets it stop reading tokens after "ID" so the
// image bytes can be read raw from the lexer.
//
// The parser never fails: damaged input yields whatever values could be
// formed, error tokens or the end-of-input token, and the caller decides.
// After a stream object the tokens go on after its body.
// Arrays and dictionaries nest at most kMaxDepth levels: a value nested
// deeper makes the whole value being parsed an error token.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/PDF/Object/PdfValue.h"

class CDPKLexer;
class CDPKParser;

class CDPKObjectParser {
public:
    static constexpr int kMaxDepth = 256;

    // Adds a reference to the lexer and reads the first two tokens. owner
    // (the document's parser, which may be null) becomes the owner of every
    // array, dictionary and stream the parser makes, and decrypts.
    CDPKObjectParser(CDPKParser* owner, CDPKLexer* lexer);
    ~CDPKObjectParser() { Destroy(); }
    CDPKObjectParser(const CDPKObjectParser&) = delete;
    CDPKObjectParser& operator=(const CDPKObjectParser&) = delete;

    // The same on the heap; null when memory runs out.
    static CDPKObjectParser* Create(CDPKParser* owner, CDPKLexer* lexer);
    // Releases both tokens and the lexer; the destructor does it too.
    void Destroy();

    // Moves one token on. Once "ID" (inline image data follows) is the next
    // token no further token is read: the advance that makes it current
    // leaves the lexer at the first byte of the image data and the next
    // token null.
    void Advance();

    // out = one value starting at the current token. key is the document's
    // file key (null when nothing is encrypted). With indirect non-zero the
    // value becomes indirect object number/generation (MakeValue); nested
    // values are direct but carry the same number and generation, which is
    // what their decryption needs.
    void ParseObject(CDPKValue& out, const uint8_t* key, int indirect, int number, int generation);
    // out = the stream whose body follows dictionary; the lexer stands right
    // after the "stream" keyword. The none value when the body cannot be
    // located (no integer Length, no window under the lexer). The body ends
    // at the end of the file at the latest; a Length the check below or that
    // end corrects is set to the corrected length in dictionary.
    void ParseStreamBody(CDPKValue& out, const CDPKValue& dictionary, int indirect, int number, int generation);

    // The body's length after checking it against the data that follows:
    // a declared length that stops short of the "endstream" line is
    // lengthened to the line end before it (or, failing that, to the next
    // object's text within 128 bytes); a length too long is kept. The lexer
    // is left at start.
    // The keys and values of an indirect object written without "<<" and
    // ">>", up to its "endobj".
    void ParseBareDict(CDPKValue& out, const uint8_t* key, int number, int generation);
    int32_t CheckStreamLength(int32_t start, int32_t length);
    // Where the first "endstream" at or after start begins, less the line
    // end before it; -1 when the data hold none.
    int32_t FindEndstream(int32_t start);

    const CDPKValue& GetCurrent() const { return m_current; }
    const CDPKValue& GetNext() const { return m_next; }
    CDPKLexer* GetLexer() const { return m_lexer; }

    // out = value made indirect object number/generation:
    // - a heap value's object itself gets indirect flag 1 and the numbers
    //   (every handle to it sees them); out is a copy of the handle;
    // - an inline integer, real, boolean, name or reference becomes a new
    //   object carrying the numbers (a real is indirect unless number is -1);
    // - anything else (none, null, keyword, marker, end of input, error
    //   token) is copied unchanged and carries no number.
    // out may be value itself.
    static void MakeValue(CDPKValue& out, const CDPKValue& value, int number, int generation);

private:
    // Inline image states: reading tokens; "ID" has just become current;
    // one advance later (the caller reads the image data in between).
    static constexpr int kNormal = 0;
    static constexpr int kAfterID = 1;
    static constexpr int kInImageData = 2;

    void Parse(CDPKValue& out, const uint8_t* key, int number, int generation, int depth);
    void ParseArray(CDPKValue& out, const uint8_t* key, int number, int generation, int depth);
    void ParseDict(CDPKValue& out, const uint8_t* key, int number, int generation, int depth);
    void DecryptString(CDPKValue& string, const uint8_t* key, int number, int generation);
    // out = stream, the value ParseStreamBody made of out's dictionary; its
    // key set, and the tokens going on after its body.
    void TakeStream(CDPKValue& out, CDPKValue& stream, const uint8_t* key);

    CDPKLexer* m_lexer = nullptr; // one reference
    CDPKValue m_current;
    CDPKValue m_next;
    int32_t m_state = kNormal;
    CDPKParser* m_owner; // not owned
    // Arrays and dictionaries open around the current token.
    int m_open = 0;
    // Set when a value nests deeper than kMaxDepth: every level then stops
    // and the outermost value becomes an error token.
    bool m_tooDeep = false;
    // The elements of the arrays being parsed, innermost last: each array
    // is made at its close with room for exactly its elements, instead of
    // growing an element at a time.
    std::vector<CDPKValue> m_elements;
};
