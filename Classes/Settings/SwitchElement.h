// A two-state switch drawn from four pictures: a background, the left and
// the right element, and a knob that sits over the element of the current
// state. A tap flips it; the knob may also be dragged and lands on the side
// where it is let go. After the user switched it, its delegate is told.
// The switch keeps the background's size; whoever places it sets its origin.
#pragma once

#include "Platform/Graphics/Image.h"
#include "Platform/Views/Controls/Control.h"
#include "Platform/Views/Controls/ImageView.h"

#include <memory>
#include <vector>

class SwitchElement;

class SwitchElementDelegate {
public:
    virtual ~SwitchElementDelegate() = default;
    virtual void statusHasBeenChanged(SwitchElement& element) = 0;
};

class SwitchElement : public pf::CControl {
public:
    // Exactly four pictures (background, left element, right element,
    // knob); null for another count. status: 0 left, anything else right.
    static std::shared_ptr<SwitchElement> initWithImageArray(const std::vector<pf::CImage>& images, int status);

    SwitchElement(const std::vector<pf::CImage>& images, int status);

    // Not kept alive by the switch.
    void set_delegate(SwitchElementDelegate* delegate) { m_delegate = delegate; }
    SwitchElementDelegate* delegate() const { return m_delegate; }
    int _curStatus() const { return m_status; }
    // Sets the state without telling the delegate; the knob stays until
    // setSwitchRectPosition.
    void set_curStatus(int status) { m_status = status; }
    // The knob over the element of the current state.
    void setSwitchRectPosition();

    pf::CImageView& knob() const { return *m_knob; }

    void TouchBegan(const pf::CPoint& point) override;
    void TouchMoved(const pf::CPoint& point) override;
    void TouchEnded(const pf::CPoint& point) override;
    void TouchCancelled() override;

    const char* ClassName() const override { return "SwitchElement"; }

private:
    // The knob's frame over the left (0) or right element.
    pf::CRect KnobFrame(bool right) const;
    void Switched(int status);

    std::shared_ptr<pf::CImageView> m_knob;
    SwitchElementDelegate* m_delegate = nullptr;
    int m_status = 0;
    pf::CPoint m_touchStart;
    bool m_dragged = false;
};
