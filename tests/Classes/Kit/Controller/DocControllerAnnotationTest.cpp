#include "AnnotatedPagesEngine.h"

#include "Classes/Annotation/Views/AnnNoteView.h"
#include "Classes/Annotation/Views/AnnPencilView.h"
#include "Classes/Annotation/Views/AnnotationViewController.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace ORVIA_UNITY_ID {

using kitcontroller::AnnotatedPagesEngine;
using kitcontroller::AnnotationHarness;
using kitcontroller::ControllerHarness;
using kitcontroller::PagesEngine;
using kitcontroller::WordGrid;
using kitcontroller::WordReference;

std::shared_ptr<OrviaKitAnnObjectStyle> Style(float r, float g, float b, float a, int32_t line, float width)
{
    return OrviaKitAnnObjectStyle::initStyleWithRed(r, g, b, a, line, width);
}

template <class T>
std::shared_ptr<T> Stored(const AnnotationHarness& h, size_t i = 0)
{
    return i < h.annotated->store->all.size() ? std::dynamic_pointer_cast<T>(h.annotated->store->all[i]) : nullptr;
}

// Each text mark of the menu takes the colour (and line style) of its
// kind's style, is shown over the selected word at once, stored once, and
// reported with its code; the selection goes.
TEST(DocControllerAnnotationTest, MenuMarksTakeTheStyleOfTheirKind)
{
    const struct {
        const char* action;
        int32_t type;
        int code;
        int32_t line;
    } cases[] = {
        {"highlightMenuItem:", kMKAnnTypeHighlight, 0, kMKAnnLineStyleSolid},
        {"underlineMenuItem:", kMKAnnTypeUnderline, 1, kMKAnnLineStyleDot},
        {"crosslineMenuItem:", kMKAnnTypeCrossline, 2, kMKAnnLineStyleDash},
    };
    for (const auto& c : cases) {
        AnnotationHarness h;
        const auto settings = CMKSettingData::sharedSetting();
        settings->setHighlightStyle(Style(1, 1, 0, 0.5f, 1, 0));
        settings->setUnderlineStyle(Style(0, 0, 1, 1, kMKAnnLineStyleDot, 2));
        settings->setDeletelineStyle(Style(0, 1, 0, 1, kMKAnnLineStyleDash, 2));
        ASSERT_TRUE(h.SelectWord(2, 1));
        ASSERT_TRUE(h.controller->performMenuAction(c.action)) << c.action;
        ASSERT_EQ(h.annotated->store->all.size(), 1u) << c.action;
        const auto mark = Stored<CMKAnnTextBlockObject>(h);
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->nType(), c.type);
        EXPECT_EQ(mark->nPageNumber(), 1);
        ASSERT_TRUE(mark->refObject() && mark->refObject()->startPos());
        EXPECT_EQ(mark->refObject()->startPos()->nObjectElemIndex(), 2u * WordGrid::kWords + 1);
        const std::shared_ptr<OrviaKitAnnObjectStyle> style = c.type == kMKAnnTypeHighlight   ? settings->highlightStyle()
                                                              : c.type == kMKAnnTypeUnderline ? settings->underlineStyle()
                                                                                              : settings->deletelineStyle();
        ASSERT_TRUE(mark->color().has_value());
        EXPECT_FLOAT_EQ(mark->color()->red, style->color()->red);
        EXPECT_FLOAT_EQ(mark->color()->blue, style->color()->blue);
        EXPECT_FLOAT_EQ(mark->color()->alpha, style->color()->alpha);
        if (auto line = std::dynamic_pointer_cast<CMKAnnLineMarkObject>(mark)) {
            EXPECT_EQ(line->style(), c.line);
        }
        EXPECT_EQ(h.recording->annotated, std::vector<int>{c.code});
        EXPECT_EQ(h.ShownIn(h.Page()), 1u);
        EXPECT_EQ(h.controller->getSelectText(), nullptr);
        EXPECT_EQ(h.Animation()->ViewWithTag(kMKSelectionViewTag), nullptr);
    }
}

