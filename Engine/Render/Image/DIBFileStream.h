// Presents a device-independent bitmap as a complete BMP file (a 14-byte file
// header in front of the info header, colour table and pixel rows), so that
// the BMP decoder reads it like any other file.
#pragma once

#include "Engine/Render/Image/DIBHeader.h"
#include "Engine/Render/Image/ImageStream.h"

class CDIBFileStream : public CImageStream {
public:
    CDIBFileStream(const DIBInfoHeader* header, const void* bits);

    static uint32_t ColorTableBytes(const DIBInfoHeader& header);
    static uint64_t RowBytes(const DIBInfoHeader& header);

    uint64_t PixelOffset() const { return m_pixelOffset; }
    uint64_t FileSize() const { return m_fileSize; }

    bool Rewind() override;
    size_t Read(void* buffer, size_t size) override;

private:
    const uint8_t* m_header;
    const uint8_t* m_bits;
    uint8_t m_fileHeader[14];
    uint64_t m_pixelOffset = 0;
    uint64_t m_fileSize = 0;
    uint64_t m_position = 0;
};
