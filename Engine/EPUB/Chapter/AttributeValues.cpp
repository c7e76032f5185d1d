/*
 * Turns the texts of markup attributes into the values that styling, layout and drawing use:
 * lengths, table settings, point lists and drawing commands. Attributes arrive as a null-ended
 * list of alternating names and values, and names are compared without regard to case. The
 * functions keep nothing between calls and report no errors; input they cannot use gives a
 * default, an empty list or null. For path data, ParsePathData cuts the text into letters and
 * numbers and passes each letter with its numbers to ApplyPathCommand, and the current point
 * travels between those calls in one EPKPathState.
 */
#include "Engine/EPUB/Chapter/AttributeValues.h"

#include <climits>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Base/NumberParse.h"
#include "Engine/EPUB/Style/CssValues.h"
#include "Engine/EPUB/Vocabulary.h"

namespace {

// These ids are compared with the tagId given to ReadTableAttributes and have to stay in step with
// the tag numbering used by its callers.
constexpr int kTableTag = 79;
constexpr int kCellTags[] = {80, 81, 84, 85, 87, 21, 22}; // tbody td th thead tr col colgroup

bool IsAttributeDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool IsLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

struct AttributeKeyword {
    const wchar_t* name;
    int value;
};

// An unknown word gives otherwise. Callers that pass the field's present value thereby keep it
// when the word is not recognised.
int KeywordValue(const wchar_t* text, const AttributeKeyword* table, size_t count, int otherwise)
{
    for (size_t i = 0; i < count; ++i) {
        if (EPKEqualNoCase(text, table[i].name))
            return table[i].value;
    }
    return otherwise;
}

void ReadLengthList(const wchar_t* text, std::vector<EPKLength>& out)
{
    // A missing or empty list leaves out as it was.
    if (text == nullptr || *text == 0)
        return;
    std::vector<EPKRange> items;
    SplitCssList(EPKRangeOf(text), L',', true, items);
    // The list gets one entry per item whether or not its length can be parsed, so entries keep
    // the positions they have in the attribute.
    out.assign(items.size(), EPKLength{});
    for (size_t i = 0; i < items.size(); ++i)
        ParseCssLength(items[i], out[i]);
}

// The leading digits of a span, saturating; 0 without digits.
int LeadingNumber(const wchar_t* text)
{
    // The wider type holds ten times INT_MAX plus a digit, so the test after each step comes
    // before anything can overflow. "12px" gives 12; "-2" gives 0, because it does not begin with
    // a digit.
    long long value = 0;
    for (; IsAttributeDigit(*text); ++text) {
        value = value * 10 + (*text - L'0');
        if (value > INT_MAX)
            return INT_MAX;
    }
    return static_cast<int>(value);
}

} // namespace

// The first match wins, and the answer points into the caller's list. A null list, or one that
// ends after a name, is allowed.
const wchar_t* FindChapterAttribute(const wchar_t** attributes, const wchar_t* name)
{
    for (size_t i = 0; attributes != nullptr && attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2) {
        if (EPKEqualNoCase(attributes[i], name))
            return attributes[i + 1];
    }
    return nullptr;
}

double ReadSvgNumber(const wchar_t* text) { return text == nullptr || *text == 0 ? 0 : WideToDouble(text); }

// Leaves either an empty list or one whose sum is above 0. "4px 2" gives 4 and 2.
void ReadDashArray(const wchar_t* text, std::vector<double>& dashes)
{
    dashes.clear();
    if (text == nullptr)
        return;
    double total = 0;
    const wchar_t* at = text;
    for (;;) {
        while (*at == L' ' || *at == L',' || *at == L'\t' || *at == L'\r' || *at == L'\n')
            ++at;
        if (*at == 0)
            break;
        const wchar_t* end = nullptr;
        const double length = WideToDouble(at, &end);
        // One bad entry discards the whole list: no number at all (as in "none"), a negative
        // length, a NaN or one above 1e9.
        if (end == at || !(length >= 0) || length > 1e9) {
            dashes.clear();
            return;
        }
        // A unit after the number ("4px") is read as pixels.
        at = end;
        while (*at != 0 && *at != L' ' && *at != L',' && *at != L'\t' && *at != L'\r' && *at != L'\n')
            ++at;
        dashes.push_back(length);
        total += length;
    }
    // With every length 0 the pattern would never advance, so it counts as no dashes.
    if (total <= 0) {
        dashes.clear();
        return;
    }
    if (dashes.size() % 2 == 1)
        dashes.insert(dashes.end(), dashes.begin(), dashes.end());
}

