// CEPKChapter: one spine entry of an open book. It lays its chapter out in
// batches as far as a request needs, keeps a record per laid-out page (what
// the layout placed there) and builds a page's VELM page only when the page
// is asked for. Released pages stay built in a small cache, so turning back
// and forth does not build them again.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "Engine/EPUB/Book/BookHostImpl.h"
#include "Engine/EPUB/Book/IEPKBook.h"
#include "Engine/VELM/Document/Page.h"

class CEPKBook;
class CXEKLayer;
class CXEKPage;
class CXEKResourceSetElement;

struct EPKPageRecord {
    std::vector<EPKPlacedItem> items;
    CXEKPage* page = nullptr;
    CXEKLayer* layer = nullptr;
    CXEKResourceSetElement* resources = nullptr;
    bool released = true;
    int stamp = 0;
};

class CEPKChapter final : public IEPKChapter {
public:
    CEPKChapter(CEPKBook* book, int number);
    ~CEPKChapter() override;
    CEPKChapter(const CEPKChapter&) = delete;
    CEPKChapter& operator=(const CEPKChapter&) = delete;

    int GetNumber() override { return m_number; }
    CXEKPage* GetPage(int n, EPKPageInfo* info) override;
    CXEKPage* GetPageAtPosition(const __EKFLOWPOSITION* position, EPKPageInfo* info) override;
    CXEKPage* GetPageAtLink(const wchar_t* link, EPKPageInfo* info) override;
    CXEKPage* GetPageAtPercent(double fraction, EPKPageInfo* info) override;
    void ReleasePage(IXEKPage* page) override;
    void ReleaseLayout(int keepParsed) override;
    int GetSizeInfo(EPKChapterSizeInfo* out) override;
    int GetLinkPosition(const wchar_t* link, EPKLinkPosition* out) override;
    int CountPages(int* count) override;
    int LayOutAll(int* count) override;

    // For the host and the book (under the book lock).
    EPKDisplayStore& DisplayStore() { return m_store; }
    // Page records up to n (false for n below 1).
    bool EnsurePages(int n);
    EPKPageRecord* Record(int n);
    // (Under the book lock when the host or the book asks.)
    std::wstring PlacedText(int n) override;
    int RecordCount() const { return static_cast<int>(m_pages.size()); }
    void SetSize(int size) { m_size = size; }
    int Size() const { return m_size; }
    const double* PageBox() const { return m_pageBox; }
    // Lets go of the layout and every page, also pages handed out.
    void ReleaseChapterLayout();
    // The layout state: 0 not prepared, 1 partly laid out, 2 whole.
    int State() const { return m_state; }
    int LaidOutCount() const { return m_laidOut; }
    size_t CachedPages() const { return m_cache.size(); }

private:
    static constexpr int kNotPrepared = 0;
    static constexpr int kPartial = 1;
    static constexpr int kComplete = 2;

    int Prepare();
    void Continue(int stopPage, int itemLimit);
    CXEKPage* FindPageAtPosition(const __EKFLOWPOSITION& position, EPKPageInfo* info, int* status);
    int ResolveLinkPosition(const wchar_t* link, __EKFLOWPOSITION& position);
    CXEKPage* MakePage(int n);
    void TrimCache(unsigned size);
    void FreeVelmPage(EPKPageRecord& record);
    void FreePage(CXEKPage* page);
    void Fill(EPKPageInfo* info, int status, const __EKFLOWPOSITION* position, int page);
    CXEKPage* Fail(EPKPageInfo* info, int status);

    CEPKBook* m_book;
    int m_number;
    int m_size = 0;
    int m_useCounter = 0;
    int m_state = kNotPrepared;
    int m_laidOut = 0;
    std::vector<std::unique_ptr<EPKPageRecord>> m_pages;
    double m_pageBox[4] = {0, 0, 0, 0};
    EPKDisplayStore m_store;
    std::list<EPKPageRecord*> m_cache;
    // Pages handed out when the layout was let go; each is freed when the
    // kit gives it back.
    std::vector<CXEKPage*> m_orphans;
};
