/*
 * Carries annotations between the kit's objects, whose geometry is in units of the page as shown,
 * and the annotations of an open PDF document. Work on a page goes through PageHold, which keeps
 * the page, and PageSpace, which converts coordinates. An object finds its file annotation by page
 * number and index in the page's list alone; m_pageObjects therefore remembers the objects weakly,
 * so that a removal can shift their indexes. Adding creates an annotation and, except for notes,
 * fills it with the same edit methods a later change uses. saveAnnotation then has the engine save
 * what changed.
 */
#include "Classes/Annotation/PDFAnnotation.h"

#include "Classes/Kit/Core/DocEngineBuilder.h"
#include "Classes/Kit/Core/PDFDocHold.h"
#include "Classes/Kit/Core/PDFHeldPage.h"
#include "Classes/Kit/Core/StringBridge.h"
#include "Engine/PDF/PDFEngine.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

namespace {

// Annotation flags: Print for the text marks, Print, NoZoom and NoRotate
// for a note's pop-up.
constexpr int kFlagsTextMark = 4;
// The sum of the three flag bits: Print 4, NoZoom 8 and NoRotate 16.
constexpr int kFlagsPopup = 28;
constexpr double kHighlightBorder = 5.0;
constexpr double kLineMarkBorder = 1.0;
// A note's icon box from its anchor.
constexpr double kNoteWidth = 29;
constexpr double kNoteHeight = 25;
constexpr int kBlendMultiply = 1;
// The text query of a marked region: between two points, in text order.
constexpr int kTextQueryMode = 2;
constexpr int kTextQueryFlag = 1;

// Dash patterns by line style.
const double kDash[] = {8, 4};
// lineStyleOfDash tells two-entry patterns apart by their order: 8, 4 reads back as a dash because
// the first entry is not smaller, 2, 5 as a dot. New values have to keep that relation, or a saved
// style changes when it is read.
const double kDot[] = {2, 5};
const double kDotDash[] = {8, 4, 2, 4};

// Points into the constant arrays above and owns nothing; null with a count of 0 means a solid
// line.
struct Dash {
    const double* values = nullptr;
    unsigned count = 0;
};

Dash DashOfStyle(int32_t style)
{
    switch (style) {
    case kMKAnnLineStyleDash:
        return {kDash, 2};
    case kMKAnnLineStyleDot:
        return {kDot, 2};
    case kMKAnnLineStyleDotDash:
        return {kDotDash, 4};
    default:
        return {};
    }
}

// The cast checks nothing at run time, so the id has to be the one that belongs to T. A null
// annotation gives null, which lets callers pass on a parent or pop-up that may be missing without
// testing it first.
template <typename T>
T* Query(IDPKAnnotation* annotation, int id)
{
    return annotation != nullptr ? static_cast<T*>(annotation->QueryInterface(id)) : nullptr;
}

// A wide copy of platform text for one engine call.
class CWide {
public:
    explicit CWide(std::u16string_view text) : m_text(CMKStringBridge::allocWCharWithString(text)) {}
    ~CWide() { CMKStringBridge::deallocWChar(m_text); }
    // Two copies would free the same buffer. The engine gets a pointer into it, so the object has
    // to outlive the call it is made for.
    CWide(const CWide&) = delete;
    CWide& operator=(const CWide&) = delete;
    const wchar_t* get() const { return m_text; }

private:
    wchar_t* m_text;
};

// The colour components of a kit colour: red, green, blue.
void Rgb(const pf::CColor& color, double out[3])
{
    out[0] = color.red;
    out[1] = color.green;
    out[2] = color.blue;
}

// Three components give an opaque colour; a null array or a count other than three or four gives
// none. The callers treat that differently: a text mark takes the missing colour over, a pencil
// keeps the one it was made with.
std::optional<pf::CColor> ColorOf(IDPKAnnotation* annotation)
{
    const double* c = nullptr;
    const int n = annotation->GetColor(&c);
    if (c == nullptr)
        return std::nullopt;
    if (n == 4)
        return pf::MakeColor(c[0], c[1], c[2], c[3]);
    if (n == 3)
        return pf::MakeColor(c[0], c[1], c[2], 1.0);
    return std::nullopt;
}

// The bounds test comes first in the loop, so a text that ends early answers false and nothing is
// read past its end.
bool IsDigits(const std::u16string& text, size_t from, size_t count)
{
    for (size_t i = from; i < from + count; ++i) {
        if (i >= text.size() || text[i] < u'0' || text[i] > u'9')
            return false;
    }
    return true;
}

} // namespace

// Keeps one page usable for the length of a block. The page stays null when there is no document,
// the number is below 1 or the page cannot be had, so users test it before anything else.
struct CMKPDFAnnotation::PageHold {
    PageHold(const CMKPDFAnnotation& store, int32_t number)
    {
        if (store._pdfDoc == nullptr || number < 1)
            return;
        // A page source has the last word: when it gives nothing, the page stays null and is not
        // opened here instead.
        if (store._pageSource) {
            held = store._pageSource(number);
        } else if (auto own = std::make_shared<const CMKPDFHeldPage>(store._pdfDoc, number); *own) {
            held = std::move(own);
        }
        // Borrowed from the held page, so it must not be used after this object is gone.
        page = held != nullptr ? held->Page() : nullptr;
    }
    PageHold(const PageHold&) = delete;
    PageHold& operator=(const PageHold&) = delete;

    // Public operations such as addAnnot already have a hold when they come here, so the hold is
    // taken twice on one thread and has to allow that. Members are destroyed in reverse order, so
    // this one must stay declared before the held page.
    CMKPDFDocHold serial; // taken before the page is, given back after
    std::shared_ptr<const CMKPDFHeldPage> held;
    IDPKPage* page = nullptr;
};

// Converts between the file's coordinates and page units. ToPage and ToFile undo each other for
// each rotation and have to be changed together, or a mark would move whenever it is read and
// written back.
struct CMKPDFAnnotation::PageSpace {
    // False when the page's boxes cannot be read: then nothing is read or
    // written, as no place on the page is known.
    bool Load(IDPKPage* page)
    {
        if (page == nullptr || page->GetBox(kDPKBoxVisible, &box) == 0)
            return false;
        rotate = page->GetRotation();
        // A box value that is infinite or not a number would spread into every converted point, so
        // the load fails instead.
        return std::isfinite(box.left) && std::isfinite(box.top) && std::isfinite(box.right) &&
               std::isfinite(box.bottom);
    }

