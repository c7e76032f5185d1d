// The library screen's road into a book: the checks, the library model's
// trial open, the silent retry with an empty password, the password prompt,
// and the reading screen made and presented with the pagination folder.
// Also what the reading screen asks of the library screen. Main thread only.
#include "Classes/AppShell/Global/ORAppState.h"
#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/BookManagerViewController.h"
#include "Classes/BookViewer/ReadingViewController.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Views/Application.h"

namespace {

// These are text keys, not the words shown. ShowOpenAlert also compares its title with
// kOpenFailedTitle to pick the delegate.
constexpr const char16_t* kOpenFailedTitle = u"OPENBOOK_FAILED";
constexpr const char16_t* kOpenFailedMessage = u"OPENBOOK_FAILED_DETAILED";
constexpr const char16_t* kOkButton = u"BUTTON_OK";
constexpr const char16_t* kCancelButton = u"STRING_CANCEL";
constexpr const char16_t* kKeyPromptTitle = u"STRING_NEED_USER_KEY_PROMPT";
constexpr const char16_t* kWrongKeyTitle = u"STRING_SETTING_OPEN_USERK_KEY_BOOK_ERROR_TIP";
constexpr const char16_t* kEmptyKeyTitle = u"STRING_PASSWORD_ENTERPASSWORD";

// A dot counts only behind the last slash: "/a.b/c" gives empty text and "/a/X.PDF" gives "pdf".
std::u16string OpenedExtension(std::u16string_view path)
{
    const size_t dot = path.find_last_of(u'.');
    const size_t slash = path.find_last_of(u'/');
    if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash))
        return {};
    return pf::ToLower(path.substr(dot + 1));
}

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f'; }

// Empty text counts as blank too, since the loop then finds nothing to object to.
bool IsBlankPath(const std::u16string& text)
{
    for (char16_t c : text)
        if (!IsSpace(c))
            return false;
    return true;
}

// Versions compare as text, as the platform's string comparison does.
bool SystemAtMost32(const pf::CDeviceFacts& device) { return device.systemVersion <= std::string("3.2"); }

} // namespace

// The pointer shares the screen's ownership but points at its alert interface. It needs a screen
// that is already held by a shared pointer.
std::shared_ptr<pf::IAlertViewDelegate> BookManagerViewController::AlertDelegate()
{
    return std::shared_ptr<pf::IAlertViewDelegate>(shared_from_this(), static_cast<pf::IAlertViewDelegate*>(this));
}

void BookManagerViewController::ShowOpenAlert(std::u16string title, std::u16string message,
                                              std::vector<std::u16string> buttons)
{
    std::weak_ptr<pf::IAlertViewDelegate> delegate;
    // The failure alert has nothing to answer, so it gets no delegate. The delegate is held
    // weakly, so an open alert does not keep the screen alive.
    if (title != kOpenFailedTitle)
        delegate = AlertDelegate();
    m_lastOpenAlert = pf::CAlertView::Create(std::move(title), std::move(message), delegate, {}, std::move(buttons));
    m_lastOpenAlert->Show();
}

void BookManagerViewController::ShowOpenFailed(bool rescan)
{
    ShowOpenAlert(kOpenFailedTitle, kOpenFailedMessage, {kOkButton});
    if (rescan)
        checkBookState();
}

