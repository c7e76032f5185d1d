/*
 * Loads, queries, edits and saves a unit of text: a font, a size, two directions and a linked
 * chain of text runs. During loading the runs sit in textCode and the transforms wait in
 * cgTransform; FinishTextCode turns each run's pieces into plain text, kerning entries and a glyph
 * table, and FinishLoad then moves the runs into the chain and resolves the font. Hit tests and
 * bounds read the box and charEdges that layout leaves on each run, so they depend on a layout
 * having been done. The companion element edits the same fields, marks the unit modified, and
 * writes it as XML in Save.
 */
#include "Engine/VELM/PageContent/Units/TextUnit.h"

#include "Engine/VELM/PageContent/Fonts/FontSubsetter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "Engine/Base/DoubleVector.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/NumberParse.h"
#include "Engine/Base/RWLock.h"
#include "Engine/Base/TextHelpers.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/Diag/IXEKDiagLog.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "Engine/VELM/PageContent/Fonts/FontSubsetter.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "Engine/VELM/XML/XMLWriter.h"
#include "Engine/VELM/XML/XmlText.h"

namespace {

// A group's glyphs handed out as one array: beyond this count the transform
// cannot describe a real glyph run and the copy is refused.
constexpr int32_t kMaxHandedGlyphs = 1 << 20;

// A text item that reads whole as a number; words and nested lists are
// not.
bool IsPlainNumber(const CBracketList& item)
{
    // WideToDouble reports where it stopped: end equal to text means nothing was read, and a
    // character left at end means something trails the number. So "12" passes, while "12a" stops
    // at the letter and fails.
    const wchar_t* text = item.GetKind() == CBracketList::kText ? item.GetText() : nullptr;
    if (text == nullptr || *text == 0)
        return false;
    const wchar_t* end = nullptr;
    WideToDouble(text, &end);
    return end != nullptr && end != text && *end == 0;
}

// The caller must have checked that the index exists and that the item passes IsPlainNumber;
// nothing is checked here.
double ItemDouble(const CBracketList& list, int index) { return WideToDouble(list.GetItem(index).GetText()); }

void DeleteRun(CXEKTextCode* run) { delete run; }

// A stored list's text as it was read or set; formatted from the tree when
// the list has none of its own.
void ListText(const CBracketList& list, CWideString& out)
{
    // Preferring the source text means a list that was not changed goes out with the spelling it
    // came in with, rather than one rebuilt from the tree.
    if (const wchar_t* source = list.GetSourceText())
        out = source;
    else
        FormatBracketList(list, out);
}

} // namespace

// A transform owns its glyph list and its adjustment lists. Whoever replaces either pointer has to
// delete the old list first, as RemapSubsetGlyphs does.
CXEKCGTransform::~CXEKCGTransform()
{
    delete glyphs;
    XEKDeleteOwnedList(advancedPosition);
}

// Frees what the run owns but not next: the chain belongs to the unit, which walks it in its own
// destructor. Deleting a run that is still linked would leave the run before it pointing at freed
// memory, so RemoveTextCode unlinks first.
CXEKTextCode::~CXEKTextCode()
{
    delete charDistance;
    XEKDeleteOwnedList(transforms);
    delete[] glyphTable;
    delete[] charEdges;
    delete positionEntries;
    XEKDeleteOwnedList(items);
}

// Only the edges are freed; box keeps its old numbers. That is why ComputeBounds and the hit tests
// ask IsLaidOut() before they read a box.
void CXEKTextCode::DropLayout()
{
    delete[] charEdges;
    charEdges = nullptr;
}

// Without a glyph table each character stands for one glyph. With one, the counts are summed: the
// first character of a group carries the whole group's count and the characters it covers carry 0.
// GetGlyphPositions sizes its array from this number.
uint32_t CXEKTextCode::GetGlyphCount() const
{
    const int32_t length = text.GetLength();
    if (glyphTable == nullptr)
        return static_cast<uint32_t>(length);
    uint32_t total = 0;
    // A negative count is taken as 0, so it cannot wrap the unsigned total.
    for (int32_t i = 0; i < length; ++i)
        total += static_cast<uint32_t>(std::max(glyphTable[i].count, 0));
    return total;
}

// x and y keep their present values when the unit has no earlier run to inherit from.
int CXEKTextCode::InheritPosition(CXEKTextUnit* unit) { return CXEKTextUnit::LastTextCodeOrigin(unit, &x, &y); }

int CXEKTextCode::FinishLoad(CXEKTextUnit* unit) { return CXEKTextUnit::FinishTextCode(this, unit); }

// The matrix starts as a rotation by 0 degrees, matching upright characters, until
// UpdateCharDirection builds it from the loaded direction.
CXEKTextUnit::CXEKTextUnit() { CFloatMatrix::FromRotation(0, charDirectionMatrix); }

CXEKTextUnit::~CXEKTextUnit()
{
    for (CXEKTextCode* run = firstTextCode; run != nullptr;) {
        // next has to be read before the run is deleted.
        CXEKTextCode* next = run->next;
        DeleteRun(run);
        run = next;
    }
    // These two lists hold what loading has not yet handed on: transforms that no run has taken
    // and runs not yet in the chain. FinishTextCode and FinishLoad null the pointers when they
    // move the contents, so nothing is deleted twice.
    XEKDeleteOwnedList(cgTransform);
    XEKDeleteOwnedList(textCode);
}

CXEKElement* CXEKTextUnit::GetElement() { return EnsureCompanion<CXEKTextUnitElement>(); }

CXEKTextUnitElement* CXEKTextUnit::EnsureTextElement() { return EnsureCompanion<CXEKTextUnitElement>(); }

// The unit answers for its companion as well as itself, and the companion's QueryInterface answers
// the unit's id with its owner, so a caller can get from either one to the other. The result is a
// void pointer and must be cast back to the type belonging to the id asked for.
void* CXEKTextUnit::QueryInterface(int interfaceId)
{
    if (interfaceId == CXEKTextUnitElement::kInterfaceId)
        return EnsureTextElement();
    if (interfaceId == kInterfaceId)
        return this;
    return CXEKGraphicUnit::QueryInterface(interfaceId);
}

// ---- loading ----

int CXEKTextUnit::LastTextCodeOrigin(const CXEKTextUnit* unit, double* x, double* y)
{
    if (unit == nullptr)
        return EngineResult::kFailed;
    // This looks in the loading list, not in the chain, so it gives an origin only until
    // FinishLoad empties that list. With no runs there, x and y are left untouched and the call
    // still succeeds.
    if (unit->textCode != nullptr && !unit->textCode->empty()) {
        *x = unit->textCode->back()->x;
        *y = unit->textCode->back()->y;
    }
    return EngineResult::kOk;
}

// Turns the pieces read for one run into its final form. The order matters: the text is joined
// first because BuildPositionEntries compares against its length, and the glyph table comes after
// that because it has one entry per character of the joined text.
int CXEKTextUnit::FinishTextCode(CXEKTextCode* run, CXEKTextUnit* unit)
{
    if (unit == nullptr)
        return EngineResult::kInvalidArgument;
    int result = EngineResult::kOk;
    if (run->items != nullptr) {
        run->text = L"";
        for (CXEKTextCodeItem* item : *run->items) {
            // Kind 0 is a piece of text; the other items are kerning and are picked up by
            // BuildPositionEntries below.
            if (item->GetKind() != 0)
                continue;
            CWideString& piece = static_cast<CXEKStringValue*>(item)->text;
            // Unescaping happens in the piece itself, so BuildPositionEntries later counts the
            // lengths of the finished characters and not of the escape sequences.
            if (piece.FindChar(L'\\') >= 0) {
                UnescapeBackslashes(piece);
                // An escaped character beyond the basic plane arrives as its
                // two surrogates; the text holds it as one character.
                JoinSurrogatePairs(piece);
            }
            // Most runs are one piece of text: it becomes the run's text as
            // it stands, without a copy made and the piece dropped.
            if (run->items->size() == 1)
                run->text.Swap(piece);
            else
                run->text += piece;
        }
        // Swapping above leaves a lone piece empty, but that does no harm: a list whose only item
        // is text returns early from BuildPositionEntries before lengths are counted. An error
        // here is kept in result while the rest of the run is still finished.
        result = BuildPositionEntries(run);
        XEKDeleteOwnedList(run->items);
        run->items = nullptr;
    }
    // Transforms read before a run apply to that run. They collect on the unit and are taken over
    // here, which also leaves the unit empty for the next run.
    if (unit->cgTransform != nullptr) {
        // A transform that does not fit the text is reported but does not fail the load. The run
        // still takes the transforms, so Save can write them again.
        if (BuildGlyphTable(run, unit->cgTransform) != EngineResult::kOk)
            XEKReportModelError(unit, kBadTransform, nullptr, unit->id, kXEKDiagError);
        XEKDeleteOwnedList(run->transforms);
        run->transforms = unit->cgTransform;
        unit->cgTransform = nullptr;
    }
    return result;
}

