/*
 * Paints a horizontal brightness ramp for one colour, which setCurrentColor() replaces before
 * asking for a redraw.
 */
#include "Classes/Settings/BrightSliderView.h"

#include "Classes/Settings/ReadingEnvironment.h"
#include "Platform/Graphics/GraphicsContext.h"

BrightSliderView::BrightSliderView(const pf::CRect& frame) : pf::CView(frame)
{
    // The corner radius needs the clipping, or the gradient would fill the corners too.
    SetCornerRadius(kCornerRadius);
    SetClipsToBounds(true);
    SetUserInteractionEnabled(false);
}

void BrightSliderView::setCurrentColor(const pf::CColor& color)
{
    m_currentColor = color;
    SetNeedsDisplay();
}

void BrightSliderView::Draw(pf::CGraphicsContext& context, const pf::CRect&)
{
    float hue = 0, saturation = 0, brightness = 0;
    // The colour's own brightness is read but not used, so dark and bright red give the same ramp.
    // A grey has saturation 0 and runs from black to white.
    HueSaturationBrightnessOf(m_currentColor, &hue, &saturation, &brightness);
    const pf::CRect b = Bounds();
    const std::vector<pf::CGradientStop> stops = {{0, pf::MakeColorHSB(hue, saturation, 0, 1)},
                                                  {1, pf::MakeColorHSB(hue, saturation, 1, 1)}};
    context.SaveGState();
    context.ClipToRect(b);
    context.DrawLinearGradient(stops, pf::MakePoint(b.origin.x, pf::MidY(b)), pf::MakePoint(b.size.width, pf::MidY(b)),
                               pf::kGradientDrawsBeforeStart);
    context.RestoreGState();
}
