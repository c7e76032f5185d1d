// The reflow strategy of EPUB books, their only one. It lays chapters out
// on demand at the reading view's page size and the reader's settings
// (keeping at most three laid out, the oldest dropped first), renders a
// page of a chapter at the screen's pixels, steps pages across chapters,
// finds the page of a position dictionary, converts between pages and
// percents of the book, searches one page per call and hands selections to
// the EPUB selection geometry.
//
// Descriptors are CMKEPubDocPageData: the page number is the chapter.
//
// Locks: the reading strategy takes the kit's render lock and then the EPUB
// lock around every call that lays a chapter out or renders (each skipped
// when the calling thread holds it already); the strategy of the pagination
// pass works on a book of its own and takes only the EPUB lock, so it never
// waits for the render lock while holding the EPUB lock.
#pragma once

#include "Classes/Kit/Engines/Base/DocStrategy.h"
#include "Classes/Kit/Engines/EPUB/EPubDocPageData.h"
#include "Engine/EPUB/EPUBEngine.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class IXEKPage;
struct XEKSearchHit;

class CMKEPubPage : public CMKDocFlow {
public:
    static constexpr size_t kMaxParsedChapters = 3;
    static constexpr uint32_t kRenderFlags = 14;
    // A render that drew the page but for some of its parts.
    static constexpr int kRenderPartial = 51;
    static constexpr int kSearchContext = 20;
    static constexpr char16_t kDefaultAnsiFontName[] = u"DefaultAnsiFontName";
    static constexpr char16_t kDefaultGBKFontName[] = u"DefaultGBKFontName";

    // The book is borrowed (the engine gives it back). takesRenderLock:
    // false for the pagination pass's own strategy.
    CMKEPubPage(IEPKBook* book, int32_t chapterCount, bool takesRenderLock = true);
    ~CMKEPubPage() override = default;

    IEPKBook* book() const { return _erkBook; }

    // Layout parameters and reading style.
    // Sends the layout record for a paint box in pixels at the scale
    // (clamped to the table's ends and snapped), registering changed
    // default fonts, then the reading style. Nothing without a book.
    void setLayoutParam(const __EK_BOX& paint, double scale);
    float getCurrentReflowScale(float x) const;
    void updateCustomStyle();
    const std::vector<float>& scaleArray() const { return m_scaleArray; }
    void setScaleArray(std::vector<float> v) { m_scaleArray = std::move(v); }
    const std::u16string& enFontName() const { return m_enFontName; }
    const std::u16string& gbkFontName() const { return m_gbkFontName; }
    // The paint box for a page size in points, then setLayoutParam at the
    // strategy's scale; the pixel size of the page in *width, *height.
    void layoutPreamble(pf::CSize pageSize, int* width = nullptr, int* height = nullptr);

    // Chapters laid out: one entered is laid out up to its first page.
    bool setParsedChapter(int32_t chapter, pf::CSize pageSize);
    void releaseChapter(int32_t chapter);
    void releaseParsedChapter();
    bool isChapterParsed(int32_t chapter) const;
    // Newest first.
    std::vector<int32_t> chapterParsed() const { return m_chapterParsed; }

    // Pages.
    pf::CImage getPageImage(CMKDocPageData* pageData) override;
    // A new buffer (free it with CMKPageBuffer::Free) or null.
    uint8_t* getPageImageBytes(CMKDocPageData* pageData, int* width, int* height);
    std::shared_ptr<CMKDocPageData> getDocPageDatafrom(CMKDocPageData* pageData, int32_t action) override;
    void getDocPageDatafrom(CMKDocPageData* pageData, const pf::CValue& position);
    bool canPageNext(CMKDocPageData* pageData) override;
    bool canPagePrevious(CMKDocPageData* pageData) override;
    bool getPositionfromData(CMKDocPageData* pageData, const pf::CValue& position);

    // Percents of the book: each chapter's share by its size.
    // Key i: the summed shares of chapters 1..i (keys as text).
    pf::CValue getPercentDic() const;
    float getSizePercentOfChapter(int32_t chapter);
    int32_t getChapterOfPercent(float percent);
    __EKFLOWPOSITION getFlowOfChapter(int32_t chapter, float share);
    float getPercentOfChapter(int32_t chapter, int32_t page, pf::CSize size);
    float getPercentOfChapter(int32_t chapter, const __EKFLOWPOSITION& flow, pf::CSize size);
    float getPercentOfChapter(CMKDocPageData* pageData);
    float getPercentOfChapter(int32_t chapter, int32_t page, float chapterShare, pf::CSize size);

    // Search, one page per call (see the kit's search dictionary).
    void searchingFor(const pf::CValue& search) override;

    // Selections on the descriptor's page, points in view points.
    std::shared_ptr<CMKPageTextObject> hitTestByLine(CMKDocPageData* pageData, pf::CPoint start,
                                                     pf::CPoint end) override;
    std::shared_ptr<CMKPageTextObject> selectTextFromPageStart(CMKDocPageData* pageData, pf::CPoint end) override;
    std::shared_ptr<CMKPageTextObject> selectTextToPageEnd(CMKDocPageData* pageData, pf::CPoint start) override;
    std::shared_ptr<CMKPageTextObject> getWordByPoint(CMKDocPageData* pageData, pf::CPoint point, pf::CPoint* start,
                                                      pf::CPoint* end, bool isSelectAll) override;

    // The page-break list when it numbers this book's pages: one ascending
    // entry per chapter, the last above 0. Null for none (empty, first
    // entry -1) and for a list of another edition, which is reported once.
    const std::vector<int64_t>* usableBreakList(const std::vector<int64_t>& list);
    // Whether a list was left aside.
    bool pageBreakListIgnored() const { return m_breakListReported; }

private:
    class CHold;
    enum class ESelect { kLine, kWord, kAll };
    std::shared_ptr<CMKPageTextObject> Select(CMKDocPageData* pageData, ESelect kind, pf::CPoint from, pf::CPoint to,
                                              pf::CPoint* start, pf::CPoint* end);
    void BuildPercentTable();
    // The chapter entered first in the list of chapters laid out, the
    // oldest beyond the bound let go; false for a chapter the book has not.
    // Nothing of it is laid out here: the page its caller fetches is.
    bool EnterChapter(int32_t chapter);
    // The hits of one page into the search dictionary's results.
    pf::CValue SearchPage(IXEKPage* page, const std::wstring& keyword, int32_t chapter, int32_t pageNumber,
                          pf::CSize pageSize);

    IEPKBook* _erkBook;
    bool m_takesRenderLock;
    std::vector<int32_t> m_chapterParsed;
    std::map<int32_t, float> m_chapterPercentDic;
    std::vector<float> m_scaleArray;
    std::u16string m_enFontName{kDefaultAnsiFontName};
    std::u16string m_gbkFontName{kDefaultGBKFontName};
    // What was last sent, so a call that changes nothing sends nothing and
    // a change drops the layouts made under the old settings.
    std::optional<std::vector<double>> m_sentKey;
    bool m_breakListReported = false;
};
