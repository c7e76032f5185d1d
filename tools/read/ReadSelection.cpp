/*
 * Works on the text selection of whichever scene is active: it drags a handle, picks an edit menu
 * item and prints what is selected. Each function looks the document controller up afresh, so
 * nothing is kept between calls and a scene change between steps does no harm. Drags and menu
 * choices go through the touch driver, while printing reads the selection and the pasteboard
 * directly.
 */
#include "tools/read/ReadSelection.h"

#include "Classes/Annotation/Views/AnnotationView.h"
#include "Classes/Kit/Controller/DocController.h"
#include "Classes/Kit/Controller/SelectionController.h"
#include "Classes/Kit/Scene/Director.h"
#include "Classes/Kit/Scene/Scene.h"
#include "Classes/Kit/Views/ReadingFixedDocView.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Views/EditMenu.h"
#include "Platform/Views/Pasteboard.h"

namespace {

// How long a handle drag takes.
constexpr double kHandleDragSeconds = 0.4;
// Where a finger takes a handle: beside the caret, away from the other
// handle's reach.
constexpr double kHandleGrip = 15;

// Null when there is no director, active scene or document controller; callers test for it.
std::shared_ptr<CMKDocController> ActiveController()
{
    const auto director = CMKDirector::sharedDirector();
    const auto scene = director ? director->getActiveScene() : nullptr;
    return scene ? scene->docController() : nullptr;
}

std::string Utf8(const std::u16string& text)
{
    // Line breaks become spaces so that a text of several lines stays on one output line:
    // "one\ntwo" prints as "one two". Replacing bytes after the conversion is sound, as no
    // multi-byte UTF-8 sequence contains the byte of '\n'.
    std::string out = pf::ToUTF8(text);
    for (char& c : out) {
        if (c == '\n')
            c = ' ';
    }
    return out;
}

} // namespace

bool ReadDragHandle(pf::CTouchDriver& fingers, pf::CWindow& window, bool end, pf::CPoint to, std::string& why)
{
    const auto controller = ActiveController();
    CMKSelectionTextController* text =
        controller ? controller->selectionController().getSelectTextController() : nullptr;
    CMKSelectionView* view = text ? text->selectionView() : nullptr;
    if (view == nullptr || view->rectArray().empty()) {
        why = "no selection to take a handle of";
        return false;
    }
    // The end handle is taken below and right of its caret, the start handle above and left: an
    // end caret at 100,200 is gripped at 115,215, a start caret there at 85,185. The grip is
    // converted from the selection view to the window, where `to` already lies.
    const pf::CPoint caret = end ? view->ptEnd() : view->ptStart();
    const double grip = end ? kHandleGrip : -kHandleGrip;
    const pf::CPoint from = view->ConvertPointTo(pf::MakePoint(caret.x + grip, caret.y + grip), &window);
    fingers.Drag(from, to, kHandleDragSeconds);
    return true;
}

bool ReadChooseMenu(pf::CTouchDriver& fingers, const std::string& key, std::string& why)
{
    const auto controller = ActiveController();
    const std::string action = CMKSelectionController::actionForKey(pf::FromUTF8(key));
    pf::CEditMenu& menu = pf::CEditMenu::Shared();
    if (!controller || !menu.IsMenuVisible()) {
        why = "no edit menu on show";
        return false;
    }
    const std::vector<pf::CMenuItem> items = menu.VisibleItems();
    // An annotation's own menus (colour, line, width, share, delete) are
    // known by their titles and carried out by the annotation's view.
    const std::u16string title = pf::CBundle::Main().KitBundle().LocalizedString(pf::FromUTF8(key), pf::FromUTF8(key));
    // Null unless an annotation's view is the first responder, and then titles are not compared at
    // all.
    auto* annotation = dynamic_cast<AnnotationView*>(pf::CView::FirstResponder());
    for (size_t i = 0; i < items.size(); ++i) {
        // The test for an empty action keeps a key that has none from matching items that have
        // none either.
        const bool byAction = !action.empty() && items[i].action == action;
        if (!byAction && !(annotation && items[i].title == title))
            continue;
        bool done = false;
        fingers.ChooseMenuItem(i, [&](const std::string& chosen) {
            // An item found by its action goes to the document controller even while an annotation
            // is the first responder; one found by title alone goes to the annotation.
            done =
                annotation && !byAction ? annotation->performMenuAction(chosen) : controller->performMenuAction(chosen);
        });
        if (!done)
            why = "menu item " + key + " is carried out by the application";
        return done;
    }
    why = "no menu item " + key + " on show";
    return false;
}

void ReadPrintSelection(std::FILE* out)
{
    const auto controller = ActiveController();
    CMKSelectionTextController* text =
        controller ? controller->selectionController().getSelectTextController() : nullptr;
    const auto& info = text ? text->textInfo() : nullptr;
    if (info && info->strContent())
        std::fprintf(out, "Selection: %s\n", Utf8(*info->strContent()).c_str());
    else
        std::fprintf(out, "Selection: none\n");
    // The rectangles lie in the animation view. The page under each one's centre is looked up and
    // the rectangle converted to that page, so a selection across two pages prints each part in
    // its own page's points. A rectangle over no page, or over one without data, is left out.
    const auto view = controller && controller->delegate() ? controller->delegate()->getActiveDocView() : nullptr;
    CMKDocPageGroupView* animation = view ? view->getAnimationView() : nullptr;
    if (info && info->textRectArray() && animation) {
        for (const pf::CRect& r : *info->textRectArray()) {
            CMKDocPageView* page = view->getReadingDocPageByAniPoint(pf::MakePoint(pf::MidX(r), pf::MidY(r)));
            if (page == nullptr || !page->docPageData())
                continue;
            const pf::CRect p = animation->ConvertRectTo(r, page);
            std::fprintf(out, "Rect: page %d %.1f,%.1f,%.1f,%.1f\n", page->docPageData()->nPageNumber(),
                         double(p.origin.x), double(p.origin.y), double(p.size.width), double(p.size.height));
        }
    }
    // The pasteboard holds whole code points, so those from 0x10000 up are split into a surrogate
    // pair: 0x1F600 less 0x10000 is 0xF600, which gives 0xD83D and 0xDE00.
    if (const auto copied = pf::CPasteboard::General().String()) {
        std::u16string text16;
        for (const char32_t c : *copied) {
            if (c >= 0x10000) {
                text16.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
                text16.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
            } else {
                text16.push_back(char16_t(c));
            }
        }
        std::fprintf(out, "Pasteboard: %s\n", Utf8(text16).c_str());
    }
}
