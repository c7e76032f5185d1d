// Where the reader is in a plain-text book: positions (byte offsets) made
// from pages and pages restored from them, percentages and page numbers of
// the page-break list, the bookmark text of a page, the book information,
// the table of contents, and the page-break pass that numbers every page on
// a second layout instance.
#include "Classes/Kit/Engines/TXT/TXTEngine.h"

#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/TXT/TXTCatalog.h"
#include "Classes/Kit/Engines/TXT/TXTFlow.h"
#include "Engine/Layout/Simple/ISimpleBlockProcessor.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Text.h"

#include <algorithm>
#include <cmath>

namespace {

// A restored page starts at the text start when the saved one lay this
// close to it.
constexpr int32_t kTxtPosNearStart = 20;
constexpr size_t kTxtBookmarkChars = 20;
// The pass gives up when its page start stays at 0 this many times.
constexpr int kTxtPassZeroLimit = 100;
constexpr int64_t kTxtPassGaveUp = -1001;
constexpr int64_t kTxtPassSwitchedOff = -1002;
constexpr int64_t kTxtPassListExists = -1003;
constexpr double kTxtPassPollSeconds = 0.02;
// How far back the delimiter before an offset is looked for at a time.
constexpr int32_t kTxtPosBackChunk = 64 << 10;

bool TxtPosIsWide(int32_t coding) { return coding == kMKTxtUTF16BE || coding == kMKTxtUTF16LE; }

// A page-break list that is one (not a result code).
bool TxtPosListed(const std::optional<std::vector<int64_t>>& list)
{
    return list && !list->empty() && list->front() >= 0;
}

std::optional<std::vector<int64_t>> TxtPosListOf(const pf::CValue& pages)
{
    if (pages.Kind() != pf::EValueKind::kArray)
        return std::nullopt;
    std::vector<int64_t> out;
    out.reserve(pages.Count());
    for (size_t i = 0; i < pages.Count(); ++i)
        out.push_back(pages.At(i).AsInteger());
    return out;
}

bool TxtPosSkipped(char16_t c) { return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ' || c == u'\u3000'; }

} // namespace

int32_t CMKTXTEngine::CharBoundaryAtOrBefore(int32_t offset)
{
    int32_t from = _fileStartPos;
    for (int32_t end = offset; end > _fileStartPos;) {
        const int32_t start = std::max(_fileStartPos, end - kTxtPosBackChunk);
        const std::string bytes = ReadAt(&_fileHandle, start, static_cast<size_t>(end - start));
        if (bytes.empty())
            break;
        const int32_t at = reversefindDelimiterIndex(bytes);
        if (at != kMKTxtNotFound) {
            from = start + at;
            break;
        }
        end = start;
    }
    return LastCharBoundary(from, offset, &_fileHandle);
}

int32_t CMKTXTEngine::CharStartAt(int32_t offset)
{
    int32_t o = NormalOffset(offset);
    if (o >= _totalFileLength)
        return _totalFileLength;
    if (TxtPosIsWide(_textCoding)) {
        // Never the second half of a pair.
        const std::string unit = ReadAt(&_fileHandle, o, 2);
        if (unit.size() == 2) {
            const auto hi = static_cast<uint8_t>(unit[_textCoding == kMKTxtUTF16LE ? 1 : 0]);
            if (hi >= 0xDC && hi <= 0xDF)
                o += 2;
        }
        return std::min(o, _totalFileLength);
    }
    return CharBoundaryAtOrBefore(o);
}

int32_t CMKTXTEngine::RestoreOffset(int64_t b)
{
    int64_t s = b - _fileStartPos;
    if (TxtPosIsWide(_textCoding) && b % 2 != 0)
        --s;
    if (s < int64_t{_fileStartPos} + kTxtPosNearStart)
        return _fileStartPos;
    int32_t o = static_cast<int32_t>(std::min<int64_t>(s, _totalFileLength));
    if (TxtPosIsWide(_textCoding))
        return CharStartAt(o);
    // The restored page begins just after the next delimiter and the line
    // ends after it. Delimiters never lie inside a character; when none lies
    // within reach the offset is brought back to a character's start.
    bool delimited = false;
    ReadDelimited(&o, nullptr, &delimited);
    if (delimited)
        ignoreInvalidChar(&o);
    else if (o < _totalFileLength)
        o = CharBoundaryAtOrBefore(o);
    return std::clamp(o, _fileStartPos, _totalFileLength);
}

void CMKTXTEngine::gotoPosition(CMKDocPageData* pageData, const pf::CValue& position)
{
    auto* txt = dynamic_cast<CMKTXTDocPageData*>(pageData);
    if (txt == nullptr || position.Kind() != pf::EValueKind::kDictionary || _totalFileLength == 0)
        return;
    const pf::CValue page = position.Get(u"page");
    const pf::CValue start = position.Get(u"startOffset");
    int32_t action = 2;
    int32_t offset = 0;
    if (!page.IsNull()) {
        const int64_t saved = page.AsInteger();
        // A start beyond the file (a stored position of a longer edition)
        // shows the last page.
        const int64_t b = std::min<int64_t>(saved, _totalFileLength);
        if (static_cast<uint64_t>(b) < 2) {
            txt->setNPageNumber(static_cast<int32_t>(b));
        } else {
            offset = RestoreOffset(b);
            txt->setNPageNumber(static_cast<int32_t>(std::max<int64_t>(b, INT32_MIN)));
            action = b == _totalFileLength ? 0 : 2;
        }
    } else if (!start.IsNull()) {
        const int64_t b = start.AsInteger();
        txt->setNPageNumber(static_cast<int32_t>(std::clamp<int64_t>(b, INT32_MIN, INT32_MAX)));
        // Search hits give offsets of characters; any other offset is
        // brought inside the text and back to a character's start.
        if (b >= 2) {
            offset = CharStartAt(static_cast<int32_t>(std::min<int64_t>(b, _totalFileLength)));
            action = b >= _totalFileLength ? 0 : 2;
        }
    } else {
        txt->setNPageNumber(1);
    }
    txt->setStartOffset(offset);
    txt->setCurrentOffset(offset);
    const std::shared_ptr<CMKDocPageData> result = getDocPageDatafrom(txt, action);
    const auto* r = dynamic_cast<const CMKTXTDocPageData*>(result.get());
    if (r == nullptr)
        return;
    txt->setNPageNumber(r->startOffset());
    txt->setStartOffset(r->startOffset());
    txt->setCurrentOffset(r->currentOffset());
    txt->setPageTextData(r->pageTextData());
}

bool CMKTXTEngine::getPositionfromData(CMKDocPageData* pageData, const pf::CValue& position)
{
    const auto* txt = dynamic_cast<const CMKTXTDocPageData*>(pageData);
    if (txt == nullptr || _totalFileLength == 0)
        return false;
    const float length = static_cast<float>(_totalFileLength);
    double percent = 0;
    const std::optional<std::vector<int64_t>> list = CMKSettingData::sharedSetting()->pagesBreakInfo();
    if (TxtPosListed(list)) {
        const std::vector<int64_t>& s = *list;
        const int32_t i = std::max(queryIndex(s, txt->startOffset()), 0);
        const size_t count = s.size();
        percent = i == 0 ? 0.0 : static_cast<size_t>(i) + 1 == count ? 1.0 : static_cast<double>(i) / count;
        position.Set(u"currentPageNumber", pf::CValue::Integer(i + 1));
        position.Set(u"totalNumber", pf::CValue::Integer(static_cast<int64_t>(count)));
    } else if (txt->currentOffset() >= _totalFileLength) {
        percent = 1.0;
    } else if (txt->startOffset() != 0) {
        percent = static_cast<float>(txt->currentOffset()) / length;
    }
    if (_flow != nullptr)
        position.Set(u"flowScale", pf::CValue::Real(_flow->dScale()));
    position.Set(u"page", pf::CValue::Integer(txt->startOffset()));
    position.Set(u"percent", pf::CValue::Real(percent));
    const int32_t lookup = percent == 0 ? 1 : percent == 1 ? _totalFileLength : txt->startOffset();
    if (std::optional<std::u16string> title = getCatalogTextByPageIndex(lookup))
        position.Set(u"catalogInfo", pf::CValue::Text(std::move(*title)));
    return true;
}

bool CMKTXTEngine::getPosfromPercent(float fraction, const pf::CValue& position)
{
    if (_totalFileLength == 0)
        return false;
    const float scaled = fraction * static_cast<float>(_totalFileLength);
    // A fraction out of [0, 1] (or none at all) still lands inside the file.
    int64_t o = std::isfinite(scaled) && scaled > 0 ? static_cast<int64_t>(std::min<float>(scaled, 2147483520.0f)) : 0;
    o = std::clamp<int64_t>(o, 1, _totalFileLength);
    position.Set(u"page", pf::CValue::Integer(o));
    position.Set(u"percent", pf::CValue::Real(o == 1 ? 0.0 : static_cast<double>(o) / _totalFileLength));
    if (std::optional<std::u16string> title = getCatalogTextByPageIndex(static_cast<int32_t>(o)))
        position.Set(u"catalogInfo", pf::CValue::Text(std::move(*title)));
    return true;
}

void CMKTXTEngine::getPosfromPagesInfo(const pf::CValue& pages, const pf::CValue& position)
{
    if (position.Kind() != pf::EValueKind::kDictionary)
        return;
    const std::optional<std::vector<int64_t>> list = TxtPosListOf(pages);
    if (!TxtPosListed(list)) {
        getPosfromPercent(static_cast<float>(position.Get(u"percent").AsReal()), position);
        return;
    }
    const std::vector<int64_t>& s = *list;
    const int64_t count = static_cast<int64_t>(s.size());
    const int64_t n = std::clamp<int64_t>(position.Get(u"page").AsInteger(), 1, count);
    int64_t o = s[static_cast<size_t>(n - 1)];
    if (o == 0)
        o = 1;
    const double percent = n == 1 ? 0.0 : n == count ? 1.0 : static_cast<double>(n - 1) / count;
    position.Set(u"page", pf::CValue::Integer(o));
    position.Set(u"currentPageNumber", pf::CValue::Integer(n));
    position.Set(u"percent", pf::CValue::Real(percent));
    const int64_t lookup = percent == 0 ? 1 : percent == 1 ? _totalFileLength : o;
    if (std::optional<std::u16string> title =
            getCatalogTextByPageIndex(static_cast<int32_t>(std::clamp<int64_t>(lookup, INT32_MIN, INT32_MAX))))
        position.Set(u"catalogInfo", pf::CValue::Text(std::move(*title)));
    position.Set(u"totalNumber", pf::CValue::Integer(count));
}

int64_t CMKTXTEngine::getReflowParaIndex(CMKDocPageData* pageData)
{
    const auto* txt = dynamic_cast<const CMKTXTDocPageData*>(pageData);
    return txt != nullptr ? txt->startOffset() : 0;
}

std::optional<std::u16string> CMKTXTEngine::getBookMarkContentfromPage(CMKDocPageData* pageData)
{
    const auto* txt = dynamic_cast<const CMKTXTDocPageData*>(pageData);
    if (txt == nullptr || txt->pageTextData() == nullptr || txt->pageTextData()->pageContent.empty())
        return std::nullopt;
    const CMKTXTPage& page = *txt->pageTextData();
    const size_t n =
        std::min({kTxtBookmarkChars, static_cast<size_t>(std::max(page.getCharCount(), 0)), page.pageContent.size()});
    const std::u16string_view head = std::u16string_view(page.pageContent).substr(0, n);
    size_t from = 0;
    while (from < head.size() && TxtPosSkipped(head[from]))
        ++from;
    if (from == head.size())
        return std::nullopt;
    size_t to = from;
    while (to < head.size() && head[to] != u'\n' && head[to] != u'\r')
        ++to;
    return std::u16string(head.substr(from, to - from));
}

void CMKTXTEngine::getDocInfo(const pf::CValue& dictionary)
{
    // A text file has no metadata.
    dictionary.Set(u"title", pf::CValue::Text(u""));
    dictionary.Set(u"author", pf::CValue::Text(u""));
    dictionary.Set(u"publisher", pf::CValue::Text(u""));
    dictionary.Set(u"number", pf::CValue::Integer(_totalFileLength));
}

void CMKTXTEngine::createDocCatalog()
{
    if (getDocCatalog() != nullptr || !_filePath)
        return;
    auto catalog = std::make_shared<CMKTXTCatalog>(*_filePath, _eStringEncoding, _textCoding);
    catalog->setDelegate(this);
    setCatalog(std::move(catalog));
}

std::optional<std::u16string> CMKTXTEngine::getCatalogTextByPageIndex(int32_t offset)
{
    const auto catalog = std::dynamic_pointer_cast<CMKTXTCatalog>(getDocCatalog());
    if (catalog == nullptr || eGenerateOutLine() == kMKCatalogGenerating)
        return std::nullopt;
    return catalog->getCatalogTextByPageIndex(offset);
}

std::optional<std::u16string> CMKTXTEngine::getCatalogTextByNumber(int32_t page)
{
    return getCatalogTextByPageIndex(page);
}

void CMKTXTEngine::deleteOutline()
{
    if (eGenerateOutLine() != kMKCatalogGenerated)
        return;
    const auto catalog = std::dynamic_pointer_cast<CMKTXTCatalog>(getDocCatalog());
    if (catalog != nullptr && _filePath)
        catalog->deleteOutline(*_filePath);
    setEGenerateOutLine(kMKCatalogNone);
}

void CMKTXTEngine::cancelGenerateOutline()
{
    if (eGenerateOutLine() != kMKCatalogGenerating)
        return;
    if (const std::shared_ptr<CMKDocCatalog> catalog = getDocCatalog())
        catalog->generateCatalogEnd();
    while (eGenerateOutLine() == kMKCatalogGenerating)
        pf::SleepFor(kTxtPassPollSeconds);
}

void CMKTXTEngine::cancelProcessPagesBreak()
{
    const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
    settings->setBEnablePagesBreak(false);
    settings->setPagesBreakInfo(std::nullopt);
}

bool CMKTXTEngine::PagesBreakLoop(ISimpleBlockProcessor* processor, pf::CFileHandle* handle, CMKTXTDocPageData* pages,
                                  std::vector<int64_t>* list)
{
    const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
    int zeros = 0;
    while (pages->currentOffset() < _totalFileLength && settings->bEnablePagesBreak() && !m_closingPagesBreak.load()) {
        setEGeneratePageBreak(1);
        if (pages->currentOffset() == 0 && ++zeros >= kTxtPassZeroLimit)
            return false;
        // Page starts as the main engine makes them: inside the text, on a
        // whole unit of UTF-16.
        const int32_t s = NormalOffset(pages->currentOffset());
        const __MP_BOX box = LayoutBox(pages);
        processor->SetLayoutRect(&box);
        int32_t blockEnd = s;
        const std::optional<std::u16string> text = readNextBlockData(&blockEnd, handle);
        if (!text)
            break;
        const int32_t e = LayoutPageEnd(processor, handle, s, blockEnd, *text, nullptr);
        if (e == 0)
            break;
        pages->setStartOffset(s);
        pages->setCurrentOffset(e);
        list->push_back(s);
        if (CMKDocEngineDelegate* to = delegate())
            to->processingPages(static_cast<float>(s) / static_cast<float>(_totalFileLength));
    }
    return true;
}

void CMKTXTEngine::getPagesBreak(const pf::CValue& pages)
{
    m_pagesBreakRunning.fetch_add(1);
    struct Running {
        std::atomic<int>& count;
        ~Running() { count.fetch_sub(1); }
    } running{m_pagesBreakRunning};
    const std::shared_ptr<void> object = pages.ObjectValue();
    auto* r = dynamic_cast<CMKTXTDocPageData*>(static_cast<CMKDocPageData*>(object.get()));
    if (r == nullptr || m_closingPagesBreak.load() || !m_fileOpen || !_filePath || _totalFileLength <= 0) {
        setEGeneratePageBreak(2);
        return;
    }
    // The second instance: its own renderer, processor and file handle, so
    // that the main engine pages, searches and draws meanwhile.
    IXEKTextRenderer* renderer = nullptr;
    if (XEKCreateTextRenderer(&renderer) != 0 || renderer == nullptr || renderer->GetProcessor() == nullptr) {
        if (renderer != nullptr)
            XEKReleaseTextRenderer(renderer);
        setEGeneratePageBreak(2);
        return;
    }
    struct Release {
        IXEKTextRenderer* renderer;
        ~Release() { XEKReleaseTextRenderer(renderer); }
    } release{renderer};
    ISimpleBlockProcessor* processor = renderer->GetProcessor();
    pf::CFileHandle handle;
    if (handle.Open(pf::ToUTF8(*_filePath), pf::CFileHandle::EMode::kRead) != 0) {
        setEGeneratePageBreak(2);
        return;
    }
    const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
    CMKTXTFlow* flow = txtFlow();
    const float zoom = flow != nullptr ? flow->dScale() : 1.0f;
    CMKDocEngineDelegate* to = delegate();
    if (to != nullptr && to->isPageBreakExists(zoom)) {
        setEGeneratePageBreak(2);
        to->savePagesBreakInfo({kTxtPassListExists});
        return;
    }
    // Set up as the main instance is, in the same order (the processor
    // measures some settings by the size it has when they are given).
    const std::wstring name = pf::ToWide(kDefaultFontName);
    renderer->SetDefaultFont(name.c_str(), kAnsiCharset);
    renderer->SetDefaultFont(name.c_str(), kGBCharset);
    processor->SetFont(1, name.c_str(), m_dFontSize);
    PushSettings(processor);
    processor->SetTextSize(m_dFontSize);
    // The main instance's default font: the settings' once it took them (the
    // kit's own name is registered already and is not registered again).
    if (defaultGBFontFileName != kDefaultFontName)
        setDefaultFont(defaultGBFontFileName, settings->defaultGBFontFilePath(), processor, renderer);
    // and the other characters' font when the main instance has one of its own.
    if (const std::wstring ansi = slotFontName(0); !ansi.empty() && ansi != name) {
        renderer->SetDefaultFont(ansi.c_str(), kAnsiCharset);
        processor->SetFont(0, ansi.c_str(), m_dFontSize);
    }

    std::vector<int64_t> list;
    if (to != nullptr)
        to->startingProcessPages();
    setEGeneratePageBreak(0);
    const bool whole = PagesBreakLoop(processor, &handle, r, &list);
    handle.Close();
    setEGeneratePageBreak(2);
    if (to == nullptr)
        return;
    // A close stops the pass before it switches the setting off: a list cut
    // short by it is no list of the book's pages either.
    if (!settings->bEnablePagesBreak() || m_closingPagesBreak.load())
        to->savePagesBreakInfo({kTxtPassSwitchedOff});
    else
        to->savePagesBreakInfo(whole ? list : std::vector<int64_t>{kTxtPassGaveUp});
}
