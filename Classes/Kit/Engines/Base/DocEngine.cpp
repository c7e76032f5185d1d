// The kit's document engine: the count of open books, the common open and
// close, strategies, positions, forwarding to the current strategy and the
// annotation store, and the catalog thread.
#include "Classes/Kit/Engines/Base/DocEngine.h"

#include "Classes/Annotation/DocAnnotation.h"
#include "Classes/Kit/Engines/Base/BookFormats.h"
#include "Classes/Kit/Engines/Base/DocCatalog.h"
#include "Classes/Kit/Engines/Base/DocStrategy.h"
#include "Platform/Foundation/Dispatch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace {

// How often a close looks whether the catalog threads have ended.
constexpr double kCatalogPollSeconds = 0.1;
// How long a close waits to hear the thread end before it polls.
constexpr int kCatalogWaitMilliseconds = 50;
// The states of a catalog thread's request.
constexpr int kCatalogRequestWaiting = 0;
constexpr int kCatalogRequestTaken = 1;
constexpr int kCatalogRequestTakenBack = 2;
// Idle catalog threads kept for the next request.
constexpr int kCatalogThreadsKept = 2;

std::atomic<int> gOpenDocuments{0};

// Catalog builds run on threads kept for the next request: every open of a
// book asks for its catalog, and starting a thread costs more than building
// a small catalog. A request never waits for another book's build: with no
// thread idle a new one starts. Threads beyond the few kept end when their
// build does. The threads read only this, which is never destroyed, once
// idle.
class CCatalogThreads {
public:
    static CCatalogThreads& Shared()
    {
        static CCatalogThreads* threads = new CCatalogThreads;
        return *threads;
    }

    // The build runs unless its request's state has left waiting first.
    void Run(std::shared_ptr<const std::atomic<int>> state, std::function<void()> build)
    {
        std::unique_lock<std::mutex> hold(m_mutex);
        m_builds.push_back({std::move(state), std::move(build)});
        // Each idle or starting thread takes one build; the rest need new
        // threads.
        if (m_builds.size() <= m_idle + m_starting) {
            hold.unlock();
            m_ready.notify_one();
            return;
        }
        ++m_starting;
        hold.unlock();
        try {
            pf::DetachThread([this] { Work(); });
        } catch (...) {
            // No thread to be had: the build runs when an idle one comes,
            // as a close would take it back from a thread not yet begun.
            const std::lock_guard<std::mutex> again(m_mutex);
            --m_starting;
        }
    }

    // Builds whose requests a close took back before a thread took them
    // are dropped. Left queued, each would count as work waiting and make
    // the next request start a thread of its own.
    void Withdraw()
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        std::erase_if(m_builds, [](const Build& queued) { return queued.state->load() == kCatalogRequestTakenBack; });
    }

private:
    struct Build {
        std::shared_ptr<const std::atomic<int>> state;
        std::function<void()> run;
    };

    void Work()
    {
        // A book's open wakes a thread for its catalog and goes on: the
        // catalog waits for the opening thread rather than taking its place.
        pf::RunThreadInBackground();
        std::unique_lock<std::mutex> hold(m_mutex);
        --m_starting;
        for (;;) {
            while (m_builds.empty()) {
                if (m_idle >= kCatalogThreadsKept)
                    return;
                ++m_idle;
                m_ready.wait(hold);
                --m_idle;
            }
            std::function<void()> build = std::move(m_builds.front().run);
            m_builds.pop_front();
            hold.unlock();
            build();
            build = nullptr; // what it holds goes before the thread waits again
            hold.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<Build> m_builds;
    size_t m_idle = 0;
    size_t m_starting = 0;
};

} // namespace

void CMKDocEngine::documentOpened() { gOpenDocuments.fetch_add(1); }

void CMKDocEngine::documentClosed()
{
    // A close without an open is a caller's slip; the count never goes
    // below zero, so it cannot hold the engines up for good.
    int now = gOpenDocuments.load();
    while (now > 0 && !gOpenDocuments.compare_exchange_weak(now, now - 1)) {
    }
}

int CMKDocEngine::openDocumentCount() { return gOpenDocuments.load(); }

