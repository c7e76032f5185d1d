// The controller harness's engine with text: every page holds a grid of
// words in its page view's points (kLines lines of kWords words), the same
// under the fixed and the reflow strategy, so selections can be checked
// against known rectangles and texts. Word j of line k on page p reads
// "p<p>l<k>w<j>". Engine calls are counted; hostile answers are scripted.
#pragma once

#include "ControllerHarness.h"

#include "Classes/Kit/Engines/Base/DocStrategy.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace kitcontroller {

struct WordGrid {
    static constexpr int kLines = 8;
    static constexpr int kWords = 3;
    static constexpr double kLeft = 10, kTop = 40, kWordWidth = 30, kGap = 10, kLineHeight = 14, kLeading = 20;

    static pf::CRect Word(int line, int word)
    {
        return pf::MakeRect(kLeft + word * (kWordWidth + kGap), kTop + line * kLeading, kWordWidth, kLineHeight);
    }
    static std::u16string Text(int page, int line, int word)
    {
        const std::string s = "p" + std::to_string(page) + "l" + std::to_string(line) + "w" + std::to_string(word);
        return std::u16string(s.begin(), s.end());
    }
};

// What the strategies answer and what they were asked.
struct WordScript {
    int calls = 0;
    // Replaces every answer's rectangles when set (hostile engines).
    std::optional<std::vector<pf::CRect>> rects;
    // Rectangles answered for a search hit, in document units.
    std::vector<pf::CRect> hitRects{pf::MakeRect(60, 80, 120, 40)};
    std::vector<int> hitPagesAsked;
};

template <class Base>
class WordStrategy : public Base {
public:
    explicit WordStrategy(WordScript& script) : m_script(script) {}

