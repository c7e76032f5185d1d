// The builders the schema registry runs, one per root it hands out and one
// per shared group it caches. Each runs under the registry's build lock and
// answers the new root (or group element). The registry knows them by these
// declarations alone; what they bind is the builders' business
// (SchemaBuilders.h).
#pragma once

class CXEKElementDesc;
class CXEKSchemaSet;

// The root "__main" with only its three header attributes, installed once on
// the process-wide main element; null without memory.
CXEKElementDesc* XEKBuildMainHeader();

CXEKElementDesc* XEKBuildMainSchema(CXEKSchemaSet* set);
CXEKElementDesc* XEKBuildDocumentSchema(CXEKSchemaSet* set);
// The Document root with the outline as its only child.
CXEKElementDesc* XEKBuildDocumentOutlineSchema(CXEKSchemaSet* set);
CXEKElementDesc* XEKBuildDocumentPagesSchema(CXEKSchemaSet* set);
CXEKElementDesc* XEKBuildPageSchema(CXEKSchemaSet* set);
CXEKElementDesc* XEKBuildStyleTableSchema(CXEKSchemaSet* set);
CXEKElementDesc* XEKBuildFormsSchema(CXEKSchemaSet* set);
CXEKElementDesc* XEKBuildStorySchema(CXEKSchemaSet* set);
CXEKElementDesc* XEKBuildSignatureSchema(CXEKSchemaSet* set);
CXEKElementDesc* XEKBuildSecuritySchema(CXEKSchemaSet* set);
CXEKElementDesc* XEKBuildResSchema(CXEKSchemaSet* set);

// Shared groups.
CXEKElementDesc* XEKBuildActionElement(CXEKSchemaSet* set);
CXEKElementDesc* XEKBuildLayerElement(CXEKSchemaSet* set);
