/*
 * Rebuilds paragraphs from the text and pictures of fixed pages, reading only as many pages as a
 * request needs. EnsureParagraph goes on from the next unread page until the wanted index exists.
 * ProcessPage feeds a page's nodes to a builder, which groups fragments into lines, moves pictures
 * next to their nearest neighbours, marks paragraph breaks and appends the finished paragraphs.
 * Each page has its own builder, so no paragraph runs across a page end. Styles are shared by the
 * whole story and found again by a key made from font and colour. Start must come first, since it
 * fetches the style table and makes the style builder.
 */
#include "Engine/VELM/Structure/DerivedStory.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>
#include <utility>

#include "Engine/Base/TextHelpers.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/PageHolder.h"
#include "Engine/VELM/Document/TextFragment.h"
#include "Engine/VELM/PageContent/DrawParam.h"
#include "Engine/VELM/PageContent/Fonts/Font.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/Units/TextUnit.h"
#include "Engine/VELM/Structure/HtmlItem.h"
#include "Engine/VELM/Structure/PieceStyle.h"
#include "Engine/VELM/Structure/StructureDoc.h"
#include "Engine/VELM/Structure/StyleTable.h"

namespace {

// Sizes this close read as one size.
constexpr double kDerivedStorySizeTolerance = 1e-4;
// Lines whose dominant sizes differ by more than this start a paragraph.
constexpr double kSizeBreak = 0.95;
// A line reaching this many line heights past the end of the line before
// shows that the line before ended its paragraph short.
constexpr double kShortLineFactor = 3.0;
// Distances from an image to the records around it; farther counts as none.
constexpr double kNoNeighbour = 1000000.0;
constexpr double kLeftWeight = 0.01;
constexpr int kPlacedFlag = 1;
// The default style's font size.
constexpr double kDefaultFontSize = 12.0;

// The order is alpha, red, green, blue. A missing draw parameter or fill colour gives opaque
// black, so such text compares equal to text explicitly filled black.
void ColorOf(const CXEKDrawParam* drawParam, int32_t out[4])
{
    out[0] = 255;
    out[1] = out[2] = out[3] = 0;
    const CColorValue* color = drawParam != nullptr ? drawParam->GetFillColor() : nullptr;
    if (color == nullptr)
        return;
    int a = 255, r = 0, g = 0, b = 0;
    color->GetARGB(&a, &r, &g, &b);
    out[0] = a;
    out[1] = r;
    out[2] = g;
    out[3] = b;
}

// The style flags of a font description, as the font manager hands them
// out: 1 bold, 2 italic; 16 and 18 are the simulated forms of 1 and 3.
bool IsBoldFlags(int32_t flags) { return flags == 1 || flags == 3 || flags == 16 || flags == 18; }
bool IsItalicFlags(int32_t flags) { return flags == 2 || flags == 3 || flags == 18; }

// A style added to the table for the look; null when it cannot be added.
CXEKPieceStyle* AppendLookStyle(CXEKStyleTable* table, const XEKDerivedStyleKey& key)
{
    CXEKPieceStyle* style = nullptr;
    if (table == nullptr || table->AppendStyle(&style) != EngineResult::kOk || style == nullptr)
        return nullptr;
    XEKPieceStyleFont font;
    font.name = key.hasName ? key.name.c_str() : L"";
    font.encoding = L"";
    font.size = key.hasFont ? key.size : kDefaultFontSize;
    font.weight = key.hasFont && IsBoldFlags(key.styleFlags) ? 1 : 0;
    font.style = key.hasFont && IsItalicFlags(key.styleFlags) ? 1 : 0;
    // A style that already has a font gets it replaced at index 0; otherwise the font is added, so
    // the look's font is not put behind another one.
    const int fontSet = style->GetFontCount() > 0 ? style->SetFont(0, font) : style->AddFont(font);
    if (fontSet != EngineResult::kOk)
        return nullptr;
    // A key without a font is the default look. Its style keeps the text settings it was created
    // with.
    if (key.hasFont) {
        XEKPieceStyleText text;
        text.alpha = key.color[0];
        text.red = key.color[1];
        text.green = key.color[2];
        text.blue = key.color[3];
        text.align = 0;
        text.indent = 2.0;
        text.lineGap = 1.0;
        text.paraSpacing = 0.0;
        style->SetText(text);
    }
    return style;
}

// What a line record counts of the looks of its text objects: up to three
// fonts by weight, the rest summed until one of them outweighs the lightest.
struct LookEntry {
    const XEKFontRequest* key = nullptr;
    const CXEKDrawParam* value = nullptr;
    int64_t weight = 0;
};

// One line of text or one picture; a record with an image never counts as text. The box is the
// union of its fragments' boxes, or the picture's own box. paragraphBreak is set by MarkBreaks and
// means that a new paragraph starts with this line.
struct LineRecord {
    int kind = kXEKKindText;
    CDoubleRect box;
    int32_t rotation = 0;
    std::unique_ptr<CXEKHtmlImage> image;
    std::vector<std::unique_ptr<CXEKTextFragment>> fragments;
    bool paragraphBreak = false;
    LookEntry looks[3];
    int lookCount = 0;
    int64_t overflow = 0;
    int dominant = -1;
    bool dominantKnown = false;
    int flags = 0;
    // (fragments reached, text object) for every text object whose
    // fragments end in this record.
    std::vector<std::pair<size_t, const CXEKPageObject*>> boundaries;