// Turns the kerning items into entries holding the index of the character that follows the gap.
// For "ab", 50, 30, "cd" the index is 2 at the first kerning, the 30 is added to the same entry,
// and the result is one entry with charIndex 2 and amount 80. A null list on the run means there
// are no gaps.
int CXEKTextUnit::BuildPositionEntries(CXEKTextCode* run)
{
    delete run->positionEntries;
    run->positionEntries = nullptr;
    if (run->items == nullptr)
        return EngineResult::kOk;
    // Most runs are text alone: no list is made (and dropped) for them.
    if (std::none_of(run->items->begin(), run->items->end(),
                     [](const CXEKTextCodeItem* item) { return item->GetKind() != 0; }))
        return EngineResult::kOk;
    auto* entries = new (std::nothrow) std::vector<XEKPositionEntry>();
    if (entries == nullptr)
        return EngineResult::kOutOfMemory;
    // index counts the characters passed so far; afterText tells whether the next kerning opens a
    // new entry or adds to the last one.
    int32_t index = 0;
    bool afterText = true;
    for (const CXEKTextCodeItem* item : *run->items) {
        if (item->GetKind() == 0) {
            index += static_cast<const CXEKStringValue*>(item)->text.GetLength();
            afterText = true;
            continue;
        }
        const int32_t amount = static_cast<const CXEKTextCodeKerning*>(item)->value;
        if (afterText || entries->empty()) {
            XEKPositionEntry entry;
            entry.charIndex = index;
            entry.amount = amount;
            entries->push_back(entry);
        } else {
            // Adjacent Kerning elements make one gap; the sum saturates
            // rather than wrapping.
            const int64_t sum = static_cast<int64_t>(entries->back().amount) + amount;
            entries->back().amount = static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
        }
        afterText = false;
    }
    // A gap before the first character or after the last lies between no two characters, so it is
    // dropped.
    if (!entries->empty() && entries->front().charIndex == 0)
        entries->erase(entries->begin());
    if (!entries->empty() && entries->back().charIndex >= run->text.GetLength())
        entries->pop_back();
    // An empty list is never stored, so a null check is enough to know that the run has gaps.
    if (entries->empty()) {
        delete entries;
        return EngineResult::kOk;
    }
    run->positionEntries = entries;
    return EngineResult::kOk;
}

// Fills one entry per character from the run's transforms. For a text of 5 characters, a transform
// at position 1 with codeCount 3 and glyphs [7 8] gives entry 1 the two records 7 and 8, and
// entries 2 and 3 a count of 0. A transform that does not fit ends the work with an error, and the
// entries filled before it stay in the table.
int CXEKTextUnit::BuildGlyphTable(CXEKTextCode* run, const std::vector<CXEKCGTransform*>* transforms)
{
    const int32_t length = run->text.GetLength();
    // With nothing to apply, no table is made and the run keeps its one glyph per character.
    if (transforms == nullptr || transforms->empty() || length == 0)
        return EngineResult::kOk;
    delete[] run->glyphTable;
    run->glyphTable = new (std::nothrow) XEKCharGlyphs[length];
    if (run->glyphTable == nullptr)
        return EngineResult::kOutOfMemory;
    for (const CXEKCGTransform* transform : *transforms) {
        const int32_t position = transform->codePosition;
        if (position < 0 || position >= length)
            return kBadCodePosition;
        if (transform->glyphCount < 1)
            return kBadGlyphCount;
        XEKCharGlyphs& group = run->glyphTable[position];
        group.Reset();
        const int32_t listed = transform->glyphs != nullptr ? transform->glyphs->GetCount() : 0;
        // The list may be shorter than the claimed glyph count, so the smaller number decides: 3
        // claimed with 2 listed gives 2 records. At least one record is kept, so a group with no
        // list still has a glyph, found through the character map.
        const int32_t n = std::min(transform->glyphCount, listed);
        const int32_t count = std::max(n, 1);
        // A separate array is needed only for two or more glyphs. The code below reaches the
        // records through Records() in both cases.
        if (count > 1) {
            group.glyphs = new (std::nothrow) XEKGlyphRecord[count]();
            if (group.glyphs == nullptr)
                return EngineResult::kOutOfMemory;
        }
        // The count is set only after the allocation has succeeded, so no entry claims more
        // records than it has room for.
        group.count = count;
        XEKGlyphRecord* records = group.Records();
        for (int32_t j = 0; j < n; ++j) {
            const CBracketList& item = transform->glyphs->GetItem(j);
            // An item that is not a number, or a negative one, leaves its record as it was and
            // does not shift the glyphs after it.
            if (!IsPlainNumber(item))
                continue;
            const int value = WideToInt(item.GetText());
            if (value >= 0)
                records[j].glyphIndex = value;
        }
        if (transform->advancedPosition != nullptr) {
            // Each list reads as glyph number within the group, advance change, x offset and y
            // offset. The first two must be present; the offsets are optional, and a value that is
            // not a number is skipped on its own.
            for (const CBracketList* list : *transform->advancedPosition) {
                if (list == nullptr || list->GetCount() < 2 || !IsPlainNumber(list->GetItem(0)))
                    continue;
                const int k = WideToInt(list->GetItem(0).GetText());
                // Only the records the character holds can take an
                // adjustment, however many glyphs the group claims.
                if (k < 0 || k >= transform->glyphCount || k >= count)
                    continue;
                XEKGlyphRecord& record = records[k];
                if (IsPlainNumber(list->GetItem(1)))
                    record.advanceAdjust = static_cast<float>(ItemDouble(*list, 1));
                if (list->GetCount() > 2 && IsPlainNumber(list->GetItem(2)))
                    record.offsetX = static_cast<float>(ItemDouble(*list, 2));
                if (list->GetCount() > 3 && IsPlainNumber(list->GetItem(3)))
                    record.offsetY = static_cast<float>(ItemDouble(*list, 3));
            }
        }
        if (transform->codeCount < 1)
            return kBadCodeCount;
        // The sum is done in 64 bits so that a huge codeCount cannot overflow, and it is cut at
        // the last character. Position 1 with codeCount 3 ends at index 3; in a text of 3
        // characters it would end at 2.
        const int64_t last = std::min<int64_t>(length - 1, static_cast<int64_t>(position) + transform->codeCount - 1);
        for (int64_t i = position + 1; i <= last; ++i) {
            run->glyphTable[i].Reset();
            // A count of 0 marks a character drawn by an earlier one's glyphs. CharIndexInRun and
            // CollectSubsetChars look for exactly this value.
            run->glyphTable[i].count = 0;
        }
    }
    return EngineResult::kOk;
}

