/*
 * Shows a disc of hues and saturations with two knobs on it, one for the text colour and one for
 * the background. A knob's position stands for its colour: currentColor() reads hue and saturation
 * back from the current knob's centre, and placeKnobsFromColors() goes the other way. Touches
 * select or move a knob and then notify the delegate, which can ask for the new colour. Knob
 * placement goes through PlaceKnob(), which holds the centre within the rim. The disc picture is
 * made when first drawn and kept until its size changes.
 */
#include "Classes/Settings/ColorWheelView.h"

#include "Classes/Settings/ReadingEnvironment.h"
#include "Platform/Graphics/GraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double kWheelTurn = 6.28318530717958647692;
// Red points straight down: a quarter turn from the x axis.
constexpr double kRedOffset = 0.25;

double WheelDistance(const pf::CPoint& a, const pf::CPoint& b)
{
    return std::hypot(double(a.x) - b.x, double(a.y) - b.y);
}

} // namespace

ColorWheelView::ColorWheelView(const pf::CRect& frame) : pf::CControl(frame)
{
    SetBackgroundColor(std::nullopt);
    const auto knob = [this](const char* picture) {
        auto view = std::make_shared<pf::CImageView>(pf::MakeRect(0, 0, kKnobSize, kKnobSize));
        view->SetImage(pf::CImage::Named(picture));
        // The knobs take no touches themselves; the wheel does its own hit testing in
        // TouchBegan().
        view->SetUserInteractionEnabled(false);
        AddSubview(view);
        return view;
    };
    m_textKnob = knob(kTextKnobPicture);
    m_backgroundKnob = knob(kBackgroundKnobPicture);
    PlaceKnob(*m_textKnob, wheelCenter());
    PlaceKnob(*m_backgroundKnob, wheelCenter());
    setCurrentKnob(kTextKnob);
}

double ColorWheelView::radius() const
{
    const pf::CSize size = Bounds().size;
    // Half the shorter side less one point: bounds of 200 by 180 give 89. Tiny bounds give 0,
    // never a negative radius.
    return std::max(0.0, std::min(double(size.width), double(size.height)) / 2 - 1);
}

pf::CPoint ColorWheelView::wheelCenter() const
{
    const pf::CRect b = Bounds();
    return pf::MakePoint(pf::MidX(b), pf::MidY(b));
}

void ColorWheelView::setCurrentKnob(int32_t knob)
{
    // Any number other than kBackgroundKnob selects the text knob, so m_currentKnob always names
    // one of the two. The other knob is dimmed to half.
    m_currentKnob = knob == kBackgroundKnob ? kBackgroundKnob : kTextKnob;
    m_textKnob->SetAlpha(m_currentKnob == kTextKnob ? 1 : 0.5);
    m_backgroundKnob->SetAlpha(m_currentKnob == kBackgroundKnob ? 1 : 0.5);
}

void ColorWheelView::hueSaturationAt(const pf::CPoint& point, double* hue, double* saturation) const
{
    const pf::CPoint c = wheelCenter();
    const double dx = double(point.x) - c.x, dy = double(point.y) - c.y;
    const double r = radius();
    double h = std::atan2(dy, dx) / kWheelTurn - kRedOffset;
    // Brings the turn into the range from 0 up to 1. A point straight below the centre gives 0.25
    // - 0.25 = 0, red; one straight to the right gives -0.25, which becomes 0.75.
    h -= std::floor(h);
    *hue = std::isfinite(h) ? h : 0;
    // With a radius of 0 the saturation is 0 instead of a division by zero; points past the rim
    // count as 1.
    const double s = r > 0 ? std::hypot(dx, dy) / r : 0;
    *saturation = std::isfinite(s) ? std::min(1.0, s) : 0;
}

// The inverse of hueSaturationAt(): the same red offset is added back before the angle is taken.
// The two must change together, or a stored colour would put its knob in the wrong place.
pf::CPoint ColorWheelView::pointOf(double hue, double saturation) const
{
    const pf::CPoint c = wheelCenter();
    const double angle = ((std::isfinite(hue) ? hue : 0) + kRedOffset) * kWheelTurn;
    const double distance = std::clamp(std::isfinite(saturation) ? saturation : 0, 0.0, 1.0) * radius();
    return pf::MakePoint(c.x + distance * std::cos(angle), c.y + distance * std::sin(angle));
}

