// The table of contents of an open book: the tree of catalog entries the
// reading screen shows, and for every page the title of the entry the page
// lies under, so that positions, progress and search hits carry a chapter
// title. Catalogs are built on a catalog thread of their engine while the
// main thread reads titles: the titles and the entry list are kept under a
// lock, and the stop request is an atomic flag read between entries.
//
// A catalog entry is a dictionary: "title", "hasChild", "children", "page",
// and per format "xpos" and "ypos" (VELM) or "chapter" and "tag" (EPUB).
#pragma once

#include "Classes/Kit/Engines/Base/DocEngine.h"
#include "Platform/Foundation/Value.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class CMKDocCatalog {
public:
    CMKDocCatalog();
    virtual ~CMKDocCatalog() = default;
    CMKDocCatalog(const CMKDocCatalog&) = delete;
    CMKDocCatalog& operator=(const CMKDocCatalog&) = delete;

    // Builds the entries (formats override); the base has none to build: it
    // raises its stop flag and answers the (empty) entry list.
    virtual pf::CValue getOutline();
    // The title of the page trunc(fraction x page count); none for a page
    // without one.
    std::optional<std::u16string> getCatalogTextByPercent(float fraction) const;
    // The title that covers a page.
    std::optional<std::u16string> titleOfPage(int64_t page) const;
    // Page number to title, as far as the build has come.
    std::map<int32_t, std::u16string> titlesDictionary() const;
    size_t titleCount() const;

    void generateCatalogBegin() { m_shouldStopOutline.store(false); }
    void generateCatalogEnd() { m_shouldStopOutline.store(true); }
    bool shouldStopOutline() const { return m_shouldStopOutline.load(); }
    // A catalog kept from an earlier build.
    virtual bool didGeneratingCatalog() { return false; }

    // The top-level entries in book order (an array, empty before a build).
    pf::CValue arrayOfCatalog() const;
    CMKDocCatalogDelegate* delegate() const { return m_delegate.load(); }
    void setDelegate(CMKDocCatalogDelegate* v) { m_delegate.store(v); }
    int32_t totalPageNumber() const { return _nTotalPageNumber; }

protected:
    void setArrayOfCatalog(pf::CValue array);
    void clearTitles();
    // One title object serves every page under its entry, so a long title
    // over many pages is held once.
    void setTitle(int32_t page, const std::shared_ptr<const std::u16string>& title);

    int32_t _nTotalPageNumber = 0;

private:
    mutable std::mutex m_guard;
    pf::CValue _arrayOfCatalog;
    std::map<int32_t, std::shared_ptr<const std::u16string>> m_titles;
    std::atomic<bool> m_shouldStopOutline{false};
    std::atomic<CMKDocCatalogDelegate*> m_delegate{nullptr};
};