// A highlight over both pages of a spread shows in both page views and is
// stored once.
TEST(DocControllerAnnotationTest, SpreadHighlightShowsOnBothPagesStoredOnce)
{
    AnnotationHarness h(false, 2, kMKDocVELM, pf::MakeSize(480, 320));
    ASSERT_NE(h.Page(true), nullptr);
    ASSERT_TRUE(h.SelectWord(WordGrid::kLines - 1, 1));
    CMKSelectionTextController* tc = h.controller->selectionController().getSelectTextController();
    const pf::CPoint to = h.Page(true)->ConvertPointTo(AnnotationHarness::Mid(WordGrid::Word(0, 1)), h.Animation());
    tc->changingSelectEndPoint(pf::MakePoint(-1, -1), to);
    ASSERT_TRUE(tc->crossLeftAndRightPage());
    h.controller->highlightMenuItem();
    EXPECT_EQ(h.annotated->store->adds, 1);
    EXPECT_EQ(h.ShownIn(h.Page()), 1u);
    EXPECT_EQ(h.ShownIn(h.Page(true)), 1u);
    EXPECT_EQ(h.recording->annotated, std::vector<int>{0});
}

// A note opens over the selection and is stored when its editor closes,
// once; the tap flags follow it. Without a text reference on a VELM book,
// or without a selection, no note opens.
TEST(DocControllerAnnotationTest, NoteIsStoredWhenItsEditorCloses)
{
    AnnotationHarness h;
    ASSERT_TRUE(h.SelectWord(1, 0));
    h.controller->noteMenuItem();
    EXPECT_TRUE(h.controller->bOpenNote());
    EXPECT_TRUE(h.controller->hitOnText(pf::CPoint{}));
    EXPECT_EQ(h.annotated->store->adds, 0);
    ASSERT_EQ(h.ShownIn(h.Page()), 1u);
    const CMKAnnotationController* a = h.controller->annotationController();
    const auto view = std::dynamic_pointer_cast<AnnNoteView>(a->annViewDictionary()->at(h.Page()->Description())[0]);
    ASSERT_NE(view, nullptr);
    const auto note = std::dynamic_pointer_cast<CMKAnnNoteObject>(view->dataObject());
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->strContent(), WordGrid::Text(1, 1, 0));
    EXPECT_EQ(note->nPageNumber(), 1);
    EXPECT_EQ(note->nParaIndex(), 1u);
    // The anchor is the word's corner in page units (600 x 800 pages on a
    // 320-point-wide view).
    const double k = 600.0 / h.Page()->Frame().size.width;
    EXPECT_NEAR(note->ptPosition().x, WordGrid::Word(1, 0).origin.x * k, 0.5);
    EXPECT_NEAR(note->ptPosition().y, WordGrid::Word(1, 0).origin.y * k, 0.5);
    // Closed by its button, as the reader closes it: the text typed,
    // characters beyond the basic plane included, is the stored note's.
    view->textViewRemarkContent->SetText(u"text \U0001F600 \U00020000");
    view->onClickCloseButton();
    h.Wait(1.0);
    EXPECT_FALSE(h.controller->bOpenNote());
    EXPECT_FALSE(h.controller->isIngoreSingleTap());
    ASSERT_EQ(h.annotated->store->adds, 1);
    EXPECT_EQ(h.annotated->store->all[0], note);
    EXPECT_EQ(note->strContent(), u"text \U0001F600 \U00020000");
    EXPECT_EQ(h.recording->annotated, std::vector<int>{4});
    // An edited note is updated, not added again.
    note->setBAddedNew(false);
    h.controller->closingNoteBegin(*view);
    EXPECT_EQ(h.annotated->store->adds, 1);
    EXPECT_EQ(h.annotated->store->updates, 1);

    AnnotationHarness bare;
    bare.controller->noteMenuItem();
    EXPECT_FALSE(bare.controller->bOpenNote());
    ASSERT_TRUE(bare.SelectWord(1, 0));
    bare.controller->selectionController().getSelectTextController()->textInfo()->setRefContent(nullptr);
    bare.controller->noteMenuItem();
    EXPECT_FALSE(bare.controller->bOpenNote());
    EXPECT_EQ(bare.ShownAll(), 0u);
}