pf::CColor ColorWheelView::currentColor() const
{
    double h = 0, s = 0;
    hueSaturationAt((m_currentKnob == kTextKnob ? m_textKnob : m_backgroundKnob)->Center(), &h, &s);
    return pf::MakeColorHSB(h, s, 1);
}

// Pulls a point beyond the limit back along its line from the centre. With a limit of 25, an
// offset of (30, 40) has length 50 and becomes (15, 20). A point that is not finite becomes the
// centre.
pf::CPoint ColorWheelView::Inside(const pf::CPoint& point) const
{
    const pf::CPoint c = wheelCenter();
    if (!std::isfinite(point.x) || !std::isfinite(point.y))
        return c;
    const double limit = std::max(0.0, radius() - kRimInset);
    const double dx = double(point.x) - c.x, dy = double(point.y) - c.y;
    const double d = std::hypot(dx, dy);
    if (d <= limit)
        return point;
    // Huge values keep their direction: scale before the square grows past
    // what a double holds.
    return pf::MakePoint(c.x + dx / d * limit, c.y + dy / d * limit);
}

void ColorWheelView::PlaceKnob(pf::CImageView& knob, const pf::CPoint& center)
{
    const pf::CPoint p = Inside(center);
    const pf::CSize size = knob.Bounds().size;
    // The frame's origin is cut to whole points, so the centre can land up to a point away from
    // the one asked for. The colour read back shifts slightly with it.
    knob.SetFrame(
        pf::MakeRect(std::trunc(p.x - size.width / 2.0), std::trunc(p.y - size.height / 2.0), size.width, size.height));
}

// True while the centres are less than a knob's width apart, both cut to whole numbers.
bool ColorWheelView::knobsLean() const
{
    return std::trunc(WheelDistance(m_textKnob->Center(), m_backgroundKnob->Center())) <
           std::trunc(m_textKnob->Bounds().size.width);
}

void ColorWheelView::setPictureMode(bool on)
{
    m_pictureMode = on;
    if (on) {
        // The text knob becomes current before the background knob leaves, so touches never move a
        // knob that is off the wheel. Turning the mode off puts the knob back but keeps the
        // current selection.
        setCurrentKnob(kTextKnob);
        if (m_delegate)
            m_delegate->colorWheelDidSelectKnob(*this, kTextKnob);
        m_backgroundKnob->RemoveFromSuperview();
    } else if (m_backgroundKnob->Superview() != this) {
        AddSubview(m_backgroundKnob);
    }
    SetNeedsDisplay();
}

void ColorWheelView::placeKnobsFromColors()
{
    double h = 0, s = 0;
    float fh = 0, fs = 0, fb = 0;
    HueSaturationBrightnessOf(m_textColor, &fh, &fs, &fb);
    h = fh, s = fs;
    PlaceKnob(*m_textKnob, pointOf(h, s));
    // currentColor() answers for the current knob, so each knob is made current before its notice
    // goes out. The background knob is current at the end.
    setCurrentKnob(kTextKnob);
    if (m_delegate)
        m_delegate->colorWheelDidChangeColor(*this);
    // Without a background colour its knob stays where it was, though the notice is still sent.
    if (m_backgroundColor) {
        HueSaturationBrightnessOf(*m_backgroundColor, &fh, &fs, &fb);
        PlaceKnob(*m_backgroundKnob, pointOf(fh, fs));
    }
    setCurrentKnob(kBackgroundKnob);
    if (m_delegate)
        m_delegate->colorWheelDidChangeColor(*this);
}

bool ColorWheelView::MoveCurrentKnob(const pf::CPoint& point)
{
    pf::CImageView& moving = m_currentKnob == kTextKnob ? *m_textKnob : *m_backgroundKnob;
    const pf::CPoint before = moving.Center();
    PlaceKnob(moving, point);
    if (m_pictureMode)
        return true;
    const pf::CImageView& other = m_currentKnob == kTextKnob ? *m_backgroundKnob : *m_textKnob;
    const double was = WheelDistance(before, other.Center());
    const double now = WheelDistance(moving.Center(), other.Center());
    // Knobs that lean on each other may part, never come closer.
    if (knobsLean() && now < was) {
        PlaceKnob(moving, before);
        return false;
    }
    return true;
}

