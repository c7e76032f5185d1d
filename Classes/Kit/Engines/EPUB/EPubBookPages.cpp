/*
 * Opens an EPUB book through the format engine and pages it at one fixed layout, to draw its
 * pages, read or search their text and list its contents. The layout is set once at opening,
 * before anything is counted, because the page counts depend on it. Chapters are laid out one by
 * one, and a book-wide page number is the page within the chapter plus the counts of the chapters
 * before it. Those counts are kept in m_counts, which the walk and the table of contents share, so
 * both number pages alike.
 */
#include "Classes/Kit/Engines/EPUB/EPubBookPages.h"

#include "Classes/Kit/Engines/EPUB/EPubLayoutParam.h"
#include "Classes/Kit/Engines/EPUB/EPubPageParts.h"
#include "Classes/Kit/Engines/VELM/VELMPageDraw.h"
#include "Engine/EPUB/EPUBEngine.h"
#include "Engine/TXT/TXTEngine.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Text.h"

#include <algorithm>

namespace {

// The faces of the text of Latin and of Chinese script when no font file is
// given.
constexpr wchar_t kAnsiFont[] = L"DejaVu Serif";
constexpr wchar_t kGBFont[] = L"WenQuanYi Zen Hei";
// The character sets a font file given for all the text stands for.
constexpr int kCharsets[] = {0, 134, 136, 128, 129, 161, 162, 177, 178, 186, 204, 222, 238};
// Points an inch, in which the kit's default text size is given.
constexpr double kPointsPerInch = 72;

std::string WithCode(const std::string& sentence, int status)
{
    return sentence + " (code " + std::to_string(status) + ")";
}

} // namespace

std::unique_ptr<CMKBookPages> CMKEPubBookPages::open(const std::u16string& path, const CMKPagesLayout& layout,
                                                     CMKPagesOpen* open)
{
    // Set to failed first, so that the early return needs to add only the message and the code.
    // Any answer but kMKOpened ends there, a book that needs a password included.
    open->result = kMKOpenFailed;
    std::unique_ptr<CMKEPubBookPages> pages(new CMKEPubBookPages(layout));
    pages->m_engine = std::make_shared<CMKEPubEngine>();
    CMKEPubEngine& engine = *pages->m_engine;
    engine.setDocType(kMKDocEPUB);
    if (engine.openBookfromPath(path) != kMKOpened) {
        open->failure = "cannot read " + layout.bookName;
        open->code = engine.openStatus();
        return nullptr;
    }
    pages->applyLayout();
    // One entry for each chapter, with -1 for not yet counted, since zero is a valid count. A
    // negative chapter count gives an empty table.
    pages->m_counts.assign(static_cast<size_t>(std::max(pages->chapterCount(), 0)), -1);
    open->result = kMKOpened;
    return pages;
}

CMKEPubBookPages::~CMKEPubBookPages()
{
    // Also runs when the open failed, since open then destroys the object it had already given an
    // engine.
    if (m_engine != nullptr)
        m_engine->closeBook();
}

void CMKEPubBookPages::applyLayout()
{
    IEPKBook* book = m_engine->book();
    // The page whole, without margins; the scale is the layout's own, held
    // within the kit's range but not snapped to its table.
    const __EK_BOX paint{0, 0, static_cast<double>(m_layout.width), static_cast<double>(m_layout.height)};
    // The font entries below point into these strings, so they have to live until SetLayoutParam
    // has returned.
    std::wstring ansi = kAnsiFont, gb = kGBFont;
    __EKFONTFORCHARSET fonts[] = {{ansi.data(), CMKEPubLayout::kAnsiCharset, 0},
                                  {gb.data(), CMKEPubLayout::kGBCharset, 0}};
    // The default size is turned from points into pixels at kDpi, and the scale is the wanted size
    // over that. A fontSize of twice the default's pixels gives 2, unless the range's upper end is
    // lower.
    const double scale =
        std::clamp(m_layout.fontSize / (CMKEPubLayout::kDefaultPoints * kDpi / kPointsPerInch),
                   static_cast<double>(CMKEPubLayout::kMinScale), static_cast<double>(CMKEPubLayout::kMaxScale));
    const __EKLAYOUTPARAM param = CMKEPubLayout::layoutParam(paint, kDpi, static_cast<float>(scale),
                                                             CMKEPubLayout::hyphenationCode(-1), fonts, 2);
    book->SetLayoutParam(&param);
    if (!m_layout.fontFile.empty()) {
        // Kept in a member because the fallback entries hold pointers to its characters; the same
        // string serves as both arguments of the registration and as the face name for each
        // character set.
        m_font = m_layout.fontFile;
        XEKRegisterFont(m_font.c_str(), m_font.c_str());
        std::vector<__EKFONTFORCHARSET> fallback;
        for (const int charset : kCharsets)
            fallback.push_back({m_font.data(), charset, 0});
        book->SetFallbackFonts(fallback.data(), static_cast<unsigned>(fallback.size()));
    }
}

