/*
 * Turns the text of one CSS value into engine values: strings, lengths, colours, font sizes and
 * resolved file paths. SplitCssList cuts a value into trimmed ranges that still point into the
 * sheet text, and the rgb() and font family parsers work on those pieces. Colour and font-size
 * keywords are looked up in the shared vocabulary before the text is read as digits.
 * ResolveCssUrls extracts url references and asks the host for the package items, and
 * ParseCssImage builds on it.
 */
#include "Engine/EPUB/Style/CssValues.h"

#include <cmath>
#include <cwchar>
#include <string>

#include "Engine/Base/NumberParse.h"
#include "Engine/EPUB/PackageRecords.h"
#include "Engine/EPUB/Style/IEPKStyleHost.h"
#include "Engine/EPUB/XmlPart.h"

namespace {

constexpr int kFontSizeMedium = 5;
constexpr int kFontSizeLarger = 9;
constexpr int kFontSizeSmaller = 10;
constexpr int kMaxComponent = 255;
constexpr int kMaxPercent = 100;

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool IsAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
bool IsQuote(wchar_t c) { return c == L'"' || c == L'\''; }

bool StartsWith(EPKRange range, const wchar_t* prefix)
{
    const wchar_t* p = range.begin;
    for (; *prefix != 0; ++prefix, ++p) {
        if (p == range.end || *p != *prefix)
            return false;
    }
    return true;
}

// The leading number of [begin, end): the engine's decimal reader on a
// terminated copy, so it never reads past the range.
double RangeToDouble(const wchar_t* begin, const wchar_t* end)
{
    constexpr size_t kInline = 64;
    const size_t count = static_cast<size_t>(end - begin);
    if (count < kInline) {
        wchar_t buffer[kInline];
        std::wmemcpy(buffer, begin, count);
        buffer[count] = 0;
        return WideToDouble(buffer);
    }
    const std::wstring copy(begin, end);
    return WideToDouble(copy.c_str());
}

// One component of rgb(): an integer or a percentage, clamped. False when it
// is not a number.
bool ParseComponent(EPKRange item, int& component)
{
    if (!EPKTrimRange(item))
        return false;
    const bool percent = item.end[-1] == L'%' && item.end - item.begin > 1;
    const wchar_t* end = percent ? item.end - 1 : item.end;
    const wchar_t* p = item.begin;
    if (p != end && (*p == L'-' || *p == L'+'))
        ++p;
    const wchar_t* digits = p;
    while (p != end && IsDigit(*p))
        ++p;
    // Digits on one side of the point are enough: "5." and ".5" pass, while "." or a bare sign
    // leaves this false.
    bool any = p != digits;
    if (p != end && *p == L'.') {
        const wchar_t* fraction = ++p;
        while (p != end && IsDigit(*p))
            ++p;
        any = any || p != fraction;
    }
    if (!any || p != end)
        return false;
    const double value = RangeToDouble(item.begin, end);
    if (percent) {
        const int share = static_cast<int>(std::fmin(std::fmax(value, 0.0), double(kMaxPercent)));
        // Whole percents map onto 0 to 255 in integers: 100% gives 100 * 256 / 100 - 1 = 255, 50%
        // gives 127 and 1% gives 1. Zero has its own case because the formula would give -1.
        component = share == 0 ? 0 : share * 256 / 100 - 1;
    } else {
        component = static_cast<int>(std::fmin(std::fmax(value, 0.0), double(kMaxComponent)));
    }
    return true;
}

// Works on the whole "rgb(r,g,b)" text: after the split the first item still carries "rgb(" and
// the last one the ")", as in "rgb(10", "20" and "30)". Both are cut off in place before the
// components are read.
bool ParseRgbFunction(EPKRange range, EPKColor& color)
{
    std::vector<EPKRange> items;
    // Commas split even inside the parentheses: they are the components'.
    SplitCssList(range, L',', false, items);
    if (items.size() != 3 || !StartsWith(items[0], L"rgb("))
        return false;
    EPKRange& first = items[0];
    EPKRange& last = items[2];
    if (last.end - last.begin < 2 || last.end[-1] != L')')
        return false;
    first.begin += 4;
    last.end -= 1;
    int components[3];
    for (int i = 0; i < 3; ++i) {
        if (!ParseComponent(items[static_cast<size_t>(i)], components[i]))
            return false;
    }
    color.Red = components[0];
    color.Green = components[1];
    color.Blue = components[2];
    color.Kind = EPKColorKind::kRgb;
    return true;
}

} // namespace

