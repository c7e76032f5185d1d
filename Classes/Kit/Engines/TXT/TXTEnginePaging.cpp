// Layout settings and paging of the plain-text engine: the reading settings
// turned into the block processor's parameters, and the page after, the page
// before and the current page, laid out from one block each.
#include "Classes/Kit/Engines/TXT/TXTEngine.h"

#include "Classes/Kit/Core/DocEngineBuilder.h"
#include "Classes/Kit/Core/Lock.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/TXT/TXTFlow.h"
#include "Engine/Layout/Simple/ISimpleBlockProcessor.h"
#include "Engine/TXT/TXTEngine.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <mutex>

namespace {

// Font sizes in pixels the zoom snaps to.
constexpr int kTxtScaleArray[] = {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 26, 28,
                                  30, 32, 34, 36, 38, 40, 42, 46, 50, 54, 58, 62, 66, 70};
// Both limits are in unscaled pixels. updateBookSettings multiplies them by the screen scale, so
// at scale 3 the text size stays between 36 and 216.
constexpr double kTxtMinFontSize = 12;
constexpr double kTxtMaxFontSize = 72;
// The tall box of the search for the page before: this many pages high.
constexpr double kTxtTallBoxFactor = 100;

// A scale of 1 or less counts as 1, so callers can divide by the result and the size limits never
// shrink below their unscaled values.
double TxtScreenScale()
{
    const double scale = pf::CurrentDevice().screenScale;
    return scale > 1 ? scale : 1;
}

// UTF-16 units of the first count characters of wide text.
size_t TxtUnitsOf(const std::wstring& wide, size_t count)
{
    // Layout counts wide characters while the block text is UTF-16, and a character above 0xFFFF
    // takes two units there. For a letter, an emoji and a letter, a count of 2 gives 3 units.
    // Cutting the text at 2 would split the surrogate pair.
    size_t units = 0;
    for (size_t i = 0; i < count && i < wide.size(); ++i)
        units += static_cast<uint32_t>(wide[i]) > 0xFFFF ? 2 : 1;
    return units;
}

// The block text as the layout takes it: zero-terminated, so a NUL of the
// file would end the page's text there and hide the rest of the block. It
// shows as a replacement character instead, one character as the NUL was,
// so that counts of characters map to the same bytes.
std::wstring TxtLayoutText(const std::u16string& text)
{
    std::wstring wide = pf::ToWide(text);
    std::replace(wide.begin(), wide.end(), L'\0', L'\uFFFD');
    return wide;
}

// An unset list, an empty one and one that begins with -1 all mean paging by layout alone. A true
// result also guarantees that the list has a first entry, which getDocPageFromPageBreak relies on
// when it indexes.
bool TxtHasBreakList(const std::optional<std::vector<int64_t>>& list)
{
    return list && !list->empty() && list->front() != -1;
}

} // namespace

// The list is built once, on the first call. It has to stay in ascending order, because
// getCurrentReflowScale searches it with lower_bound.
const std::vector<int>& CMKTXTEngine::scaleSizes()
{
    static const std::vector<int> sizes(std::begin(kTxtScaleArray), std::end(kTxtScaleArray));
    return sizes;
}

