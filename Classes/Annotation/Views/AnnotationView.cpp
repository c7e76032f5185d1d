/*
 * Turns one finger's touches on an annotation into taps, and taps into edit menus whose choices
 * change the annotation object. The Touch methods wrap a single point and hand it to the touches
 * methods, which pass it up to the parent control or, at the end of a tap the delegate permits,
 * open the main menu. A chosen item comes back as an action name through performMenuAction, which
 * opens a submenu, calls the delegate, or changes the object, redraws and asks the delegate to
 * store it. The action names in the tables below tie the menus, CanPerformAction and
 * performMenuAction together, so a new item has to be added in each. The delegate is held weakly
 * and locked for each use, and without one the menus still open but nothing is stored.
 */
#include "Classes/Annotation/Views/AnnotationView.h"

#include "Classes/Annotation/Views/SystemVersion.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Distance a finger may move and still tap, in whole view points.
constexpr int kTapSlop = 19;

// Travels as a plain int through passTouchToParent, because the class declaration cannot see this
// enum.
enum ETouchPhase { kPhaseBegan, kPhaseMoved, kPhaseEnded, kPhaseCancelled };

std::u16string KitText(const char16_t* key) { return pf::CBundle::Main().KitBundle().LocalizedString(key, key); }

pf::CMenuItem Item(const char16_t* key, const char* action) { return pf::CMenuItem{KitText(key), action}; }

pf::CMenuItem BackItem() { return pf::CMenuItem{u"<<", "backToEditMenuItem"}; }

// Components run from 0 to 255, as MakeColor255 takes them in performMenuAction.
struct CColorAction {
    const char* action;
    int red, green, blue;
};

// The colours of the colour menus: the highlight's pale ones, then the
// lines' strong ones.
constexpr CColorAction kColorActions[] = {
    {"selectYellowItem", 255, 239, 113}, {"selectGreenItem", 185, 233, 78},   {"selectBlueItem", 163, 199, 255},
    {"selectPinkItem", 255, 181, 200},   {"selectPurpleItem", 216, 134, 255}, {"selectlineRedItem", 255, 0, 0},
    {"selectlineGreenItem", 0, 255, 36}, {"selectlineBlueItem", 0, 96, 255},  {"selectlineOrangeItem", 255, 114, 0},
};

// The order matters: performMenuAction adds the index to kMKAnnLineStyleSolid, and
// selectLineStyleMenuItem pairs its titles with these by index.
constexpr const char* kStyleActions[] = {"selectSolidMenuItem", "selectDashMenuItem", "selectDotMenuItem",
                                         "selectDotDashMenuItem"};
// The index plus one is the width, so the entry at index 2 sets a width of 3.
constexpr const char* kWidthActions[] = {"selectOnePixelMenuItem", "selectTwoPixelMenuItem", "selectThreePixelMenuItem",
                                         "selectFourPixelMenuItem", "selectFivePixelMenuItem"};
// Holds the same names as the map in performMenuAction. A name present only there would be refused
// by CanPerformAction.
constexpr const char* kAnnotationMenuActions[] = {"selectColorMenuItem",     "selectLineStyleMenuItem",
                                                  "selectLineWidthMenuItem", "selectShareItem",
                                                  "selectDeleteItem",        "backToEditMenuItem"};

// One NaN or infinite component rejects the whole rectangle, so later sums and comparisons never
// meet one.
bool Finite(const pf::CRect& r)
{
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

// A null object fails both casts and gets the default of 1, as does a kind without a line width.
float ObjectWidth(const CMKAnnotationObject* object)
{
    if (auto* pencil = dynamic_cast<const CMKAnnPencilObject*>(object))
        return pencil->width();
    if (auto* line = dynamic_cast<const CMKAnnLineMarkObject*>(object))
        return line->width();
    return 1.0f;
}

// Points of a device's screen per inch of paper: the tablets' own, else the
// phones' at the screen's scale.
double DevicePointsPerInch()
{
    // A pad gives 132 whatever its scale. Other devices multiply 163 by the scale, so a scale of 2
    // gives 326, while a scale of 1 or less stays at 163.
    const pf::CDeviceFacts device = pf::CurrentDevice();
    if (device.idiom == pf::EDeviceIdiom::kPad)
        return 132;
    return device.screenScale > 1 ? 163 * device.screenScale : 163;
}

} // namespace

