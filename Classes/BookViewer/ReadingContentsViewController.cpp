/*
 * Holds the catalog, the bookmarks and, where there is such a tab, the annotations as lists laid
 * over one another, and lets a row of tab buttons show one of them. LoadView makes the view,
 * ViewDidLoad dresses it, and initViewControllers adds the lists before the buttons, which are
 * then placed for tablet or phone. The box is also the lists' delegate: it passes their questions
 * and commands on to its own. A choice or a step back closes it, by way of the delegate on a
 * tablet and by itself on a phone.
 */
#include "Classes/BookViewer/ReadingContentsViewController.h"

#include "Classes/BookViewer/ReadingControlsStyle.h"
#include "Classes/Settings/SettingUtilities.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Graphics/TextLayout.h"
#include "Platform/Views/Application.h"

#include <algorithm>
#include <cmath>

using namespace readingcontrols;

namespace {

constexpr double kTallPhoneHeight = 568;
// The height is a floating-point number, so it is compared with this slack and not for equality.
constexpr double kTallPhoneTolerance = 0.000001;
// The tablet's row of buttons.
constexpr double kTabletButtonsY = 350;
// The phone's buttons end at least this far above the view's bottom, inside
// the bottom frame piece.
constexpr double kPhoneButtonsBottomGap = 6;
// A tab title keeps this much of the button's width free, and its font is
// never made smaller than the smallest size.
constexpr double kTabTitlePadding = 8;
constexpr double kTabTitleSmallestSize = 9;

} // namespace

// The tab's bold font at its size, or smaller where the title would not
// fit the button whole (a title cut short names no tab).
pf::CFont ReadingContentsViewController::TabTitleFont(const std::u16string& title, double size)
{
    pf::CTextStyle style;
    style.numberOfLines = 1;
    // Goes down one point at a time and stops at the first size that fits. At 9 the loop ends
    // without measuring, so that size is used even for a title that is still too wide.
    for (; size > kTabTitleSmallestSize; size -= 1) {
        style.font = pf::CFont::BoldSystemFont(size);
        if (double(pf::MeasureText(title, style, pf::CSize{}).size.width) <= kButtonWidth - kTabTitlePadding)
            break;
    }
    return pf::CFont::BoldSystemFont(size);
}

ReadingContentsViewController::~ReadingContentsViewController() { m_dismissObserver.Remove(); }

std::shared_ptr<ReadingContentsViewController> ReadingContentsViewController::init()
{
    return std::make_shared<ReadingContentsViewController>();
}

void ReadingContentsViewController::LoadView()
{
    const pf::CDeviceFacts device = pf::CurrentDevice();
    const pf::CRect frame = device.IsTablet() ? pf::MakeRect(0, 0, kPopoverWidth, kPopoverHeight)
                                              : pf::MakeRect(0, 0, device.screenWidth, device.screenHeight);
    auto view = pf::CView::Create(frame);
    if (!device.IsTablet()) {
        // The phone's frame pieces, as its interface file lays them out.
        const double w = frame.size.width, h = frame.size.height;
        m_topView = std::make_shared<pf::CImageView>(pf::MakeRect(0, 0, w, 45));
        // The three heights add up to the view's: 45 + 478 + 45 for a screen of 568 points. Their
        // pictures are set in ViewDidLoad.
        m_middleView = std::make_shared<pf::CImageView>(pf::MakeRect(0, 45, w, h - 90));
        m_bottomView = std::make_shared<pf::CImageView>(pf::MakeRect(0, h - 45, w, 45));
        for (const auto& piece : {m_topView, m_middleView, m_bottomView}) {
            piece->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth);
            view->AddSubview(piece);
        }
    }
    SetView(view);
}

void ReadingContentsViewController::ViewDidLoad()
{
    const pf::ViewPtr& view = View();
    if (IsTablet()) {
        view->InsertSubviewAt(SettingUtilities::sharedInstance().getCatalogBackgroundImageView(), 0);
    } else {
        m_topView->SetImage(pf::CImage::Named("BookView_SettingTop.png").Stretchable(10, 10));
        if (IsOverlayMode()) {
            pf::CRect top = m_topView->Frame();
            top.size.height += 20;
            m_topView->SetFrame(top);
        }
        m_middleView->SetImage(pf::CImage::Named("BookView_SettingMiddle.png").Stretchable(10, 10));
        m_bottomView->SetImage(pf::CImage::Named("BookView_SettingsBottom.png").Stretchable(10, 10));
        // Registered on phones alone, for on a tablet the box is closed through the delegate. The
        // handler holds a bare this, so the destructor removes it.
        m_dismissObserver = pf::CNotificationCenter::Default().Observe(
            kDismissNotification, nullptr, [this](const pf::CNotification&) { dismissAnnView(); }, weak_from_this());
    }
    // Comes last, so that the lists and tabs are added over the artwork set up above.
    initViewControllers();
}