// Brings the processor in line with the flow's zoom and the shared settings. The members hold the
// values applied last, so a setting reaches the processor when it differs from its member. The
// text size is settled first because setDefaultFont passes m_dFontSize on with the font.
void CMKTXTEngine::updateBookSettings()
{
    CMKTXTFlow* flow = txtFlow();
    // Without a flow, or with a zoom of 0, the size and the block size stay as they are, and the
    // remaining settings are still applied.
    if (flow != nullptr && flow->dScale() != 0) {
        const double s = TxtScreenScale();
        const double base = kBaseFontSize * s;
        const double minimum = kTxtMinFontSize * s;
        const double maximum = kTxtMaxFontSize * s;
        const double size = base * flow->dScale();
        double scale = flow->dScale();
        m_dFontSize = size;
        if (size <= minimum) {
            m_dFontSize = minimum;
            // At a limit the zoom is pinned along with the size, so that base times zoom gives the
            // limit and not the smaller size asked for.
            scale = std::max<double>(minimum / base, flow->dScale());
        } else if (size >= maximum) {
            m_dFontSize = maximum;
            scale = std::min<double>(maximum / base, flow->dScale());
        } else {
            // Between the limits the size may snap to a listed one. The zoom is then worked out
            // again from the size chosen.
            getCurrentReflowScale(static_cast<int>(size));
            scale = m_dFontSize / base;
        }
        // The corrected zoom goes back to the flow, so the flow and the processor agree on the
        // size in use.
        flow->setDScale(static_cast<float>(scale));
        if (_pProcesser != nullptr)
            _pProcesser->SetTextSize(m_dFontSize);
        // Has to follow the final m_dFontSize, from which it picks the block size.
        setMaxBlockBuffer();
    }
    const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
    if (settings->defaultGBFontFileName() != defaultGBFontFileName) {
        defaultGBFontFileName = settings->defaultGBFontFileName();
        setDefaultFont(defaultGBFontFileName, settings->defaultGBFontFilePath(), _pProcesser, _pTextRenderer);
    }
    if (settings->lineSpace() != lineSpace) {
        lineSpace = settings->lineSpace();
        setLineGap(lineSpace);
    }
    if (settings->nHyphenationLanguage() != nHyphenationLanguage) {
        nHyphenationLanguage = settings->nHyphenationLanguage();
        setHyphenationLanguage(nHyphenationLanguage, _pProcesser);
    }
    if (settings->paraSpace() != paraSpace) {
        paraSpace = settings->paraSpace();
        setParaSpacing(paraSpace);
    }
    if (settings->firstLineIndent() != firstLineIndent) {
        firstLineIndent = settings->firstLineIndent();
        setFirstLineIndent(firstLineIndent, _pProcesser);
    }
    if (settings->blanklineStrategy() != blanklineStrategy) {
        blanklineStrategy = settings->blanklineStrategy();
        setBlanklineStrategy(blanklineStrategy, _pProcesser);
    }
    if (settings->textAlign() != textAlign) {
        textAlign = settings->textAlign();
        setAlignType(textAlign, _pProcesser);
    }
}

// Changes m_dFontSize and returns nothing. The caller must have stored the wanted size there
// already, because sizes outside 13 to 71 and sizes found in the list leave it untouched.
void CMKTXTEngine::getCurrentReflowScale(int size)
{
    const std::vector<int>& sizes = scaleSizes();
    if (sizes.empty() || size < 13 || size > 71)
        return;
    const auto at = std::lower_bound(sizes.begin(), sizes.end(), size);
    if (at != sizes.end() && *at == size)
        return;
    // Reached for 71, which lies above the last entry, so the result is 70.
    if (at == sizes.end()) {
        m_dFontSize = sizes.back();
        return;
    }
    // The two neighbours in the list are compared by distance. For 43 they are 42 and 46, and 42
    // is nearer. For 44 both are 2 away and 46 is taken.
    const int above = *at;
    const int below = at == sizes.begin() ? above : *(at - 1);
    // A tie goes to the larger size.
    m_dFontSize = size - below < above - size ? below : above;
}

// Picks how many bytes one block holds: the smaller the text, the more of it a page can show, and
// a tablet shows more than a phone. The choice is made on the size without the screen scale, cut
// to a whole number. A size of 36 at scale 2 counts as 18 and gives 7000 bytes on a tablet, 2000
// elsewhere.
void CMKTXTEngine::setMaxBlockBuffer()
{
    const int n = static_cast<int>(m_dFontSize / TxtScreenScale());
    const bool tablet = pf::CurrentDevice().IsTablet();
    int32_t bytes = 0;
    if (n <= 14)
        bytes = tablet ? 10500 : 3000;
    else if (n <= 17)
        bytes = tablet ? 7000 : 2500;
    else if (n <= 19)
        bytes = tablet ? 7000 : 2000;
    else if (n <= 22)
        bytes = tablet ? 4000 : 2000;
    else if (n == 23)
        bytes = tablet ? 4000 : 1500;
    else
        bytes = tablet ? 2500 : 1500;
    _pageBlockSize = bytes;
}