std::vector<double> AnnotationDashLengths(int32_t style)
{
    // Lengths alternate between drawn and skipped: dot-dash draws 8, skips 4, draws 2, skips 4,
    // then repeats.
    switch (style) {
    case kMKAnnLineStyleDash:
        return {8, 4};
    case kMKAnnLineStyleDot:
        return {2, 5};
    case kMKAnnLineStyleDotDash:
        return {8, 4, 2, 4};
    default:
        return {};
    }
}

AnnotationView::AnnotationView(const pf::CRect& frame) : pf::CControl(frame) { SetUserInteractionEnabled(true); }

AnnotationView::~AnnotationView()
{
    // Calls still queued on the main run loop for this view would reach a destroyed object, so
    // they are cancelled here. The loop may be null and is checked first.
    if (pf::CRunLoop* loop = pf::MainRunLoop(); loop && pf::IsMainThread())
        loop->CancelPerforms(this);
}

std::vector<pf::CRect> AnnotationView::rectsOf(const CMKAnnotationObject* object)
{
    std::vector<pf::CRect> rects;
    if (object == nullptr)
        return rects;
    for (const CMKGeometryValue& value : object->dataArray()) {
        // The geometry list can hold several kinds of value. Those of another kind are passed
        // over, so the result may be shorter than the list and its indexes need not match.
        if (const auto* rect = std::get_if<pf::CRect>(&value); rect && Finite(*rect))
            rects.push_back(*rect);
    }
    return rects;
}

std::vector<pf::CPoint> AnnotationView::pointsOf(const CMKAnnotationObject* object)
{
    std::vector<pf::CPoint> points;
    if (object == nullptr)
        return points;
    points.reserve(object->dataArray().size());
    for (const CMKGeometryValue& value : object->dataArray()) {
        if (const auto* point = std::get_if<pf::CPoint>(&value);
            point && std::isfinite(point->x) && std::isfinite(point->y))
            points.push_back(*point);
    }
    return points;
}

bool AnnotationView::isInRect(const pf::CPoint& point, const pf::CRect& rect)
{
    // A point exactly on an edge is outside, so a rectangle of zero width or height holds no
    // point. A NaN coordinate fails the comparisons too.
    return point.x > pf::MinX(rect) && point.x < pf::MaxX(rect) && point.y > pf::MinY(rect) && point.y < pf::MaxY(rect);
}

bool AnnotationView::isPicked(const pf::CPoint& point) const
{
    // The point is the view's own: it is tested against the view's area,
    // not against the frame in the parent's coordinates.
    return isInRect(point, Bounds());
}

int32_t AnnotationView::getObjectType() const { return m_dataObject ? m_dataObject->nType() : 0; }

double AnnotationView::lineWidth2Pixel(double width) const
{
    // The width is in units of 1/72 inch. On a pad at scale 1.5, a width of 2 gives 2 / 72 * 132 *
    // 1.5 = 5.5. A width of 0, or a result that is not finite, gives 1.
    const double pixels = width / 72.0 * DevicePointsPerInch() * scale;
    return std::isfinite(pixels) ? std::max(1.0, pixels) : 1.0;
}

std::vector<pf::CRect> AnnotationView::rectsInView() const
{
    std::vector<pf::CRect> rects = rectsOf(m_dataObject.get());
    const pf::CRect frame = Frame();
    // The object's rectangles share the frame's coordinates, so taking off the frame's origin
    // makes them local: with a frame at (100, 200), a rectangle at (120, 230) moves to (20, 30).
    // Standardizing comes first so that negative sizes are turned round.
    for (pf::CRect& r : rects)
        r = pf::Offset(pf::Standardize(r), -frame.origin.x, -frame.origin.y);
    return rects;
}

