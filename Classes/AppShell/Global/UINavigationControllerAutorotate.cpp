/*
 * Hooks set for the navigation controller class decide which screens may turn, mostly by the class
 * name of the top screen, and move the library's views when a tablet turns. A turn arrives in two
 * ways: the rotation hook brings the new orientation and a duration, the direction-change
 * notification brings zeros, meaning the status bar is to be asked. Both end in the same layout
 * method, which reaches the library through a weakly held host and refreshes the shelf when the
 * animation completes. The hook's way also posts a notification for other listeners.
 */
#include "Classes/AppShell/Global/UINavigationControllerAutorotate.h"

#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Views/Animation.h"
#include "Platform/Views/Application.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

using namespace pf;

namespace {

// Screens that stay upright on phones: the reading settings and their
// option screens, search, the store login (the base and each store's own
// screen: names are matched exactly), the colour wheel, the passcode.
constexpr std::array<std::string_view, 27> kPortraitOnPhone = {
    "SettingViewController",
    "PDFSettingsController",
    "EPubSettingsController",
    "VELMSettingsController",
    "TXTSettingsController",
    "PressPageLeftOptionController",
    "ParaSpacingController",
    "ParaHeadSpacingController",
    "BlankLineStrategyController",
    "LineSpacingController",
    "ColumnModeOptionController",
    "HyphenationOptionController",
    "SettingLineSpacingController",
    "TextAlignOptionController",
    "PageLayoutOptionController",
    "FontListController",
    "VerticalGestureController",
    "HorizontalGestureController",
    "PageAnimationOptionController",
    "IdleTimeController",
    "SearchViewController",
    "BookStoreLoginViewController",
    "ColorWheelViewController",
    UINavigationControllerAutorotate::kPasscodeScreenClassName,
    "BookStoreOrviaLoginViewController",
    "BookStoreCloudLoginViewController",
    "BookStoreShucangLoginViewController"};

// Screens besides those that never turn on phones.
constexpr std::array<std::string_view, 5> kFixedOnPhone = {
    "WifiAndCodeNavigationViewController", "BookMgrGroupContentViewController", "WifiTransferViewController",
    "BookMgrSettingsContentViewController", "BookMgrInfoDetailViewController"};

// The platform's mail composer, under either of its names.
constexpr std::array<std::string_view, 2> kMailComposer = {"MFMailComposeViewController", "CMailComposeViewController"};

// Names are compared whole, so a subclass that reports its own name needs its own entry. A null
// controller matches nothing.
template <size_t N>
bool IsOneOf(const CViewController* controller, const std::array<std::string_view, N>& names)
{
    if (!controller) {
        return false;
    }
    const std::string_view name = controller->ClassName();
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool IsTablet() { return CurrentDevice().IsTablet(); }

// Weak, because the hooks can outlive the library screen. Users lock it for the length of their
// work and take null as no library.
std::weak_ptr<IBookMgrRotationHost>& HostSlot()
{
    static std::weak_ptr<IBookMgrRotationHost> host;
    return host;
}

std::shared_ptr<IBookMgrRotationHost> Host() { return HostSlot().lock(); }

// The observations of "directionChange", one per navigation controller;
// those of controllers that have gone are dropped as new ones come.
struct CObservation {
    std::weak_ptr<CViewController> navigation;
    CObserverToken token;
};
std::vector<CObservation>& Observations()
{
    static std::vector<CObservation> observations;
    return observations;
}

void Place(CView* view, const CRect& frame)
{
    if (!view) {
        return;
    }
    const CRect now = view->Frame();
    // Width and height both zero mean move only: a view of 80 by 30 placed with (600, 49, 0, 0)
    // goes to (600, 49) and stays 80 by 30.
    const bool keepSize = frame.size.width == 0 && frame.size.height == 0;
    view->SetFrame(MakeRect(frame.origin.x, frame.origin.y, keepSize ? now.size.width : frame.size.width,
                            keepSize ? now.size.height : frame.size.height));
}

} // namespace

UINavigationControllerAutorotate::CTabletLayout UINavigationControllerAutorotate::tabletLayout(bool shelfInFront,
                                                                                               bool landscape)
{
    // With the shelf in front and in landscape the switches go to (750, 439) and (850, 439) and
    // the search bar to (100, 429), 450 wide; with the list in front and upright, to (500, 49),
    // (600, 49) and (100, 42), 350 wide.
    const double switchY = shelfInFront ? 439 : 49;
    const double x = landscape ? 750 : 500;
    CTabletLayout layout;
    // The zero sizes tell Place to keep the size of the view. The search bar gets a real size
    // because its width depends on the orientation.
    layout.shelfListSwitch = MakeRect(x, switchY, 0, 0);
    layout.timeTitleSwitch = MakeRect(x + 100, switchY, 0, 0);
    layout.searchBar =
        shelfInFront ? MakeRect(100, 429, landscape ? 450 : 350, 50) : MakeRect(100, 42, landscape ? 450 : 350, 44);
    // Only an origin, the same as the time and title switch's; the size is taken from that switch
    // when the layout is applied.
    layout.cleanButtonOrigin = MakePoint(x + 100, switchY);
    return layout;
}

CEdgeInsets UINavigationControllerAutorotate::shelfInsets(bool rotating, bool landscape)
{
    // The third value is -800 only at rest in landscape. During a turn it is -544 for both
    // orientations, so the inset has to be set again once the turn is over, which refreshBookShelf
    // does.
    return CEdgeInsets{-389, 0, (!rotating && landscape) ? -800.0f : -544.0f, 0};
}

void UINavigationControllerAutorotate::setLibraryHost(const std::shared_ptr<IBookMgrRotationHost>& host)
{
    HostSlot() = host;
}

void UINavigationControllerAutorotate::install()
{
    // Both questions are answered with a filled optional in every case, so no navigation
    // controller is passed over.
    CNavigationRotationHooks hooks;
    hooks.supportedOrientations = [](CNavigationController& nav) -> std::optional<unsigned> {
        return supportedInterfaceOrientations(nav);
    };
    hooks.shouldAutorotate = [](CNavigationController& nav) -> std::optional<bool> { return shouldAutorotate(nav); };
    hooks.willRotate = [](CNavigationController& nav, EInterfaceOrientation orientation, double duration) {
        willRotateToInterfaceOrientation(nav, orientation, duration);
    };
    CNavigationController::SetRotationHooks(std::move(hooks));
}

void UINavigationControllerAutorotate::uninstall()
{
    CNavigationController::SetRotationHooks({});
    // The observations go with the hooks, but the library host stays set.
    Observations().clear();
}

void UINavigationControllerAutorotate::initNotificationCenter(CNavigationController& navigation)
{
    // Phones need no observation, as the rotation hook does not lay out the library there either.
    if (!IsTablet()) {
        return;
    }
    auto& observations = Observations();
    // Dropping the entries of gone controllers before adding one keeps the list from growing with
    // each controller ever made. Call this once per controller: a second call adds a second
    // observation.
    std::erase_if(observations, [](const CObservation& o) { return o.navigation.expired(); });
    // The controller must already be owned by a shared pointer. Otherwise this is empty, and the
    // entry would count as expired and be dropped at the next call.
    std::weak_ptr<CViewController> owner = navigation.weak_from_this();
    CObservation observation;
    observation.navigation = owner;
    observation.token = CNotificationCenter::Default().Observe(
        kDirectionChangeNotification, nullptr,
        [](const CNotification&) {
            // The screen that posts it has turned already: the library
            // follows the status bar at once.
            interfaceOrientationHasChangedToInterfaceOrientation(0, 0);
        },
        owner);
    observations.push_back(std::move(observation));
}

unsigned UINavigationControllerAutorotate::supportedInterfaceOrientations(CNavigationController& navigation)
{
    const CViewController* top = navigation.TopViewController();
    if (!IsTablet() && IsOneOf(top, kPortraitOnPhone)) {
        return kOrientationMaskPortrait;
    }
    // Unlike the screens in the list above, this one stays upright on tablets too.
    if (top && std::string_view(top->ClassName()) == "WifiTransferFontsViewController") {
        return kOrientationMaskPortrait;
    }
    return kOrientationMaskAll;
}

bool UINavigationControllerAutorotate::shouldAutorotate(CNavigationController& navigation)
{
    const auto host = Host();
    if (IsTablet()) {
        // On a tablet the help view is the only thing that stops a turn; without a host nothing
        // does.
        return !(host && host->isShowingHelpview());
    }
    const CViewController* top = navigation.TopViewController();
    // The library screen is recognised by identity and not by name, so this rule holds only while
    // a host is set.
    if (top && host && top == host->libraryScreen()) {
        return false;
    }
    if (IsOneOf(top, kFixedOnPhone) || IsOneOf(top, kPortraitOnPhone)) {
        return false;
    }
    // The mail composer is looked for in the navigation controller itself, not in its top screen.
    return !IsOneOf(&navigation, kMailComposer);
}

bool UINavigationControllerAutorotate::shouldAutorotateToInterfaceOrientation(CNavigationController&,
                                                                              EInterfaceOrientation orientation)
{
    if (!IsTablet()) {
        return orientation == EInterfaceOrientation::kPortrait;
    }
    const auto host = Host();
    if (host && host->isShowingHelpview()) {
        // While help is showing, a turn is refused only if the host has a help view controller.
        return !host->hasHelpViewController();
    }
    return true;
}

void UINavigationControllerAutorotate::willRotateToInterfaceOrientation(CNavigationController&,
                                                                        EInterfaceOrientation orientation,
                                                                        double duration)
{
    if (!IsTablet()) {
        return;
    }
    interfaceOrientationHasChangedToInterfaceOrientation(static_cast<int>(orientation), duration);
    // The library is laid out first and listeners hear of the turn after the delay. Without a main
    // loop nothing could run the delayed call, so the notification is posted at once.
    if (CRunLoop* loop = MainRunLoop()) {
        loop->After(kNotificationDelay, [] { sendNotification(); });
    } else {
        sendNotification();
    }
}

void UINavigationControllerAutorotate::interfaceOrientationHasChangedToInterfaceOrientation(int orientation,
                                                                                            double duration)
{
    const auto host = Host();
    // With neither the shelf nor the list made yet there is nothing to lay out.
    if (!host || (!host->hasShelfView() && !host->hasListView())) {
        return;
    }
    EInterfaceOrientation turned = static_cast<EInterfaceOrientation>(orientation);
    // Valid orientations are 1 to 4. Any other number, such as the 0 from the direction-change
    // observer, is replaced by the status bar's orientation, and the given duration is dropped so
    // that the views jump there without animation.
    if (orientation < 1 || orientation > 4) {
        turned = CApplication::Shared().StatusBarOrientation();
        duration = 0;
    }
    const bool landscape = IsLandscape(turned);
    if (CScrollView* table = host->shelfTableView()) {
        table->SetContentInset(shelfInsets(true, landscape));
    }
    host->setShelfOrientationAndFrame(turned);
    const bool shelfInFront = host->isShelfInFront();
    std::weak_ptr<IBookMgrRotationHost> weak = host;
    // The first block holds this function's locals by reference, so it must run before the
    // function returns. The completion may come later and captures nothing: refreshBookShelf looks
    // the host up again and does nothing if the library has gone.
    AnimateWithDuration(
        duration, 0,
        [&] {
            host->resizeShelfToOrientation(turned);
            const CTabletLayout layout = tabletLayout(shelfInFront, landscape);
            Place(host->shelfListSwitch(), layout.shelfListSwitch);
            Place(host->timeTitleSwitch(), layout.timeTitleSwitch);
            Place(host->searchBar(), layout.searchBar);
            // Read after the switch has been placed, because the clean button backgrounds take its
            // current size.
            const CView* timeTitle = host->timeTitleSwitch();
            const CSize size = timeTitle ? timeTitle->Frame().size : CSize{};
            // Both backgrounds are placed whichever view is in front, so the hidden one is right
            // when it is shown; either may be null.
            for (CView* background : {host->shelfCleanButtonBackground(), host->listCleanButtonBackground()}) {
                if (background) {
                    background->SetFrame(
                        MakeRect(layout.cleanButtonOrigin.x, layout.cleanButtonOrigin.y, size.width, size.height));
                }
            }
        },
        [](bool) { refreshBookShelf(); });
    host->resetNavigationButtons(turned);
    if (host->hasHelpViewController()) {
        host->resizeHelpViewFrame(turned);
    }
}

void UINavigationControllerAutorotate::sendNotification()
{
    CNotificationCenter::Default().Post(kPostByBookMgrNotification);
}

void UINavigationControllerAutorotate::refreshBookShelf()
{
    const auto host = Host();
    if (!host) {
        return;
    }
    host->reloadFrontTable();
    if (IsTablet()) {
        if (CScrollView* table = host->shelfTableView()) {
            // The completion brings no orientation, so the status bar is asked. In landscape this
            // replaces the -544 of the turn with -800; upright the value stays the same.
            table->SetContentInset(shelfInsets(false, IsLandscape(CApplication::Shared().StatusBarOrientation())));
        }
    }
}
