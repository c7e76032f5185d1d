// CDPKInlineImageStream: the data of an inline image inside a content
// stream, read from the content stream's own byte stream (borrowed: it must
// outlive this stream).
//
// Mode 0 passes Read and NextByte straight to the source: the image's
// decoder knows where its data ends. Mode 1 reads up to the "EI" that ends
// the image: an "E" with white space (or the start of the data) before it,
// then an "I" with white space or the end of the source after it. The pair
// is not delivered; the white space after it stays in the source. "EI" in
// the middle of compressed data (no white space around it) is data.
#pragma once

#include <cstdint>

#include "Engine/PDF/Object/RawStream.h"

class CDPKInlineImageStream final : public CDPKRawStream {
public:
    // dict: the inline image's dictionary (a copy is kept).
    CDPKInlineImageStream(CDPKParser* parser, CDPKByteStream* source, const CDPKValue& dict);

    // 0 pass through, 1 read up to "EI".
    void SetMode(int mode) { m_inlineMode = mode == 0 ? 0 : 1; }
    int GetMode() const { return m_inlineMode; }

    void Reset() override {}
    void ResetSmall() override {}
    void Restore() override {}
    int NextByte() override;
    int NextByteSmall() override { return NextByte(); }
    // Not used on inline images: reports the end of the data.
    int PeekByte() override { return -1; }
    void SkipByte() override { NextByte(); }
    int32_t Tell() override;
    void Seek(int32_t) override {}
    bool AtEnd() override { return false; }
    int32_t GetLength() override { return 0; }
    int Read(void* buffer, int32_t n, int32_t* count) override;
    int ReadSmall(void* buffer, int32_t n, int32_t* count) override { return Read(buffer, n, count); }
    CDPKByteStream* GetBaseStream() override { return this; }
    int GetStreamType() override { return kDPKStreamInlineImage; }
    bool FillBuffer() override { return false; }
    bool FillSmall() override { return false; }

    CDPKRawStream* OpenWindow(int32_t, int32_t, const CDPKValue&) override { return nullptr; }
    int32_t GetStart() override { return 0; }
    void MoveStart(int32_t) override {}
    // Its bytes come from a content stream already decrypted.
    void SetObjectKey(const uint8_t*, int, int, int) override {}

private:
    // The next data byte in mode 1, -1 once "EI" or the end of the source is
    // reached.
    int NextDataByte();
    int Deliver(int c);

    CDPKByteStream* m_source; // borrowed
    bool m_finished = false;
    int m_inlineMode = 1;
    // The byte before the current one was white space (the data starts
    // after the white space that follows "ID").
    bool m_afterSpace = true;
    // Bytes read ahead while deciding about an "E" or "EI" that turned out to
    // be data: delivered before anything else.
    uint8_t m_held[2] = {};
    int m_heldCount = 0;
    int m_heldNext = 0;
};