// Left in the object's own coordinates, unlike rectsInView, since the delegate's getEditMenuRect
// works out the target from them.
std::vector<pf::CRect> AnnotationView::menuTargetRects() const { return rectsOf(m_dataObject.get()); }

std::vector<pf::CMenuItem> AnnotationView::mainMenuItems() const
{
    // Underline and crossline get colour, style, share and delete; a pencil gets colour, width and
    // delete; other types get colour, share and delete.
    std::vector<pf::CMenuItem> items{Item(u"STRING_READING_ANNOTATION_TOOL_COLOR", "selectColorMenuItem")};
    const int32_t type = getObjectType();
    if (type == kMKAnnTypeUnderline || type == kMKAnnTypeCrossline)
        items.push_back(Item(u"STRING_READING_ANNOTATION_TOOL_LINESTYLE", "selectLineStyleMenuItem"));
    if (type == kMKAnnTypePencil)
        items.push_back(Item(u"STRING_READING_ANNOTATION_TOOL_LINEWIDTH", "selectLineWidthMenuItem"));
    if (type != kMKAnnTypePencil)
        items.push_back(Item(u"STRING_READING_ANNOTATION_TOOL_SHARE", "selectShareItem"));
    items.push_back(Item(u"STRING_READING_ANNOTATION_TOOL_DELETE", "selectDeleteItem"));
    return items;
}

void AnnotationView::showMenu(std::vector<pf::CMenuItem> items, bool hideVisible)
{
    pf::CEditMenu& menu = pf::CEditMenu::Shared();
    if (hideVisible && menu.IsMenuVisible())
        menu.SetMenuVisible(false, false);
    const auto delegate = annotationDelegate();
    // Without a delegate the arrow points down and the target stays the default rectangle.
    bool down = true;
    pf::CRect target;
    if (delegate)
        target = delegate->getEditMenuRect(menuTargetRects(), &down);
    // Has to come before the menu is shown, because CanPerformAction refuses every action while
    // this view is not first responder.
    BecomeFirstResponder();
    menu.SetMenuItems(std::move(items));
    menu.SetArrowDirection(down ? pf::EMenuArrow::kDown : pf::EMenuArrow::kUp);
    pf::CView* in = delegate ? delegate->getShowMenuView() : nullptr;
    // With no view from the delegate, the menu is placed in the parent, or in this view itself
    // when it has no parent.
    if (in == nullptr)
        in = Superview() != nullptr ? Superview() : this;
    menu.SetTargetRect(target, *in);
    menu.SetMenuVisible(true, true);
}

void AnnotationView::showEditTextMenu()
{
    if (SystemVersionIsBelow("3.2"))
        return;
    pf::CEditMenu& menu = pf::CEditMenu::Shared();
    // A tap while a menu is up never opens another. It closes the menu if this view is first
    // responder, and otherwise leaves it alone.
    if (menu.IsMenuVisible()) {
        if (IsFirstResponder())
            menu.SetMenuVisible(false, true);
        return;
    }
    showMenu(mainMenuItems(), false);
}

