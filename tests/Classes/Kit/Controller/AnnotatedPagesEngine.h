// The word-grid engine with annotations: an in-memory store (indexes per
// page, IDs counted), the words' rectangles for text references, and a
// scripted video under any point. The scene double records what the
// controller tells its delegate and offers a responder view.
#pragma once

#include "WordPagesEngine.h"

#include "Classes/Annotation/DocAnnotation.h"
#include "Classes/Annotation/Views/AnnotationController.h"
#include "Classes/Kit/Controller/SelectionController.h"
#include "Classes/Kit/Views/SelectionView.h"
#include "Platform/Views/EditMenu.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kitcontroller {

// Holds shared references, so a test looking in all sees the very objects the controller added.
// The counters record calls, whatever their effect.
class MemoryAnnotationStore : public CMKDocAnnotation {
public:
    std::vector<std::shared_ptr<CMKAnnotationObject>> all;
    int adds = 0, updates = 0, deletes = 0;

    int addAnnot(const std::shared_ptr<CMKAnnotationObject>& object) override
    {
        // Counted before the object is pushed, so it does not count itself: the first annotation
        // on a page gets index 0, the next index 1, and other pages do not affect it.
        object->setNIndex(uint32_t(std::count_if(all.begin(), all.end(), [&](const auto& a) {
            return a->nPageNumber() == object->nPageNumber();
        })));
        // IDs start at 1 and go up with each add, so a deletion does not free one for reuse.
        object->setNID(++m_ids);
        all.push_back(object);
        ++adds;
        return 0;
    }
    int deleteAnnot(const std::shared_ptr<CMKAnnotationObject>& object) override
    {
        // Matches by pointer, not by content: a separate object with equal fields stays in the
        // store. The call is counted and returns 0 even if nothing matched.
        std::erase(all, object);
        ++deletes;
        return 0;
    }
    // Nothing needs writing back, since an edited object from the store is the same one that all
    // holds.
    void updateAnnObject(const std::shared_ptr<CMKAnnotationObject>&) override { ++updates; }
    std::shared_ptr<CMKAnnotationObjects> getAnnObjectsfromPageNumber(int32_t page) override
    {
        // A new list on each call, so changing the list leaves the store alone, while its elements
        // are still the stored objects. A page without annotations gives an empty list, not null.
        auto list = std::make_shared<CMKAnnotationObjects>();
        for (const auto& a : all) {
            if (a->nPageNumber() == page)
                list->annObjects()->push_back(a);
        }
        return list;
    }
    int loadBookMark() override { return 0; }

private:
    uint32_t m_ids = 0;
};

// A text reference over words first..last of a page, as the engine makes it.
inline std::shared_ptr<CMKRefContentObject> WordReference(uint32_t page, uint32_t first, uint32_t last)
{
    auto reference = std::make_shared<CMKRefContentObject>();
    reference->setStartPos(std::make_shared<CMKRefPosObject>(0, page, first, first / WordGrid::kWords,
                                                              first % WordGrid::kWords));
    reference->setEndPos(
        std::make_shared<CMKRefPosObject>(0, page, last, last / WordGrid::kWords, last % WordGrid::kWords));
    return reference;
}

// One scripted answer for the whole document: the engine's overrides ignore the page and point
// they are given. With file unset, a request for the video's data gives nothing.
struct VideoScript {
    pf::CValue hit;
    std::optional<std::string> file;
    pf::CRect box = pf::MakeRect(60, 80, 300, 200);
    int files = 0;
};

class AnnotatedPagesEngine : public WordPagesEngine {
public:
    explicit AnnotatedPagesEngine(bool reflow = false, int32_t type = kMKDocVELM) : WordPagesEngine(reflow)
    {
        setDocType(type);
        // The raw pointer is taken before the move because owned is null afterwards. The engine
        // owns the store through _annotation, so store is valid as long as that member is not
        // replaced.
        auto owned = std::make_unique<MemoryAnnotationStore>();
        store = owned.get();
        _annotation = std::move(owned);
    }

    MemoryAnnotationStore* store = nullptr;
    VideoScript video;
    int referenceCalls = 0;

