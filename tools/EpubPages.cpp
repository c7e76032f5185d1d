#include "tools/EpubPages.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Kit/Core/PageBlock.h"
#include "Classes/Kit/Engines/EPUB/EPubLayoutParam.h"
#include "Classes/Kit/Engines/VELM/VELMPageDraw.h"
#include "Engine/Base/Charset.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/EPUB/EPUBEngine.h"
#include "Engine/Render/Device/BitmapBuffer.h"
#include "Engine/TXT/TXTEngine.h"
#include "Engine/VELM/VELMEngine.h"
#include "tools/CommandText.h"
#include "tools/PageImageFile.h"
#include "tools/TextOutput.h"
#include "tools/TxtCommands.h"
#include "tools/VelmCommands.h"

namespace {

constexpr double kDpi = 96;
// The kit's default text size (points) that its scale multiplies.
constexpr double kDefaultPoints = CMKEPubLayout::kDefaultPoints;
// The character sets --font stands for.
constexpr int kCharsets[] = {0, 134, 136, 128, 129, 161, 162, 177, 178, 186, 204, 222, 238};

// One chapter's page handed out and given back when the holder goes.
class HeldPage {
public:
    HeldPage(IEPKChapter* chapter, IXEKPage* page) : m_chapter(chapter), m_page(page) {}
    ~HeldPage()
    {
        if (m_page != nullptr)
            m_chapter->ReleasePage(m_page);
    }
    HeldPage(const HeldPage&) = delete;
    HeldPage& operator=(const HeldPage&) = delete;
    IXEKPage* Get() const { return m_page; }

private:
    IEPKChapter* m_chapter;
    IXEKPage* m_page;
};

// The book opened as the kit opens it, at the command's settings.
class PagedBook {
public:
    explicit PagedBook(const CommandRun& run) : m_run(run)
    {
        // The pages draw text: the kit's fonts are registered when a font is
        // first looked up by name.
        DeferVelmStartFonts();
    }
    ~PagedBook()
    {
        if (m_book != nullptr)
            ReleaseEPKBook(m_book);
    }
    PagedBook(const PagedBook&) = delete;
    PagedBook& operator=(const PagedBook&) = delete;

    // kExitDone, or the exit status of a failure already reported.
    int Open()
    {
        if (m_run.setup.resourceRoot.empty())
            return m_run.Fail(m_run.setup.resourceError);
        const std::wstring path = WidenArgument(m_run.args.book);
        m_book = CreateEPKBook(path.c_str());
        if (m_book == nullptr)
            return m_run.Fail("out of memory", EngineResult::kOutOfMemory);
        ApplySettings();
        int flags = 0;
        const int status = m_book->Open(&flags);
        if (status != EngineResult::kOk)
            return m_run.Fail("cannot read " + m_run.args.book, status);
        m_flags = flags;
        m_counts.assign(static_cast<size_t>(m_book->GetChapterCount()), -1);
        return kExitDone;
    }

    IEPKBook* Book() const { return m_book; }
    int Flags() const { return m_flags; }
    int ChapterCount() const { return m_book->GetChapterCount(); }

    // Chapter n's pages at the settings (counted once); -1 with the code in
    // *status when the chapter cannot be laid out.
    int Pages(int n, int* status)
    {
        int& count = m_counts[static_cast<size_t>(n - 1)];
        *status = EngineResult::kOk;
        if (count < 0) {
            int counted = 0;
            *status = m_book->GetChapter(n)->CountPages(&counted);
            if (*status != EngineResult::kOk)
                return -1;
            count = counted;
        }
        return count;
    }

    // Chapter n laid out whole with its pages' records kept; its pages, or
    // -1 with the code in *status.
    int LayOutAll(int n, int* status)
    {
        int count = 0;
        *status = m_book->GetChapter(n)->LayOutAll(&count);
        if (*status != EngineResult::kOk)
            return -1;
        m_counts[static_cast<size_t>(n - 1)] = count;
        return count;
    }

