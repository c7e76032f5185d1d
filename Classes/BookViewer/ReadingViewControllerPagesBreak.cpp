// The pagination cache of TXT and EPUB books: one JSON file per book and
// text scale, its page breaks handed to the kit, and the reading screen's
// side of the kit's pagination pass.
#include "Classes/BookViewer/ReadingViewController.h"

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Classes/Kit/Scene/OrviaKitScene.h"
#include "Classes/Kit/Scene/OrviaKitSetting.h"
#include "Classes/Settings/SettingViewController.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ProgressView.h"
#include "Platform/Views/Controls/Slider.h"

// Types 2 (TXT) and 3 (EPUB) are the ones with page breaks; for the rest getPagesBreakInfo() sets
// the slider to 0 to 1 and stops.
bool ReadingViewController::IsPaginated() const
{
    const int32_t type = DocType();
    return type == 2 || type == 3;
}

// The library record's own path is preferred; without a record, or with an empty path in it,
// m_bookPath is used. The classifier falls back to 0.
std::string ReadingViewController::PageBreakFolder()
{
    std::shared_ptr<BookInfo> book = m_bookSrcData ? m_bookSrcData->getBookInfoByPath(m_bookPath) : nullptr;
    const std::u16string path = book && !book->path().empty() ? book->path() : m_bookPath;
    return CPageBreakCache::BookFolder(ORGloble::getLibraryPath(), path, book ? book->classifier() : 0);
}

// Makes the folder when it is missing, so even a mere look for the cache in isPagesBreakExist()
// creates it. The name depends on m_fCurrentSacle, which must be set first.
std::string ReadingViewController::createPageBreakPath()
{
    const std::string folder = PageBreakFolder();
    if (!pf::CFileManager::Exists(folder))
        pf::CFileManager::MakeFolder(folder, true);
    // Without a slash, npos + 1 wraps to 0 and the whole string serves as the name.
    const size_t slash = folder.find_last_of('/');
    return CPageBreakCache::FileName(folder, folder.substr(slash + 1), m_fCurrentSacle);
}

void ReadingViewController::createPageBreakJSON()
{
    CPageBreakCache fresh;
    const std::string text = fresh.Serialise();
    if (!text.empty() && pf::WriteFileAtomically(createPageBreakPath(), text) != 0)
        pf::Log(pf::ELogLevel::kError, "Error:could not write " + createPageBreakPath());
    m_pagesBreakJSONDic = std::move(fresh);
}

// Returns false only when the write fails; savePagesBreakInfo() then withholds the breaks from the
// kit. Without a key the document is reset instead of added to, and an empty serialisation leaves
// the disk alone.
bool ReadingViewController::savePageBreakJSON(const std::vector<int64_t>& breaks,
                                              const std::optional<std::u16string>& key)
{
    // Without a document in memory the breaks still go into a fresh one:
    // nothing else would write them.
    if (!m_pagesBreakJSONDic)
        m_pagesBreakJSONDic.emplace();
    if (key)
        m_pagesBreakJSONDic->Store(*key, breaks);
    else
        m_pagesBreakJSONDic->Reset();
    const std::string text = m_pagesBreakJSONDic->Serialise();
    if (text.empty())
        return true;
    const std::string path = createPageBreakPath();
    if (pf::WriteFileAtomically(path, text) != 0) {
        pf::Log(pf::ELogLevel::kError, "Error:could not write " + path);
        return false;
    }
    return true;
}

// Picks the key the breaks are stored under, since each layout breaks pages differently: portrait
// takes key 0, a tablet in landscape with columnMode 1 key 2, other landscape key 1. A phone in
// landscape thus gets key 1 even with columnMode 1.
std::optional<std::u16string> ReadingViewController::currentPageAction()
{
    if (Strategy() != 1)
        return std::nullopt;
    if (!pf::IsLandscape(pf::CApplication::Shared().StatusBarOrientation()))
        return std::u16string(CPageBreakCache::kKeys[0]);
    if (ORGloble::isTablet() && settingData().columnMode == 1)
        return std::u16string(CPageBreakCache::kKeys[2]);
    return std::u16string(CPageBreakCache::kKeys[1]);
}

