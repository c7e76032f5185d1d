#include "Classes/Kit/Engines/TXT/TXTBookPages.h"

#include "Classes/Kit/Core/DocEngineBuilder.h"
#include "Classes/Kit/Core/PageBuffer.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/TXT/TXTFlow.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/TXT/TXTEngine.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

// The resource fonts of the book's pages when no font file is given: the
// default of wide (East Asian) characters and that of the others.
constexpr char16_t kTxtWideFont[] = u"SimHei";
constexpr char16_t kTxtNarrowFont[] = u"Arial";
// Where a match begins in a search hit's context that was cut before it.
constexpr size_t kTxtCutMatchBegin = 23;
// What a reader shows for a plain-text book by default: justified paragraphs.
constexpr int32_t kTxtJustified = 3;
// How much of the file's start tells a text file from another.
constexpr size_t kTxtHeadBytes = 64 << 10;

// The kit's zoom (a float) that gives the font size: never a hair below it,
// since the size's integer part picks the face's pixel size.
float TxtZoomFor(double fontSize)
{
    float zoom = static_cast<float>(fontSize / CMKTXTEngine::kBaseFontSize);
    if (CMKTXTEngine::kBaseFontSize * zoom < fontSize)
        zoom = std::nextafter(zoom, 2 * zoom);
    return zoom;
}

// The file registered under a font name, or empty.
std::wstring FontFileOf(const std::u16string& name)
{
    CWideString found;
    CFontRegistry* registry = XEKGetFontRegistry();
    if (registry == nullptr || !registry->FindFontFile(pf::ToWide(name).c_str(), found, nullptr) || found.IsEmpty())
        return {};
    return found.GetString();
}

// The refusals before the kit opens a book: a file that cannot be read, is
// no regular file, or whose first bytes are mostly control bytes (a binary
// file; UTF-16 text, whose zero bytes would look so, is let through). Empty,
// or the sentence.
std::string TxtFileRefusal(const std::string& path)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    struct stat info {};
    if (!file || fstat(fileno(file.get()), &info) != 0)
        return "cannot read " + path + ": " + std::strerror(errno);
    if (!S_ISREG(info.st_mode))
        return "cannot read " + path + ": not a regular file";
    std::string head(kTxtHeadBytes, '\0');
    head.resize(std::fread(head.data(), 1, head.size(), file.get()));
    const auto* data = reinterpret_cast<const uint8_t*>(head.data());
    const bool wide =
        head.size() >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF));
    const double share = TxtControlShare(data, head.size());
    if (!wide && share > kMaxTxtControlShare) {
        char percent[32];
        std::snprintf(percent, sizeof percent, "%.0f%%", share * 100 < 1 ? 1.0 : share * 100);
        return "cannot read " + path + ": not a text file (" + percent + " of its bytes are control characters)";
    }
    return {};
}

// The page of a byte offset: the number of page starts at or before it.
size_t PageOfOffset(const std::vector<int64_t>& starts, int64_t offset)
{
    const size_t page = static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin());
    return std::max<size_t>(page, 1);
}

// A page's text as the text command writes it: line ends made line feeds.
std::wstring TxtPageText(const std::u16string& content)
{
    std::u16string text;
    text.reserve(content.size());
    for (size_t i = 0; i < content.size(); ++i) {
        if (content[i] == u'\r') {
            text.push_back(u'\n');
            if (i + 1 < content.size() && content[i + 1] == u'\n')
                ++i;
        } else {
            text.push_back(content[i]);
        }
    }
    return pf::ToWide(text);
}

} // namespace

