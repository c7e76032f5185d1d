// The library screen presenting the other screens: the book detail screen
// (and filling it), the settings, the wifi transfer, the group screen, the
// first-launch help, the stores' and the get-books screen's reports, and the
// short message that fades in its middle. Modal screens on phones; on
// tablets the settings and the group screen in the reused popover, the
// detail and transfer screens as centred sheets.
#include "Classes/AppShell/Global/BookMgrNavigationForiOS7ViewController.h"
#include "Classes/AppShell/Global/ORAppState.h"
#include "Classes/BookManager/BookManagerViewController.h"
#include "Classes/BookManager/BookMgrGroupContentViewController.h"
#include "Classes/BookManager/BookMgrInfoDetailViewController.h"
#include "Classes/BookStore/Screens/BookStoreNavigationViewController.h"
#include "Classes/Settings/BookMgrSettingsContentViewController.h"
#include "Classes/Settings/HelpViewController.h"
#include "Classes/Settings/SettingUtilities.h"
#include "Classes/WifiTransfer/WifiTransferBooksViewController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Views/Animation.h"
#include "Platform/Views/Navigation.h"

#include <cstdio>

namespace {

std::u16string PresentText(const char16_t* key) { return pf::CBundle::Main().LocalizedString(key); }

// The comparison is strict, so a version of exactly 793 counts as older here, and the callers take
// their older branch for it.
bool Platform7OrLater(const pf::CDeviceFacts& device) { return device.coreFoundationVersion > 793; }

// The stored date's pattern ("+0000" read as the zone it names) and the
// shown one, to which the blank that stood before the zone is added back.
constexpr const char16_t* kStoredDatePattern = u"yyyy-MM-dd HH:mm:ss Z";
constexpr const char16_t* kShownDatePattern = u"yyyy-MM-dd HH:mm:ss";

std::u16string Utf16Printf(const char* format, double value)
{
    // Room enough for every size the detail screen prints: the largest 64-bit byte count comes to
    // thirteen digits of megabytes, plus two decimals and the unit. snprintf would cut a longer
    // result short, not overrun the buffer.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return pf::FromUTF8(buffer);
}

// The picture a bar takes as its look: laid under the bar's title and
// buttons, over the background the bar draws itself.
void TitleBarPicture(pf::CNavigationBar& bar, const std::shared_ptr<pf::CView>& picture)
{
    // A missing picture leaves the bar with the background it draws itself.
    if (!picture)
        return;
    // Made for the bar's first width; it follows the bar when a sheet widens it.
    picture->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth);
    // Index 0 puts the picture beneath the subviews already there; adding it on top would cover
    // the title and buttons.
    bar.InsertSubviewAt(picture, 0);
}

// The height comes from the image and the width from the caller, so the picture is stretched
// sideways only. With x -1 and width 322, as the detail screen asks, it runs from -1 to 321 and
// overhangs a 320 wide bar by one point on either side.
std::shared_ptr<pf::CImageView> BarPicture(const char* name, double x, double width)
{
    const pf::CImage image = pf::CImage::Named(name);
    auto view = std::make_shared<pf::CImageView>(pf::MakeRect(x, 0, width, image.Size().height));
    view->SetImage(image);
    return view;
}

} // namespace

