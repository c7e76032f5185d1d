// The list editor: new annotations of every kind (numbered provisionally,
// numbered by the save and written with their Subtype), removing one
// annotation (records for what the file held, links of the others cut) and
// removing them all.
#include "Engine/PDF/Annot/AnnotList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/PDF/Annot/AnnotEditor.h"
#include "Engine/PDF/Annot/MarkupAnnot.h"
#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/Page.h"
#include "Engine/PDF/Object/NewObject.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "support/pdf/PdfAnnotPage.h"

namespace ORVIA_UNITY_ID {

namespace {

// Drives the annotation list editor against lists parsed from PDF text or taken from a page, and
// after each edit compares the list with the Annots array behind it. The helpers reach the
// concrete object and the editor through QueryInterface, so the tests can read change states,
// dictionaries and object numbers. Created annotations are followed through a save and a reopened
// copy. Removals are followed through the owning document's queue, where objects to be freed are
// recorded, and through the links left in the remaining annotations.
CDPKAnnotation* Object(IDPKAnnotation* annotation)
{
    return static_cast<CDPKAnnotation*>(annotation->QueryInterface(kDPKAnnotInterfaceObject));
}

IDPKAnnotListEditor* ListEditor(IDPKAnnotList& list)
{
    return static_cast<IDPKAnnotListEditor*>(list.QueryInterface(kDPKAnnotInterfaceListEditor));
}

// The page 1 list of a document, made when the page has none.
IDPKAnnotList* PageList(CDPKDoc& document)
{
    auto* page = static_cast<CDPKPage*>(document.GetPage(1)->GetInterface(kDPKPageInterfaceObject));
    IDPKAnnotList* list = page->GetAnnotList();
    return list != nullptr ? list : page->CreateAnnotList();
}

// Counts the entries of the Annots array itself. This can exceed the list's own count, because
// array entries that are not dictionaries never become annotations.
int ArrayCount(const CDPKAnnotList& list) { return list.Annots().GetArray()->GetCount(); }

class AnnotListEditorTest : public testing::Test {
protected:
    PdfAnnotPages pages;
};

// Walks the kinds from below the first to above the last. Refused kinds must leave no trace, and
// accepted ones must be appended to the list and the array together.
TEST_F(AnnotListEditorTest, CreateAnnotMakesEveryKindButMediaOnes)
{
    auto list = pages.List("<</Subtype/Text/Rect[0 0 9 9]>>");
    IDPKAnnotListEditor* editor = ListEditor(*list);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->QueryInterface(kDPKAnnotInterfaceList), static_cast<IDPKAnnotList*>(list.get()));
    // Stays -1 until the first annotation is made, which has no earlier number to compare with.
    int previous = -1;
    for (int kind = -1; kind <= 22; ++kind) {
        SCOPED_TRACE(kind);
        const int count = list->GetCount();
        IDPKAnnotation* annotation = editor->CreateAnnot(kind);
        // Kinds 1 to 12 and 17 to 21 can be made, 17 in total; -1, 0, 13 to 16 and 22 give null.
        const bool made = kind >= 1 && kind <= 21 && (kind < 13 || kind > 16);
        ASSERT_EQ(annotation != nullptr, made);
        if (!made) {
            EXPECT_EQ(list->GetCount(), count);
            EXPECT_EQ(ArrayCount(*list), count);
            continue;
        }
        EXPECT_EQ(annotation->GetKind(), kind);
        EXPECT_EQ(list->GetCount(), count + 1);
        // The count before the call is the new index, so a new annotation goes to the end.
        EXPECT_EQ(list->IndexOf(annotation), count);
        CDPKAnnotation* object = Object(annotation);
        EXPECT_EQ(object->GetChangeState(), kDPKChangeNew);
        // Only /Type /Annot until the save, under a provisional number.
        const std::string written = PdfValueText(object->Dictionary());
        // The comparison starts at " obj" to leave out the object number, which is only
        // provisional here.
        EXPECT_EQ(written.substr(written.find(" obj")), " obj<</Type/Annot>>endobj");
        // Generation -1 marks the provisional number; after a save the same field reads 0.
        EXPECT_EQ(object->Dictionary().GetObject()->GetGenNum(), -1);
        if (previous >= 0) {
            // Refused kinds use up no number: kind 17 follows directly on kind 12.
            EXPECT_EQ(object->Dictionary().GetObject()->GetObjNum(), previous + 1);
        }
        previous = object->Dictionary().GetObject()->GetObjNum();
        CDPKValue last;
        list->Annots().GetArray()->GetAt(last, ArrayCount(*list) - 1);
        // Compares pointers, so the array entry has to lead to the annotation's own dictionary
        // object and not to an equal copy.
        EXPECT_EQ(last.GetObject(), object->Dictionary().GetObject());
    }
    EXPECT_EQ(list->GetChangeState(), kDPKChangeChanged);
}

TEST_F(AnnotListEditorTest, NewAnnotationsAreSavedWithTheirSubtypes)
{
    std::map<int, std::string> objects = {{1, "<</Type/Catalog/Pages 2 0 R>>"}};
    AddPdfPages(objects, 3, 1, 4);
    PdfMemoryDocument book(PdfFileOfObjects(objects));
    ASSERT_TRUE(book.opened);
    IDPKAnnotList* list = PageList(*book.document);
    ASSERT_NE(list, nullptr);
    std::vector<int> kinds;
    for (int kind = 1; kind <= 21; ++kind) {
        IDPKAnnotation* annotation = ListEditor(*list)->CreateAnnot(kind);
        if (annotation == nullptr)
            continue;
        kinds.push_back(kind);
        auto* editor = static_cast<IDPKAnnotationEditor*>(annotation->QueryInterface(kDPKAnnotInterfaceEditor));
        ASSERT_NE(editor, nullptr);
        // The top edge depends on the kind, so that each saved rectangle can be matched to its
        // annotation. Kind 5 gets top 45 and is read back as [ 10.5 20 30.25 45 ], in the file's
        // order of left, bottom, right, top.
        editor->SetRect(DPKRect{10.5, 40.0 + kind, 30.25, 20});
        const double red[] = {1, 0, 0};
        editor->SetColor(3, red);
    }
    ASSERT_EQ(kinds.size(), 17u);
    ASSERT_EQ(book.document->SaveAnnotations(1), 1);
    for (unsigned i = 0; i < kinds.size(); ++i) {
        // The list keeps its annotations across the save, so their final numbers can be read from
        // the same objects.
        const CDPKObject* object = Object(list->GetAt(i))->Dictionary().GetObject();
        EXPECT_GT(object->GetObjNum(), 4);
        EXPECT_EQ(object->GetGenNum(), 0);
    }

    // Parsing a copy of the saved bytes as a second document makes the checks below see what was
    // written, not what the first document still holds in memory.
    PdfMemoryDocument reopened(std::string(book.file.Bytes().begin(), book.file.Bytes().end()));
    ASSERT_TRUE(reopened.opened);
    IDPKAnnotList* read = PageList(*reopened.document);
    ASSERT_EQ(read->GetCount(), static_cast<int>(kinds.size()));
    for (unsigned i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(kinds[i]);
        IDPKAnnotation* annotation = read->GetAt(i);
        // Matching by index also checks that the file keeps the order of creation.
        EXPECT_EQ(annotation->GetKind(), kinds[i]);
        const std::string written = PdfValueText(Object(annotation)->Dictionary());
        EXPECT_NE(written.find(std::string("/Subtype/") + CDPKAnnotation::SubtypeName(kinds[i])), std::string::npos)
            << written;
        EXPECT_NE(written.find("/Rect [ 10.5 20 30.25 " + std::to_string(40 + kinds[i]) + " ]"), std::string::npos)
            << written;
        EXPECT_NE(written.find("/C [ 1 0 0 ]"), std::string::npos) << written;
    }
}

TEST_F(AnnotListEditorTest, RemoveAnnotRecordsWhatTheFileHeld)
{
    auto list = pages.List("20 0 R <</Subtype/Square/Rect[0 0 9 9]>> 21 0 R",
                           {{20, "<</Subtype/Highlight/Rect[0 0 9 9]/AP<</N 22 0 R>>>>"},
                            {21, "<</Subtype/Circle/Rect[0 0 9 9]>>"},
                            {22, "<</Type/XObject/Subtype/Form/BBox[0 0 9 9]/Length 0>>stream\n\nendstream"}});
    CDPKDoc* document = static_cast<CDPKDoc*>(list->Owner());
    IDPKAnnotListEditor* editor = ListEditor(*list);
    // The list holds three annotations, so 3 is the first index past the end.
    for (int index : {-1, 3, 99})
        EXPECT_EQ(editor->RemoveAnnot(index), -1) << index;
    EXPECT_TRUE(document->Queue().empty());
    // Has to be checked before CreateAnnot below, which marks the list as changed by itself.
    EXPECT_EQ(list->GetChangeState(), kDPKChangeNone);

    // A new one leaves no record.
    IDPKAnnotation* made = editor->CreateAnnot(kDPKAnnotInk);
    ASSERT_EQ(list->GetCount(), 4);
    // The return value is the number of annotations left, here 3 of 4, while a bad index gives -1.
    EXPECT_EQ(editor->RemoveAnnot(3), 3);
    EXPECT_TRUE(document->Queue().empty());
    EXPECT_EQ(ArrayCount(*list), 3);
    (void)made;

    // One read from the file: its dictionary and its appearance stream.
    EXPECT_EQ(editor->RemoveAnnot(0), 2);
    ASSERT_EQ(document->Queue().size(), 2u);
    std::vector<int> freed;
    for (const auto& record : document->Queue()) {
        EXPECT_EQ(record->changeKind, CDPKNewObject::kFreed);
        freed.push_back(record->value.GetObject()->GetObjNum());
    }
    // Sorted because the order of the records in the queue is not part of what is checked.
    std::sort(freed.begin(), freed.end());
    // 20 is the highlight's dictionary and 22 its normal appearance; the circle, 21, stays out of
    // the queue.
    EXPECT_EQ(freed, (std::vector<int>{20, 22}));
    EXPECT_EQ(ArrayCount(*list), 2);
    EXPECT_EQ(list->GetChangeState(), kDPKChangeChanged);
    // The later annotations move down by one, so the square is now at 0 and the circle at 1.
    EXPECT_EQ(list->GetAt(0)->GetKind(), kDPKAnnotSquare);
    EXPECT_EQ(list->GetAt(1)->GetKind(), kDPKAnnotCircle);
}

TEST_F(AnnotListEditorTest, RemoveAnnotFindsDirectDictionariesByIdentity)
{
    // Two equal dictionaries inside the array: removing the second must
    // take the second entry, not the first that looks the same.
    auto list = pages.List("<</Subtype/Text/Rect[0 0 9 9]>> <</Subtype/Text/Rect[0 0 9 9]>>");
    CDPKValue first;
    list->Annots().GetArray()->GetAtRaw(first, 0);
    EXPECT_EQ(ListEditor(*list)->RemoveAnnot(1), 1);
    ASSERT_EQ(ArrayCount(*list), 1);
    CDPKValue left;
    list->Annots().GetArray()->GetAtRaw(left, 0);
    // Both dictionaries have the same text, so only the object pointer taken before the removal
    // can tell which one is left.
    EXPECT_EQ(left.GetObject(), first.GetObject());
    EXPECT_EQ(Object(list->GetAt(0))->Dictionary().GetObject(), first.GetObject());
    // A direct dictionary has no number to free.
    EXPECT_TRUE(static_cast<CDPKDoc*>(list->Owner())->Queue().empty());
}

// Object 20 is named by two others: the pop-up through Parent and the reply through IRT. Removing
// it must clear both.
TEST_F(AnnotListEditorTest, RemovingCutsEveryLinkToTheRemovedAnnotation)
{
    auto list = pages.List("20 0 R 21 0 R 22 0 R",
                           {{20, "<</Subtype/Text/Rect[0 0 9 9]/Popup 21 0 R>>"},
                            {21, "<</Subtype/Popup/Rect[0 0 9 9]/Parent 20 0 R>>"},
                            {22, "<</Subtype/Text/Rect[0 0 9 9]/IRT 20 0 R>>"}});
    // Fetched before the removal because the indexes shift afterwards, while these pointers stay
    // with the same annotations.
    auto* popup = AnnotReads<IDPKPopupAnnotation>(*list, 1, kDPKAnnotInterfacePopup);
    auto* reply = AnnotReads<IDPKMarkupAnnotation>(*list, 2, kDPKAnnotInterfaceMarkup);
    ASSERT_EQ(popup->GetParent(), list->GetAt(0));
    ASSERT_EQ(reply->GetInReplyTo(), list->GetAt(0));
    // The note goes without its links cleared first.
    ASSERT_EQ(ListEditor(*list)->RemoveAnnot(0), 2);
    EXPECT_EQ(popup->GetParent(), nullptr);
    EXPECT_EQ(reply->GetInReplyTo(), nullptr);
    // Both are written again, so no key names the freed object.
    for (unsigned i = 0; i < 2; ++i) {
        CDPKAnnotation* left = Object(list->GetAt(i));
        EXPECT_EQ(left->GetChangeState(), kDPKChangeChanged);
        // WriteBack brings the dictionary up to date with the annotation, so the text is taken
        // only after it.
        left->WriteBack();
        const std::string written = PdfValueText(left->Dictionary());
        EXPECT_EQ(written.find("20 0 R"), std::string::npos) << written;
    }
    // And the other way: a note whose pop-up goes.
    auto other = pages.List("20 0 R 21 0 R", {{20, "<</Subtype/Text/Rect[0 0 9 9]/Popup 21 0 R>>"},
                                              {21, "<</Subtype/Popup/Rect[0 0 9 9]/Parent 20 0 R>>"}});
    ASSERT_EQ(ListEditor(*other)->RemoveAnnot(1), 1);
    EXPECT_EQ(AnnotReads<IDPKMarkupAnnotation>(*other, 0, kDPKAnnotInterfaceMarkup)->GetPopup(), nullptr);
}

TEST_F(AnnotListEditorTest, RemoveAllAnnotsEmptiesTheArray)
{
    auto list = pages.List("20 0 R 5 (not a dictionary) 21 0 R",
                           {{20, "<</Subtype/Text/Rect[0 0 9 9]/Popup 21 0 R>>"},
                            {21, "<</Subtype/Popup/Rect[0 0 9 9]/Parent 20 0 R>>"}});
    ListEditor(*list)->CreateAnnot(kDPKAnnotHighlight);
    // Two annotations read from the file and the new one; the number and the string in the array
    // are not counted.
    ASSERT_EQ(list->GetCount(), 3);
    ListEditor(*list)->RemoveAllAnnots();
    EXPECT_EQ(list->GetCount(), 0);
    // The entries that never were annotations go as well, so the array ends empty and not with two
    // left over.
    EXPECT_EQ(ArrayCount(*list), 0);
    // The two read from the file are freed, the new one leaves nothing.
    EXPECT_EQ(static_cast<CDPKDoc*>(list->Owner())->Queue().size(), 2u);
    EXPECT_EQ(list->GetChangeState(), kDPKChangeChanged);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
