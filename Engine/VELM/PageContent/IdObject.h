// The base of every resource that carries a unit ID: colour spaces, drawing
// parameters, fonts, functions, scripts and every graphic unit. Once its
// element is read and checked, the object registers its ID with the
// resource part that holds it, so pages and other resources find it.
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
    virtual int GetResourceKind() const { return kXEKKindNone; }
    // Registers the ID with the resource part of the collection: 0 (a
    // duplicate ID is logged with 1171 and left unregistered); 5 without a
    // collection; a location code when the collection has no resource part.
    int RegisterId(CXEKResourceCluster* collection);

    int32_t id = 0;
};

// Writes a coded entry carrying an integer (the object's ID, mostly) to the
// log of the node's context; nothing without a context or while the log is
// off.
void XEKReportIndexed(const CXEKNode* node, int level, int code, int integer);
