// CDPKFilterStream: the base of every decode stage. A stage is a byte
// stream that reads another byte stream, its source, and delivers the
// source's data decoded by one PDF filter. Stages are made by the filter
// chain of a stream, one per Filter entry, each over the one before; the
// innermost source is a window on the file or an inline image's data.
//
// The decoding itself is done by a codec of Engine/Filter (made by id with
// CreateDecoder), which pulls the source's bytes through a read callback;
// the stage owns the 64 KiB block of decoded bytes that readers are served
// from. Nothing is delivered before Reset (or ResetSmall), which makes the
// codec; a codec that cannot be made or set up, a codec error and the end
// of the data all look the same to a reader: -1, a short Read.
#pragma once

#include <cstdint>
#include <memory>

#include "Engine/PDF/Object/ByteStream.h"

class CDecoder;
class CDPKCryptFilter;

class CDPKFilterStream : public CDPKByteStream {
public:
    // Decoded bytes per block, one Decode call each.
    static constexpr int32_t kCapacity = 65536;

    CDPKFilterStream(const CDPKFilterStream&) = delete;
    CDPKFilterStream& operator=(const CDPKFilterStream&) = delete;

    // Resets the source and starts a new codec over it. Nothing more when the
    // source is a window whose length is below 1.
    void Reset() override;
    // As Reset, the source read in small pieces (ReadSmall), without the
    // length test.
    void ResetSmall() override;
    void Restore() override;
    int NextByte() override { return DecodedNextByte(); }
    int NextByteSmall() override { return NextByte(); }
    int PeekByte() override;
    void SkipByte() override;
    // The source's position.
    int32_t Tell() override;
    // Back to the start of the current decoded block, then position bytes on.
    void Seek(int32_t position) override;
    // True when no further byte can come: the block is used up and no codec
    // is left to decode more (finished, failed, or never made).
    bool AtEnd() override;
    int32_t GetLength() override { return 0; }
    int Read(void* buffer, int32_t n, int32_t* count) override;
    int ReadSmall(void* buffer, int32_t n, int32_t* count) override { return Read(buffer, n, count); }
    // The source's dictionary.
    CDPKValue GetDict() override { return m_source != nullptr ? m_source->GetDict() : CDPKValue::Null(); }
    CDPKByteStream* GetBaseStream() override;
    // Decodes the next block; false when nothing more comes.
    bool FillBuffer() override;
    bool FillSmall() override { return FillBuffer(); }

    // The next decoded byte before any predictor: the Flate and LZW stages
    // implement it, every other stage answers 0.
    virtual int RawNextByte() { return 0; }
    // Only the Crypt stage takes a crypt filter (ownership passes to it).
    virtual void SetCryptFilter(CDPKCryptFilter* filter, int number, int generation);

    CDPKByteStream* GetSource() const { return m_source; }

protected:
    // Holds one reference on source (which may be null: nothing is read).
    explicit CDPKFilterStream(CDPKByteStream* source);
    ~CDPKFilterStream() override;

    // The codec id given to CreateDecoder; -1 for a stage without codec.
    virtual int GetCodecId() { return -1; }
    // The record given to the codec's SetParameters (null for none). Called
    // once the codec is connected to the source; a stage may prepare the
    // record here (JBIG2 reads its global segments).
    virtual const void* PrepareCodecRecord() { return nullptr; }
    // More than the current block may still come although no codec runs (the
    // Crypt stage before its one fill).
    virtual bool HasPendingData() { return false; }

    int DecodedNextByte()
    {
        if (m_cursor < m_end || FillBuffer())
            return *m_cursor++;
        return -1;
    }
    // Copies up to n decoded bytes into out, refilling as needed; the count
    // copied (short only at the end of the data).
    int32_t CopyDecoded(uint8_t* out, int32_t n);
    // Empties the block and makes sure the buffer of capacity bytes exists;
    // false when it cannot be allocated.
    bool PrepareBuffer(int32_t capacity);
    void ReleaseCodec();
    // Sets the block to the first length bytes of the buffer.
    void SetBlock(int32_t length);

    CDPKByteStream* m_source; // one reference
    std::unique_ptr<uint8_t[]> m_buffer;
    int32_t m_bufferSize = 0;
    uint8_t* m_start = nullptr;
    uint8_t* m_end = nullptr;
    uint8_t* m_cursor = nullptr;
    CDecoder* m_codec = nullptr;
    bool m_finished = false;

private:
    void StartCodec(bool small);
    static int ReadCallback(intptr_t context, unsigned char* buffer, unsigned int capacity, unsigned int* delivered);
    static int ReadSmallCallback(intptr_t context, unsigned char* buffer, unsigned int capacity,
                                 unsigned int* delivered);
    // Both callbacks: up to capacity bytes of the source (read in small
    // pieces or not); 0 once the source is at its end.
    static int Pull(intptr_t context, unsigned char* buffer, unsigned int capacity, unsigned int* delivered,
                    bool small);
};
