// CDPKLexer: turns PDF syntax into tokens (CDPKValue) for the object parser,
// the file parser and the content interpreter. It is itself a byte stream
// over its source, with a 128-byte read buffer, so a caller can switch from
// tokens to raw bytes (a stream body, inline image data) at the exact byte
// the last token ended on. Over a page's Contents array it reads the
// streams one after the other as one input, with nothing between them.
//
// Tokens:
//   integer            inline integer (32 bits; beyond that range it
//                      saturates at INT32_MIN or INT32_MAX)
//   real               CDPKReal, object number -1
//   (...) or <...>     CDPKString, no owner, hex flag 0
//   /name              inline name, interned in the lexer's pool
//   true false null    inline boolean, the null value
//   << >> [ ] stream endstream trailer startxref xref obj endobj
//                      marker values 0-10
//   any other word     keyword of the word's first three characters
//   ) { } or a lone >  error token
//   end of the input   end-of-input token, every time it is asked again
//
// Bad bytes never stop the lexer: they become error tokens, keywords or
// string bytes, and the caller decides.
#pragma once

#include <cstdint>

#include "Engine/PDF/Object/ByteStream.h"
#include "Engine/PDF/Object/PdfValue.h"

class CDPKNamePool;

class CDPKLexer final : public CDPKByteStream {
public:
    // The longest name or word kept; the byte after it is dropped and the
    // token ends there.
    static constexpr int kMaxWord = 127;
    // Fraction digits of a real that count; further ones are read and
    // ignored.
    static constexpr int kMaxFractionDigits = 7;

    // Reads source (a reference is added, and the source is reset). Names are
    // interned in pool (a reference is added); without a pool only built-in
    // names can be told apart, any other name reads as the empty name.
    CDPKLexer(CDPKByteStream* source, CDPKNamePool* pool);
    // The same as a function: null when memory runs out. Count 0: the caller
    // adds its reference.
    static CDPKLexer* Create(CDPKByteStream* source, CDPKNamePool* pool);
    // Reads the streams of a Contents array one after the other. Elements
    // that are no stream, or whose data cannot be opened, are skipped.
    static CDPKLexer* CreateForContents(const CDPKValue& contents, CDPKNamePool* pool);

    // token = the next token of the input.
    void NextToken(CDPKValue& token);
    // Consumes bytes up to and including the next LF, or a CR and the LF
    // right after it; stops at the end of the input.
    void SkipLine();

    // The byte-stream operations, over the read buffer.
    void Reset() override;
    void ResetSmall() override { Reset(); }
    // Empties the read buffer; the source is not touched.
    void Restore() override { m_cursor = m_end = m_read; }
    int NextByte() override { return (m_cursor < m_end || Refill()) ? *m_cursor++ : -1; }
    int NextByteSmall() override { return NextByte(); }
    int PeekByte() override { return (m_cursor < m_end || Refill()) ? *m_cursor : -1; }
    // Consumes one byte, refilling when needed.
    void SkipByte() override
    {
        if (m_cursor < m_end || Refill())
            ++m_cursor;
    }
    // The source's position less the bytes still buffered; -1 without a
    // source.
    int32_t Tell() override;
    // Seeks the source and empties the read buffer.
    void Seek(int32_t position) override;
    bool AtEnd() override;
    int32_t GetLength() override;
    // Buffered bytes first, then straight from the source (moving on through
    // a Contents array). 1 when at least one byte came.
    int Read(void* buffer, int32_t n, int32_t* count) override;
    int ReadSmall(void* buffer, int32_t n, int32_t* count) override { return Read(buffer, n, count); }
    // The window under the source, which is first moved to the lexer's own
    // position so that reading it continues where the tokens ended.
    CDPKByteStream* GetBaseStream() override;
    // The source's dictionary; none without a source.
    CDPKValue GetDict() override { return m_source != nullptr ? m_source->GetDict() : CDPKValue::None(); }
    int GetStreamType() override;
    bool FillBuffer() override { return Refill(); }
    bool FillSmall() override { return Refill(); }

    CDPKNamePool* GetNamePool() const { return m_pool; }

    // Where the last two "stream" keywords read ended (the latest first); -1
    // for none. A parser that has looked a token past the keyword goes back
    // there to find the body.
    int32_t StreamKeywordEnd(int back) const { return m_streamEnds[back != 0 ? 1 : 0]; }

private:
    static constexpr int kBufferSize = 128;

    ~CDPKLexer() override;

    bool Refill();
    // Moves on to the next openable stream of the Contents array; false when
    // none is left.
    bool OpenNextContent();
    void ReleaseSource();

    void ReadNumber(CDPKValue& token, int first);
    // The rest of a number whose whole digits so far, leading, reached 2^53.
    void ReadLongNumber(CDPKValue& token, bool negative, uint64_t leading);
    void ReadLiteralString(CDPKValue& token);
    void ReadHexString(CDPKValue& token);
    void ReadName(CDPKValue& token);
    void ReadWord(CDPKValue& token, int first);
    // Adds the token buffer's bytes to the string being built.
    void FlushString(CDPKValue& token, int& used);
    // The handle of the name in the token buffer (length bytes and a NUL).
    const char* InternName(int length);

    CDPKValue m_contents; // the Contents array, or none
    int32_t m_streamEnds[2] = {-1, -1};
    int32_t m_contentsIndex = 0;
    uint8_t m_token[kBufferSize];
    CDPKByteStream* m_source = nullptr; // one reference
    CDPKNamePool* m_pool = nullptr;     // one reference
    CDPKValue m_currentContent;         // the Contents element being read
    // Names recently interned, by a hash of their bytes: the same few names
    // recur all through a document, and a hit spares the pool's search.
    static constexpr int kNameCacheSize = 64;
    struct CachedName {
        const char* handle = nullptr;
        int length = -1;
    };
    CachedName m_names[kNameCacheSize];
    uint8_t m_read[kBufferSize];
    uint8_t* m_cursor = m_read;
    uint8_t* m_end = m_read;
};
