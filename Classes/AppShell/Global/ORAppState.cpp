/*
 * The shared values live in one static struct that the getters, the setters and reset reach
 * through the same accessor, so its thread check covers them all. A change is not announced:
 * readers see the new value at their next call.
 */
#include "Classes/AppShell/Global/ORAppState.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Views/ViewController.h"

#include <cassert>

namespace {

struct AppValues {
    int launchMode = ORAppState::kLaunchNothing;
    // Weak, so a screen that is gone reads as null. The kind beside it is a plain number and keeps
    // its last value until the next setActiveScreen or reset.
    std::weak_ptr<pf::CViewController> activeScreen;
    int activeScreenKind = ORAppState::kScreenLibrary;
    bool openRecentBook = true;
    bool launchOpenRecentBook = true;
};

AppValues& Values()
{
    // Main thread only: without a main loop (a tool, a test) the caller's
    // thread is the main one.
    assert(!pf::MainRunLoop() || pf::IsMainThread());
    static AppValues values;
    return values;
}

} // namespace

int ORAppState::launchMode() { return Values().launchMode; }
void ORAppState::setLaunchMode(int mode) { Values().launchMode = mode; }

std::shared_ptr<pf::CViewController> ORAppState::activeScreen() { return Values().activeScreen.lock(); }
int ORAppState::activeScreenKind() { return Values().activeScreenKind; }
void ORAppState::setActiveScreen(const std::shared_ptr<pf::CViewController>& screen, int kind)
{
    Values().activeScreen = screen;
    Values().activeScreenKind = kind;
}

bool ORAppState::openRecentBook() { return Values().openRecentBook; }
void ORAppState::setOpenRecentBook(bool on) { Values().openRecentBook = on; }
bool ORAppState::launchOpenRecentBook() { return Values().launchOpenRecentBook; }
void ORAppState::setLaunchOpenRecentBook(bool on) { Values().launchOpenRecentBook = on; }

void ORAppState::reset() { Values() = AppValues(); }