std::unique_ptr<CMKBookPages> CMKTXTBookPages::open(const std::u16string& path, const CMKPagesLayout& layout,
                                                    CMKPagesOpen* open)
{
    open->result = kMKOpenFailed;
    if (std::string refused = TxtFileRefusal(layout.bookName); !refused.empty()) {
        open->failure = std::move(refused);
        return nullptr;
    }
    pf::CDeviceFacts device = pf::DeviceProfile(pf::EDeviceProfile::kPhone);
    device.screenScale = 1;
    device.screenWidth = layout.width;
    device.screenHeight = layout.height;
    pf::SetCurrentDevice(device);
    const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
    const int margin = std::min(layout.width, layout.height) / 20;
    settings->setNMarginX(margin);
    settings->setNMarginY(margin);
    // The page as the front end has always drawn it: justified, the first
    // line of a paragraph indented (the kit's setting 0 gives the indent),
    // no hyphenation, no added line or paragraph spacing.
    settings->setTextAlign(kTxtJustified);
    settings->setFirstLineIndent(0);
    settings->setNHyphenationLanguage(0);
    settings->setLineSpace(0);
    settings->setParaSpace(0);
    std::u16string wide = kTxtWideFont;
    std::u16string narrow = kTxtNarrowFont;
    std::wstring file = layout.fontFile;
    if (file.empty()) {
        for (const std::u16string& name : {wide, narrow}) {
            if (FontFileOf(name).empty()) {
                open->failure = "no font file for the font name " + pf::ToUTF8(name) +
                                " (install the fonts with scripts/install-deps.sh, or give --font FILE)";
                return nullptr;
            }
        }
        file = FontFileOf(wide);
    } else {
        wide = narrow = pf::FromWide(file); // the file's own path names it
    }
    XEKRegisterFont(pf::ToWide(CMKTXTEngine::kDefaultFontName).c_str(), file.c_str());
    settings->setDefaultGBFontFileName(wide);
    settings->setDefaultGBFontFilePath(pf::FromWide(file));
    std::unique_ptr<CMKTXTBookPages> pages(new CMKTXTBookPages(layout));
    pages->m_engine = std::make_shared<CMKTXTEngine>();
    CMKTXTEngine& engine = *pages->m_engine;
    engine.setDocType(kMKDocTXT);
    if (engine.openBookfromPath(path) != kMKOpened) {
        pages->m_engine.reset();
        open->failure = layout.bookName + ": the book cannot be read";
        return nullptr;
    }
    engine.setFlowScale(TxtZoomFor(layout.fontSize));
    engine.updateBookSettings();
    engine.setAnsiFont(narrow);
    // The renderer takes a default font only once its face opens.
    IXEKTextRenderer* renderer = engine.textRenderer();
    for (const auto& [charset, name] :
         {std::pair{CMKTXTEngine::kGBCharset, wide}, std::pair{CMKTXTEngine::kAnsiCharset, narrow}}) {
        const wchar_t* taken = renderer != nullptr ? renderer->GetDefaultFontName(charset) : nullptr;
        if (taken == nullptr || pf::ToWide(name) != taken) {
            open->failure =
                "cannot open font " + (layout.fontFile.empty() ? pf::ToUTF8(name) : pf::ToUTF8(pf::FromWide(file)));
            return nullptr;
        }
    }
    engine.setDelegate(pages.get());
    open->result = kMKOpened;
    return pages;
}

CMKTXTBookPages::~CMKTXTBookPages()
{
    if (m_engine != nullptr) {
        m_engine->setDelegate(nullptr);
        m_engine->closeBook();
    }
}

std::shared_ptr<CMKTXTDocPageData> CMKTXTBookPages::firstRequest() const
{
    auto page = std::make_shared<CMKTXTDocPageData>();
    page->setRcPage(pf::MakeRect(0, 0, m_layout.width, m_layout.height));
    page->setStartOffset(m_engine->fileStartPos());
    page->setCurrentOffset(m_engine->fileStartPos());
    return page;
}

CMKWalk CMKTXTBookPages::walk(int first, int last, unsigned what, const std::function<bool(CMKWalkedPage&)>& visit)
{
    CMKWalk walk;
    std::shared_ptr<CMKTXTDocPageData> at = firstRequest();
    int number = 0;
    while (last == 0 || number < last) {
        std::shared_ptr<CMKTXTDocPageData> page = m_engine->getPageDownPageData(at.get());
        if (page == nullptr)
            break;
        ++number;
        if (number >= first) {
            CMKWalkedPage walked;
            walked.number = number;
            walked.firstByte = page->startOffset();
            walked.lastByte = page->currentOffset() - 1;
            std::unique_ptr<uint8_t, CMKPageBuffer::CFree> pixels;
            if (what & kMKWalkDraw) {
                int width = 0, height = 0;
                pixels.reset(m_engine->txtFlow()->getPageImageBytes(page.get(), &width, &height));
                if (!pixels) {
                    walk.failure = "page " + std::to_string(number) + ": the page could not be drawn";
                    walk.pages = number;
                    return walk;
                }
                CMKDocEngineBuilder::setBaseDevOption(&walked.pixels, width, height, pixels.get());
            }
            if (what & kMKWalkText)
                walked.text = page->pageTextData() != nullptr ? TxtPageText(page->pageTextData()->pageContent) : L"";
            if (!visit(walked))
                break;
        }
        if (!m_engine->canPageNext(page.get()))
            break;
        at = page;
    }
    walk.pages = number;
    return walk;
}

