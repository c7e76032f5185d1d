// Drives a decoder of the codec frame over one fuzz input, the way the
// engine's streams do: a read callback that hands out the encoded bytes in
// pieces, and Decode calls with a given room until the data ends. The
// harness checks the promises every decoder makes: it never claims more
// bytes than the room it was given, it always either makes progress or
// ends, and how the input is cut into pieces never changes what a complete
// decode produces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine/Filter/FaxCodec.h"
#include "Engine/Filter/FlateCodec.h"
#include "Engine/Filter/LzwCodec.h"
#include "fuzz/FuzzInput.h"

namespace CodecDrive {

struct Drive {
    unsigned int request = 65536;        // room offered per Decode call
    unsigned int maxPiece = 0xFFFFFFFFu; // most bytes per read callback call
};

// The first byte of every codec input: the request size chosen by its low
// nibble, the piece size by its high nibble (0-15 each, small to large).
Drive ReadDrive(FuzzInput& in);
uint8_t DriveByte(unsigned int requestChoice, unsigned int pieceChoice);

struct Outcome {
    bool ended = false;  // Decode answered 0
    bool failed = false; // refused at set-up, or Decode answered -1
    bool capped = false; // stopped at the output or call cap
    std::vector<uint8_t> bytes;
};

// Decoded output beyond this, or after this many Decode calls, is not looked
// at: a few bits of fax data can stand for a row of thousands of bytes, and
// a run that hands those out a byte at a time would take the fuzzer's time
// without reaching any new code.
constexpr size_t kOutputCap = size_t(256) << 10;
constexpr int kCallCap = 1 << 15;

Outcome Run(int id, const void* params, const uint8_t* data, size_t size, const Drive& drive);

// Runs decoder firstId with the drive, then decoder secondId in large pieces;
// when both complete, their outputs must agree.
void RunTwice(int firstId, int secondId, const void* params, const uint8_t* data, size_t size, const Drive& drive);

// Parameter headers of the codecs that take a record; each Write mirrors its
// Read field by field.
FaxParams ReadFaxParams(FuzzInput& in);
void WriteFaxParams(FuzzInputWriter& out, const FaxParams& p);

// Predictor, columns, colors and bits per component taken as they come, so
// refused shapes are exercised too.
FlateParams ReadFlatePredictor(FuzzInput& in);
void WriteFlatePredictor(FuzzInputWriter& out, const FlateParams& p);

// withPredictor: the record asks for the TIFF predictor and carries a row
// shape; otherwise only the coding options.
LzwParams ReadLzwParams(FuzzInput& in, bool withPredictor);
void WriteLzwParams(FuzzInputWriter& out, const LzwParams& p, bool withPredictor);

} // namespace CodecDrive
