/*
 * Breaks the value of a CSS shorthand into items and writes what they mean straight into the
 * caller's group of style fields. Box edges and the per-side border properties share one helper
 * that deals items out to four sides and copies a value on only after it was read. Font,
 * background and list-style run staged loops: an item is offered to the kinds from the current
 * stage on, and a match moves the stage forward. The single border value uses a flag per kind
 * instead. Keywords go through the package vocabulary, lengths, colours and urls through the value
 * readers. Nothing is kept between calls, and the items are ranges into the caller's text, which
 * has to outlive the call.
 */
#include "Engine/EPUB/Style/CssShorthands.h"

#include <vector>

#include "Engine/EPUB/PackageRecords.h"
#include "Engine/EPUB/Style/CssPropertyIds.h"
#include "Engine/EPUB/Style/CssValues.h"

namespace {

// Words of the background position map.
constexpr int kPositionTop = 3;
constexpr int kPositionBottom = 4;
constexpr int kPositionLeft = 5;
constexpr int kPositionRight = 6;

// The last stage of each loop is handled by its default or else branch, so a new kind needs both a
// higher count here and a branch of its own before that last one.
constexpr int kFontStages = 5;
constexpr int kBackgroundStages = 5;
constexpr int kListStages = 3;

// Parenthesised parts stay whole, so "rgb(255, 0, 0) 1px" gives two items and not four.
std::vector<EPKRange> Items(EPKRange range)
{
    std::vector<EPKRange> items;
    SplitCssList(range, L' ', true, items);
    return items;
}

// Without a vocabulary, or for an empty range, nothing matches and the item goes on to the next
// kind its caller tries. Callers store id only after a true result, so they do not depend on what
// a failed lookup leaves in it.
bool ShorthandKeyword(EPKValueMap map, EPKRange value, int& id)
{
    const CEPKVocabulary* vocabulary = EPKGetVocabulary();
    return vocabulary != nullptr && !value.IsEmpty() && vocabulary->FindValue(map, value, id);
}

bool IsShorthandDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// The value of each side by the rule of margin: for item i, the sides that
// take it; read(i, first side) reads it into the first, and when it was
// read, copy(first, other) passes it on.
template <class Side, class Read, class Copy>
void ForEachSideValue(size_t count, Side& top, Side& right, Side& bottom, Side& left, Read read, Copy copy)
{
    // Copying waits for a successful read: an item that cannot be read leaves the sides that share
    // it as they were, instead of spreading a half-read value.
    auto give = [&](size_t item, Side& first, std::initializer_list<Side*> others) {
        if (read(item, first)) {
            for (Side* other : others)
                copy(first, *other);
        }
    };
    // For "1px 2px 3px" item 0 goes to the top, item 1 is read into the left side and copied to
    // the right, and item 2 goes to the bottom. With no items no branch runs and the sides stay
    // untouched; items after the fourth are ignored.
    if (count == 1) {
        give(0, top, {&right, &left, &bottom});
    } else if (count == 2) {
        give(0, top, {&bottom});
        give(1, left, {&right});
    } else if (count == 3) {
        give(0, top, {});
        give(1, left, {&right});
        give(2, bottom, {});
    } else if (count >= 4) {
        give(0, top, {});
        give(1, right, {});
        give(2, bottom, {});
        give(3, left, {});
    }
}

} // namespace

// True means only that there were items; edges whose item was not a length are not reported.
bool ParseBoxEdges(EPKRange range, EPKBoxEdges& edges)
{
    const std::vector<EPKRange> items = Items(range);
    ForEachSideValue(
        items.size(), edges.Top, edges.Right, edges.Bottom, edges.Left,
        [&](size_t i, EPKLength& edge) { return ParseCssLength(items[i], edge); },
        [](const EPKLength& from, EPKLength& to) { to = from; });
    return !items.empty();
}

bool ParseBorderWidth(EPKRange range, EPKBorderSide& side)
{
    int id = 0;
    if (ShorthandKeyword(EPKValueMap::kBorderWidth, range, id)) {
        side.WidthKind = id;
        return true;
    }
    // The kind changes only once the length was read. A keyword, on the other hand, leaves Width
    // alone, so Width counts only while WidthKind is kLength.
    if (!ParseCssLength(range, side.Width))
        return false;
    side.WidthKind = EPKWidthKind::kLength;
    return true;
}