    // The page is shown turned clockwise by its rotation; page units start
    // at the top-left corner of what is shown, y upward, so the shown page
    // spans y from minus its height to 0.
    pf::CPoint ToPage(double x, double y) const
    {
        // With a visible box of left 0, top 800, right 600, bottom 0, the file point (100, 700)
        // becomes (100, -100) unturned, (700, -100) at 90, (500, -700) at 180 and (100, -500) at
        // 270. Any other rotation value is taken as unturned.
        switch (rotate) {
        case 90:
            return pf::MakePoint(y - box.bottom, box.left - x);
        case 180:
            return pf::MakePoint(box.right - x, box.bottom - y);
        case 270:
            return pf::MakePoint(box.top - y, x - box.right);
        default:
            return pf::MakePoint(x - box.left, y - box.top);
        }
    }

    DPKPoint ToFile(double x, double y) const
    {
        // The same box at 90 takes (700, -100) back to x = 0 + 100 and y = 700 + 0, the file point
        // (100, 700).
        switch (rotate) {
        case 90:
            return DPKPoint{box.left - y, x + box.bottom};
        case 180:
            return DPKPoint{box.right - x, box.bottom - y};
        case 270:
            return DPKPoint{y + box.right, box.top - x};
        default:
            return DPKPoint{x + box.left, y + box.top};
        }
    }

    // The corner of a file rectangle that is shown at the bottom left, in
    // page units: a note's anchor. The maps only turn by quarters, so two
    // opposite corners carry the whole rectangle.
    pf::CPoint BottomLeft(const DPKRect& r) const
    {
        // Which file corner ends up at the bottom left depends on the rotation, hence the minimum
        // of both. In the box above at 90, a rectangle from (100, 680) to (120, 700) gives (680,
        // -100) and (700, -120), so the anchor is (680, -120).
        const pf::CPoint a = ToPage(r.left, r.bottom);
        const pf::CPoint b = ToPage(r.right, r.top);
        return pf::MakePoint(std::min(a.x, b.x), std::min(a.y, b.y));
    }

    // The file rectangle of a page-unit box given by two opposite corners.
    DPKRect FileRect(double x0, double y0, double x1, double y1) const
    {
        // File y grows upward, so the larger y is the top. Sorting is needed because a turn can
        // swap which corner comes first.
        const DPKPoint a = ToFile(x0, y0);
        const DPKPoint b = ToFile(x1, y1);
        return DPKRect{std::min(a.x, b.x), std::max(a.y, b.y), std::max(a.x, b.x), std::min(a.y, b.y)};
    }

    DPKRect box; // the visible box in the file
    int rotate = 0;
};

CMKPDFAnnotation::CMKPDFAnnotation(IDPKDoc* doc) : _pdfDoc(doc) {}

int CMKPDFAnnotation::saveAnnotation()
{
    const CMKPDFDocHold serial;
    // The flag has to be tested before the base method runs, as that clears it; an unchanged
    // document is not saved.
    if (bChanged() && _pdfDoc != nullptr)
        _pdfDoc->SaveAnnotations(1);
    return CMKDocAnnotation::saveAnnotation();
}

int CMKPDFAnnotation::addAnnot(const std::shared_ptr<CMKAnnotationObject>& object)
{
    const CMKPDFDocHold serial;
    CMKDocAnnotation::addAnnot(object);
    // A password-protected document is left as it is and the answer is 0, though the base call
    // above has already marked the store changed.
    if (_pdfDoc == nullptr || _pdfDoc->IsPasswordProtected() != 0)
        return 0;
    return addAnnotation(object);
}

int CMKPDFAnnotation::deleteAnnot(const std::shared_ptr<CMKAnnotationObject>& object)
{
    const CMKPDFDocHold serial;
    CMKDocAnnotation::deleteAnnot(object);
    if (_pdfDoc == nullptr || _pdfDoc->IsPasswordProtected() != 0)
        return 0;
    return deleteAnnotation(object);
}

void CMKPDFAnnotation::updateAnnObject(const std::shared_ptr<CMKAnnotationObject>& object)
{
    const CMKPDFDocHold serial;
    CMKDocAnnotation::updateAnnObject(object);
    if (_pdfDoc != nullptr && _pdfDoc->IsPasswordProtected() == 0)
        editAnnot(object);
}

std::u16string CMKPDFAnnotation::getCurrentTime()
{
    // Making a formatter loads its zone's rules: one pair is kept for the
    // device's zone, not made again for every annotation.
    struct Formatters {
        std::string zone;
        std::unique_ptr<pf::CDateFormatter> local;
        std::unique_ptr<pf::CDateFormatter> offset;
    };
    // The pair is shared by all stores of the process, so both replacing it and formatting with it
    // happen under this lock.
    static std::mutex lock;
    static Formatters kept;
    const pf::CDeviceFacts device = pf::CurrentDevice();
    const pf::CDate now = pf::CDate::Now();
    std::u16string stamp;
    std::u16string zone;
    bool valid = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Made on first use, and again once the device reports another time zone than the one
        // kept.
        if (kept.local == nullptr || kept.zone != device.timeZone) {
            kept.zone = device.timeZone;
            kept.local = std::make_unique<pf::CDateFormatter>(u"yyyyMMddHHmmss", device.timeZone);
            kept.offset = std::make_unique<pf::CDateFormatter>(u"xx", device.timeZone);
        }
        // Both formatters get the same moment, so the time and the offset agree even when the
        // zone's offset is just changing.
        valid = kept.local->IsValid() && kept.offset->IsValid();
        stamp = kept.local->Format(now);
        zone = kept.offset->Format(now); // "+0800"
    }
    // The cuts below need a sign and four digits: "+0800" becomes "+08'00'", the way a PDF date
    // writes its offset.
    if (!valid || zone.size() != 5) {
        // A zone the formatter does not know: UT.
        stamp = pf::CDateFormatter(u"yyyyMMddHHmmss").Format(now);
        zone = u"+0000";
    }
    return u"D:" + stamp + zone.substr(0, 3) + u"'" + zone.substr(3, 2) + u"'";
}

