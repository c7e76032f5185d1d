/*
 * Walks the book's outline depth first into nested dictionaries and, on the way, labels each
 * chapter that an entry targets with that entry's title. The title lookups by chapter or by
 * fraction read those labels, so the walk has to come before them. The book is borrowed: the
 * catalog must not be asked anything that reads it once the engine has released it.
 */
#include "Classes/Kit/Engines/EPUB/EPubCatalog.h"

#include "Classes/Kit/Core/DocEngineBuilder.h"
#include "Engine/EPUB/EPUBEngine.h"

#include <memory>

CMKEPubCatalog::CMKEPubCatalog(IEPKBook* book, int32_t chapterCount, pf::CValue percentDic)
    : _erkBook(book), m_percentDic(std::move(percentDic))
{
    _nTotalPageNumber = chapterCount;
}

pf::CValue CMKEPubCatalog::getOutline()
{
    if (_erkBook == nullptr)
        return {};
    if (arrayOfCatalog().Count() > 0)
        return arrayOfCatalog();
    // A walk that stored no entries is repeated by the next call, so titles left from it are
    // dropped first.
    clearTitles();
    IEPKOutline* root = _erkBook->GetOutlineRoot();
    IEPKOutlineElem* first = root != nullptr ? root->GetFirstEntry() : nullptr;
    if (first == nullptr)
        return {};
    pf::CValue entries = pf::CValue::Array();
    // The stop is looked at between top-level entries only; a subtree once begun is walked to its
    // end.
    for (IEPKOutlineElem* entry = first; entry != nullptr && !shouldStopOutline(); entry = root->GetNextEntry(entry)) {
        pf::CValue made = getOutlineFromNode(entry);
        if (!made.IsNull())
            entries.Append(std::move(made));
    }
    setArrayOfCatalog(entries);
    return entries;
}

pf::CValue CMKEPubCatalog::getOutlineFromNode(IEPKOutlineElem* entry, int depth)
{
    if (entry == nullptr)
        return {};
    pf::CValue dictionary = pf::CValue::Dictionary();
    auto title = std::make_shared<const std::u16string>(CMKDocEngineBuilder::WCharArrayToNSString(entry->GetTitle()));
    dictionary.Set(u"title", pf::CValue::Text(*title));
    dictionary.Set(u"hasChild", pf::CValue::Boolean(entry->HasChildren()));
    if (const EPKOutlineTarget* target = entry->GetTarget()) {
        dictionary.Set(u"chapter", pf::CValue::Integer(target->chapter));
        dictionary.Set(u"page", pf::CValue::Integer(target->page));
        if (target->anchor != nullptr)
            dictionary.Set(u"tag", pf::CValue::Text(CMKDocEngineBuilder::WCharArrayToNSString(target->anchor)));
        // Set before the children are walked, so a child that targets its parent's chapter has the
        // later word on the title.
        setTitle(target->chapter, title);
    }
    // Depths 0 to 63 are walked. At 63 the children are left out, while "hasChild" keeps what the
    // entry itself reports.
    IEPKOutlineElem* child = depth + 1 < kMaxDepth ? entry->GetFirstChild() : nullptr;
    if (child != nullptr) {
        dictionary.Set(u"hasChild", pf::CValue::Boolean(true));
        pf::CValue children = pf::CValue::Array();
        for (; child != nullptr; child = entry->GetNextChild(child)) {
            pf::CValue made = getOutlineFromNode(child, depth + 1);
            if (!made.IsNull())
                children.Append(std::move(made));
        }
        dictionary.Set(u"children", children);
    }
    return dictionary;
}

// Both ends of a share count, and the earlier chapter wins a tie. With shares 0.25, 0.25 and 0.5,
// the fraction 0.4 falls in chapter 2 (0.25 to 0.5) and 0.25 itself in chapter 1. A chapter
// without a size takes no share; a fraction that no share holds gives the last chapter.
int32_t CMKEPubCatalog::getChapterOfPercent(float percent) const
{
    if (_erkBook == nullptr)
        return 1;
    const int32_t count = _nTotalPageNumber;
    if (count < 1)
        return count;
    float sum = 0;
    for (int32_t i = 1; i <= count; ++i) {
        IEPKChapter* chapter = _erkBook->GetChapter(i);
        if (chapter == nullptr)
            continue;
        EPKChapterSizeInfo size;
        if (chapter->GetSizeInfo(&size) != EngineResult::kOk)
            continue;
        const float share = static_cast<float>(size.fraction);
        if (sum <= percent && percent <= static_cast<float>(sum + share))
            return i;
        sum = static_cast<float>(sum + share);
    }
    return count;
}

std::optional<std::u16string> CMKEPubCatalog::getCatalogTextByChapterIndex(int32_t chapter) const
{
    return titleOfPage(chapter);
}

std::optional<std::u16string> CMKEPubCatalog::getCatalogTextByPercent(float percent) const
{
    return titleOfPage(getChapterOfPercent(percent));
}
