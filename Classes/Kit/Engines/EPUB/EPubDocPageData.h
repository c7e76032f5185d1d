// The page descriptor of an EPUB page: the inherited page number is the
// chapter (from 1), beside it the page within the chapter (from 1) and the
// flow position of the page's first content in the chapter.
#pragma once

#include "Classes/Kit/Core/DocPageData.h"
#include "Engine/EPUB/EPUBEngine.h"

#include <cstdint>
#include <memory>

class CMKEPubDocPageData : public CMKDocPageData {
public:
    CMKEPubDocPageData() = default;
    // A copy of source as CMKDocPageData::initWithPageData makes one, with
    // the page within the chapter and the flow position; a null source
    // gives page 0 at {0, 0}.
    static std::shared_ptr<CMKEPubDocPageData> initWithPageData(const CMKDocPageData* source)
    {
        auto made = std::shared_ptr<CMKEPubDocPageData>(new CMKEPubDocPageData(CZero{}));
        made->copyDatafrom(source);
        return made;
    }

    int32_t nPageNumberOfChapter() const { return m_nPageNumberOfChapter; }
    void setNPageNumberOfChapter(int32_t v) { m_nPageNumberOfChapter = v; }
    const __EKFLOWPOSITION& flowPos() const { return m_flowPos; }
    void setFlowPos(const __EKFLOWPOSITION& v) { m_flowPos = v; }

    void copyDatafrom(const CMKDocPageData* source) override
    {
        CMKDocPageData::copyDatafrom(source);
        if (const auto* epub = dynamic_cast<const CMKEPubDocPageData*>(source)) {
            m_nPageNumberOfChapter = epub->m_nPageNumberOfChapter;
            m_flowPos = epub->m_flowPos;
        } else if (source == nullptr) {
            m_nPageNumberOfChapter = 0;
            m_flowPos = {};
        }
    }

private:
    explicit CMKEPubDocPageData(CZero zero) : CMKDocPageData(zero) {}

    int32_t m_nPageNumberOfChapter = 1;
    __EKFLOWPOSITION m_flowPos{};
};
