// The layout of a pdf_path fuzz input, shared by the target and its seed
// writer: a page rotation byte, then operators, each a code byte followed by
// its operands, run on a 64 x 64 page like content operators.
//
//   number   one byte: below kSpecial, (byte - 120) * 4 + next byte / 64
//            (about -480..480, so paths reach well past the page); else one
//            of the special values below (kRaw: the next 8 bytes as a
//            little-endian double)
//   m l      2 numbers;  c 6;  v y re 4;  h none
//   paint    byte paint operator (mod 9), byte clip operator (mod 3): the
//            path built so far is drawn and a new one begun
//   q Q cm   none, none, 6 numbers
//   w M ca CA  1 number;  J j  1 byte;  d  byte count (mod 9), the numbers,
//            the phase;  rg RG  3 numbers;  BM  byte (an index into the
//            blend names, past them an unknown name)
//   pattern  the fill colour space becomes Pattern without a pattern
//   device   toggles device values (the first pass-through argument)
#pragma once

#include <cstdint>

namespace PathDrive {

enum Op : uint8_t {
    kMove,
    kLine,
    kCurve,
    kCurveV,
    kCurveY,
    kRect,
    kClose,
    kPaint,
    kSave,
    kRestore,
    kConcat,
    kWidth,
    kCap,
    kJoin,
    kMiter,
    kDash,
    kFillRGB,
    kStrokeRGB,
    kFillAlpha,
    kStrokeAlpha,
    kBlend,
    kPatternFill,
    kDeviceValues,
    kOpCount
};

constexpr uint8_t kSpecial = 240;
enum Special : uint8_t { kNaN = 240, kInfinity, kMinusInfinity, kHuge, kMinusHuge, kTiny, kRaw, kNearLimit };

constexpr int kPageSize = 64;
// Segments of one path and operators of one input: enough for every
// feature, few enough that a run stays quick.
constexpr int kMaxSegments = 4096;
constexpr int kMaxOperators = 20000;

} // namespace PathDrive
