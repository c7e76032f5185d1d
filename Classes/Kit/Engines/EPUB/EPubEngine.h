// The document engine of EPUB books. It owns one book of the EPUB engine,
// makes the book's only strategy (the reflow strategy CMKEPubPage) and its
// catalog, and translates between the kit's position dictionary and EPUB
// places: chapter, page within the chapter, flow position and percent. A
// pagination pass counts every chapter's pages on a second book instance on
// a background thread, for book-wide page numbers; clearing the settings'
// bEnablePagesBreak stops it at its next chapter, and the close waits for
// it.
//
// The page descriptors' page number is the chapter, and the inherited page
// count the chapter count.
#pragma once

#include "Classes/Kit/Core/DocEngine.h"
#include "Classes/Kit/Engines/EPUB/EPubPage.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class IEPKBook;

class CMKEPubEngine : public CMKDocEngine {
public:
    // How often a close looks whether the pass or the catalog has stopped.
    static constexpr double kPollSeconds = 0.2;
    // The one-entry results of the pass that are no list.
    static constexpr int64_t kBreakCancelled = -1002;
    static constexpr int64_t kBreakExists = -1003;

    CMKEPubEngine();
    ~CMKEPubEngine() override;

    int32_t openBookfromPath(const std::u16string& path) override;
    int32_t openBookfromPath(const std::u16string& path, const std::optional<std::u16string>& code) override;
    // The open routine: kMKOpened with the book and a new strategy for it
    // (the reading strategy when takesRenderLock), else kMKOpenFailed with
    // both null and, when status is given, the EPUB engine's code in it.
    int32_t openBookfromPath(const std::u16string& path, IEPKBook** book, std::shared_ptr<CMKEPubPage>* strategy,
                             bool takesRenderLock = true, int* status = nullptr);
    // Why the last open of the book failed: the EPUB engine's code, 0 after
    // an open that succeeded.
    int openStatus() const { return m_openStatus; }
    bool closeBook() override;

    void getDocInfo(const pf::CValue& dictionary) override;
    pf::CImage getCover() override;
    pf::CImage getPageImage(CMKDocPageData* pageData) override;
    std::shared_ptr<CMKDocPageData> getDocPageDatafrom(CMKDocPageData* pageData, int32_t action) override;
    bool canPageNext(CMKDocPageData* pageData) override;
    bool canPagePrevious(CMKDocPageData* pageData) override;
    pf::CSize getPageSizeToView(int32_t page, const pf::CRect& rect, int32_t fitType) override;
    int64_t getReflowParaIndex(CMKDocPageData* pageData) override;
    int64_t getReflowElemIndex(CMKDocPageData* pageData) override;

    bool getPosfromPercent(float fraction, const pf::CValue& position) override;
    bool getPositionfromData(CMKDocPageData* pageData, const pf::CValue& position) override;
    void gotoPosition(CMKDocPageData* pageData, const pf::CValue& position) override;
    void getPosfromPagesInfo(const pf::CValue& pages, const pf::CValue& position) override;
    // The index of the entry equal to value, else of the first greater one
    // (the count when all are smaller); 0 for an empty list.
    static size_t queryIndex(const std::vector<int64_t>& values, int64_t value);

    // The title of the page's own chapter.
    std::optional<std::u16string> getBookMarkContentfromPage(CMKDocPageData* pageData) override;

    void createDocCatalog() override;
    void cancelGenerateOutline() override;
    void cleanCacheData() override;

    // The pagination pass; runs on the caller's (background) thread.
    void getPagesBreak(const pf::CValue& pages) override;
    void cancelProcessPagesBreak() override;

    IEPKBook* book() const { return _erkBook; }
    CMKEPubPage* epubFlow() const { return static_cast<CMKEPubPage*>(_flow.get()); }

private:
    // Waits, polling, while the pass counts a chapter.
    void WaitForPass();
    // The pass over an open second book and its strategy; the list.
    std::vector<int64_t> CountPages(IEPKBook* book, CMKEPubPage* strategy);
    std::optional<std::u16string> ChapterTitle(int32_t chapter);
    // The delegate as the pass calls it; null once the close began.
    CMKDocEngineDelegate* PassDelegate();

    IEPKBook* _erkBook = nullptr;
    int m_openStatus = 0;
    // From the pass's start to its last step; the close waits for it.
    std::atomic<bool> m_passRunning{false};
    // Set when the close begins: a pass starting after it does nothing.
    std::atomic<bool> m_closing{false};
    // Orders the pass's reads of the delegate with the close's clearing.
    std::mutex m_passGuard;
};
