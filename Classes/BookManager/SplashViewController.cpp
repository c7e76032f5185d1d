/*
 * Shows a start picture and lets a one-shot timer on the main run loop end it. ViewDidLoad adds
 * the picture as the view's first subview and schedules fadescreen, which swaps the two views that
 * the host has added above it, with a ripple, and then removes the picture. Without a main run
 * loop no timer is set and the picture stays until fadescreen is called.
 */
#include "Classes/BookManager/SplashViewController.h"

#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Views/Animation.h"

using namespace pf;

void SplashViewController::LoadView()
{
    // The main screen's application frame: the screen below the status bar.
    const CDeviceFacts device = CurrentDevice();
    auto view = CView::Create(MakeRect(0, 20, device.screenWidth, device.screenHeight - 20));
    view->SetAutoresizingMask(kResizeWidthAndHeight);
    SetView(view);
}

void SplashViewController::ViewDidLoad()
{
    splashimage = std::make_shared<CImageView>(MakeRect(0, 0, 320, 460));
    splashimage->SetImage(CImage::Named("splash.png"));
    View()->AddSubview(splashimage);
    CRunLoop* loop = MainRunLoop();
    if (!loop)
        return;
    m_pending = true;
    // The timer's closure holds only a weak pointer, so a waiting timer does not keep a dismissed
    // controller alive.
    std::weak_ptr<CViewController> weak = weak_from_this();
    m_timer = loop->ScheduleTimer(kShowSeconds, false, [weak] {
        if (auto self = std::static_pointer_cast<SplashViewController>(weak.lock()))
            self->fadescreen();
    });
}

void SplashViewController::fadescreen()
{
    m_pending = false;
    const ViewPtr& view = View();
    const auto& subviews = view->Subviews();
    // The exchange needs the host's two views above the picture; without
    // them the picture just goes.
    if (subviews.size() >= 3) {
        view->SetAlpha(1);
        subviews[1]->SetAlpha(1);
        CTransition ripple;
        ripple.type = "rippleEffect";
        ripple.duration = kRippleSeconds;
        ripple.subtype = kTransitionFromLeft;
        // The picture is still subview 0 here, so 1 and 2 are the host's views; removing it first
        // would shift both indices.
        view->ExchangeSubviews(1, 2);
        AddTransition(view, ripple);
    }
    if (splashimage)
        splashimage->RemoveFromSuperview();
}