int CXEKTextUnit::FinishLoad(CXEKResourceCluster* collection)
{
    // The runs become the chain whatever else fails, so nothing read is
    // lost.
    if (textCode != nullptr) {
        // The new runs go after those already in the chain. Working through a pointer to the link
        // lets the empty chain and the filled one share the same code.
        CXEKTextCode** link = &firstTextCode;
        while (*link != nullptr)
            link = &(*link)->next;
        for (CXEKTextCode* run : *textCode) {
            run->next = nullptr;
            *link = run;
            link = &run->next;
            ++textCodeCount;
        }
        // Only the vector is deleted; the runs themselves now belong to the chain.
        delete textCode;
        textCode = nullptr;
    }
    if (collection == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKResourcePart* container = collection->GetResourcePart();
    if (container == nullptr)
        return kNoContainer;
    // The id is registered only after the text is finished. A missing font does not stop this:
    // RefreshFont reports it and the unit loads without one.
    if (const int result = FinishText(container); result != EngineResult::kOk)
        return result;
    return RegisterId(collection);
}

int CXEKTextUnit::FinishText(CXEKResourceContainer* container)
{
    if (container == nullptr)
        return kNoContainer;
    // The font is resolved first and the directions after it; neither step can fail the call.
    ResolveFont(container);
    UpdateCharDirection();
    return EngineResult::kOk;
}

void CXEKTextUnit::ResolveFont(CXEKResourceContainer* container)
{
    // The cast gives null when nothing is found or when the resource is not a font, and
    // RefreshFont handles both in the same way.
    fontResource = container != nullptr ? dynamic_cast<CXEKFont*>(FindResourceInChain(container, font, kXEKKindFont))
                                        : nullptr;
    RefreshFont();
}

void CXEKTextUnit::RefreshFont()
{
    // Both fields are cleared first so that nothing of an earlier font remains when there is none
    // now.
    fontInfo = XEKFontRequest();
    widthTable = nullptr;
    if (fontResource != nullptr) {
        fontResource->GetInfo(&fontInfo);
        widthTable = fontResource->widthTable;
    } else {
        XEKReportModelError(this, kNoFont, nullptr, id, kXEKDiagError);
    }
    // NaN needs its own test because comparing it with 0 is false. The size goes into fontInfo
    // last, since the font's GetInfo fills the same structure.
    if (size < 0 || std::isnan(size)) {
        size = 0;
        XEKReportModelError(this, kNegativeSize, nullptr, id, kXEKDiagWarning);
    }
    fontInfo.size = size;
}

int32_t CXEKTextUnit::NormalizeDirection(int32_t degrees)
{
    // Values are not reduced by whole turns: 450 and -90 become 0, not 90 and 270.
    return degrees == 90 || degrees == 180 || degrees == 270 ? degrees : 0;
}

void CXEKTextUnit::UpdateCharDirection()
{
    // Both directions are normalized before use, because IsVertical and CharIndexInRun expect one
    // of 0, 90, 180 and 270.
    readDirection = NormalizeDirection(readDirection);
    charDirection = NormalizeDirection(charDirection);
    CFloatMatrix::FromRotation(charDirection, charDirectionMatrix);
}

void CXEKTextUnit::SetSizeValue(double value)
{
    size = value;
    // The size is held twice, on the unit and in fontInfo, and both must change before the layout
    // is redone.
    fontInfo.size = value;
    RelayoutAll(this);
}

void CXEKTextUnit::SetReadDirectionValue(int32_t value)
{
    readDirection = NormalizeDirection(value);
    RelayoutAll(this);
}

void CXEKTextUnit::SetCharDirectionValue(int32_t value)
{
    // The raw value is stored only for a moment: UpdateCharDirection normalizes it and rebuilds
    // the matrix, which has to be done before the layout runs.
    charDirection = value;
    UpdateCharDirection();
    RelayoutAll(this);
}

// ---- queries ----

double CXEKTextUnit::GetEmSize() const { return ScaleSize(1000.0); }

double CXEKTextUnit::ScaleSize(double v) const
{
    // v is in thousandths of the font size: with size 12, a v of 500 gives 12 * 500 * 0.001 = 6
    // points. The result is in the context's units when there is a context and in points
    // otherwise.
    const double points = size * v * 0.001;
    return GetContext() != nullptr ? GetContext()->PointsToUnits(points) : points;
}

bool CXEKTextUnit::IsVertical() const
{
    // The text is vertical when the reading direction and the character direction lie on different
    // axes. Reading 90 with characters at 0 is vertical; reading 90 with characters at 90 is not,
    // because the characters turn with the line.
    return (readDirection == 0 || readDirection == 180) != (charDirection == 0 || charDirection == 180);
}

CXEKTextCode* CXEKTextUnit::GetTextCode(int n) const
{
    if (n < 0)
        return nullptr;
    CXEKTextCode* run = firstTextCode;
    // Walks the chain, so the cost grows with n. An index past the end runs into the null link and
    // returns null.
    for (; run != nullptr && n > 0; --n)
        run = run->next;
    return run;
}

// The reverse of GetTextCode; a run that is not in this unit's chain gives -1.
int CXEKTextUnit::RunIndex(const CXEKTextCode* run) const
{
    if (run == nullptr)
        return -1;
    int index = 0;
    for (const CXEKTextCode* it = firstTextCode; it != nullptr; it = it->next, ++index)
        if (it == run)
            return index;
    return -1;
}

int CXEKTextUnit::GetTextCodeInfo(int n, XEKTextCodeInfo* info) const
{
    const CXEKTextCode* run = GetTextCode(n);
    if (run == nullptr || info == nullptr)
        return EngineResult::kInvalidArgument;
    info->x = run->x;
    info->y = run->y;
    // text and charEdges point into the run and are not copies. They stop being valid once the
    // run's text is changed, its layout is dropped or the run is deleted.
    info->text = run->text.GetString();
    // A distance that is absent differs from one of 0, so the flag is carried beside the value.
    info->hasCharDistance = run->charDistance != nullptr;
    info->charDistance = run->charDistance != nullptr ? *run->charDistance : 0.0;
    info->charSpace = run->charSpace;
    info->wordSpace = run->wordSpace;
    info->underLine = run->underLine;
    info->deleteLine = run->deleteLine;
    std::copy(run->box, run->box + 4, info->box);
    info->charEdges = run->charEdges;
    return EngineResult::kOk;
}

bool CXEKTextUnit::ComputeBounds(const CXEKDrawParam* drawParam, double* out)
{
    // Only the first run is looked at to decide whether a layout is needed. Drawing without a
    // device is the way to get one here.
    if (firstTextCode != nullptr && !firstTextCode->IsLaidOut())
        Draw(nullptr, CFloatMatrix(), drawParam);
    std::fill(out, out + 4, 0.0);
    // With no runs, or when the layout did not come about, the bounds are four zeros and the call
    // still returns true.
    if (firstTextCode == nullptr || !firstTextCode->IsLaidOut())
        return true;
    bool first = true;
    for (const CXEKTextCode* run = firstTextCode; run != nullptr; run = run->next) {
        if (!run->IsLaidOut())
            continue;
        // The first box is copied rather than merged, otherwise the zeros would count as a point:
        // a box of 10, 10, 20, 20 would grow to 0, 0, 20, 20.
        if (first) {
            std::copy(run->box, run->box + 4, out);
            first = false;
            continue;
        }
        out[0] = std::min(out[0], run->box[0]);
        out[1] = std::min(out[1], run->box[1]);
        out[2] = std::max(out[2], run->box[2]);
        out[3] = std::max(out[3], run->box[3]);
    }
    return true;
}

namespace {

bool InBox(const double* box, double x, double y)
{
    // The box is minimum x, minimum y, maximum x, maximum y, and points on its border count as
    // inside.
    return x >= box[0] && x <= box[2] && y >= box[1] && y <= box[3];
}

} // namespace

// The point must be in the same coordinates as the run boxes; no matrix is applied here, and the
// device and draw parameters are not used. A hit anywhere in a box counts, between glyphs too.
bool CXEKTextUnit::HitTest(double x, double y, IDrawDevice*, const CXEKDrawParam*)
{
    // A run that was never laid out has no box yet.
    for (const CXEKTextCode* run = firstTextCode; run != nullptr; run = run->next)
        if (run->IsLaidOut() && InBox(run->box, x, y))
            return true;
    return false;
}

// Finds the character at a point by comparing it with the edge where each character ends. With
// edges 10, 20, 30 and x = 15, the first edge beyond the point is 20, so the result is 1 and d is
// 5. A point past the last edge but still in the box gives the text length, so the result is not
// always a valid character index; -1 means the run is not hit.
int CXEKTextUnit::CharIndexInRun(double x, double y, const CXEKTextCode* run, bool snap, bool countSpaces) const
{
    if (run == nullptr || !run->IsLaidOut() || !InBox(run->box, x, y))
        return -1;
    const int32_t length = run->text.GetLength();
    int32_t c = length;
    double d = 0.0;
    for (int32_t i = 0; i < length; ++i) {
        const double edge = run->charEdges[i];
        bool beyond = false;
        // The edges run along the reading direction: they grow for 0 and 90 and shrink for 180 and
        // 270. d is the distance still left to the edge, positive inside the character whichever
        // way the text runs.
        switch (readDirection) {
        case 90:
            d = edge - y;
            beyond = edge > y;
            break;
        case 180:
            d = x - edge;
            beyond = edge < x;
            break;
        case 270:
            d = y - edge;
            beyond = edge < y;
            break;
        default:
            d = edge - x;
            beyond = edge > x;
            break;
        }
        if (beyond) {
            c = i;
            break;
        }
    }
    // Moves to the last character of a group drawn together. If characters 3 and 4 have a count of
    // 0, a hit on 2 moves to 4. An index equal to the length is left alone.
    if (snap && run->glyphTable != nullptr)
        while (c < length - 1 && run->glyphTable[c + 1].count == 0)
            ++c;
    // Changes the index to one in the text that GetTextWithSpaces builds. With spaces at 2 and 5,
    // index 4 becomes 5, as only the first space lies before it.
    if (countSpaces && run->positionEntries != nullptr) {
        int32_t extra = 0;
        for (const XEKPositionEntry& entry : *run->positionEntries) {
            // Stopping here relies on the entries being in rising order of charIndex.
            if (entry.charIndex > c)
                break;
            if (entry.charIndex < c)
                extra += entry.isSpace ? 1 : 0;
            else if (entry.isSpace && d < entry.gap)
                ++extra;
        }
        c += extra;
    }
    return c;
}

int CXEKTextUnit::CharIndexAtPoint(double x, double y, const CFloatMatrix& matrix, const CXEKTextCode* run, bool snap,
                                   bool countSpaces) const
{
    CFloatMatrix inverse;
    // A matrix that cannot be inverted maps no point back to the text, so it counts as a miss.
    if (!CFloatMatrix::Invert(matrix, inverse))
        return -1;
    CDoubleVector point(x, y);
    CFloatMatrix::TransformPoint(inverse, point);
    return CharIndexInRun(point.x, point.y, run, snap, countSpaces);
}

// A miss is not an error: the call returns kOk and both outputs are -1. When boxes overlap, the
// first run in the chain wins. The point is inverted once and then tried on each run.
int CXEKTextUnit::HitTestChar(double x, double y, const CFloatMatrix* matrix, int* runIndex, int* charIndex) const
{
    int run = -1;
    int index = -1;
    CFloatMatrix inverse;
    if (CFloatMatrix::Invert(matrix != nullptr ? *matrix : CFloatMatrix(), inverse)) {
        CDoubleVector point(x, y);
        CFloatMatrix::TransformPoint(inverse, point);
        int position = 0;
        for (const CXEKTextCode* it = firstTextCode; it != nullptr; it = it->next, ++position) {
            const int found = CharIndexInRun(point.x, point.y, it, false, false);
            if (found >= 0) {
                run = position;
                index = found;
                break;
            }
        }
    }
    if (runIndex != nullptr)
        *runIndex = run;
    if (charIndex != nullptr)
        *charIndex = index;
    return EngineResult::kOk;
}

// Gives the length of the text that GetTextWithSpaces would produce; the two must count the same
// entries.
int CXEKTextUnit::GetTextLength(const CXEKTextCode* run) const
{
    if (run == nullptr)
        return 0;
    int length = run->text.GetLength();
    if (run->positionEntries != nullptr)
        for (const XEKPositionEntry& entry : *run->positionEntries)
            length += entry.isSpace ? 1 : 0;
    return length;
}

void CXEKTextUnit::GetTextWithSpaces(const CXEKTextCode* run, CWideString& out) const
{
    out = L"";
    if (run == nullptr)
        return;
    out = run->text;
    if (run->positionEntries == nullptr)
        return;
    // Each space put in moves the later positions by one. For "abcd" with spaces at 1 and 3, the
    // first goes in at 1 and the second at 3 + 1 = 4, giving "a bc d".
    int shift = 0;
    for (const XEKPositionEntry& entry : *run->positionEntries) {
        if (!entry.isSpace)
            continue;
        out.InsertChar(static_cast<uint32_t>(entry.charIndex + shift), L' ');
        ++shift;
    }
}

// The pointer handed out points into the run's own list, so it must not be kept while the run is
// edited or its entries are rebuilt. On failure it is set to null.
bool CXEKTextUnit::GetPositionEntry(const CXEKTextCode* run, int n, const XEKPositionEntry** entry) const
{
    if (run == nullptr || run->positionEntries == nullptr || n < 0 ||
        static_cast<size_t>(n) >= run->positionEntries->size()) {
        if (entry != nullptr)
            *entry = nullptr;
        return false;
    }
    if (entry != nullptr)
        *entry = &(*run->positionEntries)[static_cast<size_t>(n)];
    return true;
}

bool CXEKTextUnit::GetPositionAt(const CXEKTextCode* run, int n, int32_t* charIndex, int32_t* amount) const
{
    const XEKPositionEntry* entry = nullptr;
    const bool found = GetPositionEntry(run, n, &entry);
    if (charIndex != nullptr)
        *charIndex = found ? entry->charIndex : -1;
    if (amount != nullptr)
        *amount = found ? entry->amount : 0;
    return found;
}

// Lays out one run without a device, just to record where its glyphs go. The array has two doubles
// per glyph and belongs to the caller, who must give it back through FreeGlyphPositions. kFailed
// means the run has no glyphs.
int CXEKTextUnit::GetGlyphPositions(int n, double** positions, uint32_t* count)
{
    if (positions == nullptr || count == nullptr)
        return EngineResult::kInvalidArgument;
    *positions = nullptr;
    *count = 0;
    CXEKTextCode* run = GetTextCode(n);
    if (run == nullptr)
        return EngineResult::kInvalidArgument;
    const uint32_t glyphs = run->GetGlyphCount();
    if (glyphs == 0)
        return EngineResult::kFailed;
    auto* array = new (std::nothrow) double[static_cast<size_t>(glyphs) * 2]();
    if (array == nullptr)
        return EngineResult::kOutOfMemory;
    // Goes in as the room in the array, counted in glyphs, and comes back as the number recorded;
    // the smaller of the two is reported.
    uint32_t recorded = glyphs;
    {
        CXEKFontCache* cache = GetContext() != nullptr ? GetContext()->GetFontCache() : nullptr;
        // The layout runs while the font cache is locked for writing. The inner block ends the
        // lock before the results are handed out.
        CRWLockGuard hold(cache != nullptr ? cache->GetLock() : CRWLock(), CRWLockGuard::kWrite);
        LayoutTextCode(this, nullptr, run, CFloatMatrix(), true, IsVertical(), array, &recorded);
    }
    *positions = array;
    *count = std::min(recorded, glyphs);
    return EngineResult::kOk;
}

void CXEKTextUnit::FreeGlyphPositions(double* positions) { delete[] positions; }

// Gives the caller a copy, so later edits to the run do not affect it; it is freed through
// FreePositionEntries. kFailed means the run has no entries.
int CXEKTextUnit::GetPositionEntries(int n, XEKPositionEntry** entries, uint32_t* count) const
{
    if (entries == nullptr || count == nullptr)
        return EngineResult::kInvalidArgument;
    *entries = nullptr;
    *count = 0;
    const CXEKTextCode* run = GetTextCode(n);
    if (run == nullptr)
        return EngineResult::kInvalidArgument;
    if (run->positionEntries == nullptr || run->positionEntries->empty())
        return EngineResult::kFailed;
    const size_t size = run->positionEntries->size();
    auto* array = new (std::nothrow) XEKPositionEntry[size];
    if (array == nullptr)
        return EngineResult::kOutOfMemory;
    std::copy(run->positionEntries->begin(), run->positionEntries->end(), array);
    *entries = array;
    *count = static_cast<uint32_t>(size);
    return EngineResult::kOk;
}

void CXEKTextUnit::FreePositionEntries(XEKPositionEntry* entries) { delete[] entries; }

// Copies the run's transforms into plain arrays that FreeTransforms releases. The outputs are set
// only at the end, so after a failure the caller sees null and 0 and has nothing to free.
int CXEKTextUnit::GetTransforms(int n, XEKTransformInfo** infos, uint32_t* count) const
{
    if (infos == nullptr || count == nullptr)
        return EngineResult::kInvalidArgument;
    *infos = nullptr;
    *count = 0;
    const CXEKTextCode* run = GetTextCode(n);
    if (run == nullptr)
        return EngineResult::kInvalidArgument;
    if (run->transforms == nullptr || run->transforms->empty())
        return EngineResult::kFailed;
    const size_t size = run->transforms->size();
    auto* array = new (std::nothrow) XEKTransformInfo[size];
    if (array == nullptr)
        return EngineResult::kOutOfMemory;
    for (size_t i = 0; i < size; ++i) {
        const CXEKCGTransform& transform = *(*run->transforms)[i];
        XEKTransformInfo& info = array[i];
        info.codePosition = transform.codePosition;
        info.codeCount = transform.codeCount;
        info.glyphCount = transform.glyphCount;
        if (transform.glyphCount > kMaxHandedGlyphs) {
            // The whole array is released, including elements not reached yet, so a new
            // XEKTransformInfo has to start with null pointers.
            FreeTransforms(array, static_cast<uint32_t>(size));
            return EngineResult::kOutOfMemory;
        }
        if (transform.glyphCount > 0) {
            info.glyphs = new (std::nothrow) int32_t[static_cast<size_t>(transform.glyphCount)]();
            if (info.glyphs == nullptr) {
                FreeTransforms(array, static_cast<uint32_t>(size));
                return EngineResult::kOutOfMemory;
            }
            if (transform.glyphs != nullptr) {
                CWideString text;
                ListText(*transform.glyphs, text);
                std::vector<int> values;
                // The smaller count limits the copy both ways: with glyphCount 4 and a list [5 6]
                // the result is 5 6 0 0, and a longer list is cut at 4.
                ParseIntArray(text.GetString(), values);
                // A list shorter than the group leaves the rest 0: the glyph
                // the font's character map gives.
                const size_t copied = std::min(values.size(), static_cast<size_t>(transform.glyphCount));
                std::copy(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(copied), info.glyphs);
            }
        }
        if (transform.advancedPosition != nullptr && !transform.advancedPosition->empty()) {
            const size_t advancedCount = transform.advancedPosition->size();
            info.advanced = new (std::nothrow) XEKAdvancedPosition[advancedCount]();
            if (info.advanced == nullptr) {
                FreeTransforms(array, static_cast<uint32_t>(size));
                return EngineResult::kOutOfMemory;
            }
            info.advancedCount = static_cast<int32_t>(advancedCount);
            // Slot j always matches list j. A list that cannot be used keeps its slot, untouched,
            // so advancedCount stays equal to the number of stored lists.
            for (size_t j = 0; j < advancedCount; ++j) {
                const CBracketList* list = (*transform.advancedPosition)[j];
                if (list == nullptr || list->GetCount() < 2 || !IsPlainNumber(list->GetItem(0)))
                    continue;
                const int k = WideToInt(list->GetItem(0).GetText());
                if (k < 0 || k >= transform.glyphCount)
                    continue;
                XEKAdvancedPosition& record = info.advanced[j];
                record.glyphIndex = k;
                if (IsPlainNumber(list->GetItem(1)))
                    record.advanceAdjust = static_cast<float>(ItemDouble(*list, 1));
                if (list->GetCount() > 2 && IsPlainNumber(list->GetItem(2)))
                    record.offsetX = static_cast<float>(ItemDouble(*list, 2));
                if (list->GetCount() > 3 && IsPlainNumber(list->GetItem(3)))
                    record.offsetY = static_cast<float>(ItemDouble(*list, 3));
            }
        }
    }
    *infos = array;
    *count = static_cast<uint32_t>(size);
    return EngineResult::kOk;
}

// The count must be the one GetTransforms returned, since it decides how many inner arrays are
// freed before the outer one.
void CXEKTextUnit::FreeTransforms(XEKTransformInfo* infos, uint32_t count)
{
    if (infos == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i) {
        delete[] infos[i].glyphs;
        delete[] infos[i].advanced;
    }
    delete[] infos;
}

// Tells the subsetter what this unit needs from its font, by glyph number where a transform names
// one and by character otherwise. Nothing is collected when the subsetter does not handle the
// font.
void CXEKTextUnit::CollectSubsetChars(CXEKFontSubsetter* subsetter) const
{
    if (subsetter == nullptr || !subsetter->HasFont(font))
        return;
    const XEKGlyphRecord none;
    for (const CXEKTextCode* run = firstTextCode; run != nullptr; run = run->next) {
        const int32_t length = run->text.GetLength();
        for (int32_t i = 0; i < length; ++i) {
            const XEKCharGlyphs* glyphs = run->glyphTable != nullptr ? &run->glyphTable[i] : nullptr;
            // The glyphs of a covered character were already added with the first character of its
            // group.
            if (glyphs != nullptr && glyphs->count == 0)
                continue;
            uint32_t character = static_cast<uint32_t>(run->text[static_cast<uint32_t>(i)]);
            if (XEKIsHighSurrogate(character)) {
                // A lone high surrogate at the end of a run is skipped alone:
                // the characters after it still belong in the subset.
                if (i + 1 >= length)
                    continue;
                const uint32_t low = static_cast<uint32_t>(run->text[static_cast<uint32_t>(i + 1)]);
                if (XEKIsLowSurrogate(low)) {
                    // The pair is looked up as one character: D83D followed by DE00 becomes 1F600.
                    // The low half is then stepped over so that it is not added by itself.
                    character = XEKCombineSurrogates(character, low);
                    ++i;
                }
            }
            const XEKGlyphRecord* records = glyphs != nullptr ? glyphs->Records() : &none;
            const int32_t count = glyphs != nullptr ? glyphs->count : 1;
            for (int32_t k = 0; k < count; ++k) {
                // Glyph number 0 means that no glyph was named, so the font's character map has to
                // supply one and the subset needs the character.
                if (records[k].glyphIndex != 0)
                    subsetter->AddGlyph(font, static_cast<uint32_t>(records[k].glyphIndex));
                else
                    subsetter->AddCharacter(font, character);
            }
        }
    }
}

// Replaces glyph numbers of the whole font with those of the subset, in the transforms and in the
// glyph tables, which hold separate copies. The change is made in place, so a second call would
// send numbers already mapped through MapGlyph again. Returns whether anything changed.
bool CXEKTextUnit::RemapSubsetGlyphs(const CXEKFontSubsetter& subsetter)
{
    if (!subsetter.HasFont(font))
        return false;
    bool changed = false;
    for (CXEKTextCode* run = firstTextCode; run != nullptr; run = run->next) {
        // The transforms are what the unit writes: their glyph lists take
        // the new numbers too, or the saved unit names glyphs of the whole
        // font while its font becomes the subset.
        if (run->transforms != nullptr) {
            for (CXEKCGTransform* transform : *run->transforms) {
                if (transform == nullptr || transform->glyphs == nullptr)
                    continue;
                const CBracketList& list = *transform->glyphs;
                // Only the items that count as glyphs of the group are renumbered; later ones and
                // those that are not numbers are copied as they stand.
                const int32_t n = std::min(transform->glyphCount, int32_t(list.GetCount()));
                CWideString text(L"[");
                bool renumbered = false;
                for (int32_t j = 0; j < list.GetCount(); ++j) {
                    const CBracketList& item = list.GetItem(j);
                    CWideString itemText;
                    if (item.GetKind() == CBracketList::kText)
                        itemText = item.GetText();
                    else
                        FormatBracketList(item, itemText);
                    if (j < n && IsPlainNumber(item)) {
                        const int value = WideToInt(item.GetText());
                        // 0 is left alone because it stands for the character map's glyph and not
                        // for a numbered one.
                        if (value > 0) {
                            const auto mapped = int32_t(subsetter.MapGlyph(font, static_cast<uint32_t>(value)));
                            if (mapped != value) {
                                itemText.Format(L"%d", mapped);
                                renumbered = true;
                            }
                        }
                    }
                    if (j > 0)
                        text += L" ";
                    text += itemText;
                }
                text += L"]";
                // A list with no new number keeps its object and its source text. Otherwise, with
                // 12 mapped to 1 and 40 to 2, [12 40] becomes [1 2].
                if (!renumbered)
                    continue;
                auto* glyphs = new (std::nothrow) CBracketList();
                if (glyphs == nullptr)
                    continue;
                // The old list is deleted only after the new one has parsed, so the transform
                // keeps a usable list if this fails.
                if (glyphs->Parse(0, text.GetString()) < 0) {
                    delete glyphs;
                    continue;
                }
                delete transform->glyphs;
                transform->glyphs = glyphs;
                changed = true;
            }
        }
        if (run->glyphTable == nullptr)
            continue;
        const int32_t length = run->text.GetLength();
        for (int32_t i = 0; i < length; ++i) {
            XEKCharGlyphs& glyphs = run->glyphTable[i];
            XEKGlyphRecord* records = glyphs.Records();
            for (int32_t k = 0; k < glyphs.count; ++k) {
                if (records[k].glyphIndex == 0)
                    continue;
                const auto mapped =
                    int32_t(subsetter.MapGlyph(font, static_cast<uint32_t>(records[k].glyphIndex)));
                changed = changed || mapped != records[k].glyphIndex;
                records[k].glyphIndex = mapped;
            }
        }
    }
    return changed;
}

// ---- the companion: editing ----

void* CXEKTextUnitElement::QueryInterface(int interfaceId)
{
    if (interfaceId == CXEKTextUnit::kInterfaceId)
        return m_owner;
    // The cast to the base comes before the conversion to a void pointer, so the caller must cast
    // back to CXEKGraphicUnitElement and to no other type.
    if (interfaceId == 122)
        return static_cast<CXEKGraphicUnitElement*>(this);
    if (interfaceId == kInterfaceId)
        return this;
    return CXEKGraphicUnitElement::QueryInterface(interfaceId);
}

// While the flag is set, SetFont, SetSize and the run edits skip layout and bounds but still mark
// the unit modified. It is a flag and not a counter, so nested calls do not add up: the first
// EndUpdate ends the batch.
void CXEKTextUnitElement::BeginUpdate() { batch = true; }

void CXEKTextUnitElement::EndUpdate()
{
    batch = false;
    // The batch may have touched any run, so all are laid out again. The bounds come after, since
    // they are taken from the new boxes.
    CXEKTextUnit::RelayoutAll(&Text());
    UpdateBounds();
}

int CXEKTextUnitElement::SetFont(CXEKFont* value)
{
    if (value == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKTextUnit& unit = Text();
    // The pointer and the id must change together: the layout uses the font object, while Save
    // writes the id and refuses when either is missing. The unit does not delete the font.
    unit.fontResource = value;
    unit.font = value->id;
    unit.fontInfo = XEKFontRequest();
    value->GetInfo(&unit.fontInfo);
    // GetInfo has just filled fontInfo, so the unit's own size has to be put back before any
    // layout.
    unit.fontInfo.size = unit.size;
    unit.widthTable = value->widthTable;
    if (!batch) {
        CXEKTextUnit::RelayoutAll(&unit);
        UpdateBounds();
    }
    SetModified();
    return EngineResult::kOk;
}

void CXEKTextUnitElement::SetSize(double value)
{
    CXEKTextUnit& unit = Text();
    unit.size = value;
    unit.fontInfo.size = value;
    if (!batch) {
        CXEKTextUnit::RelayoutAll(&unit);
        UpdateBounds();
    }
    SetModified();
}

void CXEKTextUnitElement::SetStroke(bool value)
{
    // Stroke and fill change how the glyphs are painted and not where they stand, so no layout
    // follows.
    Text().stroke = value;
    SetModified();
}

void CXEKTextUnitElement::SetFill(bool value)
{
    Text().fill = value;
    SetModified();
}

void CXEKTextUnitElement::SetReadDirection(int32_t value)
{
    Text().SetReadDirectionValue(value);
    SetModified();
}

void CXEKTextUnitElement::SetCharDirection(int32_t value)
{
    Text().SetCharDirectionValue(value);
    SetModified();
}

void CXEKTextUnitElement::SetHScale(double value)
{
    Text().hScale = value;
    UpdateBounds();
    SetModified();
}

namespace {

// Copies the caller's values into a run and drops what no longer fits the text. It does not touch
// the run's place in the chain or lay it out; the callers do both.
void FillRun(CXEKTextCode* run, const XEKTextCodeInfo* info)
{
    run->x = info->x;
    run->y = info->y;
    run->text = info->text != nullptr ? info->text : L"";
    delete run->charDistance;
    // The old value was freed just before. A null pointer records that no distance is given, which
    // is not the same as 0.
    run->charDistance = info->hasCharDistance ? new (std::nothrow) double(info->charDistance) : nullptr;
    run->charSpace = info->charSpace;
    run->wordSpace = info->wordSpace;
    run->underLine = info->underLine;
    run->deleteLine = info->deleteLine;
    // The glyph table and the kerning gaps index the old characters.
    delete[] run->glyphTable;
    run->glyphTable = nullptr;
    run->DropLayout();
    if (run->positionEntries != nullptr) {
        const int32_t length = run->text.GetLength();
        auto& entries = *run->positionEntries;
        // Gaps that still fall inside the new text are kept. When a text is cut from 6 characters
        // to 3, entries at 3 and above go and those at 1 and 2 stay.
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [length](const XEKPositionEntry& e) { return e.charIndex >= length; }),
                      entries.end());
        if (entries.empty()) {
            delete run->positionEntries;
            run->positionEntries = nullptr;
        }
    }
}

} // namespace

