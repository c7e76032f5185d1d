/*
 * Turns the words of markup and style sheets into numeric ids. Constant arrays hold the rows;
 * EPKBuildVocabulary loads them into the lookup maps of a CEPKVocabulary and attaches the tag
 * handlers, and after that the Find methods only read. One vocabulary serves the whole engine:
 * EPKSetUpVocabulary makes it together with the global style records, EPKTearDownVocabulary frees
 * both, and EPKGetVocabulary hands it out only between the two. Helpers that compare, trim and cut
 * out pieces of wide text stand beside it.
 */
#include "Engine/EPUB/Vocabulary.h"

#include <cwchar>
#include <iterator>
#include <memory>
#include <new>

#include "Engine/EPUB/TagHandler.h"
#include "Engine/EPUB/Style/Style.h"

namespace {

// One row of a keyword table. The name is a literal with static storage, so a map key that views
// it stays valid for as long as the map lives. Among the element rows the svg: spellings have ids
// of their own, such as 101 for svg:rect against 93 for rect, so code that tests for one id does
// not catch the other.
struct NameId {
    const wchar_t* name;
    int id;
};

// Element names and their tag ids; a name not listed is unknown to the engine.
constexpr NameId kTags[] = {
    {L"a", 2},
    {L"abbr", 3},
    {L"acronym", 4},
    {L"address", 5},
    {L"applet", 6},
    {L"area", 7},
    {L"b", 8},
    {L"base", 9},
    {L"basefont", 10},
    {L"bdo", 11},
    {L"big", 12},
    {L"blockquote", 13},
    {L"body", 14},
    {L"br", 15},
    {L"button", 16},
    {L"caption", 17},
    {L"center", 18},
    {L"cite", 19},
    {L"code", 20},
    {L"col", 21},
    {L"colgroup", 22},
    {L"dd", 23},
    {L"del", 24},
    {L"dfn", 25},
    {L"dir", 26},
    {L"div", 27},
    {L"dl", 28},
    {L"dt", 29},
    {L"em", 30},
    {L"fieldset", 31},
    {L"font", 32},
    {L"form", 33},
    {L"frame", 34},
    {L"frameset", 35},
    {L"head", 36},
    {L"h1", 37},
    {L"h2", 38},
    {L"h3", 39},
    {L"h4", 40},
    {L"h5", 41},
    {L"h6", 42},
    {L"hr", 43},
    {L"html", 44},
    {L"i", 45},
    {L"iframe", 46},
    {L"img", 47},
    {L"input", 48},
    {L"ins", 49},
    {L"kbd", 50},
    {L"label", 51},
    {L"legend", 52},
    {L"li", 53},
    {L"link", 54},
    {L"map", 55},
    {L"menu", 56},
    {L"meta", 57},
    {L"noframes", 58},
    {L"noscript", 59},
    {L"object", 60},
    {L"ol", 61},
    {L"optgroup", 62},
    {L"option", 63},
    {L"p", 64},
    {L"param", 65},
    {L"pre", 66},
    {L"q", 67},
    {L"s", 68},
    {L"samp", 69},
    {L"script", 70},
    {L"select", 71},
    {L"small", 72},
    {L"span", 73},
    {L"strike", 74},
    {L"strong", 75},
    {L"style", 76},
    {L"sub", 77},
    {L"sup", 78},
    {L"table", 79},
    {L"tbody", 80},
    {L"td", 81},
    {L"textarea", 82},
    {L"tfoot", 83},
    {L"th", 84},
    {L"thead", 85},
    {L"title", 86},
    {L"tr", 87},
    {L"tt", 88},
    {L"u", 89},
    {L"ul", 90},
    {L"var", 91},
    {L"image", 92},
    {L"rect", 93},
    {L"circle", 94},
    {L"ellipse", 95},
    {L"line", 96},
    {L"polyline", 97},
    {L"polygon", 98},
    {L"path", 99},
    {L"svg:image", 100},
    {L"svg:rect", 101},
    {L"svg:circle", 102},
    {L"svg:ellipse", 103},
    {L"svg:line", 104},
    {L"svg:polyline", 105},
    {L"svg:polygon", 106},
    {L"svg:path", 107},
    {L"svg", 108},
    {L"svg:svg", 109},
    {L"ruby", 110},
    {L"rt", 111},
    {L"rb", 112},
    {L"rp", 113},
    {L"rtc", 114},
    {L"rbc", 115},
};
// A selector may name the unvisited link state as if it were a tag.
constexpr NameId kSelectorOnlyTags[] = {{L"a:link", 2}};

// Attribute ids are one space across the maps: 6 is always a width, 22
// always a link reference.
constexpr NameId kAnchorAttributes[] = {{L"target", 4}, {L"href", 5}};
// 0 is a real id here, that of class, which is why FindAttribute answers -1 and not 0 for an
// unknown name.
constexpr NameId kGeneralAttributes[] = {{L"class", 0}, {L"style", 1},  {L"align", 2},   {L"id", 3},
                                         {L"width", 6}, {L"height", 7}, {L"valign", 24}, {L"border", 25}};
// This map has its own numbering: 3 is width and 6 is ry, while the general map has id at 3 and
// width at 6. An attribute id therefore has to be read together with the map it came from.
constexpr NameId kSvgShapeAttributes[] = {{L"style", 0},
                                          {L"x", 1},
                                          {L"y", 2},
                                          {L"width", 3},
                                          {L"height", 4},
                                          {L"rx", 5},
                                          {L"ry", 6},
                                          {L"cx", 7},
                                          {L"cy", 8},
                                          {L"r", 9},
                                          {L"x1", 10},
                                          {L"y1", 11},
                                          {L"x2", 12},
                                          {L"y2", 13},
                                          {L"points", 14},
                                          {L"d", 15},
                                          {L"fill", 16},
                                          {L"stroke", 17},
                                          {L"stroke-width", 18},
                                          {L"stroke-dasharray", 19},
                                          {L"xlink:href", 22},
                                          {L"transform", 23}};
// width and height have the ids of the general map, xlink:href and transform those of the shape
// map. x and y do not: x is 17 here but 1 among the shapes, where 17 is stroke.
constexpr NameId kSvgPictureAttributes[] = {{L"width", 6},      {L"height", 7},
                                            {L"x", 17},         {L"y", 18},
                                            {L"viewBox", 19},   {L"enable-background", 20},
                                            {L"xml:space", 21}, {L"xlink:href", 22},
                                            {L"transform", 23}, {L"preserveAspectRatio", 26}};
// These are values of a link's target, not attribute names, but they are looked up through
// FindAttribute like the other maps, with -1 for a word that has no row.
constexpr NameId kLinkTargets[] = {{L"_blank", 1}, {L"_parent", 2}, {L"_self", 3}, {L"_top", 4}};
// href has the same id, 5, as in the anchor map.
constexpr NameId kLinkAttributes[] = {{L"href", 5}, {L"rel", 8}, {L"type", 9}};
constexpr NameId kFrameAttributes[] = {{L"frameborder", 10}, {L"noresize", 11}, {L"marginheight", 12},
                                       {L"marginwidth", 13}, {L"name", 14},     {L"scrolling", 15},
                                       {L"src", 16}};
// Each accepted spelling needs a row of its own: shift-jis and shift_jis are two rows with one
// number.
constexpr NameId kCodePages[] = {{L"gb2312", 936},    {L"gb-2312", 936},   {L"gb18030", 936},
                                 {L"gb-18030", 936},  {L"gbk", 936},       {L"big5", 950},
                                 {L"shift-jis", 932}, {L"shift_jis", 932}, {L"johab", 949}};

// Shorthands such as margin (11) and font (28) have ids beside those of their longhands, so the id
// tells the two apart. 0 has to stay free, as FindProperty answers it for a name that is not
// listed.
constexpr NameId kProperties[] = {
    {L"color", 1},
    {L"background-color", 2},
    {L"float", 3},
    {L"page-break-before", 4},
    {L"page-break-after", 5},
    {L"page-break-inside", 6},
    {L"margin-top", 7},
    {L"margin-bottom", 8},
    {L"margin-left", 9},
    {L"margin-right", 10},
    {L"margin", 11},
    {L"padding-top", 12},
    {L"padding-bottom", 13},
    {L"padding-left", 14},
    {L"padding-right", 15},
    {L"padding", 16},
    {L"width", 17},
    {L"min-width", 18},
    {L"max-width", 19},
    {L"height", 20},
    {L"min-height", 21},
    {L"max-height", 22},
    {L"font-family", 23},
    {L"font-weight", 24},
    {L"font-style", 25},
    {L"font-size", 26},
    {L"font-variant", 27},
    {L"font", 28},
    {L"text-align", 29},
    {L"text-decoration", 30},
    {L"text-transform", 31},
    {L"text-indent", 32},
    {L"letter-spacing", 33},
    {L"word-spacing", 34},
    {L"line-height", 35},
    {L"background-image", 36},
    {L"background-repeat", 37},
    {L"background-attachment", 38},
    {L"background-position", 39},
    {L"background", 40},
    {L"border", 41},
    {L"border-left", 42},
    {L"border-right", 43},
    {L"border-top", 44},
    {L"border-bottom", 45},
    {L"border-color", 46},
    {L"border-width", 47},
    {L"border-style", 48},
    {L"border-top-color", 49},
    {L"border-bottom-color", 50},
    {L"border-left-color", 51},
    {L"border-right-color", 52},
    {L"border-top-width", 53},
    {L"border-bottom-width", 54},
    {L"border-left-width", 55},
    {L"border-right-width", 56},
    {L"border-top-style", 57},
    {L"border-bottom-style", 58},
    {L"border-left-style", 59},
    {L"border-right-style", 60},
    {L"outline", 61},
    {L"outline-style", 62},
    {L"outline-width", 63},
    {L"outline-color", 64},
    {L"outline-offset", 65},
    {L"display", 66},
    {L"white-space", 67},
    {L"direction", 68},
    {L"unicode-bidi", 69},
    {L"vertical-align", 70},
    {L"list-style", 71},
    {L"list-style-type", 72},
    {L"list-style-position", 73},
    {L"list-style-image", 74},
    {L"border-collapse", 75},
    {L"border-spacing", 76},
    {L"caption-side", 77},
    {L"empty-cells", 78},
    {L"table-layout", 79},
    {L"src", 80},
    {L"ruby-position", 81},
    {L"ruby-align", 82},
};

// The @ sign is part of the name, so a lookup has to pass it along with the word.
constexpr NameId kAtRules[] = {{L"@font-face", 1}, {L"@page", 2},    {L"@media", 3},    {L"@import", 4},
                               {L"@important", 4}, {L"@charset", 5}, {L"@namespace", 6}};
// These are the ids that EPKTextGroup::Align stores; the unset value there is -1, not 0.
constexpr NameId kTextAligns[] = {{L"left", 1}, {L"right", 2}, {L"center", 3}, {L"justify", 4}};
// The absolute sizes take 2 to 8 in rising order; larger and smaller follow as 9 and 10, outside
// that order, so ids must not be compared as sizes without setting those two apart.
constexpr NameId kFontSizes[] = {{L"xx-small", 2}, {L"x-small", 3},  {L"small", 4},  {L"medium", 5},  {L"large", 6},
                                 {L"x-large", 7},  {L"xx-large", 8}, {L"larger", 9}, {L"smaller", 10}};
// The value is the weight itself, so normal and 400 give the same result. bolder and lighter are
// the fixed weights 900 and 200 here, not steps away from the parent's weight.
constexpr NameId kFontWeights[] = {{L"normal", 400}, {L"bold", 700}, {L"bolder", 900}, {L"lighter", 200}, {L"100", 100},
                                   {L"200", 200},    {L"300", 300},  {L"400", 400},    {L"500", 500},     {L"600", 600},
                                   {L"700", 700},    {L"800", 800},  {L"900", 900}};
constexpr NameId kFontStyles[] = {{L"normal", 1}, {L"italic", 2}, {L"oblique", 3}};
// The Before, Inside and After fields of EPKPageBreakGroup all use these ids.
constexpr NameId kPageBreaks[] = {{L"auto", 1}, {L"always", 2}, {L"avoid", 3},
                                  {L"left", 4}, {L"right", 5},  {L"null", 6}};
// Bits.
constexpr NameId kTextDecorations[] = {
    {L"underline", 1}, {L"blink", 2}, {L"overline", 4}, {L"line-through", 8}, {L"none", 16}};
// An id does not always settle the axis: left and right are horizontal, top and bottom vertical,
// but center fits both, so whoever reads it has to decide from the other word.
constexpr NameId kBackgroundPositions[] = {{L"none", 2}, {L"top", 3},   {L"bottom", 4},
                                           {L"left", 5}, {L"right", 6}, {L"center", 7}};
constexpr NameId kTextTransforms[] = {{L"none", 1}, {L"capitalize", 2}, {L"uppercase", 3}, {L"lowercase", 4}};
constexpr NameId kFontVariants[] = {{L"normal", 1}, {L"small-caps", 2}};
constexpr NameId kBackgroundRepeats[] = {{L"repeat", 1}, {L"no-repeat", 2}, {L"repeat-x", 3}, {L"repeat-y", 4}};
constexpr NameId kBackgroundAttachments[] = {{L"scroll", 1}, {L"fixed", 2}};
constexpr NameId kBorderStyles[] = {{L"none", 1},   {L"hidden", 2}, {L"dotted", 3}, {L"dashed", 4}, {L"solid", 5},
                                    {L"double", 6}, {L"groove", 7}, {L"ridge", 8},  {L"inset", 9},  {L"outset", 10}};
// inherit is an ordinary row, so a lookup of it succeeds with 19, and code that takes a display id
// from here has to expect that value.
constexpr NameId kDisplays[] = {{L"inline", 1},
                                {L"none", 2},
                                {L"block", 3},
                                {L"inline-block", 4},
                                {L"list-item", 5},
                                {L"run-in", 6},
                                {L"compact", 7},
                                {L"marker", 8},
                                {L"table", 9},
                                {L"inline-table", 10},
                                {L"table-row-group", 11},
                                {L"table-header-group", 12},
                                {L"table-footer-group", 13},
                                {L"table-row", 14},
                                {L"table-column-group", 15},
                                {L"table-column", 16},
                                {L"table-cell", 17},
                                {L"table-caption", 18},
                                {L"inherit", 19}};
constexpr NameId kWhiteSpaces[] = {{L"normal", 1}, {L"pre", 2}, {L"nowrap", 3}, {L"pre-wrap", 4}, {L"pre-line", 5}};
constexpr NameId kDirections[] = {{L"ltr", 1}, {L"rtl", 2}};
// The float map also answers the position keywords.
constexpr NameId kFloats[] = {{L"static", 1}, {L"relative", 2}, {L"absolute", 3}, {L"fixed", 4},
                              {L"top", 5},    {L"bottom", 6},   {L"left", 7},     {L"right", 8}};
// Numbering starts at 2 to match EPKWidthKind, where 1 says that the width is given as a length.
constexpr NameId kBorderWidths[] = {{L"thin", 2}, {L"medium", 3}, {L"thick", 4}};
constexpr NameId kUnicodeBidis[] = {{L"normal", 1}, {L"embed", 2}, {L"bidi-override", 3}};
// The ids are those of EPKUnit. They start at 3 because 0 to 2 stand for unset, auto and plain
// numbers; 12 has no row because it comes from font-size keywords and not from a unit suffix.
constexpr NameId kUnits[] = {{L"em", 3}, {L"px", 4}, {L"ex", 5},  {L"%", 6},  {L"pt", 7},
                             {L"in", 8}, {L"cm", 9}, {L"mm", 10}, {L"pc", 11}};
constexpr NameId kGenericFontFamilies[] = {
    {L"serif", 1}, {L"sans-serif", 2}, {L"cursive", 3}, {L"fantasy", 4}, {L"monospace", 5}};
// Numbering starts at 1 because EPKBoxGroup::VerticalAlign uses 0 for an alignment given as a
// length and -1 for unset.
constexpr NameId kVerticalAligns[] = {{L"baseline", 1}, {L"top", 2},   {L"middle", 3},   {L"bottom", 4},
                                      {L"sub", 5},      {L"super", 6}, {L"text-top", 7}, {L"text-bottom", 8}};
// lower-alpha shares 10 with lower-latin, and upper-alpha shares 11 with upper-latin, so a stored
// id no longer tells which spelling was used.
constexpr NameId kListStyleTypes[] = {{L"none", 1},         {L"disc", 2},         {L"circle", 3},
                                      {L"square", 4},       {L"decimal", 5},      {L"decimal-leading-zero", 6},
                                      {L"lower-roman", 7},  {L"upper-roman", 8},  {L"lower-greek", 9},
                                      {L"lower-latin", 10}, {L"upper-latin", 11}, {L"lower-alpha", 10},
                                      {L"upper-alpha", 11}, {L"armenian", 12},    {L"georgian", 13}};
constexpr NameId kListStylePositions[] = {{L"inside", 1}, {L"outside", 2}};
constexpr NameId kBorderCollapses[] = {{L"separate", 1}, {L"collapse", 2}};
constexpr NameId kCaptionSides[] = {{L"top", 1}, {L"bottom", 2}};
constexpr NameId kEmptyCells[] = {{L"hide", 1}, {L"show", 2}};
constexpr NameId kTableLayouts[] = {{L"automatic", 1}, {L"fixed", 2}};
constexpr NameId kRubyPositions[] = {{L"above", 1}, {L"inline", 2}};
constexpr NameId kRubyAligns[] = {
    {L"auto", 1},     {L"left", 2}, {L"center", 3}, {L"right", 4}, {L"distribute-letter", 5}, {L"distribute-space", 6},
    {L"line-edge", 7}};

// Ties a keyword family to the rows that fill its map. The rows are held as two pointers because
// arrays of different lengths are different types and could not share one member.
struct ValueTable {
    EPKValueMap map;
    const NameId* begin;
    const NameId* end;
};
// The table has to be passed as an array and not as a pointer, since std::begin and std::end take
// its length from the type.
#define ORVIA_EPK_VALUES(map, table)                                                                                   \
    {                                                                                                                  \
        EPKValueMap::map, std::begin(table), std::end(table)                                                           \
    }
// Each row names its own family, so the order here need not follow EPKValueMap: the build uses the
// family, not the position, as the index into m_values.
constexpr ValueTable kValueTables[] = {
    ORVIA_EPK_VALUES(kAtRule, kAtRules),
    ORVIA_EPK_VALUES(kTextAlign, kTextAligns),
    ORVIA_EPK_VALUES(kFontSize, kFontSizes),
    ORVIA_EPK_VALUES(kFontWeight, kFontWeights),
    ORVIA_EPK_VALUES(kFontStyle, kFontStyles),
    ORVIA_EPK_VALUES(kPageBreak, kPageBreaks),
    ORVIA_EPK_VALUES(kTextDecoration, kTextDecorations),
    ORVIA_EPK_VALUES(kBackgroundPosition, kBackgroundPositions),
    ORVIA_EPK_VALUES(kTextTransform, kTextTransforms),
    ORVIA_EPK_VALUES(kFontVariant, kFontVariants),
    ORVIA_EPK_VALUES(kBackgroundRepeat, kBackgroundRepeats),
    ORVIA_EPK_VALUES(kBackgroundAttachment, kBackgroundAttachments),
    ORVIA_EPK_VALUES(kBorderStyle, kBorderStyles),
    ORVIA_EPK_VALUES(kDisplay, kDisplays),
    ORVIA_EPK_VALUES(kWhiteSpace, kWhiteSpaces),
    ORVIA_EPK_VALUES(kDirection, kDirections),
    ORVIA_EPK_VALUES(kFloat, kFloats),
    ORVIA_EPK_VALUES(kBorderWidth, kBorderWidths),
    ORVIA_EPK_VALUES(kUnicodeBidi, kUnicodeBidis),
    ORVIA_EPK_VALUES(kUnit, kUnits),
    ORVIA_EPK_VALUES(kGenericFontFamily, kGenericFontFamilies),
    ORVIA_EPK_VALUES(kVerticalAlign, kVerticalAligns),
    ORVIA_EPK_VALUES(kListStyleType, kListStyleTypes),
    ORVIA_EPK_VALUES(kListStylePosition, kListStylePositions),
    ORVIA_EPK_VALUES(kBorderCollapse, kBorderCollapses),
    ORVIA_EPK_VALUES(kCaptionSide, kCaptionSides),
    ORVIA_EPK_VALUES(kEmptyCells, kEmptyCells),
    ORVIA_EPK_VALUES(kTableLayout, kTableLayouts),
    ORVIA_EPK_VALUES(kRubyPosition, kRubyPositions),
    ORVIA_EPK_VALUES(kRubyAlign, kRubyAligns),
};
#undef ORVIA_EPK_VALUES
// Only the number of rows is compared, so each family has to be listed exactly once. A family
// added to EPKValueMap before kCount stops the build until it has a row here.
static_assert(std::size(kValueTables) == static_cast<size_t>(EPKValueMap::kCount), "one table per keyword family");

// The colour keywords the engine knows, with their CSS values. Only these:
// "LightGray", "Grey" and the other spellings with grey are not among them.
struct ColorKeyword {
    // The name is stored with capitals, as in LightPink, and goes into the map in that form.
    const wchar_t* name;
    // Components run from 0 to 255. Alpha has no column, since EPKBuildVocabulary gives every
    // keyword an alpha of 255.
    int red;
    int green;
    int blue;
};
// Two names may carry the same values, as Cyan and Aqua or Magenta and Fuchsia do. LightGrey is
// the one row spelled with Grey.
constexpr ColorKeyword kColors[] = {
    {L"LightPink", 0xFF, 0xB6, 0xC1},
    {L"Pink", 0xFF, 0xC0, 0xCB},
    {L"Crimson", 0xDC, 0x14, 0x3C},
    {L"LavenderBlush", 0xFF, 0xF0, 0xF5},
    {L"PaleVioletRed", 0xDB, 0x70, 0x93},
    {L"HotPink", 0xFF, 0x69, 0xB4},
    {L"DeepPink", 0xFF, 0x14, 0x93},
    {L"MediumVioletRed", 0xC7, 0x15, 0x85},
    {L"Orchid", 0xDA, 0x70, 0xD6},
    {L"Thistle", 0xD8, 0xBF, 0xD8},
    {L"Plum", 0xDD, 0xA0, 0xDD},
    {L"Violet", 0xEE, 0x82, 0xEE},
    {L"Magenta", 0xFF, 0x00, 0xFF},
    {L"Fuchsia", 0xFF, 0x00, 0xFF},
    {L"DarkMagenta", 0x8B, 0x00, 0x8B},
    {L"Purple", 0x80, 0x00, 0x80},
    {L"MediumOrchid", 0xBA, 0x55, 0xD3},
    {L"DarkViolet", 0x94, 0x00, 0xD3},
    {L"DarkOrchid", 0x99, 0x32, 0xCC},
    {L"Indigo", 0x4B, 0x00, 0x82},
    {L"BlueViolet", 0x8A, 0x2B, 0xE2},
    {L"MediumPurple", 0x93, 0x70, 0xDB},
    {L"MediumSlateBlue", 0x7B, 0x68, 0xEE},
    {L"SlateBlue", 0x6A, 0x5A, 0xCD},
    {L"DarkSlateBlue", 0x48, 0x3D, 0x8B},
    {L"Lavender", 0xE6, 0xE6, 0xFA},
    {L"GhostWhite", 0xF8, 0xF8, 0xFF},
    {L"Blue", 0x00, 0x00, 0xFF},
    {L"MediumBlue", 0x00, 0x00, 0xCD},
    {L"MidnightBlue", 0x19, 0x19, 0x70},
    {L"DarkBlue", 0x00, 0x00, 0x8B},
    {L"Navy", 0x00, 0x00, 0x80},
    {L"RoyalBlue", 0x41, 0x69, 0xE1},
    {L"CornflowerBlue", 0x64, 0x95, 0xED},
    {L"LightSteelBlue", 0xB0, 0xC4, 0xDE},
    {L"LightSlateGray", 0x77, 0x88, 0x99},
    {L"SlateGray", 0x70, 0x80, 0x90},
    {L"DodgerBlue", 0x1E, 0x90, 0xFF},
    {L"AliceBlue", 0xF0, 0xF8, 0xFF},
    {L"SteelBlue", 0x46, 0x82, 0xB4},
    {L"LightSkyBlue", 0x87, 0xCE, 0xFA},
    {L"SkyBlue", 0x87, 0xCE, 0xEB},
    {L"DeepSkyBlue", 0x00, 0xBF, 0xFF},
    {L"LightBlue", 0xAD, 0xD8, 0xE6},
    {L"PowderBlue", 0xB0, 0xE0, 0xE6},
    {L"CadetBlue", 0x5F, 0x9E, 0xA0},
    {L"Azure", 0xF0, 0xFF, 0xFF},
    {L"LightCyan", 0xE0, 0xFF, 0xFF},
    {L"PaleTurquoise", 0xAF, 0xEE, 0xEE},
    {L"Cyan", 0x00, 0xFF, 0xFF},
    {L"Aqua", 0x00, 0xFF, 0xFF},
    {L"DarkTurquoise", 0x00, 0xCE, 0xD1},
    {L"DarkSlateGray", 0x2F, 0x4F, 0x4F},
    {L"DarkCyan", 0x00, 0x8B, 0x8B},
    {L"Teal", 0x00, 0x80, 0x80},
    {L"MediumTurquoise", 0x48, 0xD1, 0xCC},
    {L"LightSeaGreen", 0x20, 0xB2, 0xAA},
    {L"Turquoise", 0x40, 0xE0, 0xD0},
    {L"Aquamarine", 0x7F, 0xFF, 0xD4},
    {L"MediumAquamarine", 0x66, 0xCD, 0xAA},
    {L"MediumSpringGreen", 0x00, 0xFA, 0x9A},
    {L"MintCream", 0xF5, 0xFF, 0xFA},
    {L"SpringGreen", 0x00, 0xFF, 0x7F},
    {L"SeaGreen", 0x2E, 0x8B, 0x57},
    {L"Honeydew", 0xF0, 0xFF, 0xF0},
    {L"LightGreen", 0x90, 0xEE, 0x90},
    {L"PaleGreen", 0x98, 0xFB, 0x98},
    {L"DarkSeaGreen", 0x8F, 0xBC, 0x8F},
    {L"LimeGreen", 0x32, 0xCD, 0x32},
    {L"Lime", 0x00, 0xFF, 0x00},
    {L"ForestGreen", 0x22, 0x8B, 0x22},
    {L"Green", 0x00, 0x80, 0x00},
    {L"DarkGreen", 0x00, 0x64, 0x00},
    {L"Chartreuse", 0x7F, 0xFF, 0x00},
    {L"LawnGreen", 0x7C, 0xFC, 0x00},
    {L"GreenYellow", 0xAD, 0xFF, 0x2F},
    {L"OliveDrab", 0x6B, 0x8E, 0x23},
    {L"Beige", 0xF5, 0xF5, 0xDC},
    {L"LightGoldenrodYellow", 0xFA, 0xFA, 0xD2},
    {L"Ivory", 0xFF, 0xFF, 0xF0},
    {L"LightYellow", 0xFF, 0xFF, 0xE0},
    {L"Yellow", 0xFF, 0xFF, 0x00},
    {L"Olive", 0x80, 0x80, 0x00},
    {L"DarkKhaki", 0xBD, 0xB7, 0x6B},
    {L"LemonChiffon", 0xFF, 0xFA, 0xCD},
    {L"PaleGoldenrod", 0xEE, 0xE8, 0xAA},
    {L"Khaki", 0xF0, 0xE6, 0x8C},
    {L"Gold", 0xFF, 0xD7, 0x00},
    {L"Cornsilk", 0xFF, 0xF8, 0xDC},
    {L"Goldenrod", 0xDA, 0xA5, 0x20},
    {L"FloralWhite", 0xFF, 0xFA, 0xF0},
    {L"OldLace", 0xFD, 0xF5, 0xE6},
    {L"Wheat", 0xF5, 0xDE, 0xB3},
    {L"Moccasin", 0xFF, 0xE4, 0xB5},
    {L"Orange", 0xFF, 0xA5, 0x00},
    {L"PapayaWhip", 0xFF, 0xEF, 0xD5},
    {L"BlanchedAlmond", 0xFF, 0xEB, 0xCD},
    {L"NavajoWhite", 0xFF, 0xDE, 0xAD},
    {L"AntiqueWhite", 0xFA, 0xEB, 0xD7},
    {L"Tan", 0xD2, 0xB4, 0x8C},
    {L"BurlyWood", 0xDE, 0xB8, 0x87},
    {L"Bisque", 0xFF, 0xE4, 0xC4},
    {L"DarkOrange", 0xFF, 0x8C, 0x00},
    {L"Linen", 0xFA, 0xF0, 0xE6},
    {L"Peru", 0xCD, 0x85, 0x3F},
    {L"PeachPuff", 0xFF, 0xDA, 0xB9},
    {L"SandyBrown", 0xF4, 0xA4, 0x60},
    {L"Chocolate", 0xD2, 0x69, 0x1E},
    {L"SaddleBrown", 0x8B, 0x45, 0x13},
    {L"SeaShell", 0xFF, 0xF5, 0xEE},
    {L"Sienna", 0xA0, 0x52, 0x2D},
    {L"LightSalmon", 0xFF, 0xA0, 0x7A},
    {L"Coral", 0xFF, 0x7F, 0x50},
    {L"OrangeRed", 0xFF, 0x45, 0x00},
    {L"DarkSalmon", 0xE9, 0x96, 0x7A},
    {L"Tomato", 0xFF, 0x63, 0x47},
    {L"MistyRose", 0xFF, 0xE4, 0xE1},
    {L"Salmon", 0xFA, 0x80, 0x72},
    {L"Snow", 0xFF, 0xFA, 0xFA},
    {L"LightCoral", 0xF0, 0x80, 0x80},
    {L"RosyBrown", 0xBC, 0x8F, 0x8F},
    {L"IndianRed", 0xCD, 0x5C, 0x5C},
    {L"Red", 0xFF, 0x00, 0x00},
    {L"Brown", 0xA5, 0x2A, 0x2A},
    {L"FireBrick", 0xB2, 0x22, 0x22},
    {L"DarkRed", 0x8B, 0x00, 0x00},
    {L"Maroon", 0x80, 0x00, 0x00},
    {L"White", 0xFF, 0xFF, 0xFF},
    {L"WhiteSmoke", 0xF5, 0xF5, 0xF5},
    {L"Gainsboro", 0xDC, 0xDC, 0xDC},
    {L"LightGrey", 0xD3, 0xD3, 0xD3},
    {L"Silver", 0xC0, 0xC0, 0xC0},
    {L"DarkGray", 0xA9, 0xA9, 0xA9},
    {L"Gray", 0x80, 0x80, 0x80},
    {L"DimGray", 0x69, 0x69, 0x69},
    {L"Black", 0x00, 0x00, 0x00},
};

// Built by the engine's first start and freed by its last stop, both under
// the engine's start lock; between them only read, so books on several
// threads read them without a lock.
int g_state = 0;
// Set-up stores the pointer before it knows whether the build worked, so readers outside go
// through EPKGetVocabulary, which looks at g_state first: 0 is not built, 1 is ready and -1 is a
// failed build.
CEPKVocabulary* g_vocabulary = nullptr;
// Counts the vocabularies built, so that an answer kept from one is told
// from the next's even when the next lands at the same address.
uint64_t g_generation = 0;

// Loads a whole array, whose length N is taken from its type. A name that occurs twice keeps the
// id of its last row, because the assignment overwrites.
template <class Map, size_t N>
void AddNames(Map& map, const NameId (&table)[N])
{
    for (const NameId& row : table)
        map[std::wstring_view(row.name)] = row.id;
}

// The same for a pair of pointers, which lets a single loop over kValueTables load arrays of
// different lengths.
template <class Map>
void AddRanges(Map& map, const NameId* begin, const NameId* end)
{
    for (const NameId* row = begin; row != end; ++row)
        map[std::wstring_view(row->name)] = row->id;
}

// A range as a map key; an empty range finds nothing, as no table name is
// empty.
std::wstring_view View(EPKRange range)
{
    // The length is passed along because a range may lie in the middle of a longer text, with no
    // terminator at its end.
    return range.IsEmpty() ? std::wstring_view() : std::wstring_view(range.begin, static_cast<size_t>(range.end - range.begin));
}

} // namespace

