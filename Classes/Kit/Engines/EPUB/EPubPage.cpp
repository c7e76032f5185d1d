/*
 * Turns the kit's settings into a layout for the engine's book, keeps a short list of chapters
 * laid out under it, and draws and steps pages on top. Rendering, stepping and entering a chapter
 * run layoutPreamble first; it works out the paint box and passes it to setLayoutParam, which
 * compares everything with what was last sent. A difference drops the engine's chapters and the
 * list together, so the list may be trusted only after that call. Pages are fetched through
 * CMKEPubHeldPage inside a CHold, and each page goes back to its chapter before the locks open.
 */
#include "Classes/Kit/Engines/EPUB/EPubPage.h"

#include "Classes/Kit/Core/DocEngineBuilder.h"
#include "Classes/Kit/Core/Lock.h"
#include "Classes/Kit/Core/PageBuffer.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/EPUB/EPubLayoutParam.h"
#include "Classes/Kit/Engines/EPUB/EPubPageParts.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Graphics/FontCatalog.h"

#include <algorithm>
#include <cmath>
#include <string>

CMKEPubPage::CHold::CHold(bool render) : m_locks(CMKLock::sharedInstance())
{
    // The render lock comes before the EPUB lock; taking them in the opposite order could deadlock
    // against another strategy's thread.
    CMKPlainLock& renderLock = m_locks->renderPageLock();
    // The flag is set only when this object did the locking. A nested hold, as when
    // getPageImageBytes is called under an outer one, therefore takes nothing and its destructor
    // leaves the outer hold intact.
    if (render && !renderLock.isHeldByCurrentThread()) {
        renderLock.lock();
        m_render = true;
    }
    CMKPlainLock& epubLock = m_locks->ePUBLock();
    if (!epubLock.isHeldByCurrentThread()) {
        epubLock.lock();
        m_epub = true;
    }
}

CMKEPubPage::CHold::~CHold()
{
    if (m_epub)
        m_locks->ePUBLock().unlock();
    if (m_render)
        m_locks->renderPageLock().unlock();
}

CMKEPubPage::CMKEPubPage(IEPKBook* book, int32_t chapterCount, bool takesRenderLock)
    : _erkBook(book), m_takesRenderLock(takesRenderLock), m_scaleArray(CMKEPubLayout::scaleTable())
{
    // The count must be set before the table is built, because the loop there runs to
    // nTotalNumber().
    setNTotalNumber(chapterCount);
    BuildPercentTable();
}

// Stores running totals rather than single shares: fractions 0.25, 0.5 and 0.25 give entries 0.25,
// 0.75 and 1.0. A chapter that cannot be had, or whose size lookup fails, gets no key and adds
// nothing, so readers of the table must expect gaps.
void CMKEPubPage::BuildPercentTable()
{
    m_chapterPercentDic.clear();
    if (_erkBook == nullptr)
        return;
    float sum = 0;
    for (int32_t i = 1; i <= nTotalNumber(); ++i) {
        IEPKChapter* chapter = _erkBook->GetChapter(i);
        EPKChapterSizeInfo size;
        if (chapter == nullptr || chapter->GetSizeInfo(&size) != 0)
            continue;
        sum = i == 1 ? static_cast<float>(size.fraction) : static_cast<float>(static_cast<double>(sum) + size.fraction);
        m_chapterPercentDic[i] = sum;
    }
}

// Layout parameters and reading style.

float CMKEPubPage::getCurrentReflowScale(float x) const
{
    return CMKEPubLayout::getCurrentReflowScale(m_scaleArray, x);
}

void CMKEPubPage::layoutPreamble(pf::CSize pageSize, int* width, int* height)
{
    __EK_BOX paint;
    int w = 0, h = 0;
    // The sizes are handed out even without a book, since only setLayoutParam below stops for
    // that.
    CMKDocEngineBuilder::getRenderPageSize(pageSize, &paint, &w, &h, kMKDocTypeEPUB);
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
    setLayoutParam(paint, dScale());
}