// A drawing opens over the scene; a stroke of one point disappears and is
// not stored, a longer one is stored in page units and stays on the page.
TEST(DocControllerAnnotationTest, StrokesOfOnePointAreDropped)
{
    const struct {
        std::vector<pf::CPoint> stroke;
        bool stored;
    } cases[] = {
        {{pf::MakePoint(100, 100)}, false},
        {{pf::MakePoint(50, 60), pf::MakePoint(80, 90), pf::MakePoint(160, 120)}, true},
    };
    for (const auto& c : cases) {
        AnnotationHarness h;
        CMKSettingData::sharedSetting()->setFreehandStyle(Style(1, 0, 0, 1, 1, 3));
        ASSERT_TRUE(h.SelectWord(3, 0));
        h.controller->drawMenuItem();
        ASSERT_EQ(h.scene->root->Subviews().size(), 2u);
        const auto pencil = std::dynamic_pointer_cast<AnnPencilView>(h.scene->root->Subviews().back());
        ASSERT_NE(pencil, nullptr);
        pencil->touchesBegan({c.stroke.front()}, 1.0);
        for (size_t i = 1; i < c.stroke.size(); ++i)
            pencil->touchesMoved({c.stroke[i]});
        pencil->touchesEnded({c.stroke.back()});
        EXPECT_EQ(h.annotated->store->adds, c.stored ? 1 : 0);
        EXPECT_EQ(pencil->Superview() != nullptr, c.stored);
        if (!c.stored)
            continue;
        EXPECT_EQ(pencil->Superview(), h.Animation());
        const auto object = Stored<CMKAnnPencilObject>(h);
        ASSERT_NE(object, nullptr);
        EXPECT_FLOAT_EQ(object->width(), 3);
        ASSERT_EQ(object->arrayPoints().size(), c.stroke.size());
        const double k = 600.0 / h.Page()->Frame().size.width;
        const pf::CPoint first = h.Page()->ConvertPointFrom(c.stroke.front(), h.scene->root.get());
        EXPECT_NEAR(object->arrayPoints().front().x, first.x * k, 0.5);
        EXPECT_NEAR(object->arrayPoints().front().y, first.y * k, 0.5);
        EXPECT_EQ(h.recording->annotated, std::vector<int>{3});
        EXPECT_FALSE(h.controller->isIngoreSingleTap());
    }
}

// The reader's colour and line style for an underline become the style
// the next underline gets; the style's alpha stays.
TEST(DocControllerAnnotationTest, ChangedUnderlineStyleIsTheNextOnes)
{
    AnnotationHarness h;
    CMKSettingData::sharedSetting()->setUnderlineStyle(Style(1, 0, 0, 0.8f, kMKAnnLineStyleSolid, 2));
    ASSERT_TRUE(h.SelectWord(0, 0));
    h.controller->underlineMenuItem();
    const CMKAnnotationController* a = h.controller->annotationController();
    const auto view = a->annViewDictionary()->at(h.Page()->Description()).at(0);
    ASSERT_TRUE(view->performMenuAction("selectlineBlueItem"));
    ASSERT_TRUE(view->performMenuAction("selectDotMenuItem"));
    EXPECT_EQ(h.annotated->store->updates, 2);
    const auto style = CMKSettingData::sharedSetting()->underlineStyle();
    EXPECT_FLOAT_EQ(style->color()->blue, 1.0f);
    EXPECT_FLOAT_EQ(style->color()->red, 0.0f);
    EXPECT_FLOAT_EQ(style->color()->alpha, 0.8f);
    EXPECT_EQ(style->lineStyle(), kMKAnnLineStyleDot);
    ASSERT_TRUE(h.SelectWord(4, 2));
    h.controller->underlineMenuItem();
    const auto next = Stored<CMKAnnUnderlineObject>(h, 1);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->style(), kMKAnnLineStyleDot);
    EXPECT_FLOAT_EQ(next->color()->blue, 1.0f);
    // Deleting through the view leaves the store and clears the tap flags.
    view->selectDeleteItem();
    EXPECT_EQ(h.annotated->store->deletes, 1);
}