int CXEKTextUnitElement::SetTextCodeInfo(int n, const XEKTextCodeInfo* info)
{
    CXEKTextUnit& unit = Text();
    CXEKTextCode* run = unit.GetTextCode(n);
    if (run == nullptr || info == nullptr)
        return EngineResult::kInvalidArgument;
    FillRun(run, info);
    if (!batch) {
        // Only the edited run is laid out again; the bounds are then taken over the whole unit.
        CXEKTextUnit::RelayoutTextCode(&unit, run);
        UpdateBounds();
    }
    SetModified();
    return EngineResult::kOk;
}

// Builds the whole new list before touching the run, so the old transforms stay in place when an
// allocation of the list or a transform fails. A count of 0 replaces them with an empty list. The
// caller's arrays are only read.
int CXEKTextUnitElement::SetTransforms(int n, const XEKTransformInfo* infos, uint32_t count)
{
    CXEKTextCode* run = Text().GetTextCode(n);
    if (run == nullptr || (infos == nullptr && count > 0))
        return EngineResult::kInvalidArgument;
    auto* list = new (std::nothrow) std::vector<CXEKCGTransform*>();
    if (list == nullptr)
        return EngineResult::kOutOfMemory;
    char number[16];
    for (uint32_t i = 0; i < count; ++i) {
        const XEKTransformInfo& info = infos[i];
        auto* transform = new (std::nothrow) CXEKCGTransform();
        if (transform == nullptr) {
            XEKDeleteOwnedList(list);
            return EngineResult::kOutOfMemory;
        }
        // The transform joins the list before it is filled, so freeing the list on a later failure
        // frees it too.
        list->push_back(transform);
        transform->codePosition = info.codePosition;
        transform->codeCount = info.codeCount;
        transform->glyphCount = info.glyphCount;
        if (info.glyphCount >= 1 && info.glyphs != nullptr) {
            CWideString text(L"[");
            for (int32_t j = 0; j < info.glyphCount; ++j) {
                // The longest number, -2147483648 with its space and the ending zero, takes 13
                // characters and fits in the 16 given.
                std::snprintf(number, sizeof number, "%d ", info.glyphs[j]);
                text.AppendNarrow(number);
            }
            text += L"]";
            transform->glyphs = new (std::nothrow) CBracketList();
            if (transform->glyphs != nullptr)
                transform->glyphs->Parse(0, text.GetString());
        }
        if (info.advanced != nullptr && info.advancedCount > 0) {
            transform->advancedPosition = new (std::nothrow) std::vector<CBracketList*>();
            for (int32_t j = 0; transform->advancedPosition != nullptr && j < info.advancedCount; ++j) {
                const XEKAdvancedPosition& a = info.advanced[j];
                char buffer[64];
                // The adjustments are written as whole numbers, with the fraction cut off: 12.7
                // becomes 12. Four numbers of at most 11 characters, three spaces, two brackets
                // and the ending zero make 50, within the 64 available.
                std::snprintf(buffer, sizeof buffer, "[%d %d %d %d]", a.glyphIndex, static_cast<int>(a.advanceAdjust),
                              static_cast<int>(a.offsetX), static_cast<int>(a.offsetY));
                auto* entry = new (std::nothrow) CBracketList();
                if (entry == nullptr)
                    break;
                CWideString text;
                text.AppendNarrow(buffer);
                entry->Parse(0, text.GetString());
                transform->advancedPosition->push_back(entry);
            }
        }
    }
    // The old transforms are freed only now that the new list is complete.
    XEKDeleteOwnedList(run->transforms);
    run->transforms = list;
    SetModified();
    return EngineResult::kOk;
}

