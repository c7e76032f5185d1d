/*
 * Builds the switch's layered views and turns taps and drags into a new state. The factory checks
 * the pictures, constructs the element and then lays it out, so what it returns has its views and
 * recognizers in place. A tap on the track or the knob flips m_curStatus and animates the knob
 * across; a drag moves the knob's holder and takes the state from where it is let go. Both paths
 * store the state before they tell the delegate.
 */
#include "Classes/Settings/SwitchElement.h"

#include "Platform/Foundation/Device.h"
#include "Platform/Views/Animation.h"

std::shared_ptr<SwitchElement> SwitchElement::initWithImageArray(const std::vector<pf::CImage>& images, int status)
{
    if (images.size() != 4)
        return nullptr;
    auto element = std::make_shared<SwitchElement>(images);
    // Runs after construction because weak_from_this gives an empty pointer until a shared_ptr
    // owns the element.
    element->Build(status);
    return element;
}

SwitchElement::SwitchElement(const std::vector<pf::CImage>& images) : pf::CView(pf::CRect{}), m_imageArray(images) {}

void SwitchElement::Build(int status)
{
    const pf::CImage& track = m_imageArray[0];
    if (pf::CurrentDevice().IsTablet()) {
        m_background = pf::CImageView::Create(track);
        m_background->SetFrame(pf::MakeRect(0, 0, track.Size().width, track.Size().height));
    } else {
        // The phone's track is narrower than the picture: stretched
        // between its rounded ends.
        m_background = pf::CImageView::Create(track.Stretchable(50, 14));
        m_background->SetFrame(pf::MakeRect(0, 0, 108, 27));
    }
    SetFrame(m_background->Frame());
    SetUserInteractionEnabled(true);

    m_elementLeft = pf::CImageView::Create(m_imageArray[1]);
    m_elementLeftOnSwitchRect = pf::CImageView::Create(m_imageArray[1]);
    m_elementRight = pf::CImageView::Create(m_imageArray[2]);
    m_elementRightOnSwitchRect = pf::CImageView::Create(m_imageArray[2]);
    const double W = m_background->Frame().size.width, H = m_background->Frame().size.height;
    // The left label's picture sets the size for both labels.
    const double w = m_imageArray[1].Size().width, h = m_imageArray[1].Size().height;
    // Each half of the track holds one label, centred.
    m_elementLeft->SetFrame(pf::MakeRect((W / 2 - w) / 2, (H - h) / 2, w, h));
    // On the phone's track, 108 wide, a label 30 wide starts at (54 - 30) / 2 = 12 on the left and
    // at 12 + 54 = 66 on the right.
    m_elementRight->SetFrame(pf::MakeRect((W / 2 - w) / 2 + W / 2, (H - h) / 2, w, h));

    const pf::CImage& knob = m_imageArray[3];
    m_switchRect = pf::CButton::Create(pf::MakeRect(0, 0, knob.Size().width, knob.Size().height));
    m_switchRect->SetBackgroundImage(knob, pf::kControlStateNormal);
    const std::weak_ptr<pf::CView> weakSelf = weak_from_this();
    m_switchRect->AddTarget(weakSelf, pf::kControlEventTouchDown, [this](pf::CControl&) { buttonTouchDown(); });
    m_switchRect->AddTarget(weakSelf, pf::kControlEventTouchUpInside,
                            [this](pf::CControl&) { switchToAnotherStatus(); });
    // The button's frame starts at 0, 0, so its centre is also the middle of its own coordinates,
    // where the copies go.
    const pf::CPoint knobCentre = m_switchRect->Center();
    for (const auto& copy : {m_elementLeftOnSwitchRect, m_elementRightOnSwitchRect}) {
        const pf::CSize size =
            copy == m_elementLeftOnSwitchRect ? m_elementLeft->Frame().size : m_elementRight->Frame().size;
        copy->SetFrame(pf::MakeRect(0, 0, size.width, size.height));
        copy->SetCenter(knobCentre);
        copy->SetUserInteractionEnabled(false);
        m_switchRect->AddSubview(copy);
    }

    // The holder is what moves along the track; the button and its label copies stay fixed inside
    // it.
    m_switchRectView = pf::CView::Create(m_switchRect->Frame());
    m_switchRectView->SetBackgroundColor(std::nullopt);
    m_switchRectView->SetUserInteractionEnabled(true);
    m_switchRectView->AddSubview(m_switchRect);
    m_pan = std::make_shared<pf::CPanGestureRecognizer>();
    m_pan->SetAction([this](pf::CGestureRecognizer& pan) { handlePan(pan); });
    m_switchRectView->AddGestureRecognizer(m_pan);

    m_tapView = pf::CView::Create(m_background->Frame());
    m_tapView->SetBackgroundColor(std::nullopt);
    m_tap = std::make_shared<pf::CTapGestureRecognizer>();
    m_tap->SetAction([this](pf::CGestureRecognizer&) { switchToAnotherStatus(); });
    m_tapView->AddGestureRecognizer(m_tap);

    m_curStatus = status;
    // Only 1 means right; any other number is laid out as left. The far side's copy starts hidden.
    if (status == 1) {
        m_switchRectView->SetCenter(m_elementRight->Center());
        m_elementLeftOnSwitchRect->SetAlpha(0);
    } else {
        m_switchRectView->SetCenter(m_elementLeft->Center());
        m_elementRightOnSwitchRect->SetAlpha(0);
    }
    // Added from back to front: the tap layer covers the track and labels, and the knob's holder
    // comes last so that it lies above that layer.
    for (const pf::ViewPtr& view : {pf::ViewPtr(m_background), pf::ViewPtr(m_elementLeft), pf::ViewPtr(m_elementRight),
                                    m_tapView, m_switchRectView})
        AddSubview(view);
}

