// The selection controller's edit menus and where they point.
#include "Classes/Kit/Controller/SelectionController.h"

#include "Classes/Kit/Engines/Base/DocEngine.h"
#include "Classes/Kit/Views/ReadingFixedDocView.h"
#include "Classes/Kit/Views/SelectionGeometry.h"
#include "Platform/Foundation/Bundle.h"

#include <algorithm>
#include <cmath>

namespace {

using Items = std::vector<std::pair<std::u16string, std::string>>;

// The title keys serve twice: as keys of the kit bundle's string table when a menu is built, and
// as lookup values in kSelectionMenuActions. A new item needs a row there too, or its action comes
// out empty.
constexpr const char16_t* kMenuCopyKey = u"STRING_READING_ANNOTATION_TOOL_COPYTEXT";
constexpr const char16_t* kMenuAnnotationKey = u"STRING_READING_ANNOTATION_TOOL_ANNOTATION";
constexpr const char16_t* kMenuNoteKey = u"STRING_READING_ANNOTATION_TOOL_NOTE";
constexpr const char16_t* kMenuShareKey = u"STRING_READING_ANNOTATION_TOOL_SHARE";
constexpr const char16_t* kMenuSearchKey = u"STRING_READING_ANNOTATION_TOOL_SEARCH";
constexpr const char16_t* kMenuSelectAllKey = u"STRING_READING_ANNOTATION_TOOL_SELECTALL";
constexpr const char16_t* kMenuDrawKey = u"STRING_READING_ANNOTATION_TOOL_DRAW";
constexpr const char16_t* kMenuHighlightKey = u"STRING_READING_ANNOTATION_TOOL_HIGHLIGHT";
constexpr const char16_t* kMenuCrosslineKey = u"STRING_READING_ANNOTATION_TOOL_CROSSLINE";
constexpr const char16_t* kMenuUnderlineKey = u"STRING_READING_ANNOTATION_TOOL_UNDERLINE";
constexpr const char16_t* kMenuBackTitle = u"<<";

struct KeyAction {
    const char16_t* key;
    const char* action;
};
// Ties each title to its action name. performMenuAction compares against the same spellings for
// copy, select-all, annotation and back, so a name changed here must change there too; the other
// seven are left to its caller.
constexpr KeyAction kSelectionMenuActions[] = {
    {kMenuCopyKey, "copyTextMenuItem:"},       {kMenuAnnotationKey, "annMenuItem:"},
    {kMenuNoteKey, "noteMenuItem:"},           {kMenuShareKey, "selectShareItem:"},
    {kMenuSearchKey, "selectSearchItem:"},     {kMenuSelectAllKey, "selectAllTextItem:"},
    {kMenuDrawKey, "drawMenuItem:"},           {kMenuHighlightKey, "highlightMenuItem:"},
    {kMenuCrosslineKey, "crosslineMenuItem:"}, {kMenuUnderlineKey, "underlineMenuItem:"},
    {kMenuBackTitle, "backMainMenuItem:"},
};

// A missing text or a missing rectangle array becomes an empty list, which getBoundaryBoxfromArray
// turns into the zero rectangle.
std::vector<pf::CRect> RectsOfText(const std::shared_ptr<CMKPageTextObject>& text)
{
    return text && text->textRectArray() ? *text->textRectArray() : std::vector<pf::CRect>{};
}

void Add(Items& items, const char16_t* key) { items.emplace_back(key, CMKSelectionController::actionForKey(key)); }

} // namespace

std::string CMKSelectionController::actionForKey(std::u16string_view key)
{
    for (const KeyAction& k : kSelectionMenuActions) {
        if (key == k.key)
            return k.action;
    }
    return {};
}

Items CMKSelectionController::textMenuItems() const
{
    const auto d = delegate();
    const auto engine = d ? d->getDocEngine() : nullptr;
    // Annotation needs both the engine's support and this controller's switch; without a delegate
    // or an engine the two annotation items are dropped, while the others follow their own
    // switches.
    const bool annotations = engine && engine->enableAnnotation() && bEnableAnnotation;
    Items items;
    if (bEnableCopy)
        Add(items, kMenuCopyKey);
    if (annotations) {
        Add(items, kMenuAnnotationKey);
        Add(items, kMenuNoteKey);
    }
    if (bEnableShared)
        Add(items, kMenuShareKey);
    if (bEnableSearching)
        Add(items, kMenuSearchKey);
    return items;
}