// Rereads the file on each call and refreshes both members from it. When there is no layout key,
// m_pagesBreakInfo stays as it was and the answer rests on that list.
bool ReadingViewController::isPagesBreakExist()
{
    const std::string path = createPageBreakPath();
    if (!pf::CFileManager::Exists(path))
        return false;
    m_pagesBreakJSONDic = CPageBreakCache::ReadFile(path, DocType() == 3);
    if (const std::optional<std::u16string> key = currentPageAction()) {
        if (m_pagesBreakJSONDic)
            m_pagesBreakInfo = m_pagesBreakJSONDic->Breaks(*key);
        else
            m_pagesBreakInfo.reset();
    }
    return m_pagesBreakInfo && CPageBreakCache::IsPaginated(*m_pagesBreakInfo);
}

// True means the cached breaks are in use and the kit's pass is switched off. The slider is
// updated after isPagesBreakExist() because its range comes from the list just loaded.
bool ReadingViewController::getPagesBreakInfo()
{
    if (!IsPaginated()) {
        if (m_slider)
            m_slider->SetRange(0, 1);
        return false;
    }
    if (isPagesBreakExist()) {
        updateSliderView();
        m_pageBreakStatus = kPagesDone;
        OrviaKitSetting::setPagesBreakEnable(false);
        OrviaKitSetting::setPagesBreakInfo(m_pagesBreakInfo);
        return true;
    }
    OrviaKitSetting::setPagesBreakInfo(std::nullopt);
    return false;
}

// The kit starts after the delay, while the progress controls are shown from the next main-queue
// task, before there is progress to report.
void ReadingViewController::StartPaginationLater(double delay)
{
    const std::weak_ptr<void> owner = weak_from_this();
    if (pf::CRunLoop* loop = pf::MainRunLoop()) {
        loop->PerformAfter(
            delay, this, "startProcessPagesBreak",
            [this] {
                if (m_scene)
                    m_scene->startProcessPagesBreak();
            },
            owner);
    }
    // The task may run after the screen has gone, so the weak pointer is tested before this is
    // used.
    pf::PostToMain([this, weak = std::weak_ptr<pf::CViewController>(shared_from_this())] {
        if (weak.lock())
            updatePagesScreen(true);
    });
}

// For changes that move the text: the breaks are dropped on disk, in the kit and in memory, then a
// new pass is arranged.
void ReadingViewController::updateBookViewForPageBreak()
{
    removePageBreakInfo();
    OrviaKitSetting::setPagesBreakInfo(std::nullopt);
    updateBookView();
    if (DocType() == 3)
        stopSearchingIfRunning();
    m_pagesBreakJSONDic.reset();
    m_pagesBreakInfo.reset();
    // A running pass must stop first. Cancelling without a reason leaves the status idle, so the
    // kit's kSwitchedOff report starts the new pass in savePagesBreakInfo().
    if (m_pageBreakStatus == kPagesRunning) {
        cancelPageBreak(std::nullopt);
        return;
    }
    OrviaKitSetting::setPagesBreakEnable(true);
    StartPaginationLater(kPaginationDelay);
}

// Removes the files of all text scales at once, as they share the book's folder.
void ReadingViewController::removePageBreakInfo()
{
    const std::string folder = PageBreakFolder();
    if (pf::CFileManager::Exists(folder))
        pf::CFileManager::Remove(folder);
}

// An EPUB list of 12, 30, 45 gives 45 pages, its last total; a TXT list of 0, 900, 1800 gives 3,
// its length.
std::optional<int64_t> ReadingViewController::PaginatedPageCount() const
{
    if (!m_pagesBreakInfo || !CPageBreakCache::IsPaginated(*m_pagesBreakInfo))
        return std::nullopt;
    // An EPUB book's list holds each chapter's running total, a TXT book's
    // each page's start.
    const int64_t pages = DocType() == 3 ? m_pagesBreakInfo->back() : int64_t(m_pagesBreakInfo->size());
    return pages < 1 ? 1 : pages;
}

// With 45 pages the range is 1 to 45; with no usable list it is 0 to 1.
void ReadingViewController::updateSliderView()
{
    if (!m_slider)
        return;
    if (const std::optional<int64_t> pages = PaginatedPageCount())
        m_slider->SetRange(1, double(*pages));
    else
        m_slider->SetRange(0, 1);
}

void ReadingViewController::updatePagesScreen(bool paginating)
{
    if (m_slider)
        m_slider->SetHidden(paginating);
    if (m_progressView)
        m_progressView->SetHidden(!paginating);
    if (m_cancelButton)
        m_cancelButton->SetHidden(!paginating);
    switchSliderActionButton(paginating);
}

