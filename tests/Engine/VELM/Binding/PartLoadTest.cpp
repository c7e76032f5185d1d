#include <gtest/gtest.h>

#include "Engine/VELM/Binding/BindPart.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"

namespace ORVIA_UNITY_ID {

namespace {

// What stops a loader before the binding answers the loader's own code, so
// each part type keeps its location.
TEST(PartLoadTest, ReportsTheCallersCodeForWhatStoppedIt)
{
    const XEKPartLoadCodes codes{11, 12, 13};
    CXEKDocContext noFormat(L"/tmp");
    struct Case {
        CXEKDocContext* context;
        XEKSchemaGetter schema;
        int expected;
    };
    const Case cases[] = {
        {nullptr, &CXEKSchemaSet::GetResSchema, codes.noContext},
        {&noFormat, &CXEKSchemaSet::GetResSchema, codes.noSchema},
        {&noFormat, &CXEKSchemaSet::GetSecuritySchema, codes.noSchema},
    };
    int object = 0;
    for (const Case& c : cases)
        EXPECT_EQ(XEKLoadPart(c.context, L"/Doc_0/Res.xml", c.schema, &object, codes), c.expected);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