std::u16string CMKPDFAnnotation::createdTimeOfDate(const std::u16string& date)
{
    // Other writers leave the prefix out; the digits are read the same.
    const size_t at = date.rfind(u"D:", 0) == 0 ? 2 : 0;
    // Fourteen digits are required, yyyyMMddHHmmss; a shorter date gives an empty text. What
    // follows them, such as the offset, is ignored, so the result is the writer's local time.
    if (!IsDigits(date, at, 14))
        return {};
    const auto part = [&](size_t from, size_t count) { return date.substr(at + from, count); };
    return part(0, 4) + u"-" + part(4, 2) + u"-" + part(6, 2) + u" " + part(8, 2) + u":" + part(10, 2) + u":" +
           part(12, 2);
}

// 8, 4 is a dash, 2, 5 a dot, and equal entries such as 3, 3 a dash. A single entry counts as
// solid, three or more as dot-dash. The array is read only when it has exactly two entries.
int32_t CMKPDFAnnotation::lineStyleOfDash(const double* dashes, int count)
{
    if (count <= 1)
        return kMKAnnLineStyleSolid;
    if (count == 2)
        return dashes[0] >= dashes[1] ? kMKAnnLineStyleDash : kMKAnnLineStyleDot;
    return kMKAnnLineStyleDotDash;
}

// Needs the object's page number to be set, as it picks the list. Entries whose object is gone are
// swept out on the way, and an object already there is not entered twice. Several objects may
// share one index, since each reading of a page makes new ones.
void CMKPDFAnnotation::remember(const std::shared_ptr<CMKAnnotationObject>& object)
{
    auto& objects = m_pageObjects[object->nPageNumber()];
    std::erase_if(objects, [&](const std::weak_ptr<CMKAnnotationObject>& held) {
        const auto alive = held.lock();
        return alive == nullptr || alive == object;
    });
    objects.push_back(object);
}

// To be called after an annotation has left the page's list, once per removal. With objects at 1,
// 2 and 4, removing index 2 leaves 1 alone, drops the object at 2 and moves 4 to 3. Without this
// the later objects would point one place too far.
void CMKPDFAnnotation::forgetIndex(int32_t page, uint32_t index)
{
    auto found = m_pageObjects.find(page);
    if (found == m_pageObjects.end())
        return;
    std::erase_if(found->second, [&](const std::weak_ptr<CMKAnnotationObject>& held) {
        const auto object = held.lock();
        if (object == nullptr || object->nIndex() == index)
            return true;
        if (object->nIndex() > index)
            object->setNIndex(object->nIndex() - 1);
        return false;
    });
}

// A creation date that cannot be read leaves the object's own time in place, as does an annotation
// that is no markup annotation.
void CMKPDFAnnotation::setAnnotInfofromIDPK(IDPKAnnotation* annotation, CMKAnnotationObject& object)
{
    auto* markup = Query<IDPKMarkupAnnotation>(annotation, kDPKAnnotInterfaceMarkup);
    if (markup == nullptr)
        return;
    if (const wchar_t* title = markup->GetTitle(); title != nullptr)
        object.setAuthor(CMKDocEngineBuilder::WCharArrayToNSString(title));
    if (const wchar_t* date = markup->GetCreationDate(); date != nullptr) {
        std::u16string created = createdTimeOfDate(CMKDocEngineBuilder::WCharArrayToNSString(date));
        if (!created.empty())
            object.setCreatedTime(std::move(created));
    }
}

void CMKPDFAnnotation::setAnnotInfoLineStyle(IDPKAnnotation* annotation, CMKAnnotationObject& object)
{
    auto* line = dynamic_cast<CMKAnnLineMarkObject*>(&object);
    const double* dashes = nullptr;
    const int count = annotation->GetDash(&dashes);
    // Without a dash array the object keeps the style it was made with.
    if (line == nullptr || dashes == nullptr || count == 0)
        return;
    line->setStyle(lineStyleOfDash(dashes, count));
}

std::shared_ptr<CMKAnnotationObjects>
CMKPDFAnnotation::getAnnObjectsfromPage(int32_t pageNumber, const pf::CRect& viewRect, const pf::CRect& pageRect)
{
    // The hold has to live until the reading is done, because the list and the annotations are
    // reached through its page.
    PageHold hold(*this, pageNumber);
    return getAnnObjectsfromPage(hold.page, pageNumber, viewRect, pageRect);
}

