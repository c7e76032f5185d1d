/*
 * Drives a marker through the element that EnsureElement hands out: type and value set on either
 * side are seen on the other. The first test saves markers to XML and checks both the result code
 * and the written attributes; the second clones one and reads the copy.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Engine/VELM/Structure/Story.h"
#include "support/velm/VelmXmlOut.h"

namespace ORVIA_UNITY_ID {

namespace {

// Returns the XML text, while the code from Save comes back through result, so a refused marker
// can be checked on both.
std::string SavedMarker(CXEKMarker& marker, int* result)
{
    return VelmWrittenXml(L"Marker", [&](CXMLWriter* writer) { return marker.EnsureElement()->Save(writer); }, result);
}

} // namespace

// The writer's rules: counted kinds take any value from 0, breaks 0 or 1;
// a kind outside the table is the location code.
TEST(MarkerTest, WriteRulesPerKind)
{
    const struct {
        int type;
        int value;
        int result;
        const char* written;
    } cases[] = {
        {CXEKMarker::kSpace, 0, 0, "Type=\"Space\" Value=\"0\""},
        {CXEKMarker::kTab, 3, 0, "Type=\"Tab\" Value=\"3\""},
        {CXEKMarker::kNewLine, 1, 0, "Type=\"NewLine\" Value=\"1\""},
        {CXEKMarker::kNewParagraph, 0, 0, "Type=\"NewParagraph\" Value=\"0\""},
        {CXEKMarker::kSpace, -1, CXEKMarkerElement::kBadValue, nullptr},
        {CXEKMarker::kNewPage, 2, CXEKMarkerElement::kBadValue, nullptr},
        {0, 0, CXEKMarkerElement::kBadType, nullptr},
        {6, 1, CXEKMarkerElement::kBadType, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << "/" << c.value);
        CXEKMarker marker;
        marker.EnsureElement()->SetType(c.type);
        marker.EnsureElement()->SetValue(c.value);
        EXPECT_EQ(marker.GetType(), c.type);
        EXPECT_EQ(marker.GetValue(), c.value);
        // Starts at -1 so that a result left unwritten cannot pass for the 0 of a successful save.
        int result = -1;
        const std::string xml = SavedMarker(marker, &result);
        EXPECT_EQ(result, c.result);
        if (c.written != nullptr) {
            EXPECT_NE(xml.find(c.written), std::string::npos) << xml;
        } else {
            // A refused save, such as NewPage with 2, must leave no Value attribute behind.
            EXPECT_EQ(xml.find("Value="), std::string::npos) << xml;
        }
    }
    CXEKMarker marker;
    EXPECT_EQ(marker.EnsureElement()->Save(nullptr), 5);
}

TEST(MarkerTest, CloneCopiesKindAndValue)
{
    CXEKMarker marker;
    marker.type = CXEKMarker::kTab;
    marker.value = 2;
    // The caller owns the clone, hence the unique_ptr.
    std::unique_ptr<CXEKMarker> copy(marker.EnsureElement()->Clone(nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetType(), CXEKMarker::kTab);
    EXPECT_EQ(copy->GetValue(), 2);
}

}  // namespace ORVIA_UNITY_ID
