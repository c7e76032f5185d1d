// A stand-in for the reading kit behind the public classes (OrviaKitScene,
// OrviaKitDoc), for tests of the application's screens: opens answer as
// scripted, the scene may have no view, the catalog and pagination report
// on threads of their own as the kit's engines do, and searches answer as
// many hits as asked. Install it with OrviaKitDoubleScope.
//
// Every call is recorded by name, in order, so a test can tell what the
// application asked. Header only: the support library does not link the kit.
#pragma once

#include "Classes/Kit/Scene/OrviaKitBackend.h"
#include "Platform/Views/View.h"
#include "Platform/Views/ViewController.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct OrviaKitDoubleScript {
    // The open's answer: 0 opened, 1 failed, 2 password needed, 4 no
    // engine; a password other than `password` answers 1.
    int32_t openResult = 0;
    std::u16string password;
    // Runs as a document opens (the library's scan reading a book), with
    // its path: a test does there what may happen meanwhile.
    std::function<void(const std::u16string&)> onDocOpen;
    // A book protected by the empty password: without one the open answers
    // 2, with "" it opens, with any other text it fails.
    bool emptyPassword = false;
    // 4 from makeScene itself (no scene could be made).
    bool noScene = false;
    // An opened scene without a container view.
    bool withoutView = false;
    int32_t pageCount = 100;
    bool reflow = false;
    // The catalog entries (titles) and the progress steps reported.
    std::vector<std::u16string> catalogTitles;
    int catalogSteps = 4;
    // Pagination: the list answered, or a marker (-1001, -1002); with
    // pageBreakExists the application is asked and -1003 follows a YES.
    std::vector<int64_t> pagesBreak;
    float pagesScale = 1.0f;
    int pagesSteps = 4;
    // While it holds true a started pass waits before its first step (a
    // cancel still ends it), so a test can act during a pagination.
    std::shared_ptr<std::atomic<bool>> pagesHold;
    // Hits per search call, and calls until the end is reached.
    int searchHits = 300;
    int searchCalls = 1;
    // The cover and information of the book.
    std::u16string title = u"Double", author = u"Orvia", publisher = u"Kit";
    // The document's own cover (none without one; the size asked for when
    // ownCoverSize is empty), its colour, and whether a first page renders.
    bool hasOwnCover = true;
    pf::CSize ownCoverSize{};
    pf::CColor255 ownCoverColor{0, 0, 0, 255};
    bool rendersPage = true;
    // For the reading controls: the catalog answered as given (any value,
    // hostile ones too; null answers catalogTitles), keys merged into every
    // current position (a "catalogInfo", or keys of the wrong kind), and
    // the bookmarks the book starts with.
    pf::CValue catalog;
    pf::CValue positionExtras;
    pf::CValue bookmarks;
    // The edit menu: the selected text (none without a selection) and the
    // kit's answer for any action asked about. A search step may instead
    // answer the hits given, as they stand (hostile ones too).
    std::optional<std::u16string> selectText;
    bool canPerform = true;
    pf::CValue searchAnswer;
    // The page rectangle (crops type 0) and the content rectangle (type 1)
    // of every page; type 2 answers the page too.
    pf::CRect pageRect = pf::MakeRect(0, 0, 600, 800);
    pf::CRect contentRect = pf::MakeRect(0, 0, 600, 800);
};

class OrviaKitDoubleScene : public IOrviaKitSceneBackend {
public:
    explicit OrviaKitDoubleScene(OrviaKitDoubleScript script, std::u16string path, int32_t type);
    ~OrviaKitDoubleScene() override;