std::shared_ptr<CMKDocEngine> CMKDocEngine::createEngineWithType(int32_t type)
{
    const CMKBookFormat* format = CMKBookFormatOfType(type);
    if (format == nullptr)
        return nullptr;
    std::shared_ptr<CMKDocEngine> engine = format->create();
    engine->setDocType(type);
    return engine;
}

CMKDocEngine::CMKDocEngine() = default;

CMKDocEngine::~CMKDocEngine()
{
    // A catalog thread works on this object: it must have ended first.
    stopCatalogThreads();
    if (m_counted)
        documentClosed();
}

int32_t CMKDocEngine::openBookfromPath(const std::u16string& path) { return openBookfromPath(path, std::nullopt); }

int32_t CMKDocEngine::openBookfromPath(const std::u16string& path, const std::optional<std::u16string>& code)
{
    const int32_t result = commonOpenSteps(path, code);
    countOpenDocument();
    return result;
}

int32_t CMKDocEngine::commonOpenSteps(const std::u16string& path, const std::optional<std::u16string>& code)
{
    // A close stopped the catalog threads of the book before; this book's
    // catalog is built again, in the background as on a first open.
    m_closingCatalog.store(false);
    if (_flow != nullptr)
        _flow->setDocEngineDelegate(this);
    if (_fixed != nullptr)
        _fixed->setDocEngineDelegate(this);
    if (!_filePath && !path.empty())
        _filePath = path;
    if (!_passCode && code)
        _passCode = code;
    if (_annotation == nullptr)
        _annotation = std::make_unique<CMKDocAnnotation>();
    _annotation->setFilePath(path);
    _annotation->loadAnnotation();
    _annotation->loadBookMark();
    return kMKOpened;
}

void CMKDocEngine::countOpenDocument()
{
    if (m_counted)
        return;
    m_counted = true;
    documentOpened();
}

bool CMKDocEngine::closeBook()
{
    if (_annotation != nullptr) {
        _annotation->saveAnnotation();
        _annotation.reset();
    }
    _scaleArray = pf::CValue();
    _filePath.reset();
    _passCode.reset();
    if (m_counted) {
        m_counted = false;
        documentClosed();
    }
    return true;
}

pf::CImage CMKDocEngine::getPageImage(CMKDocPageData* pageData)
{
    (void)pageData;
    return {};
}

pf::CSize CMKDocEngine::getPageSizeToView(int32_t page, const pf::CRect& rect, int32_t fitType)
{
    (void)page;
    (void)fitType;
    return rect.size;
}

std::shared_ptr<CMKDocPageData> CMKDocEngine::getDocPageDatafrom(CMKDocPageData* pageData, int32_t action)
{
    (void)pageData;
    (void)action;
    return nullptr;
}

bool CMKDocEngine::canPageNext(CMKDocPageData*) { return true; }

bool CMKDocEngine::canPagePrevious(CMKDocPageData*) { return true; }

pf::CRect CMKDocEngine::getPageRect(int32_t, int32_t) { return {}; }

pf::CValue CMKDocEngine::hitTestObject(CMKDocPageData*, pf::CPoint) { return {}; }

std::optional<std::string> CMKDocEngine::createVideoDataFile(CMKDocPageData*, pf::CPoint) { return std::nullopt; }

pf::CRect CMKDocEngine::hitTestObjectBox(CMKDocPageData*, pf::CPoint) { return pf::NullRect(); }

std::shared_ptr<CMKAnnotationObjects> CMKDocEngine::getAnnObjectsfromPageNumber(int32_t, const pf::CRect&)
{
    return nullptr;
}

std::vector<int32_t> CMKDocEngine::getAnnotatedPageNumbers()
{
    return _annotation != nullptr ? _annotation->getAnnotatedPageNumbers() : std::vector<int32_t>();
}

int64_t CMKDocEngine::getReflowParaIndex(CMKDocPageData*) { return 0; }

int64_t CMKDocEngine::getReflowElemIndex(CMKDocPageData*) { return 0; }