void AnnotationView::selectColorMenuItem()
{
    std::vector<pf::CMenuItem> items{BackItem()};
    // Highlights get the pale colours and other types the strong ones. Purple is added after the
    // branch because both share it, which makes five colours either way.
    if (getObjectType() == kMKAnnTypeHighlight) {
        items.push_back(Item(u"STRING_READING_ANNOTATION_TOOL_COLOR_YELLOW", "selectYellowItem"));
        items.push_back(Item(u"STRING_READING_ANNOTATION_TOOL_COLOR_GREEN", "selectGreenItem"));
        items.push_back(Item(u"STRING_READING_ANNOTATION_TOOL_COLOR_BLUE", "selectBlueItem"));
        items.push_back(Item(u"STRING_READING_ANNOTATION_TOOL_COLOR_PINK", "selectPinkItem"));
    } else {
        items.push_back(Item(u"STRING_READING_ANNOTATION_TOOL_COLOR_RED", "selectlineRedItem"));
        items.push_back(Item(u"STRING_READING_ANNOTATION_TOOL_COLOR_GREEN", "selectlineGreenItem"));
        items.push_back(Item(u"STRING_READING_ANNOTATION_TOOL_COLOR_BLUE", "selectlineBlueItem"));
        items.push_back(Item(u"STRING_READING_ANNOTATION_TOOL_COLOR_ORANGE", "selectlineOrangeItem"));
    }
    items.push_back(Item(u"STRING_READING_ANNOTATION_TOOL_COLOR_PURPLE", "selectPurpleItem"));
    showMenu(std::move(items), true);
}

void AnnotationView::selectLineStyleMenuItem()
{
    showMenu({BackItem(), Item(u"STRING_READING_ANNOTATION_TOOL_LINESTYLE_SOLID", kStyleActions[0]),
              Item(u"STRING_READING_ANNOTATION_TOOL_LINESTYLE_DASH", kStyleActions[1]),
              Item(u"STRING_READING_ANNOTATION_TOOL_LINESTYLE_DOT", kStyleActions[2]),
              Item(u"STRING_READING_ANNOTATION_TOOL_LINESTYLE_DOTDASH", kStyleActions[3])},
             true);
}

void AnnotationView::selectLineWidthMenuItem()
{
    showMenu({BackItem(), Item(u"STRING_READING_ANNOTATION_TOOL_LINEWIDTH_1", kWidthActions[0]),
              Item(u"STRING_READING_ANNOTATION_TOOL_LINEWIDTH_2", kWidthActions[1]),
              Item(u"STRING_READING_ANNOTATION_TOOL_LINEWIDTH_3", kWidthActions[2]),
              Item(u"STRING_READING_ANNOTATION_TOOL_LINEWIDTH_4", kWidthActions[3]),
              Item(u"STRING_READING_ANNOTATION_TOOL_LINEWIDTH_5", kWidthActions[4])},
             true);
}

void AnnotationView::backToEditMenuItem() { showMenu(mainMenuItems(), true); }

void AnnotationView::selectShareItem()
{
    if (auto delegate = annotationDelegate())
        delegate->shareMenu(*this);
}

void AnnotationView::selectDeleteItem()
{
    // The delegate may remove this view during the call. performMenuAction holds a reference for
    // that time, so a direct caller should hold its own.
    if (auto delegate = annotationDelegate())
        delegate->deleteAnnObject(*this);
}

void AnnotationView::finishMenuAction()
{
    // Runs after the object has been changed, so that both the redraw and the delegate's store see
    // the new values.
    SetNeedsDisplay();
    if (auto delegate = annotationDelegate())
        delegate->updateAnnObject(*this);
}

void AnnotationView::setAnnotationColor(const pf::CColor& color)
{
    if (m_dataObject)
        m_dataObject->setColor(color);
    finishMenuAction();
}

void AnnotationView::setAnnotationStyle(int32_t style)
{
    // Only line marks carry a style. For other kinds the object stays as it is, though the redraw
    // and the update still follow.
    if (auto* line = dynamic_cast<CMKAnnLineMarkObject*>(m_dataObject.get()))
        line->setStyle(style);
    finishMenuAction();
}

