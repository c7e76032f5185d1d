/*
 * Lays out the library's bar for phone or tablet, switches it between browsing and editing, and
 * passes button taps on to the library screen through the bookManger pointer. LoadView makes the
 * background and the browsing buttons; ViewDidLoad adds the group title and the three editing
 * buttons, which start hidden. The selected state of buttonEdit is the record of the current mode,
 * and toggleEdit flips it and shows or hides the rest to match. Methods that touch the buttons
 * call View() first, so they can be used before the bar has been shown. The library screen must
 * clear bookManger or outlive the bar, as the pointer is raw.
 */
#include "Classes/BookManager/BookMgrNavigationBarView.h"

#include "Classes/BookManager/BookManagerViewController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Graphics/Font.h"

using namespace pf;

namespace {

std::u16string NavigationBarText(const char16_t* key) { return CBundle::Main().LocalizedString(key); }

bool NavigationBarOnTablet() { return CurrentDevice().IsTablet(); }

// The bar's titles shrink this far to fit their buttons and the group
// title its label before they are cut: "Delete (12)" in the delete
// button's 70 points, a long group name over the group button.
constexpr double kSmallestTitleSize = 10;
constexpr double kSmallestGroupTitleSize = 12;

// Where the layout puts the bar's own buttons (the editing buttons have
// their table): tablets' portrait places, kept at their distance from the
// right edge when the bar widens.
constexpr double kTabletStoreX = 20, kTabletButtonY = 15;
constexpr double kPhoneButtonY = 7;

// The bar's own view, named after the bar in dumps of the view tree.
class CNavigationBarRootView : public CView {
public:
    using CView::CView;
    const char* ClassName() const override { return "BookMgrNavigationBarView"; }
};

} // namespace

// Phones have a single set of places whatever the orientation. The same table serves LoadView,
// which puts the edit button in the done place, and the later layout of the editing buttons.
BookMgrNavigationBarView::EditFrames BookMgrNavigationBarView::editButtonFrames(bool tablet,
                                                                                EInterfaceOrientation orientation)
{
    if (!tablet)
        return {MakeRect(10, 6, 90, 30), MakeRect(110, 6, 70, 30), MakeRect(260, 6, 50, 30)};
    // Landscape is portrait moved right by 256, the difference between widths of 1024 and 768, so
    // the done button ends 20 points from the right edge in both: 748 of 768 and 1004 of 1024.
    if (IsLandscape(orientation))
        return {MakeRect(764, 15, 90, 30), MakeRect(864, 15, 70, 30), MakeRect(954, 15, 50, 30)};
    return {MakeRect(508, 15, 90, 30), MakeRect(608, 15, 70, 30), MakeRect(698, 15, 50, 30)};
}