    bool IsText() const { return image == nullptr && !fragments.empty(); }

    // A font already held gains weight and keeps its first draw parameter. Once three are held,
    // newcomers add to overflow: with weights 10, 6 and 4, a newcomer of 3 changes nothing, and
    // one of 2 then brings overflow to 5, which beats 4. The last newcomer takes that slot with
    // its own weight of 2, and overflow starts again at 0.
    void AddLook(const XEKFontRequest* key, int64_t weight, const CXEKDrawParam* value)
    {
        if (key == nullptr)
            return;
        for (int i = 0; i < lookCount; ++i) {
            if (looks[i].key->key == key->key) {
                looks[i].weight += weight;
                return;
            }
        }
        if (lookCount < 3) {
            looks[lookCount++] = {key, value, weight};
            return;
        }
        overflow += weight;
        int lightest = 0;
        for (int i = 1; i < 3; ++i)
            if (looks[i].weight < looks[lightest].weight)
                lightest = i;
        if (looks[lightest].weight < overflow) {
            looks[lightest] = {key, value, weight};
            overflow = 0;
        }
    }

    // The answer is worked out once and kept, so looks added after the first call are not
    // considered. The earlier look wins a tie, and -1 means the record has none.
    int Dominant()
    {
        if (!dominantKnown) {
            dominantKnown = true;
            for (int i = 0; i < lookCount; ++i)
                if (dominant < 0 || looks[i].weight > looks[dominant].weight)
                    dominant = i;
        }
        return dominant;
    }
    const XEKFontRequest* DominantKey() { return Dominant() >= 0 ? looks[dominant].key : nullptr; }
    const CXEKDrawParam* DominantValue() { return Dominant() >= 0 ? looks[dominant].value : nullptr; }
};

// Units that stand in the derived story as pictures: everything drawn that
// is not text.
bool IsPictureUnit(int kind)
{
    static constexpr int kPictures[] = {kXEKKindPath,      kXEKKindImage,   kXEKKindAudio,   kXEKKindVideo,
                                        kXEKKindComposite, kXEKKindShading, kXEKKindPattern, kXEKKindTable};
    return std::find(std::begin(kPictures), std::end(kPictures), kind) != std::end(kPictures);
}

bool HorizontalClass(int32_t rotation) { return rotation == 0 || rotation == 180; }

double LineHeight(const LineRecord& r)
{
    // For lines read upwards or downwards, the thickness of the line is the width of its box.
    return HorizontalClass(r.rotation) ? r.box.bottom - r.box.top : r.box.right - r.box.left;
}

// How far the later line runs past the end of the earlier one, along the
// reading direction.
double Reach(const LineRecord& earlier, const LineRecord& later)
{
    // The end of a line is its left edge at 180 degrees, its bottom at 90, its top at 270 and its
    // right edge otherwise. The result is negative when the later line stops short of the earlier
    // one.
    switch (later.rotation) {
    case 180:
        return earlier.box.left - later.box.left;
    case 90:
        return later.box.bottom - earlier.box.bottom;
    case 270:
        return earlier.box.top - later.box.top;
    default:
        return later.box.right - earlier.box.right;
    }
}

// Tests whether a paragraph starts at the later line. If the earlier line ends at 300 and the
// later, 12 high, at 500, the reach of 200 exceeds 3 * 12 = 36 and the paragraph breaks. Dominant
// sizes 12 and 13 break as well, while 12 and 12.9 do not.
bool BreaksBefore(LineRecord& earlier, LineRecord& later)
{
    if (HorizontalClass(earlier.rotation) != HorizontalClass(later.rotation))
        return true;
    if (Reach(earlier, later) > kShortLineFactor * LineHeight(later))
        return true;
    const XEKFontRequest* a = earlier.DominantKey();
    const XEKFontRequest* b = later.DominantKey();
    if (a != nullptr && b != nullptr && std::fabs(a->size - b->size) > kSizeBreak)
        return true;
    const CXEKDrawParam* pa = earlier.DominantValue();
    const CXEKDrawParam* pb = later.DominantValue();
    if (pa != nullptr && pb != nullptr) {
        int32_t ca[4], cb[4];
        ColorOf(pa, ca);
        ColorOf(pb, cb);
        if (!std::equal(ca, ca + 4, cb))
            return true;
    }
    // Two lines that both lack a look stay together; a line with a look and one without are
    // parted.
    return (earlier.Dominant() < 0 || later.Dominant() < 0) && a != b;
}

// The lines and pictures of one page, turned into paragraphs.
class CXEKPageTextBuilder {
public:
    CXEKPageTextBuilder(std::vector<std::unique_ptr<CXEKDerivedParagraph>>& paragraphs,
                        CXEKDerivedStyleBuilder* styles, int32_t pageID)
        : m_paragraphs(paragraphs), m_styles(styles), m_pageID(pageID)
    {
    }