void CMKTXTEngine::setHyphenationLanguage(int32_t language, ISimpleBlockProcessor* processor)
{
    if (processor == nullptr)
        return;
    // The setting and the processor number the languages differently: 1 becomes 2, 2 becomes 3 and
    // 3 becomes 1. A value outside 0 to 3 leaves the processor's language as it was.
    static constexpr int kMap[] = {0, 2, 3, 1};
    if (language >= 0 && language < 4)
        processor->SetHyphenationLanguage(kMap[language]);
}

void CMKTXTEngine::setAlignType(int32_t align, ISimpleBlockProcessor* processor)
{
    if (processor == nullptr)
        return;
    // Settings 1 and 2 change places for the processor, 3 stays 3, and any other value falls back
    // to 0.
    processor->SetAlignment(align == 1 ? 2 : align == 2 ? 1 : align == 3 ? 3 : 0);
}

void CMKTXTEngine::setLineGap(double gap)
{
    if (_pProcesser != nullptr)
        _pProcesser->SetLineGap(gap);
}

void CMKTXTEngine::setParaSpacing(double spacing)
{
    if (_pProcesser != nullptr)
        _pProcesser->SetParaSpacing(spacing);
}

void CMKTXTEngine::setBlanklineStrategy(int32_t strategy, ISimpleBlockProcessor* processor)
{
    if (processor == nullptr)
        return;
    processor->SetBlankLineMode(strategy == 2 ? 2 : strategy == 1 ? 1 : 0);
}

void CMKTXTEngine::setFirstLineIndent(float indent, ISimpleBlockProcessor* processor)
{
    if (processor == nullptr)
        return;
    // The setting acts as a switch and not as a width. A value that truncates to 0, such as 0.5,
    // gives an indent of 2.0, and any other gives none.
    processor->SetFirstLineIndent(static_cast<int>(indent) == 0 ? 2.0 : 0.0);
}

// Serves the main instance and the second one of the page-break pass, which is why processor and
// renderer are passed in. An empty path selects the kit's own font, whatever the name says.
void CMKTXTEngine::setDefaultFont(const std::u16string& name, const std::u16string& path,
                                  ISimpleBlockProcessor* processor, IXEKTextRenderer* renderer)
{
    if (renderer == nullptr || processor == nullptr)
        return;
    std::wstring font = pf::ToWide(kDefaultFontName);
    if (!path.empty()) {
        font = pf::ToWide(name);
        // The font file is registered under the name before that name is given to the renderer and
        // the processor.
        XEKRegisterFont(font.c_str(), pf::ToWide(path).c_str());
    }
    renderer->SetDefaultFont(font.c_str(), kAnsiCharset);
    renderer->SetDefaultFont(font.c_str(), kGBCharset);
    if (processor == renderer->GetProcessor()) {
        processor->SetFont(1, font.c_str(), m_dFontSize);
        // Just the main processor's font is recorded. The page-break pass calls this with its own
        // processor and must not change what slotFontName reports for the main one.
        if (processor == _pProcesser) {
            const std::lock_guard<std::mutex> hold(m_fontGuard);
            m_slotFonts[1] = font;
        }
    }
}

void CMKTXTEngine::setAnsiFont(const std::u16string& name)
{
    if (_pTextRenderer == nullptr || _pProcesser == nullptr || name.empty())
        return;
    const std::wstring font = pf::ToWide(name);
    _pTextRenderer->SetDefaultFont(font.c_str(), kAnsiCharset);
    _pProcesser->SetFont(0, font.c_str(), m_dFontSize);
    // m_fontGuard covers the recorded names because the page-break pass reads them through
    // slotFontName while the main engine may be changing fonts.
    const std::lock_guard<std::mutex> hold(m_fontGuard);
    m_slotFonts[0] = font;
}