void SplitCssList(EPKRange range, wchar_t separator, bool skipParentheses, std::vector<EPKRange>& items)
{
    items.clear();
    if (range.IsEmpty())
        return;
    auto emit = [&](const wchar_t* begin, const wchar_t* end) {
        EPKRange item{begin, end};
        if (EPKTrimRange(item))
            items.push_back(item);
    };
    const wchar_t* start = range.begin;
    for (const wchar_t* p = range.begin; p != range.end; ++p) {
        if (skipParentheses && *p == L'(') {
            // Stops on the ")" itself, or on the last character when the bracket is never closed,
            // so the loop's own ++p lands at most on range.end and cannot step over it.
            while (p + 1 != range.end && *p != L')')
                ++p;
            continue;
        }
        // A space separator stands for every CSS white space, so values
        // broken over lines split the same.
        const bool separates = separator == L' ' ? EPKIsCssSpace(*p) : *p == separator;
        // A separator at the start of an item does not split, except at the very beginning of the
        // range. For "a,,b" the first comma emits "a"; the second sits at start and is kept,
        // giving ",b". A leading comma emits an empty item, which the trim discards.
        if (!separates || (p == start && p != range.begin))
            continue;
        emit(start, p);
        start = p + 1;
    }
    emit(start, range.end);
}

bool RangeToString(EPKRange range, CWideString& out)
{
    if (range.IsEmpty())
        return false;
    const size_t count = static_cast<size_t>(range.end - range.begin);
    wchar_t* buffer = out.Allocate(static_cast<uint32_t>(count));
    if (buffer == nullptr)
        return false;
    std::wmemcpy(buffer, range.begin, count);
    return true;
}

bool ParseCssLength(EPKRange range, EPKLength& length)
{
    if (range.IsEmpty())
        return false;
    const wchar_t* p = range.begin;
    if (*p == L'-')
        ++p;
    if (p != range.end && *p == L'.')
        ++p;
    if (p == range.end || !IsDigit(*p))
        return false;
    // Scans back from the end; the digit required above stops it, so some number text is always
    // left in front of the unit. "1.5em" divides into "1.5" and "em", "50%" into "50" and "%".
    const wchar_t* unit = range.end;
    while (unit != range.begin && (IsAsciiLetter(unit[-1]) || unit[-1] == L'%'))
        --unit;
    int id = EPKUnit::kNumber;
    const CEPKVocabulary* vocabulary = EPKGetVocabulary();
    // Without a suffix the lookup is skipped. The id is set again after a failed lookup, so it
    // does not depend on what that call left in it.
    if (unit != range.end && vocabulary != nullptr && !vocabulary->FindValue(EPKValueMap::kUnit, {unit, range.end}, id))
        id = EPKUnit::kNumber;
    length.Unit = id;
    length.Value = RangeToDouble(range.begin, unit);
    return true;
}

bool ParseCssColor(EPKRange range, EPKColor& color)
{
    if (range.IsEmpty())
        return false;
    color.Kind = EPKColorKind::kUnset;
    const CEPKVocabulary* vocabulary = EPKGetVocabulary();
    EPKArgb named;
    if (vocabulary != nullptr && vocabulary->FindColor(range, named)) {
        color.Kind = EPKColorKind::kRgb;
        color.Alpha = named.alpha;
        color.Red = named.red;
        color.Green = named.green;
        color.Blue = named.blue;
        return true;
    }
    const ptrdiff_t count = range.end - range.begin;
    if (*range.begin == L'#') {
        int digits[6];
        if (count != 4 && count != 7)
            return false;
        for (ptrdiff_t i = 1; i < count; ++i) {
            if (!IsHexDigit(range.begin[i]))
                return false;
            digits[i - 1] = HexDigitValue(range.begin[i]);
        }
        if (count == 4) {
            // One digit stands for itself doubled, and d * 17 equals d * 16 + d: "#f80" gives 255,
            // 136 and 0, the same as "#ff8800".
            color.Red = digits[0] * 17;
            color.Green = digits[1] * 17;
            color.Blue = digits[2] * 17;
        } else {
            color.Red = digits[0] * 16 + digits[1];
            color.Green = digits[2] * 16 + digits[3];
            color.Blue = digits[4] * 16 + digits[5];
        }
        color.Kind = EPKColorKind::kRgb;
        color.Alpha = 255;
        return true;
    }
    // The shortest complete form, "rgb(0,0,0)", has 10 characters.
    if (count >= 10 && (StartsWith(range, L"rgb(") || StartsWith(range, L"rgba(")))
        return ParseRgbFunction(range, color);
    return false;
}