    std::shared_ptr<CMKAnnotationObjects> getAnnObjectsfromPage(CMKDocPageData* data) override
    {
        // Null page data gives null, which a caller can tell from the empty list of a page without
        // annotations.
        return data ? store->getAnnObjectsfromPageNumber(data->nPageNumber()) : nullptr;
    }
    std::shared_ptr<CMKAnnotationObjects> getAnnObjectsfromPageNumber(int32_t page, const pf::CRect&) override
    {
        // The rectangle is ignored, so annotations outside it are returned as well.
        return store->getAnnObjectsfromPageNumber(page);
    }
    // The referenced words on the page shown, one rectangle each; nothing
    // for a reference to another page or to words the page lacks.
    std::shared_ptr<std::vector<pf::CRect>> getRectsfromRefContent(const CMKRefContentObject* reference,
                                                                   const pf::CView* pageView, CMKDocPageData* data,
                                                                   const pf::CView* toView) override
    {
        // Counted ahead of the checks, so refused references add to the total too.
        ++referenceCalls;
        if (!reference || !reference->startPos() || !reference->endPos() || !data)
            return nullptr;
        const CMKRefPosObject& start = *reference->startPos();
        const CMKRefPosObject& end = *reference->endPos();
        const uint32_t words = WordGrid::kLines * WordGrid::kWords;
        // The page numbers are compared as 64-bit signed values, so a negative page cannot wrap
        // round to match an unsigned one. Since start may not exceed end, testing end against the
        // word count bounds both.
        if (int64_t(start.nPageNumber()) != data->nPageNumber() || start.nObjectElemIndex() > end.nObjectElemIndex() ||
            end.nObjectElemIndex() >= words)
            return nullptr;
        auto rects = std::make_shared<std::vector<pf::CRect>>();
        // The end word is included, so words 3 to 5 give three rectangles in reading order, even
        // where the range crosses from one line to the next.
        for (uint32_t i = start.nObjectElemIndex(); i <= end.nObjectElemIndex(); ++i) {
            const pf::CRect r = WordGrid::Word(int(i / WordGrid::kWords), int(i % WordGrid::kWords));
            // Without both views there is nothing to convert between, and the rectangle stays in
            // the page's own coordinates.
            rects->push_back(pageView && toView ? pageView->ConvertRectTo(r, toView) : r);
        }
        return rects;
    }
    // A note's character on a reflow page: the word at its paragraph
    // (line) and element (word).
    bool getRectfromAnn(const CMKAnnSimpleTextObject* annotation, CMKDocPageData* data, pf::CRect* rect) override
    {
        // The limits are checked before anything is written, so on false the caller's rectangle
        // keeps its old value.
        if (!annotation || !data || !rect || annotation->nParaIndex() >= uint32_t(WordGrid::kLines) ||
            annotation->nElemIndex() >= uint32_t(WordGrid::kWords))
            return false;
        *rect = WordGrid::Word(int(annotation->nParaIndex()), int(annotation->nElemIndex()));
        return true;
    }
    pf::CValue hitTestObject(CMKDocPageData*, pf::CPoint) override { return video.hit; }
    std::optional<std::string> createVideoDataFile(CMKDocPageData*, pf::CPoint) override
    {
        // Counts requests, including those answered with no file.
        ++video.files;
        return video.file;
    }
    pf::CRect hitTestObjectBox(CMKDocPageData*, pf::CPoint) override { return video.box; }
};

class FirstResponderView : public pf::CView {
public:
    using pf::CView::CView;
    bool CanBecomeFirstResponder() const override { return true; }
};

// Stands in for the plain test scene: the controller's calls land in counters and lists that a
// test reads afterwards, and the view and engine lookups are inherited.
class RecordingScene : public TestScene {
public:
    std::vector<int> annotated;
    int switches = 0, changes = 0, selected = 0, pops = 0;
    std::vector<std::u16string> shared;
    std::shared_ptr<FirstResponderView> responder = std::make_shared<FirstResponderView>();