int CXEKTextUnitElement::AppendTextCode(const XEKTextCodeInfo* info)
{
    // An index equal to the count places the run after the last one.
    return InsertTextCode(Text().textCodeCount, info);
}

int CXEKTextUnitElement::InsertTextCode(int index, const XEKTextCodeInfo* info)
{
    if (info == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKTextUnit& unit = Text();
    auto* run = new (std::nothrow) CXEKTextCode();
    if (run == nullptr)
        return EngineResult::kOutOfMemory;
    FillRun(run, info);
    // An index outside the chain is moved to the nearest end: with 3 runs, -5 inserts at the front
    // and 99 at the back.
    const int at = std::clamp(index, 0, unit.textCodeCount);
    // Holding the address of the link, and not the run before it, makes inserting at the front the
    // same as inserting anywhere else.
    CXEKTextCode** link = &unit.firstTextCode;
    for (int i = 0; i < at && *link != nullptr; ++i)
        link = &(*link)->next;
    run->next = *link;
    *link = run;
    ++unit.textCodeCount;
    if (!batch) {
        CXEKTextUnit::RelayoutTextCode(&unit, run);
        UpdateBounds();
    }
    SetModified();
    return EngineResult::kOk;
}

int CXEKTextUnitElement::RemoveTextCode(uint32_t n)
{
    CXEKTextUnit& unit = Text();
    // The count is kept from being negative before the cast, as a negative value would become a
    // huge unsigned one and let any n pass.
    if (n >= static_cast<uint32_t>(std::max(unit.textCodeCount, 0)))
        return EngineResult::kInvalidArgument;
    CXEKTextCode** link = &unit.firstTextCode;
    for (uint32_t i = 0; i < n && *link != nullptr; ++i)
        link = &(*link)->next;
    CXEKTextCode* run = *link;
    if (run == nullptr)
        return EngineResult::kInvalidArgument;
    *link = run->next;
    // The link already skips the run at this point, so deleting it leaves the chain whole. The
    // other runs keep their boxes, and only the bounds need to be worked out again.
    delete run;
    --unit.textCodeCount;
    if (!batch)
        UpdateBounds();
    SetModified();
    return EngineResult::kOk;
}

int CXEKTextUnitElement::ReplaceChar(wchar_t oldChar, wchar_t newChar)
{
    // A zero character ends a string, so it is not accepted as a replacement and the call changes
    // nothing.
    if (newChar == 0)
        return EngineResult::kOk;
    CXEKTextUnit& unit = Text();
    bool replaced = false;
    for (CXEKTextCode* run = unit.firstTextCode; run != nullptr; run = run->next) {
        const int32_t length = run->text.GetLength();
        for (int32_t i = 0; i < length; ++i) {
            if (run->text[static_cast<uint32_t>(i)] == oldChar) {
                // One character takes the place of another, so the length stays the same and the
                // kerning entries and glyph table still line up with the text.
                run->text.SetAt(static_cast<uint32_t>(i), newChar);
                replaced = true;
            }
        }
    }
    if (!replaced)
        return EngineResult::kOk;
    if (!batch) {
        CXEKTextUnit::RelayoutAll(&unit);
        UpdateBounds();
    }
    SetModified();
    return EngineResult::kFailed;
}

void CXEKTextUnitElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    CXEKTextUnit& unit = Text();
    // The font id belongs to the document the unit came from; the map turns it into the id used in
    // the new one. An id of 0 or below names no font and is left alone.
    if (unit.font > 0 && context != nullptr && context->GetIDMap() != nullptr)
        unit.font = context->GetIDMap()->Translate(unit.font);
    // A copy that scales the page scales the glyphs with it.
    const double scale = copy != nullptr && copy->scale > 0 ? copy->scale : 1.0;
    // A scale of 0 or below, or NaN, fails the test above and counts as 1, so this never divides
    // by zero. With size 24 and scale 2 the new size is 12.
    SetSize(unit.size / scale);
    // Refreshing after SetSize fills fontInfo again from the font and turns a negative or NaN size
    // into 0. The base class gets the context last, once the unit's own fields are settled.
    unit.RefreshFont();
    unit.UpdateCharDirection();
    CXEKGraphicUnitElement::SetContext(context, copy);
}