// Walks both strings in step and compares their characters after EPKFoldAscii. Null equals nothing
// here, not even another null, whereas EPKNameLess treats two nulls as equivalent.
bool EPKEqualNoCase(const wchar_t* a, const wchar_t* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    for (;; ++a, ++b) {
        const wchar_t x = EPKFoldAscii(*a);
        // If one string ends first, its zero differs from the other's character and the loop stops
        // here, so neither string is read past its end.
        if (x != EPKFoldAscii(*b))
            return false;
        if (x == 0)
            return true;
    }
}

// A strict ordering of C strings by folded characters, as a sorted container needs. Null comes
// before every text, and a string comes before a longer one that begins with it: for "em" and
// "embed" the zero of the first meets the b of the second.
bool EPKNameLess::operator()(const wchar_t* a, const wchar_t* b) const
{
    // This covers two nulls as well as one pointer passed twice. It has to come before the null
    // tests, or null would count as less than itself and the ordering would no longer be strict.
    if (a == b)
        return false;
    if (a == nullptr)
        return true;
    if (b == nullptr)
        return false;
    for (;; ++a, ++b) {
        const wchar_t x = EPKFoldAscii(*a);
        const wchar_t y = EPKFoldAscii(*b);
        if (x != y)
            return x < y;
        // Both strings ended together without a difference, so they are equivalent and neither is
        // less.
        if (x == 0)
            return false;
    }
}

