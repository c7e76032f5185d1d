/*
 * Connects the library screen to the app's rotation handling: install registers one shared host,
 * and the remaining methods answer questions about the screen or pass orientation changes to its
 * parts. The host holds the screen weakly and locks it anew in each call, so once the screen is
 * gone queries return false or null and commands do nothing. The views are returned as raw
 * pointers that do not keep them alive, so callers should use them at once and not store them.
 */
#include "Classes/BookManager/BookMgrRotationHost.h"

#include "Classes/AppShell/Global/UINavigationBarCustomHeight.h"
#include "Classes/BookManager/BookManagerViewController.h"
#include "Classes/Settings/HelpViewController.h"

namespace {
// Holds the installed host for the whole program; a second install replaces it.
std::shared_ptr<BookMgrRotationHost>& Installed()
{
    static std::shared_ptr<BookMgrRotationHost> host;
    return host;
}
} // namespace

// The navigation hooks go in before the host is made and handed over. The root may be null, and
// then the notification setup is skipped.
void BookMgrRotationHost::install(const std::shared_ptr<BookManagerViewController>& screen,
                                  pf::CNavigationController* root)
{
    UINavigationBarCustomHeight::install();
    UINavigationControllerAutorotate::install();
    Installed() = std::make_shared<BookMgrRotationHost>(screen);
    UINavigationControllerAutorotate::setLibraryHost(Installed());
    if (root) {
        UINavigationControllerAutorotate::initNotificationCenter(*root);
    }
}

// The rotation code loses its host before the hooks are removed, and the shared pointer held here
// is released last.
void BookMgrRotationHost::uninstall()
{
    UINavigationControllerAutorotate::setLibraryHost(nullptr);
    UINavigationControllerAutorotate::uninstall();
    UINavigationBarCustomHeight::uninstall();
    Installed().reset();
}

// The lock ends with this statement, so the pointer is good only while something else owns the
// screen.
const pf::CViewController* BookMgrRotationHost::libraryScreen() const { return m_screen.lock().get(); }

// Tells whether the help screen exists; whether it is on view is a separate question, answered by
// isShowingHelpview.
bool BookMgrRotationHost::hasHelpViewController() const
{
    const auto screen = m_screen.lock();
    return screen && screen->helpViewcontroller() != nullptr;
}

void BookMgrRotationHost::resizeHelpViewFrame(pf::EInterfaceOrientation orientation)
{
    if (const auto screen = m_screen.lock(); screen && screen->helpViewcontroller())
        screen->helpViewcontroller()->resizeViewFrame(orientation);
}

bool BookMgrRotationHost::isShowingHelpview() const
{
    const auto screen = m_screen.lock();
    return screen && screen->isShowingHelpview();
}

bool BookMgrRotationHost::hasShelfView() const
{
    const auto screen = m_screen.lock();
    return screen && screen->bookShelfViewController();
}

bool BookMgrRotationHost::hasListView() const
{
    const auto screen = m_screen.lock();
    return screen && screen->booksListViewController();
}

bool BookMgrRotationHost::isShelfInFront() const
{
    // The shelf is tested before the comparison because, with neither a shelf nor a current
    // content, two null pointers would compare equal and wrongly report the shelf in front.
    const auto screen = m_screen.lock();
    return screen && screen->bookShelfViewController() &&
           screen->curBookMgrContententViewController() == screen->bookShelfViewController();
}

pf::CScrollView* BookMgrRotationHost::shelfTableView()
{
    const auto screen = m_screen.lock();
    return screen && screen->bookShelfViewController() ? screen->bookShelfViewController()->shelfTableView() : nullptr;
}

// Sets the orientation first and then the frame, using the bounds the library screen reports at
// the time of the call.
void BookMgrRotationHost::setShelfOrientationAndFrame(pf::EInterfaceOrientation orientation)
{
    const auto screen = m_screen.lock();
    if (screen && screen->bookShelfViewController()) {
        screen->bookShelfViewController()->setCurInterfaceOrientation(orientation);
        screen->bookShelfViewController()->setRcFrame(screen->getBookShelfViewBounds());
    }
}

void BookMgrRotationHost::resizeShelfToOrientation(pf::EInterfaceOrientation orientation)
{
    const auto screen = m_screen.lock();
    if (screen && screen->bookShelfViewController()) {
        screen->bookShelfViewController()->resizeToCurrentUIInterfaceOrientation(orientation);
    }
}

pf::CView* BookMgrRotationHost::shelfListSwitch()
{
    const auto screen = m_screen.lock();
    return screen ? screen->switchBettweenShelfAndList().get() : nullptr;
}

pf::CView* BookMgrRotationHost::timeTitleSwitch()
{
    const auto screen = m_screen.lock();
    return screen ? screen->switchBettweenTimeAndABC().get() : nullptr;
}

pf::CView* BookMgrRotationHost::searchBar()
{
    const auto screen = m_screen.lock();
    return screen ? screen->searchBar().get() : nullptr;
}

pf::CView* BookMgrRotationHost::shelfCleanButtonBackground()
{
    const auto screen = m_screen.lock();
    return screen && screen->bookShelfViewController()
               ? screen->bookShelfViewController()->cleanRecentBooksButtonBackgroundView()
               : nullptr;
}

// Reloads one table at most: the shelf when it is in front, otherwise the list if it has been
// made.
void BookMgrRotationHost::reloadFrontTable()
{
    const auto screen = m_screen.lock();
    if (!screen) {
        return;
    }
    // A true result also means that the shelf exists, so it is used without another test; the
    // screen locked above stays alive throughout.
    if (isShelfInFront()) {
        screen->bookShelfViewController()->reloadData();
    } else if (screen->booksListViewController()) {
        screen->booksListViewController()->reloadData();
    }
}

// Null while the list has not been made, so callers must test the result, as with the shelf's
// counterpart.
pf::CView* BookMgrRotationHost::listCleanButtonBackground()
{
    const auto screen = m_screen.lock();
    return screen && screen->booksListViewController()
               ? screen->booksListViewController()->cleanRecentBooksButtonBackgroundView()
               : nullptr;
}

// Reaches the three editing buttons of the bar; on phones the bar ignores the call.
void BookMgrRotationHost::resetNavigationButtons(pf::EInterfaceOrientation orientation)
{
    const auto screen = m_screen.lock();
    if (screen && screen->bookMgrNaviViewController()) {
        screen->bookMgrNaviViewController()->resetButtonsFrameWithOrinentation(orientation);
    }
}