void SwitchElement::setSwitchRectPosition()
{
    const int side = m_curStatus == 1 ? 1 : 0;
    m_switchRectView->SetCenter(CentreOf(side));
    CopyOf(side).SetAlpha(1);
    CopyOf(1 - side).SetAlpha(0);
}

void SwitchElement::buttonTouchDown()
{
    m_switchRect->SetAlpha(0.5);
    // With its copy hidden and the knob half clear, the label underneath shows through.
    CopyOf(m_curStatus == 1 ? 1 : 0).SetAlpha(0);
}

void SwitchElement::switchToAnotherStatus()
{
    const int from = m_curStatus == 1 ? 1 : 0;
    const int to = 1 - from;
    CopyOf(from).SetAlpha(0);
    m_switchRect->SetAlpha(1);
    // A second tap while the knob crosses is not a second change.
    SetUserInteractionEnabled(false);
    const std::weak_ptr<pf::CView> weakSelf = weak_from_this();
    pf::AnimateWithDuration(kAnimationDuration, 0, [this, to] {
        m_switchRectView->SetCenter(CentreOf(to));
        CopyOf(to).SetAlpha(1);
    });
    // Set while the knob is still crossing, so the delegate called below already reads the new
    // state.
    m_curStatus = to;
    // An empty animation serves as a timer: after the delay its completion turns touches back on.
    // It holds the switch weakly, so a switch released meanwhile is left alone.
    pf::AnimateWithDuration(
        0, kAnimationDuration, [] {},
        [weakSelf](bool) {
            if (auto self = weakSelf.lock())
                self->SetUserInteractionEnabled(true);
        },
        weakSelf);
    if (m_delegate)
        m_delegate->statusHasBeenChanged(*this);
}

void SwitchElement::handlePan(pf::CGestureRecognizer& pan)
{
    const pf::CPoint finger = m_switchRectView->ConvertPointTo(pan.Location(), nullptr);
    const pf::EGestureState state = pan.State();
    if (state == pf::EGestureState::kBegan) {
        m_switchRect->SetAlpha(0.5);
        CopyOf(m_curStatus == 1 ? 1 : 0).SetAlpha(0);
        m_panLast = finger;
    }
    if (state != pf::EGestureState::kEnded) {
        // Travel since the last step the knob followed; 0 on the first event, as m_panLast was
        // just set to this point.
        const double tx = double(finger.x) - m_panLast.x;
        const pf::CPoint c = m_switchRectView->Center();
        const pf::CPoint left = CentreOf(0), right = CentreOf(1);
        if (c.x < left.x) {
            m_switchRectView->SetCenter(left);
        } else if (c.x > right.x) {
            m_switchRectView->SetCenter(right);
        } else if (!(c.x == left.x && tx < 0) && !(c.x == right.x && tx > 0)) {
            // m_panLast advances only when the knob does. With the knob at the right end and
            // m_panLast.x 200, a finger at 219 or back at 210 moves nothing; at 197 tx is -3 and
            // the knob follows.
            m_switchRectView->SetCenter(pf::MakePoint(c.x + tx, c.y));
            m_panLast = finger;
        }
        return;
    }
    // The holder's only subview is the button, dimmed when the drag began.
    m_switchRectView->Subviews().front()->SetAlpha(1);
    // A knob exactly on the track's centre goes right: on the phone 54 gives 1 and 53.9 gives 0.
    const int side = m_switchRectView->Center().x >= m_background->Center().x ? 1 : 0;
    pf::AnimateWithDuration(kAnimationDuration, 0, [this, side] {
        m_switchRectView->SetCenter(CentreOf(side));
        CopyOf(side).SetAlpha(1);
    });
    m_curStatus = side;
    // Told even when the knob went back to where it was.
    if (m_delegate)
        m_delegate->statusHasBeenChanged(*this);
}
