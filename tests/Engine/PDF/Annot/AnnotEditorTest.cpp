// The editors of annotations: which classes hand out which editing
// interfaces, the setters and what they mark, and the appearance made to
// draw into.
#include "Engine/PDF/Annot/AnnotEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Engine/PDF/Annot/AnnotAppearance.h"
#include "Engine/PDF/Annot/MarkupAnnot.h"
#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Graphics/StreamAccess.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "support/pdf/PdfAnnotPage.h"

namespace ORVIA_UNITY_ID {

namespace {

// GoogleTest builds a new fixture object for each test, so pages starts fresh every time and no
// list or document state carries over from one test to the next.
class AnnotEditorTest : public testing::Test {
protected:
    PdfAnnotPages pages;
};

// Reaches the implementation object behind the public interface, for state the interfaces do not
// show here, such as the change state, the owner and the dictionary. The static_cast is unchecked,
// so the constant passed to QueryInterface and the target type must be changed together. The index
// must be below GetCount(), because the result of GetAt is used without a test.
CDPKAnnotation* Object(IDPKAnnotList& list, unsigned index)
{
    return static_cast<CDPKAnnotation*>(list.GetAt(index)->QueryInterface(kDPKAnnotInterfaceObject));
}

// Returns null for a class that hands out no editor, such as Screen. The tests below use the
// result unchecked, so they keep to subtypes marked as having an editor in the first test's table.
IDPKAnnotationEditor* Editor(IDPKAnnotList& list, unsigned index)
{
    return static_cast<IDPKAnnotationEditor*>(list.GetAt(index)->QueryInterface(kDPKAnnotInterfaceEditor));
}

TEST_F(AnnotEditorTest, EditingInterfacesByClass)
{
    // Three groups are covered: classes with both editors, classes with the plain editor only, and
    // classes with neither. Markup editing never comes without plain editing.
    const struct {
        const char* subtype;
        bool editor;
        bool markupEditor;
    } cases[] = {
        {"Text", true, true},           {"Highlight", true, true}, {"Ink", true, true},
        {"Square", true, true},         {"FreeText", true, true},  {"Popup", true, false},
        {"Link", true, false},          {"Watermark", true, false}, {"Widget", true, false},
        {"Screen", false, false},       {"Movie", false, false},   {"Sound", false, false},
        {"FileAttachment", false, false},
    };
    // All subtypes go into one annotation array in table order, so list index i belongs to
    // cases[i].
    std::string annots;
    for (const auto& c : cases)
        annots += std::string("<</Subtype/") + c.subtype + "/Rect[0 0 10 10]>> ";
    auto list = pages.List(annots);
    // Stops the test on a mismatch: had the list dropped an entry, the loop would pair annotations
    // with the wrong rows or index past the end.
    ASSERT_EQ(list->GetCount(), static_cast<int>(std::size(cases)));
    for (unsigned i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].subtype);
        IDPKAnnotation* annotation = list->GetAt(i);
        auto* editor = static_cast<IDPKAnnotationEditor*>(annotation->QueryInterface(kDPKAnnotInterfaceEditor));
        EXPECT_EQ(editor != nullptr, cases[i].editor);
        EXPECT_EQ(annotation->QueryInterface(kDPKAnnotInterfaceMarkupEditor) != nullptr, cases[i].markupEditor);
        EXPECT_EQ(annotation->QueryInterface(kDPKAnnotInterfaceListEditor), nullptr);
        // The pop-up editor is the pop-up's alone.
        EXPECT_EQ(annotation->QueryInterface(kDPKAnnotInterfacePopupEditor) != nullptr,
                  std::string(cases[i].subtype) == "Popup");
        // For classes without an editor the null results above are the whole expectation; what
        // follows calls through the pointer.
        if (editor == nullptr)
            continue;
        // One editor for the annotation's life; it answers as the annotation.
        EXPECT_EQ(annotation->QueryInterface(kDPKAnnotInterfaceEditor), editor);
        EXPECT_EQ(editor->QueryInterface(kDPKAnnotInterfaceAnnotation), annotation);
        // For Popup, Link, Watermark and Widget both sides are null, so this also checks that the
        // editor does not offer markup editing the annotation refuses.
        EXPECT_EQ(editor->QueryInterface(kDPKAnnotInterfaceMarkupEditor),
                  annotation->QueryInterface(kDPKAnnotInterfaceMarkupEditor));
        if (auto* markup = static_cast<IDPKMarkupAnnotationEditor*>(
                annotation->QueryInterface(kDPKAnnotInterfaceMarkupEditor));
            markup != nullptr) {
            // The way back from the markup editor must reach the same two pointers, so a caller
            // can start from any of the three interfaces.
            EXPECT_EQ(markup->QueryInterface(kDPKAnnotInterfaceEditor), editor);
            EXPECT_EQ(markup->QueryInterface(kDPKAnnotInterfaceAnnotation), annotation);
        }
    }
}