    void didAnnotated(int code) override { annotated.push_back(code); }
    void switchStrategy() override
    {
        // The request is counted even when the engine has no fixed strategy and nothing changes.
        // The switch goes one way, to fixed; calling it again does not bring the flow strategy
        // back.
        ++switches;
        if (engine && engine->hasFixedStrategy())
            engine->setCurrentStrategy(kMKStrategyFixed);
    }
    void changedStrategy() override { ++changes; }
    void didSelectedAnnotationViewController() override { ++selected; }
    void popAnnotationViewController() override { ++pops; }
    void shareSelectItem(const pf::CValue& item) override { shared.push_back(item.AsText()); }
    // The scene keeps ownership, so the pointer is good only while the scene and its responder
    // live.
    pf::CView* getResponderView() override { return responder.get(); }
};

// The controller over the annotated engine, page 1 drawn, with helpers to
// select words and count the views shown.
struct AnnotationHarness : ControllerHarness {
    // The base is built first, which makes the static cast sound: engine was just given an
    // AnnotatedPagesEngine. A reflow engine needs reflow passed to Open as well, so that the view
    // matches it.
    explicit AnnotationHarness(bool reflow = false, int layout = 0, int32_t type = kMKDocVELM,
                               pf::CSize size = pf::MakeSize(320, 480))
        : ControllerHarness(std::make_shared<AnnotatedPagesEngine>(reflow, type)),
          annotated(std::static_pointer_cast<AnnotatedPagesEngine>(engine)),
          recording(std::make_shared<RecordingScene>())
    {
        // Must precede Open, which fills the scene's view and root and hands it to the controller
        // as delegate; swapped in later, the recording scene would have neither.
        scene = recording;
        // The edit menu is shared by the whole process, so one left visible by an earlier test
        // would show up in this one.
        pf::CEditMenu::Shared().SetMenuVisible(false, false);
        Open(layout, reflow, size);
    }
    ~AnnotationHarness()
    {
        // Runs before the base destructor, while the controller and its views still exist, so the
        // selection is cleared against live objects.
        controller->selectionController().removeAllObject();
        pf::CEditMenu::Shared().SetMenuVisible(false, false);
    }

    CMKDocPageGroupView* Animation() const { return scene->view->getAnimationView(); }
    CMKDocPageView* Page(bool right = false) const
    {
        return right ? Animation()->imageViewRight() : Animation()->imageViewLeft();
    }
    // Page coordinates are turned into those of the scene's root view, the view getSceneView gives
    // the controller. In a two-page layout, right picks the other page's origin.
    pf::CPoint Scene(pf::CPoint p, bool right = false) const { return Page(right)->ConvertPointTo(p, scene->root.get()); }
    static pf::CPoint Mid(const pf::CRect& r) { return pf::MakePoint(pf::MidX(r), pf::MidY(r)); }
    // Long-presses word j of line k on the left page.
    bool SelectWord(int k, int j)
    {
        // The middle of the word is used so that the point falls well inside its rectangle, not on
        // an edge shared with a neighbour.
        return controller->selectionController().selectObject(Scene(Mid(WordGrid::Word(k, j)))) != nullptr;
    }
    // The views the editing controller shows under the page view's key.
    size_t ShownIn(const CMKDocPageView* page) const
    {
        const CMKAnnotationController* a = controller->annotationController();
        if (a == nullptr || !a->annViewDictionary() || page == nullptr)
            return 0;
        // Uses find because operator[] would insert an empty entry and change the state being
        // inspected. A missing key counts as 0, the same as a page view with an empty list.
        const auto found = a->annViewDictionary()->find(page->Description());
        return found == a->annViewDictionary()->end() ? 0 : found->second.size();
    }
    // Sums over all the keys, so it also counts views kept under a page view other than the
    // current left or right one; comparing it with ShownIn reveals such leftovers.
    size_t ShownAll() const
    {
        const CMKAnnotationController* a = controller->annotationController();
        size_t n = 0;
        if (a && a->annViewDictionary()) {
            for (const auto& [key, views] : *a->annViewDictionary())
                n += views.size();
        }
        return n;
    }

    std::shared_ptr<AnnotatedPagesEngine> annotated;
    std::shared_ptr<RecordingScene> recording;
};

} // namespace kitcontroller