// Gives each object its geometry twice: in page units, which the edit methods write back, and in
// view units as the data array. It takes no hold itself, so the caller has to keep the page. Null
// means that the page cannot be read or has nothing the kit shows.
std::shared_ptr<CMKAnnotationObjects> CMKPDFAnnotation::getAnnObjectsfromPage(IDPKPage* page, int32_t pageNumber,
                                                                              const pf::CRect& viewRect,
                                                                              const pf::CRect& pageRect)
{
    IDPKAnnotList* list = page != nullptr ? page->GetAnnotList() : nullptr;
    PageSpace space;
    if (list == nullptr || !space.Load(page))
        return nullptr;
    const double x = pageRect.origin.x;
    const double y = pageRect.origin.y;
    const double h = pageRect.size.height;
    double s = 1;
    // The scale is page units per view unit. A page of 600 by 800 in a view of 300 by 400 gives 2;
    // an empty view keeps 1.
    if (viewRect.size.width > 0 && viewRect.size.height > 0)
        s = std::min(pageRect.size.width / viewRect.size.width, pageRect.size.height / viewRect.size.height);
    // Written as a negation so that a value that is not a number is caught along with zero and
    // negatives; s is a divisor below.
    if (!(s > 0))
        s = 1;
    // Turns y around, since page units grow upward and the view downward. With a page rectangle
    // from (0, -800), height 800 and s = 2, the page point (100, -200) lands at (50, 100).
    const auto toView = [&](double px, double py) { return pf::MakePoint((px - x) / s, (y + h - py) / s); };

    auto result = std::make_shared<CMKAnnotationObjects>();
    for (int i = 0; i < list->GetCount(); ++i) {
        IDPKAnnotation* annotation = list->GetAt(static_cast<unsigned>(i));
        if (annotation == nullptr)
            continue;
        std::shared_ptr<CMKAnnotationObject> object;
        const int kind = annotation->GetKind();
        if (kind == kDPKAnnotHighlight || kind == kDPKAnnotUnderline || kind == kDPKAnnotStrikeOut) {
            std::shared_ptr<CMKAnnTextBlockObject> mark;
            if (kind == kDPKAnnotHighlight)
                mark = std::make_shared<CMKAnnHighlightObject>();
            else if (kind == kDPKAnnotUnderline)
                mark = std::make_shared<CMKAnnUnderlineObject>();
            else
                mark = std::make_shared<CMKAnnCrosslineObject>();
            auto* quads = Query<IDPKTextMarkupAnnotation>(annotation, kDPKAnnotInterfaceTextMarkup);
            const double* q = nullptr;
            const int n = quads != nullptr ? quads->GetQuadPoints(&q) : 0;
            std::vector<pf::CRect> rects;
            std::vector<CMKGeometryValue> view;
            for (int k = 0; q != nullptr && k < n; ++k) {
                // The first, second and third corners: the top-left, the
                // top-right and the bottom-left of the marked text.
                const double* p = q + size_t(k) * 8;
                const pf::CPoint p1 = space.ToPage(p[0], p[1]);
                const pf::CPoint p2 = space.ToPage(p[2], p[3]);
                const pf::CPoint p3 = space.ToPage(p[4], p[5]);
                // The page-unit rectangle starts at the upper edge and has a negative height.
                // Corners (100, -100), (200, -100) and (100, -112) give origin (100, -100), width
                // 100, height -12; in the view at s = 2 the height is 6, positive.
                rects.push_back(pf::MakeRect(p1.x, p1.y, p2.x - p1.x, p3.y - p1.y));
                const pf::CPoint origin = toView(p1.x, p1.y);
                view.push_back(pf::MakeRect(origin.x, origin.y, (p2.x - p1.x) / s, (p1.y - p3.y) / s));
            }
            mark->setRectsArray(std::move(rects));
            mark->setDataArray(std::move(view));
            mark->setColor(ColorOf(annotation));
            if (auto* line = dynamic_cast<CMKAnnLineMarkObject*>(mark.get()); line != nullptr) {
                line->setWidth(static_cast<float>(annotation->GetBorderWidth()));
                setAnnotInfoLineStyle(annotation, *line);
            }
            object = mark;
        } else if (kind == kDPKAnnotInk) {
            auto* ink = Query<IDPKInkAnnotation>(annotation, kDPKAnnotInterfaceInk);
            if (ink == nullptr || ink->GetStrokeCount() == 0)
                continue;
            const double* p = nullptr;
            const int n = ink->GetStroke(0, &p);
            auto pencil = std::make_shared<CMKAnnPencilObject>();
            std::vector<pf::CPoint> points;
            std::vector<CMKGeometryValue> view;
            for (int k = 0; p != nullptr && k < n; ++k) {
                const pf::CPoint point = space.ToPage(p[2 * k], p[2 * k + 1]);
                points.push_back(point);
                view.push_back(toView(point.x, point.y));
            }
            pencil->setArrayPoints(std::move(points));
            pencil->setDataArray(std::move(view));
            if (auto color = ColorOf(annotation); color.has_value())
                pencil->setColor(color);
            pencil->setWidth(static_cast<float>(annotation->GetBorderWidth()));
            pencil->setBDone(true);
            object = pencil;
        } else if (kind == kDPKAnnotText) {
            auto note = std::make_shared<CMKAnnNoteObject>();
            if (const wchar_t* contents = annotation->GetContents(); contents != nullptr)
                note->setStrContent(CMKDocEngineBuilder::WCharArrayToNSString(contents));
            note->setBAddedNew(false);
            DPKRect rect;
            annotation->GetRect(&rect);
            // This is the corner addNote builds its box from, so a note written here reads back at
            // the same position on a turned page too.
            note->setPtPosition(space.BottomLeft(rect));
            object = note;
        } else {
            continue;
        }
        object->setNPageNumber(pageNumber);
        // The place in the page's list, not in the result: skipped annotations count as well, and
        // edits and deletions look the annotation up by this number.
        object->setNIndex(static_cast<uint32_t>(i));
        setAnnotInfofromIDPK(annotation, *object);
        // Has to follow the page number and index above, and to come before the object is moved
        // into the result.
        remember(object);
        result->annObjects()->push_back(std::move(object));
    }
    if (result->annObjects()->empty())
        return nullptr;
    return result;
}

namespace {

// The smallest rectangle holding every point.
void BoundInclude(DPKRect& bound, bool first, double x, double y)
{
    // The first point replaces whatever the rectangle held, so its initial values never widen the
    // bound.
    if (first) {
        bound = DPKRect{x, y, x, y};
        return;
    }
    bound.left = std::min(bound.left, x);
    bound.right = std::max(bound.right, x);
    bound.top = std::max(bound.top, y);
    bound.bottom = std::min(bound.bottom, y);
}

} // namespace

DPKRect CMKPDFAnnotation::getBoundaryfromRectArray(const std::vector<pf::CRect>& rects, const PageSpace& space,
                                                   std::vector<DPKQuad>& quads)
{
    // For one rectangle at (100, -100) with width 100 and height -12 on an unturned page whose box
    // has left 0 and top 800, the corners are (100, 700), (200, 700), (100, 688) and (200, 688),
    // and the bound has left 100, top 700, right 200, bottom 688. The quads keep the order of the
    // rectangles.
    DPKRect bound;
    quads.clear();
    for (size_t i = 0; i < rects.size(); ++i) {
        // Selection rectangles have y at the top and a negative height: the
        // corners go top-left, top-right, bottom-left, bottom-right as the
        // text is read. A positive height keeps the same corner order.
        const double x = rects[i].origin.x;
        const double y = rects[i].origin.y;
        const double w = rects[i].size.width;
        const double h = rects[i].size.height;
        const DPKPoint p1 = space.ToFile(x, y);
        const DPKPoint p2 = space.ToFile(x + w, y);
        const DPKPoint p3 = space.ToFile(x, y + h);
        const DPKPoint p4 = space.ToFile(x + w, y + h);
        quads.push_back(DPKQuad{p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, p4.x, p4.y});
        const DPKPoint corners[] = {p1, p2, p3, p4};
        for (size_t k = 0; k < std::size(corners); ++k)
            BoundInclude(bound, i == 0 && k == 0, corners[k].x, corners[k].y);
    }
    return bound;
}