std::vector<int64_t> CMKTXTBookPages::pageStarts()
{
    std::shared_ptr<CMKTXTDocPageData> page = firstRequest();
    page->setStartOffset(0);
    page->setCurrentOffset(0);
    CMKSettingData::sharedSetting()->setBEnablePagesBreak(true);
    m_starts.clear();
    m_engine->getPagesBreak(pf::CValue::Object(page));
    return m_starts;
}

pf::CValue CMKTXTBookPages::outline()
{
    m_engine->getOutlineInBackground();
    return m_engine->getOutline();
}

void CMKTXTBookPages::savePagesBreakInfo(const std::vector<int64_t>& list)
{
    if (!list.empty() && list.front() >= 0)
        m_starts = list;
}

bool CMKTXTBookPages::tableOfContents(std::vector<CMKTocLine>& lines, std::string*)
{
    const pf::CValue headings = outline();
    if (headings.Count() == 0)
        return true;
    const std::vector<int64_t> starts = pageStarts();
    for (size_t i = 0; i < headings.Count(); ++i) {
        const pf::CValue entry = headings.At(i);
        CMKTocLine line;
        line.title = pf::ToWide(pf::FromUTF8(entry.Get(u"title").AsUTF8()));
        line.target = std::to_string(PageOfOffset(starts, entry.Get(u"page").AsInteger()));
        lines.push_back(std::move(line));
    }
    return true;
}

// The search of the kit, a block a call, to the end of the book: the page
// that holds each match and its context on one line.
CMKWalk CMKTXTBookPages::search(const CMKSearchRequest& request, const std::function<void(const CMKPageHit&)>& hit,
                                const std::function<void(const std::string&)>&)
{
    CMKWalk walk;
    const std::vector<int64_t> starts = pageStarts();
    walk.pages = static_cast<int>(starts.size());
    pf::CValue search = pf::CValue::Dictionary();
    search.Set(u"title", pf::CValue::Text(pf::FromWide(request.query)));
    for (int64_t offset = -1;;) {
        m_engine->searchingFor(search);
        const pf::CValue hits = search.Get(u"searchResultsArray");
        for (size_t i = 0; i < hits.Count(); ++i) {
            const pf::CValue found = hits.At(i);
            std::u16string context = found.Get(u"contentText").TextValue() != nullptr
                                         ? *found.Get(u"contentText").TextValue()
                                         : std::u16string();
            // The match's own offset: the context's start and the text
            // before the match (after the dots of a cut side).
            const size_t begin =
                std::min<size_t>(static_cast<size_t>(found.Get(u"matchbegin").AsInteger()), context.size());
            // A cut side holds 20 characters behind its three dots; an
            // uncut one fewer than 20.
            const size_t dots = begin == kTxtCutMatchBegin ? 3 : 0;
            const int32_t match = m_engine->skipToNextValidOffsetFrom(
                static_cast<int32_t>(found.Get(u"startOffset").AsInteger()),
                m_engine->byteLengthOf(std::u16string_view(context).substr(dots, begin - dots)));
            std::replace_if(
                context.begin(), context.end(),
                [](char16_t c) { return c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }, u' ');
            CMKPageHit page;
            page.page = static_cast<int>(PageOfOffset(starts, match));
            page.context = pf::ToWide(context);
            page.matchOffset = static_cast<int>(begin);
            hit(page);
        }
        const int64_t next = search.Get(u"offset").AsInteger();
        // A search that no longer moves has ended as well.
        if (search.Get(u"isEnd").AsBool() || next <= offset)
            break;
        offset = next;
    }
    return walk;
}
