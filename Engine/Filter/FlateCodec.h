// Flate (zlib-wrapped deflate) with TIFF and PNG row predictors.
#pragma once

#include <cstdint>
#include <memory>

#include <zlib.h>

#include "Engine/Filter/CodecSource.h"
#include "Engine/Filter/Decoder.h"
#include "Engine/Filter/Encoder.h"

// Parameter record; null means no predictor and the default level.
struct FlateParams {
    int predictor = 1; // 1 none, 2 TIFF, 10-15 PNG
    int level = -1;    // encoder only: -1 to 9
    int columns = 1;
    int colors = 1;
    int bitsPerComponent = 8; // 1, 2, 4, 8, 16; TIFF only 8 or 16
};

// The row shape both directions derive from a checked record.
struct FlateRowShape {
    int predictor = 1;
    int colors = 1;
    int bitsPerComponent = 8;
    uint32_t rowBytes = 0;
    uint32_t bytesPerPixel = 0;
};

class CFlateDe : public CDecoder {
public:
    ~CFlateDe() override;

    int SetInput(intptr_t context, CodecReadProc readProc) override;
    int SetParameters(const void* params) override;
    int Decode(unsigned char* buffer, unsigned int& count) override;

private:
    enum class Step { kMore, kEnd, kError };
    Step Inflate(unsigned char* out, unsigned int room, unsigned int& produced);
    int DecodeRows(unsigned char* buffer, unsigned int& count);
    void EndInflate();

    CCodecSource m_source;
    z_stream m_stream{};
    bool m_inflating = false;
    FlateRowShape m_shape;
    std::unique_ptr<uint8_t[]> m_rows;
    uint8_t* m_prevRow = nullptr; // PNG: filter byte, then the row
    uint8_t* m_curRow = nullptr;
    uint32_t m_rowFill = 0;     // bytes of the current row decoded
    uint32_t m_rowPosition = 0; // bytes of it already handed out
    bool m_ended = false;
};

class CFlateEn : public CEncoder {
public:
    static constexpr unsigned int kOutputSize = 0x4000;

    ~CFlateEn() override;

    int Init(intptr_t context, CodecWriteProc writeProc) override;
    int SetParameters(const void* params) override;
    int Encode(const unsigned char* data, unsigned int length) override;
    int Flush() override;
    int Encode_EOD() override;

private:
    bool Deflate(const uint8_t* data, unsigned int length);
    bool EncodeRow(const uint8_t* row, uint32_t length);
    bool FinishRows();
    // Finishes the deflate stream; the last partial piece stays buffered.
    bool Finish(uint64_t& written);
    bool WriteOutput(uint64_t& written);
    void EndDeflate();

    intptr_t m_context = -1;
    CodecWriteProc m_writeProc = nullptr;
    z_stream m_stream{};
    bool m_deflating = false;
    bool m_finished = false;
    FlateRowShape m_shape;
    std::unique_ptr<uint8_t[]> m_rows;
    uint8_t* m_prevRow = nullptr;
    uint8_t* m_curRow = nullptr;
    uint8_t* m_candidates = nullptr; // filter byte + row, one per candidate
    uint32_t m_rowFill = 0;
    std::unique_ptr<uint8_t[]> m_output;
    unsigned int m_outputFill = 0;
};