// The range points into the given text, which therefore has to outlive it. The terminator is left
// out, so an empty string gives a begin equal to its end; null gives a default range.
EPKRange EPKRangeOf(const wchar_t* text)
{
    if (text == nullptr)
        return {};
    return {text, text + std::wcslen(text)};
}

// Orders two ranges by their folded characters and answers -1, 0 or 1. With "em" against "embed"
// the loop matches two characters, then a is at its end and b is not, so the result is -1.
int EPKRangeCompare(const EPKRange& a, const EPKRange& b)
{
    // Empty ranges are settled before any character is read. Two of them are equal whatever their
    // pointers hold, and a single one sorts before any text.
    if (a.IsEmpty() || b.IsEmpty())
        return a.IsEmpty() == b.IsEmpty() ? 0 : (a.IsEmpty() ? -1 : 1);
    const wchar_t* x = a.begin;
    const wchar_t* y = b.begin;
    for (; x != a.end && y != b.end; ++x, ++y) {
        const wchar_t p = EPKFoldAscii(*x);
        const wchar_t q = EPKFoldAscii(*y);
        if (p != q)
            return p < q ? -1 : 1;
    }
    // No difference was found up to the end of the shorter range, so only the lengths decide:
    // equal if both ended, otherwise the shorter one comes first.
    if (x == a.end)
        return y == b.end ? 0 : -1;
    return 1;
}

