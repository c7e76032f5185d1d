// Files handed in by other applications (copied, or ZIP and RAR archives
// unpacked, into Documents), the reopening of the last or handed-in book,
// the library's added and deleted books, the wifi transfer's group
// bookkeeping and the polling of Documents.
#include "Classes/AppShell/Global/ORAppState.h"
#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/ArchiveBooks.h"
#include "Classes/BookManager/BookManagerViewController.h"
#include "Classes/BookManager/LastBookRecord.h"
#include "Classes/Kit/Engines/Base/BookFormats.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/PlistCodec.h"
#include "Platform/Foundation/Text.h"

namespace {

// The retry in TryOppointedBook is queued and cancelled under this one key, so the same text has
// to serve both calls.
constexpr const char* kReopenKey = "openOppointedBookUntilCheckBookStateDoneByPath";

// The lower-cased text behind the last dot: "Pack.ZIP" gives "zip", and a name without a dot gives
// empty text. Folders are not cut off first, so "/a.b/c" gives "b/c", which equals neither archive
// extension the caller compares with.
std::u16string HandedInExtension(std::u16string_view name)
{
    const size_t dot = name.find_last_of(u'.');
    if (dot == std::u16string_view::npos)
        return {};
    return pf::ToLower(name.substr(dot + 1));
}

// "/x/y.txt" gives "y.txt"; a path without a slash is returned whole, and one that ends in a slash
// gives empty text.
std::string LastComponent(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "oppointedBook" set to path: in the file's dictionary when it holds one,
// else in a new record of that one entry.
void RecordBookToOpen(const std::u16string& path)
{
    const std::string file = BookSrcData::getOppointedPlistPath();
    pf::CValue root;
    pf::CPlistLimits limits;
    limits.maxBytes = LastBookRecord::kMaxFileBytes;
    limits.maxDepth = 8;
    if (pf::CFileManager::Exists(file) && pf::ReadPlistFile(file, root, limits) == 0 &&
        root.Kind() == pf::EValueKind::kDictionary) {
        // Only the book's entry is replaced; the dictionary's other entries are written back as
        // they were read.
        root.Set(LastBookRecord::kBookKey, pf::CValue::Text(path));
    } else {
        // An absent or unreadable file, or one whose root is no dictionary, is replaced as a
        // whole. The array of one entry built here is the shape handleOpenInBooks looks for before
        // it reopens a book.
        pf::CValue entry = pf::CValue::Dictionary();
        entry.Set(LastBookRecord::kBookKey, pf::CValue::Text(path));
        root = pf::CValue::Array();
        root.Append(entry);
    }
    if (pf::WritePlistFile(root, file) != 0)
        pf::Log(pf::ELogLevel::kError, "Error: failed to write " + file);
}

} // namespace

// Keeps the entries that CMKBookFormatOfPath knows a format for, in the order given and with
// duplicates left in. Callers with a single name pass a list of one and ask whether the answer is
// empty.
std::vector<std::u16string> BookManagerViewController::checkBookFormat(const std::vector<std::u16string>& entries)
{
    std::vector<std::u16string> books;
    for (const std::u16string& entry : entries)
        if (CMKBookFormatOfPath(entry) != nullptr)
            books.push_back(entry);
    return books;
}

// Brings one handed-in file into Documents and returns 1 only when exactly one book came out of
// it. An archive that yields three books returns 0 although all three were imported, so 0 does not
// mean failure; the two lists tell what happened.
int BookManagerViewController::openBookfromWebsite(const std::u16string& path, std::vector<std::u16string>* imported,
                                                   std::vector<CArchiveSkip>* skipped)
{
    // Runs on its caller's thread: nothing of the screen is touched here but
    // the additions queued to the main thread.
    const std::string documents = ORGloble::getDocumentsPath();
    const std::string file = pf::ToUTF8(path);
    const std::u16string extension = HandedInExtension(path);
    std::vector<std::string> names;
    std::vector<CArchiveSkip> refused;
    if (extension == u"rar" || extension == u"zip") {
        const auto keep = [](const std::u16string& name) { return !checkBookFormat({name}).empty(); };
        // A failed unpack does not end the method: names already filled in are still queued for
        // the library below. An entry in refused with an empty name stands for the handed-in file
        // itself, not for something inside it.
        if (!CArchiveBooks::Unpack(file, documents, keep, names, &refused))
            refused.push_back({{}, "unreadable archive"});
        if (!names.empty()) {
            std::vector<std::u16string> targets;
            targets.reserve(names.size());
            for (const std::string& name : names)
                targets.push_back(pf::FromUTF8(documents + "/" + name));
            // One call for the whole archive: a post per book woke the main
            // thread once a book. At launch the model is not made yet: the
            // first rescan records the books then.
            std::weak_ptr<pf::CViewController> weak = weak_from_this();
            pf::PostToMain([weak, targets = std::move(targets)] {
                auto self = std::static_pointer_cast<BookManagerViewController>(weak.lock());
                if (!self)
                    return;
                for (const std::u16string& target : targets)
                    if (self->m_bookSrcData)
                        self->m_bookSrcData->addLocalBook(target);
            });
        }
    } else if (checkBookFormat({path}).empty()) {
        // The library never shows what is not a book: a copy would only be
        // left lying in the user's Documents.
        refused.push_back({{}, "not a book"});
    } else {
        std::string error;
        // CopyInto answers with the name the copy was given, and that name is used from here on
        // instead of the one asked for. Empty text means that the copy failed, with the reason in
        // error.
        const std::string given = CArchiveBooks::CopyInto(file, documents, LastComponent(file), error);
        if (given.empty()) {
            pf::Log(pf::ELogLevel::kError, "Copy Error:" + error);
            refused.push_back({{}, "cannot be copied: " + error});
        } else {
            names.push_back(given);
        }
    }
    // The same condition as for the return value: whenever the caller is told 1, the book to open
    // has been put on record first. Several books leave the record as it was.
    if (names.size() == 1)
        RecordBookToOpen(pf::FromUTF8(documents + "/" + names.front()));
    std::string error;
    // Reached on every path, refused files and failed copies included, so the caller must not
    // count on the handed-in file afterwards. A failed removal is only logged and leaves the
    // result unchanged.
    if (pf::CFileManager::Remove(file, &error) != 0)
        pf::Log(pf::ELogLevel::kError, "Remove Error: " + error);
    // Names are appended without clearing the caller's list, and they are relative to Documents.
    // Null for either list means that the caller does not want it.
    if (imported)
        for (const std::string& name : names)
            imported->push_back(pf::FromUTF8(name));
    if (skipped)
        skipped->insert(skipped->end(), refused.begin(), refused.end());
    return names.size() == 1 ? 1 : 0;
}

// The import runs in the background because unpacking or copying can take long; then control goes
// back to the main thread for the rescan and the reopening. With any result but 1 nothing more is
// done here.
void BookManagerViewController::handleOpenInBooks(const std::u16string& path)
{
    std::weak_ptr<pf::CViewController> weak = weak_from_this();
    pf::DispatchBackground([weak, path] {
        auto self = std::static_pointer_cast<BookManagerViewController>(weak.lock());
        if (!self)
            return;
        const bool one = self->openBookfromWebsite(path) == 1;
        // The rescan's guard and the reopen are the main thread's, and so is
        // the screen's last reference: it never ends on this queue.
        pf::PostToMain([screen = std::move(self), one] {
            if (!one)
                return;
            // The rescan is started before the reopening: TryOppointedBook opens a book only once
            // the library knows it and no rescan is running.
            screen->checkBookState();
            const pf::CValue record = pf::ReadPlistFile(BookSrcData::getOppointedPlistPath());
            if (record.Kind() == pf::EValueKind::kArray && record.Count() == 1) {
                // The mode must be set before the call below, since opentheOppointedBook returns
                // at once in a mode that asks for no book.
                ORAppState::setLaunchMode(ORAppState::kLaunchHandedIn);
                if (auto shared = getCurrentBookManager())
                    shared->opentheOppointedBook();
            }
        });
    });
}

// Turns the launch mode and the recorded path into one request to open a book. A handed-in book
// always passes the first check; the last book passes only while launchOpenRecentBook is on.
void BookManagerViewController::opentheOppointedBook()
{
    const int mode = ORAppState::launchMode();
    if (mode != ORAppState::kLaunchHandedIn &&
        !(mode == ORAppState::kLaunchLastBook && ORAppState::launchOpenRecentBook()))
        return;
    // Cleared before the record is read, so each mode is used up by one call. ViewDidAppear queues
    // this method again on later appearances, and those calls then end at the check above.
    ORAppState::setLaunchMode(ORAppState::kLaunchNothing);
    const auto record = LastBookRecord::readForLibrary(BookSrcData::getOppointedPlistPath());
    if (!record || !record->book)
        return;
    std::u16string path = *record->book;
    constexpr std::u16string_view kDocuments = u"/Documents/";
    // Keeps what follows the last "/Documents/": "/x/Documents/a.epub" becomes "a.epub". The
    // folder in front of it can differ from one launch to the next, so a stored absolute path may
    // no longer hold. A path with nothing behind that part stays whole.
    const size_t at = path.rfind(kDocuments);
    if (at != std::u16string::npos && at + kDocuments.size() < path.size())
        path = path.substr(at + kDocuments.size());
    openOppointedBookUntilCheckBookStateDoneByPath(path);
}

void BookManagerViewController::openOppointedBookUntilCheckBookStateDoneByPath(const std::u16string& path)
{
    // Asking again for the same path keeps the old mark. Taking a new one each time would push the
    // end of the wait further off with every request.
    if (!m_waitingForBook || *m_waitingForBook != path) {
        m_waitingForBook = path;
        m_rescansFinishedAtWait = m_rescansFinished;
    }
    TryOppointedBook();
}

// One step of the wait, with three ways out: open the book, give up, or queue another step after
// kReopenRetry. A known book still waits while a rescan is running.
void BookManagerViewController::TryOppointedBook()
{
    if (!m_waitingForBook)
        return;
    // A copy, because resetting m_waitingForBook destroys the text it holds while the path is
    // still needed.
    const std::u16string path = *m_waitingForBook;
    const bool rescanning = !m_bfinishedCheckedBookState;
    const bool known = m_bookSrcData && m_bookSrcData->getBookInfoByPath(path);
    if (known && !rescanning) {
        // The wait ends before the book is opened, so a step that runs later finds nothing to do
        // and cannot open it twice.
        m_waitingForBook.reset();
        openBookfromPath(path);
        return;
    }
    // A rescan that finished since the wait began and still does not know
    // the file: it is no book (a picture handed in), so the wait ends.
    if (!known && !rescanning && m_rescansFinished > m_rescansFinishedAtWait) {
        // If 4 rescans had finished when the wait began, an unknown file is given up once the
        // count is 5; while it is still 4, another step is queued.
        m_waitingForBook.reset();
        return;
    }
    if (pf::CRunLoop* loop = pf::MainRunLoop()) {
        std::weak_ptr<pf::CViewController> weak = weak_from_this();
        // Cancelling first leaves at most one step pending, however often the method is called
        // directly.
        loop->CancelPerforms(this, kReopenKey);
        loop->PerformAfter(kReopenRetry, this, kReopenKey, [weak] {
            if (auto self = weak.lock())
                static_cast<BookManagerViewController&>(*self).TryOppointedBook();
        });
    }
}

// The notification carries the file's name relative to the book folder; an object that is no text,
// or a missing library model, ends the call without effect.
void BookManagerViewController::handleAddBook(const pf::CValue& object)
{
    const std::u16string* name = object.TextValue();
    if (!name || !m_bookSrcData)
        return;
    const std::u16string path = pf::FromUTF8(BookSrcData::getBookDir() + "/") + *name;
    // The last three characters decide; a shorter name is taken whole, since the subtraction would
    // otherwise wrap around.
    const std::u16string tail = path.size() >= 3 ? path.substr(path.size() - 3) : path;
    const bool font = tail == u"ttc" || tail == u"TTC" || tail == u"ttf" || tail == u"TTF";
    // A font uploaded for the reading settings is no book: the shown group
    // stays and nothing is recorded.
    if (font)
        return;
    // Any value but 0 becomes 1, the one value that addLocalBook() and addDownloadBook() turn back
    // to 0.
    if (m_eBooksArrayType != 0)
        m_eBooksArrayType = 1;
    // Without a remembered group the book goes to the local books.
    int32_t group = m_nGroupIDWifiOpenning < 0 ? kLocalGroupID : m_nGroupIDWifiOpenning;
    // The recent and download groups do not take an added local book, so either one is exchanged
    // for the local group.
    if (group == kRecentGroupID || group == kDownloadGroupID)
        group = kLocalGroupID;
    setCurrentBookGroupByID(group);
    m_bookSrcData->addLocalBook(path);
    const int shown = m_arrBooksDisplay ? static_cast<int>(m_arrBooksDisplay->size()) : 0;
    // The index of the last shown book: 12 books give 11, and an empty or missing list gives -1.
    m_nShowBookIndex = shown - 1;
    reloadBooksToMgr(std::nullopt);
    afterGroupChanged();
    if (m_front) {
        if (m_front == m_shelf)
            m_shelf->isRecentBooksGroup(getCurrentBookGroupID() == kRecentGroupID);
        reloadBooksToMgr(true);
    }
}

// Removes the cover, then the record, then the entry on the screen. The notification's name is
// relative to the download folder when it contains "OnlineShop/", else to the book folder.
void BookManagerViewController::handleDeleteBook(const pf::CValue& object)
{
    const std::u16string* name = object.TextValue();
    if (!name || !m_bookSrcData)
        return;
    const bool store = name->find(u"OnlineShop/") != std::u16string::npos;
    const std::u16string path =
        pf::FromUTF8((store ? BookSrcData::getDownloadBookDir() : BookSrcData::getBookDir()) + "/") + *name;
    // The cover and the group are looked up through the book's path, so both are read before the
    // record is deleted. A cover that cannot be removed does not stop the deletion.
    const std::u16string cover = m_bookSrcData->getBookcoverPathByPath(path);
    if (!cover.empty()) {
        const std::string coverFile = ORGloble::containerHome() + "/Library/" + pf::ToUTF8(cover);
        std::string error;
        if (pf::CFileManager::Remove(coverFile, &error) != 0)
            pf::Log(pf::ELogLevel::kError, pf::ToUTF8(path) + " can not be removed because:" + error);
    }
    const int32_t group = m_bookSrcData->getBookGroupIDByBookPath(path);
    m_bookSrcData->deleteBookFromDataBase(path);
    // A value other than 0 means that the list may hold search results, so the entry is taken out
    // in place; reloading by group would replace the results.
    if (m_eBooksArrayType != 0) {
        if (!m_arrBooksDisplay)
            return;
        // The unsigned index is tested before it is lowered, so the loop ends cleanly at 0. It
        // returns right after the erase and never uses a shifted position.
        for (size_t i = m_arrBooksDisplay->size(); i-- > 0;) {
            if ((*m_arrBooksDisplay)[i] && (*m_arrBooksDisplay)[i]->path() == path) {
                m_arrBooksDisplay->erase(m_arrBooksDisplay->begin() + static_cast<std::ptrdiff_t>(i));
                reloadBooksToMgr(std::nullopt);
                return;
            }
        }
        return;
    }
    if (group == getCurrentBookGroupID())
        displayBooksByGroupID(group);
}

// Shows the group the new book went to. A group remembered for the wifi transfer goes before the
// current one, and the recent and download groups give way to the local one.
void BookManagerViewController::addLocalBook()
{
    if (m_eBooksArrayType == 1)
        m_eBooksArrayType = 0;
    const int32_t current = getCurrentBookGroupID();
    int32_t shown = current;
    if (m_nGroupIDWifiOpenning != -1) {
        if (m_nGroupIDWifiOpenning == kRecentGroupID || m_nGroupIDWifiOpenning == kDownloadGroupID)
            m_nGroupIDWifiOpenning = kLocalGroupID;
        shown = m_nGroupIDWifiOpenning;
    }
    // True only when no group was remembered: a remembered one has just been corrected above.
    if (shown == kRecentGroupID || shown == kDownloadGroupID) {
        shown = kLocalGroupID;
        setCurrentBookGroupByID(shown);
    }
    displayBooksByGroupID(shown);
    m_nShowBookIndex = (m_arrBooksDisplay ? static_cast<int>(m_arrBooksDisplay->size()) : 0) - 1;
    if (shown != current)
        afterGroupChanged();
}

void BookManagerViewController::addDownloadBook()
{
    if (m_eBooksArrayType == 1)
        m_eBooksArrayType = 0;
    const int32_t previous = getCurrentBookGroupID();
    setCurrentBookGroupByID(kDownloadGroupID);
    displayBooksByGroupID(kDownloadGroupID);
    // While another screen is active, the group is switched but the shown index and the view are
    // left alone.
    if (ORAppState::activeScreenKind() == ORAppState::kScreenLibrary) {
        m_nShowBookIndex = (m_arrBooksDisplay ? static_cast<int>(m_arrBooksDisplay->size()) : 0) - 1;
        reloadBooksToMgr(std::nullopt);
    }
    if (previous != kDownloadGroupID)
        afterGroupChanged();
}

// The remembered group steers handleAddBook and addLocalBook and is restored by
// recoverGroupIDWifiClosed; -1 stands for none.
void BookManagerViewController::rememberGroupIDWifiOpenning() { m_nGroupIDWifiOpenning = getCurrentBookGroupID(); }

void BookManagerViewController::recoverGroupIDWifiClosed()
{
    if (m_nGroupIDWifiOpenning == -1)
        return;
    if (m_nGroupIDWifiOpenning == kDownloadGroupID && getCurrentBookGroupID() == kDownloadGroupID)
        return;
    setCurrentBookGroupByID(m_nGroupIDWifiOpenning);
    displayBooksByGroupID(m_nGroupIDWifiOpenning);
    afterGroupChanged();
}

// Polls Documents while the device is not reported as unplugged. Unplugging stops the timer and
// ends with one last rescan.
void BookManagerViewController::manageBookByItunes()
{
    // No count of files equals -1, so the first poll after this call always asks for a rescan.
    m_rememberedFileCount = -1;
    if (pf::CurrentDevice().batteryState == pf::EBatteryState::kUnplugged) {
        m_pollTimer.Invalidate();
        checkBookState();
        return;
    }
    pf::CRunLoop* loop = pf::MainRunLoop();
    // A running timer is kept, so repeated calls do not pile up timers.
    if (m_pollTimer.IsValid() || !loop)
        return;
    std::weak_ptr<pf::CViewController> weak = weak_from_this();
    m_pollTimer = loop->ScheduleTimer(
        kPollInterval, true,
        [weak] {
            if (auto self = weak.lock())
                static_cast<BookManagerViewController&>(*self).scanLocalBook();
        },
        weak);
}

void BookManagerViewController::scanLocalBook()
{
    std::vector<std::string> names;
    pf::CFileManager::List(BookSrcData::getBookDir(), names);
    int count = 0;
    // Names with a slash lie in subfolders and are left out of the count.
    for (const std::string& name : names)
        if (name.find('/') == std::string::npos && CMKBookFormatOfPath(name) != nullptr)
            ++count;
    const int recorded = m_bookSrcData && m_bookSrcData->bookDatabaseQuery()
                             ? m_bookSrcData->bookDatabaseQuery()->getLocalFileCount()
                             : -1;
    // Both comparisons must hold. With 5 files now, 5 at the last poll and 4 on record, the rescan
    // is asked for again until the record catches up; without a database the recorded count is -1
    // and never matches.
    if (count == m_rememberedFileCount && count == recorded)
        return;
    m_rememberedFileCount = count;
    checkBookState();
}