std::wstring CMKTXTEngine::slotFontName(int which) const
{
    const std::lock_guard<std::mutex> hold(m_fontGuard);
    return which == 0 || which == 1 ? m_slotFonts[which] : std::wstring();
}

// Turns the page size into the paint area that text is laid out in. A null page gives an empty
// box. Paging, the page-break pass and BreakKey all take their box from here, so their page breaks
// rest on the same area.
__MP_BOX CMKTXTEngine::LayoutBox(const CMKDocPageData* pageData) const
{
    if (pageData == nullptr)
        return {};
    __EK_BOX paint;
    CMKDocEngineBuilder::getRenderPageSize(pageData->rcPage().size, &paint, nullptr, nullptr, kMKDocTypeTXT);
    return __MP_BOX{paint.left, paint.top, paint.right, paint.bottom};
}

int32_t CMKTXTEngine::NormalOffset(int32_t offset) const
{
    // The upper bound is raised to the text start when the file is shorter than that, since
    // std::clamp needs its bounds in order.
    int32_t o = std::clamp(offset, _fileStartPos, std::max(_fileStartPos, _totalFileLength));
    // UTF-16 units are counted from the text start, not from byte 0. With the text starting at 2,
    // offset 7 lies 5 bytes in and moves back to 6.
    if ((_textCoding == kMKTxtUTF16BE || _textCoding == kMKTxtUTF16LE) && (o - _fileStartPos) % 2 != 0)
        --o;
    return o;
}

// Takes the render page lock and leaves the work to PageDownLocked. A caller that already holds
// the lock has to release it first, as getPageUpPageData does.
std::shared_ptr<CMKTXTDocPageData> CMKTXTEngine::getPageDownPageData(CMKDocPageData* pageData)
{
    const std::lock_guard<CMKPlainLock> hold(CMKLock::sharedInstance()->renderPageLock());
    return PageDownLocked(pageData);
}

// Lays out one block from byte s and returns the byte offset where the page ends, or 0 when the
// processor has no layout to offer. PageDownLocked uses it with the main processor and a page to
// fill. The page-break pass brings its own processor and file handle and a null page, as it needs
// the end alone.
int32_t CMKTXTEngine::LayoutPageEnd(ISimpleBlockProcessor* processor, pf::CFileHandle* handle, int32_t s,
                                    int32_t blockEnd, const std::u16string& text, CMKTXTPage* page)
{
    if (text.empty())
        return blockEnd;
    const std::wstring wide = TxtLayoutText(text);
    ISimpleBlockLayoutEnumerator* layout = processor->GetLayoutEnumerator();
    if (layout != nullptr)
        layout->Clear();
    // Decides whether the first line is treated as the start of a paragraph. A page that begins in
    // the middle of one must not be laid out as if it opened it.
    const uint8_t startsParagraph = isNewParagraph(s, handle) ? 1 : 0;
    processor->LayoutTextEx(wide.c_str(), &startsParagraph, 0);
    layout = processor->GetLayoutEnumerator();
    if (layout == nullptr)
        return 0;
    layout->Reset();
    int64_t k = layout->GetCharCount();
    // A layout that placed nothing takes the whole block, so paging always
    // moves on.
    if (k < 1 || k > static_cast<int64_t>(wide.size()))
        k = static_cast<int64_t>(wide.size());
    // The layout's character count is converted to UTF-16 units, then to bytes in the file's
    // encoding, and so becomes a file offset.
    std::u16string content = text.substr(0, TxtUnitsOf(wide, static_cast<size_t>(k)));
    const int32_t skipped = skipToNextValidOffsetFrom(s, byteLengthOf(content));
    // When the whole block was placed, the page ends no earlier than blockEnd, so bytes of the
    // block that produced no text are not left over for the next page.
    int32_t e = k == static_cast<int64_t>(wide.size()) ? std::max(skipped, blockEnd) : skipped;
    e = std::min(e, _totalFileLength);
    // An end that did not move past s would make the reader turn to the same page again.
    if (e <= s)
        e = blockEnd;
    if (page != nullptr) {
        page->pageContent = std::move(content);
        page->initPage(layout);
    } else {
        layout->Clear();
    }
    return e;
}