// ---- the companion: writing ----

int CXEKTextUnitElement::WriteContent(CXMLWriter* writer, int32_t profile, int32_t version)
{
    return Save(writer, profile, version);
}

namespace {

// The three helpers return the location code passed in and not the writer's own error, so the
// caller of Save can tell which part failed. The first call that fails stops the rest.
int WriteAttribute(CXMLWriter* writer, const wchar_t* name, double value, int location)
{
    if (writer->StartAttribute(name) != 0 || writer->WriteReal(value) != 0 || writer->EndAttribute() != 0)
        return location;
    return EngineResult::kOk;
}

int WriteTextUnitIntAttribute(CXMLWriter* writer, const wchar_t* name, int32_t value, int location)
{
    if (writer->StartAttribute(name) != 0 || writer->WriteInt(value) != 0 || writer->EndAttribute() != 0)
        return location;
    return EngineResult::kOk;
}

int WriteTrueAttribute(CXMLWriter* writer, const wchar_t* name, int location)
{
    if (writer->StartAttribute(name) != 0 || writer->WriteBool(1) != 0 || writer->EndAttribute() != 0)
        return location;
    return EngineResult::kOk;
}

int WriteTransform(CXMLWriter* writer, const CXEKCGTransform& transform)
{
    using E = CXEKTextUnitElement;
    if (writer->StartElement(L"CGTransform") != 0)
        return E::kWriteTransform;
    if (WriteTextUnitIntAttribute(writer, L"CodePosition", transform.codePosition, E::kWriteTransform) != 0)
        return E::kWriteTransform;
    // Counts of 1 are left out, for codes and glyphs alike, so a plain one-to-one transform
    // carries only its position.
    if (transform.codeCount > 1 && WriteTextUnitIntAttribute(writer, L"CodeCount", transform.codeCount, E::kWriteTransform) != 0)
        return E::kWriteTransform;
    if (transform.glyphCount > 1 &&
        WriteTextUnitIntAttribute(writer, L"GlyphCount", transform.glyphCount, E::kWriteTransform) != 0)
        return E::kWriteTransform;
    CWideString text;
    if (transform.glyphCount >= 1 && transform.glyphs != nullptr) {
        // The list goes out as its own text when it has one. That is why RemapSubsetGlyphs puts a
        // newly parsed list in place after renumbering.
        ListText(*transform.glyphs, text);
        if (writer->StartElement(L"Glyphs") != 0 || writer->WriteTextW(text.GetString(), -1, 0) != 0 ||
            writer->EndElement(L"Glyphs") != 0)
            return E::kWriteGlyphs;
    }
    if (transform.advancedPosition != nullptr) {
        for (const CBracketList* list : *transform.advancedPosition) {
            if (list == nullptr)
                continue;
            ListText(*list, text);
            if (writer->StartElement(L"AdvancedPosition") != 0 || writer->WriteTextW(text.GetString(), -1, 0) != 0 ||
                writer->EndElement(L"AdvancedPosition") != 0)
                return E::kWriteAdvanced;
        }
    }
    if (writer->EndElement(L"CGTransform") != 0)
        return E::kWriteTransform;
    return EngineResult::kOk;
}

} // namespace