// Tries the book without a password, then with an empty one, and only then asks the user. Each
// successful try goes on to openBookAfter, and any other outcome ends in an alert.
void BookManagerViewController::openBook(const std::shared_ptr<BookInfo>& book)
{
    if (m_searchBar)
        m_searchBar->ResignFirstResponder();
    if (!book)
        return;
    // Remembered for openBookfromPassword, which runs after the prompt and has only this path to
    // find the book by.
    if (!book->path().empty())
        m_curBookInfoPath = book->path();
    // A file gone behind the library's back: the rescan would only find the
    // same, so none is started.
    if (book->path().empty() || !pf::CFileManager::Exists(pf::ToUTF8(book->path()))) {
        ShowOpenFailed(false);
        return;
    }
    const int32_t result =
        m_bookSrcData ? m_bookSrcData->openBookPre(book->path(), std::nullopt) : BookSrcData::kPreOpenNoDocument;
    if (result == 0) {
        // Without this reset the reading screen would be given the key of a book opened earlier.
        m_userKey.reset();
        openBookAfter(*book);
        return;
    }
    // 2 is the result that leads to the password tries; every other result but 0 falls through to
    // the failure alert.
    if (result == 2) {
        // The empty text is a password of its own, not the absence of one.
        if (m_bookSrcData->openBookPre(book->path(), std::u16string()) == 0) {
            m_userKey = std::u16string();
            openBookAfter(*book);
        } else {
            popAlertViewForInputKey();
        }
        return;
    }
    // The file exists but does not open, so unlike the missing file above this case also asks for
    // a rescan.
    ShowOpenFailed(true);
}

void BookManagerViewController::openBookfromPath(const std::u16string& asked)
{
    // A copy: the path may belong to the presented screen (the detail
    // screen's book), which the dismissal below frees.
    const std::u16string path = asked;
    // Done before the path is checked, so a presented screen goes away even when no book follows.
    // It goes without animation, because openBookAfter may present the next screen right away.
    if (PresentedViewController())
        DismissViewController(false);
    if (path.empty() || IsBlankPath(path) || !m_bookSrcData)
        return;
    // A path the library does not know ends here without an alert.
    if (const std::shared_ptr<BookInfo> book = m_bookSrcData->getBookInfoByPath(path))
        openBook(book);
}

// Shows the password prompt and returns at once. The answer comes through
// alertViewClickedButtonAtIndex or, on older platforms, also through textFieldShouldReturn.
void BookManagerViewController::popAlertViewForInputKey()
{
    // Stays false while the prompt is up; both ways of answering set it to true again.
    m_bRotated = false;
    const pf::CDeviceFacts device = pf::CurrentDevice();
    const bool landscape = pf::IsLandscape(InterfaceOrientation());
    // The empty lines in the message keep space for the text field: two in landscape and one in
    // portrait, but one also for a tablet in landscape on system 3.2 or lower.
    bool twoLines = landscape;
    if (device.IsTablet() && landscape && SystemAtMost32(device))
        twoLines = false;
    auto alert = pf::CAlertView::Create(kKeyPromptTitle, twoLines ? u"\n\n" : u"\n", AlertDelegate(), kCancelButton,
                                        {kOkButton});
    // The tag is how the click handler tells this prompt from the other alerts that share the
    // delegate.
    alert->SetTag(kUserKeyAlertTag);
    if (device.coreFoundationVersion > 793) {
        alert->SetStyle(pf::EAlertViewStyle::kSecureTextInput);
        // Drops the field of an earlier prompt; the text is then read from the alert itself.
        m_userKeyField.reset();
    } else {
        // Older platforms have no secure alert style: a field of our own.
        m_userKeyField = pf::CTextField::Create(pf::MakeRect(12, 45, 260, 25));
        m_userKeyField->SetBorderStyle(pf::ETextBorderStyle::kRoundedRect);
        m_userKeyField->SetSecureTextEntry(true);
        m_userKeyField->SetTag(kUserKeyFieldTag);
        m_userKeyField->SetDelegate(
            std::shared_ptr<pf::ITextFieldDelegate>(shared_from_this(), static_cast<pf::ITextFieldDelegate*>(this)));
        m_userKeyField->BecomeFirstResponder();
    }
    m_alertViewOfUserKey = alert;
    m_lastOpenAlert = alert;
    alert->Show();
}

