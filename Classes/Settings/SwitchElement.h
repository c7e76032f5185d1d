// A two-state switch drawn from four pictures: the track, the left label,
// the right label and a knob that covers the label of the current state and
// shows a copy of it. A tap on the track or the knob flips it; the knob may
// also be dragged and lands on the side of the track's centre where it is
// let go. The delegate is told after every tap and every drag that ends.
// The switch takes the track's size; whoever places it sets its origin.
//
// Main thread only.
#pragma once

#include "Platform/Graphics/Image.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Gestures.h"
#include "Platform/Views/View.h"

#include <atomic>
#include <memory>
#include <vector>

class SwitchElement;

class SwitchElementDelegate {
public:
    virtual ~SwitchElementDelegate() = default;
    virtual void statusHasBeenChanged(SwitchElement& element) = 0;
};

class SwitchElement : public pf::CView {
public:
    // How long the knob takes to cross, and how long the switch ignores
    // touches after a tap.
    static constexpr double kAnimationDuration = 0.3;

    // Exactly four pictures (track, left label, right label, knob); null
    // for another count. status: 0 the knob on the left, 1 on the right.
    static std::shared_ptr<SwitchElement> initWithImageArray(const std::vector<pf::CImage>& images, int status);

    explicit SwitchElement(const std::vector<pf::CImage>& images);

    // Not kept alive by the switch.
    void set_delegate(SwitchElementDelegate* delegate) { m_delegate = delegate; }
    SwitchElementDelegate* _delegate() const { return m_delegate; }
    int _curStatus() const { return m_curStatus; }
    // Sets the state without telling anyone; the knob stays where it is
    // until setSwitchRectPosition.
    void set_curStatus(int status) { m_curStatus = status; }
    // The knob over the label of the current state, without animation.
    void setSwitchRectPosition();

    // The knob's actions: pressed, tapped (also a tap on the track), and
    // dragged.
    void buttonTouchDown();
    void switchToAnotherStatus();
    void handlePan(pf::CGestureRecognizer& pan);

    const std::vector<pf::CImage>& _imageArray() const { return m_imageArray; }
    pf::CImageView& _background() const { return *m_background; }
    pf::CImageView& _elementLeft() const { return *m_elementLeft; }
    pf::CImageView& _elementLeftOnSwitchRect() const { return *m_elementLeftOnSwitchRect; }
    pf::CImageView& _elementRight() const { return *m_elementRight; }
    pf::CImageView& _elementRightOnSwitchRect() const { return *m_elementRightOnSwitchRect; }
    pf::CButton& _switchRect() const { return *m_switchRect; }
    pf::CView& _switchRectView() const { return *m_switchRectView; }

    const char* ClassName() const override { return "SwitchElement"; }

private:
    void Build(int status);
    // The knob copy of a side (0 left, 1 right).
    pf::CImageView& CopyOf(int side) const
    {
        return side == 1 ? *m_elementRightOnSwitchRect : *m_elementLeftOnSwitchRect;
    }
    pf::CPoint CentreOf(int side) const { return side == 1 ? m_elementRight->Center() : m_elementLeft->Center(); }

    std::vector<pf::CImage> m_imageArray;
    std::shared_ptr<pf::CImageView> m_background;
    std::shared_ptr<pf::CImageView> m_elementLeft;
    std::shared_ptr<pf::CImageView> m_elementLeftOnSwitchRect;
    std::shared_ptr<pf::CImageView> m_elementRight;
    std::shared_ptr<pf::CImageView> m_elementRightOnSwitchRect;
    std::shared_ptr<pf::CButton> m_switchRect;
    pf::ViewPtr m_switchRectView;
    pf::ViewPtr m_tapView;
    std::shared_ptr<pf::CPanGestureRecognizer> m_pan;
    std::shared_ptr<pf::CTapGestureRecognizer> m_tap;
    std::atomic<int> m_curStatus{0};
    SwitchElementDelegate* m_delegate = nullptr;
    // The finger's last point in the window's coordinates while dragging:
    // the knob moves under it, so its own coordinates do not hold still.
    pf::CPoint m_panLast;
};
