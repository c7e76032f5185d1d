/*
 * Holds widths and vertical metrics per code as ranges, read from bracket-list text and written
 * back in the same form. FinishLoad settles the defaults first; the two list texts are parsed on
 * first need, or at once when the context loads immediately. The lookups, RecodeEntry, the Format
 * methods and Save run that parse before they touch a map, so a null map afterwards means no
 * usable entries and lookups answer with the defaults. Parsing consumes the text, so from then on
 * the maps are what a save is made from.
 */
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/PageContent/Fonts/Font.h"
#include "Engine/VELM/XML/XMLWriter.h"

namespace {

constexpr int kWidthTableFile = EngineResult::LocationFile::kXEKWidthTable;
constexpr int kSaveDefaultWidth = EngineResult::Location(kWidthTableFile, 337);
constexpr int kSaveDefaultVMetrics = EngineResult::Location(kWidthTableFile, 352);
constexpr int kSaveWidths = EngineResult::Location(kWidthTableFile, 363);
constexpr int kSaveVMetrics = EngineResult::Location(kWidthTableFile, 374);

using EngineResult::Propagate;

// Checks only that the item is text, not that it holds digits.
bool IsNumberItem(const CBracketList& item) { return item.GetKind() == CBracketList::kText; }

// A decimal integer item; text that is no number reads as 0, and numbers
// beyond 32 bits are held at the nearest end.
int64_t ItemValue(const CBracketList& item)
{
    const wchar_t* text = item.GetText();
    if (text == nullptr)
        return 0;
    errno = 0;
    const long long value = std::wcstoll(text, nullptr, 10);
    // wcstoll itself stops at the 64-bit ends, so even longer digit strings land in these two
    // clamps.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return value;
}

// Walks the groups of a width or vertical-metric list with N values per
// code: "c [v...]" and "c1 c2 v". False when the list is malformed (the
// caller then keeps no entries).
template <int N, class Put>
bool WalkGroups(const CBracketList& list, Put put)
{
    const int count = list.GetCount();
    int i = 0;
    // With N = 1, "1 [500 600] 10 20 700" gives code 1 the value 500, code 2 the value 600 and
    // codes 10 to 20 the value 700. A list right after the first number marks the bracket form;
    // otherwise the group must be a range.
    while (i < count) {
        const CBracketList& codeItem = list.GetItem(i);
        if (!IsNumberItem(codeItem))
            return false;
        const int64_t first = ItemValue(codeItem);
        if (i + 1 < count && !IsNumberItem(list.GetItem(i + 1))) {
            if (first < 0)
                return false;
            const CBracketList& values = list.GetItem(i + 1);
            // The division drops an incomplete last group: seven numbers with N = 3 make two
            // triples.
            const int n = values.GetCount() / N;
            for (int k = 0; k < n; ++k) {
                int32_t v[N];
                bool numbers = true;
                for (int j = 0; j < N; ++j) {
                    const CBracketList& item = values.GetItem(k * N + j);
                    numbers = numbers && IsNumberItem(item);
                    v[j] = int32_t(ItemValue(item));
                }
                if (!numbers) {
                    // A nested list where a width stands takes its place;
                    // a triple with a list spoils the whole table.
                    if (N == 1)
                        continue;
                    return false;
                }
                // first can be as large as INT_MAX, so the sum is made in 64 bits. A skipped item
                // still advances k, which keeps the later values on their own codes.
                const int64_t code = first + k;
                // Codes rise with k, so no later value of this group could fit either.
                if (code > int64_t(CXEKWidthTable::kMaxCode))
                    break;
                put(uint32_t(code), uint32_t(code), v);
            }
            i += 2;
            continue;
        }
        // The range form reaches up to item i + 1 + N; a list that ends before it is malformed.
        if (i + 1 + N >= count)
            return false;
        int32_t v[N];
        // j = 0 checks the last code, the other rounds the N values.
        for (int j = 0; j <= N; ++j) {
            if (!IsNumberItem(list.GetItem(i + 1 + j)))
                return false;
        }
        const int64_t last = ItemValue(list.GetItem(i + 1));
        for (int j = 0; j < N; ++j)
            v[j] = int32_t(ItemValue(list.GetItem(i + 2 + j)));
        if (first < 0 || last < first)
            return false;
        // A range that starts beyond kMaxCode is passed over without spoiling the list; one that
        // only ends beyond it is cut there.
        if (first <= int64_t(CXEKWidthTable::kMaxCode))
            put(uint32_t(first), uint32_t(std::min<int64_t>(last, CXEKWidthTable::kMaxCode)), v);
        i += 2 + N;
    }
    return true;
}

// Turns the text into a map and consumes it: the text is deleted and its pointer set to null
// whether or not it parses.
template <int N, class Map, class Make>
void ParseList(CWideString*& text, std::unique_ptr<Map>& map, Make make)
{
    if (text == nullptr)
        return;
    CBracketList list;
    const wchar_t* chars = text->GetString();
    // The bracket has to be the very first character; even a leading blank makes the text count as
    // no list.
    if (chars != nullptr && chars[0] == L'[' && list.Parse(0, chars) >= 0 && list.GetKind() == CBracketList::kList) {
        // Entries gather in a map of their own, so a list that breaks off halfway leaves the
        // target as it was instead of half filled.
        auto parsed = std::make_unique<Map>();
        const bool sound = WalkGroups<N>(
            list, [&](uint32_t first, uint32_t last, const int32_t* v) { parsed->Insert(first, last, make(v)); });
        if (sound && !parsed->IsEmpty())
            map = std::move(parsed);
    }
    delete text;
    text = nullptr;
}

void AppendNumber(std::wstring& out, int64_t value)
{
    out += std::to_wstring(value);
}

void AppendValue(std::wstring& out, int32_t value) { AppendNumber(out, value); }

// Same order as the triple ParseVMetrics reads: advance, origin x, origin y.
void AppendValue(std::wstring& out, const XEKVerticalMetric& value)
{
    AppendNumber(out, value.advance);
    out += L' ';
    AppendNumber(out, value.originX);
    out += L' ';
    AppendNumber(out, value.originY);
}

// The run text of a map: consecutive codes of equal value as "c1 c2 v",
// other entries gathered into "c [v1 v2 ...]", each group followed by a
// blank, all inside one pair of brackets.
template <class Value>
void FormatRuns(const CXEKCodeRangeMap<Value>& map, CWideString& text)
{
    // Neighbouring ranges of one value are one stretch.
    struct Stretch {
        uint32_t first, last;
        Value value;
    };
    // Codes 5 and 6 at 300 and code 7 at 400 become the stretches 5 to 6 and 7 alone, and the text
    // "[5 6 300 7 [400] ]".
    std::vector<Stretch> stretches;
    for (const auto& [first, range] : map.GetRanges()) {
        if (!stretches.empty() && stretches.back().last + 1 == first && stretches.back().value == range.value)
            stretches.back().last = range.last;
        else
            stretches.push_back({first, range.last, range.value});
    }
    std::wstring out = L"[";
    std::wstring pending; // the open "c [..." group
    uint32_t pendingNext = 0;
    auto flush = [&] {
        if (!pending.empty()) {
            out += pending;
            out += L"] ";
            pending.clear();
        }
    };
    for (const Stretch& s : stretches) {
        // A bracket group gives its values to consecutive codes, so a gap has to close it.
        if (!pending.empty() && s.first != pendingNext)
            flush();
        if (s.last > s.first) {
            // The open group goes out ahead of the range, which keeps the groups in the order of
            // the stretches.
            flush();
            AppendNumber(out, s.first);
            out += L' ';
            AppendNumber(out, s.last);
            out += L' ';
            AppendValue(out, s.value);
            out += L' ';
            continue;
        }
        if (pending.empty()) {
            AppendNumber(pending, s.first);
            pending += L" [";
        } else {
            pending += L' ';
        }
        AppendValue(pending, s.value);
        pendingNext = s.first + 1;
    }
    flush();
    out += L']';
    text = out.c_str();
}

// A failed step skips the remaining ones, so after an error the element may be left unclosed.
int WriteWidthTableTextElement(CXMLWriter* writer, const wchar_t* name, const CWideString& text, int location)
{
    int result = Propagate(writer->StartElement(name), location);
    if (result == EngineResult::kOk)
        result = Propagate(writer->WriteString(text), location);
    if (result == EngineResult::kOk)
        result = Propagate(writer->EndElement(name), location);
    return result;
}

} // namespace