    void AddText(const CXEKPageObject* object, const CXEKTextUnit* unit);
    // A picture of a page object or of a block reflowed as one.
    void AddImage(std::unique_ptr<CXEKHtmlImage> image, int kind, const CDoubleRect& box);
    // 0, or 8 when memory runs out (the page's paragraphs so far stay).
    int Emit();

private:
    LineRecord* NewLine(std::unique_ptr<CXEKTextFragment> fragment, const CXEKPageObject* object,
                        const CXEKTextUnit* unit);
    void PlaceImages();
    void MarkBreaks();
    void AddTextRuns(CXEKDerivedParagraph& paragraph, LineRecord& record);

    std::vector<std::unique_ptr<CXEKDerivedParagraph>>& m_paragraphs;
    CXEKDerivedStyleBuilder* m_styles;
    // Records are held by pointer, so m_current stays valid when the vector grows.
    std::vector<std::unique_ptr<LineRecord>> m_records;
    LineRecord* m_current = nullptr;
    int32_t m_pageID;
    // Points at a fragment owned by one of the records, so it must be cleared when that record's
    // fragments are freed.
    CXEKTextFragment* m_last = nullptr;
    // The look of the open paragraph, taken from its first text line and used for the style of its
    // other lines too.
    const XEKFontRequest* m_lookFont = nullptr;
    const CXEKDrawParam* m_lookDrawParam = nullptr;
    bool m_lookSet = false;
};

LineRecord* CXEKPageTextBuilder::NewLine(std::unique_ptr<CXEKTextFragment> fragment, const CXEKPageObject* object,
                                         const CXEKTextUnit* unit)
{
    auto record = std::make_unique<LineRecord>();
    record->kind = kXEKKindText;
    record->rotation = fragment->rotation;
    fragment->TransformBox(&record->box);
    // The line takes its look from the unit that opens it, weighted by the number of that unit's
    // text codes.
    record->AddLook(&unit->fontInfo, unit->GetTextCodeCount(), object->GetDrawParam());
    m_last = fragment.get();
    record->fragments.push_back(std::move(fragment));
    m_records.push_back(std::move(record));
    return m_records.back().get();
}

void CXEKPageTextBuilder::AddText(const CXEKPageObject* object, const CXEKTextUnit* unit)
{
    const int32_t rotation = CXEKTextUnit::NormalizeDirection(unit->GetReadDirection());
    for (int n = 0; n < unit->GetTextCodeCount(); ++n) {
        auto fragment = std::make_unique<CXEKTextFragment>(unit, unit->GetTextCode(n), &object->GetCTM(), rotation);
        // Lines are told apart where they are drawn, so objects that only
        // their transforms place apart do not share a line.
        fragment->PlaceOnPage();
        // Pictures leave m_current and m_last alone, so text that follows a picture can still
        // continue the line before it.
        if (m_current == nullptr || m_records.empty() || m_last == nullptr) {
            m_current = NewLine(std::move(fragment), object, unit);
            continue;
        }
        if (m_last->IsOnSameLine(*fragment)) {
            // A shadow or a bold imitation: the same text drawn again.
            if (fragment->IsDuplicateOf(*m_last, true))
                continue;
            // The join needs the previous fragment, so it must come before m_last moves on to the
            // new one.
            m_last->JoinWithSpace(*fragment);
            CDoubleRect box;
            fragment->TransformBox(&box);
            CDoubleRect::Union(m_current->box, m_current->box, box);
            m_last = fragment.get();
            m_current->fragments.push_back(std::move(fragment));
            continue;
        }
        // The fragment before the last is passed along for the hyphen join, or null when the line
        // has only one.
        const auto& line = m_current->fragments;
        const CXEKTextFragment* before = line.size() >= 2 ? line[line.size() - 2].get() : nullptr;
        m_last->JoinHyphenated(before, fragment.get());
        // A boundary marks how far an object's fragments reach. If A puts 3 fragments on a line
        // and B adds 2, the boundaries are (3, A) and (5, B). If C then opens a new line, the old
        // one also gets (5, C), which covers no fragments and yields no run in AddTextRuns.
        m_current->boundaries.emplace_back(m_current->fragments.size(), object);
        m_current = NewLine(std::move(fragment), object, unit);
    }
    if (m_current != nullptr)
        m_current->boundaries.emplace_back(m_current->fragments.size(), object);
}

void CXEKPageTextBuilder::AddImage(std::unique_ptr<CXEKHtmlImage> image, int kind, const CDoubleRect& box)
{
    auto record = std::make_unique<LineRecord>();
    record->kind = kind;
    record->box = box;
    record->image = std::move(image);
    m_records.push_back(std::move(record));
}

// Moves each picture once to the place right after its nearest record, which may be a line or
// another picture. The search starts over after every move because the indices have shifted, and
// the placed flag makes the loop end. A picture without a near neighbour stays where it is.
void CXEKPageTextBuilder::PlaceImages()
{
    for (;;) {
        size_t at = m_records.size();
        for (size_t i = 0; i < m_records.size(); ++i) {
            if (m_records[i]->image != nullptr && (m_records[i]->flags & kPlacedFlag) == 0) {
                at = i;
                break;
            }
        }
        if (at == m_records.size())
            return;
        LineRecord& image = *m_records[at];
        image.flags |= kPlacedFlag;
        double best = kNoNeighbour;
        size_t nearest = m_records.size();
        for (size_t j = 0; j < m_records.size(); ++j) {
            if (j == at)
                continue;
            const CDoubleRect& other = m_records[j]->box;
            // The difference of the tops decides, and the left edges count for a hundredth. For a
            // picture at top 280, a record at top 300 and 50 to the side scores 20.5 and beats one
            // at top 100 straight above, which scores 180.
            const double d = std::fabs(other.top - image.box.top) + kLeftWeight * std::fabs(other.left - image.box.left);
            if (d < best) {
                best = d;
                nearest = j;
            }
        }
        if (nearest == m_records.size())
            continue;
        std::unique_ptr<LineRecord> moved = std::move(m_records[at]);
        m_records.erase(m_records.begin() + static_cast<std::ptrdiff_t>(at));
        // Erasing the picture shifts the later records down by one. With the picture at 1 and its
        // neighbour at 4, the neighbour moves to 3 and the picture goes in at 4; with the picture
        // at 4 and the neighbour at 1, it goes in at 2.
        const size_t after = nearest > at ? nearest : nearest + 1;
        m_records.insert(m_records.begin() + static_cast<std::ptrdiff_t>(after), std::move(moved));
    }
}

void CXEKPageTextBuilder::MarkBreaks()
{
    LineRecord* previous = nullptr;
    for (auto& record : m_records) {
        // Pictures are passed over, so the lines above and below one are compared directly and it
        // does not split a paragraph by itself.
        if (!record->IsText())
            continue;
        if (previous != nullptr && BreaksBefore(*previous, *record))
            record->paragraphBreak = true;
        previous = record.get();
    }
}

// Makes one text item for each boundary that covers any text, so every run can be traced to its
// page object. The runs of a line share the line's box, so a hit in that box finds the first of
// them.
void CXEKPageTextBuilder::AddTextRuns(CXEKDerivedParagraph& paragraph, LineRecord& record)
{
    CXEKPieceStyle* style = m_styles != nullptr ? m_styles->GetStyle(m_lookFont, m_lookDrawParam, true) : nullptr;
    size_t from = 0;
    for (const auto& [reached, object] : record.boundaries) {
        std::wstring text;
        for (size_t i = from; i < reached && i < record.fragments.size(); ++i)
            text += record.fragments[i]->text;
        from = std::max(from, reached);
        XEKRemoveLineBreaks(text);
        XEKExpandLigatures(text);
        if (text.empty())
            continue;
        // The text is cleaned and tested for emptiness before the item is made, so no run without
        // text enters the paragraph.
        auto* item = new CXEKHtmlText(text.c_str(), 0, 0);
        item->style = style;
        item->placement = kXEKPlaceParagraph;
        item->alignment = 0;
        // The item is filled in before AddRun, which takes it over and may destroy it.
        item->SetAttributesFromObject(m_pageID, object);
        paragraph.AddRun(item, m_pageID, record.box);
    }
    // The text now lives in the items. m_last may point into these fragments, so it is cleared
    // with them.
    record.fragments.clear();
    m_last = nullptr;
}

// Breaks must be marked before the loop, because AddTextRuns empties a line's fragments and IsText
// would then be false. An open paragraph is finished when the next break comes or the page ends.
int CXEKPageTextBuilder::Emit()
{
    PlaceImages();
    MarkBreaks();
    std::unique_ptr<CXEKDerivedParagraph> open;
    auto close = [this, &open] {
        if (open == nullptr)
            return;
        open->Finish();
        m_paragraphs.push_back(std::move(open));
    };
    for (auto& record : m_records) {
        bool start = false;
        if (open == nullptr || record->paragraphBreak) {
            close();
            open.reset(new (std::nothrow) CXEKDerivedParagraph());
            if (open == nullptr)
                return EngineResult::kOutOfMemory;
            start = true;
        }
        if (record->image != nullptr) {
            // AddRun destroys the image itself when it fails, so releasing it here leaks nothing.
            if (open->AddRun(record->image.release(), m_pageID, record->box) != EngineResult::kOk)
                return EngineResult::kOutOfMemory;
            continue;
        }
        if (record->fragments.empty())
            continue;
        // A picture can open the page's first paragraph without bringing a look. m_lookSet is then
        // still false, and the first text line after it supplies the look.
        if (start || !m_lookSet) {
            m_lookFont = record->DominantKey();
            m_lookDrawParam = record->DominantValue();
            m_lookSet = true;
        }
        AddTextRuns(*open, *record);
    }
    close();
    return EngineResult::kOk;
}

} // namespace