namespace {

// Registers the font of a setting when it changed; the name in force. A
// file that holds no face (a user's file named like a font) leaves the
// default font in force, as the other formats keep theirs.
std::u16string RegisteredFont(const std::u16string& setting, const std::u16string& path, const std::u16string& held,
                              const char16_t* fallback)
{
    // An empty setting means the default name, and no file is opened or registered for it.
    if (setting.empty())
        return fallback;
    // Compared with the name in force, so an unchanged font is neither opened nor registered
    // again. After a fallback the held name is the default one, so a file that failed is tried
    // again at the next call.
    if (setting == held)
        return held;
    if (!pf::CFontFace::Open(pf::ToUTF8(path)))
        return fallback;
    const std::wstring name = pf::ToWide(setting);
    const std::wstring file = pf::ToWide(path);
    XEKRegisterFont(name.c_str(), file.c_str());
    return setting;
}

} // namespace

// Works in a fixed order: snap the scale, settle the font names, build the key from the results,
// and only then decide whether to send. The key has to hold the values in force, not the requested
// ones, or two requests with the same outcome would throw the layouts away.
void CMKEPubPage::setLayoutParam(const __EK_BOX& paint, double scale)
{
    if (_erkBook == nullptr)
        return;
    const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
    const int dpi = settings->appDPI();
    // A request of 1.07 lies between 1.05 and 1.1 and becomes 1.05; 3.5 is clamped to 3.0.
    const float snapped = CMKEPubLayout::snappedScale(m_scaleArray, scale);
    // Written only when it changes: the pagination pass reads it.
    if (dScale() != snapped)
        setDScale(snapped);
    m_enFontName = RegisteredFont(settings->defaultAnsiFontFileName(), settings->defaultAnsiFontFilePath(),
                                  m_enFontName, kDefaultAnsiFontName);
    m_gbkFontName = RegisteredFont(settings->defaultGBFontFileName(), settings->defaultGBFontFilePath(), m_gbkFontName,
                                   kDefaultGBKFontName);
    const int hyphenation = CMKEPubLayout::hyphenationCode(settings->nHyphenationLanguage());
    const std::optional<pf::CColor>& colour = settings->textColor();
    // Everything sent, so that a call changing nothing sends nothing: the
    // engine keeps no record of what its chapters were laid out with.
    std::vector<double> key = {paint.left,
                               paint.top,
                               paint.right,
                               paint.bottom,
                               static_cast<double>(dpi),
                               snapped,
                               static_cast<double>(hyphenation),
                               settings->lineSpace(),
                               settings->paraSpace(),
                               settings->firstLineIndent(),
                               static_cast<double>(settings->textAlign()),
                               colour ? 1.0 : 0.0};
    // The 1.0 or 0.0 pushed just before tells a set colour from none, so the key's length may vary
    // without ambiguity.
    if (colour)
        key.insert(key.end(), {colour->alpha, colour->red, colour->green, colour->blue});
    for (const std::u16string* name : {&m_enFontName, &m_gbkFontName}) {
        // No char16_t is negative, so -1 marks where a name begins: "ab" with "c" and "a" with
        // "bc" give different keys.
        key.push_back(-1);
        for (char16_t c : *name)
            key.push_back(c);
    }
    // A setting that affects layout or style but is missing from the key would go unnoticed here,
    // so a new one must be added above.
    if (m_sentKey && *m_sentKey == key)
        return;
    // False on the first send, when no earlier settings exist whose layouts would have to go.
    const bool changed = m_sentKey.has_value();
    m_sentKey = std::move(key);
    // The font table points into these two strings and the record points at the table, so all of
    // them must live until SetLayoutParam returns.
    std::wstring en = pf::ToWide(m_enFontName), gb = pf::ToWide(m_gbkFontName);
    __EKFONTFORCHARSET fonts[2] = {{en.data(), CMKEPubLayout::kAnsiCharset, 0},
                                   {gb.data(), CMKEPubLayout::kGBCharset, 0}};
    const __EKLAYOUTPARAM param = CMKEPubLayout::layoutParam(paint, dpi, snapped, hyphenation, fonts, 2);
    // Pages laid out under other settings are no longer the book's pages.
    if (changed) {
        // The engine's chapters and the list are emptied together; a number left in the list would
        // make isChapterParsed report a layout that is gone.
        _erkBook->ReleaseChapters(1);
        m_chapterParsed.clear();
    }
    _erkBook->SetLayoutParam(&param);
    updateCustomStyle();
}

