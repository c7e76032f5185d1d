// Drives a reading stream of the stream library (a decorator over hostile
// bytes) through a script of reads, byte operations, seeks, clones and
// reopenings taken from the fuzz input, and checks every byte delivered
// against a reference decoding made by the library the engine builds on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzInput.h"

class IEosStream;

namespace StreamDrive {

// What the stream must deliver. complete: the reference is the whole
// content; otherwise it is the part known good (the stream may deliver a
// prefix of it and then fail). capped: the reference was cut short by a size
// limit, so nothing is known beyond its end.
struct Reference {
    std::vector<uint8_t> bytes;
    bool complete = false;
    bool capped = false;
};

// The script: a count byte (0-15), then that many steps of three bytes each.
std::vector<uint8_t> ReadScript(FuzzInput& in);

// Runs the script on a stream opened for reading, then reads it whole from
// its start in pieces.
void Run(IEosStream* stream, const std::vector<uint8_t>& script, const Reference& reference);

// The stream's content from its start (the stream is opened and closed
// here), up to cap bytes; false when opening or a read failed (out then holds
// what came before).
bool ReadWhole(IEosStream* stream, std::vector<uint8_t>& out, int64_t cap);

// Steps of the script, for the seed builders.
enum Step : uint8_t {
    kRead = 0,          // argument: count; bit 15 set counts units of 16
    kReadByte = 1,
    kPeekByte = 2,
    kSkipByte = 3,
    kSeekBegin = 4,     // argument: target, scaled as for kRead
    kSeekCurrent = 5,   // argument: signed 16-bit offset
    kSeekEnd = 6,
    kSeekToBegin = 7,
    kQuery = 8,         // size, end-of-data flag and position
    kClone = 9,         // a clone opened for reading; argument: bytes read
    kReopen = 10,
    kStepCount = 11
};

} // namespace StreamDrive
