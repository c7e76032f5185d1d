/*
 * Builds the bar in code and turns taps into calls on the library screen through bookManger;
 * without one, a tap changes at most the bar's own pictures. LoadView creates the controls, then
 * ViewDidLoad puts them in the shelf state and adds the tablet's group strip. The show methods
 * change only the bar's look, while the toggle methods also reach the screen, so the screen can
 * correct the bar without being called back.
 */
#include "Classes/BookManager/BookMgrToolBarView.h"

#include "Classes/AppShell/Global/BookMgrNavigationForiOS7ViewController.h"
#include "Classes/BookManager/BookManagerViewController.h"
#include "Classes/WifiTransfer/WifiAndCodeNavigationViewController.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Views/Navigation.h"

using namespace pf;

namespace {

bool ToolBarOnTablet() { return CurrentDevice().IsTablet(); }

// The layout file's places: the switch at the left, the page indicator
// after it, settings and get-books at the right edge.
constexpr double kSwitchX = 10, kSwitchWidth = 80, kButtonHeight = 30;
constexpr double kPageX = 95, kPageWidth = 60;
constexpr double kButtonWidth = 36;

// The bar's own view, named after the bar in dumps of the view tree.
class CToolBarRootView : public CView {
public:
    using CView::CView;
    const char* ClassName() const override { return "BookMgrToolBarView"; }
};

} // namespace

void BookMgrToolBarView::LoadView()
{
    // Starting widths only: the resizing masks stretch the background and keep the right-hand
    // buttons at their distance from the edge.
    const double width = ToolBarOnTablet() ? 768 : 320;
    auto view = std::make_shared<CToolBarRootView>(MakeRect(0, 0, width, kHeight));
    view->SetBackgroundColor(std::nullopt);
    view->SetAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleTopMargin);
    SetView(view);
    imageBackgroundView = std::make_shared<CImageView>(MakeRect(0, 0, width, kHeight));
    imageBackgroundView->SetImage(CImage::Named("BookMgrToolBar.png").Stretchable(2, 2));
    imageBackgroundView->SetAutoresizingMask(kAutoresizingFlexibleWidth);
    view->AddSubview(imageBackgroundView);

    // (44 - 30) / 2 puts the controls 7 points below the top edge.
    const double y = (kHeight - kButtonHeight) / 2;
    changeShelfListView = CView::Create(MakeRect(kSwitchX, y, kSwitchWidth, kButtonHeight));
    changeShelfListView->SetBackgroundColor(std::nullopt);
    view->AddSubview(changeShelfListView);
    // The halves are placed in the switch's own coordinates, 40 points each. They get no picture
    // here because ShowState chooses it by state.
    buttontoBookShelf =
        ToolButton(MakeRect(0, 0, kSwitchWidth / 2, kButtonHeight), nullptr, &BookMgrToolBarView::toggleToShelf);
    buttontoBookList = ToolButton(MakeRect(kSwitchWidth / 2, 0, kSwitchWidth / 2, kButtonHeight), nullptr,
                                  &BookMgrToolBarView::toggleToList);
    changeShelfListView->AddSubview(buttontoBookShelf);
    changeShelfListView->AddSubview(buttontoBookList);

    // The shelf's page indicator and, behind it, the group area the
    // tablet's strip is placed after.
    bookshelfInfo = std::make_shared<BookShelfInfoView>(MakeRect(0, 0, kPageX + kPageWidth, kHeight));
    // This view spans x 0 to 155 over the whole height and is added after the switch, which lies
    // at 10 to 90. If it took touches, the switch would get none.
    bookshelfInfo->SetUserInteractionEnabled(false);
    bookshelfInfo->bookShelfPageView->SetFrame(MakeRect(kPageX, 0, kPageWidth, kHeight));
    bookshelfInfo->labelPage->SetFrame(MakeRect(0, 0, kPageWidth, kHeight));
    bookshelfInfo->labelPage->SetTextAlignment(ETextAlignment::kCenter);
    bookshelfInfo->labelPage->SetTextColor(WhiteColor());
    bookshelfInfo->labelPage->SetFont(CFont::BoldSystemFont(14));
    // The area has no width; it only marks x = 155 as the place where the group strip may begin.
    bookshelfInfo->bookGroupView->SetFrame(MakeRect(kPageX + kPageWidth, y, 0, kButtonHeight));
    view->AddSubview(bookshelfInfo);

    // At width 320 settings spans 230 to 266 and get-books 276 to 312, which leaves 10 points
    // between them and 8 at the edge.
    buttonSetting = ToolButton(MakeRect(width - 2 * kButtonWidth - 18, y, kButtonWidth, kButtonHeight),
                               "ToolBarSetting.png", &BookMgrToolBarView::toggleToSetting);
    buttonWifiAndCode = ToolButton(MakeRect(width - kButtonWidth - 8, y, kButtonWidth, kButtonHeight),
                                   "ToolBarGetBooks.png", &BookMgrToolBarView::toggleToWifiAndCode);
    for (const auto& button : {buttonSetting, buttonWifiAndCode}) {
        button->SetAutoresizingMask(kAutoresizingFlexibleLeftMargin);
        view->AddSubview(button);
    }
}

