// The on-screen pieces of a text selection: the selection view over the
// page group, the magnifier and its frame image. It passes the selection
// view's touches on to the selection controller, completing each with the
// end that is not being dragged as the selection controller last set it.
//
// Main thread only.
#pragma once

#include "Classes/Kit/Core/PageObject.h"
#include "Classes/Kit/Views/MagnifyView.h"
#include "Classes/Kit/Views/SelectionView.h"

#include <memory>
#include <vector>

class CMKDocPageView;

// What the text controller reports to the selection controller; points in
// the coordinates of the view that holds the selection.
class CMKSelectViewControllerDelegate {
public:
    virtual ~CMKSelectViewControllerDelegate() = default;
    virtual void beginchangeStartPoint(const pf::CPoint& start, const pf::CPoint& end) = 0;
    virtual void beginchangeEndPoint(const pf::CPoint& start, const pf::CPoint& end) = 0;
    virtual void changeStartPoint(const pf::CPoint& start, const pf::CPoint& end) = 0;
    virtual void changeEndPoint(const pf::CPoint& start, const pf::CPoint& end) = 0;
    virtual void didChangedStartPoint(const pf::CPoint& start, const pf::CPoint& end) = 0;
    virtual void didChangedEndPoint(const pf::CPoint& start, const pf::CPoint& end) = 0;
    virtual void selectCancelled(const pf::CPoint& point) = 0;
    virtual void cancelSelectText(pf::CView* view) = 0;
    virtual void showSelectionMenu() = 0;
};

class CMKSelectionTextController : public ReadingSelectViewDelegate {
public:
    // The magnifier's and its frame's sizes once a selection updates them.
    static constexpr double kMagnifySize = 115;
    static constexpr double kGlassSize = 120;

    CMKSelectionTextController() = default;
    ~CMKSelectionTextController() override;
    CMKSelectionTextController(const CMKSelectionTextController&) = delete;
    CMKSelectionTextController& operator=(const CMKSelectionTextController&) = delete;

    // Shows or updates the selection in v: the rectangles in v's
    // coordinates; only the frame's size is used.
    void addSelectionText(const pf::CRect& frame, const std::vector<pf::CRect>& rects, pf::CView& view);
    // Hides the edit menu and drops the three views.
    void removeAllSelection();
    bool hasSelection() const { return m_selectionView != nullptr; }
    void setMagnifyVisible(bool visible, pf::CView& view);
    // The selection runs over both pages of a spread.
    bool crossLeftAndRightPage() const;

    // From the selection controller's side.
    void beginChangeSelectStartPoint(const pf::CPoint& p, const pf::CPoint& q) override;
    void beginChangeSelectEndPoint(const pf::CPoint& p, const pf::CPoint& q) override;
    void changingSelectStartPoint(const pf::CPoint& p, const pf::CPoint& q) override;
    void changingSelectEndPoint(const pf::CPoint& p, const pf::CPoint& q) override;
    void didChangedSelectStartPoint(const pf::CPoint& p, const pf::CPoint& q) override;
    void didChangedSelectEndPoint(const pf::CPoint& p, const pf::CPoint& q) override;
    void selectCancelled(const pf::CPoint& point) override;
    void removeSelectionView(pf::CView* view) override;
    void showSelectionMenu() override;

    CMKSelectionView* selectionView() const { return m_selectionView.get(); }
    MagnifyView* magnifyView() const { return m_magnifyView.get(); }
    MagnifyGlass* magnifyGlass() const { return m_magnifyGlass.get(); }
    CMKSelectViewControllerDelegate* selectControllerDelegate() const { return m_delegate; }
    void setSelectControllerDelegate(CMKSelectViewControllerDelegate* delegate) { m_delegate = delegate; }
    pf::CPoint ptMagnify() const { return m_ptMagnify; }
    void setPtMagnify(const pf::CPoint& p) { m_ptMagnify = p; }
    pf::CPoint ptStart() const { return m_ptStart; }
    void setPtStart(const pf::CPoint& p) { m_ptStart = p; }
    pf::CPoint ptEnd() const { return m_ptEnd; }
    void setPtEnd(const pf::CPoint& p) { m_ptEnd = p; }
    const std::vector<pf::CRect>& dataArray() const { return m_dataArray; }
    void setDataArray(std::vector<pf::CRect> rects) { m_dataArray = std::move(rects); }
    const std::shared_ptr<CMKPageTextObject>& textInfo() const { return m_textInfo; }
    void setTextInfo(std::shared_ptr<CMKPageTextObject> info) { m_textInfo = std::move(info); }
    int nPageNumber() const { return m_nPageNumber; }
    void setNPageNumber(int page) { m_nPageNumber = page; }
    // Null once the page view has gone.
    CMKDocPageView* firstDocPageView() const { return m_firstDocPageView.lock().get(); }
    void setFirstDocPageView(CMKDocPageView* view);
    CMKDocPageView* secondDocPageView() const { return m_secondDocPageView.lock().get(); }
    void setSecondDocPageView(CMKDocPageView* view);

private:
    void MakeMagnifier(pf::CView& view);
    void DropMagnifier();

    std::shared_ptr<CMKSelectionView> m_selectionView;
    std::shared_ptr<MagnifyView> m_magnifyView;
    std::shared_ptr<MagnifyGlass> m_magnifyGlass;
    CMKSelectViewControllerDelegate* m_delegate = nullptr;
    pf::CPoint m_ptMagnify, m_ptStart, m_ptEnd;
    std::vector<pf::CRect> m_dataArray;
    std::shared_ptr<CMKPageTextObject> m_textInfo;
    int m_nPageNumber = 0;
    // Page views of the reading view, not held: a page turn may drop them
    // while a selection is still up.
    std::weak_ptr<CMKDocPageView> m_firstDocPageView;
    std::weak_ptr<CMKDocPageView> m_secondDocPageView;
};