void ColorWheelView::TouchBegan(const pf::CPoint& point)
{
    pf::CControl::TouchBegan(point);
    // The knob under the finger becomes current (the background knob is
    // off the wheel in picture mode); elsewhere the current knob jumps there.
    int32_t hit = -1;
    // The current knob is tried first and so wins where the two overlap. The subtraction relies on
    // the knob numbers being 0 and 1.
    for (const int32_t which : {m_currentKnob, 1 - m_currentKnob}) {
        const pf::CImageView* k = knob(which);
        if ((which == kBackgroundKnob && m_pictureMode) || k->Superview() != this)
            continue;
        if (pf::Contains(k->Frame(), point)) {
            hit = which;
            break;
        }
    }
    if (hit >= 0) {
        setCurrentKnob(hit);
        if (m_delegate)
            m_delegate->colorWheelDidSelectKnob(*this, hit);
    } else {
        MoveCurrentKnob(point);
    }
    if (m_delegate)
        m_delegate->colorWheelDidChangeColor(*this);
}

void ColorWheelView::TouchMoved(const pf::CPoint& point)
{
    pf::CControl::TouchMoved(point);
    // The result is not needed: after a refused move the knob is back in its place, and the notice
    // reports the unchanged colour.
    MoveCurrentKnob(point);
    if (m_delegate)
        m_delegate->colorWheelDidChangeColor(*this);
}

const pf::CImage& ColorWheelView::discImage()
{
    const int side = int(std::lround(2 * radius()));
    // An empty picture never counts as cached, so a failed attempt is repeated at the next
    // drawing.
    if (m_disc && side == m_discSide)
        return m_disc;
    m_discSide = side;
    m_disc = pf::CImage{};
    if (side <= 0 || !pf::IsAcceptableImageSize(side, side))
        return m_disc;
    // Every pixel the colour of its angle and distance at full brightness;
    // the corners outside the circle are clipped away when drawn.
    const size_t stride = size_t(side) * 4;
    auto* pixels = new uint8_t[stride * size_t(side)];
    const double r = side / 2.0;
    for (int y = 0; y < side; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(pixels + stride * size_t(y));
        for (int x = 0; x < side; ++x) {
            // Measured from the pixel's middle: with side 198, column 0 lies at 0.5 - 99 = -98.5.
            // The hue formula must match hueSaturationAt(), or a knob would stand on a colour
            // other than the one it reports.
            const double dx = x + 0.5 - r, dy = y + 0.5 - r;
            double h = std::atan2(dy, dx) / kWheelTurn - kRedOffset;
            h -= std::floor(h);
            const pf::CColor c = pf::MakeColorHSB(h, std::min(1.0, std::hypot(dx, dy) / r), 1);
            row[x] = 0xFF000000u | uint32_t(std::lround(c.red * 255)) << 16 |
                     uint32_t(std::lround(c.green * 255)) << 8 | uint32_t(std::lround(c.blue * 255));
        }
    }
    // The image takes over the buffer and frees it through the function given here, which must be
    // delete[] to match the new[].
    m_disc = pf::CImage::Adopt(pixels, side, side, int(stride), pf::EPixelFormat::kOpaqueXRGB, 1,
                               [](uint8_t* p) { delete[] p; });
    if (!m_disc)
        delete[] pixels;
    return m_disc;
}

void ColorWheelView::LayoutSubviews()
{
    // A new size moves nothing the reader placed; the disc follows on the
    // next drawing.
    SetNeedsDisplay();
}

void ColorWheelView::Draw(pf::CGraphicsContext& context, const pf::CRect&)
{
    const pf::CImage& disc = discImage();
    if (!disc)
        return;
    const pf::CPoint c = wheelCenter();
    const double r = radius();
    const pf::CRect box = pf::MakeRect(c.x - r, c.y - r, 2 * r, 2 * r);
    context.SaveGState();
    context.BeginPath();
    context.AddEllipseInRect(box);
    // The clip cuts the square picture to a circle; restoring the state afterwards lifts it again.
    context.Clip();
    context.DrawImageUpright(box, disc);
    context.RestoreGState();
}
