// The reading view of reflowed pages: the fixed view's page turning and
// cache, with reflow zoom limits, the column separator of the two-column
// layout, and neighbours whose descriptors the preload computes in order.
#pragma once

#include "Classes/Kit/Views/ReadingFixedDocView.h"

class CMKReadingReflowDocView : public CMKReadingFixedDocView {
public:
    explicit CMKReadingReflowDocView(const pf::CRect& frame) : CMKReadingFixedDocView(frame) {}
    static std::shared_ptr<CMKReadingReflowDocView> initWithFrame(const pf::CRect& frame);

    void initLayout() override;
    void resetZoomScale() override;
    void resetScrollViewSize(const pf::CRect& rect) override;
    int setPageCustomLayoutPageNumber(int page, const pf::CRect& rect) override;
    void setImageViewImage(const pf::CImage& left, const pf::CImage& right) override;
    void setCellViewBackground(CMKDocPageGroupView& group) override;
    void scrollViewDidEndZooming() override;

    const char* ClassName() const override { return "CMKReadingReflowDocView"; }

protected:
    bool PreloadComputesData() const override { return true; }
};
