#pragma once

#include <cstdint>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/PageContent/PageContent.h"

// The companion of a page block: its edits, each marking the block changed,
// and the writer of the PageBlock element.
class CXEKPageBlockElement final : public CXEKElement {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKPageBlock;
    static constexpr int kInsertBlockFailed = EngineResult::Location(kFile, 119);
    static constexpr int kInsertObjectFailed = EngineResult::Location(kFile, 135);
    static constexpr int kMoveNoList = EngineResult::Location(kFile, 147);
    static constexpr int kMoveOtherPage = EngineResult::Location(kFile, 158);
    static constexpr int kMoveInsertFailed = EngineResult::Location(kFile, 164);
    static constexpr int kWriteId = EngineResult::Location(kFile, 176);
    static constexpr int kWriteBoundary = EngineResult::Location(kFile, 180);
    static constexpr int kWriteFlag = EngineResult::Location(kFile, 190);
    static constexpr int kWriteLayout = EngineResult::Location(kFile, 206);
    static constexpr int kWriteAnchorName = EngineResult::Location(kFile, 221);
    static constexpr int kWriteCustomTag = EngineResult::Location(kFile, 230);
    static constexpr int kWriteObjectStart = EngineResult::Location(kFile, 237);
    static constexpr int kWriteObject = EngineResult::Location(kFile, 238);
    static constexpr int kWriteObjectEnd = EngineResult::Location(kFile, 239);
    static constexpr int kWriteBlockStart = EngineResult::Location(kFile, 244);
    static constexpr int kWriteBlock = EngineResult::Location(kFile, 245);
    static constexpr int kWriteBlockEnd = EngineResult::Location(kFile, 246);
    static constexpr int kAddObjectFailed = EngineResult::Location(kFile, 281);

    using CXEKElement::CXEKElement;

    // The block's ID and draw parameter are renumbered; the children join
    // with it.
    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;
    // 52 the block, 130 itself; others the block's.
    void* QueryInterface(int interfaceId);

    void SetBoundary(const CDoubleRect& rect);
    void SetReflowFlag(int32_t value);
    void SetLayout(int32_t value);
    // Null or empty removes the name. No change mark.
    void SetAnchorName(const wchar_t* name);
    // A new empty block or page object at the index (clamped to the child
    // count), the block's next unit ID; out the new child. 8 without memory.
    int InsertBlock(int index, CXEKPageBlock** out);
    int InsertPageObject(int index, CXEKPageObject** out);
    int AppendBlock(CXEKPageBlock** out) { return InsertBlock(GetChildCount(), out); }
    int AppendPageObject(CXEKPageObject** out) { return InsertPageObject(GetChildCount(), out); }
    // Destroys the child at the index: 5 when there is none.
    int DeleteChild(int index);
    // The child at from goes to to (counted once it is out): 5 for equal
    // or missing indices.
    int MoveChild(int from, int to);
    // Takes the child at sourceIndex out of the source block (any block of
    // the same page, this one too) and puts it at index here. 5 for a null
    // source or a missing child; blocks of two pages are refused.
    int MoveChildFrom(int index, CXEKPageBlock* source, int sourceIndex);
    // Appends the object and widens the boundary to it: 5 for null.
    int AddObject(CXEKPageObject* object);
    // In front of before when before is a page object of this block's own
    // list, else at the end.
    int InsertObject(CXEKPageObject* object, CXEKNode* before);
    // Takes out the child at the index, destroyed when release is set.
    int RemoveAt(int index, bool release);
    // The page object with the ID, at any depth: 0 when taken out (and
    // destroyed when release is set), 1 when none has it.
    int RemoveObjectByID(int32_t id, bool release);
    // Nested blocks are cleared and destroyed; page objects are only let go.
    void ClearChildren();
    // Boundaries become the boxes of their corners under the matrix; page
    // objects move with them. 0.
    int Transform(const CFloatMatrix& matrix);
    int EnsureChildList();
    // The attributes and children of the PageBlock element the caller has
    // opened: 5 without a writer.
    int Write(CXMLWriter* writer, int32_t profile, int32_t version);

private:
    CXEKPageBlock& Block() const { return *static_cast<CXEKPageBlock*>(m_owner); }
    int GetChildCount() const { return Block().GetChildCount(); }
    int InsertChild(int index, CXEKNode* child);
    // Marks the block changed and drops its layer's index.
    void Changed();
};