// Ranges that compare as 0 are one and the same key under this ordering, even when they lie at
// different addresses.
bool EPKRangeLess::operator()(const EPKRange& a, const EPKRange& b) const { return EPKRangeCompare(a, b) < 0; }

// Moves the two ends of the range inward past white space and leaves the text itself alone. "  a b
// " becomes "a b", since the space in the middle is never reached. The result tells whether
// anything is left: a range of nothing but spaces ends up with begin at end and gives false.
bool EPKTrimRange(EPKRange& range)
{
    if (range.IsEmpty())
        return false;
    while (range.begin != range.end && EPKIsCssSpace(*range.begin))
        ++range.begin;
    // The comparison with begin comes first because end[-1] may be read only while the range still
    // holds a character.
    while (range.end != range.begin && EPKIsCssSpace(range.end[-1]))
        --range.end;
    return range.begin != range.end;
}

// Scans one declaration for its first value in quotes or parentheses and reports it without those
// marks. In url("a.ttf") format("x"); the opening parenthesis sets start, the quote after it moves
// start on to the a, and the closing quote sets end; the format part then changes neither. The
// result is 1 with a.ttf in value, or 0 with value left as it was.
int EPKExtractQuotedValue(const wchar_t** cursor, EPKRange* value)
{
    if (cursor == nullptr || *cursor == nullptr)
        return 0;
    const wchar_t* start = nullptr;
    const wchar_t* end = nullptr;
    bool quoted = false;
    // p is a reference to the caller's own cursor, so the scan moves it even when nothing is
    // found. Text that runs out before a terminator gives 0 and leaves the cursor on the final
    // zero, also when a value was already complete.
    for (const wchar_t*& p = *cursor; *p != 0; ++p) {
        const wchar_t c = *p;
        // Once a value has ended, what follows it (such as a format() hint
        // after a url()) no longer moves its start.
        if (c == L'"') {
            if (!quoted) {
                quoted = true;
                // A quote inside parentheses takes over the start that the parenthesis had set, so
                // the quote itself does not become part of the value.
                if (end == nullptr)
                    start = p + 1;
            } else {
                quoted = false;
                if (start != nullptr && end == nullptr)
                    end = p;
            }
        } else if (c == L'(' && !quoted) {
            // Only the first parenthesis sets the start. Inside quotes a parenthesis is an
            // ordinary character, so a quoted name may contain one.
            if (start == nullptr)
                start = p + 1;
        } else if (c == L')' && !quoted) {
            // This ends an unquoted value such as url(a.ttf). After a quoted one the end is
            // already set at the closing quote and stays there.
            if (start != nullptr && end == nullptr)
                end = p;
        } else if (c == L';' || c == L'\n' || c == L'\r') {
            // The cursor steps over the terminator before the value is judged, so the next call
            // begins with the following declaration whether or not this one gave a result.
            ++p;
            // start < end turns down an empty value: for "" both pointers lie on the closing
            // quote.
            if (start != nullptr && end != nullptr && start < end) {
                // A caller may pass null for value to learn only whether there is one and to move
                // the cursor on.
                if (value != nullptr)
                    *value = {start, end};
                return 1;
            }
            return 0;
        }
    }
    return 0;
}

