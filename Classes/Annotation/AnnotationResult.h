// Status codes of the kit's annotation stores: 0 for success, the engine's
// shared codes where they fit, and the stores' own below.
#pragma once

#include "Engine/Base/EngineResult.h"

constexpr int kMKAnnotOk = EngineResult::kOk;
constexpr int kMKAnnotInvalidArgument = EngineResult::kInvalidArgument;
constexpr int kMKAnnotBase = EngineResult::Range::kMKAnnotation.first;
// The bookmark file could not be read as a list of bookmarks; it was moved
// aside (beside it, ".damaged" added to its name) and the list starts empty.
constexpr int kMKBookmarkFileDamaged = kMKAnnotBase + 1;
// The bookmark file could not be read nor moved aside: the list starts
// empty and is kept in memory only, so the file is never overwritten.
constexpr int kMKBookmarkFileHeld = kMKAnnotBase + 2;
// Writing the bookmark file failed; the list in memory keeps the change.
constexpr int kMKBookmarkWriteFailed = kMKAnnotBase + 3;
// The book could not be written with its reading data; the store keeps its
// changes (bChanged stays set) and the file keeps what it held.
constexpr int kMKReadingDataSaveFailed = kMKAnnotBase + 4;
// The annotation table refused the change (no connection, or a failed
// statement).
constexpr int kMKAnnotTableFailed = kMKAnnotBase + 5;
static_assert(EngineResult::Range::Contains(EngineResult::Range::kMKAnnotation, kMKAnnotTableFailed));
