// The library screen as the navigation controllers' rotation rules see it:
// its help view, its shelf and list, the controls the tablet layout moves.
// install() puts the rules and the bar heights in place for the process and
// gives them the screen; the launch calls it with the root navigation
// controller.
#pragma once

#include "Classes/AppShell/Global/UINavigationControllerAutorotate.h"

#include <memory>

class BookManagerViewController;

class BookMgrRotationHost : public IBookMgrRotationHost {
public:
    explicit BookMgrRotationHost(std::weak_ptr<BookManagerViewController> screen) : m_screen(std::move(screen)) {}

    // The rules and bar heights installed, the screen given to them, and the
    // root navigation controller observing "directionChange" on tablets.
    static void install(const std::shared_ptr<BookManagerViewController>& screen, pf::CNavigationController* root);
    static void uninstall();

    const pf::CViewController* libraryScreen() const override;
    bool isShowingHelpview() const override;
    bool hasHelpViewController() const override;
    void resizeHelpViewFrame(pf::EInterfaceOrientation orientation) override;
    bool hasShelfView() const override;
    bool hasListView() const override;
    bool isShelfInFront() const override;
    pf::CScrollView* shelfTableView() override;
    void setShelfOrientationAndFrame(pf::EInterfaceOrientation orientation) override;
    void resizeShelfToOrientation(pf::EInterfaceOrientation orientation) override;
    pf::CView* shelfListSwitch() override;
    pf::CView* timeTitleSwitch() override;
    pf::CView* searchBar() override;
    pf::CView* shelfCleanButtonBackground() override;
    pf::CView* listCleanButtonBackground() override;
    void reloadFrontTable() override;
    void resetNavigationButtons(pf::EInterfaceOrientation orientation) override;

private:
    std::weak_ptr<BookManagerViewController> m_screen;
};