// The caller must hold the render page lock. The new page begins at the given page's
// currentOffset, which is where that page ended. To lay out a page from its own start, callers set
// currentOffset to startOffset first.
std::shared_ptr<CMKTXTDocPageData> CMKTXTEngine::PageDownLocked(CMKDocPageData* pageData)
{
    auto* txt = dynamic_cast<CMKTXTDocPageData*>(pageData);
    if (_pProcesser == nullptr || txt == nullptr || _fileStartPos >= _totalFileLength)
        return nullptr;
    const __MP_BOX box = LayoutBox(pageData);
    _pProcesser->SetLayoutRect(&box);
    const int32_t s = NormalOffset(txt->currentOffset());
    if (s >= _totalFileLength)
        return nullptr;
    int32_t blockEnd = s;
    const std::optional<std::u16string> text = readNextBlockData(&blockEnd, nullptr);
    if (!text)
        return nullptr;
    auto page = std::make_shared<CMKTXTPage>();
    const int32_t e = LayoutPageEnd(_pProcesser, nullptr, s, blockEnd, *text, page.get());
    if (e == 0)
        return nullptr;
    // A block whose every line failed to decode is a page of its own with
    // no text: its bytes are passed over, not stopped at.
    auto result = CMKTXTDocPageData::initWithPageData(pageData);
    // A page's number is the byte offset of its start, not a count of pages.
    result->setNPageNumber(s);
    result->setStartOffset(s);
    result->setCurrentOffset(e);
    result->setPageTextData(std::move(page));
    return result;
}

// Finds the character in the block at which the page before should begin, so that the text from
// there to the block's end fills one page. Expects the tall layout in the enumerator and the
// page's own box set on the processor. A result of 0 tells the caller to take the whole block.
int32_t CMKTXTEngine::PageUpStartPos(ISimpleBlockLayoutEnumerator* layout, const std::wstring& text, int32_t blockStart,
                                     int32_t linesPerPage, int32_t consumed)
{
    // The line starts are copied out first, because the trials below lay out other text on the
    // same processor.
    std::vector<int> lineStarts;
    layout->Reset();
    while (layout->NextLine()) {
        __MP_LINEINFO line;
        layout->GetLineInfo(&line);
        lineStarts.push_back(line.nFirstTextIndex);
    }
    const int n = static_cast<int>(lineStarts.size());
    // With 50 lines in the block and 20 to a page, a is 30, the line where the last 20 begin.
    const int a = linesPerPage < n ? n - linesPerPage : 1;
    if (a <= 1) {
        layout->Clear();
        return 0;
    }
    // Trials stop at the last character the tall layout consumed, so they measure the same text
    // that the line starts describe.
    const size_t u = std::min<size_t>(static_cast<size_t>(std::max(consumed, 0)), text.size());
    int32_t start = 0;
    for (int t = a - 3; t < n; ++t) {
        start = t < 0 ? 0 : std::max(lineStarts[static_cast<size_t>(t)], 0);
        if (static_cast<size_t>(start) >= u)
            break;
        // Each trial knows whether its text begins a paragraph: at the block
        // start the file says so, elsewhere a line feed before it does.
        const uint8_t startsParagraph = start == 0 ? (isNewParagraph(blockStart, nullptr) ? 1 : 0)
                                                   : (text[static_cast<size_t>(start) - 1] == L'\n');
        const std::wstring trial = text.substr(static_cast<size_t>(start), u - static_cast<size_t>(start));
        // While the trial answers 2 the search moves one line down. Any other answer settles on
        // the current start.
        if (_pProcesser->LayoutTextEx(trial.c_str(), &startsParagraph, 1) != 2)
            break;
    }
    layout->Clear();
    return start;
}