void CMKEPubPage::updateCustomStyle()
{
    if (_erkBook == nullptr)
        return;
    const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
    if (const std::optional<pf::CColor>& colour = settings->textColor()) {
        // The components go in the order alpha, red, green, blue and are cut to whole numbers, not
        // rounded: 0.5 gives 127 and 1.0 gives 255.
        const int argb[4] = {static_cast<int>(colour->alpha * 255), static_cast<int>(colour->red * 255),
                             static_cast<int>(colour->green * 255), static_cast<int>(colour->blue * 255)};
        _erkBook->SetTextColor(argb);
    } else {
        _erkBook->SetTextColor(nullptr);
    }
    const __EKPARAGRAPHSTYLE style = CMKEPubLayout::paragraphStyle(settings->lineSpace(), settings->paraSpace(),
                                                                   settings->firstLineIndent(), settings->textAlign());
    _erkBook->SetParagraphStyle(&style);
}

// Chapters laid out.

bool CMKEPubPage::isChapterParsed(int32_t chapter) const
{
    return std::find(m_chapterParsed.begin(), m_chapterParsed.end(), chapter) != m_chapterParsed.end();
}

bool CMKEPubPage::setParsedChapter(int32_t chapter, pf::CSize pageSize)
{
    if (_erkBook == nullptr)
        return false;
    const CHold hold(m_takesRenderLock);
    // Comes before the list is read, because changed settings empty it and the chapter must then
    // be entered again.
    layoutPreamble(pageSize);
    if (isChapterParsed(chapter))
        return true;
    if (!EnterChapter(chapter))
        return false;
    // Laid out up to its first page, given back at once.
    const CMKEPubHeldPage first(_erkBook, chapter, 1, nullptr);
    return true;
}

// Does not look for the chapter in the list, so callers check isChapterParsed first; otherwise it
// would be listed twice. With 5, 4, 3 listed, entering 6 releases 3 and leaves 6, 5, 4.
bool CMKEPubPage::EnterChapter(int32_t chapter)
{
    // A chapter the book has not evicts nothing.
    if (_erkBook->GetChapter(chapter) == nullptr)
        return false;
    // The oldest goes first. An entry whose chapter cannot be had any more
    // is dropped all the same, so the list never grows past its bound.
    while (m_chapterParsed.size() >= kMaxParsedChapters) {
        if (IEPKChapter* oldest = _erkBook->GetChapter(m_chapterParsed.back()))
            oldest->ReleaseLayout(0);
        m_chapterParsed.pop_back();
    }
    m_chapterParsed.insert(m_chapterParsed.begin(), chapter);
    return true;
}

void CMKEPubPage::releaseChapter(int32_t chapter)
{
    const auto found = std::find(m_chapterParsed.rbegin(), m_chapterParsed.rend(), chapter);
    if (found == m_chapterParsed.rend())
        return;
    if (_erkBook != nullptr) {
        const CHold hold(m_takesRenderLock);
        if (IEPKChapter* made = _erkBook->GetChapter(chapter))
            made->ReleaseLayout(0);
    }
    // A reverse iterator's base() is one element further on, so it is advanced first. With 7, 6, 5
    // listed and 6 found, found.base() is at 5 and std::next(found).base() is at 6.
    m_chapterParsed.erase(std::next(found).base());
}

void CMKEPubPage::releaseParsedChapter()
{
    if (_erkBook == nullptr)
        return;
    const CHold hold(m_takesRenderLock);
    // The key of the last send stays, so unchanged settings are not sent again when chapters are
    // next entered.
    m_chapterParsed.clear();
    _erkBook->ReleaseChapters(0);
}

// Pages.

