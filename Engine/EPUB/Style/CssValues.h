// Parsers of single CSS values over [begin, end) ranges of the 32-bit sheet
// text: lists, lengths, colours, font sizes, font family lists and the url
// references of images. Nothing is copied until a value needs a string.
#pragma once

#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/EPUB/Style/Style.h"
#include "Engine/EPUB/Vocabulary.h"

class IEPKStyleHost;
struct EPKManifestItem;

// The trimmed, non-empty items of a value separated by the separator. With
// skipParentheses a "(" jumps to the next ")", so separators inside do not
// split. A separator right after another starts the next item and stays in
// it (unless it is white space, which the trim takes off). A space as the
// separator stands for any CSS white space.
void SplitCssList(EPKRange range, wchar_t separator, bool skipParentheses, std::vector<EPKRange>& items);

// Copies the range; false for a null or empty range, which leaves the
// string as it was.
bool RangeToString(EPKRange range, CWideString& out);

// A number with an optional unit: one leading "-", then one ".", must be
// followed by a digit ("+1em", "auto" fail). The unit is the trailing run of
// letters and "%"; a unit the engine does not know counts as a number (unit
// 2). True when read.
bool ParseCssLength(EPKRange range, EPKLength& length);

// A colour keyword, "#rgb", "#rrggbb", or rgb() with three integer or
// percentage components, each clamped to 0-255. A non-empty value resets the
// colour to unset first, so one that does not parse leaves it unset. True
// when read.
bool ParseCssColor(EPKRange range, EPKColor& color);

// A font-size keyword (steps of 1.2 from medium as multiples of the base
// size; larger and smaller as 1.2 em and 1/1.2 em) or a length.
bool ParseFontSize(EPKRange range, EPKLength& size, double step = 1.2);

// A comma-separated family list, replacing the vector's names: each name
// trimmed and freed of its enclosing quotes (double or single) and commas.
// Generic names stay names. False (vector unchanged) for a null or reversed
// range.
bool ParseFontFamilyList(EPKRange range, std::vector<CWideString>& families);

// The url(...) references of a text, their quotes and outer spaces taken
// off and resolved against the base path, and the package's items for them:
// an item the manifest lacks is made (with that media kind) when the archive
// holds the file; a path the archive lacks gets no item. Throws
// std::bad_alloc when memory runs out.
void ResolveCssUrls(IEPKStyleHost* host, const wchar_t* basePath, const CWideString& text,
                    std::vector<CWideString>& paths, std::vector<EPKManifestItem*>& items, int mediaKind);

// The image of background-image and list-style-image: the item's path and
// the item when the package has the file, else the path alone (the item
// pointer then stays as it was). False when the value names no url.
bool ParseCssImage(IEPKStyleHost* host, const wchar_t* basePath, EPKRange range, CWideString& path,
                   EPKManifestItem*& item);
