#include "Engine/PDF/Parser/ObjectParser.h"

#include <gtest/gtest.h>

#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfScalars.h"
#include "Engine/PDF/Object/PdfValue.h"

namespace {

TEST(ObjectParserMakeValueTest, InlineBodiesBecomeObjectsCarryingTheirNumbers)
{
    struct Case {
        const char* what;
        CDPKValue body;
        int number;
        int32_t tag;
        bool indirect;
    };
    Case cases[7];
    cases[0] = {"integer", {}, 5, kDPKTagIntegerObject, true};
    cases[0].body.SetInteger(42);
    cases[1] = {"real", {}, 6, kDPKTagRealObject, true};
    cases[1].body.SetReal(1.5);
    cases[2] = {"real numbered -1", {}, -1, kDPKTagRealObject, false};
    cases[2].body.SetReal(1.5);
    cases[3] = {"boolean", {}, 7, kDPKTagBoolObject, true};
    cases[3].body.SetBool(true);
    cases[4] = {"name", {}, 8, kDPKTagNameObject, true};
    cases[4].body.SetName(DPKNames::Catalog);
    cases[5] = {"reference", {}, 9, kDPKTagRefObject, true};
    cases[5].body.SetRef(3, 0);
    cases[6] = {"integer in place", {}, 10, kDPKTagIntegerObject, true};
    cases[6].body.SetInteger(-3);

    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDPKValue out;
        if (c.number == 10) {
            CDPKObjectParser::MakeValue(c.body, c.body, c.number, 2);
            out = c.body;
        } else {
            CDPKObjectParser::MakeValue(out, c.body, c.number, 2);
        }
        ASSERT_EQ(out.GetTag(), c.tag);
        const CDPKObject* object = out.GetObject();
        EXPECT_EQ(object->IsIndirect(), c.indirect);
        EXPECT_EQ(object->GetObjNum(), c.number);
        EXPECT_EQ(object->GetGenNum(), 2);
        EXPECT_EQ(object->GetOwner(), nullptr);
    }
    CDPKValue out;
    CDPKValue body;
    body.SetInteger(42);
    CDPKObjectParser::MakeValue(out, body, 5, 0);
    EXPECT_EQ(out.GetInteger(), 42);
    body.SetRef(3, 1);
    CDPKObjectParser::MakeValue(out, body, 9, 0);
    int number = 0, generation = 0;
    ASSERT_TRUE(out.GetRef(number, generation));
    EXPECT_EQ(number, 3);
    EXPECT_EQ(generation, 1);
}

TEST(ObjectParserMakeValueTest, HeapBodiesChangeInPlaceOthersStayAsTheyAre)
{
    CDPKValue dict;
    CDPKDict::Create(dict, nullptr, 0, 0, 0);
    CDPKValue other(dict);
    CDPKValue out;
    CDPKObjectParser::MakeValue(out, dict, 5, 0);
    EXPECT_EQ(out.GetObject(), dict.GetObject());
    EXPECT_TRUE(other.GetObject()->IsIndirect());
    EXPECT_EQ(other.GetObject()->GetObjNum(), 5);
    EXPECT_EQ(dict.GetObject()->GetRefCount(), 3);

    CDPKValue unchanged[6];
    unchanged[1].SetNull();
    unchanged[2].SetKeyword("obj");
    unchanged[3].SetMarker(kDPKMarkerEndObj);
    unchanged[4].SetEndOfInput();
    unchanged[5].SetErrorToken();
    for (const CDPKValue& body : unchanged) {
        CDPKObjectParser::MakeValue(out, body, 5, 0);
        EXPECT_EQ(out.GetTag(), body.GetTag());
        EXPECT_EQ(out.GetObject(), nullptr);
    }
}

}  // namespace