// What the presented screens ask of the library screen. Its life is the
// screen's; it reaches the screen only while that is alive.
class BookManagerViewController::CScreenAnswers : public BookMgrInfoDetailViewControllerDelegate,
                                                  public SettingViewControllerForBookMgrDelegate,
                                                  public SettingViewControllerForReadingDelegate,
                                                  public HelpViewControllerHost,
                                                  public WifiTransferBooksDoneDelegate {
public:
    // Keeps a plain reference, not a shared one: the screen owns this object through
    // m_screenAnswers, and a shared pointer back would form a cycle that keeps both alive.
    explicit CScreenAnswers(BookManagerViewController& screen) : m_screen(screen) {}

    void showDetails(BookMgrInfoDetailViewController& detail) override { m_screen.showDetails(detail); }
    void doClickReading(BookMgrInfoDetailViewController& detail) override { m_screen.doClickReading(detail); }
    void dismissSettingViewController() override { m_screen.dismissSettingViewController(); }
    void clearAllHistory() override { m_screen.clearAllHistory(); }
    bool getHasBookHistoryRecord() override { return m_screen.getHasBookHistoryRecord(); }
    void displayFileName(bool on) override { m_screen.displayFileName(on); }
    void popWifiTransferView(pf::CViewController& presenter) override { m_screen.popWifiTransferView(presenter); }
    std::shared_ptr<pf::CViewController> launchHelpViewController() override
    {
        // The help is created and shown first, because that call is what fills
        // m_helpViewcontroller; the caller then gets a shared hold on the same object the screen
        // keeps.
        m_screen.launchHelpViewController();
        return m_screen.m_helpViewcontroller;
    }
    // The settings opened from the library have the library screen as
    // their reading-side delegate too: of the reading setters it answers
    // only the history's clearing.
    uint64_t answeredSetters() const override { return uint64_t(EReadingSetter::kClearAllHistory); }
    void setIsShowingHelpview(bool on) override { m_screen.setIsShowingHelpview(on); }
    // Drops only the library screen's own hold on the help; a caller that kept the pointer
    // returned by launchHelpViewController still has it.
    void clearHelpViewcontroller() override { m_screen.m_helpViewcontroller.reset(); }
    void opentheOppointedBook() override { m_screen.opentheOppointedBook(); }
    void recoverGroupIDWifiClosed() override { m_screen.recoverGroupIDWifiClosed(); }
    void setWifiOpening(bool opening) override { m_screen.setWifiOpening(opening); }

private:
    BookManagerViewController& m_screen; // owns the answers
};

// Makes the answers on first use and hands out the same object from then on. The settings, the
// transfer screen and the help receive it as a weak pointer, so the strong hold in m_screenAnswers
// is what keeps it reachable; a fresh object per call would expire as soon as the call ended.
std::shared_ptr<BookManagerViewController::CScreenAnswers> BookManagerViewController::ScreenAnswers()
{
    if (!m_screenAnswers)
        m_screenAnswers = std::make_shared<CScreenAnswers>(*this);
    return m_screenAnswers;
}

// Builds the popover that the settings and the group screen share. It starts without content,
// which PresentInPopover supplies before each showing. Callers check m_wPopoverController for null
// first, so one controller with one look is reused.
void BookManagerViewController::initPopoverView()
{
    m_wPopoverController = pf::CPopoverController::Create(nullptr);
    m_wPopoverController->SetDelegate(PopoverAnswers());
    pf::CPopoverAppearance look;
    look.backgroundMargins = pf::CEdgeInsets{6, 6, 6, 6};
    look.backgroundLeftCap = 17;
    look.backgroundTopCap = 9;
    look.contentMargins = pf::CEdgeInsets{-0.5f, 0, -0.5f, 0};
    look.arrowMargin = 0;
    look.downArrowImage = "BookView_Arrow.png";
    look.upArrowImage = "PopoverArrow.png";
    m_wPopoverController->SetAppearance(std::move(look));
}

std::shared_ptr<pf::CNavigationController>
BookManagerViewController::ModalNavigation(const std::shared_ptr<pf::CViewController>& root)
{
    return BookMgrNavigationForiOS7ViewController::WrapForPresentation(root);
}

// ---- the book detail screen ----

