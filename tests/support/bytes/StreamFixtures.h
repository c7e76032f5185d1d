// Builders shared by the stream tests: streams with known content, a stream
// that reports its own destruction (ownership checks), deterministic sample
// bytes and zlib's own compression and inflation as the reference.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/Stream/DynamicMemoryStream.h"

using Bytes = std::vector<unsigned char>;

// n bytes of word-like text: compressible, deterministic for a seed.
Bytes SampleText(size_t n, uint32_t seed = 1);
// n bytes of pseudo-random data: not compressible.
Bytes SampleNoise(size_t n, uint32_t seed = 1);

// A growable memory stream holding the bytes, open with the mode.
CEosDynamicMemoryStream* MakeGrowable(const Bytes& content, int mode);
// The stream's content from its start, read in pieces of `piece` bytes.
// Fails the current test on a read error.
Bytes ReadAll(IEosStream* stream, int64_t piece = 4096);
// The growable stream's whole content, reopened for reading.
Bytes ContentOf(IEosStream* growable);

// Random writes, seeks, reads and size changes on an empty stream open for
// reading and writing, each checked against a plain byte vector; ends with a
// full read-back. Sizes stay below maxSize.
void CheckAgainstByteModel(IEosStream* stream, uint32_t seed, int steps, int64_t maxSize);

// Compression and inflation by zlib itself.
Bytes ZlibDeflate(const Bytes& plain, bool raw, int level = 6);
bool ZlibInflate(const Bytes& packed, bool raw, Bytes* plain);

// A growable memory stream that sets *destroyed when it is deleted.
class CDestroyFlagStream : public CEosDynamicMemoryStream {
public:
    explicit CDestroyFlagStream(bool* destroyed) : m_destroyed(destroyed) { *m_destroyed = false; }
    ~CDestroyFlagStream() override { *m_destroyed = true; }

private:
    bool* m_destroyed;
};