std::shared_ptr<pf::CButton>
ReadingContentsViewController::TabButtonMade(const char* image, const char* highlight, std::u16string_view titleKey,
                                             int tag, void (ReadingContentsViewController::*action)(pf::CButton&))
{
    // Makes a tab without a frame; the tablet or phone layout places it later. No member keeps the
    // button: its tag is how TabButton finds it again, so each tab needs a tag of its own. The
    // pressed and the selected state share one picture, but the title turns white for the selected
    // one.
    auto button = pf::CButton::Create();
    const pf::CImage lit = pf::CImage::Named(highlight);
    button->SetBackgroundImage(pf::CImage::Named(image), pf::kControlStateNormal);
    button->SetBackgroundImage(lit, pf::kControlStateHighlighted);
    button->SetBackgroundImage(lit, pf::kControlStateSelected);
    button->SetTitle(Localized(titleKey), pf::kControlStateNormal);
    button->SetTitleColor(TextBrown(), pf::kControlStateNormal);
    button->SetTitleColor(pf::WhiteColor(), pf::kControlStateSelected);
    button->SetFont(TabTitleFont(Localized(titleKey), IsJapanese() ? 13 : 15));
    button->SetTag(tag);
    button->AddTarget(weak_from_this(), pf::kControlEventTouchUpInside,
                      [this, action](pf::CControl& c) { (this->*action)(static_cast<pf::CButton&>(c)); });
    View()->AddSubview(button);
    return button;
}

void ReadingContentsViewController::initViewControllers()
{
    const pf::ViewPtr& view = View();
    const pf::CRect bounds = view->Bounds();
    auto d = delegate.lock();
    auto self = std::static_pointer_cast<ReadingContentsViewController>(shared_from_this());
    if (HasAnnotationTab()) {
        // The annotation list comes from the delegate and may be null. The tab is made all the
        // same, so each later use of m_ann checks it.
        m_ann = d ? d->getAnnotationTableViewController() : nullptr;
        if (m_ann) {
            m_ann->View()->SetFrame(bounds);
            m_ann->View()->SetHidden(true);
            view->AddSubview(m_ann->View());
        }
    }
    m_bookMarkList = BookMarkViewController::init();
    m_bookMarkList->docType = docType;
    m_bookMarkList->SetTitle(Localized(u"STRING_BOOKMARKS"));
    // The box acts as delegate for the lists it owns. The catalog keeps only a weak pointer to it,
    // so the two do not hold each other alive.
    m_bookMarkList->delegate = self;
    m_bookMarks = pf::CNavigationController::Create(m_bookMarkList);
    m_bookMarks->SetNavigationBarHidden(true);
    m_bookMarks->View()->SetFrame(bounds);
    m_bookMarks->View()->SetHidden(true);
    view->AddSubview(m_bookMarks->View());

    m_catalogList = ReadingCatalogViewController::init();
    // Title, entries and delegate are in place before the list's view is asked for, since its
    // ViewDidLoad reads them.
    m_catalogList->SetTitle(Localized(u"STRING_CATALOG"));
    m_catalogList->setOutlinesArray(d ? d->getOutline() : pf::CValue());
    m_catalogList->delegate = self;
    m_catalog = pf::CNavigationController::Create(m_catalogList);
    m_catalog->SetNavigationBarHidden(true);
    m_catalog->View()->SetFrame(bounds);
    // Left visible while the other lists were hidden, to match the catalog tab, which starts out
    // selected below.
    view->AddSubview(m_catalog->View());
    // The catalog is the first list on show, so its appearance is announced by hand, as
    // showBookMarkView and showAnnView do for theirs.
    m_catalog->ViewWillAppear(false);

    TabButtonMade("BookView_SegmentControl_Left.png", "BookView_SegmentControl_Left_Highlight.png", u"STRING_CATALOG",
                  kCatalogButtonTag, &ReadingContentsViewController::showCatalogView)
        ->SetSelected(true);
    if (HasAnnotationTab())
        TabButtonMade("BookView_SegmentControl_Center.png", "BookView_SegmentControl_Center_Highlight.png",
                      u"STRING_ANNOTATION", kAnnButtonTag, &ReadingContentsViewController::showAnnView);
    TabButtonMade("BookView_SegmentControl_Right.png", "BookView_SegmentControl_Right_Highlight.png",
                  u"STRING_BOOKMARKS", kBookMarkButtonTag, &ReadingContentsViewController::showBookMarkView);
    // Needs the tabs to be in the view already, because both layouts look them up by tag.
    if (IsTablet())
        initViewForiPad();
    else
        initViewForiPhone();
    view->SetBackgroundColor(std::nullopt);
}