void AnnotationView::resizeForLineWidth(double oldWidth, double newWidth)
{
    const pf::CRect frame = Frame();
    double width = frame.size.width, height = frame.size.height;
    if (newWidth >= oldWidth) {
        // Room is added for both sides of the stroke. On a pad at scale 1, going from 1 to 3
        // converts the difference of 2 to about 3.67 and grows each dimension by about 7.33.
        const double grow = 2 * lineWidth2Pixel(newWidth - oldWidth);
        width += grow;
        height += grow;
    } else {
        // A thinner line takes room back, as much as its stroke gave up, but
        // the frame still holds the stroke at the new width.
        const double shrink = 2 * (lineWidth2Pixel(oldWidth) - lineWidth2Pixel(newWidth));
        const double line = lineWidth2Pixel(newWidth);
        // Without any points, the frame still keeps room for the stroke's width on both sides.
        double needX = 2 * line, needY = 2 * line;
        const std::vector<pf::CPoint> points = pointsOf(m_dataObject.get());
        if (!points.empty()) {
            float minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
            for (const pf::CPoint& p : points) {
                minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
            }
            // The points are the view's own: the frame's origin stays, so its
            // far edges must reach past the stroke's.
            needX = std::max(double(maxX - minX) + 2 * line, double(maxX) + line);
            needY = std::max(double(maxY - minY) + 2 * line, double(maxY) + line);
        }
        width = std::max(width - shrink, needX);
        height = std::max(height - shrink, needY);
    }
    // Only the size changes. Moving the origin would shift the stroke on the page, as its points
    // are relative to it.
    SetFrame(pf::MakeRect(frame.origin.x, frame.origin.y, width, height));
}

void AnnotationView::setAnnotationWidth(int width)
{
    // The old width is read and the frame resized before the object takes the new width, since
    // ObjectWidth reads that same object.
    const double old = ObjectWidth(m_dataObject.get());
    resizeForLineWidth(old, width);
    if (auto* pencil = dynamic_cast<CMKAnnPencilObject*>(m_dataObject.get()))
        pencil->setWidth(float(width));
    else if (auto* line = dynamic_cast<CMKAnnLineMarkObject*>(m_dataObject.get()))
        line->setWidth(float(width));
    finishMenuAction();
}

bool AnnotationView::performMenuAction(const std::string& action)
{
    // Keeps the view alive until the action returns, as the delegate may drop its last other
    // reference, for instance on delete.
    const auto keep = weak_from_this().lock();
    static const std::map<std::string, void (AnnotationView::*)()> menus = {
        {"selectColorMenuItem", &AnnotationView::selectColorMenuItem},
        {"selectLineStyleMenuItem", &AnnotationView::selectLineStyleMenuItem},
        {"selectLineWidthMenuItem", &AnnotationView::selectLineWidthMenuItem},
        {"backToEditMenuItem", &AnnotationView::backToEditMenuItem},
        {"selectShareItem", &AnnotationView::selectShareItem},
        {"selectDeleteItem", &AnnotationView::selectDeleteItem},
    };
    if (auto found = menus.find(action); found != menus.end()) {
        (this->*found->second)();
        return true;
    }
    for (const CColorAction& c : kColorActions) {
        if (action == c.action) {
            setAnnotationColor(pf::MakeColor255(c.red, c.green, c.blue));
            return true;
        }
    }
    // Relies on the style constants being consecutive in the table's order: "selectDotMenuItem" at
    // index 2 becomes kMKAnnLineStyleSolid + 2.
    for (int i = 0; i < 4; ++i) {
        if (action == kStyleActions[i]) {
            setAnnotationStyle(kMKAnnLineStyleSolid + i);
            return true;
        }
    }
    for (int i = 0; i < 5; ++i) {
        if (action == kWidthActions[i]) {
            setAnnotationWidth(i + 1);
            return true;
        }
    }
    return false;
}

bool AnnotationView::CanPerformAction(const std::string& action) const
{
    if (!IsFirstResponder())
        return false;
    // The colour table holds structs and the others hold C strings, so the element type picks the
    // comparison at compile time. The action is a std::string, so text is compared, not pointers.
    auto in = [&](const auto& list) {
        return std::any_of(std::begin(list), std::end(list), [&](const auto& a) {
            if constexpr (std::is_same_v<std::decay_t<decltype(a)>, CColorAction>)
                return action == a.action;
            else
                return action == a;
        });
    };
    return in(kAnnotationMenuActions) || in(kColorActions) || in(kStyleActions) || in(kWidthActions);
}