CEPKVocabulary::CEPKVocabulary() = default;

// Each tag entry owns its handler. Tags without one hold null, which delete accepts, so a
// vocabulary whose build stopped halfway can be destroyed in the same way.
CEPKVocabulary::~CEPKVocabulary()
{
    for (auto& entry : m_tags)
        delete entry.second.handler;
}

// Picks the member that belongs to the id, so that FindAttribute needs only one lookup for all
// attribute maps.
const CEPKVocabulary::NameMap& CEPKVocabulary::AttributeMap(EPKAttributeMap map) const
{
    switch (map) {
    case EPKAttributeMap::kAnchor:
        return m_anchorAttributes;
    case EPKAttributeMap::kGeneral:
        return m_generalAttributes;
    case EPKAttributeMap::kSvgShape:
        return m_svgShapeAttributes;
    case EPKAttributeMap::kSvgPicture:
        return m_svgPictureAttributes;
    case EPKAttributeMap::kLinkTarget:
        return m_linkTargets;
    case EPKAttributeMap::kLink:
        return m_linkAttributes;
    case EPKAttributeMap::kFrame:
        // The frame map is returned after the switch so that every path has a result; a number
        // outside the enumeration would therefore get that map too.
        break;
    }
    return m_frameAttributes;
}

CEPKVocabulary::NameMap& CEPKVocabulary::AttributeMap(EPKAttributeMap map)
{
    // Reuses the const overload so that the switch exists only once. Casting the const away is
    // allowed because this overload is called on a vocabulary that is not const.
    return const_cast<NameMap&>(static_cast<const CEPKVocabulary*>(this)->AttributeMap(map));
}

