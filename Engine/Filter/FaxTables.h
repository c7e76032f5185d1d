// The code words of the CCITT Group 3 and Group 4 codings: run-length codes
// for both colours, the two-dimensional mode codes, and decoding tables
// built from them.
#pragma once

#include <cstdint>

namespace FaxTables {

struct Code {
    uint16_t bits;
    uint8_t length;
};

// Terminating codes for runs 0-63 and make-up codes for 64-1728 (index
// run / 64 - 1) per colour; extended make-up codes 1792-2560 (index
// (run - 1792) / 64) shared by both colours.
extern const Code kWhiteTerminating[64];
extern const Code kBlackTerminating[64];
extern const Code kWhiteMakeUp[27];
extern const Code kBlackMakeUp[27];
extern const Code kExtendedMakeUp[13];

enum Mode : uint8_t { kPass, kHorizontal, kV0, kVR1, kVR2, kVR3, kVL1, kVL2, kVL3, kBadMode };
extern const Code kModeCodes[9]; // indexed by Mode

constexpr Code kEol{1, 12};

struct RunEntry {
    int16_t run;    // run length; 64 and above are make-up codes
    uint8_t length; // code length in bits; 0 for no code
};
struct ModeEntry {
    uint8_t mode;
    uint8_t length;
};

constexpr int kWhiteBits = 12;
constexpr int kBlackBits = 13;
constexpr int kModeBits = 7;

struct DecodeTables {
    RunEntry white[1 << kWhiteBits];
    RunEntry black[1 << kBlackBits];
    ModeEntry mode[1 << kModeBits];
};

// Built on first use; the initialisation of a function-local static is
// thread-safe, so codecs made on several threads share one copy.
const DecodeTables& Tables();

} // namespace FaxTables
