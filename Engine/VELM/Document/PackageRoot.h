// The package root part "/__main.xml": the format version, physical model and
// profile of the package, and one entry per document with the paths of its
// root and security parts, its metadata and its revision track.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/Node.h"

class CXEKDocInfo;

// One DocRevision of a revision track.
struct XEKRevisionPair {
    int32_t physicalSeqNumber = 0;
    int32_t revisionNumber = 0;
};

class CXEKDocRevision final : public CXEKNode {
public:
    ~CXEKDocRevision() override;
    int GetTypeCode() const override { return 18; }
    // End hook: a location code for a track without pairs or with a number
    // below 1.
    int FinishLoad();

    std::vector<XEKRevisionPair>* docRevision = nullptr;
};

class CXEKPackageRoot;

class CXEKDocEntry final : public CXEKNode {
public:
    ~CXEKDocEntry() override;
    int GetTypeCode() const override { return 19; }
    // End hook: the part paths become absolute, and the entry takes the last
    // revision track read before it; the root's other pending tracks are
    // destroyed. Always 0.
    int FinishLoad(CXEKPackageRoot* root);

    CWideString secDescription;
    CWideString docRoot;
    CXEKDocInfo* docInfo = nullptr;
    CXEKDocRevision* revision = nullptr;
};

class CXEKPackageRoot final : public CXEKNode {
public:
    ~CXEKPackageRoot() override;
    int GetTypeCode() const override { return 20; }

    int32_t version = 0x102;
    int32_t physicalModel = 1;
    int32_t subsetType = 16;
    // Revision tracks read but not yet taken by the DocBody that follows.
    std::vector<CXEKDocRevision*>* revisionTrack = nullptr;
    std::vector<CXEKDocEntry*>* docBody = nullptr;
};