// Turns a size into a whole number of tolerance steps: 12.0 and 12.00004 both give 120000. The
// limits keep llround within the range of int64_t, and NaN gets a value of its own so that it
// still sorts consistently.
int64_t XEKDerivedStyleKey::SizeStep(double size)
{
    if (std::isnan(size))
        return INT64_MIN;
    const double steps = size / kDerivedStorySizeTolerance;
    if (steps >= 9.0e18)
        return INT64_MAX;
    if (steps <= -9.0e18)
        return INT64_MIN + 1;
    return std::llround(steps);
}

// Without a font only the colour is filled in, and the comparison ignores it. A null font name is
// kept apart from an empty one by hasName.
XEKDerivedStyleKey XEKDerivedStyleKey::Make(const XEKFontRequest* font, const CXEKDrawParam* drawParam)
{
    XEKDerivedStyleKey key;
    ColorOf(drawParam, key.color);
    if (font == nullptr)
        return key;
    key.hasFont = true;
    key.fontID = font->key;
    key.hasName = font->name != nullptr;
    if (key.hasName)
        key.name = font->name;
    key.styleFlags = font->style;
    key.option = font->encoding;
    key.size = font->size;
    key.sizeStep = SizeStep(font->size);
    return key;
}

// Sizes are compared by step because a plain tolerance test is not transitive: 12.0 matches
// 12.00008, which matches 12.00016, but the ends do not match, and a map needs a strict weak
// order. Keys without a font come first and are all equal. fontID takes no part, so fonts that
// agree in everything else share a style.
bool XEKDerivedStyleKeyLess::operator()(const XEKDerivedStyleKey& a, const XEKDerivedStyleKey& b) const
{
    if (a.hasFont != b.hasFont)
        return !a.hasFont;
    if (!a.hasFont)
        return false;
    if (!std::equal(a.color, a.color + 4, b.color))
        return std::lexicographical_compare(a.color, a.color + 4, b.color, b.color + 4);
    if (a.sizeStep != b.sizeStep)
        return a.sizeStep < b.sizeStep;
    if (a.styleFlags != b.styleFlags)
        return a.styleFlags < b.styleFlags;
    if (a.option != b.option)
        return a.option < b.option;
    if (a.hasName != b.hasName)
        return !a.hasName;
    return a.name < b.name;
}

