#pragma once

#include <cstdint>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/PageContent/PageContent.h"

// The companion of a layer: its edits of the block list, each marking the
// layer changed and dropping its index, and the writer of the Layer element.
class CXEKLayerElement final : public CXEKElement {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKLayer;
    static constexpr int kTransformFailed = EngineResult::Location(kFile, 67);
    static constexpr int kEnsureListFailed = EngineResult::Location(kFile, 98);
    static constexpr int kWriteAnnotation = EngineResult::Location(kFile, 120);
    static constexpr int kWriteForm = EngineResult::Location(kFile, 124);
    static constexpr int kWriteForeground = EngineResult::Location(kFile, 127);
    static constexpr int kWriteCustomType = EngineResult::Location(kFile, 131);
    static constexpr int kWriteBackground = EngineResult::Location(kFile, 134);
    static constexpr int kWriteDrawParam = EngineResult::Location(kFile, 142);
    static constexpr int kWriteLayout = EngineResult::Location(kFile, 152);
    static constexpr int kWriteCustomTag = EngineResult::Location(kFile, 165);
    static constexpr int kWriteBlockStart = EngineResult::Location(kFile, 174);
    static constexpr int kWriteBlock = EngineResult::Location(kFile, 175);
    static constexpr int kWriteBlockEnd = EngineResult::Location(kFile, 176);
    static constexpr int kMoveNoList = EngineResult::Location(kFile, 226);
    static constexpr int kAddEnsureFailed = EngineResult::Location(kFile, 251);

    using CXEKElement::CXEKElement;

    // The draw parameter is renumbered; the blocks join with the layer.
    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;
    // 125 itself, 47 the layer; others the layer's.
    void* QueryInterface(int interfaceId);

    void SetType(int32_t value);
    // A new empty block at the index (clamped), the next unit ID. 8 without
    // memory.
    int InsertBlock(int index, CXEKPageBlock** out);
    int AppendBlock(CXEKPageBlock** out) { return InsertBlock(Layer().GetBlockCount(), out); }
    int DeleteBlock(int index);
    int MoveBlock(int from, int to);
    // A layer without a block gets its first one (with an empty child list).
    int EnsureBlock();
    // The object goes in front of before in the block that holds before;
    // else to the end of the last block, made when the layer has none.
    int AddObject(CXEKPageObject* object, CXEKNode* before);
    // Takes the page object with the ID out of every block.
    int RemoveObject(int32_t id, bool release);
    void ClearBlocks();
    int Transform(const CFloatMatrix& matrix);
    // The attributes and blocks of the Layer element the caller has opened.
    int Write(CXMLWriter* writer, int32_t profile, int32_t version);

private:
    CXEKLayer& Layer() const { return *static_cast<CXEKLayer*>(m_owner); }
    void Changed();
};