void BookMgrNavigationBarView::LoadView()
{
    // The layout files: the tablet's free bar and the phone's bar content.
    const bool tablet = NavigationBarOnTablet();
    const double width = tablet ? 768 : 320;
    const double height = tablet ? kTabletHeight : kPhoneHeight;
    auto view = std::make_shared<CNavigationBarRootView>(MakeRect(0, 0, width, height));
    view->SetBackgroundColor(std::nullopt);
    view->SetAutoresizingMask(kAutoresizingFlexibleWidth);
    // Has to come before the first BarButton call, which adds its button to View().
    SetView(view);

    imageBackgroundView = std::make_shared<CImageView>(MakeRect(0, 0, width, height));
    imageBackgroundView->SetImage(CImage::Named("BookMgrNavigationBar.png").Stretchable(2, 2));
    imageBackgroundView->SetAutoresizingMask(kAutoresizingFlexibleWidth);
    view->AddSubview(imageBackgroundView);

    const double y = tablet ? kTabletButtonY : kPhoneButtonY;
    buttonStore = BarButton(MakeRect(tablet ? kTabletStoreX : 8, y, tablet ? 70 : 56, 30), u"STRING_BOOKSTORE",
                            &BookMgrNavigationBarView::toggleStore);
    const double groupWidth = tablet ? 200 : 170;
    // Centred in the layout width: x is (768 - 200) / 2 = 284 on tablets and (320 - 170) / 2 = 75
    // on phones. It has no title of its own because groupTitleLabel is laid over it.
    buttonGroup = BarButton(MakeRect((width - groupWidth) / 2, tablet ? 8 : 6, groupWidth, tablet ? 45 : 32), nullptr,
                            &BookMgrNavigationBarView::toggleToGroup);
    buttonGroup->SetAutoresizingMask(kAutoresizingFlexibleLeftMargin | kAutoresizingFlexibleRightMargin);
    const EditFrames frames = editButtonFrames(tablet, EInterfaceOrientation::kPortrait);
    if (!tablet) {
        // Added before buttonEdit so that it lies beneath it. The button's own background is
        // cleared below, which leaves this picture as the visible face.
        editImageInIphone = std::make_shared<CImageView>(frames.done);
        editImageInIphone->SetImage(CImage::Named("BarButton.png").Stretchable(6, 15));
        editImageInIphone->SetUserInteractionEnabled(false);
        editImageInIphone->SetAutoresizingMask(kAutoresizingFlexibleLeftMargin);
        view->AddSubview(editImageInIphone);
    }
    buttonEdit = BarButton(frames.done, u"STRING_EDIT", &BookMgrNavigationBarView::toggleEdit);
    buttonEdit->SetAutoresizingMask(kAutoresizingFlexibleLeftMargin);
    if (!tablet)
        buttonEdit->SetBackgroundImage(CImage{}, kControlStateNormal);
    if (tablet) {
        // Placed back from the done button's x of 698: wifi spans 548 to 618 and settings 626 to
        // 690. The move and delete buttons use the same stretch of the bar, which is why
        // toggleEdit hides these two while editing.
        buttonWifi = BarButton(MakeRect(frames.done.origin.x - 150, y, 70, 30), u"STRING_WIFI_TRANSFER",
                               &BookMgrNavigationBarView::toggleWifi);
        buttonSetting = BarButton(MakeRect(frames.done.origin.x - 72, y, 64, 30), u"STRING_SETTINGS",
                                  &BookMgrNavigationBarView::toggleSetting);
        buttonWifi->SetAutoresizingMask(kAutoresizingFlexibleLeftMargin);
        buttonSetting->SetAutoresizingMask(kAutoresizingFlexibleLeftMargin);
    }
    buttonMagicSkin = BarButton(CRect{}, nullptr, &BookMgrNavigationBarView::magicSkin);
    buttonReadHistory = BarButton(CRect{}, nullptr, &BookMgrNavigationBarView::readHistory);
    for (const auto& hidden : {buttonMagicSkin, buttonReadHistory})
        hidden->SetHidden(true);
}

// Makes a button in the common bar style and adds it to the view. A null titleKey leaves it
// untitled, and the action is a member function run on touch-up.
std::shared_ptr<CButton> BookMgrNavigationBarView::BarButton(const CRect& frame, const char16_t* titleKey,
                                                             void (BookMgrNavigationBarView::*action)())
{
    auto button = CButton::Create(frame);
    button->SetBackgroundImage(CImage::Named("BarButton.png").Stretchable(6, 15), kControlStateNormal);
    if (titleKey)
        button->SetTitle(NavigationBarText(titleKey), kControlStateNormal);
    button->SetTitleColor(WhiteColor(), kControlStateNormal);
    button->SetFont(CFont::BoldSystemFont(NavigationBarOnTablet() ? 14 : 12));
    button->SetMinimumFontSize(kSmallestTitleSize);
    // The bar must already be owned by a shared_ptr here; otherwise the weak pointer is empty and
    // taps do nothing. The handler tests it before it uses this.
    std::weak_ptr<CViewController> weak = weak_from_this();
    button->AddTarget(weak, kControlEventTouchUpInside, [this, weak, action](CControl&) {
        if (weak.lock())
            (this->*action)();
    });
    View()->AddSubview(button);
    return button;
}

// Starts from BarButton and replaces its picture and font, keeping the smallest title size. The
// frame is empty and the button hidden until ViewDidLoad places it and toggleEdit shows it.
std::shared_ptr<CButton> BookMgrNavigationBarView::EditingButton(const char* picture, int topCap,
                                                                 void (BookMgrNavigationBarView::*action)())
{
    auto button = BarButton(CRect{}, nullptr, action);
    button->SetBackgroundImage(CImage::Named(picture).Stretchable(6, topCap), kControlStateNormal);
    button->SetFont(CFont::SystemFont(15));
    button->SetHidden(true);
    return button;
}

