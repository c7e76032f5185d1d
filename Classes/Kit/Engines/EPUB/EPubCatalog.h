// The table of contents of an EPUB book: the book's outline walked into the
// kit's entry dictionaries ("title", "hasChild", "children", and for an
// entry with a target "chapter", "page" and "tag"), and each chapter
// labelled with the title of the last entry that targets it, for the
// chapter titles of positions and search hits. Keys of the title map are
// chapter numbers here, not pages.
#pragma once

#include "Classes/Kit/Engines/Base/DocCatalog.h"

#include <cstdint>
#include <optional>
#include <string>

class IEPKBook;
class IEPKOutlineElem;

class CMKEPubCatalog : public CMKDocCatalog {
public:
    // Deeper entries are left out: every level is a frame of the walk.
    static constexpr int kMaxDepth = 64;

    // The book is borrowed; percentDic is the strategy's cumulative percent
    // table, kept for the catalog's life.
    CMKEPubCatalog(IEPKBook* book, int32_t chapterCount, pf::CValue percentDic);

    // Built once; a later call answers the same array. No value without a
    // book or an outline with entries.
    pf::CValue getOutline() override;
    // The entry of one outline entry and its children; no value for none.
    pf::CValue getOutlineFromNode(IEPKOutlineElem* entry, int depth = 0);
    // The chapter whose share of the book holds the fraction: the chapters'
    // shares are laid end to end from 0.
    int32_t getChapterOfPercent(float percent) const;
    std::optional<std::u16string> getCatalogTextByChapterIndex(int32_t chapter) const;
    std::optional<std::u16string> getCatalogTextByPercent(float percent) const;

    const pf::CValue& percentDic() const { return m_percentDic; }
    void setPercentDic(pf::CValue v) { m_percentDic = std::move(v); }

private:
    IEPKBook* _erkBook;
    pf::CValue m_percentDic;
};