// The store of page 1: a highlight by reference, a drawing and a note.
void FillPageOne(AnnotatedPagesEngine& engine)
{
    auto highlight = std::make_shared<CMKAnnHighlightObject>();
    highlight->setNPageNumber(1);
    highlight->setRefObject(WordReference(1, 0, 2));
    engine.store->addAnnot(highlight);
    auto pencil = std::make_shared<CMKAnnPencilObject>();
    pencil->setNPageNumber(1);
    pencil->setArrayPoints({pf::MakePoint(100, 100), pf::MakePoint(200, 300)});
    engine.store->addAnnot(pencil);
    auto note = std::make_shared<CMKAnnNoteObject>();
    note->setNPageNumber(1);
    note->setBAddedNew(false);
    note->setPtPosition(pf::MakePoint(300, 400));
    engine.store->addAnnot(note);
}

// The pass runs 0.05 s after the request, shows each stored annotation once
// however often it runs in the fixed layout, drops the views on a full
// draw and shows them again; the highlight lies over its words.
TEST(DocControllerAnnPassTest, PassShowsEachAnnotationOnce)
{
    AnnotationHarness h;
    FillPageOne(*h.annotated);
    h.controller->showPagesAnnInfo();
    h.Wait(0.04);
    EXPECT_EQ(h.ShownAll(), 0u);
    h.Wait(0.02);
    EXPECT_EQ(h.ShownIn(h.Page()), 3u);
    for (int i = 0; i < 3; ++i) {
        h.controller->showPagesAnnInfo();
        h.Wait(0.1);
    }
    EXPECT_EQ(h.ShownIn(h.Page()), 3u);
    const auto& views = h.controller->annotationController()->annViewDictionary()->at(h.Page()->Description());
    const pf::CRect words = h.Page()->ConvertRectTo(pf::Union(WordGrid::Word(0, 0), WordGrid::Word(0, 2)), h.Animation());
    bool found = false;
    for (const auto& v : views) {
        if (v->getObjectType() == kMKAnnTypeHighlight) {
            found = true;
            EXPECT_NEAR(v->Frame().origin.x, words.origin.x, 1);
            EXPECT_NEAR(v->Frame().size.width, words.size.width, 1);
        }
    }
    EXPECT_TRUE(found);
    h.controller->drawPageImage();
    EXPECT_EQ(h.ShownAll(), 0u);
    h.Wait(0.7);
    EXPECT_EQ(h.ShownIn(h.Page()), 3u);
}

// Under reflow the drawing is not shown; TXT and EPUB books show none.
TEST(DocControllerAnnPassTest, WhatEachLayoutShows)
{
    const struct {
        bool reflow;
        int32_t type;
        size_t shown;
    } cases[] = {
        {false, kMKDocVELM, 3},
        {true, kMKDocVELM, 2},
        {true, kMKDocTXT, 0},
        {true, kMKDocEPUB, 0},
    };
    for (const auto& c : cases) {
        AnnotationHarness h(c.reflow, 0, c.type);
        FillPageOne(*h.annotated);
        h.controller->drawPageImage();
        h.Wait(0.7);
        EXPECT_EQ(h.ShownIn(h.Page()), c.shown) << c.type << " reflow " << c.reflow;
    }
}