void AnnotationView::passTouchToParent(int phase, const pf::CPoint& point)
{
    // A missing parent, or one that is not a control, gives null and the touch ends here.
    auto* parent = dynamic_cast<pf::CControl*>(Superview());
    if (parent == nullptr)
        return;
    const pf::CPoint there = ConvertPointTo(point, parent);
    switch (phase) {
    case kPhaseBegan:
        parent->TouchBegan(there);
        break;
    case kPhaseMoved:
        parent->TouchMoved(there);
        break;
    case kPhaseEnded:
        parent->TouchEnded(there);
        break;
    default:
        parent->TouchCancelled();
        break;
    }
}

void AnnotationView::touchesBegan(const std::vector<pf::CPoint>& touches, double timestamp)
{
    if (touches.empty())
        return;
    dSingleClickStartTime = timestamp;
    // touchesEnded measures the finger's travel from this point, so a began must come before each
    // end.
    ptStart = touches.front();
    passTouchToParent(kPhaseBegan, touches.front());
}

void AnnotationView::touchesMoved(const std::vector<pf::CPoint>& touches)
{
    if (!touches.empty())
        passTouchToParent(kPhaseMoved, touches.front());
}

void AnnotationView::touchesEnded(const std::vector<pf::CPoint>& touches)
{
    // Holds the view through the delegate calls below, which could otherwise release it while its
    // members are still in use.
    const auto keep = weak_from_this().lock();
    const auto delegate = annotationDelegate();
    // With no delegate, or when it does not permit the menu, the end goes to the parent, which
    // already received the began and the moves. An end without points is dropped.
    if (delegate == nullptr || !delegate->isShowEditMenu()) {
        if (!touches.empty())
            passTouchToParent(kPhaseEnded, touches.front());
        return;
    }
    bool tapped = false;
    if (touches.size() == 1) {
        // Truncation lets a move of just under 20 points still count: from 10.5 to 30.2 is 19.7,
        // cut to 19 and accepted, while 30.5 gives 20 and fails. Each axis is tested separately,
        // and the finger must also lift on the annotation.
        const double dx = std::trunc(double(touches[0].x) - ptStart.x);
        const double dy = std::trunc(double(touches[0].y) - ptStart.y);
        tapped = std::fabs(dx) <= kTapSlop && std::fabs(dy) <= kTapSlop && isPicked(touches[0]);
    }
    if (tapped) {
        // The delegate hears of the tap before the menu opens, and this view's queued calls are
        // cancelled before it too. The false passed afterwards tells the delegate that the menu is
        // not being cancelled.
        delegate->didShowEditMenu(*this);
        if (pf::CRunLoop* loop = pf::MainRunLoop())
            loop->CancelPerforms(this);
        showEditTextMenu();
        isInCurrentRect = true;
        delegate->cancelEditMenu(false);
    } else {
        isInCurrentRect = false;
        delegate->cancelEditMenu(true);
    }
}

void AnnotationView::touchesCancelled()
{
    // The empty point is only a filler, as the parent's TouchCancelled takes no position.
    passTouchToParent(kPhaseCancelled, {});
    if (auto delegate = annotationDelegate())
        delegate->cancelEditMenu(true);
}

void AnnotationView::TouchBegan(const pf::CPoint& point)
{
    pf::CControl::TouchBegan(point);
    // The platform's touch carries no time, so the process clock supplies it.
    touchesBegan({point}, pf::ProcessClock().Now());
}

void AnnotationView::TouchMoved(const pf::CPoint& point)
{
    pf::CControl::TouchMoved(point);
    touchesMoved({point});
}

void AnnotationView::TouchEnded(const pf::CPoint& point)
{
    pf::CControl::TouchEnded(point);
    // Passes exactly one point, so the single-finger condition for a tap is always met on this
    // path.
    touchesEnded({point});
}

void AnnotationView::TouchCancelled()
{
    pf::CControl::TouchCancelled();
    touchesCancelled();
}