DPKRect CMKPDFAnnotation::getBoundaryfromPointArray(const std::vector<pf::CPoint>& points, const PageSpace& space,
                                                    std::vector<DPKPoint>& dpk)
{
    DPKRect bound;
    dpk.clear();
    for (size_t i = 0; i < points.size(); ++i) {
        const DPKPoint p = space.ToFile(points[i].x, points[i].y);
        dpk.push_back(p);
        BoundInclude(bound, i == 0, p.x, p.y);
    }
    return bound;
}

void CMKPDFAnnotation::addBaseAnnotInfo(IDPKAnnotation* annotation)
{
    auto* markup = Query<IDPKMarkupAnnotationEditor>(annotation, kDPKAnnotInterfaceMarkupEditor);
    if (markup == nullptr)
        return;
    const std::string& name = pf::CurrentDevice().name;
    CWide title(pf::FromUTF8(name));
    // The device's name goes in as the title, which setAnnotInfofromIDPK reads back as the author.
    markup->SetTitle(title.get());
    CWide date(getCurrentTime());
    markup->SetCreationDate(date.get());
}

int CMKPDFAnnotation::addAnnotation(const std::shared_ptr<CMKAnnotationObject>& object)
{
    if (object == nullptr)
        return 0;
    // Types without a case here are not written to the document and answer 0.
    switch (object->nType()) {
    case kMKAnnTypeNote:
        return addNote(object);
    case kMKAnnTypeHighlight:
        return addTextMark(object, kDPKAnnotHighlight);
    case kMKAnnTypeUnderline:
        return addTextMark(object, kDPKAnnotUnderline);
    case kMKAnnTypeCrossline:
        return addTextMark(object, kDPKAnnotStrikeOut);
    case kMKAnnTypePencil:
        return addPencil(object);
    default:
        return 0;
    }
}

namespace {

// The page's list, made when the page has none.
IDPKAnnotList* ListOf(IDPKPage* page)
{
    if (page == nullptr)
        return nullptr;
    IDPKAnnotList* list = page->GetAnnotList();
    // Only adding makes a missing list; reading, editing, deleting and hiding ask the page
    // directly and leave a page without annotations as it is.
    return list != nullptr ? list : page->CreateAnnotList();
}

IDPKAnnotListEditor* ListEditor(IDPKAnnotList* list)
{
    return list != nullptr ? static_cast<IDPKAnnotListEditor*>(list->QueryInterface(kDPKAnnotInterfaceListEditor))
                           : nullptr;
}

} // namespace

int CMKPDFAnnotation::addTextMark(const std::shared_ptr<CMKAnnotationObject>& object, int kind)
{
    auto* mark = dynamic_cast<CMKAnnTextBlockObject*>(object.get());
    // Tested before the page is touched, so that no mark without a region is created.
    if (mark == nullptr || mark->rectsArray().empty())
        return 0;
    PageHold hold(*this, object->nPageNumber());
    PageSpace space;
    if (!space.Load(hold.page))
        return 0;
    IDPKAnnotList* list = ListOf(hold.page);
    IDPKAnnotListEditor* editor = ListEditor(list);
    if (editor == nullptr)
        return 0;
    // The count before the creation is the new annotation's index, which relies on CreateAnnot
    // appending: with three in the list, the new one is at 3.
    object->setNIndex(static_cast<uint32_t>(list->GetCount()));
    IDPKAnnotation* annotation = editor->CreateAnnot(kind);
    if (annotation == nullptr)
        return 0;
    addBaseAnnotInfo(annotation);
    // Remembered before its shape is written, since the annotation is in the list from here on and
    // its index has to follow later removals.
    remember(object);
    if (kind == kDPKAnnotHighlight)
        return editHighLight(*object, annotation, space);
    return editLineMark(*object, annotation, space, kind == kDPKAnnotStrikeOut);
}

int CMKPDFAnnotation::addPencil(const std::shared_ptr<CMKAnnotationObject>& object)
{
    PageHold hold(*this, object->nPageNumber());
    PageSpace space;
    if (!space.Load(hold.page))
        return 0;
    IDPKAnnotList* list = ListOf(hold.page);
    IDPKAnnotListEditor* editor = ListEditor(list);
    if (editor == nullptr)
        return 0;
    object->setNIndex(static_cast<uint32_t>(list->GetCount()));
    IDPKAnnotation* annotation = editor->CreateAnnot(kDPKAnnotInk);
    if (annotation == nullptr)
        return 0;
    addBaseAnnotInfo(annotation);
    remember(object);
    // Writes the stroke, border and drawing of the still empty ink annotation, just as for a later
    // change.
    return editPencil(*object, annotation, space);
}

int CMKPDFAnnotation::addNote(const std::shared_ptr<CMKAnnotationObject>& object)
{
    auto* note = dynamic_cast<CMKAnnNoteObject*>(object.get());
    if (note == nullptr)
        return 0;
    PageHold hold(*this, object->nPageNumber());
    PageSpace space;
    if (!space.Load(hold.page))
        return 0;
    IDPKAnnotList* list = ListOf(hold.page);
    IDPKAnnotListEditor* editor = ListEditor(list);
    if (editor == nullptr)
        return 0;
    note->setBAddedNew(false);
    object->setNIndex(static_cast<uint32_t>(list->GetCount()));
    IDPKAnnotation* text = editor->CreateAnnot(kDPKAnnotText);
    if (text == nullptr)
        return 0;
    addBaseAnnotInfo(text);
    // The icon box stands on the anchor as the page is shown.
    const double x = note->ptPosition().x;
    const double y = note->ptPosition().y;
    // An anchor at (100, -200) gives a box from there to (129, -175); unturned, with the visible
    // box at left 0 and top 800, that is left 100, top 625, right 129, bottom 600 in the file. At
    // 90 the file rectangle is 25 wide and 29 high.
    const DPKRect rect = space.FileRect(x, y, x + kNoteWidth, y + kNoteHeight);
    auto* common = Query<IDPKAnnotationEditor>(text, kDPKAnnotInterfaceEditor);
    if (common != nullptr) {
        common->SetRect(rect);
        CWide contents(note->strContent());
        common->SetContents(contents.get());
    }
    remember(object);
    // Created after the note, so the note keeps the index it was given. A note whose pop-up cannot
    // be made still counts as added.
    IDPKAnnotation* popup = editor->CreateAnnot(kDPKAnnotPopup);
    if (popup == nullptr)
        return 1;
    if (auto* popupCommon = Query<IDPKAnnotationEditor>(popup, kDPKAnnotInterfaceEditor); popupCommon != nullptr) {
        popupCommon->SetRect(rect);
        popupCommon->SetFlags(kFlagsPopup);
    }
    if (auto* popupEditor = Query<IDPKPopupAnnotationEditor>(popup, kDPKAnnotInterfacePopupEditor);
        popupEditor != nullptr) {
        popupEditor->SetOpen(false);
        popupEditor->SetParent(text);
    }
    // Note and pop-up now refer to each other; deleteAnnotation takes a pop-up along only when its
    // parent is the note being deleted.
    if (auto* markup = Query<IDPKMarkupAnnotationEditor>(text, kDPKAnnotInterfaceMarkupEditor); markup != nullptr)
        markup->SetPopup(popup);
    return 1;
}

