// What the reading screen asks of the screens and the application above it:
// the library screen that presented it and the application's record of the
// screen in front. The library screen installs itself when it is made; the
// reading screen never includes the floors above it.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>

class ReadingViewController;

class IReadingViewHost {
public:
    virtual ~IReadingViewHost() = default;

    // The active-screen record: the screen in front and its kind (2 the
    // reading screen).
    virtual void setActiveScreen(const std::shared_ptr<ReadingViewController>& screen, int kind) = 0;
    // The library screen dismisses the reading screen it presented.
    virtual void dismissReadingScreen(bool animated) = 0;
    // The library screen's search bar text ("" when no title search is on).
    virtual std::u16string searchBarText() = 0;
    // The current group shown again (didSelectGroupTableViewController: with
    // curBookGroupInfo), or the title search run again.
    virtual void showCurrentGroup() = 0;
    virtual void searchAgain() = 0;
    // A memory warning: the shelf and list controllers released and the
    // toolbar-built flag cleared, so that they are built again.
    virtual void releaseLibraryViews() = 0;
};

// The library screen's host; null when none is installed (every request is
// then skipped).
std::shared_ptr<IReadingViewHost> ReadingViewHost();
void SetReadingViewHost(std::weak_ptr<IReadingViewHost> host);
