// What the two halves of the Res schema share: the cluster elements of the
// part and the resource elements inside them.
#pragma once

#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "Engine/VELM/Schemas/SchemaBuilders.h"

// A cluster element of the part, of the resource kind Kind, appended to its
// one list of clusters.
template <int Kind>
CXEKElementDesc* XEKResCluster(CXEKSchemaSet* set, const wchar_t* name, int32_t since = kXEKSince10)
{
    CXEKElementDesc* cluster = CXEKSchema::BindChild<CXEKResourceCluster>(
        XEKElement(set, name, kXEKUseRepeatable, since), &CXEKResourcePart::cluster);
    return CXEKSchema::StartHook<CXEKResourceCluster, CXEKResourcePart>(
        cluster, &CXEKResourceCluster::AttachToResAs<Kind>);
}

// A resource element of a cluster: appended to the cluster's list, it takes
// the cluster as parent when it starts and finishes with its own checks.
template <class Resource>
CXEKElementDesc* XEKResource(CXEKSchemaSet* set, const wchar_t* name, int occurs, int32_t since = kXEKSince10)
{
    using S = CXEKSchema;
    CXEKElementDesc* resource =
        S::BindChild<Resource>(XEKElement(set, name, occurs, since), &CXEKResourceCluster::items);
    S::StartHook<Resource, CXEKResourceCluster>(resource, &CXEKNode::SetParentChecked);
    return S::EndHook<Resource, CXEKResourceCluster>(resource, &Resource::FinishLoad);
}

// A graphic unit of a cluster: a resource with the graphic-unit group.
template <class Unit>
CXEKElementDesc* XEKResUnit(CXEKSchemaSet* set, const wchar_t* name, int occurs, int32_t since = kXEKSince10)
{
    return XEKAddGraphicUnitCommon<Unit>(set, XEKResource<Unit>(set, name, occurs, since));
}

// The clusters of graphic units, built beside the others.
CXEKElementDesc* XEKBuildResTexts(CXEKSchemaSet* set);
CXEKElementDesc* XEKBuildResPaths(CXEKSchemaSet* set);
CXEKElementDesc* XEKBuildResPatterns(CXEKSchemaSet* set);
CXEKElementDesc* XEKBuildResTables(CXEKSchemaSet* set);
CXEKElementDesc* XEKBuildResComposites(CXEKSchemaSet* set);