// The result points into the tag map and lasts until the vocabulary is destroyed. Null means an
// unknown name, which is different from an entry whose handler is null: that tag is known but has
// no start or end operation.
const EPKTagEntry* CEPKVocabulary::FindTag(const wchar_t* name) const
{
    if (name == nullptr)
        return nullptr;
    const auto it = m_tags.find(std::wstring_view(name));
    return it == m_tags.end() ? nullptr : &it->second;
}

// Answers -1 for a null or unlisted name, because 0 is the id of class in the general map and of
// style in the shape map. A caller that tests the result for zero would mistake those for a miss.
int CEPKVocabulary::FindAttribute(EPKAttributeMap map, const wchar_t* name) const
{
    if (name == nullptr)
        return -1;
    const NameMap& names = AttributeMap(map);
    const auto it = names.find(std::wstring_view(name));
    return it == names.end() ? -1 : it->second;
}

// 0 stands for a null or unlisted name, as no row has that number; the caller has to choose its
// own fallback.
int CEPKVocabulary::FindCodePage(const wchar_t* name) const
{
    if (name == nullptr)
        return 0;
    const auto it = m_codePages.find(std::wstring_view(name));
    return it == m_codePages.end() ? 0 : it->second;
}

// An empty range arrives at the map as an empty view and so gives 0, the same answer as for an
// unknown property.
int CEPKVocabulary::FindProperty(EPKRange name) const
{
    const auto it = m_properties.find(View(name));
    return it == m_properties.end() ? 0 : it->second;
}