    int32_t open() override;
    int32_t openwithKey(const std::u16string& password) override;
    bool releaseScene() override;
    std::shared_ptr<pf::CView> getView() const override { return m_view; }
    void setSceneToPublicDelegate(const std::shared_ptr<CMKSceneToPublicDelegate>& delegate) override;
    void setResponder(const std::shared_ptr<pf::CViewController>&) override { Record("setResponder"); }
    void searchingFor(const pf::CValue& search) override;
    void stopSearching() override { Record("stopSearching"); }
    void gotoPosition(const pf::CValue& position) override;
    void highlightPosition(const pf::CValue&) override { Record("highlightPosition"); }
    void getCurrentPosition(const pf::CValue& position) override;
    void getPosfromPercent(float percent, const pf::CValue& position) override;
    void getPosfromPagesInfo(const pf::CValue& pages, const pf::CValue& position) override;
    pf::CValue getCatalogArray() override;
    void startGenerateCatalog() override;
    void cancelGenerateCatalog() override;
    void deleteCatalog() override { Record("deleteCatalog"); }
    void startProcessPagesBreak() override;
    void cancelProcessPagesBreak() override;
    pf::CValue getBookMarks() const override { return m_bookmarks; }
    bool addBookMark() override;
    void deleteBookMark(int32_t index) override;
    int updateBookMarkTitle(const std::u16string& title, int32_t index) override;
    std::optional<pf::CData> getExtentionData() override { return std::nullopt; }
    bool canSwitchStrategy() const override { return m_script.reflow; }
    // A book that can switch changes between fixed (0) and reflow (1).
    void switchStrategy() override
    {
        Record("switchStrategy");
        if (m_script.reflow && m_type != 2 && m_type != 3)
            m_strategy = m_strategy == 0 ? 1 : 0;
    }
    int32_t getDocStrategy() override { return m_strategy; }
    void setDocStrategy(int32_t strategy) override;
    void setCropsInfo(const OrviaKitCropsInfo* info) override
    {
        Record("setCropsInfo");
        if (info)
            m_crops = *info;
    }
    // The crops handed over last (none before any).
    const std::optional<OrviaKitCropsInfo>& Crops() const { return m_crops; }
    pf::CRect getPageRect(int32_t page, int32_t cropsType) override;
    pf::CImage getPageImage(int32_t page, pf::CSize size) override;
    void cleanViews() override { Record("cleanViews"); }
    void updateViews() override { Record("updateViews"); }
    void updateViewWithoutDrawing() override { Record("updateViewWithoutDrawing"); }
    // A plain screen stands for the kit's annotation list (VELM and PDF).
    std::shared_ptr<pf::CViewController> getAnnotationViewController() override
    {
        Record("getAnnotationViewController");
        return m_type == 0 || m_type == 1 ? std::make_shared<pf::CViewController>() : nullptr;
    }

    bool canPerformAction(const std::string& action) override
    {
        Record("canPerformAction " + action);
        return m_script.canPerform;
    }
    // The kit's own items; share and search are the application's.
    bool performMenuAction(const std::string& action) override
    {
        Record("performMenuAction " + action);
        return action != "selectShareItem:" && action != "selectSearchItem:";
    }
    std::optional<std::u16string> getSelectText() override
    {
        Record("getSelectText");
        return m_script.selectText;
    }

    std::vector<std::string> Calls() const;
    int32_t Page() const { return m_page; }
    bool Released() const { return m_released; }
    // Waits for the catalog and pagination threads started so far.
    void JoinThreads();
    // Whether a catalog or pagination thread is still at work (one may wait
    // for the main thread to answer it).
    bool ThreadsBusy() const { return m_busyThreads.load() > 0; }

private:
    void Record(std::string call) const;
    std::shared_ptr<CMKSceneToPublicDelegate> Delegate() const;

    OrviaKitDoubleScript m_script;
    std::u16string m_path;
    int32_t m_type;
    std::shared_ptr<pf::CView> m_view;
    int32_t m_page = 1;
    int32_t m_strategy = 0;
    std::optional<OrviaKitCropsInfo> m_crops;
    int m_searchCalls = 0;
    bool m_released = false;
    pf::CValue m_bookmarks = pf::CValue::Array();
    mutable std::mutex m_guard;
    mutable std::vector<std::string> m_calls;
    std::weak_ptr<CMKSceneToPublicDelegate> m_delegate;
    std::atomic<bool> m_cancelCatalog{false};
    std::atomic<bool> m_cancelPages{false};
    std::vector<std::thread> m_threads;
    std::atomic<int> m_busyThreads{0};
    // Counts a thread as busy for its whole run.
    struct CBusy {
        explicit CBusy(std::atomic<int>& count) : m_count(count) {}
        ~CBusy() { --m_count; }
        std::atomic<int>& m_count;
    };
};