void BookManagerViewController::showBookInfoDetail(const std::shared_ptr<BookInfo>& book, pf::CView*)
{
    // This is m_popoverController, a different popover from the m_wPopoverController that carries
    // the settings and the group screen.
    if (m_popoverController && m_popoverController->IsPopoverVisible())
        m_popoverController->Dismiss(true);
    // Without a book or a path there is nothing to look up, and no screen is made; an open popover
    // has been closed by then all the same.
    if (!book || book->path().empty())
        return;
    const pf::CDeviceFacts device = pf::CurrentDevice();
    const bool tablet = device.IsTablet();
    const bool modern = Platform7OrLater(device);
    auto detail = BookMgrInfoDetailViewController::initWithNibName(BookMgrInfoDetailViewController::kNibName);
    detail->setDetailDelegate(ScreenAnswers());
    // The path is the key by which showDetails later finds the record and doClickReading opens the
    // book; both return at once when it is missing.
    detail->setBookPath(book->path());
    const std::shared_ptr<pf::CNavigationController> navigation = ModalNavigation(detail);
    // The wrapper's view (and bar) first: the detail screen puts its close
    // button on that bar on tablets.
    navigation->View();
    const pf::ViewPtr& view = detail->View();
    if (tablet) {
        if (navigation->NavigationBar())
            TitleBarPicture(*navigation->NavigationBar(), BarPicture("Navigationbar.png", -1, 322));
    } else {
        const std::shared_ptr<pf::CView> background =
            SettingUtilities::sharedInstance().getGeneralSettingBackgroundImageView();
        // Added last, it would lie over the content, so it is sent to the back straight away.
        view->AddSubview(background);
        view->SendSubviewToBack(background.get());
        if (modern) {
            navigation->View()->SetBackgroundColor(pf::ClearColor());
            view->SetBackgroundColor(pf::ClearColor());
            // The status bar overlays the screen: the content clears it,
            // the close button with the title it sits on; the read button
            // stays where the layout put it, near the bottom.
            for (const pf::ViewPtr& sub : view->Subviews()) {
                // The background is among the subviews by now and has to stay at the top, or a
                // strip of 20 points would open above it. A label at y 30 moves to 50, while the
                // read button keeps its place.
                if (sub == background || sub == detail->readingBook())
                    continue;
                pf::CRect frame = sub->Frame();
                frame.origin.y += 20;
                sub->SetFrame(frame);
            }
        } else {
            view->SetBackgroundColor(pf::BlackColor());
        }
        // Phones show no bar here, so the content's own close button has to serve; tablets keep
        // the bar, with the picture laid in it.
        navigation->SetNavigationBarHidden(true);
    }
    // The style is read when the screen is presented, so it has to be set before that call.
    if (tablet)
        navigation->modalPresentationStyle = pf::EModalPresentationStyle::kFormSheet;
    PresentViewController(navigation, true);
    const pf::ViewPtr& container = navigation->View();
    // A fixed size for phones, 320 by 568 or 480. Older tablets keep this size too and are only
    // centred below, while newer ones get the form sheet's size instead.
    container->SetFrame(pf::MakeRect(0, 0, 320, device.IsTallPhone() ? 568 : 480));
    if (!tablet)
        return;
    // The library's bounds are expressed in the coordinates of the view that holds the sheet,
    // since the centre set below is measured there. That holder exists only once the screen has
    // been presented, so this can't move above PresentViewController.
    const pf::CRect library = View()->ConvertRectTo(View()->Bounds(), container->Superview());
    if (!modern) {
        container->SetCenter(pf::MakePoint(pf::MidX(library), pf::MidY(library)));
        return;
    }
    container->SetFrame(
        pf::MakeRect(0, 0, pf::CViewController::kFormSheetWidth, pf::CViewController::kFormSheetHeight));
    // Centred again after the frame was set, because setting a frame with origin 0, 0 also moves
    // the centre.
    container->SetCenter(pf::MakePoint(pf::MidX(library), pf::MidY(library)));
    view->SetCornerRadius(6);
    // Without clipping, subviews and pictures would still be drawn over the rounded corners.
    view->SetClipsToBounds(true);
    container->SetBackgroundColor(pf::ClearColor());
    for (const pf::ViewPtr& sub : view->Subviews()) {
        // On the newer tablets the content moves down by 45, for example from y 30 to 75. The
        // close button and the read button are left where they are.
        if (sub == detail->closeButton || sub == detail->readingBook())
            continue;
        pf::CRect frame = sub->Frame();
        frame.origin.y += 45;
        sub->SetFrame(frame);
    }
}

