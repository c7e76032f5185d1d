#include <gtest/gtest.h>

#include <string>

#include "Engine/VELM/Binding/SXCMemoryStream.h"
#include "support/velm/SaxRecorder.h"

namespace ORVIA_UNITY_ID {

namespace {

TEST(CSXCMemoryStreamTest, ForwardsTypedEvents)
{
    CSaxRecorder recorder;
    CSXCMemoryStream adapter;
    int data = 0;
    adapter.SetHandler(&recorder);
    adapter.SetUserData(&data);
    EXPECT_EQ(adapter.GetHandler(), &recorder);
    EXPECT_EQ(adapter.GetUserData(), &data);
    adapter.StartDocument();
    adapter.StartElement(L"a");
    adapter.StartAttribute(L"i");
    adapter.Integer(-5);
    adapter.EndAttribute();
    adapter.StartAttribute(L"d");
    adapter.Double(0.25);
    adapter.EndAttribute();
    adapter.StartAttribute(L"b");
    adapter.Boolean(true);
    adapter.EndAttribute();
    adapter.StartAttribute(L"none"); // no value: empty text
    adapter.EndAttribute();
    adapter.StartAttribute(L"t");
    adapter.Text(L"abcdef", 3);
    adapter.EndAttribute();
    adapter.Text(L"1<2", -1);
    adapter.Text(L"xyz", 10);
    adapter.Text(L"xyz", 0);
    adapter.NarrowText("narrow", 3);
    adapter.NarrowText("gone", 0);
    adapter.Integer(7);
    adapter.Boolean(false);
    adapter.EndElement(L"a");
    adapter.EndDocument();
    EXPECT_EQ(recorder.events, L"[doc <a @i=int:-5 @d=double:0.25 @b=bool:1 @none= @t=abc '1<2' 'xyz' '' 'nar' '' "
                               L"'int:7' 'bool:0' /a doc]");
}

TEST(CSXCMemoryStreamTest, ARefusedStartDropsTheSubtree)
{
    CSaxRecorder recorder;
    CSXCMemoryStream adapter;
    adapter.StartElement(L"Lost"); // no handler: nothing
    adapter.SetHandler(&recorder);
    adapter.StartDocument();
    adapter.StartElement(L"r");
    adapter.StartElement(L"Skip");
    adapter.StartAttribute(L"k");
    adapter.Integer(1);
    adapter.EndAttribute();
    adapter.StartElement(L"c1");
    adapter.Text(L"t", -1);
    adapter.StartElement(L"c2");
    adapter.EndElement(L"c2");
    adapter.EndElement(L"c1");
    adapter.EndElement(L"Skip");
    adapter.StartElement(L"next");
    adapter.EndElement(L"next");
    adapter.EndElement(L"r");
    adapter.EndDocument();
    EXPECT_EQ(recorder.events, L"[doc <r <Skip <next /next /r doc]");
}

} // namespace

}  // namespace ORVIA_UNITY_ID