bool CMKDocEngine::getPosfromPercent(float fraction, const pf::CValue& position)
{
    const uint32_t total = _nTotalPageNumber;
    if (total == 0)
        return false;
    // A fraction out of [0, 1] (or none at all) still lands on a page.
    const double scaled = static_cast<double>(fraction) * total;
    int64_t page = std::isfinite(scaled) && scaled > 0 ? static_cast<int64_t>(std::min<double>(scaled, total)) : 0;
    if (page == 0)
        page = 1;
    position.Set(u"page", pf::CValue::Integer(page));
    position.Set(u"percent", pf::CValue::Real(page == 1 ? 0.0 : static_cast<double>(page) / total));
    if (std::optional<std::u16string> title = getCatalogTextByPercent(fraction))
        position.Set(u"catalogInfo", pf::CValue::Text(std::move(*title)));
    return true;
}

bool CMKDocEngine::getPositionfromData(CMKDocPageData* pageData, const pf::CValue& position)
{
    const uint32_t total = _nTotalPageNumber;
    if (total == 0 || pageData == nullptr)
        return false;
    if (_flow != nullptr)
        position.Set(u"flowScale", pf::CValue::Real(_flow->dScale()));
    const int32_t page = pageData->nPageNumber();
    const double percent = page == 1 ? 0.0 : static_cast<double>(page) / total;
    position.Set(u"percent", pf::CValue::Real(percent));
    position.Set(u"page", pf::CValue::Integer(page));
    if (std::optional<std::u16string> title = getCatalogTextByPercent(static_cast<float>(percent)))
        position.Set(u"catalogInfo", pf::CValue::Text(std::move(*title)));
    return true;
}

void CMKDocEngine::gotoPosition(CMKDocPageData*, const pf::CValue&) {}

void CMKDocEngine::getPosfromPagesInfo(const pf::CValue&, const pf::CValue&) {}

std::optional<std::u16string> CMKDocEngine::getBookMarkContentfromPage(CMKDocPageData* pageData)
{
    if (pageData == nullptr || _nTotalPageNumber == 0)
        return std::nullopt;
    return getCatalogTextByPercent(static_cast<float>(pageData->nPageNumber()) / _nTotalPageNumber);
}

std::optional<std::u16string> CMKDocEngine::getCatalogTextByPercent(float fraction)
{
    const std::shared_ptr<CMKDocCatalog> catalog = getDocCatalog();
    return catalog != nullptr ? catalog->getCatalogTextByPercent(fraction) : std::nullopt;
}

std::optional<std::u16string> CMKDocEngine::getCatalogTextByNumber(int32_t page)
{
    const std::shared_ptr<CMKDocCatalog> catalog = getDocCatalog();
    return catalog != nullptr ? catalog->titleOfPage(page) : std::nullopt;
}

pf::CValue CMKDocEngine::getOutline()
{
    if (_docType == kMKDocTXT) {
        if (getDocCatalog() == nullptr)
            createDocCatalog();
        if (const std::shared_ptr<CMKDocCatalog> catalog = getDocCatalog(); catalog != nullptr) {
            if (catalog->didGeneratingCatalog()) {
                setEGenerateOutLine(kMKCatalogGenerated);
                catalog->setDelegate(this);
                catalog->getOutline();
            }
        }
    }
    const std::shared_ptr<CMKDocCatalog> catalog = getDocCatalog();
    return catalog != nullptr ? catalog->arrayOfCatalog() : pf::CValue::Array();
}

std::shared_ptr<CMKDocCatalog> CMKDocEngine::getDocCatalog() const
{
    const std::lock_guard<std::mutex> hold(m_catalogGuard);
    return _catalog;
}

void CMKDocEngine::setCatalog(std::shared_ptr<CMKDocCatalog> catalog)
{
    const std::lock_guard<std::mutex> hold(m_catalogGuard);
    _catalog = std::move(catalog);
}