// Picks the largest unit of which there is at least one whole: 1572864 bytes give "1.50 MB", 1536
// give "1.50 KB" and 1023 give "1023 bytes". The unit is chosen before rounding, so 1048575 bytes,
// just short of a megabyte, read "1024.00 KB". Zero falls through to "0 bytes".
std::u16string BookManagerViewController::detailSizeText(int64_t bytes)
{
    const double megabytes = static_cast<double>(bytes) / 1048576;
    if (megabytes >= 1)
        return Utf16Printf("%0.2f MB", megabytes);
    const double kilobytes = static_cast<double>(bytes) / 1024;
    if (kilobytes >= 1)
        return Utf16Printf("%0.2f KB", kilobytes);
    return pf::FromUTF8(std::to_string(bytes) + " bytes");
}

// Turns a stored date into the one shown, in the given zone. "2012-05-01 08:00:00 +0000" with a
// zone two hours ahead becomes "2012-05-01 10:00:00 ", trailing blank included. The fallback is
// the stored text without its last five characters, which keeps the same blank, so both results
// have the same shape.
std::u16string BookManagerViewController::detailDateText(const std::u16string& stored, std::string_view zone)
{
    // Five characters is the length of a zone such as "+0000". A text no longer than that is
    // returned whole, since there is nothing in front of a zone to keep.
    const std::u16string cut = stored.size() > 5 ? stored.substr(0, stored.size() - 5) : stored;
    // A date stored with another offset is not converted: its clock reading is shown as it stands,
    // with only the offset cut off.
    if (stored.size() <= 5 || !stored.ends_with(u"+0000"))
        return cut;
    // The zone is the formatter's own: the process's time zone never changes.
    static const pf::CDateFormatter reader(kStoredDatePattern, "UTC");
    // The parse fails on text that merely ends like a date, and an unknown zone name makes the
    // second formatter invalid; either way the cut text is shown in place of an error.
    const std::optional<pf::CDate> date = reader.Parse(stored);
    const pf::CDateFormatter shown(kShownDatePattern, zone);
    if (!date || !shown.IsValid())
        return cut;
    return shown.Format(*date) + u" ";
}

// Fills the detail screen from the book's record, which it finds by path. Each optional value that
// is missing leaves its label as the layout made it, so a sparse record still gives a usable
// screen.
void BookManagerViewController::showDetails(BookMgrInfoDetailViewController& detail)
{
    if (!detail.bookPath() || !m_bookSrcData)
        return;
    const std::u16string& path = *detail.bookPath();
    // Asking for the view makes sure it is loaded, since the labels written below belong to it.
    detail.View();
    if (BookSrcData::docTypeOfPath(path) == 3)
        detail.bookTotalNoTitle->SetText(PresentText(u"STRING_BOOKMGR_DETAIL_TOTALCHAPTER"));
    const std::shared_ptr<BookBaseFullInfo> record = m_bookSrcData->getBookBaseFullInfoByPath(path);
    // A path without a record gets no further than the heading for the total; the labels and the
    // read button stay as they are.
    if (!record)
        return;
    // The cover replaces the present picture only if its file loads, so a record that names a
    // missing or unreadable image changes nothing.
    if (record->coverPath())
        if (const pf::CImage cover = pf::CImage::FromFile(pf::ToUTF8(*record->coverPath())))
            detail.setBookCoverImage(cover);
    if (record->title()) {
        detail.titleShrinksToFit = false;
        detail.bookNameContent->SetText(getDisplayTitle(*record));
    }
    if (record->author())
        detail.bookAuthorContent->SetText(*record->author());
    if (record->publisher())
        detail.bookPublisherContent->SetText(*record->publisher());
    if (record->totalNo()) {
        // A TXT book's count is its pages too; one of a kind takes the
        // singular unit.
        const int total = static_cast<int>(*record->totalNo());
        const std::u16string count = pf::FromUTF8(std::to_string(total));
        // The unit follows the record's format, not the document type taken from the path above. A
        // total of 1 in an EPUB takes the singular chapter unit, 12 in a TXT book the plural page
        // unit. A record without a format counts as pages.
        const bool chapters = record->format() == u"EPUB";
        const char16_t* unit = chapters
                                   ? (total == 1 ? u"STRING_BOOKMGR_CHAPTER_UNIT_ONE" : u"STRING_BOOKMGR_CHAPTER_UNIT")
                                   : (total == 1 ? u"STRING_BOOKMGR_PAGE_UNIT_ONE" : u"STRING_BOOKMGR_PAGE_UNIT");
        detail.bookTotalNoContent->SetText(count + u" " + PresentText(unit));
    }
    if (record->format())
        detail.bookFormatContent->SetText(*record->format());
    detail.bookSizeContent->SetText(detailSizeText(record->fileSize()));
    const std::string zone = pf::CurrentDevice().timeZone;
    // Skips a missing date and one of five characters or fewer, which detailDateText would
    // otherwise return unchanged. The zone is captured by reference, which is fine as the lambda
    // is used only within this method.
    const auto showDate = [&zone](pf::CLabel& label, const BookText& stored) {
        if (stored && stored->size() > 5)
            label.SetText(detailDateText(*stored, zone));
    };
    showDate(*detail.bookAddedTimeContent, record->date());
    // A book without a history entry keeps the label for the last reading as the layout has it.
    if (const std::shared_ptr<BookHistoryInfo> history = m_bookSrcData->getTheBookHistory(record->path(), 0))
        showDate(*detail.bookReadedTimeContent, history->date);
    const std::shared_ptr<pf::CButton>& read = detail.readingBook();
    if (!read)
        return;
    read->SetHidden(false);
    // The flag is refreshed from isDownloading before it is tested, so the button follows the
    // state of the download now and not a value left in the record.
    record->setIsDownloadFile(isDownloading(record.get()));
    if (record->isDownloadFile()) {
        // A book still being downloaded shows its read button, greyed by the disabled picture, but
        // can't be opened from here.
        read->SetEnabled(false);
        read->SetBackgroundImage(pf::CImage::Named("DisabledBtn.png").Stretchable(6, 24), pf::kControlStateDisabled);
    }
}

