/*
 * Answers title lookups from a map of pages and keeps the entry list beside it, both behind one
 * mutex that every accessor takes for itself. A lookup by fraction is first turned into a page
 * number and then goes the way of a lookup by page.
 */
#include "Classes/Kit/Engines/Base/DocCatalog.h"

#include <cmath>

CMKDocCatalog::CMKDocCatalog() : _arrayOfCatalog(pf::CValue::Array()) {}

pf::CValue CMKDocCatalog::getOutline()
{
    generateCatalogEnd();
    return arrayOfCatalog();
}

std::optional<std::u16string> CMKDocCatalog::getCatalogTextByPercent(float fraction) const
{
    // With 25 pages, 0.5 gives 12.5 and so page 12; a NaN fails the comparison below.
    const double page = std::trunc(static_cast<double>(fraction) * _nTotalPageNumber);
    // Out of the pages' range there is no title, and no integer to cast to.
    if (!(page >= 0) || page > INT32_MAX)
        return std::nullopt;
    // titleOfPage locks m_guard, which is not recursive, so it must not be held here.
    return titleOfPage(static_cast<int64_t>(page));
}

std::optional<std::u16string> CMKDocCatalog::titleOfPage(int64_t page) const
{
    const std::lock_guard<std::mutex> hold(m_guard);
    // Checked before narrowing: 4294967297 would otherwise wrap to page 1.
    if (page < INT32_MIN || page > INT32_MAX)
        return std::nullopt;
    const auto found = m_titles.find(static_cast<int32_t>(page));
    if (found == m_titles.end() || found->second == nullptr)
        return std::nullopt;
    return *found->second;
}

std::map<int32_t, std::u16string> CMKDocCatalog::titlesDictionary() const
{
    const std::lock_guard<std::mutex> hold(m_guard);
    std::map<int32_t, std::u16string> out;
    // A null title becomes an empty string here, while titleOfPage answers none.
    for (const auto& [page, title] : m_titles)
        out.emplace(page, title != nullptr ? *title : std::u16string());
    return out;
}

size_t CMKDocCatalog::titleCount() const
{
    const std::lock_guard<std::mutex> hold(m_guard);
    return m_titles.size();
}

pf::CValue CMKDocCatalog::arrayOfCatalog() const
{
    const std::lock_guard<std::mutex> hold(m_guard);
    return _arrayOfCatalog;
}

void CMKDocCatalog::setArrayOfCatalog(pf::CValue array)
{
    const std::lock_guard<std::mutex> hold(m_guard);
    _arrayOfCatalog = std::move(array);
}

void CMKDocCatalog::clearTitles()
{
    const std::lock_guard<std::mutex> hold(m_guard);
    m_titles.clear();
}

void CMKDocCatalog::setTitle(int32_t page, const std::shared_ptr<const std::u16string>& title)
{
    const std::lock_guard<std::mutex> hold(m_guard);
    // A later title for the same page replaces the earlier one.
    m_titles[page] = title;
}
