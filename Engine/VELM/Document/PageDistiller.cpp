/*
 * Finds what lies at a point of the page by walking its objects, and gathers the text between two
 * points. FindCharAtPoint picks a run and a character for one end of a selection; FlowSelect then
 * collects the runs between two such hits, or RectSelect those in a rectangle, into m_records,
 * from which the caller's text and boxes are built. GetTextPositions turns the same kind of hits
 * into element positions instead. The image, link and action queries test page objects directly
 * and stop at the first match. Queries lock the page first; those that also take m_lock take it
 * second.
 */
#include "Engine/VELM/Document/PageDistiller.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <utility>

#include "Engine/Base/DoubleRect.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/TextFragment.h"
#include "Engine/VELM/Interactive/Actions.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/PageObjectIterator.h"
#include "Engine/VELM/PageContent/Units/GraphicUnit.h"
#include "Engine/VELM/PageContent/Units/ImageUnit.h"
#include "Engine/VELM/PageContent/Units/TextCursor.h"
#include "Engine/VELM/PageContent/Units/TextUnit.h"

using EngineResult::Propagate;

namespace {

// Coordinates closer than this count as equal.
constexpr double kSame = 0.0001;

// The limit itself still counts as equal: 10 and 10.00005 are the same, 10 and 10.001 are not.
bool Same(double a, double b) { return std::fabs(a - b) <= kSame; }

bool SameRect(const CDoubleRect& a, const CDoubleRect& b)
{
    return Same(a.left, b.left) && Same(a.top, b.top) && Same(a.right, b.right) && Same(a.bottom, b.bottom);
}

// The run's box on the page.
CDoubleRect PageBox(const CXEKTextCode* run, const CFloatMatrix& matrix)
{
    CDoubleRect box;
    CFloatMatrix::TransformRect(box, matrix, CDoubleRect(run->box[0], run->box[1], run->box[2], run->box[3]));
    return box;
}

// The text objects' runs in drawing order, composite units entered when
// asked.
std::unique_ptr<CXEKObjectWalk> WalkRuns(CXEKPage* page, bool composites)
{
    // The iterator is limited to text objects here, which is what lets the callers go on to the
    // unit's text methods without testing its kind.
    CXEKPageObjectIterator* iterator = page->CreateObjectIterator(kXEKKindText);
    if (iterator != nullptr)
        iterator->SetIntoComposites(composites);
    return std::unique_ptr<CXEKObjectWalk>(new (std::nothrow) CXEKObjectWalk(iterator));
}

CXEKPageDistiller::CharHit CurrentHit(const CXEKObjectWalk& walk)
{
    // The index keeps its default of -1; a walk knows the run but no character in it, and
    // FindCharAtPoint fills the index in later where it can.
    CXEKPageDistiller::CharHit hit;
    walk.Current(&hit.object, &hit.matrix, &hit.unit, &hit.run);
    return hit;
}

bool SameRun(const CXEKPageDistiller::CharHit& a, const CXEKPageDistiller::CharHit& b)
{
    // Both parts are compared because one unit, and so one run, can be shown by several page
    // objects at different places. The index is left out on purpose: two hits on different
    // characters of one run still count as the same run.
    return a.object == b.object && a.run == b.run;
}

// The characters from..to (inserted spaces counted) of a run: their box on
// the page and their text; ends are clamped to the run.
void RangeRecord(const CXEKPageDistiller::CharHit& hit, int from, int to, XEKTextPiece* out)
{
    // Both ends are inclusive indexes into the text with its inserted spaces, so the length must
    // come from that text too. For a text of 6 characters, from 4 and to 9 become 4 and 5 and give
    // 2 characters. An empty text clamps both ends to 0 and leaves out->text untouched.
    CWideString spaced;
    hit.unit->GetTextWithSpaces(hit.run, spaced);
    const int length = spaced.GetLength();
    from = std::clamp(from, 0, std::max(length - 1, 0));
    to = std::clamp(to, 0, std::max(length - 1, 0));
    if (to < from)
        std::swap(from, to);
    CDoubleRect inRun;
    // The box is found in the run's own coordinates first and only then carried to the page by the
    // hit's matrix, so a range in a scaled or turned object lands where it is drawn.
    XEKGetTextRangeBox(&inRun, hit.run, hit.unit->GetReadDirection(), from, to, true);
    CDoubleRect box;
    CFloatMatrix::TransformRect(box, hit.matrix, inRun);
    out->x0 = box.left;
    out->y0 = box.top;
    out->x1 = box.right;
    out->y1 = box.bottom;
    out->rotation = hit.unit->GetReadDirection();
    if (length > 0)
        out->text.assign(spaced.GetString() + from, static_cast<size_t>(to - from + 1));
}

void WholeRecord(const CXEKPageDistiller::CharHit& hit, const CDoubleRect& box, XEKTextPiece* out)
{
    // The box comes from the caller, who has already worked it out for the run, so no range has to
    // be measured here.
    CWideString spaced;
    hit.unit->GetTextWithSpaces(hit.run, spaced);
    out->x0 = box.left;
    out->y0 = box.top;
    out->x1 = box.right;
    out->y1 = box.bottom;
    out->rotation = hit.unit->GetReadDirection();
    out->text.assign(spaced.GetString(), static_cast<size_t>(spaced.GetLength()));
}

// The unit-space point of a page point under the object's matrix.
bool ToUnit(const CXEKPageObject* object, double x, double y, double* ux, double* uy)
{
    // Undoes the object's matrix. With a scale of 2 and a shift of (10, 20), the page point (30,
    // 60) becomes (10, 20) in the unit. A matrix without an inverse, such as one with a zero
    // scale, gives false and leaves ux and uy as they were.
    CFloatMatrix inverse;
    if (!CFloatMatrix::Invert(object->GetCTM(), inverse))
        return false;
    *ux = inverse.a * x + inverse.c * y + inverse.e;
    *uy = inverse.b * x + inverse.d * y + inverse.f;
    return true;
}

} // namespace