// Works backwards in two steps: it estimates where the page before begins from the block that ends
// at this page's start, then lays that page out forwards. The page returned may therefore end at a
// different offset than this page's start, and getDocPageDatafrom checks for that before
// remembering it.
std::shared_ptr<CMKTXTDocPageData> CMKTXTEngine::getPageUpPageData(CMKDocPageData* pageData)
{
    std::unique_lock<CMKPlainLock> hold(CMKLock::sharedInstance()->renderPageLock());
    auto* txt = dynamic_cast<CMKTXTDocPageData*>(pageData);
    if (_pProcesser == nullptr || txt == nullptr || _fileStartPos >= _totalFileLength)
        return nullptr;
    const int32_t r = NormalOffset(txt->startOffset());
    if (r <= _fileStartPos)
        return nullptr;
    int32_t blockStart = r;
    const std::optional<std::u16string> text = readPreBlockData(&blockStart);
    if (!text)
        return nullptr;
    int32_t start = blockStart;
    if (!text->empty()) {
        const std::wstring wide = TxtLayoutText(*text);
        const __MP_BOX box = LayoutBox(pageData);
        // The block as a whole is laid out as the start of a paragraph. The trials in
        // PageUpStartPos decide this again for the place they start from.
        const uint8_t startsParagraph = 1;
        ISimpleBlockLayoutEnumerator* layout = _pProcesser->GetLayoutEnumerator();
        if (layout != nullptr)
            layout->Clear();
        _pProcesser->SetLayoutRect(&box);
        _pProcesser->LayoutTextEx(wide.c_str(), &startsParagraph, 0);
        layout = _pProcesser->GetLayoutEnumerator();
        if (layout == nullptr)
            return nullptr;
        // The first layout, in the page's own box, shows how many lines one page holds. The
        // second, in the tall box, gives the line starts of the block far beyond one page.
        int32_t lines = 0;
        layout->Reset();
        while (layout->NextLine())
            ++lines;
        layout->Clear();
        __MP_BOX tall = box;
        tall.Y1 *= kTxtTallBoxFactor;
        _pProcesser->SetLayoutRect(&tall);
        _pProcesser->LayoutTextEx(wide.c_str(), &startsParagraph, 0);
        layout->Reset();
        const int32_t consumed = layout->GetCharCount();
        // The page's box must be back before PageUpStartPos runs, or its trials would be measured
        // against the tall one.
        _pProcesser->SetLayoutRect(&box);
        const int32_t a = PageUpStartPos(layout, wide, blockStart, lines, consumed);
        const size_t end = std::min<size_t>(static_cast<size_t>(std::max(consumed, 0)), wide.size());
        const size_t from = TxtUnitsOf(wide, static_cast<size_t>(std::max(a, 0)));
        const size_t to = TxtUnitsOf(wide, end);
        // Without a start inside the block, all of its text counts. Otherwise the bytes run from
        // character a to the last one consumed: 80 characters of three bytes each put the start
        // about 240 bytes before r.
        const int32_t bytes = a < 1 ? byteLengthOf(*text)
                                    : byteLengthOf(std::u16string_view(*text).substr(from, to > from ? to - from : 0));
        start = std::max(skipToPrevValidOffsetFrom(r, bytes), _fileStartPos);
        // The page before starts before r, whatever the mapping made of it.
        if (start >= r)
            start = blockStart;
    }
    // Reading back gained no ground, so there is no page before to show.
    if (start >= r)
        return nullptr;
    auto from = CMKTXTDocPageData::initWithPageData(pageData);
    // With both offsets at the same place, the forward layout begins exactly there.
    from->setStartOffset(start);
    from->setCurrentOffset(start);
    // getPageDownPageData takes this lock itself. Another page may be laid out in between, which
    // does no harm to this one because PageDownLocked sets the box again and starts from the
    // offsets in from.
    hold.unlock();
    return getPageDownPageData(from.get());
}

