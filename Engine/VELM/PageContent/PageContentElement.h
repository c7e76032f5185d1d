#pragma once

#include <cstdint>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/PageContent/PageContent.h"

// The companion of a page content: its edits of the layer list, each
// marking the content changed.
class CXEKPageContentElement final : public CXEKElement {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKPageContent;
    static constexpr int kWriteLayerStart = EngineResult::Location(kFile, 118);
    static constexpr int kWriteLayer = EngineResult::Location(kFile, 119);
    static constexpr int kWriteLayerEnd = EngineResult::Location(kFile, 120);
    static constexpr int kEnsureBlockFailed = EngineResult::Location(kFile, 142);
    static constexpr int kInsertEnsureFailed = EngineResult::Location(kFile, 160);
    static constexpr int kMoveNoList = EngineResult::Location(kFile, 191);
    static constexpr int kApplyTypeEnsureFailed = EngineResult::Location(kFile, 206);
    static constexpr int kApplyTypeAddFailed = EngineResult::Location(kFile, 215);
    static constexpr int kApplyTypeAppendFailed = EngineResult::Location(kFile, 227);
    static constexpr int kApplyTypeBlockFailed = EngineResult::Location(kFile, 232);
    static constexpr int kApplyTypeNewAddFailed = EngineResult::Location(kFile, 233);
    static constexpr int kApplyAtEnsureFailed = EngineResult::Location(kFile, 247);
    static constexpr int kApplyAtAppendFailed = EngineResult::Location(kFile, 267);
    static constexpr int kApplyAtBlockFailed = EngineResult::Location(kFile, 271);
    static constexpr int kApplyAtAddFailed = EngineResult::Location(kFile, 272);

    using CXEKElement::CXEKElement;

    // The layers join first.
    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;
    // 109 itself, 29 the content; others the content's.
    void* QueryInterface(int interfaceId);

    // A content without a layer list gets one body layer with one block.
    int EnsureLayer();
    // A new body layer without blocks at the index (clamped).
    int InsertLayer(int index, CXEKLayer** out);
    int AppendLayer(CXEKLayer** out) { return InsertLayer(Content().GetLayerCount(), out); }
    int RemoveLayer(int index);
    int MoveLayer(int from, int to);
    // The object goes to the first layer of the type (made at the end when
    // none is), in front of before or at the end of its last block.
    int ApplyToLayerOfType(int type, CXEKPageObject* object, CXEKNode* before);
    // The object goes into the block with the ID of the layer at the index;
    // past the last layer, into a new layer.
    int ApplyToLayerAt(int index, int32_t blockId, CXEKPageObject* object, CXEKNode* before);
    // Every block and page object moves by the matrix.
    int ForEachLayerDo(const CFloatMatrix& matrix);
    // Takes the page object with the ID out of every block holding it.
    int ForEachLayerDo2(int32_t id, bool release);

private:
    CXEKPageContent& Content() const { return *static_cast<CXEKPageContent*>(m_owner); }
    int NewLayer(CXEKLayer** out);
    // A layer appended at the end (of the type, unless negative) with one
    // block, which takes the object in front of before; codes name the
    // caller's places of the three steps.
    struct NewLayerPlaces {
        int append;
        int block;
        int add;
    };
    int AddToNewLayer(int type, CXEKPageObject* object, CXEKNode* before, const NewLayerPlaces& places);
};
