// The page render descriptor that every strategy and view of the kit passes
// around: which page, at what size, zoom and fit it is drawn, whether only a
// part of it is wanted and where tiles of it go. Views and the document
// controller make and adjust descriptors; strategies read them to render
// and write back the zoom they used. The formats whose pages need positions
// of their own (reflowed VELM, TXT, EPUB) derive from it; PDF pages use it
// as it is.
#pragma once

#include "Platform/Graphics/Geometry.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CMKDocPageData {
public:
    // A fresh descriptor: page 1 at zoom 1.0, the whole page fitted into
    // rcPage and drawn whole, 256 x 256 tiles.
    CMKDocPageData();
    virtual ~CMKDocPageData() = default;
    CMKDocPageData(const CMKDocPageData&) = delete;
    CMKDocPageData& operator=(const CMKDocPageData&) = delete;

    // A copy of the page, sizes, zoom, fit and tiles of source (see
    // copyDatafrom); everything else zero, so a copy never carries on a
    // part-draw: rcPart is the zero rectangle and bDrawPart false. A null
    // source gives all zeros.
    static std::shared_ptr<CMKDocPageData> initWithPageData(const CMKDocPageData* source);
    // The copy into this descriptor: nPageNumber, rcPage, rcViewMinimumPage,
    // dDocZoomScale, nFitType, nClipType, szClip and the two tile strings;
    // bDrawPart becomes false, rcPart stays as it is. A null source copies
    // zeros. The formats extend it with their own fields.
    virtual void copyDatafrom(const CMKDocPageData* source);

    // A new descriptor of the document format (0 VELM, 1 PDF, 2 TXT, 3
    // EPUB) with rcPage and rcViewMinimumPage (0, 0, size) and bDrawPart
    // false; null for another format, or for a format whose descriptor has
    // not been registered.
    static std::shared_ptr<CMKDocPageData> sharedWithDocFormat(int32_t docFormat, pf::CSize pageSize);
    // A copy of source for work off the main thread: in its format's own
    // class where the format has one (so its positions travel too),
    // carrying source's rcPart, and its bDrawPart when keepDrawPart; else a
    // plain copy (initWithPageData). Null for a null source.
    static std::shared_ptr<CMKDocPageData>
    copyForDocFormat(int32_t docFormat, const std::shared_ptr<CMKDocPageData>& source, bool keepDrawPart = false);
    // The descriptors of the formats that derive their own: the engines of
    // those formats register their makers (they stand above the kit's
    // core); format 1 is this class itself. A null maker removes one.
    using Maker = std::shared_ptr<CMKDocPageData> (*)();
    static void setMakerForDocFormat(int32_t docFormat, Maker maker);

    // 1-based; for reflowed books the number of the laid-out page.
    int32_t nPageNumber() const { return m_nPageNumber; }
    void setNPageNumber(int32_t v) { m_nPageNumber = v; }
    // The page's rectangle in its view, in view points; the page is fitted
    // into its size.
    const pf::CRect& rcPage() const { return m_rcPage; }
    void setRcPage(const pf::CRect& v) { m_rcPage = v; }
    // The part to draw when bDrawPart is set, in points of the page drawn at
    // rcPage's size and the current zoom.
    const pf::CRect& rcPart() const { return m_rcPart; }
    void setRcPart(const pf::CRect& v) { m_rcPart = v; }
    // The page at the smallest zoom, kept by the page views to zoom back.
    const pf::CRect& rcViewMinimumPage() const { return m_rcViewMinimumPage; }
    void setRcViewMinimumPage(const pf::CRect& v) { m_rcViewMinimumPage = v; }
    // The zoom the last fixed-layout render of this page used.
    float dDocZoomScale() const { return m_dDocZoomScale; }
    void setDDocZoomScale(float v) { m_dDocZoomScale = v; }
    // 1 fits the page's width to rcPage's width; any other value the whole page.
    int32_t nFitType() const { return m_nFitType; }
    void setNFitType(int32_t v) { m_nFitType = v; }
    // 0 renders one image; nonzero renders tiles saved as files.
    int32_t nClipType() const { return m_nClipType; }
    void setNClipType(int32_t v) { m_nClipType = v; }
    const pf::CSize& szClip() const { return m_szClip; }
    void setSzClip(const pf::CSize& v) { m_szClip = v; }
    // The folder and the file-name prefix of the tiles.
    const std::optional<std::u16string>& pathOfImage() const { return m_pathOfImage; }
    void setPathOfImage(std::optional<std::u16string> v) { m_pathOfImage = std::move(v); }
    const std::optional<std::u16string>& prefixOfImage() const { return m_prefixOfImage; }
    void setPrefixOfImage(std::optional<std::u16string> v) { m_prefixOfImage = std::move(v); }
    bool bDrawPart() const { return m_bDrawPart; }
    void setBDrawPart(bool v) { m_bDrawPart = v; }
    // The page exists but its last render made no image (damaged content):
    // its view says so instead of showing a blank page. Set by the render's
    // thread, read on the main thread; never copied.
    bool bUnreadable() const { return m_bUnreadable.load(std::memory_order_relaxed); }
    void setBUnreadable(bool v) { m_bUnreadable.store(v, std::memory_order_relaxed); }

protected:
    // Every value zero, as the copies start.
    struct CZero {};
    explicit CMKDocPageData(CZero);

private:
    int32_t m_nPageNumber = 1;
    pf::CRect m_rcPage;
    pf::CRect m_rcPart;
    pf::CRect m_rcViewMinimumPage;
    float m_dDocZoomScale = 1.0f;
    int32_t m_nFitType = 0;
    int32_t m_nClipType = 0;
    pf::CSize m_szClip{256, 256};
    std::optional<std::u16string> m_pathOfImage;
    std::optional<std::u16string> m_prefixOfImage;
    bool m_bDrawPart = false;
    std::atomic<bool> m_bUnreadable{false};
};