// Turns pages along the stored list of page starts: action 0 goes back, 1 goes on and 2 stays. The
// list supplies the start, and the page is still laid out from there with the current settings.
std::shared_ptr<CMKTXTDocPageData> CMKTXTEngine::getDocPageFromPageBreak(CMKDocPageData* pageData, int32_t action)
{
    auto* txt = dynamic_cast<CMKTXTDocPageData*>(pageData);
    const std::optional<std::vector<int64_t>> list = CMKSettingData::sharedSetting()->pagesBreakInfo();
    if (txt == nullptr || !TxtHasBreakList(list))
        return nullptr;
    const std::vector<int64_t>& s = *list;
    // A negative index counts as the first entry.
    const int32_t i = std::max(queryIndex(s, txt->startOffset()), 0);
    const int64_t e = s[static_cast<size_t>(i)];
    int64_t start = e;
    switch (action) {
    case 0:
        // Standing on a listed start leads to the entry before it. Standing past one leads to that
        // entry itself: with 900 as the entry found, a page at 900 goes back to the previous
        // entry, while one at 1000 goes to 900.
        if (e != 0 && e >= txt->startOffset())
            start = i > 0 ? s[static_cast<size_t>(i) - 1] : s[0];
        break;
    case 1:
        // At an entry of 0 and at the last entry, the next page follows from where this one ended
        // and not from the list.
        start = e != 0 && static_cast<size_t>(i) + 1 < s.size() ? s[static_cast<size_t>(i) + 1] : txt->currentOffset();
        break;
    case 2:
        break;
    default:
        return nullptr;
    }
    // Keeps the 64-bit entry in the range of real offsets before it is narrowed to 32 bits.
    const int32_t at = static_cast<int32_t>(std::clamp<int64_t>(start, 0, kMKTxtNotFound - 1));
    auto from = CMKTXTDocPageData::initWithPageData(pageData);
    from->setStartOffset(at);
    from->setCurrentOffset(at);
    from->setNPageNumber(at);
    return getPageDownPageData(from.get());
}

// Chooses between the stored list, the remembered starts and a fresh layout: action 0 is the page
// before, 1 the page after, and 2 and 4 the page at hand, with 4 passing over the list. Actions 2
// and 4 change the page passed in, by setting its currentOffset back to its start.
std::shared_ptr<CMKDocPageData> CMKTXTEngine::getDocPageDatafrom(CMKDocPageData* pageData, int32_t action)
{
    auto* txt = dynamic_cast<CMKTXTDocPageData*>(pageData);
    if (txt == nullptr)
        return nullptr;
    const bool listed = TxtHasBreakList(CMKSettingData::sharedSetting()->pagesBreakInfo());
    switch (action) {
    case 0: {
        if (listed)
            return getDocPageFromPageBreak(pageData, 0);
        // Back to a page a turn made: that page again, laid out from its
        // start; laying out backwards from here would break elsewhere.
        const CMKTxtBreakKey key = BreakKey(pageData);
        const int32_t here = txt->startOffset();
        int32_t before = 0;
        // If the page from 1000 to 1800 was turned forwards, 1000 is remembered as the start
        // before 1800, and turning back from 1800 tries 1000 first.
        if (StartBefore(key, here, &before)) {
            auto from = CMKTXTDocPageData::initWithPageData(pageData);
            from->setStartOffset(before);
            from->setCurrentOffset(before);
            from->setNPageNumber(before);
            std::shared_ptr<CMKTXTDocPageData> again = getPageDownPageData(from.get());
            // The remembered start counts if its page still ends exactly where this one begins.
            // Otherwise the search backwards takes over.
            if (again != nullptr && again->currentOffset() == here)
                return again;
        }
        std::shared_ptr<CMKTXTDocPageData> made = getPageUpPageData(pageData);
        // A start found backwards is remembered when its page meets this one without gap or
        // overlap. The page is returned in either case.
        if (made != nullptr && made->currentOffset() == here)
            NoteStartBefore(key, here, made->startOffset());
        return made;
    }
    case 1: {
        if (listed)
            return getDocPageFromPageBreak(pageData, 1);
        std::shared_ptr<CMKTXTDocPageData> made = getPageDownPageData(pageData);
        // Only a page laid out from its start ends where the next begins.
        if (made != nullptr && txt->currentOffset() > txt->startOffset() && made->startOffset() == txt->currentOffset())
            NoteStartBefore(BreakKey(pageData), made->startOffset(), txt->startOffset());
        return made;
    }
    case 2:
        txt->setCurrentOffset(txt->startOffset());
        return listed ? getDocPageFromPageBreak(pageData, 2) : getPageDownPageData(pageData);
    case 4:
        txt->setCurrentOffset(txt->startOffset());
        return getPageDownPageData(pageData);
    default:
        return nullptr;
    }
}

