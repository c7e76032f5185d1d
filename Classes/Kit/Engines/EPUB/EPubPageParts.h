// What the EPUB strategy's files share: the hold of the kit's locks and a
// page of a chapter given back when its holder goes.
#pragma once

#include "Classes/Kit/Core/Lock.h"
#include "Classes/Kit/Engines/EPUB/EPubPage.h"
#include "Engine/EPUB/EPUBEngine.h"
#include "Engine/VELM/VELMEngine.h"

#include <memory>

// The render lock (when asked for) and then the EPUB lock, each skipped when
// the calling thread holds it already; given back in reverse order.
class CMKEPubPage::CHold {
public:
    explicit CHold(bool render);
    ~CHold();
    CHold(const CHold&) = delete;
    CHold& operator=(const CHold&) = delete;

private:
    std::shared_ptr<CMKLock> m_locks;
    bool m_render = false;
    bool m_epub = false;
};

class CMKEPubHeldPage {
public:
    enum EAtPosition { kAtPosition };
    enum EAtLink { kAtLink };

    // Page n of chapter c (-1 the last); the record, when given, is
    // cleared first and filled by the lookup.
    CMKEPubHeldPage(IEPKBook* book, int32_t c, int32_t n, EPKPageInfo* info)
        : m_chapter(book != nullptr ? book->GetChapter(c) : nullptr)
    {
        if (info != nullptr)
            *info = EPKPageInfo();
        if (m_chapter != nullptr)
            m_page = m_chapter->GetPage(n, info);
    }
    // The page holding a flow position of the chapter.
    CMKEPubHeldPage(IEPKChapter* chapter, EAtPosition, const __EKFLOWPOSITION& flow, EPKPageInfo* info)
        : m_chapter(chapter)
    {
        *info = EPKPageInfo();
        if (m_chapter != nullptr)
            m_page = m_chapter->GetPageAtPosition(&flow, info);
    }
    // The page holding an anchor of the chapter.
    CMKEPubHeldPage(IEPKChapter* chapter, EAtLink, const wchar_t* anchor, EPKPageInfo* info) : m_chapter(chapter)
    {
        *info = EPKPageInfo();
        if (m_chapter != nullptr)
            m_page = m_chapter->GetPageAtLink(anchor, info);
    }
    ~CMKEPubHeldPage()
    {
        if (m_page != nullptr)
            m_chapter->ReleasePage(m_page);
    }
    CMKEPubHeldPage(const CMKEPubHeldPage&) = delete;
    CMKEPubHeldPage& operator=(const CMKEPubHeldPage&) = delete;

    IXEKPage* get() const { return m_page; }
    IXEKPage* operator->() const { return m_page; }
    explicit operator bool() const { return m_page != nullptr; }

private:
    IEPKChapter* m_chapter;
    IXEKPage* m_page = nullptr;
};