pf::CImage CMKEPubPage::getPageImage(CMKDocPageData* pageData)
{
    int width = 0, height = 0;
    uint8_t* pixels = getPageImageBytes(pageData, &width, &height);
    if (pixels == nullptr)
        return {};
    const CHold hold(m_takesRenderLock);
    // With a clip type set, the page is written out as 256 by 256 tiles, the pixels are freed here
    // and the caller gets an empty image.
    if (pageData->nClipType() != 0) {
        const std::string folder = pf::ToUTF8(pageData->pathOfImage().value_or(u""));
        const std::string prefix = pf::ToUTF8(pageData->prefixOfImage().value_or(u""));
        CMKDocEngineBuilder::saveTilesOfSize(pf::MakeSize(256, 256), pixels, pf::MakeSize(width, height), folder,
                                             prefix);
        CMKPageBuffer::Free(pixels);
        return {};
    }
    return CMKDocEngineBuilder::generateBMPDatafromBytes(pixels, 0, 0, width, height);
}

// A null descriptor, or one that is not an EPUB one, fails the cast and gives null. On every
// failure *width and *height stay untouched.
uint8_t* CMKEPubPage::getPageImageBytes(CMKDocPageData* pageData, int* width, int* height)
{
    auto* epub = dynamic_cast<CMKEPubDocPageData*>(pageData);
    if (epub == nullptr || _erkBook == nullptr)
        return nullptr;
    const CHold hold(m_takesRenderLock);
    const int32_t c = epub->nPageNumber();
    const pf::CSize size = epub->rcPage().size;
    // The settings first: a change drops the layouts, the page held below
    // among them. A chapter entered here is laid out by the fetch of the
    // page drawn, not first for its page 1 too.
    int w = 0, h = 0;
    layoutPreamble(size, &w, &h);
    if (!isChapterParsed(c))
        EnterChapter(c);
    // Read after the preamble, which may have snapped the strategy's scale.
    epub->setDDocZoomScale(dScale());
    CMKEPubHeldPage page(_erkBook, c, epub->nPageNumberOfChapter(), nullptr);
    if (!page)
        return nullptr;
    CDoubleRect application, physical;
    if (page->GetPageBox(1, &application) != 0 || page->GetPageBox(0, &physical) != 0)
        return nullptr;
    // Only the part common to both page boxes becomes the view that is rendered.
    const __EK_BOX paint =
        CMKDocEngineBuilder::getBoxIntersect({application.left, application.top, application.right, application.bottom},
                                             {physical.left, physical.top, physical.right, physical.bottom});
    CMKPageBuffer buffer = CMKPageBuffer::Allocate(w, h);
    if (!buffer)
        return nullptr;
    // Painted before the render so that the page is drawn over it.
    CMKDocEngineBuilder::paintSettingsBackground(buffer);
    __EK_BITMAPBUFFER_DEV device{};
    // The device draws straight into the buffer's memory, so the buffer must outlive the Render
    // call.
    CMKDocEngineBuilder::setBaseDevOption(&device, buffer.Width(), buffer.Height(), buffer.Data());
    __EK_RENDEROPTION option;
    option.nPageIndex = 0;
    option.nDevType = 1;
    option.pDevTarget = &device;
    option.rcView = paint;
    // No scaling at render time: the text size is already in the layout through its font scale.
    option.dScaleX = option.dScaleY = 1.0;
    option.nRenderFlags = kRenderFlags;
    option.gamma.gamma = 1.0;
    const int status = page->Render(&option, nullptr);
    // A partial render counts as success, so a page lacking some parts is still shown.
    if (status != 0 && status != kRenderPartial)
        return nullptr;
    if (width != nullptr)
        *width = buffer.Width();
    if (height != nullptr)
        *height = buffer.Height();
    // The pixels leave the buffer object here and belong to the caller.
    return buffer.Release();
}

