// Audio and video units: a media part with its title, icon or poster, and
// the size the unit takes on the page.
#pragma once

#include <cstdint>

#include "Engine/Base/WideString.h"
#include "Engine/VELM/Document/Outline.h"
#include "Engine/VELM/Document/PartRef.h"
#include "Engine/VELM/PageContent/GraphicUnit.h"

class CXEKAudioUnit final : public CXEKGraphicUnit {
public:
    // The media file and the face picture join the unit's tree and context.
    int SetParent(CXEKNode* parent) override { return XEKSetParentEmbedding(this, parent, {&customFace, &file}); }
    int GetResourceKind() const override { return kXEKKindAudio; }
    // End hook: 1 without a collection; unit sizes that are not positive
    // become 1.0 (1240); 1241 without a file; then the ID is registered.
    int FinishLoad(CXEKResourceCluster* collection);

    CWideString type;
    int32_t iconType = 1;
    CWideString title;
    CXEKPartRef customFace;
    double unitWidth = 1.0;
    double unitHeight = 1.0;
    CXEKPartRef file;
};

struct XEKPosterRecord {
    int32_t image = 0;
    bool local = true;
};

struct XEKVideoRecord {
    XEKVideoRecord() = default;
    ~XEKVideoRecord();
    XEKVideoRecord(const XEKVideoRecord&) = delete;
    XEKVideoRecord& operator=(const XEKVideoRecord&) = delete;

    CWideString* bs = nullptr;
    int32_t bcs = 0;
    XEKColorEntry* bc = nullptr;
};

class CXEKVideoUnit final : public CXEKGraphicUnit {
public:
    int SetParent(CXEKNode* parent) override { return XEKSetParentEmbedding(this, parent, {&file}); }
    ~CXEKVideoUnit() override;
    int GetResourceKind() const override { return kXEKKindVideo; }
    // End hook: 1 without a collection; 1101 for a poster that names no
    // image and is not local; unit sizes that are not positive become 1.0
    // (1102); negative pixel sizes become 0 (1103); 1104 without a file;
    // then the ID is registered.
    int FinishLoad(CXEKResourceCluster* collection);

    CWideString type;
    CWideString title;
    int32_t width = 0;
    int32_t height = 0;
    double unitWidth = 1.0;
    double unitHeight = 1.0;
    int32_t rotate = 0;
    CXEKPartRef file;
    XEKPosterRecord* poster = nullptr;
    XEKVideoRecord* border = nullptr;
};
