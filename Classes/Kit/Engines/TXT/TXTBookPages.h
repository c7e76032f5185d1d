// A plain-text book's pages for a program without views: the kit's TXT
// engine on a screen of the layout's size at scale 1, margins a twentieth of
// the shorter side, the zoom that gives the layout's font size, justified and
// indented paragraphs, the resource fonts "SimHei" and "Arial" the defaults
// of the wide and the other characters (or the layout's font file for both).
// Pages are laid out forwards from the text's start; the table of contents
// and the page starts come from the kit's heading scan and page-break pass.
#pragma once

#include "Classes/Kit/Engines/Base/BookPages.h"
#include "Classes/Kit/Engines/TXT/TXTEngine.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CMKTXTBookPages : public CMKBookPages, private CMKDocEngineDelegate {
public:
    // The book opened at the layout; null with the reason in *open.
    static std::unique_ptr<CMKBookPages> open(const std::u16string& path, const CMKPagesLayout& layout,
                                              CMKPagesOpen* open);
    ~CMKTXTBookPages() override;

    CMKDocEngine& engine() const override { return *m_engine; }
    CMKWalk walk(int first, int last, unsigned what, const std::function<bool(CMKWalkedPage&)>& visit) override;
    CMKWalk search(const CMKSearchRequest& request, const std::function<void(const CMKPageHit&)>& hit,
                   const std::function<void(const std::string&)>& pageFailed) override;
    bool tableOfContents(std::vector<CMKTocLine>& lines, std::string* failure) override;

    CMKTXTEngine& txtEngine() const { return *m_engine; }
    // The byte offset each page starts at, by the kit's page-break pass.
    std::vector<int64_t> pageStarts();
    // The chapter headings: the kit's cached list, else a scan of the book.
    pf::CValue outline();

private:
    explicit CMKTXTBookPages(const CMKPagesLayout& layout) : m_layout(layout) {}
    std::shared_ptr<CMKTXTDocPageData> firstRequest() const;
    void savePagesBreakInfo(const std::vector<int64_t>& list) override;

    CMKPagesLayout m_layout;
    std::shared_ptr<CMKTXTEngine> m_engine;
    std::vector<int64_t> m_starts;
};
