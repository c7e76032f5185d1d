/*
 * Opens a book together with its reflow strategy, passes page requests on to that strategy, and
 * closes both in a fixed order. The strategy and the catalog are built on the raw book pointer, so
 * the book is released last. Background threads read the same book path and delegate, so a close
 * first asks them to stop and waits before it takes anything apart. Before an open and after a
 * close, the page calls answer with empty values.
 */
#include "Classes/Kit/Engines/EPUB/EPubEngine.h"

#include "Classes/Kit/Core/Lock.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/EPUB/EPubCatalog.h"
#include "Engine/EPUB/EPUBEngine.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Text.h"

#include <algorithm>
#include <cmath>
#include <mutex>

CMKEPubEngine::CMKEPubEngine() = default;

// A running pass uses this object's members, so it has to be waited for even when no book is open.
CMKEPubEngine::~CMKEPubEngine()
{
    if (_erkBook != nullptr || m_passRunning.load())
        closeBook();
}

int32_t CMKEPubEngine::openBookfromPath(const std::u16string& path) { return openBookfromPath(path, std::nullopt); }

int32_t CMKEPubEngine::openBookfromPath(const std::u16string& path, const std::optional<std::u16string>& code)
{
    std::shared_ptr<CMKEPubPage> strategy;
    // The engine must hold no open book here: the routine sets _erkBook to null before it tries,
    // without releasing what was there.
    const int32_t result = openBookfromPath(path, &_erkBook, &strategy, true, &m_openStatus);
    if (result != kMKOpened)
        return result;
    // The inherited count is unsigned, so a negative chapter count is held at 0 instead of turning
    // into a huge one.
    _nTotalPageNumber = static_cast<uint32_t>(std::max(strategy->nTotalNumber(), 0));
    _flow = strategy;
    _currentStrategy = _flow.get();
    _flow->setDocEngine(this);
    CMKDocEngine::openBookfromPath(path, code);
    return result;
}

// The outputs are set only after every step has succeeded. The caller then owns the book and must
// drop the strategy before handing the book to ReleaseEPKBook.
int32_t CMKEPubEngine::openBookfromPath(const std::u16string& path, IEPKBook** book,
                                        std::shared_ptr<CMKEPubPage>* strategy, bool takesRenderLock, int* status)
{
    *book = nullptr;
    strategy->reset();
    int ignored = 0;
    int& code = status != nullptr ? *status : ignored;
    // A book that cannot even be made: no memory, or no engine started.
    code = EngineResult::kOutOfMemory;
    wchar_t* wide = allocWCharWithString(path);
    if (wide == nullptr)
        return kMKOpenFailed;
    IEPKBook* made = CreateEPKBook(wide);
    deallocWChar(wide);
    if (made == nullptr)
        return kMKOpenFailed;
    int flags = 0;
    // The flags only qualify a successful open.
    code = made->Open(&flags);
    // CreateEPKBook has already made the object, so a failed Open still has to release it.
    if (code != 0) {
        ReleaseEPKBook(made);
        return kMKOpenFailed;
    }
    const int32_t chapters = made->GetChapterCount();
    *book = made;
    *strategy = std::make_shared<CMKEPubPage>(made, chapters, takesRenderLock);
    return kMKOpened;
}

bool CMKEPubEngine::closeBook()
{
    // The pass and the catalog threads stop first: they read the book, the
    // path the base forgets and the delegate.
    m_closing.store(true);
    cancelProcessPagesBreak();
    stopCatalogThreads();
    {
        // From here on PassDelegate gives the pass null, so its remaining steps call no listener.
        const std::lock_guard<std::mutex> hold(m_passGuard);
        setDelegate(nullptr);
    }
    // The pass looks at the cleared setting only between chapters, so this can last as long as one
    // chapter's layout and count.
    WaitForPass();
    CMKDocEngine::closeBook();
    // The parsed chapter goes while its book still exists.
    if (CMKEPubPage* flow = epubFlow())
        flow->releaseParsedChapter();
    // This is a plain pointer to the object _flow owns, so it is cleared before that object can
    // go.
    _currentStrategy = nullptr;
    _flow.reset();
    if (_erkBook != nullptr) {
        ReleaseEPKBook(_erkBook);
        _erkBook = nullptr;
    }
    _nTotalPageNumber = 0;
    return true;
}

void CMKEPubEngine::WaitForPass()
{
    // m_passRunning spans the whole pass, and the state 1 is set as each chapter's count begins;
    // both must be over.
    while (m_passRunning.load() || eGeneratePageBreak() == 1)
        pf::SleepFor(kPollSeconds);
}