// Finds one property in the text of a style attribute. If it is declared more than once the last
// one counts, so "fill:red; fill:blue" gives "blue" for fill; value is empty when the property
// does not occur.
void ReadStyleDeclaration(const wchar_t* text, const wchar_t* name, std::wstring& value)
{
    value.clear();
    if (text == nullptr)
        return;
    const std::wstring_view all(text);
    const size_t nameLength = std::wcslen(name);
    auto trim = [](std::wstring_view part) {
        while (!part.empty() &&
               (part.front() == L' ' || part.front() == L'\t' || part.front() == L'\n' || part.front() == L'\r'))
            part.remove_prefix(1);
        while (!part.empty() &&
               (part.back() == L' ' || part.back() == L'\t' || part.back() == L'\n' || part.back() == L'\r'))
            part.remove_suffix(1);
        return part;
    };
    size_t start = 0;
    // The last declaration needs no semicolon: its end is then the end of the text, and start goes
    // one past that, which ends the loop.
    while (start <= all.size()) {
        size_t end = all.find(L';', start);
        if (end == std::wstring_view::npos)
            end = all.size();
        const std::wstring_view declaration = all.substr(start, end - start);
        // The first colon splits the declaration, so a value may contain further colons.
        const size_t colon = declaration.find(L':');
        if (colon != std::wstring_view::npos) {
            const std::wstring_view property = trim(declaration.substr(0, colon));
            if (property.size() == nameLength && EPKEqualNoCase(std::wstring(property).c_str(), name))
                value = trim(declaration.substr(colon + 1));
        }
        start = end + 1;
    }
}

// A percent sign anywhere makes the length a percentage; every other unit is read as pixels. "50%"
// is 50 percent and "12pt" is 12 px. Null gives the default length.
EPKLength ReadAttributeLength(const wchar_t* text)
{
    EPKLength length;
    if (text == nullptr)
        return length;
    length.Unit = std::wcschr(text, L'%') != nullptr ? EPKUnit::kPercent : EPKUnit::kPx;
    length.Value = WideToDouble(text);
    return length;
}

std::unique_ptr<EPKFramesetLayout> ReadFramesetLayout(const wchar_t** attributes)
{
    const wchar_t* cols = FindChapterAttribute(attributes, L"cols");
    const wchar_t* rows = FindChapterAttribute(attributes, L"rows");
    auto layout = std::make_unique<EPKFramesetLayout>();
    ReadLengthList(cols, layout->columns);
    ReadLengthList(rows, layout->rows);
    // Null tells the caller that neither attribute gave a list.
    if (layout->columns.empty() && layout->rows.empty())
        return nullptr;
    return layout;
}

