// The overlay of a text selection: it fills the selected rectangles, draws
// a caret with a handle image at each end and turns the reader's touches
// into handle drags, taps on the selection and taps beside it, which it
// reports to its delegate (the selection text controller).
//
// Main thread only.
#pragma once

#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/View.h"

#include <memory>
#include <vector>

constexpr int kMKSelectionViewTag = 30000;

// What the selection view reports; points in its own coordinates.
class ReadingSelectViewDelegate {
public:
    virtual ~ReadingSelectViewDelegate() = default;
    virtual void beginChangeSelectStartPoint(const pf::CPoint& start, const pf::CPoint& end) = 0;
    virtual void beginChangeSelectEndPoint(const pf::CPoint& start, const pf::CPoint& end) = 0;
    virtual void changingSelectStartPoint(const pf::CPoint& start, const pf::CPoint& end) = 0;
    virtual void changingSelectEndPoint(const pf::CPoint& start, const pf::CPoint& end) = 0;
    virtual void didChangedSelectStartPoint(const pf::CPoint& start, const pf::CPoint& end) = 0;
    virtual void didChangedSelectEndPoint(const pf::CPoint& start, const pf::CPoint& end) = 0;
    virtual void removeSelectionView(pf::CView* view) = 0;
    virtual void selectCancelled(const pf::CPoint& point) = 0;
    virtual void showSelectionMenu() = 0;
};

class CMKSelectionView : public pf::CView {
public:
    // The handle rectangles' side, the grown area around them that takes a
    // drag, and the tap margin around the rectangles on tablets and phones.
    static constexpr double kHandleSide = 10;
    static constexpr double kHandleReach = 20;
    static constexpr double kTabletMargin = 20;
    static constexpr double kPhoneMargin = 10;

    explicit CMKSelectionView(const pf::CRect& frame);
    static std::shared_ptr<CMKSelectionView> initWithFrame(const pf::CRect& frame);
    ~CMKSelectionView() override;

    // The rectangles in this view's coordinates, in reading order.
    const std::vector<pf::CRect>& rectArray() const { return m_rectArray; }
    void setRectArray(std::vector<pf::CRect> rects);
    ReadingSelectViewDelegate* selectDelegate() const { return m_delegate; }
    void setSelectDelegate(ReadingSelectViewDelegate* delegate) { m_delegate = delegate; }
    bool isInCurrentRect() const { return m_isInCurrentRect; }

    // The carets as last placed.
    pf::CPoint ptStart() const { return m_ptStart; }
    pf::CPoint ptEnd() const { return m_ptEnd; }
    pf::CRect rcStartRect() const { return m_rcStartRect; }
    pf::CRect rcEndRect() const { return m_rcEndRect; }
    pf::CImageView* startPointView() const { return m_startPointView.get(); }
    pf::CImageView* endPointView() const { return m_endPointView.get(); }

    // Handle images centred above the start and below the end point.
    void setStartPointViewPos(const pf::CPoint& point);
    void setEndPointViewPos(const pf::CPoint& point);
    // Strictly inside on all four sides.
    static bool isInRect(const pf::CPoint& point, const pf::CRect& rect);

    // One finger's touches, in this view's coordinates.
    void touchesBegan(const pf::CPoint& point);
    void touchesMoved(const pf::CPoint& point);
    void touchesEnded(const pf::CPoint& point);
    void touchesCancelled(const pf::CPoint& point);
    bool isDraggingHandle() const { return m_bChangedStartPoint || m_bChangedEndPoint; }

    const char* ClassName() const override { return "CMKSelectionView"; }

protected:
    void Draw(pf::CGraphicsContext& context, const pf::CRect& rect) override;

private:
    // The carets, handle rectangles and handle images of the drawable
    // rectangles; also set before any drawing, so touches find the handles
    // of a selection that has not been drawn yet.
    void PlaceCarets();
    // Indexes of the first and last rectangle that can be drawn, or false.
    bool DrawableEnds(size_t* first, size_t* last) const;
    double TapMargin() const;
    void EndDrag(const pf::CPoint& point);

    std::vector<pf::CRect> m_rectArray;
    ReadingSelectViewDelegate* m_delegate = nullptr;
    pf::CPoint m_ptStart, m_ptEnd;
    pf::CRect m_rcStartRect, m_rcEndRect;
    std::shared_ptr<pf::CImageView> m_startPointView;
    std::shared_ptr<pf::CImageView> m_endPointView;
    bool m_bChangedStartPoint = false;
    bool m_bChangedEndPoint = false;
    bool m_isInCurrentRect = false;
    std::shared_ptr<class CMKSelectionTouchWatch> m_watch;
};