// Looks the keyword up in the map of one family only, as the same word has different ids
// elsewhere: left is 1 as a text alignment, 4 as a page break and 7 as a float. Success is
// reported apart from the id, so no id has to be set aside to mean a miss.
bool CEPKVocabulary::FindValue(EPKValueMap map, EPKRange keyword, int& value) const
{
    // The family is an index into m_values, so a number outside the families, kCount included, is
    // turned away before the array is touched.
    const int index = static_cast<int>(map);
    if (index < 0 || index >= static_cast<int>(EPKValueMap::kCount))
        return false;
    const auto it = m_values[index].find(View(keyword));
    if (it == m_values[index].end())
        return false;
    // value is written only on a hit, so a caller can put a default there beforehand and keep it
    // when the keyword is unknown.
    value = it->second;
    return true;
}

// Uses a map of its own so that a:link can be answered with 2, the id of a, without FindTag
// accepting a:link as the name of an element. 0 means unknown, as the tag ids start at 2.
int CEPKVocabulary::FindSelectorTag(EPKRange name) const
{
    const auto it = m_selectorTags.find(View(name));
    return it == m_selectorTags.end() ? 0 : it->second;
}

// Only colour names are answered here. On a miss color keeps what it held before.
bool CEPKVocabulary::FindColor(EPKRange keyword, EPKArgb& color) const
{
    const auto it = m_colors.find(View(keyword));
    if (it == m_colors.end())
        return false;
    color = it->second;
    return true;
}

