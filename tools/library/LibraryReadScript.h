// The script of `orvia library read --script FILE`: the touches of `orvia
// ui` (tap, drag, tap-tag, type, wait) on the reading screen of the open
// book, bookmarks added and deleted, and snapshots and dumps of the window into the
// snapshot folder, each step followed by the clock run on.
#pragma once

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Views/Window.h"

#include <cstdio>
#include <string>

class ReadingViewController;

// Reads and runs the script; false with the reason (the line named) when
// it cannot be read or a step found nothing to act on. unreadable tells the
// two apart.
bool RunLibraryReadScript(const std::string& script, const std::string& folder, pf::CWindow& window,
                          ReadingViewController& screen, pf::CVirtualClock& clock, pf::CRunLoop& loop, float scale,
                          std::string& why, bool& unreadable);