class OrviaKitDoubleDoc : public IOrviaKitDocBackend {
public:
    explicit OrviaKitDoubleDoc(OrviaKitDoubleScript script) : m_script(std::move(script)) {}
    int32_t open(const std::u16string& path, const std::optional<std::u16string>& password, int32_t type) override;
    void close() override { m_open = false; }
    pf::CImage getCover(bool rendered, pf::CSize size) override;
    std::shared_ptr<OrviaKitDocInfo> getDocInfo() override;

private:
    OrviaKitDoubleScript m_script;
    bool m_open = false;
};

class OrviaKitDouble : public IOrviaKitBackend {
public:
    OrviaKitDoubleScript script;

    std::shared_ptr<IOrviaKitSceneBackend> makeScene(const std::u16string& path, int32_t type) override;
    bool pushScene(const std::shared_ptr<IOrviaKitSceneBackend>& scene) override;
    void removeScene(const IOrviaKitSceneBackend* scene) override;
    std::shared_ptr<IOrviaKitDocBackend> makeDoc() override;

    // The scenes made so far, and the ones pushed and not yet removed.
    std::vector<std::shared_ptr<OrviaKitDoubleScene>> made;
    std::vector<std::shared_ptr<IOrviaKitSceneBackend>> stack;
};

// Installs a double for the scope, then restores the kit's own backend.
class OrviaKitDoubleScope {
public:
    OrviaKitDoubleScope() : double_(std::make_shared<OrviaKitDouble>()) { SetOrviaKitBackend(double_); }
    ~OrviaKitDoubleScope() { SetOrviaKitBackend(nullptr); }
    OrviaKitDoubleScope(const OrviaKitDoubleScope&) = delete;
    OrviaKitDoubleScope& operator=(const OrviaKitDoubleScope&) = delete;
    OrviaKitDouble& Double() { return *double_; }

private:
    std::shared_ptr<OrviaKitDouble> double_;
};

// ---- the double's answers ----

inline OrviaKitDoubleScene::OrviaKitDoubleScene(OrviaKitDoubleScript script, std::u16string path, int32_t type)
    : m_script(std::move(script)), m_path(std::move(path)), m_type(type)
{
    // TXT and EPUB books have only a reflow strategy.
    if (type == 2 || type == 3)
        m_strategy = 1;
    if (m_script.bookmarks.Kind() == pf::EValueKind::kArray)
        m_bookmarks = m_script.bookmarks.Copy();
}

inline OrviaKitDoubleScene::~OrviaKitDoubleScene()
{
    m_cancelCatalog = true;
    m_cancelPages = true;
    JoinThreads();
}

inline void OrviaKitDoubleScene::Record(std::string call) const
{
    const std::lock_guard<std::mutex> hold(m_guard);
    m_calls.push_back(std::move(call));
}

inline std::vector<std::string> OrviaKitDoubleScene::Calls() const
{
    const std::lock_guard<std::mutex> hold(m_guard);
    return m_calls;
}

inline std::shared_ptr<CMKSceneToPublicDelegate> OrviaKitDoubleScene::Delegate() const
{
    const std::lock_guard<std::mutex> hold(m_guard);
    return m_delegate.lock();
}

inline void OrviaKitDoubleScene::JoinThreads()
{
    for (std::thread& t : m_threads) {
        if (t.joinable())
            t.join();
    }
    m_threads.clear();
}

inline int32_t OrviaKitDoubleScene::open()
{
    Record("open");
    if (m_script.openResult == 0 && (!m_script.password.empty() || m_script.emptyPassword))
        return 2;
    if (m_script.openResult == 0 && !m_script.withoutView)
        m_view = pf::CView::Create(pf::MakeRect(0, 0, 320, 480));
    return m_script.openResult;
}

inline int32_t OrviaKitDoubleScene::openwithKey(const std::u16string& password)
{
    Record("openwithKey");
    if (m_script.openResult != 0)
        return m_script.openResult;
    if ((!m_script.password.empty() || m_script.emptyPassword) && password != m_script.password)
        return 1;
    if (!m_script.withoutView)
        m_view = pf::CView::Create(pf::MakeRect(0, 0, 320, 480));
    return 0;
}

inline bool OrviaKitDoubleScene::releaseScene()
{
    Record("releaseScene");
    m_cancelCatalog = true;
    m_cancelPages = true;
    JoinThreads();
    m_released = true;
    m_view.reset();
    return true;
}

inline void OrviaKitDoubleScene::setSceneToPublicDelegate(const std::shared_ptr<CMKSceneToPublicDelegate>& delegate)
{
    Record("setSceneToPublicDelegate");
    const std::lock_guard<std::mutex> hold(m_guard);
    m_delegate = delegate;
}

