// A growable byte buffer of 1,024-byte blocks: appending never moves what is
// already there. It holds the value containers of the encoder, the text the
// validator collects and the output of inflation.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CSXCByteChain {
public:
    static constexpr int32_t kBlockSize = 1024;

    CSXCByteChain();

    // Nothing for null bytes or a count of 0 or less.
    void Append(const void* bytes, int64_t count);
    void AppendByte(uint8_t byte);
    void Rewind() { m_readBlock = 0; }
    // The next block's bytes and used length; null at the end.
    const uint8_t* NextBlock(int32_t* length);
    int64_t GetSize() const { return m_size; }
    // Copies the whole content into out (sized by the caller to GetSize()).
    void CopyTo(uint8_t* out) const;
    void Reset();

private:
    struct Block {
        uint8_t bytes[kBlockSize];
        int32_t used = 0;
    };
    std::vector<std::unique_ptr<Block>> m_blocks;
    size_t m_readBlock = 0;
    int64_t m_size = 0;
};
