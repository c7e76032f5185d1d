// A cluster of files kept in one folder of the package (embedded font
// programs, image files): its ID and the folder.
#pragma once

#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/IdObject.h"

class CXEKFileCluster : public CXEKIdObject {
public:
    // End hook: 5 without a collection; an empty folder is reported (1050);
    // then the ID is registered.
    int FinishLoad(CXEKResourceCluster* collection);

    CWideString baseLoc;
};

class CXEKMediaFile final : public CXEKFileCluster {
public:
    int GetResourceKind() const override { return kXEKKindImageFile; }
};