void BookManagerViewController::doClickReading(BookMgrInfoDetailViewController& detail)
{
    if (!detail.bookPath())
        return;
    openBookfromPath(*detail.bookPath());
    if (IsTablet() && m_popoverController && m_popoverController->IsPopoverVisible())
        m_popoverController->Dismiss(true);
}

// ---- the settings, the group screen and the wifi transfer ----

void BookManagerViewController::PresentInPopover(const std::shared_ptr<pf::CViewController>& content, pf::CView* anchor)
{
    // The controller is made on first use. The content is set before the checks below, so with no
    // bar or no anchor it is replaced but nothing is shown.
    if (!m_wPopoverController)
        initPopoverView();
    m_wPopoverController->SetContentViewController(content);
    if (!m_naviBar || !anchor)
        return;
    pf::CRect frame = anchor->Frame();
    // The popover points at a rectangle 20 points below the button's frame, so a button at y 10
    // gives 30. resetPopoverRect uses the same shift, and the two have to agree or the arrow would
    // jump when the popover is placed again.
    frame.origin.y += 20;
    m_wPopoverController->PresentFromRect(frame, *m_naviBar->View(), pf::kPopoverArrowUp, true);
}

void BookManagerViewController::toggleToSetting()
{
    if (m_popoverController && m_popoverController->IsPopoverVisible())
        m_popoverController->Dismiss(true);
    const pf::CDeviceFacts device = pf::CurrentDevice();
    const bool tablet = device.IsTablet();
    // The button toggles the tablet's popover.
    if (tablet && m_wPopoverController && m_wPopoverController->IsPopoverVisible()) {
        m_wPopoverController->Dismiss(true);
        return;
    }
    // A new settings screen is made for every opening; nothing carries over from the last one.
    auto settings = BookMgrSettingsContentViewController::init();
    settings->setDelegates(std::weak_ptr<SettingViewControllerForBookMgrDelegate>(ScreenAnswers()),
                           std::weak_ptr<SettingViewControllerForReadingDelegate>(ScreenAnswers()));
    // The views are built before the content size is asked for and before the frame is adjusted
    // below.
    tablet ? settings->initViewForiPad() : settings->initViewForiPhone();
    std::shared_ptr<pf::CNavigationController> navigation;
    // From 675 up to but not including 793, the settings go into a plain navigation controller,
    // and on phones their view is moved to y 20. Versions outside that range, 793 itself included,
    // use the wrapper from ModalNavigation.
    if (device.coreFoundationVersion >= 675 && device.coreFoundationVersion < 793) {
        navigation = pf::CNavigationController::Create(settings);
        pf::CRect frame = settings->View()->Frame();
        frame.origin.y = tablet ? 0 : 20;
        settings->View()->SetFrame(frame);
    } else {
        navigation = ModalNavigation(settings);
    }
    navigation->SetNavigationBarHidden(true);
    if (tablet) {
        if (!m_wPopoverController)
            initPopoverView();
        // The size is set before presenting, because the controller is shared and may still have
        // the group screen's size.
        m_wPopoverController->SetPopoverContentSize(settings->contentSizeForViewInPopover());
        PresentInPopover(navigation, m_naviBar ? m_naviBar->buttonSetting.get() : nullptr);
        return;
    }
    PresentViewController(navigation, true);
}

