/*
 * Checks that annotations and custom objects attached to path units survive being written and
 * bound again, fail the write with their own codes, and follow a unit when it is copied. The tests
 * share one XML sample, whose unit 6 has a stamp and two custom objects and whose unit 7 has an
 * attachment. Each test loads it into a part, looks units up by ID, and compares both the bound
 * objects and the text written from them.
 */
#include <gtest/gtest.h>

#include <string>

#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/Interactive/Annot.h"
#include "Engine/VELM/PageContent/Units/GraphicUnit.h"
#include "Engine/VELM/PageContent/Units/PathUnit.h"
#include "support/velm/VelmResRoundTrip.h"

namespace ORVIA_UNITY_ID {

namespace {

// A stamp and two custom objects on one path unit, an attachment on
// another.
const char kUnits[] =
    "<Paths><Path ID='6'><Annot Type='Stamp' Creator='me' Flag='3' LastModDate='2013- 5- 6T 9: 4: 7'>"
    "<Remark>r</Remark><Associate>a</Associate><CustomInfomation>c</CustomInfomation>"
    "<Galleries><Signature>12</Signature></Galleries></Annot>"
    "<CustomObject AppName='Ed' AppVersion='2'><Property Type='T' Data='d'/><Property Type='T' Data='e'/>"
    "</CustomObject><CustomObject AppName='Other' AppVersion='1'><Property Type='x' Data='y'/></CustomObject>"
    "<Start>0 0</Start><Line>1 1</Line></Path>"
    "<Path ID='7'><Annot Type='Attachment' Creator='me' Flag='0' LastModDate='d'>"
    "<Galleries><Attachment>Att/a.bin</Attachment></Galleries></Annot><Start>0 0</Start><Line>2 2</Line></Path>"
    "</Paths>";

class AnnotatedUnitTest : public VelmResRoundTripTest {
protected:
    static CXEKGraphicUnit* Unit(const CXEKResourcePart& part, int32_t id)
    {
        return Find<CXEKGraphicUnit>(part, id, kXEKKindPath);
    }
};

// Written by the unit's writer, bound again and written again: the same
// bytes, holding what the version and profile allow.
TEST_F(AnnotatedUnitTest, WriteBindWriteKeepsTheBytes)
{
    // The input never changes, so differences in the output come from profile and version alone.
    // For example, version 0x101 keeps the custom objects under profile 2 but drops them under
    // profile 1, and version 0x100 drops them under every profile.
    for (const int32_t profile : {1, 2, 4, 8, 16}) {
        for (const int32_t version : {0x100, 0x101, 0x102}) {
            SCOPED_TRACE(testing::Message() << "profile " << profile << " version " << version);
            std::string first;
            auto bound = RoundTrip(kUnits, version, profile, &first);
            // Written takes the profile before the version, the reverse of RoundTrip and LoadPart.
            // Both are integers, so swapped arguments would still compile.
            EXPECT_EQ(Written(*bound, profile, version), first);
            const bool custom = version > 0x100 && profile != 1;
            EXPECT_EQ(first.find("<CustomObject") != std::string::npos, custom) << first;
            EXPECT_EQ(first.find("<Associate>a</Associate>") != std::string::npos, profile != 1) << first;

            CXEKGraphicUnit* stamped = Unit(*bound, 6);
            ASSERT_NE(stamped, nullptr);
            ASSERT_NE(stamped->annot, nullptr);
            EXPECT_EQ(stamped->annot->GetSignature(), 12);
            // The padding blanks in the date must come back unchanged.
            EXPECT_EQ(stamped->annot->lastModDate, L"2013- 5- 6T 9: 4: 7");
            EXPECT_EQ(stamped->GetCustomObjectCount(), custom ? 2 : 0);
            if (custom) {
                EXPECT_STREQ(stamped->GetCustomObjectAppName(1), L"Other");
                EXPECT_EQ(stamped->GetCustomObjectPropertyCount(0), 2);
            }
            CXEKGraphicUnit* attached = Unit(*bound, 7);
            ASSERT_NE(attached, nullptr);
            ASSERT_NE(attached->annot, nullptr);
            const bool attachment = profile == 16;
            // Outside profile 16 the annotation itself is still bound, but without its galleries,
            // so the pointer has to be checked before the path is read.
            EXPECT_EQ(attached->annot->galleries != nullptr, attachment);
            if (attachment) {
                EXPECT_NE(first.find("<Attachment>Att/a.bin</Attachment>"), std::string::npos) << first;
                EXPECT_EQ(attached->annot->galleries->attachment.GetPath(), L"/Doc_0/Res/Att/a.bin");
            }
        }
    }
}

// A unit that cannot write its annotation or a custom object fails with
// their codes.
TEST_F(AnnotatedUnitTest, AnUnwritableChildFailsThePart)
{
    auto part = LoadPart(VelmResPartXml(kUnits), 0x102, 16);
    CXEKGraphicUnit* stamped = Unit(*part, 6);
    ASSERT_NE(stamped, nullptr);
    stamped->annot->creator = CWideString();
    int result = 0;
    Written(*part, 16, 0x102, &result);
    EXPECT_EQ(result, 1261);
    // With the creator restored, the annotation no longer stops the write, so the next code can
    // come from the custom object.
    stamped->annot->creator = L"me";
    (*stamped->customObject)[1]->RemoveProperty(L"x");
    // Object 1 had x as its single property and is now empty, while object 0 still has both of its
    // own.
    Written(*part, 16, 0x102, &result);
    EXPECT_EQ(result, CXEKCustomObject::kWriteNoProperties);
}

// Units copied into another folder and ID space carry their annotations
// and custom objects: the signature renumbered, the attached part copied
// beside the other files of the copy.
TEST_F(AnnotatedUnitTest, ACopyCarriesAnnotationsAndCustomObjects)
{
    // The source file has to exist before the units get their new context, because its bytes are
    // copied then.
    Write(L"/Doc_0/Res/Att/a.bin", "attached bytes");
    auto part = LoadPart(VelmResPartXml(kUnits), 0x102, 16);
    CXEKIDMap* map = m_context.AttachMaxUnitID(100);
    ASSERT_NE(map, nullptr);
    // Numbering continues after the maximum of 100, so the stamp's signature 12 maps to 101.
    ASSERT_EQ(map->Add(12), 101);
    XEKPartCopyInfo copy;
    copy.folder = L"/Doc_1/Res/";
    for (const int32_t id : {6, 7}) {
        CXEKGraphicUnit* unit = Unit(*part, id);
        ASSERT_NE(unit, nullptr);
        // Setting the context with copy information is what performs the copy: it renumbers the
        // signature and moves the attachment.
        unit->EnsureUnitElement()->SetContext(&m_context, &copy);
    }
    CXEKGraphicUnit* stamped = Unit(*part, 6);
    EXPECT_EQ(stamped->annot->GetSignature(), 101);
    EXPECT_EQ(stamped->GetCustomObjectCount(), 2);
    // Object 0 has two properties of type T, d and e; the lookup returns the first.
    EXPECT_STREQ(stamped->FindCustomObjectProperty(0, L"T"), L"d");
    CXEKGraphicUnit* attached = Unit(*part, 7);
    // The Att subfolder is not kept: the file lands directly in the copy's folder.
    EXPECT_EQ(attached->annot->galleries->attachment.GetPath(), L"/Doc_1/Res/a.bin");
    uint8_t* stored = nullptr;
    int64_t size = 0;
    ASSERT_EQ(m_context.ReadPartData(L"/Doc_1/Res/a.bin", CXEKPartKey(), &stored, &size, 1), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored), static_cast<size_t>(size)), "attached bytes");
    // The buffer from ReadPartData belongs to the caller and is released as an array.
    delete[] stored;
    const std::string written = Written(*part, 16, 0x102);
    EXPECT_NE(written.find("<Signature>101</Signature>"), std::string::npos) << written;
    EXPECT_NE(written.find("<CustomObject AppName=\"Ed\" AppVersion=\"2\"><Property Type=\"T\" Data=\"d\"/>"),
              std::string::npos)
        << written;
    std::vector<CWideString> paths;
    // For an attachment, the collected text is the path of the copied file, not the original one.
    attached->CollectAnnotText(paths);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0], L"/Doc_1/Res/a.bin");
}

} // namespace

}  // namespace ORVIA_UNITY_ID