CXEKDerivedStyleBuilder::CXEKDerivedStyleBuilder(CXEKStyleTable* table) : m_table(table) { MakeDefault(); }

void CXEKDerivedStyleBuilder::MakeDefault()
{
    m_default = XEKDerivedStyleKey();
    m_default.style = AppendLookStyle(m_table, m_default);
    m_hasDefault = m_default.style != nullptr;
}

void CXEKDerivedStyleBuilder::Reset()
{
    // The map holds bare pointers to styles of the table, so it must be emptied when the table is.
    m_keys.clear();
    // The styles went with the table's contents; a default kept from before
    // would point at a freed style.
    MakeDefault();
}

// Finds the style for a look or, with create set, adds one to the table. Without a table or font,
// for an unknown look without create, or when adding fails, the caller gets the default style.
CXEKPieceStyle* CXEKDerivedStyleBuilder::GetStyle(const XEKFontRequest* font, const CXEKDrawParam* drawParam,
                                                  bool create)
{
    if (m_table == nullptr || font == nullptr)
        return GetDefaultStyle();
    XEKDerivedStyleKey key = XEKDerivedStyleKey::Make(font, drawParam);
    const auto found = m_keys.find(key);
    if (found != m_keys.end())
        return found->second;
    if (!create)
        return GetDefaultStyle();
    CXEKPieceStyle* style = AppendLookStyle(m_table, key);
    if (style == nullptr)
        return GetDefaultStyle();
    key.style = style;
    try {
        m_keys.emplace(std::move(key), style);
    } catch (const std::bad_alloc&) {
        // The style stays in the table unused; the next request tries again.
    }
    return style;
}

