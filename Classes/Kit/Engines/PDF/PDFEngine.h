// The document engine of PDF books. It opens the book with a document of
// the PDF engine (with the user password when one is given), keeps the
// book's file open through the kit's file object, makes the one fixed
// strategy, sets the default fonts, renders a page whole or the visible part
// of a zoomed page at the screen's pixels (hiding first the annotations the
// kit draws itself), answers the paging questions, and makes the catalog and
// the annotation store. A page is fetched once for its draw and the passes
// over it, the annotation store's included (see Kit/Core/PDFHeldPage.h).
//
// No lock of the kit is taken around renders: the PDF engine serialises the
// work on a document itself.
#pragma once

#include "Classes/Kit/Engines/Base/DocEngine.h"
#include "Classes/Kit/Engines/PDF/FileOP.h"
#include "Classes/Kit/Engines/PDF/PDFFixed.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class IDPKDoc;

class CMKPDFEngine : public CMKDocEngine {
public:
    static constexpr int kCacheLimit = 3;
    static constexpr int kRenderResolution = 72;
    static constexpr int kRenderFlags = 14;
    static constexpr char16_t kDefaultAnsiFontName[] = u"DefaultAnsiFontName";
    static constexpr char16_t kDefaultGBFontName[] = u"DefaultGBKFontName";

    CMKPDFEngine();
    ~CMKPDFEngine() override;

    int32_t openBookfromPath(const std::u16string& path) override;
    // kMKOpened; kMKOpenNeedsPassword for a protected book without a
    // password; kMKOpenFailed otherwise, a wrong password included.
    int32_t openBookfromPath(const std::u16string& path, const std::optional<std::u16string>& code) override;
    bool closeBook() override;

    void getDocInfo(const pf::CValue& dictionary) override;
    pf::CImage getCover() override { return {}; }
    void updateBookSettings() override;

    pf::CImage getPageImage(CMKDocPageData* pageData) override;
    // A new buffer of *width x *height pixels (free it with
    // CMKPageBuffer::Free), or null when nothing was drawn: a page outside
    // the book, an empty part, a page or view without area, a size no image
    // may have, or a render that could not run.
    uint8_t* getPageImageBytes(CMKDocPageData* pageData, int* width, int* height);
    using CMKDocEngine::getPageImageBytes;
    // The page fitted into width x height pixels whatever the screen's
    // scale (a book's cover drawn without a view); empty as above.
    CMKPageBuffer getPageImageBytes(CMKDocPageData* pageData, int32_t width, int32_t height) override;
    std::shared_ptr<CMKDocPageData> getDocPageDatafrom(CMKDocPageData* pageData, int32_t action) override;
    bool canPageNext(CMKDocPageData* pageData) override;
    bool canPagePrevious(CMKDocPageData* pageData) override;
    pf::CSize getPageSizeToView(int32_t page, const pf::CRect& rect, int32_t fitType) override;
    pf::CRect getPageRect(int32_t page, int32_t cropsType) override;

    bool getPosfromPercent(float fraction, const pf::CValue& position) override;
    bool getPositionfromData(CMKDocPageData* pageData, const pf::CValue& position) override;
    void gotoPosition(CMKDocPageData* pageData, const pf::CValue& position) override;

    void createDocCatalog() override;
    std::shared_ptr<CMKAnnotationObjects> getAnnObjectsfromPage(CMKDocPageData* pageData) override;
    std::shared_ptr<CMKAnnotationObjects> getAnnObjectsfromPageNumber(int32_t page, const pf::CRect& rect) override;
    // The file is the store: the pages of the document whose annotation
    // list is not empty.
    std::vector<int32_t> getAnnotatedPageNumbers() override;

    // The default fonts a reading open sets, for a book opened without
    // reading it (isPreOpenBook) that draws its pages all the same.
    void setOpenDefaultFonts();

    IDPKDoc* pdfDoc() const { return _pdfDoc; }
    CMKPDFFixed* pdfFixed() const { return static_cast<CMKPDFFixed*>(_fixed.get()); }
    const COVKFileOP* fileOp() const { return _fileOp.get(); }

    // The page of a number held (the page the kit worked on last when it is
    // the same): its boxes, drawing, text, links and annotations. Null
    // without a book, for a page outside it or one that cannot be had. Let
    // it go before the book closes.
    std::shared_ptr<const CMKPDFHeldPage> holdPage(int32_t page);

private:
    // The page of the descriptor fitted into its page rectangle at s pixels a
    // point; empty when nothing was drawn.
    CMKPageBuffer RenderPageBuffer(CMKDocPageData* pageData, double s);
    // The page rectangle of a held page under the engine's crops.
    pf::CRect FixedPageRect(const CMKPDFHeldPage& page);
    void SetDefaultFonts(const std::u16string& name, const int* charsets, size_t count);
    void ReleaseDocument();

    IDPKDoc* _pdfDoc = nullptr;
    std::unique_ptr<COVKFileOP> _fileOp;
};
