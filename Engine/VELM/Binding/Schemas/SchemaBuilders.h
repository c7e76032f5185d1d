// The builders of the part schemas and shared groups; each runs under the
// schema build lock and answers the new root (or group element).
#pragma once

#include "Engine/VELM/Binding/Schema.h"
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"

class CXEKActions;

CXEKElementDesc* XEKBuildMainSchema(CXEKSchemaSet* set);
CXEKElementDesc* XEKBuildDocumentSchema(CXEKSchemaSet* set);
CXEKElementDesc* XEKBuildPageSchema(CXEKSchemaSet* set);

// Shared groups.
CXEKElementDesc* XEKBuildActionElement(CXEKSchemaSet* set);
CXEKElementDesc* XEKBuildLayerElement(CXEKSchemaSet* set);
// The Actions element under a parent, stored into its member.
template <class Parent>
CXEKElementDesc* XEKBuildActionsElement(CXEKSchemaSet* set, CXEKActions* Parent::*member);