pf::CButton* ReadingContentsViewController::TabButton(int tag) const
{
    // Asked before the view has loaded, it answers null. It does so too for a tab that was not
    // made, such as the annotation tab where there is none, so callers check the result.
    if (!IsViewLoaded())
        return nullptr;
    pf::CView* found = const_cast<ReadingContentsViewController*>(this)->View()->ViewWithTag(tag);
    return dynamic_cast<pf::CButton*>(found);
}

void ReadingContentsViewController::initViewForiPad()
{
    const bool three = HasAnnotationTab();
    const auto place = [this](int tag, double x) {
        if (pf::CButton* b = TabButton(tag))
            b->SetFrame(pf::MakeRect(x, kTabletButtonsY, kButtonWidth, kButtonHeight));
    };
    // Three tabs start at 8, 97 and 187, two at 54 and 142. Without an annotation tab the middle
    // call finds no button and does nothing.
    place(kCatalogButtonTag, three ? 8 : 54);
    place(kAnnButtonTag, 97);
    place(kBookMarkButtonTag, three ? 187 : 142);
}

// How far above the view's bottom the buttons' top edge is meant to lie: 20 for a screen 568
// points high and 105 for other heights, each 20 more while the status bar is shown.
double ReadingContentsViewController::PhoneButtonDistance(double screenHeight, bool statusBarShown)
{
    if (std::fabs(screenHeight - kTallPhoneHeight) < kTallPhoneTolerance)
        return statusBarShown ? 40 : 20;
    return statusBarShown ? 125 : 105;
}

void ReadingContentsViewController::initViewForiPhone()
{
    const bool three = HasAnnotationTab();
    const double shown = !pf::CApplication::Shared().IsStatusBarHidden();
    // In a view 480 points high with the status bar shown, the distance of 125 puts the buttons at
    // 355, or at 375 in overlay mode.
    const double distance = PhoneButtonDistance(pf::CurrentDevice().screenHeight, shown);
    const double height = View()->Bounds().size.height;
    // Where those numbers would put the buttons past the bottom (the
    // 568-point phone), they sit in the bottom frame piece instead.
    const double y =
        std::min(height - distance + (IsOverlayMode() ? 20 : 0), height - kButtonHeight - kPhoneButtonsBottomGap);
    const auto place = [this, y](int tag, double x) {
        if (pf::CButton* b = TabButton(tag)) {
            b->SetFrame(pf::MakeRect(x, y, kButtonWidth, kButtonHeight));
            // The flexible top margin keeps the buttons at the same distance from the bottom if
            // the view's height changes.
            b->SetAutoresizingMask(pf::kAutoresizingFlexibleTopMargin);
        }
    };
    // The same scheme as on the tablet, moved 13 or 14 points to the right.
    place(kCatalogButtonTag, three ? 21 : 67);
    place(kAnnButtonTag, 111);
    place(kBookMarkButtonTag, three ? 201 : 156);
}

// Together with the next two handlers this keeps one tab selected and at most one list visible, so
// a new tab has to be added to all three. Unlike those two it sends no ViewWillAppear, so the
// catalog is not told to scroll to the current chapter again.
void ReadingContentsViewController::showCatalogView(pf::CButton& button)
{
    button.SetSelected(true);
    if (HasAnnotationTab()) {
        if (pf::CButton* ann = TabButton(kAnnButtonTag))
            ann->SetSelected(false);
        if (m_ann)
            m_ann->View()->SetHidden(true);
    }
    if (pf::CButton* marks = TabButton(kBookMarkButtonTag))
        marks->SetSelected(false);
    m_catalog->View()->SetHidden(false);
    m_bookMarks->View()->SetHidden(true);
}

void ReadingContentsViewController::showBookMarkView(pf::CButton& button)
{
    button.SetSelected(true);
    if (pf::CButton* catalog = TabButton(kCatalogButtonTag))
        catalog->SetSelected(false);
    if (HasAnnotationTab()) {
        if (pf::CButton* ann = TabButton(kAnnButtonTag))
            ann->SetSelected(false);
        if (m_ann)
            m_ann->View()->SetHidden(true);
    }
    m_catalog->View()->SetHidden(true);
    m_bookMarks->View()->SetHidden(false);
    // The list is shown as a view of the box: it hears of its appearance
    // from here.
    m_bookMarks->ViewWillAppear(false);
}