CXEKPageDistiller::CXEKPageDistiller(CXEKPage* page, CRWLock* pageLock) : m_pageLock(pageLock), m_page(page)
{
    // Pairs with the Destroy in the destructor. The page and its lock are borrowed: nothing here
    // frees them, so both must outlive the distiller.
    CRWLock::Create(&m_lock);
}

CXEKPageDistiller* CXEKPageDistiller::Create(CXEKPage* page, CRWLock* pageLock)
{
    auto* made = new (std::nothrow) CXEKPageDistiller(page, pageLock);
    if (made == nullptr)
        return nullptr;
    // The collector is made here and not in the constructor, since a constructor could not report
    // the missing memory by a null result.
    made->m_records.reset(new (std::nothrow) XEKTextCollector());
    if (!made->m_records) {
        delete made;
        return nullptr;
    }
    return made;
}

CXEKPageDistiller::~CXEKPageDistiller()
{
    m_records.reset();
    // Frees the bytes the last successful GetImageInfo gave out, so a caller must be done with
    // them before Release.
    delete[] m_imageData;
    CRWLock::Destroy(&m_lock);
}

void* CXEKPageDistiller::QueryInterface(int interfaceId)
{
    // The casts matter because the result is a bare void pointer: the caller turns it straight
    // back into the interface, so it has to point at that base and not just at the object. Other
    // IDs are the page's to answer.
    if (interfaceId == kInterfaceId)
        return static_cast<IXEKPageDistiller*>(this);
    if (interfaceId == CXEKPage::kPageInterfaceId)
        return static_cast<IXEKPage*>(m_page);
    return m_page->QueryInterface(interfaceId);
}