// References naming a page, words or positions the book does not have are
// skipped (an empty mark would cover the whole page); the rest shows; ten
// thousand marks on one page take bounded time and show once each.
TEST(DocControllerAnnPassTest, HostileReferencesShowWhatTheyCan)
{
    AnnotationHarness h;
    const std::shared_ptr<CMKRefContentObject> references[] = {
        WordReference(99, 0, 1), WordReference(1, 5, 2), WordReference(1, 0, 1000000), std::make_shared<CMKRefContentObject>(),
        nullptr,                 WordReference(1, 3, 4),
    };
    for (const auto& r : references) {
        auto mark = std::make_shared<CMKAnnUnderlineObject>();
        mark->setNPageNumber(1);
        mark->setRefObject(r);
        h.annotated->store->addAnnot(mark);
    }
    h.controller->showPagesAnnInfo();
    h.Wait(0.1);
    ASSERT_EQ(h.ShownIn(h.Page()), 1u);
    const auto& shown = h.controller->annotationController()->annViewDictionary()->at(h.Page()->Description());
    EXPECT_LT(shown[0]->Frame().size.width, h.Page()->Frame().size.width / 2);

    AnnotationHarness many;
    for (int i = 0; i < 10000; ++i) {
        auto mark = std::make_shared<CMKAnnHighlightObject>();
        mark->setNPageNumber(1);
        mark->setRefObject(WordReference(1, uint32_t(i % 20), uint32_t(i % 20)));
        many.annotated->store->addAnnot(mark);
    }
    const auto start = std::chrono::steady_clock::now();
    many.controller->showPagesAnnInfo();
    many.Wait(0.1);
    many.controller->showPagesAnnInfo();
    many.Wait(0.1);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(many.ShownIn(many.Page()), 10000u);
    EXPECT_LT(seconds, 60.0);
}

// A neighbour group's pass asked on the page-load queue while a reflow
// pinch ends (the main thread waiting for that queue) is posted, not waited
// for: no deadlock, and the annotations show once the main loop runs.
TEST(DocControllerAnnPassTest, PassFromTheLoadQueueDuringAPinchEnd)
{
    AnnotationHarness h(true);
    FillPageOne(*h.annotated);
    for (int round = 0; round < 500; ++round) {
        CMKDocPageView* page = h.Page();
        ASSERT_NE(page, nullptr);
        std::weak_ptr<CMKDocController> weak = h.controller;
        std::weak_ptr<pf::CView> held = page->weak_from_this();
        // The pass has begun on the queue before the pinch ends, so the
        // main thread waits for a queue that is handing it annotations.
        auto started = std::make_shared<std::atomic<bool>>(false);
        h.scene->view->getPageLoadingQueue()->Add([weak, held, started](pf::COperation&) {
            started->store(true);
            const auto controller = weak.lock();
            const auto view = std::static_pointer_cast<CMKDocPageView>(held.lock());
            if (controller && view)
                controller->showAnnotationOnDocPageView(view.get());
        });
        while (!started->load())
            std::this_thread::yield();
        h.controller->scrollViewDidEndZooming(1.0f);
        h.Settle();
        h.Wait(0.1);
        ASSERT_EQ(h.ShownIn(h.Page()), 2u) << round;
    }
}

// Formats: the list exists for VELM and PDF books only, and annotations
// cross pages only in VELM books.
TEST(DocControllerAnnotationTest, ListAndCrossPageByFormat)
{
    const struct {
        int32_t type;
        bool list;
        bool crossPage;
    } cases[] = {
        {kMKDocVELM, true, true},
        {kMKDocPDF, true, false},
        {kMKDocTXT, false, false},
        {kMKDocEPUB, false, false},
    };
    for (const auto& c : cases) {
        ControllerHarness h(std::make_shared<PagesEngine>(c.type));
        h.Open();
        EXPECT_EQ(h.controller->getAnnotationViewController() != nullptr, c.list) << c.type;
        EXPECT_EQ(h.controller->isNeedHandleCrossPageAnnot(), c.crossPage) << c.type;
    }
}