// Fills a freshly made vocabulary from the tables. It must not run twice on the same object: the
// tag rows are written with a null handler, which would drop the pointers to the handlers made the
// first time. After a false result the maps are partly filled and the object is only fit to be
// deleted, which is what EPKSetUpVocabulary does.
bool EPKBuildVocabulary(CEPKVocabulary* vocabulary)
{
    if (vocabulary == nullptr)
        return false;
    // Both the map insertions and EPKMakeTagHandler may throw std::bad_alloc; catching it here
    // turns it into a plain false for the caller.
    try {
        CEPKVocabulary& v = *vocabulary;
        for (const ColorKeyword& row : kColors)
            v.m_colors[std::wstring_view(row.name)] = EPKArgb{255, row.red, row.green, row.blue};
        AddRanges(v.m_properties, std::begin(kProperties), std::end(kProperties));
        for (const ValueTable& table : kValueTables)
            AddRanges(v.m_values[static_cast<int>(table.map)], table.begin, table.end);
        // All rows go in with a null handler first. Making the handlers in a second pass means
        // that each new one is stored in an existing entry at once, with no insertion in between
        // that could throw and lose it.
        for (const NameId& row : kTags)
            v.m_tags[std::wstring_view(row.name)] = EPKTagEntry{row.id, nullptr};
        // If this throws partway, the entries not yet reached still hold null and the destructor
        // frees the handlers made so far.
        for (auto& entry : v.m_tags)
            entry.second.handler = EPKMakeTagHandler(entry.second.tagId);
        // Selectors know every element name, and the extra row for a:link is added on top.
        AddRanges(v.m_selectorTags, std::begin(kTags), std::end(kTags));
        AddRanges(v.m_selectorTags, std::begin(kSelectorOnlyTags), std::end(kSelectorOnlyTags));
        AddNames(v.m_anchorAttributes, kAnchorAttributes);
        AddNames(v.m_generalAttributes, kGeneralAttributes);
        AddNames(v.m_svgShapeAttributes, kSvgShapeAttributes);
        AddNames(v.m_svgPictureAttributes, kSvgPictureAttributes);
        AddNames(v.m_linkTargets, kLinkTargets);
        AddNames(v.m_linkAttributes, kLinkAttributes);
        AddNames(v.m_frameAttributes, kFrameAttributes);
        AddNames(v.m_codePages, kCodePages);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Builds the vocabulary and the global styles as one unit: either both exist afterwards or neither
// does. It takes no lock itself and relies on the caller holding the engine's start lock.
bool EPKSetUpVocabulary()
{
    // A further call repeats the first outcome without building again. That holds for a failure
    // too: -1 stays, and with it the answer false, until EPKTearDownVocabulary sets the state back
    // to 0.
    if (g_state != 0)
        return g_state == 1;
    // The nothrow form gives null when memory runs out, and the chain below then stops before the
    // build, so this function reports failure by its result.
    g_vocabulary = new (std::nothrow) CEPKVocabulary();
    // The two engine-wide style records come with the vocabulary.
    const bool built = g_vocabulary != nullptr && EPKBuildVocabulary(g_vocabulary) && EPKCreateGlobalStyles();
    // Everything made so far is undone here, whichever step failed. The pointer may be null, and
    // the styles may never have been started, as the chain stops at its first failure.
    if (!built) {
        delete g_vocabulary;
        g_vocabulary = nullptr;
        EPKDestroyGlobalStyles();
    }
    // Only a successful build counts. The first one makes the generation 1, and since tear-down
    // does not reset it, a build after a tear-down makes it 2.
    if (built)
        ++g_generation;
    // The state is set last, so until this point EPKGetVocabulary still answers null, also to the
    // tag handler and style code that runs during the build.
    g_state = built ? 1 : -1;
    return built;
}

// Nothing here waits for readers, so no book may still be using the vocabulary, a tag entry from
// FindTag, a handler or the default style. Calling it after a failed set-up is fine, since the
// pointer is null by then, and that is the way to allow another try.
void EPKTearDownVocabulary()
{
    EPKDestroyGlobalStyles();
    delete g_vocabulary;
    g_vocabulary = nullptr;
    // Back to 0, so that the next EPKSetUpVocabulary builds afresh and does not repeat an old
    // answer.
    g_state = 0;
}

// Tells a failed build (-1) from one that was not tried or has been torn down (0), which the null
// of EPKGetVocabulary does not.
int EPKVocabularyState() { return g_state; }

// The vocabulary stays owned by this module; a caller must neither delete it nor keep the pointer
// past the tear-down.
const CEPKVocabulary* EPKGetVocabulary() { return g_state == 1 ? g_vocabulary : nullptr; }

// A caller that keeps a looked-up answer can keep this number beside it and look again when the
// two differ. The number alone does not show that a vocabulary exists, as it stays the same after
// a tear-down.
uint64_t EPKVocabularyGeneration() { return g_generation; }
