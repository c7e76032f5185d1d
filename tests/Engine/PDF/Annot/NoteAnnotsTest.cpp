// Text, FreeText, Caret and Stamp annotations: their own keys over tables
// of dictionaries, wrong-typed keys leaving the defaults.
#include "Engine/PDF/Annot/NoteAnnots.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "support/pdf/PdfAnnotPage.h"

namespace ORVIA_UNITY_ID {

namespace {

// Reads notes, free text, carets and stamps from generated dictionaries and compares each getter
// with a table or with literal values. List wraps the entry texts in a common subtype and
// rectangle, and keeps their order, so index i of the list belongs to row i of the table. Many
// rows hold a key of the wrong type, an unknown name or an array of the wrong length, to pin down
// which default the getter then returns.
class NoteAnnotsTest : public testing::Test {
protected:
    // One annotation of subtype per entry text, in order.
    std::unique_ptr<CDPKAnnotList> List(const char* subtype, const std::vector<std::string>& entries)
    {
        std::string annots;
        for (const std::string& e : entries)
            annots += std::string("<</Subtype/") + subtype + "/Rect[0 0 10 10]" + e + ">> ";
        auto list = pages.List(annots);
        // EXPECT rather than ASSERT, because a fatal gtest assertion can only be used in a
        // function returning void.
        EXPECT_EQ(list->GetCount(), static_cast<int>(entries.size()));
        return list;
    }

    PdfAnnotPages pages;
};

TEST_F(NoteAnnotsTest, TextIconsOpenAndStates)
{
    // The model follows from the state when StateModel gives no usable text: Accepted and None
    // give model 1, Marked and Unmarked give 2. State must be a string, so the name /Accepted
    // reads as 0, and the match is case-sensitive, so (accepted) does too. Open 1 is a number, not
    // a boolean, and stays false.
    const struct {
        const char* entries;
        int icon, state, model;
        bool open;
    } cases[] = {
        {"", 0, 0, 0, false},
        {"/Name/Circle/Open 1", 0, 0, 0, false},
        {"/Name/Help/Open true/State(Accepted)/StateModel/Marked", 3, 2, 1, true},
        {"/Name/NewParagraph/State/Accepted", 4, 0, 0, false},
        {"/Name/Insert/State(Marked)", 6, 7, 2, false},
        {"/State(Unmarked)", 0, 6, 2, false},
        {"/State(None)", 0, 1, 1, false},
        {"/State(accepted)", 0, 0, 0, false},
    };
    std::vector<std::string> entries;
    for (const auto& c : cases)
        entries.emplace_back(c.entries);
    auto list = List("Text", entries);
    for (unsigned i = 0; i < std::size(cases); ++i) {
        auto* text = AnnotReads<IDPKTextAnnotation>(*list, i, kDPKAnnotInterfaceText);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetIcon(), cases[i].icon) << cases[i].entries;
        EXPECT_EQ(text->GetState(), cases[i].state) << cases[i].entries;
        EXPECT_EQ(text->GetStateModel(), cases[i].model) << cases[i].entries;
        EXPECT_EQ(text->GetOpen(), cases[i].open) << cases[i].entries;
    }
}

TEST_F(NoteAnnotsTest, FreeText)
{
    // The first entry is well formed but for two limits: an intensity of 5 is cut to 2, and an LE
    // with a single name gives 0 for both ends. Its BS width of 3 wins over the 7 in Border.
    auto list = List("FreeText", {"/DA(/Helv 12 Tf 0 g)/Q 2/CL[1 2 3 4 5 6]/LE[/OpenArrow]/BS<</W 3/S/D/D[2]>>"
                                  "/Border[0 0 7]/BE<</S/C/I 5>>/RD[1 2 3 4]",
                                  "/Q 3/CL[1 2 3]/LE[/Circle/Foo]/BE<</I 1>>/RD[1 2 3]/Border[0 0 7]",
                                  "/DA()/Q(x)/CL[1 (x) 3 4]"});
    auto* first = AnnotReads<IDPKFreeTextAnnotation>(*list, 0, kDPKAnnotInterfaceFreeText);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::wstring(first->GetDefaultAppearance()), L"/Helv 12 Tf 0 g");
    EXPECT_EQ(first->GetQuadding(), 2);
    const double* points = nullptr;
    // The count is in points, not numbers: six coordinates make three points, and points[5] is the
    // last y.
    EXPECT_EQ(first->GetCalloutLine(&points), 3);
    EXPECT_EQ(points[5], 6);
    EXPECT_EQ(first->GetLineEnding(true), 0);
    EXPECT_EQ(first->GetLineEnding(false), 0);
    EXPECT_EQ(list->GetAt(0)->GetBorderWidth(), 3);
    EXPECT_EQ(list->GetAt(0)->GetDash(&points), 1);
    EXPECT_TRUE(first->GetBorderEffectStyle());
    EXPECT_EQ(first->GetBorderEffectIntensity(), 2);
    DPKRect rd;
    first->GetRectDifferences(&rd);
    EXPECT_EQ(rd.left, 1);
    EXPECT_EQ(rd.top, 2);
    EXPECT_EQ(rd.right, 3);
    EXPECT_EQ(rd.bottom, 4);