bool ParseFontSize(EPKRange range, EPKLength& size, double step)
{
    const CEPKVocabulary* vocabulary = EPKGetVocabulary();
    int id = 0;
    if (!range.IsEmpty() && vocabulary != nullptr && vocabulary->FindValue(EPKValueMap::kFontSize, range, id)) {
        // Absolute keywords become a power of step counted from id 5: at the default step id 5
        // gives 1, id 7 gives 1.2 * 1.2 = 1.44 and id 4 gives 1 / 1.2, about 0.83. The two
        // relative keywords are scaled in em instead.
        if (id == kFontSizeLarger)
            size = {EPKUnit::kEm, step};
        else if (id == kFontSizeSmaller)
            size = {EPKUnit::kEm, 1 / step};
        else
            size = {EPKUnit::kBaseMultiple, std::pow(step, id - kFontSizeMedium)};
        return true;
    }
    return ParseCssLength(range, size);
}

bool ParseFontFamilyList(EPKRange range, std::vector<CWideString>& families)
{
    if (range.begin == nullptr || range.end == nullptr || range.end < range.begin)
        return false;
    families.clear();
    std::vector<EPKRange> items;
    SplitCssList(range, L',', true, items);
    for (EPKRange item : items) {
        // A name is written in either kind of quotes; they are not part of it.
        while (item.begin != item.end && IsQuote(*item.begin))
            ++item.begin;
        while (item.end != item.begin && IsQuote(item.end[-1]))
            --item.end;
        // A doubled comma leaves its second comma on the next item, as "a,,b" splits into "a" and
        // ",b"; it is taken off here.
        while (item.begin != item.end && *item.begin == L',')
            ++item.begin;
        while (item.end != item.begin && item.end[-1] == L',')
            --item.end;
        // An item that was nothing but quotes or commas is empty by now; RangeToString refuses it,
        // so no nameless family is added.
        CWideString name;
        if (RangeToString(item, name))
            families.push_back(std::move(name));
    }
    return true;
}

void ResolveCssUrls(IEPKStyleHost* host, const wchar_t* basePath, const CWideString& text,
                    std::vector<CWideString>& paths, std::vector<EPKManifestItem*>& items, int mediaKind)
{
    paths.clear();
    items.clear();
    const wchar_t* p = text.GetString();
    for (;;) {
        const wchar_t* open = std::wcsstr(p, L"url(");
        const wchar_t* close = std::wcschr(p, L')');
        if (open == nullptr || close == nullptr || close < open)
            break;
        const wchar_t* begin = open + 4;
        const wchar_t* end = close;
        // A url is written bare or in either kind of quotes.
        while (begin != end && (IsQuote(*begin) || *begin == L' '))
            ++begin;
        while (end != begin && (IsQuote(end[-1]) || end[-1] == L' '))
            --end;
        // Moves on before the empty check, because the continue for "url()" would otherwise find
        // the same reference again and never end.
        p = close + 1;
        if (begin == end)
            continue;
        const std::wstring reference(begin, end);
        CWideString path;
        ResolveHref(path, reference.c_str(), basePath);
        if (!path.IsEmpty())
            paths.push_back(std::move(path));
    }
    if (host == nullptr)
        return;
    // A path the host has no item for is left out, so items may be shorter than paths and the two
    // must not be matched by index.
    for (const CWideString& path : paths) {
        EPKManifestItem* item = host->FindOrAddResource(path, mediaKind);
        if (item != nullptr)
            items.push_back(item);
    }
}

bool ParseCssImage(IEPKStyleHost* host, const wchar_t* basePath, EPKRange range, CWideString& path,
                   EPKManifestItem*& item)
{
    CWideString text;
    if (!RangeToString(range, text))
        return false;
    std::vector<CWideString> paths;
    std::vector<EPKManifestItem*> items;
    ResolveCssUrls(host, basePath, text, paths, items, EPKMediaKind::kImage);
    if (!items.empty()) {
        // The path comes from the item, not from paths.front(): when the first url has no item,
        // the first item found belongs to a later url.
        path = items.front()->href;
        item = items.front();
        return true;
    }
    if (!paths.empty()) {
        path = paths.front();
        return true;
    }
    return false;
}