void BookManagerViewController::dismissSettingViewController()
{
    if (IsTablet()) {
        if (m_wPopoverController)
            m_wPopoverController->Dismiss(true);
    } else {
        DismissViewController(true);
        // Only a list in front is reloaded, after 0.2 seconds. The callback holds the screen
        // weakly and checks m_list again, since either may be gone by the time it runs. Without a
        // main run loop the list is not reloaded here.
        if (m_front && m_front == m_list)
            if (pf::CRunLoop* loop = pf::MainRunLoop()) {
                std::weak_ptr<pf::CViewController> weak = weak_from_this();
                loop->PerformAfter(
                    0.2, this, "reloadAfterSettings",
                    [weak] {
                        if (const auto self = std::static_pointer_cast<BookManagerViewController>(weak.lock()))
                            if (self->m_list)
                                self->m_list->reloadData();
                    },
                    weak);
            }
    }
    // Reached on tablets and phones alike, so the library is recorded as the active screen however
    // the settings were shown.
    ORAppState::setActiveScreen(shared_from_this(), ORAppState::kScreenLibrary);
}

void BookManagerViewController::toggleToGroup()
{
    // Set before the group screen is made, as its content is built from the state found at that
    // moment.
    m_eBooksArrayType = 0;
    showGroupViewController();
}

// The group table's container, made with the command type, the groups and
// the current group as they stand when it is asked for.
std::shared_ptr<pf::CViewController> BookManagerViewController::makeGroupContentViewController()
{
    auto container = BookMgrGroupContentViewController::init();
    IsTablet() ? container->initViewForiPad() : container->initViewForiPhone();
    return container;
}

void BookManagerViewController::resetPopoverRect()
{
    // Moves a popover that is already up to where its button is now; it never opens one. The last
    // argument is false here, against true in PresentInPopover, so the move isn't animated.
    if (!m_wPopoverController || !m_wPopoverController->IsPopoverVisible() || !m_naviBar)
        return;
    // The same choice of button as in showGroupViewController: the move button while books are
    // being moved, the group button otherwise.
    pf::CView* anchor = m_eCommandType == kCommandMoving ? m_naviBar->buttonMove.get() : m_naviBar->buttonGroup.get();
    if (!anchor)
        return;
    pf::CRect frame = anchor->Frame();
    frame.origin.y += 20;
    m_wPopoverController->PresentFromRect(frame, *m_naviBar->View(), pf::kPopoverArrowUp, false);
}

