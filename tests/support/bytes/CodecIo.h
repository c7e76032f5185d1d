// Runs codecs over byte vectors: a memory source for decoders, a memory sink
// for encoders, and loops that drive them to their end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine/Filter/CodecFactory.h"

namespace CodecIo {

using Bytes = std::vector<uint8_t>;

// A source that hands out at most maxPiece bytes per call.
struct MemorySource {
    const Bytes* data = nullptr;
    size_t position = 0;
    unsigned int maxPiece = 0xFFFFFFFFu;
    int calls = 0;
};
int ReadMemory(intptr_t context, unsigned char* buffer, unsigned int capacity, unsigned int* delivered);

// A sink that accepts at most acceptLimit bytes in all, writing short after.
struct MemorySink {
    Bytes bytes;
    size_t acceptLimit = SIZE_MAX;
    int calls = 0;
};
int WriteMemory(intptr_t context, const unsigned char* data, unsigned int count, unsigned int* written);

struct DecodeResult {
    int setInput = 0;
    int setParameters = 0;
    Bytes bytes;
    std::vector<int> results; // every Decode result in order
    bool endedWithZero = false;
    bool failed = false; // a Decode returned -1
};

// Creates decoder id, connects it to input, sets params and decodes with
// requests of the given size until it answers 0 or -1 (or maxCalls pass).
DecodeResult Decode(int id, const Bytes& input, const void* params, unsigned int request = 4096,
                    unsigned int maxPiece = 0xFFFFFFFFu, int maxCalls = 1 << 22);

struct EncodeResult {
    int init = 0;
    int setParameters = 0;
    std::vector<int> encodeResults;
    int eod = 0;
    Bytes bytes;
};

// Creates encoder id, encodes input in pieces of the given size and ends it.
EncodeResult Encode(int id, const Bytes& input, const void* params, unsigned int piece = 0xFFFFFFFFu);

} // namespace CodecIo
