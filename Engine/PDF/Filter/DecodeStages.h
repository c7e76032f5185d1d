// The decode stages of the PDF filters that a codec decodes (Crypt has its
// own header). Each names its codec id and the record its codec is set up
// with; the FlateDecode and LZWDecode stages undo PNG and TIFF predictors
// themselves (the codec never sees a predictor). A stage whose codec does not
// exist (WaveletDecode, DjVuDecode) and the null stage of an unusable Filter
// entry deliver no data.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Filter/FaxCodec.h"
#include "Engine/Filter/FlateCodec.h"
#include "Engine/Filter/LzwCodec.h"
#include "Engine/PDF/Filter/DPKPredictor.h"
#include "Engine/PDF/Filter/FilterStream.h"
#include "Engine/PDF/Filter/IDPKPredictorSource.h"
#include "Engine/PDF/Object/PdfValue.h"

// Codec ids of CreateDecoder used by the stages.
constexpr int kDPKCodecDCT = 1;
constexpr int kDPKCodecDCTVariant = 101;
constexpr int kDPKCodecFax = 3;
constexpr int kDPKCodecFlate = 5;
constexpr int kDPKCodecLZW = 7;
constexpr int kDPKCodecRunLength = 9;
constexpr int kDPKCodecASCII85 = 11;
constexpr int kDPKCodecASCIIHex = 13;
constexpr int kDPKCodecJBIG2 = 15;
constexpr int kDPKCodecWavelet = 17; // no codec exists
constexpr int kDPKCodecDjVu = 19;    // no codec exists
constexpr int kDPKCodecJPX = 20;

// A stage with an optional row predictor between its codec and its readers.
// Predictor 1 means none; parameters the predictor cannot work with leave the
// stage without data.
class CDPKPredictedStream : public CDPKFilterStream, public IDPKPredictorSource {
public:
    void Reset() override;
    void ResetSmall() override;
    int NextByte() override { return m_predictor ? m_predictor->NextByte() : DecodedNextByte(); }
    int PeekByte() override;
    void SkipByte() override;
    bool AtEnd() override;
    int Read(void* buffer, int32_t n, int32_t* count) override;
    int RawNextByte() override { return DecodedNextByte(); }

    // Up to n decoded bytes before prediction; the count copied.
    int32_t RawRead(uint8_t* out, int32_t n) override { return CopyDecoded(out, n); }
    // The decoded bytes standing in the current block (no refill), and their
    // consumption: the predictor takes whole rows straight from the block.
    const uint8_t* RawData() const override { return m_cursor; }
    int32_t RawAvailable() const override { return int32_t(m_end - m_cursor); }
    void RawConsume(int32_t n) override { m_cursor += n; }
    // Null without predictor.
    const CDPKPredictor* GetPredictor() const { return m_predictor.get(); }

protected:
    CDPKPredictedStream(CDPKByteStream* source, int predictor, int columns, int colors, int bitsPerComponent);

    // The predictor's parameters were refused: no codec is made.
    bool IsRefused() const { return m_refused; }

private:
    std::unique_ptr<CDPKPredictor> m_predictor;
    bool m_refused = false;
};

class CDPKFlateStream final : public CDPKPredictedStream {
public:
    CDPKFlateStream(CDPKByteStream* source, int predictor, int columns, int colors, int bitsPerComponent);
    int GetStreamType() override { return kDPKStreamFlate; }
    const FlateParams& GetRecord() const { return m_record; }

protected:
    int GetCodecId() override { return IsRefused() ? -1 : kDPKCodecFlate; }
    const void* PrepareCodecRecord() override { return &m_record; }

private:
    // Predictor 1 always: the stage predicts. The codec checks the sample
    // size and refuses what it cannot hold.
    FlateParams m_record;
};

class CDPKLZWStream final : public CDPKPredictedStream {
public:
    // earlyChange: the stream's EarlyChange (1 unless it says 0).
    CDPKLZWStream(CDPKByteStream* source, int predictor, int columns, int colors, int bitsPerComponent,
                  int earlyChange = 1);
    int GetStreamType() override { return kDPKStreamLZW; }
    const LzwParams& GetRecord() const { return m_record; }

protected:
    int GetCodecId() override { return IsRefused() ? -1 : kDPKCodecLZW; }
    const void* PrepareCodecRecord() override { return &m_record; }

private:
    LzwParams m_record;
};