int CMKPDFAnnotation::editAnnot(const std::shared_ptr<CMKAnnotationObject>& object)
{
    if (_pdfDoc == nullptr || object == nullptr)
        return 0;
    PageHold hold(*this, object->nPageNumber());
    IDPKAnnotList* list = hold.page != nullptr ? hold.page->GetAnnotList() : nullptr;
    PageSpace space;
    if (list == nullptr || object->nIndex() >= static_cast<uint32_t>(list->GetCount()) || !space.Load(hold.page))
        return 0;
    IDPKAnnotation* annotation = list->GetAt(object->nIndex());
    if (annotation == nullptr)
        return 0;
    // The annotation at the index has to be of the object's kind: an index
    // that went stale never edits another annotation.
    const int kind = annotation->GetKind();
    switch (object->nType()) {
    case kMKAnnTypeNote:
        return kind == kDPKAnnotText ? editNote(*object, annotation) : 0;
    case kMKAnnTypeHighlight:
    case kMKAnnTypeUnderline:
    case kMKAnnTypeCrossline:
    case kMKAnnTypePencil: {
        // Indexed by the distance from the highlight type, so these four object types have to keep
        // consecutive values in this order: an underline is at 1 and expects an underline
        // annotation. The case labels keep the index within the array.
        static constexpr int kKinds[] = {kDPKAnnotHighlight, kDPKAnnotUnderline, kDPKAnnotStrikeOut, kDPKAnnotInk};
        if (kind != kKinds[object->nType() - kMKAnnTypeHighlight])
            return 0;
        auto* common = Query<IDPKAnnotationEditor>(annotation, kDPKAnnotInterfaceEditor);
        if (common == nullptr)
            return 0;
        // The old drawing shows the earlier shape and goes before the new keys are set, so it does
        // not outlast them when no new appearance can be begun.
        common->RemoveAppearance();
        if (kind == kDPKAnnotHighlight)
            return editHighLight(*object, annotation, space);
        if (kind == kDPKAnnotInk)
            return editPencil(*object, annotation, space);
        return editLineMark(*object, annotation, space, kind == kDPKAnnotStrikeOut);
    }
    default:
        return 0;
    }
}

// Writes the keys that highlights and line marks share. On entry rgb holds the caller's default
// colour; the object's colour replaces it, and the caller then draws with it, so key and drawing
// agree. The quads come back for the drawing too. Null means nothing was written, because the
// checks come before the first setter.
IDPKAnnotationEditor* CMKPDFAnnotation::setTextMarkKeys(const CMKAnnotationObject& object, IDPKAnnotation* annotation,
                                                        const PageSpace& space, double border, double (&rgb)[3],
                                                        std::vector<DPKQuad>& quads)
{
    const auto* mark = dynamic_cast<const CMKAnnTextBlockObject*>(&object);
    auto* common = Query<IDPKAnnotationEditor>(annotation, kDPKAnnotInterfaceEditor);
    auto* quadEditor = Query<IDPKTextMarkupAnnotationEditor>(annotation, kDPKAnnotInterfaceTextMarkupEditor);
    if (mark == nullptr || mark->rectsArray().empty() || common == nullptr || quadEditor == nullptr)
        return nullptr;
    // Rectangle and quads come from the same corners, so the rectangle encloses them; as noted in
    // hiddenAnnot, reading drops quads that lie outside it.
    const DPKRect rect = getBoundaryfromRectArray(mark->rectsArray(), space, quads);
    common->SetFlags(kFlagsTextMark);
    common->SetRect(rect);
    common->SetBorderWidth(border);
    if (object.color().has_value())
        Rgb(*object.color(), rgb);
    common->SetColor(3, rgb);
    quadEditor->SetQuadPoints(static_cast<unsigned>(quads.size()), quads.data());
    return common;
}

int CMKPDFAnnotation::editHighLight(CMKAnnotationObject& object, IDPKAnnotation* annotation, const PageSpace& space)
{
    // Yellow, for an object without a colour.
    double rgb[3] = {1, 1, 0};
    std::vector<DPKQuad> quads;
    IDPKAnnotationEditor* common = setTextMarkKeys(object, annotation, space, kHighlightBorder, rgb, quads);
    if (common == nullptr)
        return 0;
    IDPKAnnotAppearance* appearance = common->BeginAppearance();
    // The keys are already written, so the edit counts as done even without a drawing.
    if (appearance == nullptr)
        return 1;
    appearance->SaveState();
    // Multiplying keeps dark text readable under the fill, where a plain opaque fill would cover
    // it.
    appearance->SetBlendMode(kBlendMultiply);
    appearance->SetFillColor(rgb, 3);
    for (const DPKQuad& q : quads) {
        // The corners are stored top-left, top-right, bottom-left, bottom-right, so the outline
        // goes 1, 2, 4, 3. Taken in stored order, the sides would cross and leave part of the area
        // unfilled.
        appearance->MoveTo(q.x1, q.y1);
        appearance->LineTo(q.x2, q.y2);
        appearance->LineTo(q.x4, q.y4);
        appearance->LineTo(q.x3, q.y3);
        appearance->ClosePath();
        appearance->Fill(true);
    }
    appearance->RestoreState();
    return 1;
}

