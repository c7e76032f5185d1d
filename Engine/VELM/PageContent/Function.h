// A function resource of the expression language: its arguments, local
// variables and expressions as bracket lists, kept as read until the
// expression code prepares them.
#pragma once

#include <cstddef>
#include <vector>

#include "Engine/Base/BracketList.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/IdObject.h"

// Drawing code (shadings) runs a Function over arrays of samples: one
// array per in/out argument, results written back in place. The class stays
// open so drawing tests can stand in a Function of their own.
class CXEKFunction : public CXEKIdObject {
public:
    ~CXEKFunction() override;
    int GetResourceKind() const override { return kXEKKindFunction; }
    // End hook: 5 without a collection; then the ID is registered.
    int FinishLoad(CXEKResourceCluster* collection);
    // The number of InOutArgs: the outputs a caller reads back.
    virtual int GetInOutArgCount() const;
    // Runs the Function once over count samples; channels[i] is the array
    // bound to argument i + 1 and holds its results afterwards. 0 or a
    // status code; a Function that cannot run answers 1 and leaves the
    // arrays as they were.
    virtual int RunOverArrays(double* const* channels, int channelCount, size_t count);

    CWideString name;
    CBracketList* inOutArgs = nullptr;
    CBracketList* localVars = nullptr;
    std::vector<CBracketList*>* expression = nullptr;
};
