/*
 * Places the magnifier and its frame image above the finger and draws the enlarged picture. A new
 * touch point moves the magnifier and asks for a redraw, and Draw then renders the superview
 * through a transform built around that point. The glass draws nothing itself; it only carries an
 * image and follows the same point.
 */
#include "Classes/Kit/Views/MagnifyView.h"

#include "Classes/Kit/Core/SettingData.h"
#include "Platform/Foundation/Text.h"

#include <cmath>

namespace {

// A touch point that is not finite leaves the view where it was.
bool FinitePoint(const pf::CPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

} // namespace

MagnifyView::MagnifyView(const pf::CRect&) : pf::CView(pf::MakeRect(0, 0, kInitialSize, kInitialSize))
{
    SetCornerRadius(kInitialSize);
    SetClipsToBounds(true);
}

void MagnifyView::setTouchPoint(const pf::CPoint& point)
{
    m_touchPoint = point;
    if (!FinitePoint(point))
        return;
    const double h = Frame().size.height;
    // With height 57 and a touch at y 200 the centre is 131.5, so the lower edge lies at 160.
    SetCenter(pf::MakePoint(point.x, point.y - (h * 0.5 + kLift)));
    SetNeedsDisplay();
}

void MagnifyView::Draw(pf::CGraphicsContext& context, const pf::CRect&)
{
    const pf::CRect frame = Frame();
    const double w = frame.size.width, h = frame.size.height;
    context.SetLineWidth(1);
    context.StrokeRect(pf::MakeRect(4, 4, w - 8, h - 8));
    pf::CView* holder = Superview();
    if (holder == nullptr || !FinitePoint(m_touchPoint))
        return;
    context.SaveGState();
    context.TranslateCTM(w * 0.5, h * 0.5);
    context.ScaleCTM(kZoom, kZoom);
    // The transforms act on the content in reverse order: the touch point moves to the origin, is
    // enlarged there, then goes to the middle of the view.
    context.TranslateCTM(-m_touchPoint.x, -m_touchPoint.y);
    // The holder's picture leaves this view out, so it never draws itself.
    holder->RenderInContext(context);
    context.RestoreGState();
}

MagnifyGlass::MagnifyGlass(const pf::CRect&) : pf::CImageView(pf::MakeRect(0, 0, kInitialSize, kInitialSize))
{
    SetCornerRadius(kInitialSize);
    SetClipsToBounds(true);
    const std::u16string& path = CMKSettingData::sharedSetting()->selectMagicGlassImagePath();
    if (!path.empty())
        SetImage(pf::CImage::FromFile(pf::ToUTF8(path)));
}

void MagnifyGlass::setTouchPoint(const pf::CPoint& point)
{
    m_touchPoint = point;
    if (!FinitePoint(point))
        return;
    SetCenter(pf::MakePoint(point.x, point.y - kLift));
}