// Button 1 is OK. Alerts without the prompt's tag are passed on to the deletion handling, and any
// other button on the prompt just ends it.
void BookManagerViewController::alertViewClickedButtonAtIndex(pf::CAlertView& alert, int index)
{
    if (alert.Tag() != kUserKeyAlertTag) {
        deletionAlertClickedButtonAtIndex(alert, index);
        return;
    }
    m_bRotated = true;
    // Holds the alert while the member is cleared, since the reference passed in may point to the
    // same object and is still used below.
    const std::shared_ptr<pf::CAlertView> keep = m_alertViewOfUserKey;
    m_alertViewOfUserKey.reset();
    if (index != 1 || alert.NumberOfButtons() <= 1)
        return;
    if (alert.Style() == pf::EAlertViewStyle::kSecureTextInput) {
        openBookfromPassword(alert.TextAt(0));
        return;
    }
    // A reference of its own, because a new prompt would replace m_userKeyField while this field
    // is still in use.
    const std::shared_ptr<pf::CTextField> field = m_userKeyField;
    openBookfromPSW(field.get());
}

bool BookManagerViewController::textFieldShouldReturn(pf::CTextField& field)
{
    m_bRotated = true;
    // Moving the member out empties it, so a second press of the return key finds no prompt and
    // tries nothing.
    if (m_alertViewOfUserKey && m_alertViewOfUserKey->IsVisible()) {
        // Dismissed as if OK was chosen, but the field is tried here once.
        const std::shared_ptr<pf::CAlertView> alert = std::move(m_alertViewOfUserKey);
        alert->Dismiss(1);
        openBookfromPSW(&field);
    }
    return true;
}

void BookManagerViewController::openBookfromPSW(pf::CTextField* field)
{
    if (!field)
        return;
    field->ResignFirstResponder();
    const std::u16string password = field->Text();
    // The text has been copied by now; without a delegate the field can send no further return key
    // here.
    field->SetDelegate({});
    openBookfromPassword(password);
}

void BookManagerViewController::openBookfromPassword(const std::u16string& password)
{
    m_alertViewOfUserKey.reset();
    // The book is looked up afresh, as its record may have gone while the prompt was up. No book
    // counts as a failed open.
    const std::shared_ptr<BookInfo> book =
        m_bookSrcData && m_curBookInfoPath ? m_bookSrcData->getBookInfoByPath(*m_curBookInfoPath) : nullptr;
    const int32_t result = book ? m_bookSrcData->openBookPre(book->path(), password) : BookSrcData::kPreOpenNoDocument;
    // Any failure here shows the alert for an empty or a wrong password, depending on what was
    // typed; the prompt does not come back by itself.
    if (result != 0) {
        ShowOpenAlert(password.empty() ? kEmptyKeyTitle : kWrongKeyTitle, {}, {kOkButton});
        return;
    }
    // Set only after the book has opened, so a refused password never replaces the stored key.
    m_userKey = password;
    openBookAfter(*book);
}

// Both the password path and the direct path end here. Path, key, title, library model and
// orientation are all set before the screen is presented, so it has them from its first
// appearance.
void BookManagerViewController::openBookAfter(const BookInfo& book)
{
    const bool tablet = IsTablet();
    auto reading =
        ReadingViewController::initWithNibName(tablet ? "ReadingViewControllerForiPad" : "ReadingViewController");
    m_readingController = reading;
    reading->setBookPath(m_curBookInfoPath.value_or(std::u16string()));
    reading->setUserKey(m_userKey);
    reading->setBookTitle(getDisplayTitle(book));
    reading->setBookSrcData(m_bookSrcData);
    reading->setCurrentOrientation(static_cast<int>(InterfaceOrientation()));
    PresentViewController(reading, true);
    createPagesBreakDocument(book);
}

// Only epub and txt books get a folder, named after the whole file name: "/x/a.epub" with
// classifier 0 gives PagesBreak/LocalBooks/a.epub, and any other classifier puts it under Caches.
void BookManagerViewController::createPagesBreakDocument(const BookInfo& book)
{
    const std::u16string extension = OpenedExtension(book.path());
    if (extension != u"epub" && extension != u"txt")
        return;
    const std::string base = ORGloble::getUserDataPath() + "/PagesBreak";
    const std::string kind = base + (book.classifier() != 0 ? "/Caches" : "/LocalBooks");
    const std::u16string& path = book.path();
    const size_t slash = path.find_last_of(u'/');
    const std::string folder =
        kind + "/" + pf::ToUTF8(slash == std::u16string::npos ? path : std::u16string(path.substr(slash + 1)));
    // Errors are left to the reading screen, which copes without the folder.
    for (const std::string& each : {base, kind, folder})
        if (!pf::CFileManager::Exists(each))
            pf::CFileManager::MakeFolder(each, true);
}