bool CXEKPageDistiller::FindCharAtPoint(const __EK_POS& p, const __EK_POS& q, bool isEnd, bool composites,
                                        CharHit* out)
{
    *out = CharHit();
    // The direction from p to q tells on which side of p the selected text lies. When the points
    // share an x, the y order decides, and the other way round: p (10, 50) and q (10, 80) give
    // true for both. Two equal points give false for both.
    const bool forwardX = std::fabs(p.x - q.x) > kSame ? p.x < q.x : p.y < q.y;
    const bool forwardY = std::fabs(p.y - q.y) > kSame ? p.y < q.y : p.x < q.x;
    constexpr double kFar = std::numeric_limits<double>::infinity();
    // Tiers 0 (on the run) to 3 (ahead of the point); 4 nothing yet.
    int tier = 4;
    CharHit best;
    CharHit band;
    CharHit column;
    CharHit corner;
    double bandDistance = kFar;
    double columnDistance = kFar;
    double cornerDistance = kFar;

    std::unique_ptr<CXEKObjectWalk> walk = WalkRuns(m_page, composites);
    while (walk && walk->Next()) {
        const CharHit hit = CurrentHit(*walk);
        if (hit.unit == nullptr || hit.run == nullptr)
            continue;
        const CDoubleRect onPage = PageBox(hit.run, hit.matrix);
        // A run that holds the point cannot be bettered, so the walk ends here. The test stands
        // before the length check, so even an empty run can be hit this way.
        if (p.x >= onPage.left && p.x <= onPage.right && p.y >= onPage.top && p.y <= onPage.bottom) {
            tier = 0;
            best = hit;
            break;
        }
        const int length = hit.run->GetLength();
        // The average character width below divides by the length; with 0 it would be infinite and
        // any gap would pass as close.
        if (length < 1)
            continue;
        // Turned runs are measured in a box laid out from the point as if
        // they ran left to right.
        double left = onPage.left;
        double top = onPage.top;
        double right = onPage.right;
        double bottom = onPage.bottom;
        const double w = right - left;
        const double h = bottom - top;
        // For the quarter turns w and h change places, so right - left stays the extent along the
        // line of text. A run 12 wide and 100 tall with 10 characters then still gives 10 for each
        // character.
        switch (hit.unit->GetReadDirection()) {
        case 90:
            left = p.x + (onPage.top - p.y);
            top = p.y + (onPage.right - p.x);
            right = left + h;
            bottom = top + w;
            break;
        case 270:
            left = p.x + (onPage.bottom - p.y);
            top = p.y + (onPage.left - p.x);
            right = left + h;
            bottom = top + w;
            break;
        case 180:
            left = onPage.right;
            top = onPage.bottom;
            right = onPage.right + w;
            bottom = onPage.bottom + h;
            break;
        default:
            break;
        }
        // Level with the run. The gap goes to the left edge when the selection runs right, else to
        // the right edge. Less than one average character makes tier 2: for a run 100 wide with 10
        // characters, less than 10. The first run to reach the tier keeps it; later ones still
        // compete for the nearest in the band.
        if (p.y >= top && p.y <= bottom) {
            const double d = std::fabs((forwardX ? left : right) - p.x);
            if (d < (right - left) / length && tier >= 3) {
                tier = 2;
                best = hit;
            } else if (d < bandDistance) {
                bandDistance = d;
                band = hit;
            }
        } else if (p.x >= left && p.x <= right) {
            const double d = forwardY ? std::fabs(top - p.y) : std::fabs(bottom - p.y);
            if (d < (bottom - top) / 2 && tier >= 2) {
                tier = 1;
                best = hit;
            } else if (d < columnDistance) {
                columnDistance = d;
                column = hit;
            }
        } else {
            // Diagonal to the run: one lying behind p, seen along the selection, is dropped. With
            // the selection going right from x 50, a run ending at x 40 is passed over. The
            // distance to the others is the sum of both gaps, and tier 3 is given only while no
            // tier has been reached.
            if (forwardX == (p.x > right) || forwardY == (p.y > bottom))
                continue;
            const double d =
                std::fabs(forwardX ? left - p.x : p.x - right) + std::fabs(forwardY ? top - p.y : p.y - bottom);
            if (d < bottom - top && tier == 4) {
                tier = 3;
                best = hit;
            } else if (d < cornerDistance) {
                cornerDistance = d;
                corner = hit;
            }
        }
    }

    // Where in the run the point falls: on it, level with its middle line
    // for a column hit on a horizontal run, or level with its middle column
    // for a band hit on a vertical one.
    const auto indexAt = [&](CharHit& hit, int kind) {
        // In the cases that return early the index stays -1, and the callers read that as the
        // run's start or end depending on which end of the selection they are placing.
        const CDoubleRect onPage = PageBox(hit.run, hit.matrix);
        const int rotation = hit.unit->GetReadDirection();
        const bool horizontal = rotation == 0 || rotation == 180;
        double x = p.x;
        double y = p.y;
        if (kind == 1 && horizontal)
            y = (onPage.top + onPage.bottom) / 2;
        else if (kind == 2 && !horizontal)
            x = (onPage.left + onPage.right) / 2;
        else if (kind != 0)
            return;
        hit.index = hit.unit->CharIndexAtPoint(x, y, hit.matrix, hit.run, isEnd, true);
    };
    // In a tier the hit counts as text at the point. Below that, the nearest column, band or
    // corner run is still handed out, in that order whatever their distances, but the result is
    // false, so a caller can tell a guess from a hit.
    if (tier < 4) {
        *out = best;
        indexAt(*out, tier);
        return true;
    }
    if (column.run != nullptr) {
        *out = column;
        indexAt(*out, 1);
    } else if (band.run != nullptr) {
        *out = band;
        indexAt(*out, 2);
    } else if (corner.run != nullptr) {
        *out = corner;
    }
    return false;
}

