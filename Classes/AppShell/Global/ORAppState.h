// The process-wide values the application shell, the library screen and the
// reading screen share: the launch mode, the screen in front with its kind,
// and the "openRecentBook" flag with the copy taken at the end of launch.
// Plain values of the main thread (checked in debug builds); a background
// thread asks the main thread for them.
#pragma once

#include <memory>

namespace pf {
class CViewController;
}

// A screen in front that can save the open book's position (the reading
// screen) answers this.
class IActiveScreenBookData {
public:
    virtual ~IActiveScreenBookData() = default;
    virtual void writeCurrentBookData() = 0;
};

class ORAppState {
public:
    // The launch mode.
    static constexpr int kLaunchNothing = 0;
    static constexpr int kLaunchLastBook = 1;
    static constexpr int kLaunchHandedIn = 2;
    // The kinds of the screen in front.
    static constexpr int kScreenLibrary = 0;
    static constexpr int kScreenReading = 2;
    static constexpr int kScreenSettings = 3;

    static int launchMode();
    static void setLaunchMode(int mode);

    // The screen in front, kept without owning it (none once it is gone).
    static std::shared_ptr<pf::CViewController> activeScreen();
    static int activeScreenKind();
    static void setActiveScreen(const std::shared_ptr<pf::CViewController>& screen, int kind);

    // The reader's preference as last read; YES at start.
    static bool openRecentBook();
    static void setOpenRecentBook(bool on);
    // The preference's value when launch ended: what the reopen consults.
    static bool launchOpenRecentBook();
    static void setLaunchOpenRecentBook(bool on);

    // Every value back to its start (a test, a second launch in one process).
    static void reset();
};
