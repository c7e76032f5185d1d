// A PDF book's pages for a program without views: the book opened by the
// kit's PDF engine with its default fonts, each page drawn whole (its
// visible box turned by its rotation) at the layout's resolution, a unit of
// the page UserUnit points long; its text in content order and its search
// hits with their rectangles. Each page is held once for what a walk asks of
// it and let go after, so a long book keeps one page's data.
#pragma once

#include "Classes/Kit/Core/PageBlock.h"
#include "Classes/Kit/Engines/Base/BookPages.h"
#include "Classes/Kit/Engines/PDF/PDFEngine.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CMKPDFBookPages : public CMKBookPages {
public:
    // The book opened at the layout; null with the reason in *open: a
    // password refused or missing is kMKOpenNeedsPassword, the rest says why
    // the file could not be read.
    static std::unique_ptr<CMKBookPages> open(const std::u16string& path, const std::optional<std::u16string>& password,
                                              const CMKPagesLayout& layout, CMKPagesOpen* open);
    ~CMKPDFBookPages() override;

    CMKDocEngine& engine() const override { return *m_engine; }
    int countedPages() const override;
    CMKWalk walk(int first, int last, unsigned what, const std::function<bool(CMKWalkedPage&)>& visit) override;
    // The request on each page of its range, with each hit's rectangles and
    // context.
    CMKWalk search(const CMKSearchRequest& request, const std::function<void(const CMKPageHit&)>& hit,
                   const std::function<void(const std::string&)>& pageFailed) override;
    // The outline's entries with their page numbers ("-" for an entry
    // without one).
    bool tableOfContents(std::vector<CMKTocLine>& lines, std::string* failure) override;

    CMKPDFEngine& pdfEngine() const { return *m_engine; }

private:
    explicit CMKPDFBookPages(const CMKPagesLayout& layout) : m_layout(layout) {}
    // Draws the held page into the block; empty when drawn, else why not.
    std::string draw(const CMKPDFHeldPage& page, __EK_BITMAPBUFFER_DEV& pixels);

    CMKPagesLayout m_layout;
    std::shared_ptr<CMKPDFEngine> m_engine;
    CMKPageBlock m_pixels;
};