int CMKPDFAnnotation::editLineMark(CMKAnnotationObject& object, IDPKAnnotation* annotation, const PageSpace& space,
                                   bool crossLine)
{
    auto* mark = dynamic_cast<CMKAnnLineMarkObject*>(&object);
    if (mark == nullptr)
        return 0;
    double rgb[3] = {1, 0, 0};
    std::vector<DPKQuad> quads;
    IDPKAnnotationEditor* common = setTextMarkKeys(object, annotation, space, kLineMarkBorder, rgb, quads);
    if (common == nullptr)
        return 0;
    const Dash dash = DashOfStyle(mark->style());
    // Set for a solid line as well, since an edited annotation may carry the pattern of its
    // earlier style; the drawing below sets a pattern only when there is one.
    common->SetDash(dash.values, dash.count);
    IDPKAnnotAppearance* appearance = common->BeginAppearance();
    if (appearance == nullptr)
        return 1;
    appearance->SaveState();
    appearance->SetLineWidth(mark->width());
    appearance->SetStrokeColor(rgb, 3);
    if (dash.count != 0)
        appearance->SetDash(0, dash.values, dash.count);
    for (const DPKQuad& q : quads) {
        // Underlines run along the lower edge, strike-outs halfway between
        // the upper and the lower edge (on a turned page the edges are not
        // level in the file).
        if (crossLine) {
            // For corners at y 700 above and 688 below, the strike-out runs at 694 and the
            // underline at 688. Averaging the points themselves, and not just y, is what makes
            // this hold on turned pages.
            appearance->MoveTo((q.x1 + q.x3) / 2, (q.y1 + q.y3) / 2);
            appearance->LineTo((q.x2 + q.x4) / 2, (q.y2 + q.y4) / 2);
        } else {
            appearance->MoveTo(q.x3, q.y3);
            appearance->LineTo(q.x4, q.y4);
        }
    }
    appearance->Stroke();
    appearance->RestoreState();
    return 1;
}

int CMKPDFAnnotation::editPencil(CMKAnnotationObject& object, IDPKAnnotation* annotation, const PageSpace& space)
{
    auto* pencil = dynamic_cast<CMKAnnPencilObject*>(&object);
    auto* common = Query<IDPKAnnotationEditor>(annotation, kDPKAnnotInterfaceEditor);
    if (pencil == nullptr || common == nullptr)
        return 0;
    common->SetBorderWidth(pencil->width());
    auto* ink = Query<IDPKInkAnnotationEditor>(annotation, kDPKAnnotInterfaceInkEditor);
    auto* inkRead = Query<IDPKInkAnnotation>(annotation, kDPKAnnotInterfaceInk);
    if (ink == nullptr || inkRead == nullptr)
        return 0;
    // Goes from the last stroke to the first, because removing one would move those behind it. The
    // object's points then become the only stroke.
    for (int i = inkRead->GetStrokeCount(); i-- > 0;)
        ink->RemoveStroke(static_cast<unsigned>(i));
    std::vector<DPKPoint> points;
    // This call also fills the point list, so it has to come before AddStroke and the drawing.
    common->SetRect(getBoundaryfromPointArray(pencil->arrayPoints(), space, points));
    ink->AddStroke(points.data(), static_cast<unsigned>(points.size()));
    IDPKAnnotAppearance* appearance = common->BeginAppearance();
    if (appearance == nullptr)
        return 1;
    appearance->SetLineWidth(pencil->width());
    // Without a colour neither the key nor the stroke colour is set, so an edited annotation keeps
    // its colour key.
    if (object.color().has_value()) {
        double rgb[3];
        Rgb(*object.color(), rgb);
        common->SetColor(3, rgb);
        appearance->SetStrokeColor(rgb, 3);
    }
    appearance->AddPolyline(points.data(), static_cast<unsigned>(points.size()));
    appearance->Stroke();
    return 1;
}

int CMKPDFAnnotation::editNote(CMKAnnotationObject& object, IDPKAnnotation* annotation)
{
    auto* note = dynamic_cast<CMKAnnSimpleTextObject*>(&object);
    auto* common = Query<IDPKAnnotationEditor>(annotation, kDPKAnnotInterfaceEditor);
    if (note == nullptr || common == nullptr)
        return 0;
    CWide contents(note->strContent());
    common->SetContents(contents.get());
    // Only the text and the modification date change; the creation date and the note's rectangle
    // stay as they were.
    CWide date(getCurrentTime());
    common->SetModDate(date.get());
    return 1;
}