    // Visits book pages first to last (0: to the end) with their chapter
    // and the chapter's page; visit answers false to stop. With build, each
    // page is handed out as a VELM page; without, visit gets null and reads
    // the chapter's records. kExitDone, or a failure's exit status. *pages
    // gets the pages the book has up to where the walk stopped.
    template <class Visit>
    int ForEachPage(int first, int last, bool build, Visit visit, int* pages)
    {
        int offset = 0;
        for (int n = 1; n <= ChapterCount() && (last == 0 || offset < last); ++n) {
            int status = 0;
            // A chapter the range has reached is laid out once, for its
            // count and its pages together; one before it is only counted,
            // and laid out again only when the range starts inside it.
            int count = first <= offset + 1 ? LayOutAll(n, &status) : Pages(n, &status);
            if (count >= 0 && first > offset + 1 && first <= offset + count)
                count = LayOutAll(n, &status);
            if (count < 0) {
                std::fprintf(m_run.err, "orvia %s: chapter %d cannot be laid out (code %d)\n",
                             CommandName(m_run.args.command), n, status);
                continue;
            }
            IEPKChapter* chapter = m_book->GetChapter(n);
            const int from = std::max(1, first - offset);
            const int to = last == 0 ? count : std::min(count, last - offset);
            for (int p = from; p <= to; ++p) {
                IXEKPage* velmPage = nullptr;
                EPKPageInfo info;
                if (build && (velmPage = chapter->GetPage(p, &info)) == nullptr)
                    return m_run.Fail("page " + std::to_string(offset + p) + " cannot be laid out", info.status);
                HeldPage page(chapter, velmPage);
                if (!visit(offset + p, chapter, p, velmPage)) {
                    *pages = offset + count;
                    return kExitDone;
                }
            }
            offset += count;
            // A book is paged in the memory of one chapter.
            chapter->ReleaseLayout(0);
        }
        *pages = offset;
        return kExitDone;
    }

    // The page of the chapters' pages before chapter n plus page p.
    int BookPage(int n, int p)
    {
        int offset = 0;
        for (int k = 1; k < n; ++k) {
            int status = 0;
            offset += std::max(Pages(k, &status), 0);
        }
        return offset + p;
    }

private:
    void ApplySettings()
    {
        const CommandArgs& args = m_run.args;
        // The page whole, without margins, at the kit's 96 dpi; the scale
        // is the command's own, clamped to the kit's range.
        const __EK_BOX paint{0, 0, static_cast<double>(args.width), static_cast<double>(args.height)};
        static __EKFONTFORCHARSET fonts[] = {
            {const_cast<wchar_t*>(L"DejaVu Serif"), CMKEPubLayout::kAnsiCharset, 0},
            {const_cast<wchar_t*>(L"WenQuanYi Zen Hei"), CMKEPubLayout::kGBCharset, 0}};
        const double scale =
            std::clamp(args.fontSize / (kDefaultPoints * kDpi / 72.0), static_cast<double>(CMKEPubLayout::kMinScale),
                       static_cast<double>(CMKEPubLayout::kMaxScale));
        const __EKLAYOUTPARAM param = CMKEPubLayout::layoutParam(
            paint, static_cast<int>(kDpi), static_cast<float>(scale), CMKEPubLayout::hyphenationCode(-1), fonts, 2);
        m_book->SetLayoutParam(&param);
        if (!args.font.empty()) {
            m_font = WidenArgument(args.font);
            XEKRegisterFont(m_font.c_str(), m_font.c_str());
            std::vector<__EKFONTFORCHARSET> fallback;
            for (int charset : kCharsets)
                fallback.push_back({const_cast<wchar_t*>(m_font.c_str()), charset, 0});
            m_book->SetFallbackFonts(fallback.data(), static_cast<unsigned>(fallback.size()));
        }
    }

    const CommandRun& m_run;
    IEPKBook* m_book = nullptr;
    int m_flags = 0;
    std::vector<int> m_counts;
    std::wstring m_font;
};

std::string EpubPageCount(int count) { return std::to_string(count) + (count == 1 ? " page" : " pages"); }

} // namespace

int EpubRender(const CommandRun& run)
{
    const CommandArgs& args = run.args;
    PagedBook book(run);
    if (const int opened = book.Open(); opened != kExitDone)
        return opened;
    CMKPageBlock pixels;
    __EK_BITMAPBUFFER_DEV buffer{};
    std::string failure;
    int pages = 0;
    const int status = book.ForEachPage(
        args.firstPage, args.lastPage, true,
        [&](int number, IEPKChapter* chapter, int page, IXEKPage* velmPage) {
            const std::string name = PageFileName(args.output, number);
            std::string why;
            if (!MKDrawVelmPage(*velmPage, static_cast<int>(kDpi), pixels, buffer, why)) {
                failure = "page " + std::to_string(number) + " " + why;
                return false;
            }
            if (!WritePageImage(buffer, name, &why)) {
                failure = why;
                return false;
            }
            std::fprintf(run.out, "page %d: %s (chapter %d page %d)\n", number, name.c_str(), chapter->GetNumber(),
                         page);
            return true;
        },
        &pages);
    if (status != kExitDone)
        return status;
    if (!failure.empty())
        return run.Fail(failure);
    if (pages < args.firstPage)
        return run.Fail(args.book + " has only " + EpubPageCount(pages));
    if (pages < args.lastPage)
        std::fprintf(run.out, "the book ends with page %d\n", pages);
    return kExitDone;
}

