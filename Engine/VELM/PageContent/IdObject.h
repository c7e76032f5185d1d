// A model object known by a unit ID: resources, graphic units, form
// controls and forms. Its ID becomes known to the document once its element
// has ended and its checks passed.
#pragma once

#include <cstdint>

#include "Engine/VELM/PageContent/Node.h"

class CXEKIdObject : public CXEKNode {
public:
    // Enters the ID in the document's table of unit IDs; a taken ID is
    // reported with 1171 and the first object keeps it. 0, also without a
    // context (an object read on its own has no table to join); 8 without
    // memory. The collection is the resource cluster that holds the object.
    int RegisterId(CXEKNode* collection);

    int32_t id = 0;
};
