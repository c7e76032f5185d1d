// Reads an image's decoded data row by row, either packed exactly as stored
// or unpacked to one byte per sample, over any byte stream: a window on the
// file, an inline-image stream or the last stage of a filter chain.
#pragma once

#include <cstdint>
#include <memory>

class CDPKByteStream;

class CDPKImageBitReader {
public:
    // The stream is borrowed and must outlive the reader. A bit depth other
    // than 1, 2, 4, 8 or 16, or a row beyond the image size budget, leaves
    // the reader invalid: every read then fails.
    CDPKImageBitReader(CDPKByteStream* stream, int32_t width, int32_t components, int32_t bitsPerComponent);
    virtual ~CDPKImageBitReader();
    CDPKImageBitReader(const CDPKImageBitReader&) = delete;
    CDPKImageBitReader& operator=(const CDPKImageBitReader&) = delete;

    bool IsValid() const { return m_row != nullptr; }
    int32_t GetSamplesPerRow() const { return m_samplesPerRow; }
    // Bytes of one unpacked row: the samples per row, rounded up to a multiple
    // of 8 for 1-bit images.
    int32_t GetRowSize() const { return m_rowSize; }
    // Bytes of one packed row as stored.
    int32_t GetPackedRowBytes() const { return m_packedRowBytes; }

    // One packed row into buffer (GetPackedRowBytes bytes); 1, or 0 for an
    // invalid reader or a null buffer.
    int ReadRow(uint8_t* buffer);
    // Reads the next packed row and unpacks it into the row buffer; 0 when the
    // one-Read path delivered less than a whole 8-bit row.
    int UnpackRow();
    // Hands out the next unpacked row: min(row size, n) bytes into
    // destination. 0 for a null destination or a failed row.
    int ReadBytes(uint8_t* destination, int32_t n);

private:
    // Fills packed with one packed row; false when a single Read came short.
    bool ReadPacked(uint8_t* packed);

    // How rows are taken from the stream: one Read (a short row fails for
    // 8 bits, keeps the old tail otherwise), byte by byte, or one Read whose
    // missing tail reads as 0xFF.
    static constexpr int kOneRead = 0;
    static constexpr int kByteByByte = 1;
    static constexpr int kWholeRows = 2;

    CDPKByteStream* m_stream;
    int m_endsInFF = kOneRead;
    int32_t m_width = 0;
    int32_t m_components = 0;
    int32_t m_bitsPerComponent = 0;
    int32_t m_samplesPerRow = 0;
    std::unique_ptr<uint8_t[]> m_row;
    std::unique_ptr<uint8_t[]> m_packed;
    int32_t m_position = 0;
    int32_t m_rowSize = 0;
    int32_t m_packedRowBytes = 0;
};
