// An on/off switch: a tap flips it and sends value-changed; setting it in
// code sends nothing.
#pragma once

#include "Platform/Views/Controls/Control.h"

namespace pf {

class CSwitch : public CControl {
public:
    // The switch keeps this size whatever frame it is given.
    static constexpr double kWidth = 51;
    static constexpr double kHeight = 31;

    explicit CSwitch(const CRect& frame = CRect{});
    static std::shared_ptr<CSwitch> Create(const CRect& frame = CRect{}) { return std::make_shared<CSwitch>(frame); }

    bool IsOn() const { return m_on; }
    void SetOn(bool on, bool animated = false);
    CColor OnTintColor() const { return m_onTint; }
    void SetOnTintColor(const CColor& color);

    void TouchEnded(const CPoint& point) override;

    const char* ClassName() const override { return "CSwitch"; }

protected:
    void Draw(CGraphicsContext& context, const CRect& rect) override;

private:
    bool m_on = false;
    CColor m_onTint = MakeColor255(76, 217, 100);
};

} // namespace pf
