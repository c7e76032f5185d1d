// Text selection on the reading view: a long press selects the word under
// the finger, the two handles widen or narrow the selection (also across
// the two pages of a spread), the edit menus are built and placed next to
// the selection, the selected text is copied, all text of a page selected,
// and a found search hit marked on its page.
//
// Three coordinate spaces meet here: the scene view (taps and menus), the
// active reading view's animation view (selection rectangles and handles)
// and a page view (the engine's text operations). Every conversion goes
// through the views' own conversions.
//
// Main thread only.
#pragma once

#include "Classes/Kit/Controller/DocControllerDelegate.h"
#include "Classes/Kit/Core/PageObject.h"
#include "Classes/Kit/Views/SelectionTextController.h"
#include "Platform/Foundation/Value.h"
#include "Platform/Views/EditMenu.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CMKDocPageView;
class CMKDocPageGroupView;

class CMKSelectionController : public CMKSelectViewControllerDelegate {
public:
    // Menu placement: distances from the top and bottom of the scene view
    // and the offset of the target from the text or the press.
    static constexpr double kMenuEdge = 100;
    static constexpr double kPressEdge = 80;
    static constexpr double kMenuOffset = 30;
    // A missed long press is tried again this many points above and below.
    static constexpr int kWordRetries = 4;

    CMKSelectionController() = default;
    ~CMKSelectionController() override;
    CMKSelectionController(const CMKSelectionController&) = delete;
    CMKSelectionController& operator=(const CMKSelectionController&) = delete;

    void setDelegate(const std::shared_ptr<CMKDocControllerDelegate>& delegate) { m_delegate = delegate; }
    std::shared_ptr<CMKDocControllerDelegate> delegate() const { return m_delegate.lock(); }

    // ---- selection by touch (points in the scene view) ----
    std::shared_ptr<CMKPageObject> selectObject(const pf::CPoint& point);
    bool selectTextByPoint(const pf::CPoint& point, bool selectAll);
    // Between two handle positions in the animation view.
    bool selectTextInView(const pf::CPoint& start, const pf::CPoint& end);
    // The selected text for share and search: the merged text of a
    // selection over both pages of a spread, else the hit object's.
    std::shared_ptr<std::u16string> getSelectText() const;
    void clearSelectText() { _pageObject.reset(); }
    void removeAllObject();
    void addObject(const std::shared_ptr<CMKPageObject>&) {}
    CMKSelectionTextController* getSelectTextController() const { return _selectTextController.get(); }
    pf::CPoint getStartPoint() const { return _ptStart; }
    const std::shared_ptr<CMKPageObject>& hitObject() const { return _pageObject; }

    // ---- handle drags, from the selection text controller ----
    void beginchangeStartPoint(const pf::CPoint& start, const pf::CPoint& end) override;
    void beginchangeEndPoint(const pf::CPoint& start, const pf::CPoint& end) override;
    void changeStartPoint(const pf::CPoint& start, const pf::CPoint& end) override;
    void changeEndPoint(const pf::CPoint& start, const pf::CPoint& end) override;
    void didChangedStartPoint(const pf::CPoint& start, const pf::CPoint& end) override;
    void didChangedEndPoint(const pf::CPoint& start, const pf::CPoint& end) override;
    void setSelectionPoint(const pf::CPoint& a, const pf::CPoint& b);
    void selectCancelled(const pf::CPoint&) override { clearSelectText(); }
    void cancelSelectText(pf::CView* view) override;
    void showSelectionMenu() override;

    // ---- menus ----
    void showMainMenuOnText(const pf::CPoint& point);
    void showMainMenuOnSpace(const pf::CPoint& point);
    void showAnnotaionMenu();
    void annMenuItem() { showAnnotaionMenu(); }
    void backMainMenuItem() { showMainMenuOnText(_ptStart); }
    void selectAllTextItem();
    void copyTextMenuItem();
    // The items' title keys and actions of the three menus as they would
    // show now (copy, annotation and draw as switched on).
    std::vector<std::pair<std::u16string, std::string>> textMenuItems() const;
    std::vector<std::pair<std::u16string, std::string>> spaceMenuItems() const;
    std::vector<std::pair<std::u16string, std::string>> annotationMenuItems() const;
    // The action of a menu title key ("<<" included); empty when unknown.
    static std::string actionForKey(std::u16string_view key);
    // Carries out the actions this controller owns (copy, select-all, the
    // annotation sub-menu and back); false for the others.
    bool performMenuAction(const std::string& action);
    pf::CRect getMenuShowRect(bool* down, bool onText);
    pf::CRect getMenuRectfromArray(const std::vector<pf::CRect>& rects, bool* down);
    // The zero rectangle for none; rectangles that are not finite are left
    // out.
    static pf::CRect getBoundaryBoxfromArray(const std::vector<pf::CRect>& rects);

    // ---- search hit ----
    void highlightPosition(const pf::CValue& position);

    bool bEnableAnnotation = true;
    bool bEnableSearching = true;
    bool bEnableCopy = true;
    bool bEnableShared = true;
    bool bEnableSelection = true;
    bool bAnnotationVisible = true;
    bool bEnableDeleting = false;

private:
    struct Space;
    // The views and engine of the moment; false when any is missing.
    bool Spaces(Space* space) const;
    CMKSelectionTextController& TextController();
    // Negative heights made positive, then from the page view into the
    // animation view.
    static std::vector<pf::CRect> ReadyForScreen(const std::vector<pf::CRect>& rects, const CMKDocPageView& page,
                                                 const pf::CView& animation, bool normalise = true);
    void ShowMenu(const std::vector<std::pair<std::u16string, std::string>>& items, bool setItems);
    void SetScrolling(bool on);
    bool SelectBothPages(const Space& space, const pf::CPoint& start, const pf::CPoint& end);

    std::unique_ptr<CMKSelectionTextController> _selectTextController;
    pf::CPoint _ptStart;
    std::shared_ptr<CMKPageObject> _pageObject;
    std::weak_ptr<CMKDocControllerDelegate> m_delegate;
};
