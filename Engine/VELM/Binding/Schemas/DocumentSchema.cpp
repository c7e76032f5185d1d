/*
 * Supplies four of the schema builders; each ignores its set and answers the shared null element
 * descriptor, binding nothing.
 */
#include "Engine/VELM/Binding/Schemas/SchemaBuilders.h"

CXEKElementDesc* XEKBuildDocumentSchema(CXEKSchemaSet*) { return CXEKNullElementDesc::Get(); }
CXEKElementDesc* XEKBuildPageSchema(CXEKSchemaSet*) { return CXEKNullElementDesc::Get(); }
CXEKElementDesc* XEKBuildActionElement(CXEKSchemaSet*) { return CXEKNullElementDesc::Get(); }
CXEKElementDesc* XEKBuildLayerElement(CXEKSchemaSet*) { return CXEKNullElementDesc::Get(); }
