// A row of dots, one per page, the current page's dot white and the others
// dimmed, centred in the control's bounds. It only shows what its owner
// sets; it takes no touches.
#pragma once

#include "Platform/Views/View.h"

namespace pf {

class CPageControl : public CView {
public:
    static constexpr double kDotSize = 7;
    static constexpr double kDotSpacing = 9;

    explicit CPageControl(const CRect& frame = CRect{});
    static std::shared_ptr<CPageControl> Create(const CRect& frame = CRect{})
    {
        return std::make_shared<CPageControl>(frame);
    }

    int NumberOfPages() const { return m_pages; }
    // Never below 0; the current page stays within the pages.
    void SetNumberOfPages(int pages);
    int CurrentPage() const { return m_current; }
    // Clamped to the pages.
    void SetCurrentPage(int page);

    const char* ClassName() const override { return "CPageControl"; }

protected:
    void Draw(CGraphicsContext& context, const CRect& rect) override;

private:
    int m_pages = 0;
    int m_current = 0;
};

} // namespace pf