// Writes attributes first, then the common children, then the runs, because an XML element takes
// its attributes before its content. The first failure ends the work with a code naming the place,
// and what was written up to then stays in the writer.
int CXEKTextUnitElement::Save(CXMLWriter* writer, int32_t profile, int32_t version)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    const CXEKTextUnit& unit = Text();
    if (unit.firstTextCode == nullptr)
        return kNoRuns;
    if (const int result = WriteCommonAttributes(writer, profile, version); result != EngineResult::kOk)
        return result;
    // A font id alone is not enough: the font object must have been found as well, or the saved
    // unit would name a font that cannot be resolved.
    if (unit.fontResource == nullptr || unit.fontResource->id == 0 || unit.font == 0)
        return CXEKTextUnit::kNoFont;
    if (const int result = WriteTextUnitIntAttribute(writer, L"Font", unit.font, kWriteFont); result != EngineResult::kOk)
        return result;
    // Written this way the test also refuses NaN, which a check for size <= 0 would let through.
    if (!(unit.size > 0))
        return CXEKTextUnit::kNegativeSize;
    if (const int result = WriteAttribute(writer, L"Size", unit.size, kWriteSize); result != EngineResult::kOk)
        return result;
    if (unit.stroke && WriteTrueAttribute(writer, L"Stroke", kWriteStroke) != 0)
        return kWriteStroke;
    // Fill is written only when it is off and stroke only when it is on; leaving them out stands
    // for the usual filled text without stroke.
    if (!unit.fill) {
        if (writer->StartAttribute(L"Fill") != 0 || writer->WriteBool(0) != 0 || writer->EndAttribute() != 0)
            return kWriteFill;
    }
    // HScale appears only from version 0x101 on, and only when it differs from 1 by more than
    // 0.0001.
    if (version >= 0x101 && std::fabs(unit.hScale - 1.0) > 1e-4 &&
        WriteAttribute(writer, L"HScale", unit.hScale, kWriteHScale) != 0)
        return kWriteHScale;
    if (unit.readDirection != 0 &&
        WriteTextUnitIntAttribute(writer, L"ReadDirection", unit.readDirection, kWriteReadDirection) != 0)
        return kWriteReadDirection;
    if (unit.charDirection != 0 &&
        WriteTextUnitIntAttribute(writer, L"CharDirection", unit.charDirection, kWriteCharDirection) != 0)
        return kWriteCharDirection;
    if (const int result = WriteCommonChildren(writer, profile, version); result != EngineResult::kOk)
        return result;

    // A run's origin is written only when it differs from the last one written, the counterpart of
    // InheritPosition on loading. The first run writes both values whatever they are.
    bool first = true;
    double lastX = 0.0;
    double lastY = 0.0;
    for (const CXEKTextCode* run = unit.firstTextCode; run != nullptr; run = run->next) {
        // Transforms go before the run they belong to, because loading gives the waiting
        // transforms to the next run it finishes.
        if (run->transforms != nullptr)
            for (const CXEKCGTransform* transform : *run->transforms)
                if (transform != nullptr)
                    if (const int result = WriteTransform(writer, *transform); result != EngineResult::kOk)
                        return result;
        if (writer->StartElement(L"TextCode") != 0)
            return kWriteTextCode;
        if (first || std::fabs(run->x - lastX) > 1e-4) {
            if (WriteAttribute(writer, L"x", run->x, kWriteTextAttribute) != 0)
                return kWriteTextAttribute;
            // Comparing with the last value written keeps small steps from adding up: for 0,
            // 0.00008 and 0.00016 the second is left out, but the third is 0.00016 away from the
            // written 0 and is written.
            lastX = run->x;
        }
        if (first || std::fabs(run->y - lastY) > 1e-4) {
            if (WriteAttribute(writer, L"y", run->y, kWriteTextAttribute) != 0)
                return kWriteTextAttribute;
            lastY = run->y;
        }
        first = false;
        if (run->charDistance != nullptr && std::fabs(*run->charDistance) >= 1e-4 &&
            WriteAttribute(writer, L"CharDistance", *run->charDistance, kWriteTextAttribute) != 0)
            return kWriteTextAttribute;
        if (std::fabs(run->charSpace) >= 1e-4 &&
            WriteAttribute(writer, L"CharSpace", run->charSpace, kWriteTextAttribute) != 0)
            return kWriteTextAttribute;
        if (std::fabs(run->wordSpace) >= 1e-4 &&
            WriteAttribute(writer, L"WordSpace", run->wordSpace, kWriteTextAttribute) != 0)
            return kWriteTextAttribute;
        if (run->underLine && WriteTrueAttribute(writer, L"UnderLine", kWriteTextAttribute) != 0)
            return kWriteTextAttribute;
        if (run->deleteLine && WriteTrueAttribute(writer, L"DeleteLine", kWriteTextAttribute) != 0)
            return kWriteTextAttribute;
        const wchar_t* chars = run->text.GetString();
        const int32_t length = run->text.GetLength();
        int32_t cut = 0;
        // Splits the text around its gaps: "abcd" with amount 80 at index 2 becomes "ab", a
        // Kerning element of 80, then "cd". Below version 0x102 cut stays 0 and the text is
        // written in one piece.
        if (version >= 0x102 && run->positionEntries != nullptr) {
            for (const XEKPositionEntry& entry : *run->positionEntries) {
                // The clamp keeps the cut from moving backwards or past the text, so no character
                // is written twice or read beyond the end.
                const int32_t upTo = std::clamp(entry.charIndex, cut, length);
                if (upTo > cut && writer->WriteTextW(chars + cut, upTo - cut, 1) != 0)
                    return kWriteText;
                cut = upTo;
                // A gap at or after the end has no character following it and is not written.
                if (cut >= length)
                    break;
                if (writer->StartElement(L"Kerning") != 0 || writer->WriteInt(entry.amount) != 0 ||
                    writer->EndElement(L"Kerning") != 0)
                    return kWriteKerning;
            }
        }
        // Writes what follows the last gap, or the whole text when there was none; an empty run
        // gets no text at all.
        if (cut < length && writer->WriteTextW(chars + cut, length - cut, 1) != 0)
            return kWriteText;
        if (writer->EndElement(L"TextCode") != 0)
            return kWriteTextCode;
    }
    return EngineResult::kOk;
}