int CMKPDFAnnotation::deleteAnnotation(const std::shared_ptr<CMKAnnotationObject>& object)
{
    if (_pdfDoc == nullptr || _pdfDoc->IsPasswordProtected() != 0 || object == nullptr || object->nPageNumber() < 1)
        return 0;
    PageHold hold(*this, object->nPageNumber());
    IDPKAnnotList* list = hold.page != nullptr ? hold.page->GetAnnotList() : nullptr;
    if (list == nullptr || object->nIndex() >= static_cast<uint32_t>(list->GetCount()))
        return 0;
    IDPKAnnotListEditor* editor = ListEditor(list);
    IDPKAnnotation* annotation = list->GetAt(object->nIndex());
    if (editor == nullptr || annotation == nullptr)
        return 0;
    // Only the annotation's own pop-up goes with it, taken before the links
    // are cut; pop-ups of other annotations (or other tools) stay.
    IDPKAnnotation* ownPopup = nullptr;
    // When the annotation to delete is itself a pop-up, its parent's reference is cleared first,
    // so that it does not lead to a removed annotation.
    if (auto* popup = Query<IDPKPopupAnnotation>(annotation, kDPKAnnotInterfacePopup); popup != nullptr) {
        IDPKAnnotation* parent = popup->GetParent();
        if (auto* parentMarkup = Query<IDPKMarkupAnnotationEditor>(parent, kDPKAnnotInterfaceMarkupEditor);
            parentMarkup != nullptr)
            parentMarkup->SetPopup(nullptr);
        if (auto* popupEditor = Query<IDPKPopupAnnotationEditor>(annotation, kDPKAnnotInterfacePopupEditor);
            popupEditor != nullptr) {
            popupEditor->SetOpen(false);
            popupEditor->SetParent(nullptr);
        }
    } else if (auto* markup = Query<IDPKMarkupAnnotation>(annotation, kDPKAnnotInterfaceMarkup); markup != nullptr) {
        IDPKAnnotation* candidate = markup->GetPopup();
        auto* popupRead = Query<IDPKPopupAnnotation>(candidate, kDPKAnnotInterfacePopup);
        // The parent has to be compared before the link is cut just below, after which the pop-up
        // no longer names its note.
        if (popupRead != nullptr && popupRead->GetParent() == annotation)
            ownPopup = candidate;
        if (auto* popupEditor = Query<IDPKPopupAnnotationEditor>(candidate, kDPKAnnotInterfacePopupEditor);
            popupEditor != nullptr)
            popupEditor->SetParent(nullptr);
    }
    const uint32_t index = object->nIndex();
    // A negative result is a failure: the list has not changed then, and the remembered indexes
    // must not be shifted.
    if (editor->RemoveAnnot(static_cast<int>(index)) < 0)
        return 0;
    forgetIndex(object->nPageNumber(), index);
    if (ownPopup != nullptr) {
        // Looked up only now, because the first removal may have moved the pop-up. With a note at
        // 4 and its pop-up at 5, the pop-up is found at 4; an object that was at 6 goes to 5 and
        // then to 4.
        const int popupIndex = list->IndexOf(ownPopup);
        if (popupIndex >= 0 && editor->RemoveAnnot(popupIndex) >= 0)
            forgetIndex(object->nPageNumber(), static_cast<uint32_t>(popupIndex));
    }
    return 1;
}

void CMKPDFAnnotation::hiddenAnnot(int32_t pageNumber)
{
    const CMKPDFDocHold serial;
    if (_pdfDoc == nullptr || _pdfDoc->IsPasswordProtected() != 0)
        return;
    PageHold hold(*this, pageNumber);
    hiddenAnnot(hold.page);
}

// Hides from the engine's drawing what the kit draws itself. The choice has to match what
// getAnnObjectsfromPage turns into objects, or a mark would appear twice or not at all.
void CMKPDFAnnotation::hiddenAnnot(IDPKPage* page)
{
    if (_pdfDoc == nullptr || page == nullptr || _pdfDoc->IsPasswordProtected() != 0)
        return;
    IDPKAnnotList* list = page->GetAnnotList();
    for (int i = 0; list != nullptr && i < list->GetCount(); ++i) {
        IDPKAnnotation* annotation = list->GetAt(static_cast<unsigned>(i));
        if (annotation == nullptr)
            continue;
        bool kitDraws = false;
        switch (annotation->GetKind()) {
        case kDPKAnnotText:
        case kDPKAnnotPopup:
            kitDraws = true;
            break;
        case kDPKAnnotHighlight:
        case kDPKAnnotUnderline:
        case kDPKAnnotStrikeOut: {
            // Quadrilaterals the reading dropped (outside the rectangle)
            // leave the kit nothing to draw: the engine draws the mark.
            auto* quads = Query<IDPKTextMarkupAnnotation>(annotation, kDPKAnnotInterfaceTextMarkup);
            // Only the count is asked for, so no array is taken.
            kitDraws = quads != nullptr && quads->GetQuadPoints(nullptr) > 0;
            break;
        }
        case kDPKAnnotInk: {
            auto* ink = Query<IDPKInkAnnotation>(annotation, kDPKAnnotInterfaceInk);
            // The reading skips an ink annotation without strokes, so it is left visible here as
            // well.
            kitDraws = ink != nullptr && ink->GetStrokeCount() > 0;
            break;
        }
        // Kinds the kit has no object for stay with the engine.
        default:
            break;
        }
        if (kitDraws)
            annotation->SetVisible(false);
    }
}

std::shared_ptr<CMKPageTextObject>
CMKPDFAnnotation::getContentTextforAnnObject(const std::shared_ptr<CMKAnnotationObject>& object)
{
    // A null object ends here too, as the cast of a null pointer gives null.
    auto* mark = dynamic_cast<CMKAnnTextBlockObject*>(object.get());
    if (_pdfDoc == nullptr || mark == nullptr || mark->rectsArray().empty())
        return nullptr;
    // The document hold comes with this object; the method takes none of its own.
    PageHold hold(*this, object->nPageNumber());
    if (hold.page == nullptr)
        return nullptr;
    std::u16string text;
    for (const pf::CRect& r : mark->rectsArray()) {
        double x = r.origin.x;
        double y = r.origin.y;
        double w = r.size.width;
        double h = r.size.height;
        // Turns the rectangle so that both sizes are positive: origin (100, -100), width 100,
        // height -12 becomes origin (100, -112), height 12.
        if (w < 0) {
            x += w;
            w = -w;
        }
        if (h < 0) {
            y += h;
            h = -h;
        }
        double x1, y1, x2, y2;
        // The query needs two points inside the text. A wide rectangle is crossed at half its
        // height: the one above gives (101, -106) to (199, -106). One taller than wide is crossed
        // lengthwise: origin (100, -200), width 12, height 100 gives (101, -199) to (106, -101).
        // The inset of 1 keeps the ends off the neighbouring text.
        if (w < h) {
            x1 = x + 1, y1 = y + 1, x2 = x + w / 2, y2 = y + h - 1;
        } else {
            x1 = x + 1, y1 = y + h / 2, x2 = x + w - 1, y2 = y + h / 2;
        }
        const wchar_t* found = nullptr;
        int length = 0;
        // The points go in as page units, cut to whole numbers toward zero. The text found is
        // copied at once, before the next query, and the parts are joined in rectangle order with
        // nothing between them.
        if (hold.page->SelectText(static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2),
                                  static_cast<int>(y2), kTextQueryMode, kTextQueryFlag, nullptr, nullptr, &found,
                                  &length) == 1 &&
            found != nullptr && length > 0)
            text += pf::FromWide(std::wstring_view(found, size_t(length)));
    }
    if (text.empty())
        return nullptr;
    auto result = std::make_shared<CMKPageTextObject>();
    result->setStrContent(std::make_shared<std::u16string>(std::move(text)));
    return result;
}