// Reads "xMidYMax slice" by position: the words at 1 and 5 give alignX 2 and alignY 3, and the
// last word sets slice. An empty value leaves the viewport untouched, while any other text first
// resets it, so "none" ends with both alignments 0.
void ReadAspectRatio(const CWideString& value, EPKSvgViewport& viewport)
{
    if (value.IsEmpty())
        return;
    viewport.alignX = 0;
    viewport.alignY = 0;
    viewport.slice = false;
    const std::wstring text(value.GetString(), static_cast<size_t>(value.GetLength()));
    const size_t space = text.rfind(L' ');
    // n is where the last word begins, or the length of the text when there is no space. Since n
    // is never beyond the end, the test for 8 also ensures that both three-letter words can be cut
    // out, and the compare below stays in range.
    const size_t n = space == std::wstring::npos || space == 0 ? text.size() : space + 1;
    if (text.size() < 5 || text[0] != L'x' || text[4] != L'Y' || n < 8)
        return;
    auto align = [&](size_t at) {
        const std::wstring part = text.substr(at, 3);
        return part == L"Min" ? 1 : part == L"Mid" ? 2 : part == L"Max" ? 3 : 0;
    };
    viewport.alignX = align(1);
    viewport.alignY = align(5);
    viewport.slice = text.compare(n, std::wstring::npos, L"slice") == 0;
}

// The tag decides the type of the result: table settings for the table tag, spans for the tags in
// kCellTags, and null for others or when there are no attributes. A known tag gets its record even
// if none of its attributes is recognised.
std::unique_ptr<EPKItemData> ReadTableAttributes(const wchar_t** attributes, int tagId)
{
    if (attributes == nullptr || attributes[0] == nullptr)
        return nullptr;
    if (tagId == kTableTag) {
        static constexpr AttributeKeyword kFrames[] = {{L"void", 1},   {L"above", 2}, {L"below", 3},
                                              {L"hsides", 4}, {L"vsides", 7}, {L"lhs", 5},
                                              {L"rhs", 6},    {L"box", 8},   {L"border", 9}};
        static constexpr AttributeKeyword kRules[] = {
            {L"none", 1}, {L"groups", 2}, {L"rows", 3}, {L"cols", 4}, {L"all", 5}};
        auto table = std::make_unique<EPKTableAttributes>();
        // The attributes are walked once in order, so of a repeated one the later usable value
        // stays.
        for (size_t i = 0; attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2) {
            const wchar_t* name = attributes[i];
            const wchar_t* value = attributes[i + 1];
            if (EPKEqualNoCase(name, L"frame"))
                table->frame = KeywordValue(value, kFrames, std::size(kFrames), table->frame);
            else if (EPKEqualNoCase(name, L"rules"))
                table->rules = KeywordValue(value, kRules, std::size(kRules), table->rules);
            else if (EPKEqualNoCase(name, L"border"))
                table->border = ReadAttributeLength(value);
            else if (EPKEqualNoCase(name, L"cellpadding"))
                table->cellPadding = ReadAttributeLength(value);
            else if (EPKEqualNoCase(name, L"cellspacing"))
                table->cellSpacing = ReadAttributeLength(value);
            else if (EPKEqualNoCase(name, L"dir"))
                table->direction = value;
        }
        return table;
    }
    bool cell = false;
    for (int tag : kCellTags)
        cell = cell || tag == tagId;
    if (!cell)
        return nullptr;
    auto spans = std::make_unique<EPKCellAttributes>();
    for (size_t i = 0; attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2) {
        const bool column = EPKEqualNoCase(attributes[i], L"colspan");
        if (!column && !EPKEqualNoCase(attributes[i], L"rowspan"))
            continue;
        // A span of 0 or without leading digits keeps the record's default; a large one is cut to
        // the limit for its direction.
        const int span = LeadingNumber(attributes[i + 1]);
        if (span <= 0)
            continue;
        if (column)
            spans->columnSpan = std::min(span, kMaxColumnSpan);
        else
            spans->rowSpan = std::min(span, kMaxRowSpan);
    }
    return spans;
}

// Null means that the attribute is missing or empty. An unknown word still gives a record, with
// clear 0.
std::unique_ptr<EPKBreakData> ReadClearValue(const wchar_t** attributes)
{
    const wchar_t* value = FindChapterAttribute(attributes, L"clear");
    if (value == nullptr || *value == 0)
        return nullptr;
    static constexpr AttributeKeyword kClear[] = {{L"left", 1}, {L"right", 2}, {L"all", 3}};
    auto data = std::make_unique<EPKBreakData>();
    data->clear = KeywordValue(value, kClear, std::size(kClear), 0);
    return data;
}

