// Base of the streams that transform the bytes of an inner stream they own
// (deflate, SXC, part cipher). A decorator is either a reader (access 1),
// which decodes the inner stream block by block and serves reads from the
// current 64 KB block, or a writer (access 2), which collects written bytes in
// 64 KB blocks and encodes them into the inner stream. It is never
// random-access: seeking a reader decodes forward, backward seeks decode
// again from the start.
//
// A kind implements GetType, Clone and the five codec operations below. Its
// destructor must call Close() itself: a writer's final encoding needs the
// kind's EncodeBlock, which is no longer reachable once the base destructor
// runs.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Base/Stream/IEosStream.h"

class CEosStreamDecorator : public IEosStream {
public:
    static constexpr int64_t kBlockSize = 65536;

    // Takes *inner and nulls the caller's pointer. A null inner stream throws
    // std::invalid_argument. An open inner stream is closed.
    explicit CEosStreamDecorator(IEosStream** inner);
    ~CEosStreamDecorator() override;

    int Open(int mode) override;
    int Close() override;
    bool IsOpen() override;
    int Clear() override;
    int SeekToBegin() override;
    void Discard() override;
    int64_t GetSize() override;
    bool IsEOF() override;
    int PeekByte(int* byte) override;
    int Read(void* buffer, int64_t count, int64_t* read) override;
    int Write(const void* data, int64_t length) override;
    int Flush() override;
    int64_t Tell() override;
    int Seek(int64_t offset, int origin) override;
    int SetSize(int64_t size) override;
    bool IsRandomAccess() override;
    int SkipByte() override;
    int GetAccess() override;
    int SetAccess(int access) override;
    bool IsValidAccess(int access) override;

    // Drops the transform's state and buffers and resets the shared state.
    // A kind that overrides it calls the base version last.
    virtual void ResetCodec();
    // Reader: decodes the next piece of the inner stream into a new current
    // block (m_blockStart..m_validEnd, m_current at its start), or onto the
    // end of the current block when the kind fills it in steps (m_current at
    // the old end), adds its bytes to m_total and sets m_inputExhausted
    // after the last one. On a failure the bytes decoded before it stay in
    // the block and are still delivered; the failure is reported once they
    // are used up.
    virtual int DecodeBlock() = 0;
    // Writer: encodes the written bytes into the inner stream; `final` marks
    // the end of the data.
    virtual int EncodeBlock(bool final) = 0;
    // The kind keeps every written byte in m_keptBlocks, so a writer can seek
    // back over them.
    virtual bool KeepsDecodedData() = 0;
    // The kind encodes the whole data at the final flush, so writing may go
    // on after a flush.
    virtual bool EncodesWholeStream() = 0;
    // Reader, when the current block is used up and a read still wants at
    // least a whole block: decodes up to capacity bytes straight into the
    // caller's buffer, sparing the copy through the block; the current block
    // is left empty and m_total grows by *produced. Bytes produced before a
    // failure count as delivered. A kind that does not offer it answers 3
    // (the default), and reads go through DecodeBlock.
    virtual int DecodeDirect(unsigned char* out, int64_t capacity, int64_t* produced);

protected:
    bool IsReader();
    bool IsWriter();

    IEosStream* m_inner = nullptr;
    unsigned char* m_blockStart = nullptr;
    unsigned char* m_current = nullptr;
    unsigned char* m_capacityEnd = nullptr;
    unsigned char* m_validEnd = nullptr;
    bool m_singleBlock = false;    // the whole decoded content is the current block
    bool m_inputExhausted = false; // the transform delivered its last byte
    bool m_pending = false;        // written bytes not yet encoded
    int64_t m_position = 0;        // in the plain bytes
    int64_t m_total = 0;           // reader: decoded so far; writer: written
    std::vector<std::unique_ptr<unsigned char[]>> m_keptBlocks;

private:
    // Reader: a block with unread bytes afterwards sets *available; false
    // with result 0 is the end of the data.
    int MakeDataAvailable(bool* available);
    int NextKeptBlock();
    void SelectKeptBlock(size_t index, int64_t offsetInBlock);
    int SeekReader(int64_t target);
    int SeekWriter(int64_t target);
    int Rewind();

    int m_decodeFailure = 0; // sticky until the reader is rewound
};