CXEKDerivedStory::~CXEKDerivedStory() = default;

int CXEKDerivedStory::Start(CXEKStructureDoc* doc)
{
    if (doc == nullptr)
        return EngineResult::kInvalidArgument;
    m_owner = doc;
    // Starting again drops the earlier paragraphs, and pages are read from 1 once more.
    m_paragraphs.clear();
    m_done = false;
    m_nextPage = 1;
    m_styleTable = doc->GetStyleTableObject();
    m_builder.reset(new (std::nothrow) CXEKDerivedStyleBuilder(m_styleTable));
    return m_builder != nullptr ? EngineResult::kOk : EngineResult::kOutOfMemory;
}

int CXEKDerivedStory::Reset()
{
    if (m_owner == nullptr)
        return kNoOwner;
    if (m_builder == nullptr)
        return kNoBuilder;
    m_paragraphs.clear();
    // This appends a new default style to the table, so the table's old contents must already be
    // gone.
    m_builder->Reset();
    m_done = false;
    m_nextPage = 1;
    return EngineResult::kOk;
}

CXEKDerivedParagraph* CXEKDerivedStory::GetParagraph(uint32_t index)
{
    return index < m_paragraphs.size() ? m_paragraphs[index].get() : nullptr;
}

// No paragraph reaches index UINT32_MAX, so the walk goes on through the last page and ends with
// kPastTheEnd. m_done tells that normal end from a page that failed, whose code is returned.
int CXEKDerivedStory::EnsureLoaded(CXEKPageHolder* pages)
{
    const int result = EnsureParagraph(UINT32_MAX, pages);
    return m_done ? EngineResult::kOk : result;
}

