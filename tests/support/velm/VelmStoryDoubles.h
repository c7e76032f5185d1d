// A story item of the caller's making for paragraph and fragment tests: the
// text runs it stands for (one reflow item each), its box on the page, and
// the answers of its hit and action queries.
#pragma once

#include <string>
#include <vector>

#include "Engine/VELM/Structure/StoryObject.h"

class StoryTextDouble final : public CXEKStoryObjectBase {
public:
    StoryTextDouble(std::vector<std::wstring> runs, const CDoubleRect& box, int32_t objectID = 0)
        : runs(std::move(runs)), box(box), objectID(objectID)
    {
    }

    int GetKind() const override { return kXEKStoryPiece; }
    void CollectItems(XEKHtmlItemList& list, CXEKPage*, CXEKPageHolder*, int, XEKStoryPositions* positions) override
    {
        for (size_t n = 0; n < runs.size(); ++n) {
            auto* item = new CXEKHtmlText(runs[n].c_str(), 0, 0);
            item->style = style;
            list.push_back(item);
            if (positions != nullptr)
                positions->push_back({objectID, static_cast<int32_t>(n), 0});
        }
    }
    CDoubleRect GetBox() const override { return box; }
    bool ContainsCharacter(int32_t character) const override { return character == shows; }
    bool HitAt(int, const CDoubleVector&, int32_t* offset) override
    {
        *offset = hitOffset;
        return hits;
    }
    int ActAt(CXEKPage* page, int, int32_t offset, int) override
    {
        actedOn = page;
        actedAt = offset;
        return acts;
    }

    std::vector<std::wstring> runs;
    CDoubleRect box;
    int32_t objectID = 0;
    CXEKPieceStyle* style = nullptr;
    int32_t shows = -1;
    bool hits = false;
    int32_t hitOffset = 0;
    int acts = 1;
    CXEKPage* actedOn = nullptr;
    int32_t actedAt = -1;
};
