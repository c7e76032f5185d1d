// An image stream over a block of memory that the caller keeps alive.
#pragma once

#include "Engine/Render/Image/ImageStream.h"

class CMemoryImageStream : public CImageStream {
public:
    CMemoryImageStream(const void* data, size_t length);

    bool IsValid() const { return m_data != nullptr; }
    bool Rewind() override;
    size_t Read(void* buffer, size_t size) override;

private:
    const uint8_t* m_data;
    size_t m_length;
    size_t m_position = 0;
};
