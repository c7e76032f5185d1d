// Status codes of the kit's annotation stores: 0 for success, the engine's
// shared codes where they fit, and the stores' own below.
#pragma once

#include "Engine/Base/EngineResult.h"

constexpr int kMKAnnotOk = EngineResult::kOk;
constexpr int kMKAnnotInvalidArgument = EngineResult::kInvalidArgument;
// The bookmark file could not be read as a list of bookmarks; it was moved
// aside (beside it, ".damaged" added to its name) and the list starts empty.
constexpr int kMKBookmarkFileDamaged = 6701;
// The bookmark file could not be read nor moved aside: the list starts
// empty and is kept in memory only, so the file is never overwritten.
constexpr int kMKBookmarkFileHeld = 6702;
// Writing the bookmark file failed; the list in memory keeps the change.
constexpr int kMKBookmarkWriteFailed = 6703;
// The book could not be written with its reading data; the store keeps its
// changes (bChanged stays set) and the file keeps what it held.
constexpr int kMKReadingDataSaveFailed = 6704;
// The annotation table refused the change (no connection, or a failed
// statement).
constexpr int kMKAnnotTableFailed = 6705;