// Flags in place of a running stage let the items come in any order: in "1px solid red" the first
// item fails as a colour and is taken as the width, "solid" becomes the style, and "red" still
// finds the colour open. An item that fits no open kind is dropped.
bool ParseBorderSide(EPKRange range, EPKBorderSide& side)
{
    const std::vector<EPKRange> items = Items(range);
    bool color = false;
    bool width = false;
    bool style = false;
    for (const EPKRange& item : items) {
        // The flag is tested before the call because a failed colour try unsets the colour: in
        // "red 1px" the second item would otherwise wipe out the red.
        if (!color && ParseCssColor(item, side.Color)) {
            color = true;
            continue;
        }
        if (!width && ParseBorderWidth(item, side)) {
            width = true;
            continue;
        }
        int id = 0;
        if (!style && ShorthandKeyword(EPKValueMap::kBorderStyle, item, id)) {
            side.LineStyle = id;
            style = true;
        }
    }
    return !items.empty();
}

// Each property reads and copies just its own field. Copying a whole side would overwrite the
// colour, width or style that another declaration had set on it. A property other than these three
// sets nothing, though the result still tells whether there were items.
bool ParseBorderSides(EPKRange range, EPKBorderGroup& border, int property)
{
    const std::vector<EPKRange> items = Items(range);
    auto sides = [&](auto read, auto copy) {
        ForEachSideValue(items.size(), border.Top, border.Right, border.Bottom, border.Left, read, copy);
    };
    if (property == EPKProperty::kBorderColor) {
        sides([&](size_t i, EPKBorderSide& side) { return ParseCssColor(items[i], side.Color); },
              [](const EPKBorderSide& from, EPKBorderSide& to) { to.Color = from.Color; });
    } else if (property == EPKProperty::kBorderWidth) {
        sides([&](size_t i, EPKBorderSide& side) { return ParseBorderWidth(items[i], side); },
              [](const EPKBorderSide& from, EPKBorderSide& to) {
                  // Kind and length travel together, since a length without its kind would be read
                  // under the old keyword.
                  to.WidthKind = from.WidthKind;
                  to.Width = from.Width;
              });
    } else if (property == EPKProperty::kBorderStyle) {
        sides(
            [&](size_t i, EPKBorderSide& side) {
                int id = 0;
                if (!ShorthandKeyword(EPKValueMap::kBorderStyle, items[i], id))
                    return false;
                side.LineStyle = id;
                return true;
            },
            [](const EPKBorderSide& from, EPKBorderSide& to) { to.LineStyle = from.LineStyle; });
    }
    return !items.empty();
}

// In "bold 12px/1.5 Arial, serif" the head ends at the comma and its last item grows to "Arial,
// serif". "bold" fails as style and variant and matches as weight, so the stage becomes 3; the
// size takes it to 4 and the families to 5, which ends the loop.
bool ParseFontShorthand(EPKRange range, EPKFontGroup& font)
{
    if (range.IsEmpty())
        return false;
    // The family list starts at the first quote or comma: the head before it
    // holds the other items.
    const wchar_t* split = range.begin;
    while (split != range.end && *split != L'"' && *split != L'\'' && *split != L',')
        ++split;
    std::vector<EPKRange> items = Items({range.begin, split});
    // The test against range.begin comes first, so that split[-1] never reads before the range
    // when the value opens with a quote or comma.
    if (split != range.end) {
        // A comma or a quote glued to the last word continues that family
        // name; a quote after white space opens a family of its own.
        const bool glued = split != range.begin && !EPKIsCssSpace(split[-1]) && !items.empty();
        if (glued)
            items.back().end = range.end;
        else
            items.push_back({split, range.end});
    }
    int stage = 0;
    for (const EPKRange& item : items) {
        for (int step = stage; step < kFontStages; ++step) {
            int id = 0;
            bool matched = false;
            switch (step) {
            case 0:
                matched = ShorthandKeyword(EPKValueMap::kFontStyle, item, id);
                if (matched)
                    font.FontStyle = id;
                break;
            case 1:
                matched = ShorthandKeyword(EPKValueMap::kFontVariant, item, id);
                if (matched)
                    font.Variant = id;
                break;
            case 2:
                matched = ShorthandKeyword(EPKValueMap::kFontWeight, item, id);
                if (matched)
                    font.Weight = id;
                break;
            case 3:
                // Only an item that starts with a digit is tried as a size; others pass on to the
                // families. "12px/1.5" splits at the slash into size 12px and line height 1.5, and
                // more than two parts match nothing.
                if (IsShorthandDigit(*item.begin)) {
                    std::vector<EPKRange> parts;
                    SplitCssList(item, L'/', false, parts);
                    if (parts.size() == 1)
                        matched = ParseCssLength(parts[0], font.Size);
                    else if (parts.size() == 2)
                        matched = ParseCssLength(parts[0], font.Size) && IsShorthandDigit(*parts[1].begin) &&
                                  ParseCssLength(parts[1], font.LineHeight);
                }
                break;
            default:
                matched = ParseFontFamilyList(item, font.Families);
                break;
            }
            if (matched) {
                stage = step + 1;
                break;
            }
        }
        if (stage >= kFontStages)
            break;
    }
    return true;
}