void CMKDocEngine::performOutlineInBackground()
{
    // Counted before the thread exists, so that a close right after this
    // call waits for a thread that has not started yet.
    m_catalogThreads.fetch_add(1);
    auto request = std::make_shared<CatalogRequest>();
    {
        const std::lock_guard<std::mutex> hold(m_catalogRequestsGuard);
        // Requests their threads took or a close took back are done with.
        std::erase_if(m_catalogRequests, [](const std::shared_ptr<CatalogRequest>& kept) {
            return kept->state.load() != kCatalogRequestWaiting;
        });
        m_catalogRequests.push_back(request);
    }
    CCatalogThreads::Shared().Run(std::shared_ptr<const std::atomic<int>>(request, &request->state), [this, request] {
        // A close took the request back and counted the thread as ended:
        // the engine may be gone.
        int waiting = kCatalogRequestWaiting;
        if (!request->state.compare_exchange_strong(waiting, kCatalogRequestTaken))
            return;
        getOutlineInBackground();
        // The last touch of the engine: a close waiting on the count may
        // destroy it once the lock is free, and it cannot take the lock
        // before the signal is given.
        const std::lock_guard<std::mutex> hold(m_catalogEnded);
        m_catalogThreads.fetch_sub(1);
        m_catalogEndedSignal.notify_all();
    });
}

void CMKDocEngine::getOutlineInBackground()
{
    const std::lock_guard<std::mutex> build(m_catalogBuild);
    if (const std::shared_ptr<CMKDocCatalog> existing = getDocCatalog(); existing != nullptr)
        existing->generateCatalogBegin();
    setEGenerateOutLine(kMKCatalogGenerating);
    if (!m_closingCatalog.load())
        createDocCatalog();
    const std::shared_ptr<CMKDocCatalog> catalog = getDocCatalog();
    if (catalog != nullptr) {
        // A close that came between the begin above and now found the
        // catalog missing or raised its flag too early: raise it again.
        if (m_closingCatalog.load())
            catalog->generateCatalogEnd();
        catalog->setDelegate(this);
        catalog->getOutline();
    }
    if (CMKDocEngineDelegate* to = m_delegate.load())
        to->completedCatalog();
    if (catalog != nullptr)
        catalog->generateCatalogEnd();
    setEGenerateOutLine(kMKCatalogGenerated);
}

void CMKDocEngine::stopCatalogThreads()
{
    m_closingCatalog.store(true);
    if (const std::shared_ptr<CMKDocCatalog> catalog = getDocCatalog(); catalog != nullptr)
        catalog->generateCatalogEnd();
    // Threads that have not begun are not waited for: their requests are
    // taken back, and the close ends them as a stopped build would.
    bool tookBack = false;
    {
        const std::lock_guard<std::mutex> hold(m_catalogRequestsGuard);
        for (const std::shared_ptr<CatalogRequest>& request : m_catalogRequests) {
            int waiting = kCatalogRequestWaiting;
            if (request->state.compare_exchange_strong(waiting, kCatalogRequestTakenBack)) {
                m_catalogThreads.fetch_sub(1);
                tookBack = true;
            }
        }
        m_catalogRequests.clear();
    }
    if (tookBack) {
        CCatalogThreads::Shared().Withdraw();
        setEGenerateOutLine(kMKCatalogGenerated);
    }
    // A stopped catalog ends after the entry it is on: a close mostly hears
    // the thread end within moments, and polls only for one that is slow
    // to end.
    {
        std::unique_lock<std::mutex> hold(m_catalogEnded);
        m_catalogEndedSignal.wait_for(hold, std::chrono::milliseconds(kCatalogWaitMilliseconds),
                                      [this] { return m_catalogThreads.load() == 0; });
    }
    while (m_catalogThreads.load() > 0)
        pf::SleepFor(kCatalogPollSeconds);
    // The thread's last step holds this lock: once it is free the thread
    // touches the engine no more.
    {
        const std::lock_guard<std::mutex> ended(m_catalogEnded);
    }
    setCatalog(nullptr);
}

void CMKDocEngine::generatingProcess(float fraction)
{
    if (CMKDocEngineDelegate* to = m_delegate.load())
        to->generatingProcess(fraction);
}

void CMKDocEngine::completedCatalog()
{
    if (CMKDocEngineDelegate* to = m_delegate.load())
        to->completedCatalog();
}

