/*
 * Runs one buffer through zlib in a single call, in either direction. ZlibBlockCodec sets up a
 * ZStream, points it at the whole input and repeats Step with Z_FINISH, growing a vector by one
 * chunk a round until zlib reports the end. Only then is the result copied to the caller's array,
 * so a failed call past the argument check leaves a null pointer and length 0.
 */
#include "Engine/Base/ZlibBlockCodec.h"

#include "Engine/Base/EngineResult.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>
#include <zlib.h>

namespace {

constexpr int kZlibBlockFile = EngineResult::LocationFile::kIFCBlockFile;
constexpr int kLocDeflateInit = EngineResult::Location(kZlibBlockFile, 560);
constexpr int kLocInflateInit = EngineResult::Location(kZlibBlockFile, 566);
constexpr int kLocZlibError = EngineResult::Location(kZlibBlockFile, 581);
constexpr int kLocTruncatedInput = EngineResult::Location(kZlibBlockFile, 597);

// Fits zlib's uInt, so narrowing the room to avail_out below loses nothing.
constexpr size_t kChunk = 65535;

class ZStream {
public:
    explicit ZStream(bool deflate) : m_deflate(deflate) {}
    ~ZStream()
    {
        // The end call belongs only to a stream whose init succeeded; m_open records that.
        if (m_open)
            m_deflate ? deflateEnd(&m_z) : inflateEnd(&m_z);
    }
    int Init()
    {
        int rc = m_deflate ? deflateInit(&m_z, Z_DEFAULT_COMPRESSION) : inflateInit(&m_z);
        m_open = rc == Z_OK;
        return rc;
    }
    int Step(int flush) { return m_deflate ? deflate(&m_z, flush) : inflate(&m_z, flush); }
    z_stream& Z() { return m_z; }

private:
    bool m_deflate;
    bool m_open = false;
    z_stream m_z{};
};

} // namespace

int ZlibBlockCodec(bool deflate, uint8_t** out, uint32_t* outLength, const uint8_t* input, uint32_t inputLength,
                   uint32_t limit)
{
    if (!out || !outLength || (!input && inputLength != 0))
        return EngineResult::kInvalidArgument;
    delete[] * out;
    *out = nullptr;
    *outLength = 0;

    ZStream stream(deflate);
    int rc = stream.Init();
    if (rc == Z_MEM_ERROR)
        return EngineResult::kOutOfMemory;
    if (rc != Z_OK)
        return deflate ? kLocDeflateInit : kLocInflateInit;

    z_stream& z = stream.Z();
    static const uint8_t kEmpty = 0;
    // An empty input gets the address of a real byte, so zlib is never handed a null next_in;
    // avail_in stays 0.
    z.next_in = const_cast<Bytef*>(input ? input : &kEmpty);
    z.avail_in = inputLength;

    if (limit > kZlibBlockMaxOutput)
        limit = kZlibBlockMaxOutput;
    std::vector<uint8_t> result;
    try {
        for (;;) {
            const size_t used = result.size();
            // Room for one byte past the limit is enough to see the output
            // go past it.
            const size_t room = std::min<uint64_t>(kChunk, uint64_t{limit} + 1 - used);
            // With limit 10 the first room is 11 bytes, and after 10 bytes of output it is 1. It
            // never reaches 0, since a size past the limit has already returned.
            result.resize(used + room);
            z.next_out = result.data() + used;
            z.avail_out = static_cast<uInt>(room);
            rc = stream.Step(Z_FINISH);
            // Cuts the unwritten tail. The limit is tested before the stream end, so a stream that
            // finishes one byte past it still fails.
            result.resize(used + (room - z.avail_out));
            if (result.size() > limit)
                return kLocZlibError;
            if (rc == Z_STREAM_END)
                break;
            if (rc == Z_MEM_ERROR)
                return EngineResult::kOutOfMemory;
            if (rc == Z_BUF_ERROR || rc == Z_OK) {
                // Out of room: another chunk. No progress with input left
                // means the stream wants bytes the input does not have.
                if (z.avail_out == 0)
                    continue;
                return kLocTruncatedInput;
            }
            return kLocZlibError;
        }
        // The extra byte also makes the array non-empty when there is no output.
        uint8_t* buffer = new (std::nothrow) uint8_t[result.size() + 1];
        if (!buffer)
            return EngineResult::kOutOfMemory;
        std::memcpy(buffer, result.data(), result.size());
        buffer[result.size()] = 0;
        *out = buffer;
        *outLength = static_cast<uint32_t>(result.size());
        return EngineResult::kOk;
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
}
