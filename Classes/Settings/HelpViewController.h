// The first-launch help: laid over the whole library until a tap closes it,
// after which the library reopens the last book. The help belongs to the
// settings floor, below the library; it reaches the library screen through
// the host the library screen names once (HelpViewControllerHost).
//
// Main thread only.
#pragma once

#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/ViewController.h"

#include <memory>

class HelpViewControllerHost {
public:
    virtual ~HelpViewControllerHost() = default;
    virtual void setIsShowingHelpview(bool on) = 0;
    // The library screen lets go of its help screen.
    virtual void clearHelpViewcontroller() = 0;
    virtual void opentheOppointedBook() = 0;
};

class HelpViewController : public pf::CViewController {
public:
    // The library screen that shows the help; none: the help tells no one.
    static void setHost(std::weak_ptr<HelpViewControllerHost> host);

    // A new help screen; the host is told it is showing.
    static std::shared_ptr<HelpViewController> init();

    // Lays the help out over the screen in that orientation.
    void resizeViewFrame(pf::EInterfaceOrientation orientation);
    // The tap: the view goes, the host forgets the help, reopens the last
    // book and is told the help is gone. Only the first call acts.
    void closeHelp();
    bool isClosed() const { return m_closed; }

    const std::shared_ptr<pf::CLabel>& hintLabel() const { return m_hint; }
    const char* ClassName() const override { return "HelpViewController"; }

protected:
    void LoadView() override;

private:
    std::shared_ptr<pf::CLabel> m_hint;
    bool m_closed = false;
};
