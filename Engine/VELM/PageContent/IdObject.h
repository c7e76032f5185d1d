// A model object known by a unit ID: resources, graphic units, form
// controls and forms. Its ID becomes known once its element has ended and
// its checks passed: to the resource part that holds it, so pages and other
// resources find it by ID and kind, or else to the document.
#pragma once

#include <cstdint>

#include "Engine/VELM/PageContent/Node.h"

class CXEKResourceCluster;

// Resource kinds: the key of the per-kind ID tables of a resource part.
enum XEKResourceKind {
    kXEKKindNone = 0,
    kXEKKindColorSpace = 7,
    kXEKKindDrawParam = 8,
    kXEKKindFontFile = 9,
    kXEKKindFont = 10,
    kXEKKindScript = 11,
    kXEKKindFunction = 12,
    kXEKKindText = 13,
    kXEKKindPath = 14,
    kXEKKindImageFile = 15,
    kXEKKindImage = 16,
    kXEKKindAudio = 17,
    kXEKKindVideo = 18,
    kXEKKindComposite = 19,
    kXEKKindShading = 20,
    kXEKKindPattern = 24,
    kXEKKindFormControl = 25,
    kXEKKindTable = 26,
    kXEKKindCount = 28
};

class CXEKIdObject : public CXEKNode {
public:
    int GetTypeCode() const override { return 6; }
    virtual int GetResourceKind() const { return kXEKKindNone; }
    // Enters the ID in the ID tables of the resource part when the
    // collection is a cluster of one, else in the document's table of unit
    // IDs; a taken ID is reported with 1171 and the first object keeps it.
    // 0, also without a context (an object read on its own has no table to
    // join); 8 without memory.
    int RegisterId(CXEKNode* collection);

    int32_t id = 0;
};
