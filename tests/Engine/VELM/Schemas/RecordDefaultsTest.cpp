/*
 * Pins the values that newly constructed VELM records and form controls hold, with no XML loaded
 * and no context set up. The first test runs a table of small callables, each of which builds a
 * temporary record and returns one member as a double. The second constructs controls and reads
 * their members directly. A failure here means a constructor default has changed.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/Outline.h"
#include "Engine/VELM/Interactive/FormControl.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/Structure/PieceStyle.h"
#include "Engine/VELM/Structure/Story.h"

namespace ORVIA_UNITY_ID {

namespace {

// What an empty element binds: the binding makes its record with the
// record's own constructor, so a record made here is the one an element
// without attributes or children leaves in the model.
TEST(RecordDefaultsTest, EmptyElementsGetTheirRecordsDefaults)
{
    // One numeric column serves every type in the table: small integers, booleans cast to 0 or 1,
    // and 32-bit colour words such as 0xFF000000 are all represented exactly by a double.
    const struct {
        const char* what;
        // The record is built when its row is run, not when the table is filled, so a fault in a
        // constructor shows up under the label of that row.
        std::function<double()> value;
        double expected;
    } cases[] = {
        {"border side width", [] { return XEKBorderSide().lineWidth; }, 0.0},
        {"border side colour", [] { return double(XEKBorderSide().color.GetColorWord()); }, double(0xFF000000u)},
        {"border side colour kind", [] { return double(XEKBorderSide().color.GetKind()); }, double(CColorValue::kRGB)},
        {"border side type", [] { return double(XEKBorderSide().type); }, 1},
        {"border type", [] { return double(CXEKTextAppearance().type); }, 1},
        {"border colour", [] { return double(CXEKTextAppearance().color.GetColorWord()); }, double(0xFF000000u)},
        {"AdvAttr wrapping", [] { return double(XEKAdvAttr().wrapping); }, 1},
        {"AdvAttr ascent", [] { return double(XEKAdvAttr().ascent); }, 1000},
        {"CombineLines line count", [] { return double(XEKCombineLines().lineCount); }, 2},
        {"HorizontalInVertical fit line", [] { return double(XEKHorizontalInVertical().fitLine); }, 0},
        {"control text style horizontal", [] { return double(CXEKControlTextStyle().hAlign); }, 0},
        {"control text style vertical", [] { return double(CXEKControlTextStyle().vAlign); }, 1},
        {"control text style size", [] { return double(CXEKControlTextStyle().size); }, 10.0},
        {"control text style colour", [] { return double(CXEKControlTextStyle().color.GetColorWord()); },
         double(0xFF000000u)},
        {"control background colour index", [] { return double(CXEKControlAppearance().color.index); }, -1},
        {"control background colour value", [] { return double(CXEKControlAppearance().color.value != nullptr); }, 0},
        {"list items height", [] { return CXEKListItems().itemHeight; }, 0.0},
        {"piece-style text indent", [] { return XEKStyleText().indent; }, 2.0},
        {"piece-style text line gap", [] { return XEKStyleText().lineGap; }, 1.0},
        {"piece-style font size", [] { return XEKStyleFont().size; }, 10.0},
        {"piece-style background colour", [] { return double(XEKStyleBackground().bgColor.GetColorWord()); },
         double(0xFFFFFFFFu)},
        {"common data default unit", [] { return XEKCommonData().defaultUnit; }, 0.1},
        {"reading mode screen size", [] { return double(XEKReadingMode().screenSize); }, 2},
        {"colour entry index", [] { return double(XEKColorEntry().index); }, -1},
        {"clip area matrix a", [] { return double(XEKClipArea().ctm.a); }, 1},
        {"clip area matrix b", [] { return double(XEKClipArea().ctm.b); }, 0},
        {"clip area matrix d", [] { return double(XEKClipArea().ctm.d); }, 1},
        {"clip area matrix e", [] { return double(XEKClipArea().ctm.e); }, 0},
        {"marker value", [] { return double(CXEKMarker().value); }, 0},
        {"piece visible", [] { return double(CXEKPiece().visible); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // EXPECT_DOUBLE_EQ allows a few units in the last place, which suits a value like 0.1.
        // That tolerance is far below 1, so whole numbers and colour words still have to match
        // exactly.
        EXPECT_DOUBLE_EQ(c.value(), c.expected);
    }
}

// The controls start as a new control of each kind does.
TEST(RecordDefaultsTest, ControlKindsStartFromTheirDefaults)
{
    // Check boxes and radio buttons share the members shape and mark but start them differently: 1
    // and 0 here, 0 and 3 for the radio button. One common default for both would break one of the
    // two groups of checks.
    const CXEKCheckBox check;
    EXPECT_EQ(check.shape, 1);
    EXPECT_EQ(check.mark, 0);
    // Each of the three states has a text from the start, so a check box that sets none of them
    // still yields distinct values.
    EXPECT_EQ(check.onValue, L"True");
    EXPECT_EQ(check.offValue, L"False");
    EXPECT_EQ(check.neutralValue, L"Neutral");
    const CXEKRadio radio;
    EXPECT_EQ(radio.shape, 0);
    EXPECT_EQ(radio.mark, 3);
    // Unlike the check box, a radio button has no preset text; its value stays empty until
    // something sets it.
    EXPECT_TRUE(radio.value.IsEmpty());
    EXPECT_EQ(CXEKButton().highlighting, 1);
    const CXEKTextField field;
    EXPECT_DOUBLE_EQ(field.lineSpacing, 1.0);
    EXPECT_EQ(field.maxChars, -1);
    // The temporary lives until the end of the full expression, so its member can be read here
    // without a named control.
    EXPECT_TRUE(CXEKDropdownList().readOnly);
    EXPECT_FALSE(CXEKListBox().multipleSelection);
    // A new control has a caption record but no text object in it, so code that draws or edits a
    // caption has to test this pointer first.
    EXPECT_EQ(CXEKButton().caption.textObj, nullptr);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
