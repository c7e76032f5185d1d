// The splash screen: the start picture for two seconds, then a ripple from
// the left that takes the host's last view behind the one before it, and the
// picture gone. The host puts its views above the picture before the timer
// fires; without them the picture simply goes.
#pragma once

#include "Platform/Foundation/RunLoop.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/ViewController.h"

#include <memory>

class SplashViewController : public pf::CViewController {
public:
    static constexpr double kShowSeconds = 2.0;
    static constexpr double kRippleSeconds = 0.75;
    static constexpr unsigned kResizeWidthAndHeight = 18;

    std::shared_ptr<pf::CImageView> splashimage;
    // The application delegate; the splash screen does not use it.
    std::weak_ptr<void> delegate;

    // The timer's end: the ripple and the picture gone.
    void fadescreen();
    // The timer was scheduled and has not fired yet.
    bool timerPending() const { return m_pending; }

    const char* ClassName() const override { return "SplashViewController"; }

protected:
    void LoadView() override;
    void ViewDidLoad() override;

private:
    pf::CRunLoopToken m_timer;
    bool m_pending = false;
};