inline void OrviaKitDoubleScene::searchingFor(const pf::CValue& search)
{
    Record("searchingFor");
    if (search.Kind() != pf::EValueKind::kDictionary)
        return;
    const std::u16string text = search.Get(u"title").AsText();
    if (!m_script.searchAnswer.IsNull()) {
        ++m_searchCalls;
        search.Set(u"searchResultsArray", m_script.searchAnswer);
        search.Set(u"isEnd", pf::CValue::Boolean(m_searchCalls >= m_script.searchCalls));
        return;
    }
    pf::CValue hits = pf::CValue::Array();
    const int64_t from = search.Get(u"page").AsInteger();
    for (int n = 0; n < m_script.searchHits; ++n) {
        pf::CValue hit = pf::CValue::Dictionary();
        hit.Set(u"contentText", pf::CValue::Text(u"..." + text + u"..."));
        hit.Set(u"matchbegin", pf::CValue::Integer(3));
        hit.Set(u"matchlength", pf::CValue::Integer(static_cast<int64_t>(text.size())));
        hit.Set(u"page", pf::CValue::Integer(std::clamp<int64_t>(from + n / 10, 1, m_script.pageCount)));
        hits.Append(hit);
    }
    ++m_searchCalls;
    search.Set(u"searchResultsArray", hits);
    search.Set(u"page", pf::CValue::Integer(std::clamp<int64_t>(from + 1, 1, m_script.pageCount)));
    search.Set(u"isEnd", pf::CValue::Boolean(m_searchCalls >= m_script.searchCalls));
}

inline void OrviaKitDoubleScene::gotoPosition(const pf::CValue& position)
{
    Record("gotoPosition");
    if (position.Kind() != pf::EValueKind::kDictionary)
        return;
    const pf::CValue page = position.Get(u"page");
    if (!page.IsNull())
        m_page = static_cast<int32_t>(std::clamp<int64_t>(page.AsInteger(), 1, m_script.pageCount));
}

inline void OrviaKitDoubleScene::getCurrentPosition(const pf::CValue& position)
{
    Record("getCurrentPosition");
    if (position.Kind() != pf::EValueKind::kDictionary)
        return;
    position.Set(u"page", pf::CValue::Integer(m_page));
    position.Set(u"percent", pf::CValue::Real(m_page == 1 ? 0.0 : double(m_page) / m_script.pageCount));
    position.Set(u"totalNumber", pf::CValue::Integer(m_script.pageCount));
    bool marked = false;
    for (size_t i = 0; i < m_bookmarks.Count(); ++i)
        marked = marked || m_bookmarks.At(i).Get(u"pageNo").AsInteger() == m_page;
    position.Set(u"hasBookMark", pf::CValue::Boolean(marked));
    if (const pf::CDictionary* extras = m_script.positionExtras.DictionaryEntries())
        for (const auto& [key, value] : *extras)
            position.Set(key, value);
}

inline void OrviaKitDoubleScene::getPosfromPercent(float percent, const pf::CValue& position)
{
    Record("getPosfromPercent");
    const double scaled = double(percent) * m_script.pageCount;
    const int64_t page = std::isfinite(scaled) ? std::clamp<int64_t>(int64_t(scaled), 1, m_script.pageCount) : 1;
    position.Set(u"page", pf::CValue::Integer(page));
    // PDF and fixed-layout VELM books know their page count.
    if (m_type == 1 || (m_type == 0 && m_strategy == 0))
        position.Set(u"totalNumber", pf::CValue::Integer(m_script.pageCount));
}

inline void OrviaKitDoubleScene::getPosfromPagesInfo(const pf::CValue& pages, const pf::CValue& position)
{
    Record("getPosfromPagesInfo");
    position.Set(u"currentPageNumber", pf::CValue::Integer(m_page));
    position.Set(u"totalNumber", pf::CValue::Integer(static_cast<int64_t>(pages.Count())));
}