// Reads whole pages until the index exists. If pages 1 to 3 give 3, 0 and 4 paragraphs, asking for
// index 4 reads all three and leaves page 4 for later. Paragraphs already made are answered
// without needing the page holder.
int CXEKDerivedStory::EnsureParagraph(uint32_t index, CXEKPageHolder* pages)
{
    if (index < m_paragraphs.size())
        return EngineResult::kOk;
    if (pages == nullptr || pages->GetDoc() == nullptr)
        return kNoPages;
    if (m_done)
        return kPastTheEnd;
    const uint32_t pageCount = pages->GetDoc()->GetPageCountValue();
    while (index >= m_paragraphs.size() && !m_done) {
        // The page number is unsigned and starts at 1, so 0 can only mean that it wrapped around.
        if (m_nextPage == 0 || m_nextPage > pageCount) {
            m_done = true;
            break;
        }
        const int processed = ProcessPage(pages, m_nextPage);
        if (processed != EngineResult::kOk)
            return processed;
        ++m_nextPage;
    }
    return index < m_paragraphs.size() ? EngineResult::kOk : kPastTheEnd;
}

int CXEKDerivedStory::ProcessPage(CXEKPageHolder* pages, uint32_t index)
{
    int32_t pageID = 0;
    CXEKPage* page = pages->GetPageByIndex(index, &pageID);
    if (page == nullptr) {
        // A page that cannot be read gives no paragraphs; the pages after
        // it still do.
        return EngineResult::kOk;
    }
    try {
        std::vector<CXEKNode*> items;
        if (CXEKPageContent* content = page->GetContent()) {
            // Layers and blocks are taken in their stored order, which is the order in which text
            // is later joined into lines.
            for (int l = 0; l < content->GetLayerCount(); ++l) {
                CXEKLayer* layer = content->GetLayer(l);
                for (int b = 0; layer != nullptr && b < layer->GetBlockCount(); ++b)
                    if (CXEKPageBlock* block = layer->GetBlock(b))
                        block->CollectReflowItems(items, 0);
            }
        }
        // The builder keeps bare pointers to the page's units and draw parameters, so it lives
        // only for this call.
        CXEKPageTextBuilder builder(m_paragraphs, m_builder.get(), pageID);
        for (CXEKNode* node : items) {
            if (auto* object = dynamic_cast<CXEKPageObject*>(node)) {
                const CXEKGraphicUnit* unit = object->GetUnit();
                if (unit == nullptr)
                    continue;
                const int kind = unit->GetKind();
                if (kind == kXEKKindText) {
                    builder.AddText(object, static_cast<const CXEKTextUnit*>(unit));
                    continue;
                }
                // Kinds that are neither text nor in the picture list leave no trace in the story.
                if (!IsPictureUnit(kind))
                    continue;
                auto image = std::make_unique<CXEKHtmlImage>(pageID, object);
                image->placement = kXEKPlaceParagraph;
                image->alignment = 2;
                // A block reflowed as one becomes a single picture placed by its bounding box, and
                // other nodes are ignored.
                builder.AddImage(std::move(image), kind, object->GetBoundary());
            } else if (auto* block = dynamic_cast<CXEKPageBlock*>(node);
                       block != nullptr && block->flag == CXEKPageBlock::kReflowAsBlock) {
                auto image = std::make_unique<CXEKHtmlImage>(pageID, block);
                image->placement = kXEKPlaceParagraph;
                image->alignment = 2;
                CDoubleRect box;
                block->GetBoundingBox(box);
                builder.AddImage(std::move(image), kXEKKindPageBlock, box);
            }
        }
        return builder.Emit();
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
}
