// The location codes of the border, fill and text-style writers that form
// controls and control styles share (declared in FormControlWrite.h).
#pragma once

#include "Engine/Base/EngineResult.h"

// Border, fill and text style.
namespace XEKControlRecordsWrite {

// Compile-time codes, each joining one shared file number with a number of its own, so that a code
// identifies a single step in writing a border side, a border, a fill or a text style. Because the
// file part is the same throughout, only the second number keeps two codes apart, and a new code
// needs one that is not yet taken.
constexpr int kFile = EngineResult::LocationFile::kXEKControlRecordsWrite;
constexpr int kWriteSideStart = EngineResult::Location(kFile, 110);
constexpr int kWriteSideLineWidth = EngineResult::Location(kFile, 112);
constexpr int kWriteSideColor = EngineResult::Location(kFile, 114);
constexpr int kWriteSideType = EngineResult::Location(kFile, 120);
// Numbered apart from kWriteSideType (120), so the two outcomes around a side's type stay
// distinguishable.
constexpr int kBadSideType = EngineResult::Location(kFile, 128);
constexpr int kWriteSideEnd = EngineResult::Location(kFile, 130);
constexpr int kWriteBorderStart = EngineResult::Location(kFile, 150);
constexpr int kWriteAppearance = EngineResult::Location(kFile, 155);
constexpr int kBadAppearance = EngineResult::Location(kFile, 162);
constexpr int kWriteLineWidth = EngineResult::Location(kFile, 170);
constexpr int kWriteColor = EngineResult::Location(kFile, 175);
constexpr int kWriteType = EngineResult::Location(kFile, 185);
constexpr int kBadType = EngineResult::Location(kFile, 192);
// One code serves the border's sides, so by itself it does not tell which side was involved; the
// side codes from 110 to 130 name the step.
constexpr int kWriteSide = EngineResult::Location(kFile, 200);
constexpr int kWriteBorderEnd = EngineResult::Location(kFile, 205);
constexpr int kWriteBackgroundStart = EngineResult::Location(kFile, 220);
// Separate from kWriteColor (175) and kWriteStyleColor (310), so a colour code also shows which
// record it belongs to.
constexpr int kWriteFillColor = EngineResult::Location(kFile, 225);
constexpr int kWriteImage = EngineResult::Location(kFile, 230);
constexpr int kWriteShading = EngineResult::Location(kFile, 235);
constexpr int kWriteBackgroundEnd = EngineResult::Location(kFile, 240);
constexpr int kWriteStyleStart = EngineResult::Location(kFile, 260);
constexpr int kWriteHAlign = EngineResult::Location(kFile, 268);
constexpr int kBadHAlign = EngineResult::Location(kFile, 275);
constexpr int kWriteVAlign = EngineResult::Location(kFile, 285);
constexpr int kBadVAlign = EngineResult::Location(kFile, 294);
constexpr int kWriteFont = EngineResult::Location(kFile, 300);
constexpr int kWriteSize = EngineResult::Location(kFile, 305);
constexpr int kWriteStyleColor = EngineResult::Location(kFile, 310);
constexpr int kWriteStyleEnd = EngineResult::Location(kFile, 315);

} // namespace XEKControlRecordsWrite
