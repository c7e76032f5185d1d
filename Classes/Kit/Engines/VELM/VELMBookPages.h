// A VELM book's pages for a program without views, opened in the kit's VELM
// engine: the first document's fixed pages drawn whole at the layout's
// resolution (their application box), or, with layout.reflow, the pages the
// story's paginator breaks it into at the layout's size and font size, drawn
// inside the reader's margins. Text is each page's in content order (a fixed
// page) or the story's between a page's bounds; search runs on each page
// (fixed pages give the hits' rectangles in points); the table of contents
// is the document's outline, or the story's sections with their reflow pages.
//
// The engine opens the book as for its cover and information only, and
// without reading strategies: the document keeps the engine's own default
// fonts and layout mode, no annotation store is made, and the story is read
// only for the reflow pages and the description.
#pragma once

#include "Classes/Kit/Core/PageBlock.h"
#include "Classes/Kit/Engines/Base/BookPages.h"
#include "Classes/Kit/Engines/VELM/VELMEngine.h"
#include "Engine/VELM/VELMEngine.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CMKVELMBookPages : public CMKBookPages {
public:
    // The book opened at the layout; null with the reason in *open.
    static std::unique_ptr<CMKBookPages> open(const std::u16string& path, const std::optional<std::u16string>& password,
                                              const CMKPagesLayout& layout, CMKPagesOpen* open);
    ~CMKVELMBookPages() override;

    CMKDocEngine& engine() const override { return *m_engine; }
    // Drawn, the story's pages are called reflow pages; text and search
    // have always counted them as pages.
    const char* pageNoun() const override
    {
        return m_layout.reflow && m_layout.use == EMKPagesUse::kDraw ? "reflow page" : "page";
    }
    int countedPages() const override;
    CMKWalk walk(int first, int last, unsigned what, const std::function<bool(CMKWalkedPage&)>& visit) override;
    CMKWalk search(const CMKSearchRequest& request, const std::function<void(const CMKPageHit&)>& hit,
                   const std::function<void(const std::string&)>& pageFailed) override;
    bool tableOfContents(std::vector<CMKTocLine>& lines, std::string* failure) override;

    CMKVELMEngine& velmEngine() const { return *m_engine; }
    // The document's structure document as the document first answers it
    // (a story that does not load is none, though the document derives one
    // from its pages when asked again); null without one.
    IXEKStructureDoc* storyDoc();
    // The story paginated at the layout, once: null for a book without a
    // structure document, or (said through the notice) with an empty one, or
    // when the pass cannot run.
    IXEKReflowPaginator* storyPaginator();

private:
    // A reflow page: the story from its start up to, not including, its end.
    struct ReflowRange {
        __EK_FLOWPOSITION start;
        __EK_FLOWPOSITION end;
    };
    enum class EStory { kUntried, kLaidOut, kNoStory, kNotLaidOut };
    struct StoryOutlineFree {
        void operator()(XEKStoryOutlineEntry* entries) const;
    };

    explicit CMKVELMBookPages(const CMKPagesLayout& layout);
    // What the layout's use needs beyond the open document: false with the
    // sentence (and the engine's code) in *open.
    bool prepare(CMKPagesOpen* open);
    EStory layOutStory();
    void keepOnePage() const;
    CMKWalk walkFixed(int first, int last, unsigned what, const std::function<bool(CMKWalkedPage&)>& visit);
    CMKWalk walkReflow(int first, int last, unsigned what, const std::function<bool(CMKWalkedPage&)>& visit);
    // Page n's hits (false when it cannot be read or searched).
    bool searchFixedPage(int n, const CMKSearchRequest& request, const std::function<void(const CMKPageHit&)>& hit);
    bool searchReflowPage(int n, const CMKSearchRequest& request, const std::function<void(const CMKPageHit&)>& hit);
    void outlineLines(std::vector<CMKTocLine>& lines) const;
    void storyLines(std::vector<CMKTocLine>& lines);

    CMKPagesLayout m_layout;
    std::shared_ptr<CMKVELMEngine> m_engine;
    CMKPageBlock m_pixels;
    // The story, with the layout's reflow settings.
    int m_reflowDpi = 0;
    double m_reflowScale = 1;
    IXEKStructureDoc* m_structure = nullptr;
    bool m_structureAsked = false;
    EStory m_story = EStory::kUntried;
    IXEKReflowPaginator* m_paginator = nullptr;
    std::vector<ReflowRange> m_ranges;
    std::unique_ptr<XEKStoryOutlineEntry[], StoryOutlineFree> m_storyOutline;
    int m_storyEntries = 0;
};
