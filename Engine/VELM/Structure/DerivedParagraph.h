// A paragraph of a book without a story part: the structure document walks
// the text of the fixed pages and makes each paragraph of the runs it meets,
// each run remembered with its page and the box it takes there, so reflow,
// hit tests and export treat it as they treat a paragraph of the story.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "Engine/Base/DoubleRect.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Structure/IXEKReflowParagraph.h"

class CXEKDerivedParagraph final : public IXEKReflowParagraph {
public:
    struct Record {
        CXEKHtmlItem* item = nullptr; // owned by the item list
        int32_t pageID = 0;
        CDoubleRect box;
    };

    CXEKDerivedParagraph() = default;
    ~CXEKDerivedParagraph() override { FreeItems(); }
    CXEKDerivedParagraph(const CXEKDerivedParagraph&) = delete;
    CXEKDerivedParagraph& operator=(const CXEKDerivedParagraph&) = delete;

    // Takes the item (null adds nothing) with the page and box it came from.
    // 0, or 8 without memory (the item is then destroyed).
    int AddRun(CXEKHtmlItem* item, int32_t pageID, const CDoubleRect& box);
    // Ends the last run's line and counts the text again.
    void Finish();
    // The page ID of every run.
    void CollectIds(std::set<int32_t>& ids) const;
    const std::vector<Record>& GetRecords() const { return m_records; }

    // Built while the page text is walked: nothing to do.
    void BuildItems(CXEKPageHolder*, int) override {}
    XEKHtmlItemList* GetItems() override { return m_items; }
    int FreeItems() override;
    int32_t GetTotalLength() const override { return m_totalLength; }
    bool FirstFragmentOnPage(int32_t pageID) const override { return HasFragmentOnPage(pageID); }
    bool HasFragmentOnPage(int32_t pageID) const override;
    bool OffsetAtPoint(int32_t pageID, double x, double y, double* distance, int32_t* offset) const override;
    bool PieceHitAt(int, int32_t, int32_t, const CDoubleVector&, int32_t*) override { return false; }
    bool OffsetOfPage(int32_t pageID, int32_t* offset) const override;
    int PointOfOffset(uint32_t offset, int32_t* pageID, CDoubleVector* point) const override;
    int PieceActionAt(CXEKPageHolder*, uint32_t, int32_t*, int) override { return 3; }
    // Runs made from the page text keep no way back to their objects.
    bool GetElementOfObject(CXEKPageHolder*, int32_t, const __EK_GREFELEMPOS&, int32_t*) override { return false; }
    int GetElementPoint(CXEKPageHolder*, uint32_t, int32_t*, __EK_GREFELEMPOS*) override
    {
        return EngineResult::kNotSupported;
    }
    bool EndsWithBreak() const override { return false; }
    CXEKNode* PieceAtOffset(uint32_t) const override { return nullptr; }

private:
    XEKHtmlItemList* m_items = nullptr;
    std::vector<Record> m_records;
    int32_t m_totalLength = 0;
};