    std::shared_ptr<CMKPageTextObject> getWordByPoint(CMKDocPageData* data, pf::CPoint p, pf::CPoint* start,
                                                      pf::CPoint* end, bool all) override
    {
        ++m_script.calls;
        if (data == nullptr)
            return nullptr;
        if (all)
            return Range(data->nPageNumber(), 0, WordGrid::kLines * WordGrid::kWords - 1, start, end);
        for (int k = 0; k < WordGrid::kLines; ++k) {
            for (int j = 0; j < WordGrid::kWords; ++j) {
                const pf::CRect r = WordGrid::Word(k, j);
                if (p.x >= pf::MinX(r) && p.x <= pf::MaxX(r) && p.y >= pf::MinY(r) && p.y <= pf::MaxY(r))
                    return Range(data->nPageNumber(), k * WordGrid::kWords + j, k * WordGrid::kWords + j, start, end);
            }
        }
        return nullptr;
    }
    std::shared_ptr<CMKPageTextObject> hitTestByLine(CMKDocPageData* data, pf::CPoint s, pf::CPoint e) override
    {
        ++m_script.calls;
        if (data == nullptr)
            return nullptr;
        const int first = Index(s, true), last = Index(e, false);
        if (first > last)
            return nullptr;
        return Range(data->nPageNumber(), first, last, nullptr, nullptr);
    }
    std::shared_ptr<CMKPageTextObject> selectTextFromPageStart(CMKDocPageData* data, pf::CPoint e) override
    {
        return hitTestByLine(data, pf::MakePoint(0, 0), e);
    }
    std::shared_ptr<CMKPageTextObject> selectTextToPageEnd(CMKDocPageData* data, pf::CPoint s) override
    {
        return hitTestByLine(data, s, pf::MakePoint(10000, 10000));
    }
    std::shared_ptr<CMKPageTextObject> mergeTextInfo(const std::shared_ptr<CMKPageTextObject>& a,
                                                     const std::shared_ptr<CMKPageTextObject>& b) override
    {
        auto merged = std::make_shared<CMKPageTextObject>();
        std::u16string text;
        if (a && a->strContent())
            text += *a->strContent();
        if (b && b->strContent())
            text += u"|" + *b->strContent();
        merged->setStrContent(std::make_shared<std::u16string>(text));
        merged->setTextRectArray(std::make_shared<std::vector<pf::CRect>>());
        return merged;
    }
    pf::CValue getRectsfromPosition(const pf::CValue& position) override
    {
        const auto current = std::static_pointer_cast<CMKDocPageData>(position.Get(u"Current").ObjectValue());
        m_script.hitPagesAsked.push_back(current ? current->nPageNumber() : 0);
        pf::CValue rects = pf::CValue::Array();
        for (const pf::CRect& r : m_script.hitRects)
            rects.Append(pf::CValue::Rect({r.origin.x, r.origin.y, r.size.width, r.size.height}));
        return rects;
    }

private:
    // The first word at or after a point (start) or the last word at or
    // before it (end), counted over the whole grid.
    static int Index(pf::CPoint p, bool start)
    {
        const int line = std::clamp(int((p.y - WordGrid::kTop) / WordGrid::kLeading), 0, WordGrid::kLines - 1);
        if (p.y < WordGrid::kTop)
            return start ? 0 : -1;
        if (p.y > WordGrid::kTop + WordGrid::kLines * WordGrid::kLeading)
            return start ? WordGrid::kLines * WordGrid::kWords : WordGrid::kLines * WordGrid::kWords - 1;
        int index = start ? (line + 1) * WordGrid::kWords : line * WordGrid::kWords - 1;
        for (int j = 0; j < WordGrid::kWords; ++j) {
            const pf::CRect r = WordGrid::Word(line, j);
            if (start && p.x <= pf::MaxX(r)) {
                index = line * WordGrid::kWords + j;
                break;
            }
            if (!start && p.x >= pf::MinX(r))
                index = line * WordGrid::kWords + j;
        }
        return index;
    }
    // Words first..last: one rectangle per line piece, words joined by
    // spaces and lines by newlines.
    std::shared_ptr<CMKPageTextObject> Range(int page, int first, int last, pf::CPoint* start, pf::CPoint* end)
    {
        auto text = std::make_shared<CMKPageTextObject>();
        auto rects = std::make_shared<std::vector<pf::CRect>>();
        std::u16string content;
        for (int i = first; i <= last; ++i) {
            const int k = i / WordGrid::kWords, j = i % WordGrid::kWords;
            const pf::CRect r = WordGrid::Word(k, j);
            if (i == first || j == 0) {
                if (i != first)
                    content += u"\n";
                rects->push_back(r);
            } else {
                content += u" ";
                rects->back() = pf::Union(rects->back(), r);
            }
            content += WordGrid::Text(page, k, j);
        }
        if (start)
            *start = WordGrid::Word(first / WordGrid::kWords, first % WordGrid::kWords).origin;
        if (end) {
            const pf::CRect r = WordGrid::Word(last / WordGrid::kWords, last % WordGrid::kWords);
            *end = pf::MakePoint(pf::MaxX(r), pf::MaxY(r));
        }
        text->setTextRectArray(m_script.rects ? std::make_shared<std::vector<pf::CRect>>(*m_script.rects) : rects);
        text->setStrContent(std::make_shared<std::u16string>(content));
        // The words' places as a VELM book keeps them: the word's index as
        // the object element, the line as the paragraph.
        auto reference = std::make_shared<CMKRefContentObject>();
        reference->setStartPos(std::make_shared<CMKRefPosObject>(0, page, first, first / WordGrid::kWords,
                                                                  first % WordGrid::kWords));
        reference->setEndPos(
            std::make_shared<CMKRefPosObject>(0, page, last, last / WordGrid::kWords, last % WordGrid::kWords));
        text->setRefContent(reference);
        return text;
    }

    WordScript& m_script;
};

class WordFixed : public WordStrategy<CMKDocFixed> {
public:
    using WordStrategy::WordStrategy;
    pf::CRect getPageRectByPageNumber(int32_t, int32_t) override { return pf::MakeRect(0, 0, 600, 800); }
};

class WordPagesEngine : public PagesEngine {
public:
    explicit WordPagesEngine(bool reflow = false, uint32_t pages = 20) : PagesEngine(kMKDocVELM, pages, true, false)
    {
        _fixed = std::make_shared<WordFixed>(script);
        _flow = std::make_shared<WordStrategy<CMKDocFlow>>(script);
        _currentStrategy = reflow ? static_cast<CMKDocStrategy*>(_flow.get()) : _fixed.get();
        setEnableAnnotation(true);
    }

    WordScript script;
};

} // namespace kitcontroller