class CDPKASCIIHexStream final : public CDPKFilterStream {
public:
    explicit CDPKASCIIHexStream(CDPKByteStream* source) : CDPKFilterStream(source) {}
    int GetStreamType() override { return kDPKStreamASCII; }

protected:
    int GetCodecId() override { return kDPKCodecASCIIHex; }
};

class CDPKASCII85Stream final : public CDPKFilterStream {
public:
    explicit CDPKASCII85Stream(CDPKByteStream* source) : CDPKFilterStream(source) {}
    int GetStreamType() override { return kDPKStreamASCII; }

protected:
    int GetCodecId() override { return kDPKCodecASCII85; }
};

class CDPKRunLengthStream final : public CDPKFilterStream {
public:
    explicit CDPKRunLengthStream(CDPKByteStream* source) : CDPKFilterStream(source) {}
    int GetStreamType() override { return kDPKStreamRunLength; }

protected:
    int GetCodecId() override { return kDPKCodecRunLength; }
};

class CDPKCCITTFaxStream final : public CDPKFilterStream {
public:
    CDPKCCITTFaxStream(CDPKByteStream* source, int k, bool endOfLine, bool encodedByteAlign, int columns, int rows,
                       bool endOfBlock, bool blackIs1);
    int GetStreamType() override { return kDPKStreamCCITTFax; }
    const FaxParams& GetRecord() const { return m_record; }

protected:
    int GetCodecId() override { return kDPKCodecFax; }
    const void* PrepareCodecRecord() override { return &m_record; }

private:
    FaxParams m_record;
};

class CDPKDCTStream final : public CDPKFilterStream {
public:
    // variant: use the DCT codec that never reads past the end of the JPEG
    // data, when the library has it (inline images in pass-through mode).
    CDPKDCTStream(CDPKByteStream* source, bool variant);
    // Both resets read the source in whole blocks.
    void ResetSmall() override { Reset(); }
    int GetStreamType() override { return kDPKStreamDCT; }
    int GetCodecIdInUse() { return GetCodecId(); }

protected:
    int GetCodecId() override { return m_codecId; }

private:
    int m_codecId;
};

class CDPKJBIG2Stream final : public CDPKFilterStream {
public:
    // globals: the JBIG2Globals value, a reference resolved to its stream,
    // or null.
    CDPKJBIG2Stream(CDPKByteStream* source, const CDPKValue& globals);
    int GetStreamType() override { return kDPKStreamJBIG2; }
    // The byte count of the global segments handed to the codec at the last
    // reset (0 for none).
    int32_t GetGlobalsLength() const { return m_globalsLength; }

protected:
    int GetCodecId() override { return kDPKCodecJBIG2; }
    // Reads the decoded globals stream to its end into the record.
    const void* PrepareCodecRecord() override;

private:
    CDPKValue m_globals;
    std::vector<uint8_t> m_record;
    int32_t m_globalsLength = 0;
};

class CDPKWaveletStream final : public CDPKFilterStream {
public:
    explicit CDPKWaveletStream(CDPKByteStream* source) : CDPKFilterStream(source) {}
    int GetStreamType() override { return kDPKStreamWavelet; }

protected:
    int GetCodecId() override { return kDPKCodecWavelet; }
};

class CDPKJPXStream final : public CDPKFilterStream {
public:
    explicit CDPKJPXStream(CDPKByteStream* source) : CDPKFilterStream(source) {}
    int GetStreamType() override { return kDPKStreamJPX; }

protected:
    int GetCodecId() override { return kDPKCodecJPX; }
};

class CDPKDjVuStream final : public CDPKFilterStream {
public:
    CDPKDjVuStream(CDPKByteStream* source, int components, int bitsPerComponent, int length);
    int GetStreamType() override { return kDPKStreamDjVu; }

protected:
    int GetCodecId() override { return kDPKCodecDjVu; }
    const void* PrepareCodecRecord() override { return m_record; }

private:
    int32_t m_record[3];
};

// The stage of a Filter entry that names no usable filter: it delivers
// nothing, so the whole stream reads as empty.
class CDPKNullStream final : public CDPKFilterStream {
public:
    explicit CDPKNullStream(CDPKByteStream* source) : CDPKFilterStream(source) {}
    void Reset() override {}
    void ResetSmall() override {}
    int GetStreamType() override { return kDPKStreamEmpty; }
};