void ReadingContentsViewController::showAnnView(pf::CButton& button)
{
    button.SetSelected(true);
    for (int tag : {kCatalogButtonTag, kBookMarkButtonTag})
        if (pf::CButton* other = TabButton(tag))
            other->SetSelected(false);
    m_catalog->View()->SetHidden(true);
    m_bookMarks->View()->SetHidden(true);
    // The other lists are already hidden at this point; without an annotation list none is shown.
    if (m_ann) {
        m_ann->View()->SetHidden(false);
        m_ann->ViewWillAppear(false);
    }
}

void ReadingContentsViewController::ViewWillAppear(bool animated)
{
    // Below kPlatform5 the box passes its own appearance on to the lists by hand. The pointers are
    // checked because the lists exist only after the view has loaded.
    if (PlatformNumber() < kPlatform5) {
        for (const auto& child : {m_catalog, m_bookMarks})
            if (child)
                child->ViewWillAppear(animated);
        if (m_ann)
            m_ann->ViewWillAppear(animated);
    }
}

unsigned ReadingContentsViewController::SupportedInterfaceOrientations()
{
    return IsTablet() ? pf::kOrientationMaskAll : pf::kOrientationMaskPortrait;
}

bool ReadingContentsViewController::ShouldAutorotate() { return IsTablet(); }

void ReadingContentsViewController::DismissBox()
{
    DismissViewController(true, [] {});
}

// On a tablet the delegate closes the box. On a phone the orientation notification is put off by
// kBackToReadDelay and the box dismisses itself meanwhile, whereas dismissAnnView and Chosen post
// the notification at once. Without a main run loop the box still closes, but no notification is
// sent.
void ReadingContentsViewController::back()
{
    if (IsTablet()) {
        if (auto d = delegate.lock())
            d->dismissReadingContents();
        return;
    }
    if (pf::CRunLoop* loop = pf::MainRunLoop())
        loop->PerformAfter(
            kBackToReadDelay, this, "backToRead", [this] { backToRead(); }, weak_from_this());
    DismissBox();
}

void ReadingContentsViewController::backToRead() { pf::CNotificationCenter::Default().Post(kOrientationNotification); }

void ReadingContentsViewController::dismissAnnView()
{
    if (!IsTablet())
        pf::CNotificationCenter::Default().Post(kOrientationNotification);
    DismissBox();
}

// The one way out for a chosen catalog entry or bookmark. The delegate gets the entry before the
// box is closed. On a phone the box closes even if the delegate is gone; on a tablet closing is up
// to the delegate.
void ReadingContentsViewController::Chosen(const pf::CValue& entry)
{
    auto d = delegate.lock();
    if (d)
        d->didSelectPage(entry);
    if (IsTablet()) {
        if (d)
            d->dismissReadingContents();
        return;
    }
    pf::CNotificationCenter::Default().Post(kOrientationNotification);
    DismissBox();
}

// Both kinds of choice end in the delegate's didSelectPage, which therefore has to understand a
// bookmark as well as a catalog entry.
void ReadingContentsViewController::didSelectPage(const pf::CValue& entry) { Chosen(entry); }
void ReadingContentsViewController::didSelectBookmark(const pf::CValue& bookmark) { Chosen(bookmark); }

// This and the methods below hand the lists' calls on to the delegate. Once it is gone, questions
// get a null value or no title and commands do nothing; the catalog turns a null outline into an
// empty list.
pf::CValue ReadingContentsViewController::getOutline()
{
    auto d = delegate.lock();
    return d ? d->getOutline() : pf::CValue();
}

std::optional<std::u16string> ReadingContentsViewController::getCurrentCatalogTitle()
{
    auto d = delegate.lock();
    // No title makes the catalog's scrolltoRow leave the list where it is.
    return d ? d->getCurrentCatalogTitle() : std::nullopt;
}

// Nothing is returned to the catalog here; it learns of progress and of the end through its two
// notifications.
void ReadingContentsViewController::generateOutline()
{
    if (auto d = delegate.lock())
        d->generateOutline();
}

void ReadingContentsViewController::deleteOutline()
{
    if (auto d = delegate.lock())
        d->deleteOutline();
}

pf::CValue ReadingContentsViewController::getBookMarks()
{
    auto d = delegate.lock();
    return d ? d->getBookMarks() : pf::CValue();
}

void ReadingContentsViewController::deleteBookMark(int32_t index)
{
    if (auto d = delegate.lock())
        d->deleteBookMark(index);
}

void ReadingContentsViewController::editingBookMarkOldTitle(const std::u16string& title, int32_t index)
{
    if (auto d = delegate.lock())
        d->editingBookMarkOldTitle(title, index);
}

void ReadingContentsViewController::placeContentsPopoverForKeyboard(bool keyboardShown)
{
    if (auto d = delegate.lock())
        d->placeContentsPopoverForKeyboard(keyboardShown);
}