Items CMKSelectionController::spaceMenuItems() const
{
    const auto d = delegate();
    const auto engine = d ? d->getDocEngine() : nullptr;
    Items items;
    Add(items, kMenuSelectAllKey);
    if (d && d->getDocStrategy() == kMKStrategyFixed && engine && engine->enableAnnotation())
        Add(items, kMenuDrawKey);
    Add(items, kMenuShareKey);
    return items;
}

Items CMKSelectionController::annotationMenuItems() const
{
    const auto d = delegate();
    Items items;
    Add(items, kMenuBackTitle);
    Add(items, kMenuHighlightKey);
    Add(items, kMenuCrosslineKey);
    Add(items, kMenuUnderlineKey);
    if (d && d->getDocStrategy() == kMKStrategyFixed)
        Add(items, kMenuDrawKey);
    return items;
}

// The point is ignored: the place comes from the current selection or _ptStart through
// getMenuShowRect. With the switches off and no annotation the list is empty, and no menu is
// raised.
void CMKSelectionController::showMainMenuOnText(const pf::CPoint&)
{
    const Items items = textMenuItems();
    if (!items.empty())
        ShowMenu(items, true);
}

void CMKSelectionController::showMainMenuOnSpace(const pf::CPoint&) { ShowMenu(spaceMenuItems(), true); }

void CMKSelectionController::showAnnotaionMenu() { ShowMenu(annotationMenuItems(), true); }

void CMKSelectionController::showSelectionMenu() { ShowMenu({}, false); }

void CMKSelectionController::ShowMenu(const Items& items, bool setItems)
{
    const auto d = delegate();
    pf::CView* scene = d ? d->getSceneView() : nullptr;
    if (scene == nullptr)
        return;
    bool down = true;
    // onText is fixed at true here, so text held by the selection text controller decides the
    // place, and the press point serves when there is none.
    const pf::CRect target = getMenuShowRect(&down, true);
    pf::CEditMenu& menu = pf::CEditMenu::Shared();
    // The menu is a shared instance, so one still open is closed without animation before its
    // items are replaced.
    if (setItems && menu.IsMenuVisible())
        menu.SetMenuVisible(false, false);
    if (pf::CView* responder = d->getResponderView())
        responder->BecomeFirstResponder();
    if (setItems) {
        const pf::CBundle kit = pf::CBundle::Main().KitBundle();
        std::vector<pf::CMenuItem> made;
        for (const auto& [key, action] : items) {
            // "<<" is a title of its own, not a key of the string table.
            made.push_back({key == kMenuBackTitle ? key : kit.LocalizedString(key, key), action});
        }
        menu.SetMenuItems(std::move(made));
    }
    menu.SetArrowDirection(down ? pf::EMenuArrow::kDown : pf::EMenuArrow::kUp);
    menu.SetTargetRect(target, *scene);
    menu.SetMenuVisible(true, true);
}

pf::CRect CMKSelectionController::getBoundaryBoxfromArray(const std::vector<pf::CRect>& rects)
{
    // The first finite rectangle seeds the edges; starting from 0 would stretch the box to the
    // origin. For (10, 10, 20, 5) and (5, 20, 40, 5) the edges become 5, 10, 45, 25, giving (5,
    // 10, 40, 15).
    bool any = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (const pf::CRect& r : rects) {
        if (!MKIsFiniteRect(r))
            continue;
        const double rx = r.origin.x, ry = r.origin.y;
        const double rr = rx + r.size.width, rb = ry + r.size.height;
        x0 = any ? std::min(x0, rx) : rx;
        y0 = any ? std::min(y0, ry) : ry;
        x1 = any ? std::max(x1, rr) : rr;
        y1 = any ? std::max(y1, rb) : rb;
        any = true;
    }
    return any ? pf::MakeRect(x0, y0, x1 - x0, y1 - y0) : pf::CRect{};
}