CXEKWidthTable::~CXEKWidthTable()
{
    delete defaultVMetrics;
    delete widths;
    delete vMetrics;
}

// A default width or default vertical advance below 1 ends the load with kBadSize, before either
// list text is parsed.
int CXEKWidthTable::FinishLoad()
{
    int result = EngineResult::kOk;
    if (defaultWidth < 1)
        result = kBadSize;
    if (result == EngineResult::kOk && defaultVMetrics != nullptr && defaultVMetrics->GetCount() > 1 &&
        IsNumberItem(defaultVMetrics->GetItem(0)) && IsNumberItem(defaultVMetrics->GetItem(1))) {
        // The pair is origin y, then advance. Origin x is not in the text: it is half the default
        // width, so 1000 gives 500.
        defaultOriginY = int32_t(ItemValue(defaultVMetrics->GetItem(0)));
        defaultOriginX = defaultWidth / 2;
        defaultVAdvance = int32_t(ItemValue(defaultVMetrics->GetItem(1)));
        // The values stay after the list goes, so a save writes them back.
        hasDefaultVMetrics = true;
        if (defaultVAdvance < 1)
            result = kBadSize;
    } else if (result == EngineResult::kOk) {
        defaultOriginX = defaultWidth / 2;
    }
    delete defaultVMetrics;
    defaultVMetrics = nullptr;
    if (result != EngineResult::kOk) {
        XEKReportModelError(this, kBadSize);
        return result;
    }
    if (widths == nullptr)
        m_widthsParsed = true;
    if (vMetrics == nullptr)
        m_vMetricsParsed = true;
    if (GetContext() != nullptr && GetContext()->GetLoadImmediately()) {
        ParseWidths();
        ParseVMetrics();
    }
    return EngineResult::kOk;
}

