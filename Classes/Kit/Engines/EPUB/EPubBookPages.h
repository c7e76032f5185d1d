// An EPUB book's pages for a program without views: the book opened by the
// kit's EPUB engine and laid out at the layout's page size whole, without
// margins, at 96 dpi, the text at the layout's size (the kit's scale, held
// within its range) in "DejaVu Serif" and "WenQuanYi Zen Hei", or in the
// layout's font file for every character set. Pages are numbered through
// the book from chapter 1's first; a walk lays each chapter out as it
// reaches it and lets it go after its pages, so a book is paged in the
// memory of one chapter. A chapter that cannot be laid out is said in a
// notice and has no pages.
#pragma once

#include "Classes/Kit/Core/PageBlock.h"
#include "Classes/Kit/Engines/Base/BookPages.h"
#include "Classes/Kit/Engines/EPUB/EPubEngine.h"

#include <memory>
#include <string>
#include <vector>

class CMKEPubBookPages : public CMKBookPages {
public:
    // The pixels an inch the pages are laid out and drawn at.
    static constexpr int kDpi = 96;

    // The book opened at the layout; null with the reason in *open (the
    // EPUB engine's code in open->code).
    static std::unique_ptr<CMKBookPages> open(const std::u16string& path, const CMKPagesLayout& layout,
                                              CMKPagesOpen* open);
    ~CMKEPubBookPages() override;

    CMKDocEngine& engine() const override { return *m_engine; }
    CMKWalk walk(int first, int last, unsigned what, const std::function<bool(CMKWalkedPage&)>& visit) override;
    // The words as they stand, found in the text of every page of the book
    // at once; the request's options and page range are not looked at.
    CMKWalk search(const CMKSearchRequest& request, const std::function<void(const CMKPageHit&)>& hit,
                   const std::function<void(const std::string&)>& pageFailed) override;
    // Each outline entry's book page (the pages of the chapters before its
    // chapter and its page there), then its chapter and anchor
    // ("12\tchapter 3#intro"); "-" where there is none.
    bool tableOfContents(std::vector<CMKTocLine>& lines, std::string* failure) override;

    CMKEPubEngine& epubEngine() const { return *m_engine; }
    int chapterCount() const;
    // Chapter n's pages, counted once; -1, said in a notice, when it cannot
    // be laid out.
    int chapterPages(int n);

    // Text of the package (a title, a metadata value) as one line: white
    // space collapsed, none at the ends.
    static std::wstring oneLine(const wchar_t* text);

private:
    explicit CMKEPubBookPages(const CMKPagesLayout& layout) : m_layout(layout) {}
    // Sends the layout's settings to the book.
    void applyLayout();
    // Chapter n's pages counted, or laid out with every page's record kept;
    // -1 with the engine's code in *status.
    int countPages(int n, int* status);
    int layOutAll(int n, int* status);
    void chapterFailed(int n, int status) const;

    CMKPagesLayout m_layout;
    std::shared_ptr<CMKEPubEngine> m_engine;
    // Each chapter's pages once counted; -1 before.
    std::vector<int> m_counts;
    // The font file of every character set, as its own registered name.
    std::wstring m_font;
    CMKPageBlock m_pixels;
};
