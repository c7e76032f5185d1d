// A bar of items laid out left to right: fixed spaces and items keep their
// widths, flexible spaces share what is left.
#pragma once

#include "Platform/Graphics/Image.h"
#include "Platform/Views/Controls/BarButtonItem.h"

#include <vector>

namespace pf {

class CToolbar : public CView {
public:
    static constexpr double kHeight = 44;
    static constexpr double kMargin = 6;

    explicit CToolbar(const CRect& frame = CRect{});
    static std::shared_ptr<CToolbar> Create(const CRect& frame = CRect{}) { return std::make_shared<CToolbar>(frame); }

    const std::vector<BarButtonItemPtr>& Items() const { return m_items; }
    void SetItems(std::vector<BarButtonItemPtr> items, bool animated = false);
    CColor TintColor() const { return m_tint; }
    void SetTintColor(const CColor& color);
    // Stretched over the bar in place of the flat background.
    void SetBackgroundImage(const CImage& image);

    const char* ClassName() const override { return "CToolbar"; }

protected:
    void LayoutSubviews() override;
    void Draw(CGraphicsContext& context, const CRect& rect) override;

private:
    void Rebuild();

    std::vector<BarButtonItemPtr> m_items;
    std::vector<ViewPtr> m_itemViews; // parallel to the items; null for spaces
    CColor m_tint = MakeColor255(0, 122, 255);
    CImage m_background;
};

// Lays items out in a row from x over the width, each centred in the height;
// the views are those made for the items (null for spaces).
void LayoutBarItems(const std::vector<BarButtonItemPtr>& items, const std::vector<ViewPtr>& views, double x,
                    double width, double height);

} // namespace pf