// Expects x and y joined by a comma and the pairs parted by spaces: "10,20 30,40" appends (10, 20)
// and (30, 40) and returns 2. Points already in the list stay.
int ReadPoints(const wchar_t* text, std::vector<EPKPoint>& points)
{
    if (text == nullptr)
        return 0;
    const std::wstring copy = text;
    int added = 0;
    double x = 0;
    size_t start = 0;
    bool hasDigit = false;
    // The end of the text is handled as one more character, 0, so that the last pair is stored
    // like those before a space.
    for (size_t i = 0;; ++i) {
        const wchar_t c = i < copy.size() ? copy[i] : 0;
        if (c == L',') {
            if (hasDigit)
                x = WideToDouble(copy.c_str() + start);
            start = i + 1;
            hasDigit = false;
        } else if (c == L' ' || c == 0) {
            // Without a digit since the last separator there is no pair to store, so doubled
            // spaces add no point.
            if (hasDigit) {
                points.push_back({x, WideToDouble(copy.c_str() + start)});
                ++added;
            }
            x = 0;
            start = i + 1;
            hasDigit = false;
            if (c == 0)
                break;
        } else if (IsAttributeDigit(c)) {
            hasDigit = true;
        }
    }
    return added;
}

// Returns the number of entries appended. "M10-5L20,30" gives 2: the minus sign ends the 10 and
// begins -5, the L applies the M with both numbers, and the end of the text applies the L.
int ParsePathData(const wchar_t* text, std::vector<EPKPathCommand>& commands)
{
    if (text == nullptr)
        return 0;
    const std::wstring copy = text;
    std::vector<double> numbers;
    wchar_t pending = 0;
    size_t start = 0;
    bool isNumber = false;
    EPKPathState state;
    int total = 0;
    auto endNumber = [&](size_t at) {
        if (isNumber) {
            // The token runs to at; the number reader stops at what it
            // cannot use, and a line break inside a token ends it early.
            const std::wstring token = copy.substr(start, at - start);
            numbers.push_back(WideToDouble(token.c_str()));
        }
        isNumber = false;
    };
    for (size_t i = 0; i < copy.size(); ++i) {
        const wchar_t c = copy[i];
        if (c == L' ' || c == L',') {
            endNumber(i);
            start = i + 1;
        } else if (c == L'-') {
            endNumber(i);
            start = i;
            isNumber = true;
        } else if (IsLetter(c)) {
            endNumber(i);
            // A letter can be applied only once its numbers are complete, that is when the next
            // letter or the end arrives. Numbers in front of the first letter belong to no command
            // and are cleared.
            if (pending != 0)
                total += ApplyPathCommand(pending, numbers, commands, state);
            numbers.clear();
            pending = c;
            start = i + 1;
        } else if (IsAttributeDigit(c)) {
            // start is not moved here: it still stands behind the last separator, so the point in
            // ".5" is part of the number.
            isNumber = true;
        }
    }
    endNumber(copy.size());
    if (pending != 0)
        total += ApplyPathCommand(pending, numbers, commands, state);
    return total;
}

