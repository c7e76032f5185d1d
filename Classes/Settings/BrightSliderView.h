// The strip behind the custom colour screen's brightness bar: the current
// colour's hue and saturation from black (brightness 0) at its left to full
// brightness at its right, in a box with rounded corners.
//
// Main thread only.
#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/Views/View.h"

class BrightSliderView : public pf::CView {
public:
    static constexpr double kCornerRadius = 6;

    explicit BrightSliderView(const pf::CRect& frame);

    const pf::CColor& currentColor() const { return m_currentColor; }
    // Redraws with the colour's hue and saturation.
    void setCurrentColor(const pf::CColor& color);

    const char* ClassName() const override { return "BrightSliderView"; }

protected:
    void Draw(pf::CGraphicsContext& context, const pf::CRect& rect) override;

private:
    pf::CColor m_currentColor = pf::MakeColor(1, 1, 1, 1);
};