void CMKEPubEngine::getDocInfo(const pf::CValue& dictionary)
{
    if (_erkBook == nullptr)
        return;
    const EPKMetadataRecord* record = _erkBook->GetMetadata();
    // A missing record or value becomes empty text, so "title" and "author" are set in either
    // case.
    const auto text = [&](int slot) {
        const wchar_t* value = record != nullptr ? record->values[slot] : nullptr;
        return pf::CValue::Text(value != nullptr ? pf::FromWide(value) : std::u16string());
    };
    dictionary.Set(u"title", text(EPKMetadataRecord::kTitle));
    dictionary.Set(u"author", text(EPKMetadataRecord::kAuthor));
    dictionary.Set(u"publisher", pf::CValue::Text(u""));
    dictionary.Set(u"number", pf::CValue::Integer(_nTotalPageNumber));
}

pf::CImage CMKEPubEngine::getCover()
{
    if (_erkBook == nullptr)
        return {};
    EPKCoverImage* cover = nullptr;
    int coverPage = 0;
    if (_erkBook->GetCover(&cover, &coverPage) != 0 || cover == nullptr)
        return {};
    pf::CImage image;
    if (cover->bytes != nullptr && cover->length > 0)
        image = pf::CImage::FromData(cover->bytes.get(), static_cast<size_t>(cover->length));
    // The cover is given back only after the image has been made from its bytes, and also when it
    // had no bytes.
    _erkBook->FreeCover(&cover);
    return image;
}

pf::CImage CMKEPubEngine::getPageImage(CMKDocPageData* pageData)
{
    return _currentStrategy != nullptr ? _currentStrategy->getPageImage(pageData) : pf::CImage();
}

std::shared_ptr<CMKDocPageData> CMKEPubEngine::getDocPageDatafrom(CMKDocPageData* pageData, int32_t action)
{
    return _currentStrategy != nullptr ? _currentStrategy->getDocPageDatafrom(pageData, action) : nullptr;
}

bool CMKEPubEngine::canPageNext(CMKDocPageData* pageData)
{
    return _currentStrategy != nullptr && _currentStrategy->canPageNext(pageData);
}

bool CMKEPubEngine::canPagePrevious(CMKDocPageData* pageData)
{
    return _currentStrategy != nullptr && _currentStrategy->canPagePrevious(pageData);
}

// Text is reflowed to the view, so a page has no size of its own to fit.
pf::CSize CMKEPubEngine::getPageSizeToView(int32_t, const pf::CRect& rect, int32_t) { return rect.size; }

int64_t CMKEPubEngine::getReflowParaIndex(CMKDocPageData* pageData)
{
    // A null descriptor, or one that is no EPUB page, fails the cast and gives 0.
    const auto* epub = dynamic_cast<CMKEPubDocPageData*>(pageData);
    return epub != nullptr ? epub->flowPos().lMainIndex : 0;
}

int64_t CMKEPubEngine::getReflowElemIndex(CMKDocPageData* pageData)
{
    const auto* epub = dynamic_cast<CMKEPubDocPageData*>(pageData);
    return epub != nullptr ? epub->flowPos().lSubIndex : 0;
}

std::optional<std::u16string> CMKEPubEngine::ChapterTitle(int32_t chapter)
{
    // There is no catalog until createDocCatalog has run; until then chapters have no title.
    const auto catalog = std::dynamic_pointer_cast<CMKEPubCatalog>(getDocCatalog());
    return catalog != nullptr ? catalog->getCatalogTextByChapterIndex(chapter) : std::nullopt;
}

std::optional<std::u16string> CMKEPubEngine::getBookMarkContentfromPage(CMKDocPageData* pageData)
{
    if (pageData == nullptr || _nTotalPageNumber == 0)
        return std::nullopt;
    return ChapterTitle(pageData->nPageNumber());
}

void CMKEPubEngine::createDocCatalog()
{
    // An existing catalog is kept, since a new one would lose the outline and titles already
    // gathered. The percent table comes from the strategy, so that must exist too.
    if (getDocCatalog() != nullptr || _erkBook == nullptr || epubFlow() == nullptr)
        return;
    setCatalog(std::make_shared<CMKEPubCatalog>(_erkBook, static_cast<int32_t>(_nTotalPageNumber),
                                                epubFlow()->getPercentDic()));
}

void CMKEPubEngine::cancelGenerateOutline()
{
    if (eGenerateOutLine() == kMKCatalogGenerating)
        stopCatalogThreads();
}

void CMKEPubEngine::cleanCacheData()
{
    if (CMKEPubPage* flow = epubFlow())
        flow->releaseParsedChapter();
}

// The flag lives in the shared settings, not in this engine. CountPages reads it before each
// chapter, and getPagesBreak reads it again at the end to tell a cancelled list from a finished
// one.
void CMKEPubEngine::cancelProcessPagesBreak()
{
    const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
    settings->setBEnablePagesBreak(false);
    settings->setPagesBreakInfo(std::nullopt);
}