// Applies one letter to its numbers, repeating it for every full set; what is left over is
// dropped, so an L with 5 numbers draws 2 lines. The result counts entries, not segments: a C with
// 6 numbers gives 3. A letter the switch does not know adds nothing and keeps the state.
int ApplyPathCommand(wchar_t letter, const std::vector<double>& numbers, std::vector<EPKPathCommand>& commands,
                     EPKPathState& state)
{
    const bool relative = letter >= L'a' && letter <= L'z';
    const wchar_t command = relative ? static_cast<wchar_t>(letter - L'a' + L'A') : letter;
    size_t perSegment = 0;
    switch (command) {
    case L'M':
    case L'L':
    case L'T':
        perSegment = 2;
        break;
    case L'H':
    case L'V':
        perSegment = 1;
        break;
    case L'C':
        perSegment = 6;
        break;
    case L'S':
    case L'Q':
        perSegment = 4;
        break;
    case L'Z':
        // The figure is closed (1), unlike the end of a polyline or line.
        commands.push_back({EPKPathOp::kEndFigure, 1, 0});
        state = EPKPathState{};
        return 1;
    default:
        return 0;
    }
    const size_t before = commands.size();
    for (size_t at = 0; at + perSegment <= numbers.size(); at += perSegment) {
        // The offset is taken anew for each segment, so relative ones chain: from (5, 5), "l10 0
        // 10 0" goes to (15, 5) and then (25, 5).
        const double ox = relative ? state.currentX : 0;
        const double oy = relative ? state.currentY : 0;
        const double* v = numbers.data() + at;
        // Mirrors the last control point through the current point, in absolute coordinates:
        // current (100, 50) and control (80, 20) give (120, 80).
        auto reflected = [&] {
            return EPKPoint{2 * state.currentX - state.controlX, 2 * state.currentY - state.controlY};
        };
        switch (command) {
        case L'M':
        case L'L': {
            const double x = v[0] + ox;
            const double y = v[1] + oy;
            // Only the first pair after an M moves; further pairs are lines, so "M0 0 10 0" is a
            // move and a line.
            const bool move = command == L'M' && at == 0;
            commands.push_back({move ? EPKPathOp::kMoveTo : EPKPathOp::kLineTo, x, y});
            // The state is the current point, then the control point. A line puts both on the same
            // spot, so an S or T after it mirrors onto the current point itself.
            state = {x, y, x, y};
            break;
        }
        case L'H': {
            const double x = v[0] + ox;
            commands.push_back({EPKPathOp::kLineTo, x, state.currentY});
            state = {x, state.currentY, x, state.currentY};
            break;
        }
        case L'V': {
            const double y = v[0] + oy;
            commands.push_back({EPKPathOp::kLineTo, state.currentX, y});
            state = {state.currentX, y, state.currentX, y};
            break;
        }
        // All three points are relative to the point before the segment, not to one another. The
        // second control point is kept for a following S.
        case L'C':
            commands.push_back({EPKPathOp::kCubicControl, v[0] + ox, v[1] + oy});
            commands.push_back({EPKPathOp::kContinue, v[2] + ox, v[3] + oy});
            commands.push_back({EPKPathOp::kContinue, v[4] + ox, v[5] + oy});
            state = {v[4] + ox, v[5] + oy, v[2] + ox, v[3] + oy};
            break;
        case L'S': {
            const EPKPoint first = reflected();
            commands.push_back({EPKPathOp::kCubicControl, first.x, first.y});
            commands.push_back({EPKPathOp::kContinue, v[0] + ox, v[1] + oy});
            commands.push_back({EPKPathOp::kContinue, v[2] + ox, v[3] + oy});
            state = {v[2] + ox, v[3] + oy, v[0] + ox, v[1] + oy};
            break;
        }
        case L'Q':
            commands.push_back({EPKPathOp::kQuadControl, v[0] + ox, v[1] + oy});
            commands.push_back({EPKPathOp::kContinue, v[2] + ox, v[3] + oy});
            state = {v[2] + ox, v[3] + oy, v[0] + ox, v[1] + oy};
            break;
        // The mirrored control is stored as the new one, so a run of T commands goes on swinging.
        // After a Q with control (10, 20) and end (20, 0), a T to (40, 0) uses (30, -20), and a T
        // to (60, 0) after that uses (50, 20).
        default: { // T
            const EPKPoint control = reflected();
            commands.push_back({EPKPathOp::kQuadControl, control.x, control.y});
            commands.push_back({EPKPathOp::kContinue, v[0] + ox, v[1] + oy});
            state = {v[0] + ox, v[1] + oy, control.x, control.y};
            break;
        }
        }
    }
    return static_cast<int>(commands.size() - before);
}