// Choosing an annotation in the list goes to its page: a VELM text mark's
// reference page, with "para" and "elem" under reflow; a drawing first
// switches a reflowed book to the fixed layout; bookmarks go nowhere.
TEST(DocControllerAnnotationTest, ListGoesToTheAnnotation)
{
    const struct {
        int32_t type;
        bool reflow;
        int64_t page;
        int64_t para;
        int switches;
    } cases[] = {
        {kMKAnnTypeHighlight, false, 3, -1, 0}, {kMKAnnTypeHighlight, true, 3, 2, 0}, {kMKAnnTypeNote, true, 5, 7, 0},
        {kMKAnnTypePencil, true, 5, -1, 1},     {kMKAnnTypeBookmark, false, 0, -1, 0},
    };
    for (const auto& c : cases) {
        AnnotationHarness h(c.reflow);
        std::shared_ptr<CMKAnnotationObject> object;
        if (c.type == kMKAnnTypeHighlight) {
            auto mark = std::make_shared<CMKAnnHighlightObject>();
            mark->setNPageNumber(9);
            mark->setRefObject(WordReference(3, 7, 8));
            object = mark;
        } else if (c.type == kMKAnnTypeNote) {
            auto note = std::make_shared<CMKAnnNoteObject>();
            note->setNParaIndex(7);
            object = note;
        } else if (c.type == kMKAnnTypePencil) {
            object = std::make_shared<CMKAnnPencilObject>();
        } else {
            object = std::make_shared<CMKAnnBookmarkObject>();
        }
        if (c.type != kMKAnnTypeHighlight)
            object->setNPageNumber(5);
        const auto list = h.controller->getAnnotationViewController();
        ASSERT_NE(list, nullptr);
        const size_t before = h.engine->jumps.size();
        h.controller->annotationViewController(*list, object);
        EXPECT_EQ(h.recording->switches, c.switches);
        if (c.page == 0) {
            EXPECT_EQ(h.engine->jumps.size(), before);
            EXPECT_EQ(h.recording->selected, 0);
            continue;
        }
        ASSERT_EQ(h.engine->jumps.size(), before + 1) << c.type;
        const pf::CValue& jump = h.engine->jumps.back();
        EXPECT_EQ(jump.Get(u"page").AsInteger(), c.page) << c.type;
        EXPECT_EQ(jump.Get(u"para").IsNull(), c.para < 0) << c.type;
        if (c.para >= 0) {
            EXPECT_EQ(jump.Get(u"para").AsInteger(), c.para);
        }
        EXPECT_EQ(h.recording->selected, 1);
    }
}

// Deleting from the list leaves the store and draws the page anew; the
// list's groups come from the store page by page.
TEST(DocControllerAnnotationTest, ListDeletesThroughTheStore)
{
    AnnotationHarness h;
    FillPageOne(*h.annotated);
    const auto objects = h.controller->getAnnotationsByPageNumber(1);
    ASSERT_NE(objects, nullptr);
    ASSERT_EQ(objects->getAnnotationCount(), 3u);
    const int drawings = h.recording->drawings;
    h.controller->deleteAnnotation(objects->annObjects()->at(0));
    EXPECT_EQ(h.annotated->store->all.size(), 2u);
    EXPECT_EQ(h.recording->drawings, drawings + 1);
    const auto list = h.controller->getAnnotationViewController();
    h.controller->popAnnotationViewController(*list);
    EXPECT_EQ(h.recording->pops, 1);
}