    // Q 3 is out of range and reads as 0. Three numbers are too few for CL or RD, so the callout
    // is empty and the differences are zero. The pointer still holds the dash array from above, so
    // the null check shows that the failed call resets it. BE without S is not cloudy but keeps
    // its intensity of 1.
    auto* second = AnnotReads<IDPKFreeTextAnnotation>(*list, 1, kDPKAnnotInterfaceFreeText);
    EXPECT_EQ(second->GetQuadding(), 0);
    EXPECT_EQ(second->GetCalloutLine(&points), 0);
    EXPECT_EQ(points, nullptr);
    EXPECT_EQ(second->GetLineEnding(true), 2);
    EXPECT_EQ(second->GetLineEnding(false), 2);
    EXPECT_FALSE(second->GetBorderEffectStyle());
    EXPECT_EQ(second->GetBorderEffectIntensity(), 1);
    second->GetRectDifferences(&rd);
    EXPECT_EQ(rd.left, 0);
    EXPECT_EQ(rd.bottom, 0);
    // Without BS the Border array gives the width.
    EXPECT_EQ(list->GetAt(1)->GetBorderWidth(), 7);

    auto* third = AnnotReads<IDPKFreeTextAnnotation>(*list, 2, kDPKAnnotInterfaceFreeText);
    EXPECT_EQ(third->GetDefaultAppearance(), nullptr);
    EXPECT_EQ(third->GetCalloutLine(&points), 0);
}

TEST_F(NoteAnnotsTest, CaretsAndStamps)
{
    // Length and type are judged apart: three numbers void the whole RD, while five entries pass
    // and use the first four, with the string (x) counting as 0. Sy must be the name /P; the
    // string (P) reads as 0.
    auto carets = List("Caret", {"/RD[1 2 3 4]/Sy/P", "/RD[1 2 3]/Sy/S", "/RD[(x) 2 3 4 5]/Sy(P)"});
    const struct {
        int symbol;
        double left, top, right, bottom;
    } caretCases[] = {{1, 1, 2, 3, 4}, {0, 0, 0, 0, 0}, {0, 0, 2, 3, 4}};
    for (unsigned i = 0; i < std::size(caretCases); ++i) {
        auto* caret = AnnotReads<IDPKCaretAnnotation>(*carets, i, kDPKAnnotInterfaceCaret);
        ASSERT_NE(caret, nullptr);
        EXPECT_EQ(caret->GetSymbol(), caretCases[i].symbol) << i;
        DPKRect rd;
        caret->GetRectDifferences(&rd);
        EXPECT_EQ(rd.left, caretCases[i].left) << i;
        EXPECT_EQ(rd.top, caretCases[i].top) << i;
        EXPECT_EQ(rd.right, caretCases[i].right) << i;
        EXPECT_EQ(rd.bottom, caretCases[i].bottom) << i;
    }

    // Secret is no known stamp name and (Final) is a string, so both read as 0, the value of a
    // missing Name.
    auto stamps = List("Stamp", {"/Name/TopSecret", "/Name/Approved", "", "/Name/Secret", "/Name(Final)",
                                 "/Name/ForPublicRelease"});
    const int icons[] = {12, 1, 0, 0, 0, 13};
    for (unsigned i = 0; i < std::size(icons); ++i)
        EXPECT_EQ(AnnotReads<IDPKStampAnnotation>(*stamps, i, kDPKAnnotInterfaceStamp)->GetIcon(), icons[i]) << i;
}

} // namespace

}  // namespace ORVIA_UNITY_ID