// Returns a target point of zero size in scene coordinates. down is written just where the arrow
// must point up, so the caller has to set it to true first, as getMenuShowRect does; a missing
// view yields the zero rectangle.
pf::CRect CMKSelectionController::getMenuRectfromArray(const std::vector<pf::CRect>& rects, bool* down)
{
    const auto d = delegate();
    pf::CView* scene = d ? d->getSceneView() : nullptr;
    const auto view = d ? d->getActiveDocView() : nullptr;
    CMKDocPageGroupView* animation = view ? view->getAnimationView() : nullptr;
    if (scene == nullptr || animation == nullptr)
        return {};
    pf::CRect box = animation->ConvertRectTo(getBoundaryBoxfromArray(rects), scene);
    const double lastHeight = rects.empty() || !MKIsFiniteRect(rects.back()) ? 0 : rects.back().size.height;
    const pf::CRect sceneBounds = scene->Bounds();
    const double W = sceneBounds.size.width, H = sceneBounds.size.height;
    double x = std::max<double>(box.origin.x, 0), y = std::max<double>(box.origin.y, 0);
    const double w = std::min<double>(box.size.width, W), h = std::min<double>(box.size.height, H);
    double ty = 0;
    // In a scene 800 high, a box with y 300 and h 20 gives 300 - 30 = 270 with the arrow down;
    // with y 50 there is too little room above, so the target is 50 + 20 + 30 = 100 and the arrow
    // points up.
    if (h < kMenuEdge) {
        if (y < kMenuEdge) {
            ty = y + h + kMenuOffset;
            *down = false;
        } else {
            ty = y - kMenuOffset;
        }
    } else if (y < kMenuEdge) {
        // A tall box near the top, in the same scene: y 50 and h 400 end at 450, under 700, so the
        // target is 480, below the box. With h 700 neither end has room, and the middle, 50 + 350
        // = 400, is used.
        if (y + h < H - kMenuEdge) {
            ty = y + h + kMenuOffset;
            *down = false;
        } else {
            ty = y + h / 2;
        }
    } else if (y < H - kMenuEdge) {
        ty = y - kMenuOffset;
    } else {
        // The box starts in the bottom margin, so the target lies lastHeight above its lower edge,
        // with the arrow up.
        ty = y + h - lastHeight;
        *down = false;
    }
    return pf::MakeRect(x + w / 2, ty, 0, 0);
}

pf::CRect CMKSelectionController::getMenuShowRect(bool* down, bool onText)
{
    *down = true;
    const auto d = delegate();
    pf::CView* scene = d ? d->getSceneView() : nullptr;
    const auto view = d ? d->getActiveDocView() : nullptr;
    pf::CRect target;
    // Tested before the text, since a selection over both pages takes the middle of the view
    // rather than the box of one text.
    if (_selectTextController && _selectTextController->crossLeftAndRightPage() && view && view->getAnimationView()) {
        const pf::CRect f = view->getAnimationView()->Frame();
        target = pf::MakeRect(f.size.width / 2, f.size.height / 2, 0, 0);
    } else if (_selectTextController && _selectTextController->textInfo() && onText) {
        target = getMenuRectfromArray(RectsOfText(_selectTextController->textInfo()), down);
    } else if (double(_ptStart.y) - kPressEdge < 0) {
        *down = false;
        // Less than 80 points lie above the press: y 60 puts the target at 90 with the arrow up,
        // while y 80 goes to 50 with the arrow down.
        target = pf::MakeRect(_ptStart.x, double(_ptStart.y) + kMenuOffset, 0, 0);
    } else {
        target = pf::MakeRect(_ptStart.x, double(_ptStart.y) - kMenuOffset, 0, 0);
    }
    // Whatever the engine answered, the menu points somewhere on screen.
    if (scene != nullptr) {
        const pf::CRect b = scene->Bounds();
        // std::clamp hands a NaN back because its comparisons fail, so values that are not finite
        // are replaced by the lower bound first.
        const auto keep = [](double v, double lo, double hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : lo; };
        target.origin = pf::MakePoint(keep(target.origin.x, pf::MinX(b), pf::MaxX(b)),
                                      keep(target.origin.y, pf::MinY(b), pf::MaxY(b)));
    }
    return target;
}

bool CMKSelectionController::performMenuAction(const std::string& action)
{
    if (action == "copyTextMenuItem:")
        copyTextMenuItem();
    else if (action == "selectAllTextItem:")
        selectAllTextItem();
    else if (action == "annMenuItem:")
        annMenuItem();
    else if (action == "backMainMenuItem:")
        backMainMenuItem();
    else
        return false;
    return true;
}
