// Which screens turn, for every navigation controller of the process, and
// on tablets the library screen's controls laid out again after a turn.
//
// The library screen lives on a floor above this one: it is reached through
// the small host interface below, which the library screen gives once it is
// made. The rules are the process's rotation hooks of the navigation
// controllers, installed by the launch.
#pragma once

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Views/Navigation.h"
#include "Platform/Views/ScrollView.h"

#include <memory>
#include <optional>

// What the navigation controllers ask of the library screen and its shelf
// and list views. A view that does not exist is null.
class IBookMgrRotationHost {
public:
    virtual ~IBookMgrRotationHost() = default;
    // The library screen itself (compared with a stack's top controller).
    virtual const pf::CViewController* libraryScreen() const = 0;
    // Its first-launch help view is up / its help controller exists.
    virtual bool isShowingHelpview() const = 0;
    virtual bool hasHelpViewController() const = 0;
    virtual void resizeHelpViewFrame(pf::EInterfaceOrientation orientation) = 0;

    // The shelf view and the list view; the first content view in front.
    virtual bool hasShelfView() const = 0;
    virtual bool hasListView() const = 0;
    virtual bool isShelfInFront() const = 0;
    // The shelf's table (null without a shelf).
    virtual pf::CScrollView* shelfTableView() = 0;
    // The shelf learns the orientation (setCurInterfaceOrientation:) and its
    // frame from the library screen's shelf bounds (setRcFrame:).
    virtual void setShelfOrientationAndFrame(pf::EInterfaceOrientation orientation) = 0;
    // The shelf's resizeToCurrentUIInterfaceOrientation:.
    virtual void resizeShelfToOrientation(pf::EInterfaceOrientation orientation) = 0;
    // The library screen's two switches and search bar, and the recent-books
    // clear buttons' backgrounds of the shelf and of the list.
    virtual pf::CView* shelfListSwitch() = 0;
    virtual pf::CView* timeTitleSwitch() = 0;
    virtual pf::CView* searchBar() = 0;
    virtual pf::CView* shelfCleanButtonBackground() = 0;
    virtual pf::CView* listCleanButtonBackground() = 0;
    // Reloads the table of the content view in front.
    virtual void reloadFrontTable() = 0;
    // The library's navigation bar view lays its buttons out again.
    virtual void resetNavigationButtons(pf::EInterfaceOrientation orientation) = 0;
};

class UINavigationControllerAutorotate {
public:
    static constexpr const char16_t* kDirectionChangeNotification = u"directionChange";
    static constexpr const char16_t* kPostByBookMgrNotification = u"directionChangePostByBookMgr";
    // How long after a tablet's will-rotate the books hear of it.
    static constexpr double kNotificationDelay = 0.1;
    // The passcode screen's class name (the rules keep it upright on phones).
    static constexpr const char* kPasscodeScreenClassName = "PasscodeViewController";

    // Where the library screen's controls stand on a tablet; a size of 0
    // keeps the control's own.
    struct CTabletLayout {
        pf::CRect shelfListSwitch;
        pf::CRect timeTitleSwitch;
        pf::CRect searchBar;
        // The origin of the clear buttons' backgrounds (their size is the
        // time/title switch's).
        pf::CPoint cleanButtonOrigin;
    };
    static CTabletLayout tabletLayout(bool shelfInFront, bool landscape);
    // The shelf table's insets on a tablet, while turning and after.
    static pf::CEdgeInsets shelfInsets(bool rotating, bool landscape);

    // The library screen (kept weakly); null forgets it.
    static void setLibraryHost(const std::shared_ptr<IBookMgrRotationHost>& host);
    // Makes the rules below every navigation controller's answers.
    static void install();
    static void uninstall();

    // On a tablet the controller observes "directionChange" until it goes.
    static void initNotificationCenter(pf::CNavigationController& navigation);

    static unsigned supportedInterfaceOrientations(pf::CNavigationController& navigation);
    static bool shouldAutorotate(pf::CNavigationController& navigation);
    // Systems before 6.
    static bool shouldAutorotateToInterfaceOrientation(pf::CNavigationController& navigation,
                                                       pf::EInterfaceOrientation orientation);
    // Tablets: the layout at once, then the books told after 0.1 s.
    static void willRotateToInterfaceOrientation(pf::CNavigationController& navigation,
                                                 pf::EInterfaceOrientation orientation, double duration);
    // The tablet layout; an orientation outside 1-4 (the notification's
    // object) takes the status bar's and no animation.
    static void interfaceOrientationHasChangedToInterfaceOrientation(int orientation, double duration);
    static void sendNotification();
    static void refreshBookShelf();
};
