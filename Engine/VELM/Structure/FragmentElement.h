// The companion of a story fragment: the edits of its child list and the
// writing of its element.
#pragma once

#include <cstdint>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Structure/IXEKFragment.h"
#include "Engine/VELM/Structure/Story.h"

class CXEKPageHolder;
class CXEKPageStoryLink;
class CXMLWriter;

class CXEKFragmentElement final : public CXEKElement, public IXEKFragmentEditor {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKStoryFragment;
    static constexpr int kInsertPiece = EngineResult::Location(kFile, 59);
    static constexpr int kInsertMarker = EngineResult::Location(kFile, 83);
    static constexpr int kInsertRuby = EngineResult::Location(kFile, 101);
    static constexpr int kMoveWithoutChildren = EngineResult::Location(kFile, 114);
    static constexpr int kMoveOtherPage = EngineResult::Location(kFile, 126);
    static constexpr int kMoveInsert = EngineResult::Location(kFile, 131);
    static constexpr int kWriteName = EngineResult::Location(kFile, 191);
    static constexpr int kNoPageID = EngineResult::Location(kFile, 194);
    static constexpr int kWritePageID = EngineResult::Location(kFile, 195);
    static constexpr int kPieceStart = EngineResult::Location(kFile, 209);
    static constexpr int kPieceContent = EngineResult::Location(kFile, 210);
    static constexpr int kPieceEnd = EngineResult::Location(kFile, 211);
    static constexpr int kMarkerStart = EngineResult::Location(kFile, 216);
    static constexpr int kMarkerContent = EngineResult::Location(kFile, 217);
    static constexpr int kMarkerEnd = EngineResult::Location(kFile, 218);
    static constexpr int kRubyStart = EngineResult::Location(kFile, 225);
    static constexpr int kRubyContent = EngineResult::Location(kFile, 226);
    static constexpr int kRubyEnd = EngineResult::Location(kFile, 227);

    using CXEKElement::CXEKElement;

    void* QueryInterface(int interfaceId) override;
    void SetName(const wchar_t* name) override;
    void SetPageID(int32_t id) override;
    int InsertPiece(int index, CXEKNode** out) override;
    int InsertMarker(int index, CXEKNode** out) override;
    int InsertRubyGroup(int index, CXEKNode** out) override;
    int MoveChild(int from, int to) override;
    int MoveChildFrom(int index, IXEKFragment* other, int n) override;
    int RemoveChild(int n) override { return RemoveChild(n, true); }

    // 1 without children, 5 for a bad index; a destroyed piece leaves the
    // story link table of its page first.
    int RemoveChild(int n, bool destroy);
    // Inserts before index, appending past the end: 0, or 8 without memory.
    int InsertChild(int index, CXEKNode* child);
    // The attributes and children of the Fragment element the caller has
    // opened; ruby groups only from version 1.2 on.
    int Write(CXMLWriter* writer, int32_t profile, int32_t version);

    // The page holder of the operation under way, through which edits reach
    // the story link table of the fragment's page; none skips that step.
    void SetPageHolder(CXEKPageHolder* pages) { m_pages = pages; }

private:
    CXEKFragment& Fragment() const { return *static_cast<CXEKFragment*>(m_owner); }
    int InsertNew(int index, CXEKNode* child, int failure, CXEKNode** out);
    // The story link table the fragment's page already has, or null.
    CXEKPageStoryLink* StoryLinkOfPage() const;

    CXEKPageHolder* m_pages = nullptr;
};
