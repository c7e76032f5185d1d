// CDPKRawStream: the streams of raw data (type codes below 3), a window on
// the document file or an inline image's data, with the operations the
// object and stream layers use on them beside the reader interface. The
// stream object holds its body as one of these and opens, decrypts and
// copies it through this interface alone; the file parser implements it.
#pragma once

#include <cstdint>

#include "Engine/PDF/Object/ByteStream.h"

class CDPKParser;

class CDPKRawStream : public CDPKByteStream {
public:
    // A new window on the same file, the given start and length (-1: to the
    // end of the file); null for streams that are no window.
    virtual CDPKRawStream* OpenWindow(int32_t start, int32_t length, const CDPKValue& dict) = 0;
    // The window's absolute start in the file (0 for an inline image).
    virtual int32_t GetStart() = 0;
    // Moves the window (its end moves with it); nothing for an inline image.
    virtual void MoveStart(int32_t delta) = 0;
    // The bytes the stream can deliver: for a window its length cut to what
    // the file held when it was made, else the length.
    virtual int32_t GetHeldLength() { return GetLength(); }
    // Decrypts the window's bytes with the RC4 object key of object
    // number/generation when its parser's security handler asks for it;
    // nothing for a stream without a parser, or one that is no window.
    virtual void SetObjectKey(const uint8_t* key, int number, int generation, int keyBits) = 0;
    // The parser given at construction or set later; may be null.
    CDPKParser* GetParser() const { return m_parser; }
    // The stream (or inline image) dictionary this data belongs to.
    CDPKValue GetDict() override { return m_dict; }
    void SetParser(CDPKParser* parser) { m_parser = parser; }

protected:
    CDPKRawStream(CDPKParser* parser, const CDPKValue& dict, CDPKByteStream* parent);
    ~CDPKRawStream() override;

    CDPKParser* m_parser;     // not owned
    CDPKValue m_dict;         // a copy: holds a reference on a heap dictionary
    CDPKByteStream* m_parent; // holds one reference; null for none
};