int CXEKPageDistiller::MakeTextPosition(CXEKPageObject* object, const CXEKTextCode* run, int index,
                                        __EK_GREFELEMPOS* out, bool isEnd)
{
    if (object == nullptr || run == nullptr || out == nullptr)
        return EngineResult::kFailed;
    // The kind is checked before the static cast, which would otherwise treat some other unit as
    // text.
    const CXEKGraphicUnit* unit = object->GetUnit();
    if (unit == nullptr || unit->GetResourceKind() != kXEKKindText)
        return EngineResult::kFailed;
    const auto* text = static_cast<const CXEKTextUnit*>(unit);
    // The run is stored as its number within the unit, so a run that is not the unit's own cannot
    // be expressed and is refused.
    const int runIndex = text->RunIndex(run);
    if (runIndex < 0)
        return EngineResult::kFailed;
    // An unset index means the run's outer edge. For a run of 5 characters that is 0 as a start
    // and 5 as an end, one past the last character.
    if (index == -1)
        index = isEnd ? text->GetTextLength(run) : 0;
    out->objectId = object->id;
    out->runIndex = static_cast<uint32_t>(runIndex);
    out->charIndex = static_cast<uint32_t>(std::max(index, 0));
    return EngineResult::kOk;
}

void CXEKPageDistiller::FlowSelect(const CharHit& startHit, const CharHit& endHit, bool composites)
{
    m_records->Clear();
    CharHit start = startHit;
    CharHit end = endHit;
    // Within one run a backward drag is set right by swapping the indexes. An end of -1 is not
    // swapped, although it is smaller, because it stands for the run's last character.
    const bool oneRun = SameRun(start, end);
    if (oneRun && end.index != -1 && end.index < start.index)
        std::swap(start.index, end.index);

    std::unique_ptr<CXEKObjectWalk> walk = WalkRuns(m_page, composites);
    bool started = false;
    while (walk && walk->Next()) {
        CharHit hit = CurrentHit(*walk);
        if (!started) {
            // Meeting the end run first means the selection was dragged against the drawing order.
            // The ends trade places, and the run just met then passes the test below as the start.
            if (SameRun(hit, end) && !oneRun)
                std::swap(start, end);
            if (!SameRun(hit, start))
                continue;
            started = true;
        }
        const bool isStart = SameRun(hit, start);
        const bool isEnd = SameRun(hit, end);
        auto piece = std::unique_ptr<XEKTextPiece>(new (std::nothrow) XEKTextPiece());
        if (!piece)
            return;
        const int last = hit.unit->GetTextLength(hit.run) - 1;
        // Unset indexes widen to the whole run: a start of -1 becomes 0, an end of -1 the last
        // character. The first run is cut from low on, the last one up to high, and the runs
        // between are taken whole.
        const int low = std::max(start.index, 0);
        const int high = end.index == -1 ? last : end.index;
        if (isStart && isEnd)
            RangeRecord(hit, low, high, piece.get());
        else if (isStart)
            RangeRecord(hit, low, last, piece.get());
        else if (isEnd)
            RangeRecord(hit, 0, high, piece.get());
        else
            WholeRecord(hit, PageBox(hit.run, hit.matrix), piece.get());
        m_records->pieces.push_back(std::move(piece));
        if (isEnd)
            return;
    }
}