bool ParseBackgroundPosition(EPKRange range, EPKBackgroundGroup& background)
{
    const std::vector<EPKRange> items = Items(range);
    if (items.empty() || items.size() > 2)
        return false;
    for (size_t i = 0; i < items.size(); ++i) {
        int word = 0;
        // The constants compared here have to agree with the ids the vocabulary holds for this
        // map. A keyword with another id writes nothing, so its coordinate gets the 50 % below if
        // it is still unset.
        if (ShorthandKeyword(EPKValueMap::kBackgroundPosition, items[i], word)) {
            if (word == kPositionTop)
                background.PositionY = {EPKUnit::kPercent, 0};
            else if (word == kPositionBottom)
                background.PositionY = {EPKUnit::kPercent, 100};
            else if (word == kPositionLeft)
                background.PositionX = {EPKUnit::kPercent, 0};
            else if (word == kPositionRight)
                background.PositionX = {EPKUnit::kPercent, 100};
            continue;
        }
        // A length goes by its place, unlike a keyword: "25% bottom" gives X 25 % and Y 100 %.
        if (!ParseCssLength(items[i], i == 0 ? background.PositionX : background.PositionY))
            return false;
    }
    // "top" alone sets Y to 0 % and leaves X to be centred here. A coordinate that was set before
    // the call is kept.
    if (!background.PositionX.IsSet())
        background.PositionX = {EPKUnit::kPercent, 50};
    if (!background.PositionY.IsSet())
        background.PositionY = {EPKUnit::kPercent, 50};
    return true;
}

// Kinds already passed are not tried again: after "no-repeat" has matched, the stage is 3 and a
// later colour is not read as one.
bool ParseBackground(IEPKStyleHost* host, const wchar_t* basePath, EPKBackgroundGroup& background, EPKRange range)
{
    const std::vector<EPKRange> items = Items(range);
    if (items.empty())
        return false;
    int stage = 0;
    for (size_t i = 0; i < items.size() && stage < kBackgroundStages; ++i) {
        const EPKRange& item = items[i];
        for (int step = stage; step < kBackgroundStages; ++step) {
            int id = 0;
            bool matched = false;
            if (step == 0) {
                matched = ParseCssColor(item, background.Color);
            } else if (step == 1) {
                CWideString text;
                if (RangeToString(item, text)) {
                    std::vector<CWideString> paths;
                    std::vector<EPKManifestItem*> found;
                    ResolveCssUrls(host, basePath, text, paths, found, EPKMediaKind::kImage);
                    // The manifest item is preferred because it gives both the path and the
                    // resource. When only a path was resolved, the path is stored and
                    // ImageResource is left as it was. Of several urls the first counts.
                    if (!found.empty()) {
                        background.ImagePath = found.front()->href;
                        background.ImageResource = found.front();
                        matched = true;
                    } else if (!paths.empty()) {
                        background.ImagePath = paths.front();
                        matched = true;
                    }
                }
            } else if (step == 2) {
                matched = ShorthandKeyword(EPKValueMap::kBackgroundRepeat, item, id);
                if (matched)
                    background.Repeat = id;
            } else if (step == 3) {
                matched = ShorthandKeyword(EPKValueMap::kBackgroundAttachment, item, id);
                if (matched)
                    background.Attachment = id;
            } else {
                // The position may take two items, so the range runs on to the end of the next
                // one, if there is one. A match sets the stage to 5 and ends the outer loop, which
                // keeps that second item from being read again.
                const EPKRange position{item.begin, i + 1 < items.size() ? items[i + 1].end : item.end};
                matched = ParseBackgroundPosition(position, background);
                if (!matched) {
                    // An item that fits nothing uses up a stage.
                    ++stage;
                }
            }
            if (matched) {
                stage = step + 1;
                break;
            }
        }
    }
    return true;
}

// "square inside url(dot.png)" matches type, position and image in turn, raising the stage to 3,
// after which further items find no step left. An item that matches nothing leaves the stage
// alone, so the next one is tried against the same kinds.
bool ParseListStyle(IEPKStyleHost* host, const wchar_t* basePath, EPKListGroup& list, EPKRange range)
{
    const std::vector<EPKRange> items = Items(range);
    int stage = 0;
    for (const EPKRange& item : items) {
        for (int step = stage; step < kListStages; ++step) {
            int id = 0;
            bool matched = false;
            if (step == 0) {
                matched = ShorthandKeyword(EPKValueMap::kListStyleType, item, id);
                if (matched)
                    list.ListType = id;
            } else if (step == 1) {
                matched = ShorthandKeyword(EPKValueMap::kListStylePosition, item, id);
                if (matched)
                    list.ListPosition = id;
            } else {
                matched = ParseCssImage(host, basePath, item, list.ImagePath, list.ImageResource);
            }
            if (matched) {
                ++stage;
                break;
            }
        }
    }
    return !items.empty();
}
