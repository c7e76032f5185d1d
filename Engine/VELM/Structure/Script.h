// A script resource: its language, the scripts it includes and its code.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/IdObject.h"

struct XEKScriptInclude {
    int32_t refID = 0;
};

class CXEKScript final : public CXEKIdObject {
public:
    ~CXEKScript() override;
    int GetResourceKind() const override { return kXEKKindScript; }
    // End hook: 1 without a collection; each include that names no script
    // of the part read before it is reported (1134); then the ID is
    // registered.
    int FinishLoad(CXEKResourceCluster* collection);

    int32_t languageType = 0;
    std::vector<XEKScriptInclude>* include = nullptr;
    CWideString code;
};