void CXEKPageDistiller::RectSelect(const __EK_POS& p, const __EK_POS& q, bool composites)
{
    m_records->Clear();
    // The two points may be any opposite corners; the sorted edges are what the overlap tests
    // below rely on.
    const CDoubleRect s(std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y));
    std::unique_ptr<CXEKObjectWalk> walk = WalkRuns(m_page, composites);
    while (walk && walk->Next()) {
        const CharHit hit = CurrentHit(*walk);
        const CDoubleRect b = PageBox(hit.run, hit.matrix);
        // The comparisons are strict, so a run that merely touches the rectangle's edge is still
        // looked at.
        if (b.left > s.right || b.right < s.left || b.top > s.bottom || b.bottom < s.top)
            continue;
        const CDoubleRect i(std::max(b.left, s.left), std::max(b.top, s.top), std::min(b.right, s.right),
                            std::min(b.bottom, s.bottom));
        auto piece = std::unique_ptr<XEKTextPiece>(new (std::nothrow) XEKTextPiece());
        if (!piece)
            return;
        const int rotation = hit.unit->GetReadDirection();
        const int last = hit.unit->GetTextLength(hit.run) - 1;
        // A run wholly inside the rectangle is taken whole, and so is a run whose box wholly
        // contains the rectangle.
        if (SameRect(i, b) || SameRect(i, s)) {
            WholeRecord(hit, b, piece.get());
        } else if (rotation == 0 || rotation == 90 || rotation == 180 || rotation == 270) {
            double fromX = 0, fromY = 0, toX = 0, toY = 0;
            // The two probe points sit on the middle of the full run box, not of the overlap, so a
            // rectangle that grazes the run's upper part still finds characters. They follow the
            // reading direction: a run from x 100 to 200 cut at 130 is probed from 130 to 200, or
            // from 200 to 130 when turned by 180.
            if (rotation == 0 || rotation == 180) {
                fromY = toY = (b.top + b.bottom) / 2;
                fromX = rotation == 0 ? i.left : i.right;
                toX = rotation == 0 ? i.right : i.left;
            } else {
                fromX = toX = (b.left + b.right) / 2;
                fromY = rotation == 90 ? i.top : i.bottom;
                toY = rotation == 90 ? i.bottom : i.top;
            }
            int from = hit.unit->CharIndexAtPoint(fromX, fromY, hit.matrix, hit.run, false, true);
            int to = hit.unit->CharIndexAtPoint(toX, toY, hit.matrix, hit.run, true, true);
            // A probe that finds no character falls back to the run's own end, so the overlap
            // still yields a range.
            if (from == -1)
                from = 0;
            if (to == -1 || to > last)
                to = last;
            RangeRecord(hit, from, to, piece.get());
        } else {
            // At other angles no character range is worked out: the piece carries the overlap's
            // box and the angle, but no text.
            piece->x0 = i.left;
            piece->y0 = i.top;
            piece->x1 = i.right;
            piece->y1 = i.bottom;
            piece->rotation = rotation;
        }
        m_records->pieces.push_back(std::move(piece));
    }
}

int CXEKPageDistiller::TestTextStart(const __EK_POS& p, const __EK_POS& q)
{
    const CRWLockGuard hold(*m_pageLock, CRWLockGuard::kRead);
    // The search writes only to the local hit, so the read lock on the page is enough. The result
    // is 1 for a tier hit and 2 otherwise, even when some run further away was found.
    CharHit hit;
    return FindCharAtPoint(p, q, false, true, &hit) ? 1 : 2;
}

int CXEKPageDistiller::GetTextRotation(const __EK_POS& p, const __EK_POS& q)
{
    const CRWLockGuard hold(*m_pageLock, CRWLockGuard::kRead);
    CharHit hit;
    // The search result is ignored on purpose: the nearest run also gives its direction, and 0
    // comes back when no run was found.
    FindCharAtPoint(p, q, false, true, &hit);
    return hit.unit != nullptr ? hit.unit->GetReadDirection() : 0;
}

int CXEKPageDistiller::HitTestText(double x, double y)
{
    const CRWLockGuard hold(*m_pageLock, CRWLockGuard::kRead);
    std::unique_ptr<CXEKPageObjectIterator> iterator(m_page->CreateObjectIterator(kXEKKindText));
    if (!iterator)
        return 0;
    iterator->SetIntoComposites(true);
    while (iterator->Next()) {
        CXEKPageObject* object = iterator->GetObject();
        // The iterator's transform goes along because the walk enters composite units, whose inner
        // objects are placed by the composite and not directly by the page.
        if (object != nullptr && object->HitTest(x, y, iterator->GetTransform()))
            return 1;
    }
    return 0;
}