// Gathers what the page breaks depend on: box, text size, spacing, alignment, hyphenation, block
// size and fonts. A new setting that moves line or page breaks has to be added here, or remembered
// starts would outlive a change to it.
CMKTXTEngine::CMKTxtBreakKey CMKTXTEngine::BreakKey(const CMKDocPageData* pageData) const
{
    const __MP_BOX box = LayoutBox(pageData);
    CMKTxtBreakKey key;
    key.numbers = {box.X0,
                   box.Y0,
                   box.X1,
                   box.Y1,
                   m_dFontSize,
                   lineSpace,
                   paraSpace,
                   firstLineIndent,
                   static_cast<double>(textAlign),
                   static_cast<double>(nHyphenationLanguage),
                   static_cast<double>(blanklineStrategy),
                   static_cast<double>(_pageBlockSize)};
    // The line feed between the names keeps two different pairs from joining into the same string.
    key.fonts = slotFontName(0) + L'\n' + slotFontName(1);
    return key;
}

// Looks up the start of the page that ended at start. Starts noted under another key do not count,
// and before is left untouched when the result is false.
bool CMKTXTEngine::StartBefore(const CMKTxtBreakKey& key, int32_t start, int32_t* before) const
{
    const std::lock_guard<std::mutex> hold(m_startGuard);
    if (!(key == m_breakKey))
        return false;
    const auto it = m_startBefore.find(start);
    if (it == m_startBefore.end())
        return false;
    *before = it->second;
    return true;
}

void CMKTXTEngine::NoteStartBefore(const CMKTxtBreakKey& key, int32_t start, int32_t before)
{
    const std::lock_guard<std::mutex> hold(m_startGuard);
    // The map holds starts for a single key. The first note after a change of zoom, font or box
    // drops the earlier ones.
    if (!(key == m_breakKey)) {
        m_startBefore.clear();
        m_breakKey = key;
    }
    m_startBefore[start] = before;
}

bool CMKTXTEngine::canPageNext(CMKDocPageData* pageData)
{
    const auto* txt = dynamic_cast<const CMKTXTDocPageData*>(pageData);
    // currentOffset is the end of the page, so the last page is the one that reaches the end of
    // the file.
    return txt != nullptr && txt->currentOffset() < _totalFileLength;
}

bool CMKTXTEngine::canPagePrevious(CMKDocPageData* pageData)
{
    const auto* txt = dynamic_cast<const CMKTXTDocPageData*>(pageData);
    // Compared with the text start and not with 0, since the text may begin some bytes into the
    // file.
    return txt != nullptr && txt->startOffset() > _fileStartPos;
}

pf::CImage CMKTXTEngine::getPageImage(CMKDocPageData* pageData)
{
    CMKTXTFlow* flow = txtFlow();
    // Drawing is left to the flow, and without one the image is empty.
    return flow != nullptr ? flow->getPageImage(pageData) : pf::CImage();
}