void BookManagerViewController::showGroupViewController()
{
    if (m_popoverController && m_popoverController->IsPopoverVisible())
        m_popoverController->Dismiss(true);
    const bool tablet = IsTablet();
    // The popover is shared, so this also closes one that shows the settings, and the tap then
    // opens nothing; a second tap brings up the groups.
    if (tablet && m_wPopoverController && m_wPopoverController->IsPopoverVisible()) {
        m_wPopoverController->Dismiss(true);
        return;
    }
    const std::shared_ptr<pf::CViewController> content = makeGroupContentViewController();
    if (!content)
        return;
    auto navigation = pf::CNavigationController::Create(content);
    navigation->SetNavigationBarHidden(true);
    if (!tablet) {
        PresentViewController(navigation, true);
        return;
    }
    pf::CView* anchor = nullptr;
    if (m_naviBar)
        anchor = m_eCommandType == kCommandMoving ? m_naviBar->buttonMove.get() : m_naviBar->buttonGroup.get();
    if (!m_wPopoverController)
        initPopoverView();
    m_wPopoverController->SetPopoverContentSize(pf::MakeSize(BookMgrGroupContentViewController::kPopoverWidth,
                                                             BookMgrGroupContentViewController::kPopoverHeight));
    PresentInPopover(navigation, anchor);
}

void BookManagerViewController::toggleToWifiTransfer()
{
    // Set before anything is presented; the transfer screen can change it again through
    // setWifiOpening in CScreenAnswers.
    m_wifiOpening = true;
    const pf::CDeviceFacts device = pf::CurrentDevice();
    auto transfer = WifiTransferBooksViewController::initWithNibName(WifiTransferBooksViewController::kNibName);
    const std::shared_ptr<pf::CNavigationController> navigation =
        WifiTransferBooksViewController::hostInNavigation(transfer);
    // The current group is remembered before the transfer screen appears, as the state to return
    // to when that screen calls recoverGroupIDWifiClosed.
    rememberGroupIDWifiOpenning();
    transfer->setDelegate(std::weak_ptr<WifiTransferBooksDoneDelegate>(ScreenAnswers()));
    PresentViewController(navigation, true);
    if (device.IsTablet() && Platform7OrLater(device))
        navigation->View()->SetBackgroundColor(pf::ClearColor());
}

// ---- the help ----

void BookManagerViewController::launchHelpViewController()
{
    if (m_front != m_shelf && m_wPopoverController && m_wPopoverController->IsPopoverVisible())
        m_wPopoverController->Dismiss(true);
    // The host is set before the help is made, so it is in place for whatever the help asks of it
    // from the start. It is held weakly, and m_screenAnswers keeps it alive.
    HelpViewController::setHost(std::weak_ptr<HelpViewControllerHost>(ScreenAnswers()));
    m_helpViewcontroller = HelpViewController::init();
    pf::CNavigationController* navigation = NavigationController();
    // On phones the help is laid over the navigation controller's view, so it covers the bar as
    // well; on tablets, or without a navigation controller, it goes over this screen's own view.
    pf::CView& over = IsTablet() || !navigation ? *View() : *navigation->View();
    over.AddSubview(m_helpViewcontroller->View());
    m_helpViewcontroller->resizeViewFrame(InterfaceOrientation());
}

// ---- the stores and the get-books screen ----

void BookManagerViewController::flipsideViewControllerDidFinish(BookStoreNavigationViewController& store)
{
    DismissViewController(true);
    ORAppState::setActiveScreen(shared_from_this(), ORAppState::kScreenLibrary);
    // The store is kept after it has been dismissed. The reference comes from its own shared
    // pointer, so the store must already be owned by one when it reports here.
    m_store = std::static_pointer_cast<BookStoreNavigationViewController>(store.shared_from_this());
    if (m_shelf)
        m_shelf->reloadData();
}

void BookManagerViewController::flipsideViewControllerStartLoading(BookStoreNavigationViewController& store)
{
    // The store is dismissed and the library made active first; only then does the library switch
    // to the download group.
    flipsideViewControllerDidFinish(store);
    // A group made only to carry the ID, with no other field filled in; the selection has to work
    // from that ID alone.
    auto downloaded = std::make_shared<BookGroupInfo>();
    downloaded->setGroupID(kDownloadGroupID);
    didSelectGroupTableViewController(downloaded);
}

void BookManagerViewController::flipsideWifiAndCodeViewControllerDidFinish(bool animated)
{
    DismissViewController(animated);
    ORAppState::setActiveScreen(shared_from_this(), ORAppState::kScreenLibrary);
    if (m_shelf)
        m_shelf->reloadData();
}

// ---- the message sheet ----

