// Readers of the attribute values of chapters that have a syntax of their
// own: the column and row lists of "frameset", the attributes of "table"
// and of its parts, the "clear" of "br", lengths written as attributes, and
// the SVG attributes "preserveAspectRatio", "points" and "d". Attribute
// arrays are the XML reader's (name, value, ..., null); names compare with
// ASCII case folded, as everywhere in a chapter.
#pragma once

#include <memory>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/EPUB/Style/ContentRecords.h"

// Spans beyond these are clamped, as browsers do: the layout sizes its table
// models by them.
constexpr int kMaxColumnSpan = 1000;
constexpr int kMaxRowSpan = 65534;

// The value of the attribute of that name (ASCII case folded), or null.
const wchar_t* FindChapterAttribute(const wchar_t** attributes, const wchar_t* name);

// The text as a decimal number; a missing or empty text gives 0.
double ReadSvgNumber(const wchar_t* text);
// A length written as an attribute: with a "%", unit % and the number
// before it; otherwise px and the number.
EPKLength ReadAttributeLength(const wchar_t* text);

// An SVG stroke-dasharray: the lengths, separated by commas or white space,
// an odd count repeated to make it even. "none", a negative or unreadable
// length, or lengths that add up to 0 give none (a solid line).
void ReadDashArray(const wchar_t* text, std::vector<double>& dashes);
// The value of a property in a style attribute's declarations ("a: 1;
// b: 2"), trimmed; the last declaration of the name wins. Empty when the
// text is null or has none.
void ReadStyleDeclaration(const wchar_t* text, const wchar_t* name, std::wstring& value);

// "cols" and "rows" of a frameset; null when neither has an item.
std::unique_ptr<EPKFramesetLayout> ReadFramesetLayout(const wchar_t** attributes);
// Fills the alignment of the viewport from a preserveAspectRatio value such
// as "xMidYMid slice"; a null or empty value changes nothing.
void ReadAspectRatio(const CWideString& value, EPKSvgViewport& viewport);
// A table's attributes for "table", the spans for "tbody", "td", "th",
// "thead", "tr", "col" and "colgroup"; null for other tags or without
// attributes.
std::unique_ptr<EPKItemData> ReadTableAttributes(const wchar_t** attributes, int tagId);
// The "clear" of a "br": 1 left, 2 right, 3 all, 0 another value; null when
// missing or empty.
std::unique_ptr<EPKBreakData> ReadClearValue(const wchar_t** attributes);

struct EPKPoint {
    double x = 0;
    double y = 0;
};
// The pairs "x,y" of a points list, separated by spaces; the number of
// points appended.
int ReadPoints(const wchar_t* text, std::vector<EPKPoint>& points);

// Kept while one path-data value is read.
struct EPKPathState {
    double currentX = 0;
    double currentY = 0;
    double controlX = 0;
    double controlY = 0;
};
// SVG path data as absolute commands; the number appended. Arcs and unknown
// letters add nothing.
int ParsePathData(const wchar_t* text, std::vector<EPKPathCommand>& commands);
// One command letter with its numbers; the number of entries appended.
int ApplyPathCommand(wchar_t letter, const std::vector<double>& numbers, std::vector<EPKPathCommand>& commands,
                     EPKPathState& state);