int CXEKPageDistiller::GetTextInfo(const __EK_POS& start, const __EK_POS& end, int mode, const XEKTextBox** boxes,
                                   int* boxCount, const wchar_t** text, int* textLength, int lineBreaks,
                                   int mergeBoxes, int composites)
{
    const CRWLockGuard holdPage(*m_pageLock, CRWLockGuard::kRead);
    // The own lock is taken for writing because both kinds of selection clear and refill
    // m_records. Keep the order page lock, then own lock, as in GetTextPositions; the opposite
    // order in one place could deadlock.
    const CRWLockGuard holdOwn(m_lock, CRWLockGuard::kWrite);
    if (boxes == nullptr || boxCount == nullptr || text == nullptr || textLength == nullptr)
        return EngineResult::kInvalidArgument;
    *boxes = nullptr;
    *boxCount = 0;
    *text = nullptr;
    *textLength = 0;
    CharHit first;
    const bool found = FindCharAtPoint(start, end, false, composites != 0, &first);
    // Mode 1 forces a selection along the text and accepts a merely nearest run; mode 2 forces the
    // rectangle. Other modes choose by the starting point: on or near text selects along it,
    // elsewhere by rectangle.
    if (mode == 1 || (mode != 2 && found)) {
        if (first.run == nullptr)
            return kNoSelectionStart;
        CharHit last;
        // The points are swapped for the second search, so that it looks from the end back towards
        // the start.
        FindCharAtPoint(end, start, true, composites != 0, &last);
        if (last.run == nullptr)
            return kNoSelectionEnd;
        FlowSelect(first, last, composites != 0);
    } else {
        RectSelect(start, end, composites != 0);
    }
    if (!m_records)
        return kNoRecords;
    m_records->BuildText(boxes, boxCount, text, textLength, true, lineBreaks != 0, mergeBoxes != 0);
    return EngineResult::kOk;
}

int CXEKPageDistiller::GetTextPositions(const __EK_POS& start, const __EK_POS& end, __EK_GREFELEMPOS* startOut,
                                        __EK_GREFELEMPOS* endOut, int composites)
{
    const CRWLockGuard holdPage(*m_pageLock, CRWLockGuard::kRead);
    const CRWLockGuard holdOwn(m_lock, CRWLockGuard::kWrite);
    if (startOut == nullptr || endOut == nullptr)
        return EngineResult::kInvalidArgument;
    CharHit hit;
    FindCharAtPoint(start, end, false, composites != 0, &hit);
    if (hit.run == nullptr)
        return kNoStartRun;
    if (MakeTextPosition(hit.object, hit.run, hit.index, startOut, false) != EngineResult::kOk)
        return kBadStartPosition;
    // The hit can be used again because FindCharAtPoint resets it first; a failed second search
    // leaves run null and not the start's run.
    FindCharAtPoint(end, start, true, composites != 0, &hit);
    if (hit.run == nullptr)
        return kNoEndRun;
    if (MakeTextPosition(hit.object, hit.run, hit.index, endOut, true) != EngineResult::kOk)
        return kBadEndPosition;
    return EngineResult::kOk;
}

int CXEKPageDistiller::HitTestImage(double x, double y)
{
    const CRWLockGuard hold(*m_pageLock, CRWLockGuard::kRead);
    std::unique_ptr<CXEKPageObjectIterator> iterator(m_page->CreateObjectIterator(kXEKKindImage));
    while (iterator && iterator->Next())
        if (CXEKPageObject::HitTestAt(iterator->GetObject(), x, y))
            return 1;
    return 0;
}