inline pf::CValue OrviaKitDoubleScene::getCatalogArray()
{
    Record("getCatalogArray");
    if (!m_script.catalog.IsNull())
        return m_script.catalog;
    pf::CValue entries = pf::CValue::Array();
    for (size_t i = 0; i < m_script.catalogTitles.size(); ++i) {
        pf::CValue entry = pf::CValue::Dictionary();
        entry.Set(u"title", pf::CValue::Text(m_script.catalogTitles[i]));
        entry.Set(u"hasChild", pf::CValue::Boolean(false));
        entry.Set(u"page", pf::CValue::Integer(static_cast<int64_t>(i) + 1));
        entries.Append(entry);
    }
    return entries;
}

inline void OrviaKitDoubleScene::startGenerateCatalog()
{
    Record("startGenerateCatalog");
    m_cancelCatalog = false;
    auto delegate = Delegate();
    const int steps = m_script.catalogSteps;
    ++m_busyThreads;
    m_threads.emplace_back([this, delegate, steps] {
        const CBusy busy(m_busyThreads);
        if (!delegate)
            return;
        for (int n = 1; n <= steps && !m_cancelCatalog; ++n)
            delegate->processingCatalog(float(n) / float(steps));
        if (!m_cancelCatalog)
            delegate->completedCatalog();
    });
}

inline void OrviaKitDoubleScene::cancelGenerateCatalog()
{
    Record("cancelGenerateCatalog");
    m_cancelCatalog = true;
}

inline void OrviaKitDoubleScene::startProcessPagesBreak()
{
    Record("startProcessPagesBreak");
    m_cancelPages = false;
    auto delegate = Delegate();
    ++m_busyThreads;
    m_threads.emplace_back([this, delegate] {
        const CBusy busy(m_busyThreads);
        if (!delegate)
            return;
        // As the kit's passes: the application is asked first, and a pass
        // starts only when it keeps no list for the scale.
        if (delegate->isPageBreakExists(m_script.pagesScale)) {
            delegate->savePagesBreakInfo({-1003});
            return;
        }
        delegate->startingProcessPages();
        while (m_script.pagesHold && m_script.pagesHold->load() && !m_cancelPages)
            std::this_thread::yield();
        for (int n = 1; n <= m_script.pagesSteps; ++n) {
            if (m_cancelPages) {
                delegate->savePagesBreakInfo({-1002});
                return;
            }
            delegate->processingPages(float(n) / float(m_script.pagesSteps));
        }
        delegate->savePagesBreakInfo(m_script.pagesBreak);
    });
}

inline void OrviaKitDoubleScene::cancelProcessPagesBreak()
{
    Record("cancelProcessPagesBreak");
    m_cancelPages = true;
}

inline bool OrviaKitDoubleScene::addBookMark()
{
    Record("addBookMark");
    pf::CValue record = pf::CValue::Dictionary();
    record.Set(u"pageNo", pf::CValue::Integer(m_page));
    record.Set(u"title", pf::CValue::Text(u""));
    record.Set(u"paraIndex", pf::CValue::Integer(0));
    record.Set(u"elemIndex", pf::CValue::Integer(0));
    m_bookmarks.Append(record);
    return true;
}

inline void OrviaKitDoubleScene::deleteBookMark(int32_t index)
{
    Record("deleteBookMark");
    pf::CValue kept = pf::CValue::Array();
    for (size_t i = 0; i < m_bookmarks.Count(); ++i) {
        const bool here = index == -1 && m_bookmarks.At(i).Get(u"pageNo").AsInteger() == m_page;
        if (!here && int64_t(i) != index)
            kept.Append(m_bookmarks.At(i));
    }
    m_bookmarks = kept;
}

inline int OrviaKitDoubleScene::updateBookMarkTitle(const std::u16string& title, int32_t index)
{
    Record("updateBookMarkTitle");
    if (index < 0 || size_t(index) >= m_bookmarks.Count())
        return 0;
    m_bookmarks.At(size_t(index)).Set(u"title", pf::CValue::Text(title));
    return 1;
}

inline void OrviaKitDoubleScene::setDocStrategy(int32_t strategy)
{
    Record("setDocStrategy");
    if (m_type == 2 || m_type == 3)
        return;
    if (strategy == 1 && m_script.reflow)
        m_strategy = 1;
    else if (strategy == 0)
        m_strategy = 0;
}

inline pf::CRect OrviaKitDoubleScene::getPageRect(int32_t page, int32_t cropsType)
{
    Record("getPageRect " + std::to_string(cropsType));
    if (page < 1 || page > m_script.pageCount)
        return pf::CRect{};
    return cropsType == 1 ? m_script.contentRect : m_script.pageRect;
}