void BookMgrNavigationBarView::ViewDidLoad()
{
    const bool tablet = NavigationBarOnTablet();
    buttonEdit->SetTitle(NavigationBarText(u"STRING_DONE"), kControlStateSelected);

    buttonGroup->SetBackgroundImage(CImage::Named("ButtonGroupStateNormal.png").Stretchable(8, 18),
                                    kControlStateNormal);
    buttonGroup->SetBackgroundImage(CImage::Named("ButtonGroupStatePressed.png").Stretchable(8, 18),
                                    kControlStateHighlighted);
    const CImage arrow = CImage::Named("ButtonGroupArrow.png");
    // The arrow starts where the title label below ends: 30 + 140 = 170 on tablets, 30 + 120 = 150
    // on phones. Both ignore touches so that taps reach the group button underneath.
    auto arrowView = std::make_shared<CImageView>(
        MakeRect(tablet ? 170 : 150, tablet ? 18 : 13, arrow.Size().width, arrow.Size().height));
    arrowView->SetImage(arrow);
    arrowView->SetUserInteractionEnabled(false);
    buttonGroup->AddSubview(arrowView);

    groupTitleLabel = CLabel::Create(tablet ? MakeRect(30, 5, 140, 30) : MakeRect(30, 6, 120, 18));
    groupTitleLabel->SetBackgroundColor(std::nullopt);
    groupTitleLabel->SetTextAlignment(ETextAlignment::kCenter);
    groupTitleLabel->SetTextColor(WhiteColor());
    groupTitleLabel->SetFont(CFont::BoldSystemFont(tablet ? 24 : 18));
    groupTitleLabel->SetMinimumFontSize(kSmallestGroupTitleSize);
    groupTitleLabel->SetUserInteractionEnabled(false);
    buttonGroup->AddSubview(groupTitleLabel);

    buttonMove = EditingButton("CloseBtn.png", 20, &BookMgrNavigationBarView::toggleMove);
    buttonDelete = EditingButton("DeleteBtn.png", 10, &BookMgrNavigationBarView::toggleDelete);
    // The done button runs the same toggleEdit as the edit button; being pressed while buttonEdit
    // is selected, it leaves editing.
    buttonCompelete = EditingButton("CloseBtn.png", 20, &BookMgrNavigationBarView::toggleEdit);
    buttonCompelete->SetTitle(NavigationBarText(u"STRING_DONE"), kControlStateNormal);
    const EditFrames frames = editButtonFrames(tablet, EInterfaceOrientation::kPortrait);
    buttonMove->SetFrame(frames.move);
    buttonDelete->SetFrame(frames.remove);
    buttonCompelete->SetFrame(frames.done);

    // The titles can be set only now, because resetButtonsTitle uses the move and delete buttons
    // without a null test.
    operationBooksCount = 0;
    resetButtonsTitle();
}

// Drops just the two tablet buttons. Other code must keep testing them for null, as it does for
// phones, where they are never made.
void BookMgrNavigationBarView::viewDidUnload()
{
    if (buttonWifi)
        buttonWifi->RemoveFromSuperview();
    if (buttonSetting)
        buttonSetting->RemoveFromSuperview();
    buttonWifi.reset();
    buttonSetting.reset();
}

// Closes the search bar's input before the bar changes mode or the library opens the store, the
// wifi transfer or the settings.
void BookMgrNavigationBarView::Resign()
{
    if (bookManger)
        bookManger->searchBarResignFirstResponder();
}

void BookMgrNavigationBarView::toggleStore()
{
    Resign();
    if (bookManger)
        bookManger->presentStore();
}

