/*
 * Frees the objects a composite unit owns and, at the end of its load, registers its ID, which
 * needs a collection.
 */
#include "Engine/VELM/PageContent/CompositeUnit.h"

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Document/ResourcePart.h"

CXEKCompositeUnit::~CXEKCompositeUnit()
{
    delete thumbnail;
    delete substitution;
    delete mask;
    delete content;
}

int CXEKCompositeUnit::FinishLoad(CXEKResourceCluster* collection)
{
    if (collection == nullptr)
        return EngineResult::kInvalidArgument;
    return RegisterId(collection);
}
