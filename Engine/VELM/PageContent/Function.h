// A function resource of the expression language: its arguments, local
// variables and expressions as bracket lists, kept as read until the
// expression code prepares them.
#pragma once

#include <vector>

#include "Engine/Base/BracketList.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/IdObject.h"

class CXEKFunction final : public CXEKIdObject {
public:
    ~CXEKFunction() override;
    int GetResourceKind() const override { return kXEKKindFunction; }
    // End hook: 5 without a collection; then the ID is registered.
    int FinishLoad(CXEKResourceCluster* collection);

    CWideString name;
    CBracketList* inOutArgs = nullptr;
    CBracketList* localVars = nullptr;
    std::vector<CBracketList*>* expression = nullptr;
};
