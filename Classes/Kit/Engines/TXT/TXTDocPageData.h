// The page descriptor of a plain-text page: the page's byte range in the
// file and, once laid out, the page itself. Its page number is the start
// offset too.
#pragma once

#include "Classes/Kit/Core/DocPageData.h"
#include "Classes/Kit/Engines/TXT/TXTPage.h"

#include <cstdint>
#include <memory>

class CMKTXTDocPageData : public CMKDocPageData {
public:
    CMKTXTDocPageData() = default;

    // A copy of source: the base fields and, from a TXT descriptor, the
    // offsets and the page (shared, not copied).
    static std::shared_ptr<CMKTXTDocPageData> initWithPageData(const CMKDocPageData* source)
    {
        auto copy = std::make_shared<CMKTXTDocPageData>(CZero{});
        copy->copyDatafrom(source);
        return copy;
    }
    void copyDatafrom(const CMKDocPageData* source) override
    {
        CMKDocPageData::copyDatafrom(source);
        const auto* txt = dynamic_cast<const CMKTXTDocPageData*>(source);
        m_startOffset = txt != nullptr ? txt->m_startOffset : 0;
        m_currentOffset = txt != nullptr ? txt->m_currentOffset : 0;
        m_pageTextData = txt != nullptr ? txt->m_pageTextData : nullptr;
    }

    // First byte of the page.
    int32_t startOffset() const { return m_startOffset; }
    void setStartOffset(int32_t v) { m_startOffset = v; }
    // First byte after the page; equal to startOffset before a layout.
    int32_t currentOffset() const { return m_currentOffset; }
    void setCurrentOffset(int32_t v) { m_currentOffset = v; }
    const std::shared_ptr<CMKTXTPage>& pageTextData() const { return m_pageTextData; }
    void setPageTextData(std::shared_ptr<CMKTXTPage> v) { m_pageTextData = std::move(v); }

    explicit CMKTXTDocPageData(CZero zero) : CMKDocPageData(zero) {}

private:
    int32_t m_startOffset = 0;
    int32_t m_currentOffset = 0;
    std::shared_ptr<CMKTXTPage> m_pageTextData;
};
