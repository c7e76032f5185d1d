// The editors of notes, pop-ups, free text, carets and stamps: what their
// setters store and what the save writes for each kind.
#include "Engine/PDF/Annot/NoteEditors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/PDF/Annot/NoteAnnots.h"
#include "support/pdf/PdfAnnotPage.h"

namespace ORVIA_UNITY_ID {

namespace {

// Runs the setters of the note-like annotations and compares the saved dictionary, or the live
// getters, with what each call should leave. The helpers fetch the editing interface of the list's
// first annotation, so the annotation under test has to come first. Setters change the object in
// memory; its dictionary is compared after a write-back, which the tables leave to
// RunWriteBackCases and the pop-up test calls itself. In the expected texts a dash stands for a
// key that is absent.
IDPKTextAnnotationEditor* Text(IDPKAnnotList& l) { return AnnotReads<IDPKTextAnnotationEditor>(l, 0, 32); }
IDPKPopupAnnotationEditor* Popup(IDPKAnnotList& l) { return AnnotReads<IDPKPopupAnnotationEditor>(l, 0, 31); }
IDPKFreeTextAnnotationEditor* FreeText(IDPKAnnotList& l)
{
    return AnnotReads<IDPKFreeTextAnnotationEditor>(l, 0, 34);
}
IDPKCaretAnnotationEditor* Caret(IDPKAnnotList& l) { return AnnotReads<IDPKCaretAnnotationEditor>(l, 0, 36); }
IDPKStampAnnotationEditor* Stamp(IDPKAnnotList& l) { return AnnotReads<IDPKStampAnnotationEditor>(l, 0, 37); }

// Both constants start with non-default values, so that a removed key, an ignored call and a new
// value give three different results. With Name/Help, icon 0 must give a dash and icon 9 must
// leave /Help.
constexpr char kText[] = "<</Subtype/Text/Rect[0 0 20 20]/Name/Help/State(Accepted)/StateModel(Review)>>";
constexpr char kFreeText[] = "<</Subtype/FreeText/Rect[0 0 200 100]/DA(/Helv 12 Tf)/Q 2/CL[1 2 3 4]>>";

class NoteEditorsTest : public testing::Test {
protected:
    PdfAnnotPages pages;
};

TEST_F(NoteEditorsTest, TextWriteBack)
{
    // State and StateModel are saved by different rules: state 6 removes State but still writes
    // (Marked) as the model, while a flag of 0 clears the model whatever state is passed.
    RunWriteBackCases(pages, {
        {"icon 4", kText, [](auto& l) { Text(l)->SetIcon(4); }, "Name", "/NewParagraph"},
        {"icon 0 removes", kText, [](auto& l) { Text(l)->SetIcon(0); }, "Name", "-"},
        {"icon 9 leaves", kText, [](auto& l) { Text(l)->SetIcon(9); }, "Name", "/Help"},
        {"open", kText, [](auto& l) { Text(l)->SetOpen(true); }, "Open", "true"},
        {"accepted", kText, [](auto& l) { Text(l)->SetState(2, 1); }, "State", "(Accepted)"},
        {"marked", kText, [](auto& l) { Text(l)->SetState(7, 1); }, "StateModel", "(Marked)"},
        {"unmarked removes State", kText, [](auto& l) { Text(l)->SetState(6, 1); }, "State", "-"},
        {"unmarked model", kText, [](auto& l) { Text(l)->SetState(6, 1); }, "StateModel", "(Marked)"},
        {"flag 0 clears", kText, [](auto& l) { Text(l)->SetState(3, 0); }, "StateModel", "-"},
        {"subtype", "<</Subtype/Text>>", [](auto& l) { Text(l)->SetOpen(false); }, "Subtype", "/Text"},
    });
}

TEST_F(NoteEditorsTest, SetStateSetsTheModel)
{
    // The caller passes no model; it comes from the state, so 2 and 5 give model 1, 6 and 7 give
    // model 2. Either a flag of 0 or a state of 0 resets both values. The first row sets the state
    // kText already has and is still marked as changed.
    const struct {
        int state, flag, wantState, wantModel;
    } cases[] = {{2, 1, 2, 1}, {7, 1, 7, 2}, {6, 1, 6, 2}, {5, 1, 5, 1}, {3, 0, 0, 0}, {0, 1, 0, 0}};
    for (const auto& c : cases) {
        auto list = pages.List(kText);
        // Fetched before the edit, so the values below show that reader and editor share one
        // object and no save is needed between them.
        auto* read = AnnotReads<IDPKTextAnnotation>(*list, 0, kDPKAnnotInterfaceText);
        Text(*list)->SetState(c.state, c.flag);
        EXPECT_EQ(read->GetState(), c.wantState) << c.state;
        EXPECT_EQ(read->GetStateModel(), c.wantModel) << c.state;
        EXPECT_EQ(static_cast<CDPKAnnotation*>(list->GetAt(0))->GetChangeState(), kDPKChangeChanged);
    }
}

TEST_F(NoteEditorsTest, PopupWriteBack)
{
    // The two annotations are numbered objects because they refer to each other, and a link is
    // saved as such a reference.
    auto list = pages.List("20 0 R 21 0 R", {{20, "<</Subtype/Popup/Rect[0 0 9 9]/Open true/Parent 21 0 R>>"},
                                              {21, "<</Subtype/Text/Rect[0 0 9 9]/Popup 20 0 R>>"}});
    auto* popup = static_cast<CDPKAnnotation*>(list->GetAt(0));
    // A closed pop-up is saved by removing Open, not by writing false.
    Popup(*list)->SetOpen(false);
    Popup(*list)->SetParent(nullptr);
    popup->WriteBack();
    EXPECT_EQ(PdfAnnotEntry(popup->Dictionary(), "Open"), "-");
    EXPECT_EQ(PdfAnnotEntry(popup->Dictionary(), "Parent"), "-");
    // The note keeps its link until its own editor clears it.
    EXPECT_EQ(AnnotReads<IDPKMarkupAnnotation>(*list, 1, kDPKAnnotInterfaceMarkup)->GetPopup(), list->GetAt(0));
    // The second round starts from a dictionary that has lost both keys, so it shows that a save
    // can add them again.
    Popup(*list)->SetParent(list->GetAt(1));
    Popup(*list)->SetOpen(true);
    popup->WriteBack();
    EXPECT_EQ(PdfAnnotEntry(popup->Dictionary(), "Parent"), "21 0 R");
    EXPECT_EQ(PdfAnnotEntry(popup->Dictionary(), "Open"), "true");
}

TEST_F(NoteEditorsTest, FreeTextCaretAndStampWriteBack)
{
    // Points are flattened on saving: three pairs become the six numbers of CL. The lambda that
    // uses this array needs a capture, unlike the others.
    const DPKPoint three[] = {{1, 2}, {3, 4}, {5, 6}};
    // An effect intensity of 3.5 is saved as 2, the upper limit. Setting only the start of the
    // line writes both ends, with /None for the other. Values out of range, such as quadding 3 or
    // stamp 20, keep the old key, whereas 0 removes it. A caret gets an RD of four zeros even when
    // just its symbol was set.
    RunWriteBackCases(pages, {
        {"quadding 1", kFreeText, [](auto& l) { FreeText(l)->SetQuadding(1); }, "Q", "1"},
        {"quadding 0 removes", kFreeText, [](auto& l) { FreeText(l)->SetQuadding(0); }, "Q", "-"},
        {"quadding 3 leaves", kFreeText, [](auto& l) { FreeText(l)->SetQuadding(3); }, "Q", "2"},
        {"null appearance keeps DA", kFreeText, [](auto& l) { FreeText(l)->SetDefaultAppearance(nullptr); }, "DA",
         "(/Helv 12 Tf)"},
        {"appearance as bytes", kFreeText, [](auto& l) { FreeText(l)->SetDefaultAppearance(L"0 g /Helv 9 Tf"); },
         "DA", "(0 g/Helv 9 Tf)"},
        {"no callout removes CL", kFreeText, [](auto& l) { FreeText(l)->SetCalloutLine(nullptr, 0); }, "CL", "-"},
        {"three callout points", kFreeText, [&](auto& l) { FreeText(l)->SetCalloutLine(three, 3); }, "CL",
         "[ 1 2 3 4 5 6 ]"},
        {"free text RD", kFreeText, [](auto& l) { EXPECT_EQ(FreeText(l)->SetRectDifferences({5, 6, 7, 8}), 1); },
         "RD", "[ 5 6 7 8 ]"},
        {"free text cloudy", kFreeText, [](auto& l) { FreeText(l)->SetBorderEffect(1, 3.5); }, "BE",
         "<</I 2/S/C>>"},
        {"free text line ending", kFreeText, [](auto& l) { FreeText(l)->SetLineEnding(4, 1); }, "LE",
         "[/OpenArrow/None ]"},
        {"caret symbol", "<</Subtype/Caret/Rect[0 0 9 9]>>", [](auto& l) { Caret(l)->SetSymbol(1); }, "Sy", "/P"},
        {"caret symbol 0", "<</Subtype/Caret/Rect[0 0 9 9]/Sy/P>>", [](auto& l) { Caret(l)->SetSymbol(0); }, "Sy",
         "-"},
        {"caret RD always", "<</Subtype/Caret/Rect[0 0 9 9]>>", [](auto& l) { Caret(l)->SetSymbol(1); }, "RD",
         "[ 0 0 0 0 ]"},
        {"stamp 13", "<</Subtype/Stamp/Rect[0 0 9 9]>>", [](auto& l) { Stamp(l)->SetIcon(13); }, "Name",
         "/ForPublicRelease"},
        {"stamp 0", "<</Subtype/Stamp/Rect[0 0 9 9]/Name/Sold>>", [](auto& l) { Stamp(l)->SetIcon(0); }, "Name",
         "-"},
        {"stamp 20 leaves", "<</Subtype/Stamp/Rect[0 0 9 9]/Name/Sold>>", [](auto& l) { Stamp(l)->SetIcon(20); },
         "Name", "/Sold"},
    });
}

TEST_F(NoteEditorsTest, RectDifferencesMustFit)
{
    // Opposite differences may add up to the side of the rectangle, here 200 by 100, but not
    // exceed it: 50 + 151 = 201 and 60 + 41 = 101 are refused, as is a negative value.
    auto list = pages.List("<</Subtype/Caret/Rect[0 0 200 100]>>");
    EXPECT_EQ(Caret(*list)->SetRectDifferences({50, 10, 151, 10}), 0);
    EXPECT_EQ(Caret(*list)->SetRectDifferences({-1, 0, 0, 0}), 0);
    EXPECT_EQ(Caret(*list)->SetRectDifferences({0, 60, 0, 41}), 0);
    // Must come before the accepted call, which would mark the annotation and hide a refusal that
    // did so.
    EXPECT_EQ(static_cast<CDPKAnnotation*>(list->GetAt(0))->GetChangeState(), kDPKChangeNone);
    // The limit itself is allowed: 50 + 150 = 200 and 10 + 90 = 100.
    EXPECT_EQ(Caret(*list)->SetRectDifferences({50, 10, 150, 90}), 1);
    DPKRect got;
    AnnotReads<IDPKCaretAnnotation>(*list, 0, kDPKAnnotInterfaceCaret)->GetRectDifferences(&got);
    EXPECT_EQ(got.right, 150);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
