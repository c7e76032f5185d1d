// What the settings screens opened from the library ask of the library
// screen: closing them, the reading history, and showing file names instead
// of titles; the help. The settings floor sits below the library, so it reaches the
// library screen only through this interface.
//
// Main thread only.
#pragma once

#include <memory>

namespace pf {
class CViewController;
}

class SettingViewControllerForBookMgrDelegate {
public:
    virtual ~SettingViewControllerForBookMgrDelegate() = default;

    virtual void dismissSettingViewController() = 0;
    virtual void clearAllHistory() = 0;
    virtual bool getHasBookHistoryRecord() = 0;
    virtual void displayFileName(bool on) = 0;
    // The per-format switches change nothing on the library screen.
    virtual void displayVelmFileName(bool) {}
    virtual void displayPdfFileName(bool) {}
    virtual void displayePubFileName(bool) {}
    // The font upload, presented by the given screen.
    virtual void popWifiTransferView(pf::CViewController& presenter) = 0;
    // The help shown over the library; the help screen, or null when none
    // was shown.
    virtual std::shared_ptr<pf::CViewController> launchHelpViewController() { return nullptr; }
};