bool CMKDocEngine::switchStrategy(CMKDocPageData* pageData)
{
    if (_fixed == nullptr || _flow == nullptr)
        return false;
    if (_currentStrategy != nullptr)
        _currentStrategy->switchStrategy(pageData);
    _currentStrategy = _currentStrategy == _fixed.get() ? static_cast<CMKDocStrategy*>(_flow.get()) : _fixed.get();
    return true;
}

void CMKDocEngine::setCurrentStrategy(int32_t kind)
{
    if (kind == kMKStrategyFixed && _fixed != nullptr)
        _currentStrategy = _fixed.get();
    else if (kind == kMKStrategyReflow && _flow != nullptr)
        _currentStrategy = _flow.get();
}

int32_t CMKDocEngine::getCurrentStrategy() const
{
    return _currentStrategy != nullptr && _currentStrategy == _fixed.get() ? kMKStrategyFixed : kMKStrategyReflow;
}

void CMKDocEngine::setCurrentPageScale(float scale)
{
    if (_currentStrategy != nullptr)
        _currentStrategy->setDScale(_currentStrategy->dScale() * scale);
}

void CMKDocEngine::setStrategyScale(float scale)
{
    if (_currentStrategy != nullptr)
        _currentStrategy->setDScale(scale);
}

void CMKDocEngine::setFlowScale(float scale)
{
    if (_flow != nullptr)
        _flow->setDScale(scale);
}

void CMKDocEngine::setFixedScale(float scale)
{
    if (_fixed != nullptr)
        _fixed->setDScale(scale);
}

std::shared_ptr<CMKPageTextObject> CMKDocEngine::mergeTextInfoWith(const std::shared_ptr<CMKPageTextObject>& a,
                                                                   const std::shared_ptr<CMKPageTextObject>& b)
{
    return mergeTextInfo(a, b);
}

std::shared_ptr<CMKPageTextObject> CMKDocEngine::mergeTextInfo(const std::shared_ptr<CMKPageTextObject>& a,
                                                               const std::shared_ptr<CMKPageTextObject>& b)
{
    return _currentStrategy != nullptr ? _currentStrategy->mergeTextInfo(a, b) : nullptr;
}

void CMKDocEngine::setDocZoomScale(CMKDocPageData* pageData)
{
    if (_currentStrategy != nullptr && _currentStrategy == _fixed.get())
        _currentStrategy->setDocZoomScale(pageData);
}

std::shared_ptr<CMKAnnotationObjects> CMKDocEngine::getAnnObjectsfromPage(CMKDocPageData* pageData)
{
    return _currentStrategy != nullptr ? _currentStrategy->getAnnObjectsfromPage(pageData) : nullptr;
}

std::shared_ptr<CMKPageTextObject> CMKDocEngine::hitTestByLine(CMKDocPageData* pageData, pf::CPoint start,
                                                               pf::CPoint end)
{
    return _currentStrategy != nullptr ? _currentStrategy->hitTestByLine(pageData, start, end) : nullptr;
}

std::shared_ptr<CMKPageTextObject> CMKDocEngine::selectTextFromPageStart(CMKDocPageData* pageData, pf::CPoint end)
{
    return _currentStrategy != nullptr ? _currentStrategy->selectTextFromPageStart(pageData, end) : nullptr;
}

std::shared_ptr<CMKPageTextObject> CMKDocEngine::selectTextToPageEnd(CMKDocPageData* pageData, pf::CPoint start)
{
    return _currentStrategy != nullptr ? _currentStrategy->selectTextToPageEnd(pageData, start) : nullptr;
}

std::shared_ptr<CMKPageTextObject> CMKDocEngine::getWordByPoint(CMKDocPageData* pageData, pf::CPoint point,
                                                                pf::CPoint* start, pf::CPoint* end, bool selectAll)
{
    return _currentStrategy != nullptr ? _currentStrategy->getWordByPoint(pageData, point, start, end, selectAll)
                                       : nullptr;
}

pf::CValue CMKDocEngine::getRectsfromPosition(const pf::CValue& position)
{
    return _currentStrategy != nullptr ? _currentStrategy->getRectsfromPosition(position) : pf::CValue();
}