// Returns the title, or the file name when there is none. For books of classifier 0 the display
// setting of their format can put the file name in place of an existing title.
std::u16string BookManagerViewController::getDisplayTitle(const BookInfo& book)
{
    const std::u16string title = book.title().value_or(std::u16string());
    const BookText name = BookSrcData::getFileNameByExt(book.path());
    // A record without a title still needs a name on the shelf.
    const std::u16string fallback = title.empty() ? name.value_or(std::u16string()) : title;
    if (BookSrcData::getBookClassfier(book.path()) != 0)
        return fallback;
    const std::u16string extension = OpenedExtension(book.path());
    bool flag = false;
    std::u16string suffix;
    if (extension == u"pdf") {
        // The positions are those ViewWillAppear fills: 0 for velm, 1 for pdf, 2 for epub. Other
        // formats keep the flag false and so the title.
        flag = m_displayFileName[1];
        suffix = u".pdf";
    } else if (extension == u"velm") {
        flag = m_displayFileName[0];
        suffix = u".velm";
    } else if (extension == u"epub") {
        flag = m_displayFileName[2];
        suffix = u".epub";
    }
    if (!flag)
        return fallback;
    return BookSrcData::getFileNameNoExt(name, suffix).value_or(fallback);
}

// A book counts as downloading when its classifier is not 0 and its file is not on disk. Null and
// classifier 0 give false without a look at the disk.
bool BookManagerViewController::isDownloading(const BookInfo* book)
{
    if (!book || book->classifier() == 0)
        return false;
    return !pf::CFileManager::Exists(pf::ToUTF8(book->path()));
}

bool BookManagerViewController::hasFile(const std::u16string& path)
{
    return m_bookSrcData && m_bookSrcData->getBookInfoByPath(path) != nullptr;
}

// Carries changed details into the entry already on the shelf, found by its path. A missing title
// or author leaves the shown one as it is, and the list is not reloaded here.
void BookManagerViewController::updateUserKeyDoc(const BookInfo& book)
{
    if (!m_arrBooksDisplay)
        return;
    for (const auto& shown : *m_arrBooksDisplay) {
        if (!shown || shown->path() != book.path())
            continue;
        if (book.title())
            shown->setTitle(*book.title());
        if (book.author())
            shown->setAuthor(*book.author());
        shown->setTotalNo(book.totalNo());
        return;
    }
}

// ---- what the reading screen asks ----

void BookManagerViewController::setActiveScreen(const std::shared_ptr<ReadingViewController>& screen, int kind)
{
    ORAppState::setActiveScreen(screen, kind);
}

// The library becomes the active screen again even when nothing was presented.
void BookManagerViewController::dismissReadingScreen(bool animated)
{
    if (PresentedViewController())
        DismissViewController(animated);
    ORAppState::setActiveScreen(shared_from_this(), ORAppState::kScreenLibrary);
}

// Type 0 means that a group is shown, so text left in the bar is not reported.
std::u16string BookManagerViewController::searchBarText()
{
    if (m_eBooksArrayType == 0 || !m_searchBar)
        return {};
    return m_searchBar->Text();
}

void BookManagerViewController::showCurrentGroup() { displayBooksByGroupID(getCurrentBookGroupID()); }

// Repeats the search with the bar's present text, sort order and group, and replaces the shown
// list with the result.
void BookManagerViewController::searchAgain()
{
    if (!m_bookSrcData || !m_searchBar)
        return;
    DropLists();
    m_arrBooksDisplay = std::make_shared<BookInfoList>(
        m_bookSrcData->searchBooksByKey(m_searchBar->Text(), m_sortType, getCurrentBookGroupID()));
    reloadBooksToMgr(true);
}

void BookManagerViewController::releaseLibraryViews() { DropLists(); }
