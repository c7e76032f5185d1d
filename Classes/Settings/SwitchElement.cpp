#include "Classes/Settings/SwitchElement.h"

#include <algorithm>
#include <cmath>

namespace {

// A finger that moves less than this is a tap, not a drag.
constexpr double kDragSlop = 4;

} // namespace

std::shared_ptr<SwitchElement> SwitchElement::initWithImageArray(const std::vector<pf::CImage>& images, int status)
{
    if (images.size() != 4)
        return nullptr;
    return std::make_shared<SwitchElement>(images, status);
}

SwitchElement::SwitchElement(const std::vector<pf::CImage>& images, int status)
    : pf::CControl(pf::CRect{}), m_status(status)
{
    const pf::CImage none;
    const pf::CImage& background = images.size() > 0 ? images[0] : none;
    const pf::CSize size = background.Size();
    SetFrame(pf::MakeRect(0, 0, size.width, size.height));
    auto backgroundView = std::make_shared<pf::CImageView>(background);
    backgroundView->SetFrame(pf::MakeRect(0, 0, size.width, size.height));
    backgroundView->SetUserInteractionEnabled(false);
    AddSubview(backgroundView);
    // The two elements share the width, left and right.
    for (size_t side = 0; side < 2; ++side) {
        auto element = std::make_shared<pf::CImageView>(images.size() > side + 1 ? images[side + 1] : none);
        element->SetFrame(pf::MakeRect(side * size.width / 2, 0, size.width / 2, size.height));
        element->SetContentMode(pf::EContentMode::kCenter);
        element->SetUserInteractionEnabled(false);
        AddSubview(element);
    }
    m_knob = std::make_shared<pf::CImageView>(images.size() > 3 ? images[3] : none);
    m_knob->SetUserInteractionEnabled(false);
    AddSubview(m_knob);
    setSwitchRectPosition();
}

pf::CRect SwitchElement::KnobFrame(bool right) const
{
    const pf::CRect bounds = Bounds();
    const double width = bounds.size.width / 2;
    return pf::MakeRect(right ? width : 0, 0, width, bounds.size.height);
}

void SwitchElement::setSwitchRectPosition() { m_knob->SetFrame(KnobFrame(m_status != 0)); }

void SwitchElement::TouchBegan(const pf::CPoint& point)
{
    pf::CControl::TouchBegan(point);
    m_touchStart = point;
    m_dragged = false;
}

void SwitchElement::TouchMoved(const pf::CPoint& point)
{
    pf::CControl::TouchMoved(point);
    if (!m_dragged && std::fabs(point.x - m_touchStart.x) < kDragSlop)
        return;
    m_dragged = true;
    // The knob follows the finger within the switch.
    pf::CRect frame = m_knob->Frame();
    const double maxX = Bounds().size.width - frame.size.width;
    frame.origin.x = static_cast<float>(std::clamp<double>(point.x - frame.size.width / 2, 0.0, std::max(0.0, maxX)));
    m_knob->SetFrame(frame);
}

void SwitchElement::TouchEnded(const pf::CPoint& point)
{
    pf::CControl::TouchEnded(point);
    int status = m_status != 0 ? 0 : 1;
    if (m_dragged) {
        const pf::CRect frame = m_knob->Frame();
        status = frame.origin.x + frame.size.width / 2 >= Bounds().size.width / 2 ? 1 : 0;
    }
    Switched(status);
}

void SwitchElement::TouchCancelled()
{
    pf::CControl::TouchCancelled();
    setSwitchRectPosition();
}

void SwitchElement::Switched(int status)
{
    const bool changed = (status != 0) != (m_status != 0);
    if (changed)
        m_status = status;
    setSwitchRectPosition();
    if (changed && m_delegate)
        m_delegate->statusHasBeenChanged(*this);
}