std::shared_ptr<CButton> BookMgrToolBarView::ToolButton(const CRect& frame, const char* picture,
                                                        void (BookMgrToolBarView::*action)())
{
    auto button = CButton::Create(frame);
    if (picture)
        button->SetBackgroundImage(CImage::Named(picture), kControlStateNormal);
    // The button belongs to the bar, so a strong pointer in its action would keep both alive for
    // good. The weak one is checked before the member function is called. It is empty unless a
    // shared_ptr already owns the bar when the view loads.
    std::weak_ptr<CViewController> weak = weak_from_this();
    button->AddTarget(weak, kControlEventTouchUpInside, [this, weak, action](CControl&) {
        if (weak.lock())
            (this->*action)();
    });
    return button;
}

void BookMgrToolBarView::ViewDidLoad()
{
    // A placeholder until real page numbers are set.
    bookshelfInfo->setPageNumberText(Format(u"%d/%d", {1, 1}));
    showShelfStatus();
    if (!ToolBarOnTablet())
        return;
    // The frame is relative to bookshelfInfo, which sits at the bar's origin, so it can be used in
    // the bar unchanged. The strip runs from 155 + 0 + 10 = 165 to 645, short of the settings
    // button at 678 on a bar 768 wide.
    const CRect area = bookshelfInfo->bookGroupView->Frame();
    customGropView =
        BookMgrCustomGroupView::initWithFrame(MakeRect(area.origin.x + area.size.width + 10, area.origin.y, 480, 30));
    View()->AddSubview(customGropView);
}

void BookMgrToolBarView::ShowState(bool list)
{
    // Called for its effect: the view must be loaded before the buttons below exist, and the
    // screen may set the state before the bar has been shown.
    View();
    buttontoBookList->SetBackgroundImage(CImage::Named(list ? "SwitchToBookListSelected.png" : "SwitchToBookList.png"),
                                         kControlStateNormal);
    buttontoBookShelf->SetBackgroundImage(
        CImage::Named(list ? "SwitchToBookShelf.png" : "SwitchToBookShelfSelected.png"), kControlStateNormal);
    // Page numbers belong to the shelf alone, so the list hides them.
    bookshelfInfo->bookShelfPageView->SetHidden(list);
}

void BookMgrToolBarView::showListStatus() { ShowState(true); }
void BookMgrToolBarView::showShelfStatus() { ShowState(false); }

void BookMgrToolBarView::toggleToList()
{
    // The pictures change first, so the switch answers even when no library screen is set.
    showListStatus();
    if (bookManger)
        bookManger->toggleBookShelforBookList(BookManagerViewController::kDisplayList);
}

void BookMgrToolBarView::toggleToShelf()
{
    showShelfStatus();
    if (bookManger)
        bookManger->toggleBookShelforBookList(BookManagerViewController::kDisplayShelf);
}

void BookMgrToolBarView::toggleToSetting()
{
    if (bookManger)
        bookManger->toggleToSetting();
}

void BookMgrToolBarView::toggleToGroup()
{
    if (bookManger)
        bookManger->toggleToGroup();
}

void BookMgrToolBarView::toggleToWifiAndCode()
{
    auto screen = WifiAndCodeNavigationViewController::init();
    if (bookManger)
        screen->setDelegate(bookManger->wifiAndCodeDelegate());
    const CDeviceFacts device = CurrentDevice();
    std::shared_ptr<CNavigationController> wrapper;
    // Only phones above this version get the special wrapper; a value of exactly 793 still takes
    // the plain controller.
    if (device.coreFoundationVersion > 793 && !device.IsTablet())
        wrapper = BookMgrNavigationForiOS7ViewController::Create(screen);
    else
        wrapper = CNavigationController::Create(screen);
    wrapper->SetNavigationBarHidden(true);
    // Each call makes a new screen and replaces the wrapper kept from the call before, on tablets
    // too, where it is not presented.
    m_wifiAndCode = wrapper;
    // Tablets show nothing for it.
    if (!device.IsTablet() && bookManger)
        bookManger->PresentViewController(wrapper, true);
}

void BookMgrToolBarView::resetCustomBookGroupStatus(const BookGroupList* groups, int32_t selected)
{
    // The strip is made in ViewDidLoad on tablets, so groups handed over before that, or on a
    // phone, are dropped.
    if (customGropView)
        customGropView->insertGroupByArray(groups, selected);
}

void BookMgrToolBarView::resetButtonSelected(int32_t groupID)
{
    if (customGropView)
        customGropView->resetButtonSelected(groupID);
}

void BookMgrToolBarView::resetRect(const CRect& rect)
{
    // The frames below belong to controls that LoadView creates.
    View();
    imageBackgroundView->SetFrame(MakeRect(0, 0, rect.size.width, rect.size.height));
    for (const ViewPtr& view : {changeShelfListView, ViewPtr(buttonSetting), ViewPtr(buttonWifiAndCode)}) {
        // Only the vertical place changes: at a height of 32 a 30-point button moves to y = 1, and
        // its x and size stay. The origin of rect plays no part for these controls.
        const CRect f = view->Frame();
        view->SetFrame(MakeRect(f.origin.x, (rect.size.height - f.size.height) / 2, f.size.width, f.size.height));
    }
    bookshelfInfo->resetRect(rect);
}