// A show request carries the object and its page view; one whose page view
// has left the view tree by the time it runs shows nothing.
TEST(DocControllerAnnPassTest, ShowRequestOfAGoneViewDoesNothing)
{
    AnnotationHarness h;
    auto mark = std::make_shared<CMKAnnHighlightObject>();
    mark->setNPageNumber(1);
    mark->setDataArray({pf::MakeRect(10, 40, 30, 14)});
    const auto detached = CMKDocPageView::initWithFrame(h.Page()->Frame());
    for (const bool gone : {true, false}) {
        pf::CValue request = pf::CValue::Dictionary();
        request.Set(u"object", pf::CValue::Object(mark));
        request.Set(u"view", pf::CValue::Object(gone ? std::static_pointer_cast<pf::CView>(detached)
                                                     : h.Page()->shared_from_this()));
        h.controller->showAnnObjectWithView(request);
        EXPECT_EQ(h.ShownAll(), gone ? 0u : 1u);
    }
}

// The sharp redraw that follows a full draw by 0.6 s (and a zoom end by
// 0.7 s) drops the page's annotation views and runs its pass once its
// picture is placed (at the fitted size there is no picture to make and the
// pass follows at once): a pass that finds the page between the two sees
// nothing, but the reader is never left without the annotations for longer
// than the pass's delay, whatever meets the redraw (a pass asked just
// before it, the redraw asked again while its picture is made), and a full
// draw or a new scale over it starts again from its own draw. Once the
// clock has run on, all show.
TEST(DocControllerAnnPassTest, SharpRedrawLeavesNoPageWithoutItsAnnotations)
{
    const struct {
        const char* name;
        std::function<void(AnnotationHarness&)> meet; // just before the redraw
        double longestGap;
    } cases[] = {
        {"quiet", [](AnnotationHarness&) {}, 0.07},
        {"pass asked before it", [](AnnotationHarness& h) { h.controller->showPagesAnnInfo(); }, 0.07},
        {"redraw asked twice",
         [](AnnotationHarness& h) {
             h.controller->delayDrawingFastMoving();
             h.controller->delayDrawingFastMoving();
         },
         0.07},
        {"full draw over it",
         [](AnnotationHarness& h) {
             h.controller->delayDrawingFastMoving();
             h.controller->drawPageImage();
         },
         0.72},
        {"new scale over it",
         [](AnnotationHarness& h) {
             h.controller->delayDrawingFastMoving();
             h.controller->drawScalePage();
         },
         0.82},
    };
    constexpr double kStep = 0.01;
    for (const bool zoomed : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (zoomed ? ", zoomed in" : ", fitted"));
            AnnotationHarness h;
            FillPageOne(*h.annotated);
            if (zoomed) {
                h.Wait(1.0);
                h.controller->scrollViewDidEndZooming(2.0f);
                ASSERT_TRUE(h.scene->view->bDrawPart);
            }
            h.controller->showPagesAnnInfo();
            const int meetAt = zoomed ? 69 : 59;
            double gapStart = -1, longestGap = 0;
            bool seen = false;
            for (int step = 1; step <= 250; ++step) {
                if (step == meetAt)
                    c.meet(h);
                h.Wait(kStep);
                const bool shown = h.ShownIn(h.Page()) == 3;
                if (shown && gapStart >= 0)
                    longestGap = std::max(longestGap, step * kStep - gapStart);
                if (!shown && seen && gapStart < 0)
                    gapStart = step * kStep;
                if (shown)
                    gapStart = -1;
                seen = seen || shown;
            }
            EXPECT_TRUE(seen);
            EXPECT_EQ(gapStart, -1) << "left without annotations from " << gapStart << " s";
            EXPECT_LE(longestGap, c.longestGap);
            EXPECT_EQ(h.ShownIn(h.Page()), 3u);
            if (zoomed) {
                EXPECT_GE(h.controller->sharpImagesShown(), 1);
            }
        }
    }
}

}  // namespace ORVIA_UNITY_ID