// Enters or leaves editing, also when called from code. Both directions clear the count, so an
// earlier selection does not show up in the titles.
void BookMgrNavigationBarView::toggleEdit()
{
    View();
    Resign();
    operationBooksCount = 0;
    // The mode is read from the button before it is changed; everything below follows this one
    // value.
    const bool entering = !buttonEdit->IsSelected();
    buttonEdit->SetSelected(entering);
    buttonEdit->SetHidden(entering);
    if (editImageInIphone)
        editImageInIphone->SetHidden(entering);
    for (const auto& button : {buttonCompelete, buttonMove, buttonDelete})
        button->SetHidden(!entering);
    // The wifi and settings buttons are null on phones, so each is tested.
    for (const auto& button : {buttonWifi, buttonSetting, buttonStore})
        if (button)
            button->SetHidden(entering);
    // On phones the group button (75 to 245) would lie under move (10 to 100) and delete (110 to
    // 180). On tablets it ends at 484, before move at 508, and can stay.
    if (!NavigationBarOnTablet())
        buttonGroup->SetHidden(entering);
    resetButtonsTitle();
    // The library screen is told last, when the bar already shows the new mode and zero counts.
    if (bookManger)
        bookManger->toggleEdit();
}

void BookMgrNavigationBarView::toggleSort()
{
    if (bookManger)
        bookManger->toggleSort();
}

// Leaves editing mode, the count and the search input as they are; the library screen decides what
// follows.
void BookMgrNavigationBarView::toggleMove()
{
    if (bookManger)
        bookManger->toggleMove();
}

void BookMgrNavigationBarView::toggleDelete()
{
    if (bookManger)
        bookManger->toggleDelete();
}

void BookMgrNavigationBarView::toggleToGroup()
{
    if (bookManger)
        bookManger->toggleToGroup();
}

void BookMgrNavigationBarView::toggleWifi()
{
    Resign();
    if (bookManger)
        bookManger->toggleToWifiTransfer();
}

void BookMgrNavigationBarView::toggleSetting()
{
    Resign();
    if (bookManger)
        bookManger->toggleToSetting();
}

// Changing operationBooksCount does not update the titles by itself, so call this after setting
// it.
void BookMgrNavigationBarView::resetButtonsTitle()
{
    View();
    buttonMove->SetTitle(Format(NavigationBarText(u"STRING_BOOKMGR_BUTTON_MOVE"), {operationBooksCount}),
                         kControlStateNormal);
    buttonDelete->SetTitle(Format(NavigationBarText(u"STRING_BOOKMGR_BUTTON_DELETE"), {operationBooksCount}),
                           kControlStateNormal);
}

// Sets the normal title only; the title for the selected state, set in ViewDidLoad, is untouched.
void BookMgrNavigationBarView::restoreEditButtonTitle()
{
    View();
    buttonEdit->SetTitle(NavigationBarText(u"STRING_EDIT"), kControlStateNormal);
}

// Moves just the editing buttons, whose frames come from the table. The edit, wifi and settings
// buttons keep to the right edge through their flexible left margins.
void BookMgrNavigationBarView::resetButtonsFrameWithOrinentation(EInterfaceOrientation orientation)
{
    if (!NavigationBarOnTablet())
        return;
    View();
    const EditFrames frames = editButtonFrames(true, orientation);
    buttonMove->SetFrame(frames.move);
    buttonDelete->SetFrame(frames.remove);
    buttonCompelete->SetFrame(frames.done);
}

// Takes only the size from rect and keeps the background at the bar's own origin; the bar's view
// itself is not resized.
void BookMgrNavigationBarView::resetRect(const CRect& rect)
{
    View();
    imageBackgroundView->SetFrame(MakeRect(0, 0, rect.size.width, rect.size.height));
}

// The top right corner of the move button, for instance (598, 15) on a portrait tablet. It does
// not load the view, and gives (0, 0) before the button exists.
CPoint BookMgrNavigationBarView::getMoveButtonPoint() const
{
    if (!buttonMove)
        return MakePoint(0, 0);
    const CRect f = buttonMove->Frame();
    return MakePoint(f.origin.x + f.size.width, f.origin.y);
}

// Mixes two buttons: x is the group button's left edge plus the move button's width plus 10, and y
// is the move button's top. In the tablet's portrait layout that is 284 + 90 + 10 = 384 and 15.
CPoint BookMgrNavigationBarView::getGroupButtonPoint() const
{
    if (!buttonMove || !buttonGroup)
        return MakePoint(0, 0);
    const CRect group = buttonGroup->Frame(), move = buttonMove->Frame();
    return MakePoint(group.origin.x + move.size.width + 10, move.origin.y);
}
