// CDPKPredictor: the PNG and TIFF row predictors of the FlateDecode and
// LZWDecode stages. It reads the stage's decoded bytes row by row and
// undoes the prediction with the row functions of Engine/Filter/Predictor.h.
//
// Predictor values 10 and above select PNG rows: each row starts with a tag
// byte, and the tag decides (0 None, 1 Sub, 2 Up, 3 Average, 4 Paeth; any
// other tag is None) whatever value from 10 to 15 the stream names.
// Predictor 2 is TIFF differencing on 1-, 2-, 4-, 8- or 16-bit samples. Any
// other value (not 1) cuts the data into rows and changes nothing.
//
// A short last row is delivered whole: the bytes the data lacks keep the
// previous row's values.
#pragma once

#include <cstdint>
#include <memory>

class IDPKPredictorSource;

class CDPKPredictor {
public:
    // Pixels wider than this many bytes are refused.
    static constexpr int32_t kMaxBytesPerPixel = 32;

    CDPKPredictor(IDPKPredictorSource* stage, int predictor, int columns, int colors, int bitsPerComponent);
    CDPKPredictor(const CDPKPredictor&) = delete;
    CDPKPredictor& operator=(const CDPKPredictor&) = delete;

    // False when the parameters describe no row the predictor can work on:
    // a value below 1, more than kMaxBytesPerPixel bytes per pixel, a row
    // beyond the codec row limit, a TIFF sample size other than 1, 2, 4, 8
    // or 16. The stage then delivers no data.
    bool IsUsable() const { return m_rows != nullptr; }

    // Forgets the rows: the next read starts a first row again.
    void Reset();

    int NextByte()
    {
        if (m_position < m_rowBytes || FillRow())
            return m_current[m_position++];
        return -1;
    }
    int PeekByte()
    {
        if (m_position < m_rowBytes || FillRow())
            return m_current[m_position];
        return -1;
    }
    void SkipByte()
    {
        if (m_position < m_rowBytes)
            ++m_position;
    }
    // Copies up to n bytes, whole rows at a time; the count copied.
    int32_t Read(uint8_t* out, int32_t n);
    // Every byte of the current row has been delivered.
    bool RowConsumed() const { return m_position >= m_rowBytes; }

    int32_t GetBytesPerPixel() const { return m_bytesPerPixel; }
    int32_t GetRowBytes() const { return m_rowBytes; }

private:
    bool FillRow();
    // Undoes the prediction of row (got bytes of it read) against previous.
    void UndoRow(int tag, uint8_t* row, const uint8_t* previous, int32_t got);
    // Decodes whole rows that stand complete in the stage's block straight
    // into out (room for at most maxRows); the number of rows decoded.
    int32_t DecodeRowsInPlace(uint8_t* out, int32_t maxRows);

    IDPKPredictorSource* m_stage; // not owned
    int32_t m_predictor;
    int32_t m_colors;
    int32_t m_bitsPerComponent;
    int32_t m_samplesPerRow = 0;
    int32_t m_bytesPerPixel = 0;
    int32_t m_rowBytes = 0; // data bytes of a row, without the PNG tag
    std::unique_ptr<uint8_t[]> m_rows;
    uint8_t* m_current = nullptr;  // the row being delivered
    uint8_t* m_previous = nullptr; // the row before it (zeros before the first)
    int32_t m_position = 0;
};