int CXEKPageDistiller::GetImageInfo(double x, double y, XEKImageHitInfo* out)
{
    // The page lock is taken for writing, although the page is only read, because m_imageData is
    // replaced below and m_lock is not held.
    const CRWLockGuard hold(*m_pageLock, CRWLockGuard::kWrite);
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    std::unique_ptr<CXEKPageObjectIterator> iterator(m_page->CreateObjectIterator(kXEKKindImage));
    if (!iterator)
        return kNoIterator;
    while (iterator->Next()) {
        CXEKPageObject* object = iterator->GetObject();
        if (!CXEKPageObject::HitTestAt(object, x, y))
            continue;
        // The cast relies on the iterator having been asked for image objects.
        auto* image = static_cast<CXEKImageUnit*>(object->GetUnit());
        const CDoubleRect& boundary = object->GetBoundary();
        out->boundary[0] = boundary.left;
        out->boundary[1] = boundary.top;
        out->boundary[2] = boundary.right;
        out->boundary[3] = boundary.bottom;
        const CFloatMatrix& m = object->GetCTM();
        const float ctm[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
        std::copy(ctm, ctm + 6, out->ctm);
        out->unitWidth = image->GetUnitWidth();
        out->unitHeight = image->GetUnitHeight();
        const CXEKImageSource* source = image->GetSource();
        out->fromPart = source != nullptr && source->GetKind() == CXEKImageSource::kKindFile ? 1 : 0;
        const int result = image->GetImageData(&out->data);
        // The data handed out before goes now; the new data stays until the
        // next call or the release.
        delete[] m_imageData;
        m_imageData = result == EngineResult::kOk ? out->data.data : nullptr;
        // The pointer and size are cleared on failure so the caller holds nothing to read. The
        // boundary, matrix and unit sizes filled in above stay.
        if (result != EngineResult::kOk) {
            out->data.data = nullptr;
            out->data.size = 0;
            out->data.fileType[0] = 0;
        }
        return Propagate(result, kImageDataFailed);
    }
    return kNoImageHit;
}

int CXEKPageDistiller::GetLinkInfo(double x, double y, XEKLinkHitInfo* out)
{
    const CRWLockGuard hold(*m_pageLock, CRWLockGuard::kRead);
    if (out == nullptr)
        return 0;
    std::unique_ptr<CXEKPageObjectIterator> iterator(m_page->CreateObjectIterator(0));
    while (iterator && iterator->Next()) {
        CXEKPageObject* object = iterator->GetObject();
        const CXEKGraphicUnit* unit = object != nullptr ? object->GetUnit() : nullptr;
        if (unit == nullptr || (unit->GetAnnot() == nullptr && unit->GetActions() == nullptr) ||
            !CXEKPageObject::HitTestAt(object, x, y))
            continue;
        const CDoubleRect& boundary = object->GetBoundary();
        const double box[4] = {boundary.left, boundary.top, boundary.right, boundary.bottom};
        // An annotation wins over actions on the same unit and needs no further test, as the
        // object itself was already hit.
        if (unit->GetAnnot() != nullptr) {
            std::copy(box, box + 4, out->box);
            out->kind = 0;
            out->event = 3;
            out->operationKind = 0;
            return 1;
        }
        double ux = 0;
        double uy = 0;
        // Action areas are tested in the unit's own coordinates. An object whose matrix has no
        // inverse is passed over, and the walk goes on to the next one.
        if (!ToUnit(object, x, y, &ux, &uy))
            continue;
        const CXEKActions* actions = unit->GetActions();
        for (int n = 0; n < actions->GetActionCount(); ++n) {
            const CXEKAction* action = actions->GetAction(n);
            // An action counts when its area holds the point, its event lies from 1 to 6 and it
            // has an operation, since operation 0 is read below. If none of this object's actions
            // fit, objects later in the walk still get their turn.
            if (action == nullptr || action->HitTest(ux, uy) == 0 || action->event < 1 || action->event > 6 ||
                action->GetOperationCount() == 0)
                continue;
            std::copy(box, box + 4, out->box);
            out->kind = 1;
            out->event = action->event;
            out->operationKind = action->GetOperation(0)->GetKind();
            return 1;
        }
    }
    return 0;
}

int CXEKPageDistiller::GetActionInfo(double x, double y, int event, void* out)
{
    const CRWLockGuard hold(*m_pageLock, CRWLockGuard::kRead);
    std::unique_ptr<CXEKPageObjectIterator> iterator(m_page->CreateObjectIterator(0));
    if (!iterator)
        return EngineResult::kFailed;
    while (iterator->Next()) {
        CXEKPageObject* object = iterator->GetObject();
        const CXEKGraphicUnit* unit = object != nullptr ? object->GetUnit() : nullptr;
        double ux = 0;
        double uy = 0;
        if (unit == nullptr || unit->GetActions() == nullptr || !CXEKPageObject::HitTestAt(object, x, y) ||
            !ToUnit(object, x, y, &ux, &uy))
            continue;
        const CXEKActions* actions = unit->GetActions();
        for (int n = 0; n < actions->GetActionCount(); ++n) {
            const CXEKAction* action = actions->GetAction(n);
            // Unlike GetLinkInfo, this asks for one exact event and takes no notice of
            // annotations.
            if (action == nullptr || action->event != event || action->HitTest(ux, uy) == 0 ||
                action->GetOperationCount() == 0)
                continue;
            // The first matching action settles the call, even if its operation fails. The record
            // goes to the operation untyped, so the caller must pass the one that this kind of
            // operation fills.
            return Propagate(action->GetOperation(0)->GetInfo(out), kActionInfoFailed);
        }
    }
    return kNoAction;
}