void CMKDocEngine::searchingFor(const pf::CValue& search)
{
    if (_currentStrategy != nullptr)
        _currentStrategy->searchingFor(search);
}

pf::CPoint CMKDocEngine::logicalToDevicePoint(pf::CPoint point, const pf::CRect& viewRect, int32_t page)
{
    return _currentStrategy != nullptr ? _currentStrategy->logicalToDevicePoint(point, viewRect, page) : pf::CPoint();
}

pf::CRect CMKDocEngine::logicalToDeviceRect(const pf::CRect& rect, const pf::CRect& viewRect, int32_t page)
{
    return _currentStrategy != nullptr ? _currentStrategy->logicalToDeviceRect(rect, viewRect, page) : pf::CRect();
}

pf::CPoint CMKDocEngine::deviceToLogicalPoint(pf::CPoint point, const pf::CRect& viewRect, int32_t page)
{
    return _currentStrategy != nullptr ? _currentStrategy->deviceToLogicalPoint(point, viewRect, page) : pf::CPoint();
}

pf::CRect CMKDocEngine::deviceToLogicalRect(const pf::CRect& rect, const pf::CRect& viewRect, int32_t page)
{
    return _currentStrategy != nullptr ? _currentStrategy->deviceToLogicalRect(rect, viewRect, page) : pf::CRect();
}

void CMKDocEngine::loadAnnotation()
{
    if (_annotation != nullptr)
        _annotation->loadAnnotation();
}

int CMKDocEngine::saveAnnotation() { return _annotation != nullptr ? _annotation->saveAnnotation() : 0; }

void CMKDocEngine::updateAnnObject(const std::shared_ptr<CMKAnnotationObject>& object)
{
    if (_annotation != nullptr)
        _annotation->updateAnnObject(object);
}

std::shared_ptr<CMKPageTextObject>
CMKDocEngine::getContentTextforAnnObject(const std::shared_ptr<CMKAnnotationObject>& object)
{
    return _annotation != nullptr ? _annotation->getContentTextforAnnObject(object) : nullptr;
}

int CMKDocEngine::addAnnot(const std::shared_ptr<CMKAnnotationObject>& object)
{
    return _annotation != nullptr ? _annotation->addAnnot(object) : 0;
}

int CMKDocEngine::deleteAnnot(const std::shared_ptr<CMKAnnotationObject>& object)
{
    return _annotation != nullptr ? _annotation->deleteAnnot(object) : 0;
}

pf::CValue CMKDocEngine::getBookMark() const
{
    return _annotation != nullptr ? _annotation->getBookMark() : pf::CValue::Array();
}

int CMKDocEngine::updateBookMark(const pf::CValue& array)
{
    return _annotation != nullptr ? _annotation->updateBookMark(array) : 0;
}

int CMKDocEngine::addBookMark(const pf::CValue& dictionary)
{
    return _annotation != nullptr ? _annotation->addBookMark(dictionary) : 0;
}

int CMKDocEngine::updateBookMarkTitle(const std::u16string& title, size_t index)
{
    return _annotation != nullptr ? _annotation->updateBookMarkTitle(title, index) : 0;
}

int CMKDocEngine::deleteBookMark(size_t index)
{
    return _annotation != nullptr ? _annotation->deleteBookMark(index) : 0;
}

bool CMKDocEngine::hasBookMark(int64_t page, int64_t paraIndex, int64_t elemIndex) const
{
    if (_annotation == nullptr)
        return false;
    if (_docType == kMKDocVELM && getCurrentStrategy() == kMKStrategyFixed)
        return _annotation->hasBookMark(page);
    return _annotation->hasBookMark(page, paraIndex, elemIndex);
}

int CMKDocEngine::deleteBookMark(int64_t page, int64_t paraIndex, int64_t elemIndex)
{
    if (_annotation == nullptr)
        return 0;
    if (_docType == kMKDocVELM && getCurrentStrategy() == kMKStrategyFixed)
        return _annotation->deleteBookMarks(page);
    return _annotation->deleteBookMark(page, paraIndex, elemIndex);
}
