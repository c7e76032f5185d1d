// One drag handle of the page display area screen: a picture centred in a
// square twice its size, so a finger finds it easily. The handle takes the
// finger itself and hands each touch, in the handle's own points, to its
// owner.
//
// Main thread only.
#pragma once

#include "Platform/Graphics/Image.h"
#include "Platform/Views/Controls/Control.h"

#include <cstdint>
#include <functional>

// The handle types: which point of the rectangle each handle sits on.
enum EAnchorType : int32_t {
    kAnchorTopLeft = 0,
    kAnchorTop = 1,
    kAnchorTopRight = 2,
    kAnchorLeft = 3,
    kAnchorRight = 4,
    kAnchorBottomLeft = 5,
    kAnchorBottom = 6,
    kAnchorBottomRight = 7,
};

class UIAnchor : public pf::CControl {
public:
    static constexpr const char* kPicture = "BookView_Anchor.png";

    explicit UIAnchor(int32_t type);

    int32_t type() const { return m_type; }
    const pf::CImage& anchorImage() const { return m_anchorImage; }

    // Began (true) or moved (false), with the point in the handle's bounds.
    using TouchHandler = std::function<void(UIAnchor&, bool began, const pf::CPoint&)>;
    void setTouchHandler(TouchHandler handler) { m_handler = std::move(handler); }

    void TouchBegan(const pf::CPoint& point) override;
    void TouchMoved(const pf::CPoint& point) override;

    const char* ClassName() const override { return "UIAnchor"; }

protected:
    void Draw(pf::CGraphicsContext& context, const pf::CRect& rect) override;

private:
    int32_t m_type;
    pf::CImage m_anchorImage;
    TouchHandler m_handler;
};