namespace {

// Starts from the source descriptor's data and replaces only chapter, page and flow position; the
// source itself is not changed.
std::shared_ptr<CMKDocPageData> MadePage(const CMKDocPageData* from, int32_t chapter, int32_t page,
                                         const __EKFLOWPOSITION& flow)
{
    std::shared_ptr<CMKEPubDocPageData> made = CMKEPubDocPageData::initWithPageData(from);
    made->setNPageNumber(chapter);
    made->setNPageNumberOfChapter(page);
    made->setFlowPos(flow);
    return made;
}

} // namespace

// Action 1 asks for the next page, 0 for the previous one and 2 for the page that now holds the
// descriptor's flow position; any other value gives null.
std::shared_ptr<CMKDocPageData> CMKEPubPage::getDocPageDatafrom(CMKDocPageData* pageData, int32_t action)
{
    auto* epub = dynamic_cast<CMKEPubDocPageData*>(pageData);
    if (epub == nullptr || _erkBook == nullptr)
        return nullptr;
    const CHold hold(m_takesRenderLock);
    layoutPreamble(epub->rcPage().size);
    const int32_t c = epub->nPageNumber(), p = epub->nPageNumberOfChapter();
    if (_erkBook->GetChapter(c) == nullptr)
        return nullptr;
    EPKPageInfo info;
    switch (action) {
    case 1:
        if (CMKEPubHeldPage(_erkBook, c, p + 1, &info))
            return MadePage(epub, c, p + 1, info.position);
        if (c < nTotalNumber() && CMKEPubHeldPage(_erkBook, c, 1, nullptr))
            return MadePage(epub, c + 1, 1, {});
        return nullptr;
    case 0:
        // The lower bound matters: page 0 would ask for page -1, which the lookup takes as the
        // last page of the chapter.
        if (p - 1 >= 1 && CMKEPubHeldPage(_erkBook, c, p - 1, &info))
            return MadePage(epub, c, p - 1, info.position);
        // From page 1 of chapter 4 this fetches the last page of chapter 3; with a page count of
        // 12 the new descriptor says page 12.
        if (c - 1 >= 1 && c - 1 <= nTotalNumber()) {
            // The last page lays the whole chapter out, so it knows its count.
            if (CMKEPubHeldPage(_erkBook, c - 1, -1, &info))
                return MadePage(epub, c - 1, info.pageCount > 0 ? info.pageCount : info.pageNumber, info.position);
        }
        return nullptr;
    case 2: {
        // The stored page number is not used, since a changed font size or page box moves the text
        // to other pages while its flow position still finds it.
        const CMKEPubHeldPage page(_erkBook->GetChapter(c), CMKEPubHeldPage::kAtPosition, epub->flowPos(), &info);
        return page ? MadePage(epub, c, info.pageNumber, info.position) : nullptr;
    }
    default:
        return nullptr;
    }
}

// Sends no layout, so the answer holds for the settings last sent.
bool CMKEPubPage::canPageNext(CMKDocPageData* pageData)
{
    auto* epub = dynamic_cast<CMKEPubDocPageData*>(pageData);
    if (epub == nullptr || _erkBook == nullptr)
        return false;
    const CHold hold(m_takesRenderLock);
    const int32_t c = epub->nPageNumber();
    if (_erkBook->GetChapter(c) == nullptr)
        return false;
    if (CMKEPubHeldPage(_erkBook, c, epub->nPageNumberOfChapter() + 1, nullptr))
        return true;
    // On a chapter's last page the chapter count alone decides: in a book of five, chapter 3 gives
    // true and chapter 5 false.
    return c < nTotalNumber();
}

bool CMKEPubPage::canPagePrevious(CMKDocPageData* pageData)
{
    auto* epub = dynamic_cast<CMKEPubDocPageData*>(pageData);
    if (epub == nullptr || _erkBook == nullptr)
        return false;
    const CHold hold(m_takesRenderLock);
    const int32_t c = epub->nPageNumber(), p = epub->nPageNumberOfChapter();
    if (_erkBook->GetChapter(c) == nullptr)
        return false;
    // On page 1 the chapter number decides, so the previous chapter need not be laid out just to
    // answer.
    if (p - 1 < 1)
        return c >= 2;
    return static_cast<bool>(CMKEPubHeldPage(_erkBook, c, p - 1, nullptr));
}