inline pf::CImage OrviaKitDoubleScene::getPageImage(int32_t page, pf::CSize size)
{
    Record("getPageImage");
    if (page < 1 || page > m_script.pageCount || !(size.width >= 1 && size.height >= 1))
        return {};
    const int w = int(std::min<double>(size.width, 2048)), h = int(std::min<double>(size.height, 2048));
    auto* pixels = new uint8_t[size_t(w) * size_t(h) * 4];
    std::fill(pixels, pixels + size_t(w) * size_t(h) * 4, uint8_t(0xFF));
    return pf::CImage::Adopt(pixels, w, h, w * 4, pf::EPixelFormat::kOpaqueXRGB, 1, [](uint8_t* p) { delete[] p; });
}

inline int32_t OrviaKitDoubleDoc::open(const std::u16string& path, const std::optional<std::u16string>& password,
                                       int32_t)
{
    if (m_script.onDocOpen)
        m_script.onDocOpen(path);
    if (m_script.openResult != 0)
        return m_script.openResult;
    if ((!m_script.password.empty() || m_script.emptyPassword) && !password)
        return 2;
    if ((!m_script.password.empty() || m_script.emptyPassword) && password && *password != m_script.password)
        return 1;
    m_open = true;
    return 0;
}

inline pf::CImage OrviaKitDoubleDoc::getCover(bool rendered, pf::CSize size)
{
    if (!m_open || (rendered ? !m_script.rendersPage : !m_script.hasOwnCover))
        return {};
    const bool own = !rendered && m_script.ownCoverSize.width > 0 && m_script.ownCoverSize.height > 0;
    if (own)
        size = m_script.ownCoverSize;
    if (!(size.width >= 1 && size.height >= 1))
        return {};
    const int w = int(std::min<double>(size.width, 1024)), h = int(std::min<double>(size.height, 1024));
    auto* pixels = new uint8_t[size_t(w) * size_t(h) * 4]();
    if (!rendered) {
        // Premultiplied ARGB words: a see-through colour is all zeros.
        const pf::CColor255 c = m_script.ownCoverColor;
        const uint32_t word = (uint32_t(c.alpha) << 24) | (uint32_t(c.red * c.alpha / 255) << 16) |
                              (uint32_t(c.green * c.alpha / 255) << 8) | uint32_t(c.blue * c.alpha / 255);
        std::fill(reinterpret_cast<uint32_t*>(pixels), reinterpret_cast<uint32_t*>(pixels) + size_t(w) * size_t(h),
                  word);
        return pf::CImage::Adopt(pixels, w, h, w * 4, pf::EPixelFormat::kPremultipliedARGB, 1,
                                 [](uint8_t* p) { delete[] p; });
    }
    return pf::CImage::Adopt(pixels, w, h, w * 4, pf::EPixelFormat::kOpaqueXRGB, 1, [](uint8_t* p) { delete[] p; });
}

inline std::shared_ptr<OrviaKitDocInfo> OrviaKitDoubleDoc::getDocInfo()
{
    if (!m_open)
        return nullptr;
    auto info = std::make_shared<OrviaKitDocInfo>();
    info->setTitle(m_script.title);
    info->setAuthor(m_script.author);
    info->setPublisher(m_script.publisher);
    info->setNumber(static_cast<uint32_t>(m_script.pageCount));
    return info;
}

inline std::shared_ptr<IOrviaKitSceneBackend> OrviaKitDouble::makeScene(const std::u16string& path, int32_t type)
{
    if (script.noScene)
        return nullptr;
    auto scene = std::make_shared<OrviaKitDoubleScene>(script, path, type);
    made.push_back(scene);
    return scene;
}

inline bool OrviaKitDouble::pushScene(const std::shared_ptr<IOrviaKitSceneBackend>& scene)
{
    stack.push_back(scene);
    return true;
}

inline void OrviaKitDouble::removeScene(const IOrviaKitSceneBackend* scene)
{
    std::erase_if(stack, [scene](const std::shared_ptr<IOrviaKitSceneBackend>& s) { return s.get() == scene; });
}

inline std::shared_ptr<IOrviaKitDocBackend> OrviaKitDouble::makeDoc()
{
    return std::make_shared<OrviaKitDoubleDoc>(script);
}
