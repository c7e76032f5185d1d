/*
 * Pins down what an annotation object holds before anyone fills it in, and how its setters treat
 * input they do not take as given. Objects are built directly, without a database, changed through
 * their setters and read back through their getters. Width and colour fall back to defaults in
 * some classes, and the last test counts the objects held by a list.
 */
#include "Classes/Annotation/AnnotationObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace ORVIA_UNITY_ID {

using namespace pf;

const CColor kRed = MakeColor(1, 0, 0, 1);
const CColor kYellow = MakeColor(1, 239.0 / 255.0, 113.0 / 255.0, 1);
// Differs from both defaults in its channels and its alpha, so a setter that did nothing would
// show.
const CColor kBlue = MakeColor(0, 0, 1, 0.5);

TEST(AnnotationObject, TypesAndDefaultsPerClass)
{
    struct Case {
        std::shared_ptr<CMKAnnotationObject> object;
        int32_t type;
        std::optional<CColor> color;
    };
    const Case cases[] = {
        {std::make_shared<CMKAnnNoteObject>(), kMKAnnTypeNote, std::nullopt},
        {std::make_shared<CMKAnnBookmarkObject>(), kMKAnnTypeBookmark, std::nullopt},
        {std::make_shared<CMKAnnHighlightObject>(), kMKAnnTypeHighlight, kYellow},
        {std::make_shared<CMKAnnUnderlineObject>(), kMKAnnTypeUnderline, kRed},
        {std::make_shared<CMKAnnCrosslineObject>(), kMKAnnTypeCrossline, kRed},
        {std::make_shared<CMKAnnPencilObject>(), kMKAnnTypePencil, kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(c.object->type(), 4);  // every annotation is a page annotation object
        EXPECT_EQ(c.object->nType(), c.type);
        EXPECT_EQ(c.object->color(), c.color);
        // An id of 0 marks an object that has no database row yet.
        EXPECT_EQ(c.object->nID(), 0u);
        EXPECT_TRUE(c.object->createdTime().empty());
        EXPECT_TRUE(c.object->author().empty());
    }
    CMKAnnUnderlineObject underline;
    EXPECT_EQ(underline.width(), 1.0f);
    EXPECT_EQ(underline.style(), kMKAnnLineStyleSolid);
    EXPECT_EQ(CMKAnnPencilObject().width(), 1.0f);
    EXPECT_FALSE(CMKAnnPencilObject().bDone());
}

TEST(AnnotationObject, WidthNotAboveZeroBecomesOne)
{
    CMKAnnPencilObject pencil;
    CMKAnnUnderlineObject underline;
    CMKAnnCrosslineObject crossline;
    const std::function<void(float)> setters[] = {
        [&](float w) { pencil.setWidth(w); },
        [&](float w) { underline.setWidth(w); },
        [&](float w) { crossline.setWidth(w); },
    };
    const std::function<float()> getters[] = {
        [&] { return pencil.width(); },
        [&] { return underline.width(); },
        [&] { return crossline.width(); },
    };
    for (size_t i = 0; i < 3; ++i) {
        // -0.0f compares equal to zero, so it counts as not above zero.
        for (float w : {0.0f, -3.0f, -0.0f}) {
            // Setting 2.5 first proves that the 1.0 comes from the refused value and is not a
            // leftover of the constructor.
            setters[i](2.5f);
            setters[i](w);
            EXPECT_EQ(getters[i](), 1.0f) << i << " width " << w;
        }
        // A quarter is accepted as it is: 1 replaces refused widths and is not a lower limit.
        setters[i](0.25f);
        EXPECT_EQ(getters[i](), 0.25f) << i;
    }
}

TEST(AnnotationObject, NoColourGivesTheClassDefault)
{
    CMKAnnHighlightObject highlight;
    CMKAnnUnderlineObject underline;
    CMKAnnCrosslineObject crossline;
    // The calls go through the shared base type, so the default must follow the object's real
    // class: yellow for the highlight, red for the two line marks.
    CMKAnnTextBlockObject* marks[] = {&highlight, &underline, &crossline};
    const CColor defaults[] = {kYellow, kRed, kRed};
    for (size_t i = 0; i < 3; ++i) {
        marks[i]->setColor(kBlue);
        EXPECT_EQ(marks[i]->color(), kBlue) << i;
        marks[i]->setColor(std::nullopt);
        EXPECT_EQ(marks[i]->color(), defaults[i]) << i;
    }
    // Other kinds keep what they are given, absence included.
    CMKAnnNoteObject note;
    note.setColor(kBlue);
    note.setColor(std::nullopt);
    EXPECT_FALSE(note.color().has_value());
}

TEST(AnnotationObject, NoteStartsClosedAndNew)
{
    CMKAnnNoteObject note;
    EXPECT_FALSE(note.bOpened());
    // True for an object made in memory; a note read back from the database answers false.
    EXPECT_TRUE(note.bAddedNew());
    EXPECT_EQ(note.nParaIndex(), 0u);
    EXPECT_EQ(note.nElemIndex(), 0u);
    EXPECT_TRUE(note.lastModeTime().empty());
}

TEST(AnnotationObject, ListCountsItsObjects)
{
    CMKAnnotationObjects list;
    EXPECT_EQ(list.getAnnotationCount(), 0u);
    list.annObjects()->push_back(std::make_shared<CMKAnnNoteObject>());
    list.annObjects()->push_back(std::make_shared<CMKAnnPencilObject>());
    EXPECT_EQ(list.getAnnotationCount(), 2u);
    // A null list counts as an empty one.
    list.setAnnObjects(nullptr);
    EXPECT_EQ(list.getAnnotationCount(), 0u);
}

}  // namespace ORVIA_UNITY_ID
