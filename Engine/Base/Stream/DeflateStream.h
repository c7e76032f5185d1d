// Deflate decorator (type 5): a reader inflates the inner stream 64 KB at a
// time; a writer deflates at level 9, flushing each full 64 KB block, and
// finishes the compressed data at its final flush or at close. Raw deflate
// data (no zlib header and trailer) when the raw flag is set. zlib alone
// inflates: a whole-buffer inflater that accepts damaged data zlib refuses
// (code counts past their limits, the two unused fixed codes) would show
// bytes that no other reader of the same file shows.
#pragma once

#include <zlib.h>

#include <cstdint>

#include <memory>
#include <utility>

#include "Engine/Base/Stream/StreamBufferCache.h"
#include "Engine/Base/Stream/StreamDecorator.h"

class CEosDeflateStream : public CEosStreamDecorator {
public:
    // Takes *inner as the decorator base does; throws on a null inner stream.
    CEosDeflateStream(IEosStream** inner, bool raw);
    ~CEosDeflateStream() override;

    int GetType() override;
    IEosStream* Clone() override;

    void ResetCodec() override;
    int DecodeBlock() override;
    int EncodeBlock(bool final) override;
    bool KeepsDecodedData() override;
    bool EncodesWholeStream() override;
    int DecodeDirect(unsigned char* out, int64_t capacity, int64_t* produced) override;

    // Reader: the most bytes the data may decode to (negative: no limit).
    // Decoding stops there; data that would go on past it fails with 6008
    // after the bytes up to the limit, so a few compressed bytes cannot make
    // a reader produce more than its container promised. Kept across
    // reopening and by clones.
    void SetOutputLimit(int64_t limit) { m_outputLimit = limit; }
    // The coding buffers come from the cache while the stream codes and go
    // back when it closes; clones use the same cache.
    void UseBufferCache(std::shared_ptr<CStreamBufferCache> cache) { m_bufferCache = std::move(cache); }

private:
    int StartDecoding();
    // Inflates into out until it is full or the data ends (*ended).
    int InflateInto(unsigned char* out, int64_t capacity, int64_t* produced, bool* ended);
    int FinishDecoding(int result, bool ended);
    // The Adler-32 trailer of zlib data, checked here rather than by zlib.
    void KeepConsumedTail();
    bool TrailerMatches() const;
    void EndInflate();
    void EndDeflate();
    // zlib's allocation for the reader: its inflate state and window (about
    // 40 KB) go into one buffer of the cache, reused like the others.
    static voidpf ArenaAlloc(voidpf opaque, uInt items, uInt size);
    static void ArenaFree(voidpf opaque, voidpf address);

    bool m_raw;
    z_stream m_deflate{};
    z_stream m_inflate{};
    bool m_deflateActive = false;
    bool m_inflateActive = false;
    std::unique_ptr<unsigned char[]> m_input;  // compressed bytes read from the inner stream
    std::unique_ptr<unsigned char[]> m_output; // reader: the decoded block; writer: compressed output
    bool m_innerAtEnd = false;
    bool m_sawInput = false; // the inner stream delivered at least one compressed byte
    size_t m_inputSize = 0;  // bytes read into m_input last
    bool m_ownCheck = false; // zlib data whose Adler-32 is summed here
    uint32_t m_check = 1;
    bool m_fillingFirst = false; // the first block is filled in steps
    int64_t m_firstStep = 0;
    uint32_t m_consumedTail = 0; // the last bytes of the buffers consumed before
    size_t m_consumedTailSize = 0;
    int64_t m_outputLimit = -1;
    std::shared_ptr<CStreamBufferCache> m_bufferCache;
    std::unique_ptr<unsigned char[]> m_arena; // only with a cache
    size_t m_arenaUsed = 0;
};