int CMKEPubBookPages::chapterCount() const { return m_engine->book()->GetChapterCount(); }

// Chapters are numbered from 1, the table from 0. A failure answers -1 and leaves the entry at -1,
// so the next call tries the chapter again.
int CMKEPubBookPages::countPages(int n, int* status)
{
    int& count = m_counts[static_cast<size_t>(n - 1)];
    *status = EngineResult::kOk;
    if (count < 0) {
        int counted = 0;
        *status = m_engine->book()->GetChapter(n)->CountPages(&counted);
        if (*status != EngineResult::kOk)
            return -1;
        count = counted;
    }
    return count;
}

int CMKEPubBookPages::layOutAll(int n, int* status)
{
    int count = 0;
    *status = m_engine->book()->GetChapter(n)->LayOutAll(&count);
    if (*status != EngineResult::kOk)
        return -1;
    // Stored over any earlier count, so that a later countPages need not count this chapter again.
    m_counts[static_cast<size_t>(n - 1)] = count;
    return count;
}

void CMKEPubBookPages::chapterFailed(int n, int status) const
{
    notice(WithCode("chapter " + std::to_string(n) + " cannot be laid out", status));
}

int CMKEPubBookPages::chapterPages(int n)
{
    int status = 0;
    const int count = countPages(n, &status);
    if (count < 0)
        chapterFailed(n, status);
    return count;
}

// Visits pages first to last, numbered from 1 through the book; a last of 0 means to the end. With
// chapters of 10 and 8 pages and the range 13 to 15, the first chapter is only counted and its
// loop runs zero times. The second starts at offset 10, is laid out, and gives its pages 3 to 5.
CMKWalk CMKEPubBookPages::walk(int first, int last, unsigned what, const std::function<bool(CMKWalkedPage&)>& visit)
{
    CMKWalk walk;
    IEPKBook* book = m_engine->book();
    const int chapters = chapterCount();
    int offset = 0;
    for (int n = 1; n <= chapters && (last == 0 || offset < last); ++n) {
        int status = 0;
        // A chapter the range has reached is laid out once, for its count
        // and its pages together; one before it is only counted, and laid
        // out again only when the range starts inside it.
        int count = first <= offset + 1 ? layOutAll(n, &status) : countPages(n, &status);
        if (count >= 0 && first > offset + 1 && first <= offset + count)
            count = layOutAll(n, &status);
        if (count < 0) {
            chapterFailed(n, status);
            // The offset stays as it was, so the pages of the following chapters are numbered as
            // if this one had none.
            continue;
        }
        IEPKChapter* chapter = book->GetChapter(n);
        const int from = std::max(1, first - offset);
        const int to = last == 0 ? count : std::min(count, last - offset);
        for (int p = from; p <= to; ++p) {
            CMKWalkedPage page;
            page.number = offset + p;
            page.chapter = chapter->GetNumber();
            page.chapterPage = p;
            if (what & kMKWalkDraw) {
                EPKPageInfo info;
                // Held only within this block: the page is released once drawn, before visit is
                // called.
                const CMKEPubHeldPage held(book, n, p, &info);
                if (!held) {
                    walk.failure = WithCode("page " + std::to_string(page.number) + " cannot be laid out", info.status);
                    // The total takes in the whole current chapter, not just the pages visited,
                    // and leaves out chapters not yet reached.
                    walk.pages = offset + count;
                    return walk;
                }
                std::string why;
                if (!MKDrawVelmPage(*held.get(), kDpi, m_pixels, page.pixels, why)) {
                    walk.failure = "page " + std::to_string(page.number) + " " + why;
                    walk.pages = offset + count;
                    return walk;
                }
            }
            if (what & kMKWalkText)
                page.text = chapter->PlacedText(p);
            if (!visit(page)) {
                walk.pages = offset + count;
                return walk;
            }
        }
        offset += count;
        // A book is paged in the memory of one chapter.
        chapter->ReleaseLayout(0);
    }
    walk.pages = offset;
    return walk;
}