void BookManagerViewController::presentSheetAtMid(const std::u16string& text)
{
    const pf::CDeviceFacts device = pf::CurrentDevice();
    // The device's width and height are those of portrait, so they swap in landscape. On a 320 by
    // 480 screen the 50 high sheet gets y 215 in portrait and 135 in landscape.
    const double h = pf::IsLandscape(InterfaceOrientation()) ? device.screenWidth : device.screenHeight;
    presentSheet(text, (h - 50) / 2);
}

void BookManagerViewController::presentSheet(const std::u16string& text, double y)
{
    pf::CNavigationController* navigation = NavigationController();
    pf::CView& shown = navigation ? *navigation->View() : *View();
    // One message at a time.
    if (shown.ViewWithTag(kMessageSheetTag))
        return;
    const pf::CDeviceFacts device = pf::CurrentDevice();
    const double w = pf::IsLandscape(InterfaceOrientation()) ? device.screenHeight : device.screenWidth;
    // Centred across the screen: at a width of 320 the label starts at x 60, at 480 it starts at x
    // 140. The flexible side margins set next keep it centred when the width changes.
    auto label = pf::CLabel::Create(pf::MakeRect((w - 200) / 2, y, 200, 50));
    label->SetAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin);
    label->SetTag(kMessageSheetTag);
    label->SetAlpha(0.8);
    label->SetCornerRadius(8);
    label->SetClipsToBounds(true);
    label->SetBackgroundColor(pf::BlackColor());
    label->SetTextColor(pf::WhiteColor());
    label->SetTextAlignment(pf::ETextAlignment::kCenter);
    label->SetText(text);
    View()->AddSubview(label);
    // Shrunk to a tenth before the animation starts, so that it grows to full size; performDismiss
    // runs the same change backwards.
    label->SetTransform(pf::MakeScale(0.1, 0.1));
    const std::weak_ptr<pf::CViewController> weak = weak_from_this();
    // The message's life is a chain: grow, stay for kMessageSheetShown, then shrink and fade in
    // performDismiss, and finally removal in MessageSheetGone. Every step holds the screen weakly,
    // so a pending message doesn't keep a closed screen alive. The completion ignores its flag, so
    // an interrupted animation still leads to the dismissal.
    pf::AnimateWithDuration(
        kMessageSheetAnimation, 0, [label] { label->SetTransform(pf::IdentityTransform()); },
        [weak](bool) {
            const auto self = std::static_pointer_cast<BookManagerViewController>(weak.lock());
            pf::CRunLoop* loop = pf::MainRunLoop();
            if (!self)
                return;
            // Without a run loop there is nothing to wait on, so the message goes at once; left
            // standing, it would block all later ones through the tag check.
            if (!loop) {
                self->performDismiss();
                return;
            }
            loop->PerformAfter(
                kMessageSheetShown, self.get(), "performDismiss",
                [weak] {
                    if (const auto screen = std::static_pointer_cast<BookManagerViewController>(weak.lock()))
                        screen->performDismiss();
                },
                weak);
        },
        weak);
}

void BookManagerViewController::performDismiss()
{
    const pf::ViewPtr& view = View();
    pf::CView* label = view->ViewWithTag(kMessageSheetTag);
    // Finding no label is normal, for instance when it has been removed already, and then nothing
    // is animated.
    if (!label)
        return;
    const std::weak_ptr<pf::CViewController> weak = weak_from_this();
    pf::AnimateWithDuration(
        kMessageSheetAnimation, 0,
        [label] {
            label->SetTransform(pf::MakeScale(0.1, 0.1));
            label->SetAlpha(0);
        },
        [weak](bool) {
            if (const auto self = std::static_pointer_cast<BookManagerViewController>(weak.lock()))
                self->MessageSheetGone();
        },
        weak);
}

void BookManagerViewController::MessageSheetGone()
{
    // The label is looked up again by its tag and not passed along from performDismiss, so a
    // second call finds nothing and does no harm.
    if (pf::CView* label = View()->ViewWithTag(kMessageSheetTag))
        label->RemoveFromSuperview();
}