// Only the presence of the reason counts, not its text: with one the cancel is final, without one
// a restart may follow.
void ReadingViewController::cancelPageBreak(const std::optional<std::u16string>& reason)
{
    // Set before the kit is told to cancel, because savePagesBreakInfo() reads the status when the
    // kit reports the stop.
    m_pageBreakStatus = reason ? kPagesDone : kPagesIdle;
    processingPagesOnMainThread(0);
    m_pagesBreakInfo = std::vector<int64_t>{CPageBreakCache::kNotPaginated};
    if (m_scene)
        m_scene->cancelProcessPagesBreak();
    if (m_slider)
        m_slider->SetRange(0, 1);
    updatePagesScreen(false);
}

// A reset to 0 jumps; other values are animated.
void ReadingViewController::processingPagesOnMainThread(float progress)
{
    if (m_progressView)
        m_progressView->SetProgress(progress, progress != 0);
}

// ---- the kit's pagination events, on the main thread ----

bool ReadingViewController::isPageBreakExists(float scale)
{
    // The scale is stored first, since createPageBreakJSON() builds the file name from it.
    if (m_fCurrentSacle != scale || !m_pagesBreakJSONDic) {
        m_fCurrentSacle = scale;
        createPageBreakJSON();
    }
    if (isPagesBreakExist())
        return true;
    m_pagesBreakInfo.reset();
    return false;
}

// Clears the old list here and in the kit, so that nothing uses breaks of the previous layout
// during the pass.
void ReadingViewController::startingProcessPages()
{
    m_pageBreakStatus = kPagesRunning;
    if (DocType() == 3)
        stopSearchingIfRunning();
    processingPagesOnMainThread(0);
    m_pagesBreakInfo.reset();
    OrviaKitSetting::setPagesBreakInfo(std::nullopt);
}

// Progress arriving once the screen is closing is dropped.
void ReadingViewController::processingPages(float progress)
{
    if (!m_isClose)
        processingPagesOnMainThread(progress);
}

// The result is either the page breaks or a single marker value, so the markers are sorted out
// before anything is saved.
void ReadingViewController::savePagesBreakInfo(const std::vector<int64_t>& result)
{
    // Passing a reason sets the status to kPagesDone, which keeps the kSwitchedOff branch from
    // starting again.
    if (result.empty() || (result.size() == 1 && result[0] == CPageBreakCache::kStalled)) {
        cancelPageBreak(u"CANCEL");
        return;
    }
    if (result.size() == 1 && result[0] == CPageBreakCache::kCacheExists) {
        m_pageBreakStatus = kPagesDone;
        // Only a usable list reaches the kit.
        const bool usable = m_pagesBreakInfo && CPageBreakCache::IsPaginated(*m_pagesBreakInfo);
        OrviaKitSetting::setPagesBreakInfo(usable ? m_pagesBreakInfo : std::nullopt);
        OrviaKitSetting::setPagesBreakEnable(false);
        updateSliderView();
        updatePagesScreen(false);
        return;
    }
    if (result.size() == 1 && result[0] == CPageBreakCache::kSwitchedOff) {
        // The reader's cancel stays a cancel; a stop in order to restart
        // starts again.
        if (m_pageBreakStatus == kPagesDone)
            return;
        processingPagesOnMainThread(0);
        OrviaKitSetting::setPagesBreakInfo(std::nullopt);
        OrviaKitSetting::setPagesBreakEnable(true);
        // Posted, not called, so that the new pass begins after this callback has returned.
        pf::PostToMain([this, weak = std::weak_ptr<pf::CViewController>(shared_from_this())] {
            if (weak.lock() && m_scene)
                m_scene->startProcessPagesBreak();
        });
        updatePagesScreen(true);
        return;
    }
    m_pageBreakStatus = kPagesDone;
    processingPagesOnMainThread(1.0f);
    // The kit, the slider and m_pagesBreakInfo take the new breaks only once they are saved.
    if (savePageBreakJSON(result, currentPageAction())) {
        OrviaKitSetting::setPagesBreakEnable(false);
        OrviaKitSetting::setPagesBreakInfo(result);
        m_pagesBreakInfo = result;
        updateSliderView();
    }
    updatePagesScreen(false);
}