void CXEKWidthTable::ParseWidths()
{
    if (m_widthsParsed)
        return;
    // Set before the parse, so a malformed list is tried once and then counts as having no
    // entries.
    m_widthsParsed = true;
    ParseList<1>(widths, m_widths, [](const int32_t* v) { return v[0]; });
}

void CXEKWidthTable::ParseVMetrics()
{
    if (m_vMetricsParsed)
        return;
    m_vMetricsParsed = true;
    ParseList<3>(vMetrics, m_vMetrics, [](const int32_t* v) { return XEKVerticalMetric{v[0], v[1], v[2]}; });
}

// Table values are thousandths of the size: a width of 500 at size 12 gives 6. The first call may
// parse the list, so a lookup can change the object.
double CXEKWidthTable::GetWidth(uint32_t code, double size)
{
    ParseWidths();
    const int32_t* width = m_widths ? m_widths->Find(code) : nullptr;
    return (width != nullptr ? *width : defaultWidth) * size * 0.001;
}

void CXEKWidthTable::GetVMetrics(uint32_t code, double size, double* advance, double* originX, double* originY)
{
    ParseVMetrics();
    const XEKVerticalMetric* found = m_vMetrics ? m_vMetrics->Find(code) : nullptr;
    // The defaults stand in for the whole triple, not for single parts of it.
    const XEKVerticalMetric metric = found != nullptr ? *found
                                                      : XEKVerticalMetric{defaultVAdvance, defaultOriginX, defaultOriginY};
    if (advance != nullptr)
        *advance = metric.advance * size * 0.001;
    if (originX != nullptr)
        *originX = metric.originX * size * 0.001;
    if (originY != nullptr)
        *originY = metric.originY * size * 0.001;
}

// Moves a code's own width and metric to another code. Each map is handled by itself, and true
// means at least one of them held the old code; a code that lived on the defaults moves nothing.
bool CXEKWidthTable::RecodeEntry(uint32_t oldCode, uint32_t newCode)
{
    ParseWidths();
    ParseVMetrics();
    bool moved = false;
    int32_t width = 0;
    if (m_widths && m_widths->Erase(oldCode, &width)) {
        m_widths->Insert(newCode, newCode, width);
        moved = true;
    }
    XEKVerticalMetric metric;
    if (m_vMetrics && m_vMetrics->Erase(oldCode, &metric)) {
        m_vMetrics->Insert(newCode, newCode, metric);
        moved = true;
    }
    return moved;
}

// Without a map the result is an empty text, not an empty pair of brackets.
void CXEKWidthTable::FormatWidths(CWideString& out)
{
    ParseWidths();
    out = L"";
    if (m_widths)
        FormatRuns(*m_widths, out);
}

void CXEKWidthTable::FormatVMetrics(CWideString& out)
{
    ParseVMetrics();
    out = L"";
    if (m_vMetrics)
        FormatRuns(*m_vMetrics, out);
}

// The attributes are written before the child elements because XML takes them only in the start
// tag. A default width of 1000 is left out.
int CXEKWidthTable::Save(CXMLWriter* writer, int32_t /*profile*/, int32_t /*version*/)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    int result = EngineResult::kOk;
    if (defaultWidth != 1000 && defaultWidth > 0) {
        result = Propagate(writer->StartAttribute(L"DefaultWidth"), kSaveDefaultWidth);
        if (result == EngineResult::kOk)
            result = Propagate(writer->WriteInt(defaultWidth), kSaveDefaultWidth);
        if (result == EngineResult::kOk)
            result = Propagate(writer->EndAttribute(), kSaveDefaultWidth);
        if (result != EngineResult::kOk)
            return result;
    }
    if (hasDefaultVMetrics && defaultVAdvance > 0) {
        // Written in the order FinishLoad reads. Origin x is left out because loading derives it
        // again from the default width.
        const std::wstring pair = L"[" + std::to_wstring(defaultOriginY) + L" " + std::to_wstring(defaultVAdvance) + L"]";
        const CWideString text(pair.c_str());
        result = Propagate(writer->StartAttribute(L"DefaultVMetrics"), kSaveDefaultVMetrics);
        if (result == EngineResult::kOk)
            result = Propagate(writer->WriteString(text), kSaveDefaultVMetrics);
        if (result == EngineResult::kOk)
            result = Propagate(writer->EndAttribute(), kSaveDefaultVMetrics);
        if (result != EngineResult::kOk)
            return result;
    }
    // The element is built from the map, so a text not needed until now is parsed here first.
    ParseWidths();
    if (m_widths) {
        CWideString text;
        FormatRuns(*m_widths, text);
        result = WriteWidthTableTextElement(writer, L"Widths", text, kSaveWidths);
        if (result != EngineResult::kOk)
            return result;
    }
    ParseVMetrics();
    if (m_vMetrics) {
        CWideString text;
        FormatRuns(*m_vMetrics, text);
        result = WriteWidthTableTextElement(writer, L"VMetrics", text, kSaveVMetrics);
    }
    return result;
}