using Edit = std::function<void(IDPKAnnotationEditor&, IDPKMarkupAnnotationEditor&)>;

TEST_F(AnnotEditorTest, SettersAndWhatTheyMark)
{
    // NaN fails every ordered comparison, so a plain "less than zero" test lets it through. Two
    // rows use it with different outcomes: a border width becomes 0 and marks, an opacity is
    // ignored and does not.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double five[] = {0.1, 0.2, 0.3, 0.4, 0.5};
    const double dash[] = {3, 2};
    // In each row, edit receives both editors and uses one, marks says whether the state must go
    // from none to changed, and check reads the value back from the object. Marking does not
    // depend on the value differing: five colour components leave the three old ones in place, yet
    // still mark.
    const struct {
        const char* name;
        Edit edit;
        bool marks;
        std::function<void(CDPKMarkupBase&)> check;
    } cases[] = {
        {"flags", [](auto& e, auto&) { e.SetFlags(4); }, true, [](auto& a) { EXPECT_EQ(a.GetFlags(), 4); }},
        {"name", [](auto& e, auto&) { e.SetName(L"n1"); }, true,
         [](auto& a) { EXPECT_EQ(std::wstring(a.GetName()), L"n1"); }},
        {"null contents frees without marking", [](auto& e, auto&) { e.SetContents(nullptr); }, false,
         [](auto& a) { EXPECT_EQ(a.GetContents(), nullptr); }},
        {"contents", [](auto& e, auto&) { e.SetContents(L"x\U0001F600"); }, true,
         [](auto& a) { EXPECT_EQ(std::wstring(a.GetContents()), L"x\U0001F600"); }},
        {"rect", [](auto& e, auto&) { e.SetRect(DPKRect{10, 50, 110, 20}); }, true,
         [](auto& a) {
             const DPKRect r = a.GetRect(nullptr);
             EXPECT_EQ(r.left, 10);
             EXPECT_EQ(r.top, 50);
             EXPECT_EQ(r.right, 110);
             EXPECT_EQ(r.bottom, 20);
         }},
        {"negative width", [](auto& e, auto&) { e.SetBorderWidth(-2); }, true,
         [](auto& a) { EXPECT_EQ(a.GetBorderWidth(), 0); }},
        {"NaN width", [&](auto& e, auto&) { e.SetBorderWidth(nan); }, true,
         [](auto& a) { EXPECT_EQ(a.GetBorderWidth(), 0); }},
        {"dash", [&](auto& e, auto&) { e.SetDash(dash, 2); }, true,
         [](auto& a) {
             const double* d = nullptr;
             // An ASSERT inside a lambda leaves only the lambda, which is enough here: d is not
             // read unless two entries were reported.
             ASSERT_EQ(a.GetDash(&d), 2);
             EXPECT_EQ(d[0], 3);
             EXPECT_EQ(d[1], 2);
         }},
        {"no dash", [&](auto& e, auto&) { e.SetDash(dash, 0); }, true,
         [](auto& a) { EXPECT_EQ(a.GetDash(nullptr), 0); }},
        {"five components keep the colour", [&](auto& e, auto&) { e.SetColor(5, five); }, true,
         [](auto& a) { EXPECT_EQ(a.GetColor(nullptr), 3); }},
        {"no components remove it", [&](auto& e, auto&) { e.SetColor(0, five); }, true,
         [](auto& a) { EXPECT_EQ(a.GetColor(nullptr), 0); }},
        {"two components are held", [&](auto& e, auto&) { e.SetColor(2, five); }, true,
         [](auto& a) { EXPECT_EQ(a.GetColor(nullptr), 2); }},
        {"mod date", [](auto& e, auto&) { e.SetModDate(L"D:2024"); }, true,
         [](auto& a) { EXPECT_EQ(std::wstring(a.GetModDate()), L"D:2024"); }},
        {"title", [](auto&, auto& m) { m.SetTitle(L"Ann"); }, true,
         [](auto& a) { EXPECT_EQ(std::wstring(a.GetTitle()), L"Ann"); }},
        {"opacity 1.5 is ignored", [](auto&, auto& m) { m.SetOpacity(1.5); }, false,
         [](auto& a) { EXPECT_EQ(a.GetOpacity(), 0.5); }},
        {"opacity NaN is ignored", [&](auto&, auto& m) { m.SetOpacity(nan); }, false,
         [](auto& a) { EXPECT_EQ(a.GetOpacity(), 0.5); }},
        {"opacity 0", [](auto&, auto& m) { m.SetOpacity(0); }, true,
         [](auto& a) { EXPECT_EQ(a.GetOpacity(), 0); }},
        {"creation date", [](auto&, auto& m) { m.SetCreationDate(L"D:2023"); }, true,
         [](auto& a) { EXPECT_EQ(std::wstring(a.GetCreationDate()), L"D:2023"); }},
        {"intent", [](auto&, auto& m) { m.SetIntent(L"FreeTextCallout"); }, true,
         [](auto& a) { EXPECT_EQ(std::wstring(a.GetIntent()), L"FreeTextCallout"); }},
        {"clear reply", [](auto&, auto& m) { m.SetReplyTo(5, nullptr); }, true,
         [](auto& a) {
             EXPECT_EQ(a.GetInReplyTo(), nullptr);
             // The type passed was 5, and it reads back as the group type. The test of links below
             // passes 0 and gets the reply type.
             EXPECT_EQ(a.GetReplyType(), kDPKReplyTypeGroup);
         }},
        {"clear popup", [](auto&, auto& m) { m.SetPopup(nullptr); }, true,
         [](auto& a) { EXPECT_EQ(a.GetPopup(), nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own annotation, so its state starts at none. The three colour
        // components and the opacity of 0.5 are the baseline that rejected values must leave
        // intact; changing them here means changing the checks above.
        auto list = pages.List("<</Subtype/Text/Rect[0 0 9 9]/C[1 0 0]/Contents(c)/CA 0.5>>");
        CDPKAnnotation* annotation = Object(*list, 0);
        auto* editor = Editor(*list, 0);
        auto* markup = static_cast<IDPKMarkupAnnotationEditor*>(
            list->GetAt(0)->QueryInterface(kDPKAnnotInterfaceMarkupEditor));
        ASSERT_NE(markup, nullptr);
        c.edit(*editor, *markup);
        EXPECT_EQ(annotation->GetChangeState(), c.marks ? kDPKChangeChanged : kDPKChangeNone);
        // The downcast holds because the annotation is a Text, which is a markup class.
        c.check(*static_cast<CDPKMarkupBase*>(annotation));
        // A new annotation stays new.
        annotation->SetChangeState(kDPKChangeNew);
        // The same edit runs a second time on the same annotation, so every edit in the table must
        // be repeatable. The rows that mark carry the weight here: their setter must not replace
        // new by changed.
        c.edit(*editor, *markup);
        EXPECT_EQ(annotation->GetChangeState(), kDPKChangeNew);
    }
}

TEST_F(AnnotEditorTest, LinksNameTheAnnotationObject)
{
    auto list = pages.List("<</Subtype/Text/Rect[0 0 9 9]>> <</Subtype/Popup/Rect[0 0 9 9]>>");
    auto* markup =
        static_cast<IDPKMarkupAnnotationEditor*>(list->GetAt(0)->QueryInterface(kDPKAnnotInterfaceMarkupEditor));
    // The values are read through the reading interface, not the editor that set them. The
    // comparisons are of pointers: the getters must return the very object the list hands out, not
    // a copy or an inner interface.
    auto* reads = static_cast<IDPKMarkupAnnotation*>(list->GetAt(0)->QueryInterface(kDPKAnnotInterfaceMarkup));
    markup->SetPopup(list->GetAt(1));
    markup->SetReplyTo(0, list->GetAt(1));
    EXPECT_EQ(reads->GetPopup(), list->GetAt(1));
    EXPECT_EQ(reads->GetInReplyTo(), list->GetAt(1));
    EXPECT_EQ(reads->GetReplyType(), kDPKReplyTypeReply);
}

TEST_F(AnnotEditorTest, BeginAppearanceMakesAFormOverTheRectangle)
{
    auto list = pages.List("<</Subtype/Highlight/Rect[10 20 110 50]>>");
    auto* editor = Editor(*list, 0);
    EXPECT_EQ(editor->GetAppearance(), nullptr);
    auto* appearance = static_cast<CDPKAnnotAppearance*>(editor->BeginAppearance());
    ASSERT_NE(appearance, nullptr);
    EXPECT_TRUE(appearance->IsActive());
    // A second call while an appearance exists returns that one instead of starting another.
    EXPECT_EQ(editor->BeginAppearance(), appearance);
    EXPECT_EQ(editor->GetAppearance(), appearance);
    // Drawing marks nothing; BeginAppearance neither.
    appearance->Stroke();
    EXPECT_EQ(Object(*list, 0)->GetChangeState(), kDPKChangeNone);

    const CDPKObject* stream = appearance->Stream().GetObject();
    EXPECT_TRUE(stream->IsIndirect());
    // The stream is already an indirect object but has no number yet; 0 is never the number of an
    // object in use in a PDF file.
    EXPECT_EQ(stream->GetObjNum(), 0);
    CDPKValue dict;
    DPKStreamDict(dict, appearance->Stream());
    const CDPKDict* d = dict.GetDict();
    ASSERT_NE(d, nullptr);
    // Compares entries in their serialised form, so number formatting and spacing are part of what
    // is expected.
    const auto text = [&](const char* key) {
        CDPKValue value;
        d->Get(value, key);
        return pages.Written(value);
    };
    EXPECT_EQ(text(DPKNames::Type), "/XObject");
    EXPECT_EQ(text(DPKNames::Subtype), "/Form");
    EXPECT_EQ(text(DPKNames::FormType), "1");
    EXPECT_EQ(text(DPKNames::Filter), "/FlateDecode");
    EXPECT_EQ(text(DPKNames::BBox), "[ 10 20 110 50 ]");
    // BBox repeats the annotation's rectangle in page coordinates, and the matrix moves its lower
    // left corner to the origin: (10, 20) goes to (0, 0) and (110, 50) to (100, 30).
    EXPECT_EQ(text(DPKNames::Matrix), "[ 1 0 0 1 -10 -20 ]");
    EXPECT_EQ(text(DPKNames::Resources), "<</ProcSet [/PDF ]>>");
    // The seven entries are exactly those checked above, so Length is not in the dictionary at
    // this stage.
    EXPECT_EQ(d->GetCount(), 7);

    // Made by BeginAppearance: simply dropped, nothing queued.
    CDPKDoc* document = static_cast<CDPKDoc*>(Object(*list, 0)->Owner());
    editor->RemoveAppearance();
    EXPECT_EQ(editor->GetAppearance(), nullptr);
    EXPECT_TRUE(document->Queue().empty());
    EXPECT_EQ(Object(*list, 0)->GetChangeState(), kDPKChangeNone);
}

TEST_F(AnnotEditorTest, RemovingAnAppearanceOfTheFile)
{
    // Annotation and stream are numbered objects here, since only an object with a number can be
    // freed in the file. The stream's content, "0 g", is the three bytes its Length states.
    auto list = pages.List("20 0 R", {{20, "<</Subtype/Ink/Rect[0 0 9 9]/AP<</N 21 0 R>>>>"},
                                      {21, "<</BBox[0 0 9 9]/Length 3>>stream\n0 g\nendstream"}});
    CDPKAnnotation* annotation = Object(*list, 0);
    ASSERT_NE(annotation->Appearance(), nullptr);
    // An appearance read from the file is present but not active, unlike one made by
    // BeginAppearance.
    EXPECT_FALSE(annotation->Appearance()->IsActive());
    Editor(*list, 0)->RemoveAppearance();
    EXPECT_EQ(annotation->Appearance(), nullptr);
    EXPECT_EQ(annotation->GetChangeState(), kDPKChangeChanged);
    CDPKValue ap;
    annotation->Dictionary().GetDict()->Get(ap, DPKNames::AP);
    // The whole AP entry has to go; otherwise the dictionary would still refer to the freed
    // stream.
    EXPECT_FALSE(ap.IsDict());
    const auto& queue = static_cast<CDPKDoc*>(annotation->Owner())->Queue();
    // Exactly one entry is queued, the freeing of stream 21. The annotation itself, object 20, is
    // not queued; its change shows only in its change state.
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0]->changeKind, CDPKNewObject::kFreed);
    EXPECT_EQ(queue[0]->value.GetObject()->GetObjNum(), 21);
    // A new appearance is drawn from scratch.
    auto* fresh = static_cast<CDPKAnnotAppearance*>(Editor(*list, 0)->BeginAppearance());
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->IsActive());
    // Length 0 shows that none of the old stream's three bytes were carried over.
    EXPECT_EQ(fresh->ContentLength(), 0);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
