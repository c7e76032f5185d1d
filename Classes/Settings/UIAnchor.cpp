/*
 * Each touch goes to the base control first and then to the handler, if one is set; a missing
 * picture leaves the frame empty.
 */
#include "Classes/Settings/UIAnchor.h"

UIAnchor::UIAnchor(int32_t type) : m_type(type), m_anchorImage(pf::CImage::Named(kPicture))
{
    const pf::CSize size = m_anchorImage ? m_anchorImage.Size() : pf::MakeSize(0, 0);
    SetFrame(pf::MakeRect(0, 0, size.width * 2, size.height * 2));
    SetBackgroundColor(std::nullopt);
}

void UIAnchor::TouchBegan(const pf::CPoint& point)
{
    pf::CControl::TouchBegan(point);
    if (m_handler)
        m_handler(*this, true, point);
}

void UIAnchor::TouchMoved(const pf::CPoint& point)
{
    pf::CControl::TouchMoved(point);
    if (m_handler)
        m_handler(*this, false, point);
}

void UIAnchor::Draw(pf::CGraphicsContext& context, const pf::CRect&)
{
    if (!m_anchorImage)
        return;
    const pf::CSize size = m_anchorImage.Size();
    // A 20 by 20 picture has a 40 by 40 frame and is drawn at (10, 10).
    context.DrawImageUpright(pf::MakeRect(size.width / 2, size.height / 2, size.width, size.height), m_anchorImage);
}