CMKWalk CMKEPubBookPages::search(const CMKSearchRequest& request, const std::function<void(const CMKPageHit&)>& hit,
                                 const std::function<void(const std::string&)>&)
{
    std::wstring text;
    std::vector<size_t> starts;
    CMKWalk walk = this->walk(1, 0, kMKWalkText, [&](CMKWalkedPage& page) {
        // Where this page's text begins in the joined text. The walk starts at page 1 and visits
        // without gaps, so entry i belongs to page i + 1.
        starts.push_back(text.size());
        text += page.text;
        // Keeps the starts strictly rising even when a page has no text; with two equal starts the
        // lookup below would skip a page.
        text.push_back(L'\n');
        return true;
    });
    // A chapter that could not be laid out does not set failure, so the rest of the book is still
    // searched.
    if (!walk.failure.empty())
        return walk;
    std::vector<TxtHit> hits;
    if (const int found = FindTxtHits(text, request.query, hits); found != EngineResult::kOk) {
        walk.failure = WithCode("out of memory", found);
        return walk;
    }
    for (TxtHit& found : hits) {
        // With starts 0, 6 and 12, a match at 6 has two starts at or before it and is on page 2; a
        // match at 5 is on page 1.
        CMKPageHit page;
        // The number of pages that start at or before the match.
        page.page = static_cast<int>(std::upper_bound(starts.begin(), starts.end(), found.index) - starts.begin());
        page.context = std::move(found.context);
        hit(page);
    }
    return walk;
}

bool CMKEPubBookPages::tableOfContents(std::vector<CMKTocLine>& lines, std::string* failure)
{
    IEPKBook* book = m_engine->book();
    IEPKOutline* outline = book->GetOutlineRoot();
    if (outline == nullptr) {
        *failure = WithCode("out of memory", EngineResult::kOutOfMemory);
        return false;
    }
    const int chapters = chapterCount();
    ForEachOutlineEntry(*outline, [&](IEPKOutlineElem* entry, int level) {
        const EPKOutlineTarget* target = entry->GetTarget();
        // The dashes stay for an entry without a target chapter. If the target is known but its
        // page cannot be held, only the page remains a dash.
        std::string page = "-", where = "-";
        if (target != nullptr && target->chapter > 0) {
            where = "chapter " + std::to_string(target->chapter);
            // The link is the scheme, the chapter number and, if there is one, # with the anchor.
            // The page number it yields is counted within that chapter.
            std::wstring link = std::wstring(kEPKInternalScheme) + std::to_wstring(target->chapter);
            if (target->anchor != nullptr) {
                where += "#" + pf::ToUTF8(pf::FromWide(target->anchor));
                link += L"#" + std::wstring(target->anchor);
            }
            EPKPageInfo info;
            IEPKChapter* chapter = target->chapter <= chapters ? book->GetChapter(target->chapter) : nullptr;
            if (const CMKEPubHeldPage held(chapter, CMKEPubHeldPage::kAtLink, link.c_str(), &info); held) {
                // The chapters before the entry's; one that cannot be laid
                // out counts no pages.
                int at = info.pageNumber;
                for (int n = 1; n < target->chapter; ++n) {
                    int status = 0;
                    // A failed count of -1 is taken as 0, matching how walk numbers pages. With 10
                    // and 8 pages before it, page 3 of the third chapter becomes 21.
                    at += std::max(countPages(n, &status), 0);
                }
                page = std::to_string(at);
            }
        }
        lines.push_back(CMKTocLine{level, oneLine(entry->GetTitle()), page + "\t" + where});
    });
    return true;
}

std::wstring CMKEPubBookPages::oneLine(const wchar_t* text)
{
    if (text == nullptr)
        return {};
    std::wstring line = text;
    // The white space is collapsed in place and the string is then cut to the length returned. A
    // space left at the end is removed below, so a title of spaces alone becomes empty.
    line.resize(static_cast<size_t>(CollapseWhiteSpace(line.data(), 0, nullptr)));
    while (!line.empty() && line.back() == L' ')
        line.pop_back();
    return line;
}