int EpubPagesText(const CommandRun& run)
{
    const CommandArgs& args = run.args;
    PagedBook book(run);
    if (const int opened = book.Open(); opened != kExitDone)
        return opened;
    CTextOutput output(run);
    int opened = kExitDone;
    if (!output.Open(&opened))
        return opened;
    std::FILE* out = output.Stream();
    bool first = true;
    int pages = 0;
    const int status = book.ForEachPage(
        args.firstPage, args.allPages ? 0 : args.lastPage, false,
        [&](int, IEPKChapter* chapter, int page, IXEKPage*) {
            if (!first)
                std::fputc('\f', out);
            first = false;
            const std::string text = ToUTF8(chapter->PlacedText(page));
            std::fwrite(text.data(), 1, text.size(), out);
            return true;
        },
        &pages);
    if (status != kExitDone) {
        output.Discard();
        return status;
    }
    if (!args.allPages && pages < args.firstPage) {
        output.Discard();
        return run.Fail(args.book + " has only " + EpubPageCount(pages));
    }
    return output.Finish();
}

int EpubSearch(const CommandRun& run)
{
    wchar_t* decoded = nullptr;
    const int length = UTF8ToWideAlloc(&decoded, run.args.query.c_str(), -1);
    std::unique_ptr<wchar_t[]> owned(decoded);
    if (length <= 0 || decoded == nullptr)
        return run.Fail("the search text is not UTF-8");
    PagedBook book(run);
    if (const int opened = book.Open(); opened != kExitDone)
        return opened;
    std::wstring text;
    std::vector<size_t> starts;
    int pages = 0;
    const int status = book.ForEachPage(
        1, 0, false,
        [&](int, IEPKChapter* chapter, int page, IXEKPage*) {
            starts.push_back(text.size());
            text += chapter->PlacedText(page);
            text.push_back(L'\n');
            return true;
        },
        &pages);
    if (status != kExitDone)
        return status;
    std::vector<TxtHit> hits;
    if (const int found = FindTxtHits(text, std::wstring_view(decoded, static_cast<size_t>(length)), hits);
        found != EngineResult::kOk)
        return run.Fail("out of memory", found);
    PrintTextHits(run.out, hits, starts);
    return kExitDone;
}

int EpubPageCountLines(const CommandRun& run)
{
    const CommandArgs& args = run.args;
    PagedBook book(run);
    if (const int opened = book.Open(); opened != kExitDone)
        return opened;
    int total = 0;
    std::vector<std::pair<int, int>> perChapter;
    for (int n = 1; n <= book.ChapterCount(); ++n) {
        int status = 0;
        int count = book.Pages(n, &status);
        if (count < 0) {
            std::fprintf(run.err, "orvia info: chapter %d cannot be laid out (code %d)\n", n, status);
            count = 0;
        }
        total += count;
        if (args.chaptersGiven && n >= args.firstChapter && n <= args.lastChapter)
            perChapter.emplace_back(n, count);
    }
    PrintInfoLine(run.out, "Pages", std::to_string(total));
    for (const auto& [n, count] : perChapter)
        PrintInfoLine(run.out, ("Chapter " + std::to_string(n) + " pages").c_str(), std::to_string(count));
    return kExitDone;
}

int EpubOutlinePages(const CommandRun& run, std::vector<std::string>& pages)
{
    pages.clear();
    PagedBook book(run);
    if (const int opened = book.Open(); opened != kExitDone)
        return opened;
    IEPKOutline* outline = book.Book()->GetOutlineRoot();
    if (outline == nullptr)
        return kExitDone;
    ForEachOutlineEntry(*outline, [&](IEPKOutlineElem* entry, int) {
        const EPKOutlineTarget* target = entry->GetTarget();
        std::string page = "-";
        if (target != nullptr && target->chapter > 0 && target->chapter <= book.ChapterCount()) {
            std::wstring link = std::wstring(kEPKInternalScheme) + std::to_wstring(target->chapter);
            if (target->anchor != nullptr)
                link += L"#" + std::wstring(target->anchor);
            IEPKChapter* chapter = book.Book()->GetChapter(target->chapter);
            EPKPageInfo info;
            HeldPage held(chapter, chapter->GetPageAtLink(link.c_str(), &info));
            if (held.Get() != nullptr)
                page = std::to_string(book.BookPage(target->chapter, info.pageNumber));
        }
        pages.push_back(page);
    });
    return kExitDone;
}
