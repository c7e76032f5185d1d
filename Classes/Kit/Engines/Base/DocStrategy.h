// The strategies that page and render a book: the fixed-layout strategy
// shows the book's own pages, the reflow strategy lays the text out to the
// screen. The engine owns them and makes one current. Each operation here
// answers nothing, null, NO or zero; the formats' strategies override what
// they offer.
#pragma once

#include "Classes/Kit/Core/BookCropsInfo.h"
#include "Classes/Kit/Core/DocPageData.h"
#include "Classes/Kit/Core/PageObject.h"
#include "Classes/Kit/Engines/Base/DocEngine.h"
#include "Platform/Foundation/Value.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/Image.h"

#include <cstdint>
#include <memory>

class CMKAnnotationObjects;

class CMKDocStrategy {
public:
    CMKDocStrategy() = default;
    virtual ~CMKDocStrategy() = default;
    CMKDocStrategy(const CMKDocStrategy&) = delete;
    CMKDocStrategy& operator=(const CMKDocStrategy&) = delete;

    float dScale() const { return _dScale; }
    void setDScale(float v) { _dScale = v; }
    // The owning engine, not owned.
    void setDocEngine(CMKDocEngine* engine) { _docEngine = engine; }
    CMKDocEngine* docEngine() const { return _docEngine; }
    int32_t nTotalNumber() const { return m_nTotalNumber; }
    void setNTotalNumber(int32_t v) { m_nTotalNumber = v; }
    CMKDocStrategyDelegate* docEngineDelegate() const { return m_docEngineDelegate; }
    void setDocEngineDelegate(CMKDocStrategyDelegate* v) { m_docEngineDelegate = v; }

    // Turns the current position into the other strategy's terms.
    virtual bool switchStrategy(CMKDocPageData* pageData)
    {
        (void)pageData;
        return false;
    }
    virtual pf::CImage getPageImage(CMKDocPageData* pageData)
    {
        (void)pageData;
        return {};
    }
    virtual std::shared_ptr<CMKDocPageData> getDocPageDatafrom(CMKDocPageData* pageData, int32_t action)
    {
        (void)pageData;
        (void)action;
        return nullptr;
    }
    // Up to the last page, which nTotalNumber counts.
    virtual bool canPageNext(CMKDocPageData* pageData);
    virtual bool canPagePrevious(CMKDocPageData* pageData);
    virtual pf::CSize getPageSizeToView(int32_t page, const pf::CRect& rect, int32_t fitType)
    {
        (void)page;
        (void)fitType;
        return rect.size;
    }
    virtual void searchingFor(const pf::CValue& search) { (void)search; }
    virtual void stopSearching() {}
    virtual pf::CValue getRectsfromPosition(const pf::CValue& position)
    {
        (void)position;
        return {};
    }
    virtual pf::CPoint logicalToDevicePoint(pf::CPoint point, const pf::CRect& viewRect, int32_t page);
    virtual pf::CRect logicalToDeviceRect(const pf::CRect& rect, const pf::CRect& viewRect, int32_t page);
    virtual pf::CPoint deviceToLogicalPoint(pf::CPoint point, const pf::CRect& viewRect, int32_t page);
    virtual pf::CRect deviceToLogicalRect(const pf::CRect& rect, const pf::CRect& viewRect, int32_t page);
    // Text selection on the descriptor's page, points in the view points of
    // its page view: the text between two points (whole lines in between),
    // from the page's first text to a point, from a point to the page's last
    // text, and the word (or all text) under a point with the hit's two
    // ends written into start and end when given.
    virtual std::shared_ptr<CMKPageTextObject> hitTestByLine(CMKDocPageData* pageData, pf::CPoint start, pf::CPoint end)
    {
        (void)pageData;
        (void)start;
        (void)end;
        return nullptr;
    }
    virtual std::shared_ptr<CMKPageTextObject> selectTextFromPageStart(CMKDocPageData* pageData, pf::CPoint end)
    {
        (void)pageData;
        (void)end;
        return nullptr;
    }
    virtual std::shared_ptr<CMKPageTextObject> selectTextToPageEnd(CMKDocPageData* pageData, pf::CPoint start)
    {
        (void)pageData;
        (void)start;
        return nullptr;
    }
    virtual std::shared_ptr<CMKPageTextObject> getWordByPoint(CMKDocPageData* pageData, pf::CPoint point,
                                                              pf::CPoint* start, pf::CPoint* end, bool selectAll)
    {
        (void)pageData;
        (void)point;
        (void)start;
        (void)end;
        (void)selectAll;
        return nullptr;
    }
    // The text of b followed by the text of a, when both have text.
    virtual std::shared_ptr<CMKPageTextObject> mergeTextInfo(const std::shared_ptr<CMKPageTextObject>& a,
                                                             const std::shared_ptr<CMKPageTextObject>& b);
    virtual std::shared_ptr<CMKAnnotationObjects> getAnnObjectsfromPage(CMKDocPageData* pageData)
    {
        (void)pageData;
        return nullptr;
    }
    virtual void setDocZoomScale(const pf::CValue& scale) { (void)scale; }
    // Sets the descriptor's dDocZoomScale for its page (fixed layouts).
    virtual void setDocZoomScale(CMKDocPageData* pageData) { (void)pageData; }

private:
    float _dScale = 1.0f;
    CMKDocEngine* _docEngine = nullptr;
    int32_t m_nTotalNumber = 0;
    CMKDocStrategyDelegate* m_docEngineDelegate = nullptr;
};

// Fixed layout: document units and view points differ by one factor, the
// smaller of page width over view width and page height over view height,
// measured from the origin of the (cropped) page rectangle.
class CMKDocFixed : public CMKDocStrategy {
public:
    const CMKBookCropsInfo& cropsInfo() const { return _cropsInfo; }
    // A copy of the engine's crops; null sets no cropping.
    void setCropsInfo(const CMKBookCropsInfo* info) { _cropsInfo = info != nullptr ? *info : CMKBookCropsInfo(); }
    // The page's rectangle in document units under the crop type.
    virtual pf::CRect getPageRectByPageNumber(int32_t cropsType, int32_t page)
    {
        (void)cropsType;
        (void)page;
        return {};
    }

    pf::CPoint logicalToDevicePoint(pf::CPoint point, const pf::CRect& viewRect, int32_t page) override;
    pf::CRect logicalToDeviceRect(const pf::CRect& rect, const pf::CRect& viewRect, int32_t page) override;
    pf::CPoint deviceToLogicalPoint(pf::CPoint point, const pf::CRect& viewRect, int32_t page) override;
    pf::CRect deviceToLogicalRect(const pf::CRect& rect, const pf::CRect& viewRect, int32_t page) override;

private:
    // The page rectangle and the factor; false when either rectangle has no
    // size, since no factor maps it.
    bool Scale(const pf::CRect& viewRect, int32_t page, pf::CRect* pageRect, double* factor);

    CMKBookCropsInfo _cropsInfo;
};

// Reflow: pages are laid out at the view's size, so view and page
// coordinates are one.
class CMKDocFlow : public CMKDocStrategy {
public:
    pf::CPoint logicalToDevicePoint(pf::CPoint point, const pf::CRect&, int32_t) override { return point; }
    pf::CRect logicalToDeviceRect(const pf::CRect& rect, const pf::CRect&, int32_t) override { return rect; }
    pf::CPoint deviceToLogicalPoint(pf::CPoint point, const pf::CRect&, int32_t) override { return point; }
    pf::CRect deviceToLogicalRect(const pf::CRect& rect, const pf::CRect&, int32_t) override { return rect; }
};
