/*
 * Opens a VELM package and its first document, chooses between a fixed and a reflow strategy and
 * hands drawing, paging and position work to the chosen one. openBookfromPath fills _pXEKFile and
 * _pXEKDoc, MakeStrategies builds _fixed and _flow on them, and getFitReadingMode points
 * _currentStrategy at one of the two. closeBook takes this down in a set order: catalog threads,
 * held pages, the package with its document, then the strategies. Pages from getPage are shared
 * and counted under m_pagesGuard until their releasePage.
 */
#include "Classes/Kit/Engines/VELM/VELMEngine.h"

#include "Classes/Annotation/VELMAnnotation.h"
#include "Classes/Kit/Core/Lock.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/VELM/VELMCatalog.h"
#include "Classes/Kit/Engines/VELM/VELMFixed.h"
#include "Classes/Kit/Engines/VELM/VELMFlow.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Device.h"

#include <algorithm>
#include <climits>
#include <mutex>

namespace {

// Guards VelmMakers(). Both are function-local statics, built on first use, so the makers can be
// set whatever the order in which other static objects are initialised.
std::mutex& VelmMakersGuard()
{
    static std::mutex guard;
    return guard;
}

CMKVELMStrategyMakers& VelmMakers()
{
    static CMKVELMStrategyMakers makers;
    return makers;
}

// A zero-terminated wide copy of platform text for one engine call.
class CVelmWide {
public:
    explicit CVelmWide(std::u16string_view text) : m_text(CMKDocEngine::allocWCharWithString(text)) {}
    ~CVelmWide() { CMKDocEngine::deallocWChar(m_text); }
    // A copy would free the same buffer a second time.
    CVelmWide(const CVelmWide&) = delete;
    CVelmWide& operator=(const CVelmWide&) = delete;
    // Valid only while this object lives. A temporary written inside a call's arguments lasts
    // until the whole expression ends, which covers the engine call but no later use of the
    // pointer.
    const wchar_t* get() const { return m_text; }

private:
    wchar_t* m_text;
};

int32_t VelmDeviceKind() { return pf::CurrentDevice().IsTablet() ? 1 : 0; }

} // namespace

void CMKVELMEngine::setStrategyMakers(CMKVELMStrategyMakers makers)
{
    const std::lock_guard<std::mutex> hold(VelmMakersGuard());
    VelmMakers() = std::move(makers);
}

// Answers a copy, so the makers are run without the guard held and a maker may itself call
// setStrategyMakers.
CMKVELMStrategyMakers CMKVELMEngine::strategyMakers()
{
    const std::lock_guard<std::mutex> hold(VelmMakersGuard());
    return VelmMakers();
}

int32_t CMKVELMEngine::ChooseReadingStrategy(int32_t deviceKind, bool hasDocument, bool hasReflow,
                                             const std::optional<std::vector<CMKVELMReadingMode>>& entries)
{
    if (!hasDocument || !hasReflow)
        return kMKStrategyFixed;
    const int32_t deviceDefault = deviceKind == 1 ? kMKStrategyFixed : kMKStrategyReflow;
    if (!entries)
        return deviceDefault;
    // The first entry for the device wins. For a tablet (1), the entries {2, 1}, {1, 0}, {1, 1}
    // give fixed: the first names no device, the second decides and the third is not reached.
    for (const CMKVELMReadingMode& entry : *entries) {
        if (entry.deviceKind == deviceKind)
            return entry.reflow == 0 ? kMKStrategyFixed : kMKStrategyReflow;
    }
    return deviceDefault;
}

bool CMKVELMEngine::SupportsAnnotation(int32_t version, int32_t profile)
{
    // Version 0x0102 has the bytes 1 and 2 and passes; 0x0100 has a zero low byte and does not.
    return profile == 16 && ((version >> 8) & 0xFF) != 0 && (version & 0xFF) != 0;
}

CMKVELMEngine::CMKVELMEngine() = default;

CMKVELMEngine::~CMKVELMEngine()
{
    // The catalog threads call this object's operations: they end here,
    // before the derived part goes, and the package is released.
    closeBook();
}

// Needs an open document and _nTotalNumber already set, as both strategies are given the page
// count.
void CMKVELMEngine::MakeStrategies()
{
    _pStructDoc = _pXEKDoc->GetStructureDoc();
    // One copy serves both strategies, so they come from the same set of makers even if another
    // thread replaces it meanwhile.
    const CMKVELMStrategyMakers makers = strategyMakers();
    // Without a story _flow stays null, and that is what later makes getFitReadingMode settle on
    // the fixed strategy.
    if (_pStructDoc != nullptr && _pStructDoc->IsEmpty() == 0) {
        _flow = makers.flow ? makers.flow(_pXEKFile, _pXEKDoc, _pStructDoc, _nTotalNumber)
                            : std::make_shared<CMKVELMFlow>(_pXEKFile, _pXEKDoc, _pStructDoc, _nTotalNumber);
        if (_flow != nullptr) {
            _flow->setDocEngine(this);
            _flow->setNTotalNumber(_nTotalNumber);
        }
    }
    if (_fixed == nullptr) {
        _fixed = makers.fixed ? makers.fixed(_pXEKFile, _pXEKDoc, _pStructDoc, _nTotalNumber)
                              : std::make_shared<CMKVELMFixed>(_pXEKFile, _pXEKDoc, _pStructDoc, _nTotalNumber);
        if (_fixed != nullptr) {
            _fixed->setDocEngine(this);
            _fixed->setNTotalNumber(_nTotalNumber);
        }
    }
    if (_flow != nullptr)
        _flow->setDScale(VelmDeviceKind() == 1 ? kTabletFlowScale : kPhoneFlowScale);
}

int32_t CMKVELMEngine::openBookfromPath(const std::u16string& path) { return openBookfromPath(path, std::nullopt); }

int32_t CMKVELMEngine::openBookfromPath(const std::u16string& path, const std::optional<std::u16string>& code)
{
    m_openFailure = {};
    if (const int made = XEKCreateFile(&_pXEKFile); made != 0) {
        _pXEKFile = nullptr;
        m_openFailure = {CMKVELMOpenFailure::kNoFile, made};
        return kMKOpenFailed;
    }
    int32_t result = kMKOpenFailed;
    if (const int opened = _pXEKFile->Open(CVelmWide(path).get(), 0); opened != 0) {
        // The file object exists although its package did not open, so closeBook has to release
        // it.
        closeBook();
        m_openFailure = {CMKVELMOpenFailure::kPackage, opened};
        return kMKOpenFailed;
    }
    // An empty password counts as given and is tried; only an absent one answers that a password
    // is needed. In that case the package stays held, without a document, until closeBook.
    const bool locked = _pXEKFile->GetSecurityType(0) != 0;
    if (locked && !code) {
        result = kMKOpenNeedsPassword;
        m_openFailure = {CMKVELMOpenFailure::kNeedsPassword, 0};
    } else if (const int opened = _pXEKFile->OpenDocument(&_pXEKDoc, 0, locked ? CVelmWide(*code).get() : nullptr);
               opened != 0) {
        // The later steps take a non-null _pXEKDoc to mean that the document opened, so whatever
        // the failed call left there is cleared.
        _pXEKDoc = nullptr;
        m_openFailure = {CMKVELMOpenFailure::kDocument, opened};
        if (!m_keepsPackage)
            closeBook();
    }
    if (_pXEKDoc != nullptr) {
        uint32_t count = 0;
        _pXEKDoc->GetPageCount(&count);
        // The engine counts unsigned and the kit signed: without the cap a count of 0xFFFFFFFF
        // would turn into -1.
        _nTotalNumber = static_cast<int32_t>(std::min<uint32_t>(count, INT32_MAX));
        if (m_makesStrategies)
            MakeStrategies();
        _nTotalPageNumber = static_cast<uint32_t>(_nTotalNumber);
        result = kMKOpened;
    }
    // Has to come after MakeStrategies, since the choice depends on whether _flow exists. It also
    // runs after a failed open and copes with a null document.
    getFitReadingMode();
    // A book that holds its package counts as open until its close, the
    // cover and information engine's too: the engines are not stopped under
    // it.
    if (_pXEKFile != nullptr)
        countOpenDocument();
    // An engine opened for cover and information leaves here, before default fonts, layout mode,
    // annotation store and the common steps are set up.
    if (isPreOpenBook())
        return result;
    // Must precede the making of the store below, which asks enableAnnotation().
    setEnableAnnotation(getIsAnnotation());
    if (_pXEKDoc != nullptr) {
        _pXEKDoc->SetDefaultFont(CVelmWide(kDefaultAnsiFontName).get(), kAnsiCharset);
        _pXEKDoc->SetDefaultFont(CVelmWide(kDefaultGBFontName).get(), kGBCharset);
        _pXEKDoc->SetLayoutMode(kLayoutMode);
    }
    // The annotation store rebuilds the shared table: only the engine of the
    // book being read makes one, and only for a book that opened.
    if (_annotation == nullptr && enableAnnotation() && _pXEKDoc != nullptr)
        _annotation = std::make_unique<CMKVELMAnnotation>(_pXEKFile, _pXEKDoc, _pStructDoc);
    // A failed open has closed itself; the store and count are for books
    // that hold a package.
    if (_pXEKFile == nullptr)
        return kMKOpenFailed;
    commonOpenSteps(path, code);
    // The base answers opened whatever happened: the result is this open's.
    return result;
}

bool CMKVELMEngine::closeBook()
{
    CMKDocEngine::closeBook();
    // The catalog thread walks the document's outline: it is stopped and
    // waited for before the package (and the document with it) goes. A
    // thread still reading the outline from the package ends at its next
    // entry instead of reading the rest; the annotations are saved by now.
    if (_pXEKDoc != nullptr)
        _pXEKDoc->StopOutlineBinding();
    stopCatalogThreads();
    // Closing twice is allowed: the destructor calls closeBook again after an explicit close and
    // returns here.
    if (_pXEKFile == nullptr)
        return true;
    {
        const std::lock_guard<std::mutex> hold(m_pagesGuard);
        if (_pXEKDoc != nullptr) {
            // Held pages go back whatever their count. A releasePage that comes after this finds
            // no entry and does nothing.
            for (auto& [number, held] : _parsedPageDir)
                _pXEKDoc->ReleasePage(held.page);
        }
        _parsedPageDir.clear();
    }
    XEKReleaseFile(_pXEKFile);
    _pXEKFile = nullptr;
    _pXEKDoc = nullptr;
    _pStructDoc = nullptr;
    // A plain pointer into _fixed or _flow, so it is cleared before they are let go.
    _currentStrategy = nullptr;
    _fixed.reset();
    _flow.reset();
    return true;
}

void CMKVELMEngine::getFitReadingMode()
{
    // Stays without a value when the modes cannot be read or there are none, which
    // ChooseReadingStrategy answers with the device's default.
    std::optional<std::vector<CMKVELMReadingMode>> entries;
    if (_pXEKDoc != nullptr && _flow != nullptr) {
        int32_t version = 0x102, profile = 16;
        const int count = _pXEKDoc->GetReadingModeCount();
        if (_pXEKFile->GetFormatVersion(&version, &profile) == 0 && count > 0) {
            entries.emplace();
            for (int n = 0; n < count; ++n) {
                __EK_READINGMODE mode;
                // Preset to the kind that matches no device, so a field the engine leaves
                // unwritten cannot decide the mode.
                mode.ScreenSize = 2;
                mode.Type = 0;
                if (_pXEKDoc->GetReadingMode(static_cast<uint32_t>(n), &mode) != 0) {
                    // One unreadable entry drops those already read: the device's default is used
                    // rather than a choice made from part of the list.
                    entries.reset();
                    break;
                }
                entries->push_back({mode.ScreenSize, mode.Type});
            }
        }
    }
    const int32_t kind = ChooseReadingStrategy(VelmDeviceKind(), _pXEKDoc != nullptr, _flow != nullptr, entries);
    // The cast gives both branches a common type, as the flow and fixed pointers are of unrelated
    // classes to the conditional operator.
    _currentStrategy =
        kind == kMKStrategyReflow && _flow != nullptr ? static_cast<CMKDocStrategy*>(_flow.get()) : _fixed.get();
}

bool CMKVELMEngine::getIsAnnotation()
{
    if (_pXEKFile == nullptr)
        return false;
    // These presets would be refused by SupportsAnnotation: the profile is not 16 and the low
    // version byte is zero.
    int32_t version = 0x100, profile = 1;
    if (_pXEKFile->GetFormatVersion(&version, &profile) != 0)
        return false;
    return SupportsAnnotation(version, profile);
}

// Expects an open document, which updateBookSettings checks. With an empty path the given name is
// ignored in favour of builtIn.
void CMKVELMEngine::ApplyDefaultFont(const std::u16string& name, const std::u16string& path, const char16_t* builtIn,
                                     int charset)
{
    if (path.empty()) {
        _pXEKDoc->SetDefaultFont(CVelmWide(builtIn).get(), charset);
        return;
    }
    const CVelmWide wideName(name);
    // The font file is registered under the name before the document is told to use that name.
    XEKRegisterFont(wideName.get(), CVelmWide(path).get());
    _pXEKDoc->SetDefaultFont(wideName.get(), charset);
}

void CMKVELMEngine::updateBookSettings()
{
    if (_pXEKDoc == nullptr)
        return;
    const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
    ApplyDefaultFont(settings->defaultGBFontFileName(), settings->defaultGBFontFilePath(), kDefaultGBFontName,
                     kGBCharset);
    ApplyDefaultFont(settings->defaultAnsiFontFileName(), settings->defaultAnsiFontFilePath(), kDefaultAnsiFontName,
                     kAnsiCharset);
}

IXEKPage* CMKVELMEngine::getPage(int32_t page)
{
    // Held across the engine's GetPage as well, so two threads asking for the same page cannot
    // both fetch it and overwrite each other's count.
    const std::lock_guard<std::mutex> hold(m_pagesGuard);
    if (_pXEKDoc == nullptr || page < 1)
        return nullptr;
    const auto found = _parsedPageDir.find(page);
    if (found != _parsedPageDir.end()) {
        ++found->second.count;
        return found->second.page;
    }
    IXEKPage* got = _pXEKDoc->GetPage(static_cast<uint32_t>(page));
    // A page that could not be had is not recorded: it needs no releasePage, and the next call
    // asks the engine again.
    if (got != nullptr)
        _parsedPageDir[page] = {got, 1};
    return got;
}

// After two getPage(5) calls the count is 2; the first release leaves 1 and the page stays, the
// second erases the entry and gives the page back. A number that is not held is ignored.
void CMKVELMEngine::releasePage(int32_t page)
{
    const std::lock_guard<std::mutex> hold(m_pagesGuard);
    const auto found = _parsedPageDir.find(page);
    if (found == _parsedPageDir.end())
        return;
    if (--found->second.count > 0)
        return;
    IXEKPage* held = found->second.page;
    _parsedPageDir.erase(found);
    if (_pXEKDoc != nullptr)
        _pXEKDoc->ReleasePage(held);
}

bool CMKVELMEngine::isParsedPage(int32_t page) const { return parsedPageCount(page) > 0; }

int32_t CMKVELMEngine::parsedPageCount(int32_t page) const
{
    const std::lock_guard<std::mutex> hold(m_pagesGuard);
    const auto found = _parsedPageDir.find(page);
    return found != _parsedPageDir.end() ? found->second.count : 0;
}

// The null test matters: with no book open both pointers are null and would compare equal, and
// callers use _fixed directly after a true answer.
bool CMKVELMEngine::FixedIsCurrent() const { return _currentStrategy != nullptr && _currentStrategy == _fixed.get(); }

// The same test MakeStrategies uses for the reflow strategy. It is also false when the open was
// told not to make strategies, because the structure document is not fetched then.
bool CMKVELMEngine::HasStory() const { return _pStructDoc != nullptr && _pStructDoc->IsEmpty() == 0; }

pf::CImage CMKVELMEngine::getPageImage(CMKDocPageData* pageData)
{
    // The engine keeps the crops, so the fixed strategy is given the present ones before it draws.
    if (FixedIsCurrent())
        _fixed->setCropsInfo(cropsInfo());
    return _currentStrategy != nullptr ? _currentStrategy->getPageImage(pageData) : pf::CImage();
}

pf::CSize CMKVELMEngine::getPageSizeToView(int32_t page, const pf::CRect& rect, int32_t fitType)
{
    // Same crops as for getPageImage, so that the size and the image agree.
    if (FixedIsCurrent())
        _fixed->setCropsInfo(cropsInfo());
    return _currentStrategy != nullptr ? _currentStrategy->getPageSizeToView(page, rect, fitType) : pf::CSize();
}

std::shared_ptr<CMKDocPageData> CMKVELMEngine::getDocPageDatafrom(CMKDocPageData* pageData, int32_t action)
{
    return _currentStrategy != nullptr ? _currentStrategy->getDocPageDatafrom(pageData, action) : nullptr;
}

bool CMKVELMEngine::canPageNext(CMKDocPageData* pageData)
{
    return _currentStrategy != nullptr && _currentStrategy->canPageNext(pageData);
}

bool CMKVELMEngine::canPagePrevious(CMKDocPageData* pageData)
{
    return _currentStrategy != nullptr && _currentStrategy->canPagePrevious(pageData);
}

std::shared_ptr<CMKAnnotationObjects> CMKVELMEngine::getAnnObjectsfromPage(CMKDocPageData* pageData)
{
    return _currentStrategy != nullptr ? _currentStrategy->getAnnObjectsfromPage(pageData) : nullptr;
}

// Only fixed pages have a rectangle here; while the reflow strategy is current the answer is the
// empty one.
pf::CRect CMKVELMEngine::getPageRect(int32_t page, int32_t cropsType)
{
    return FixedIsCurrent() ? _fixed->getPageRectByPageNumber(cropsType, page) : pf::CRect();
}

bool CMKVELMEngine::getPosfromPercent(float fraction, const pf::CValue& position)
{
    if (FixedIsCurrent())
        position.Set(u"totalNumber", pf::CValue::Integer(_nTotalNumber));
    return CMKDocEngine::getPosfromPercent(fraction, position);
}

bool CMKVELMEngine::getPositionfromData(CMKDocPageData* pageData, const pf::CValue& position)
{
    if (FixedIsCurrent())
        position.Set(u"totalNumber", pf::CValue::Integer(_nTotalNumber));
    // Asks whether a reflow strategy exists, not whether it is current, so a position saved from a
    // fixed page carries the scale too.
    if (_flow != nullptr)
        position.Set(u"flowScale", pf::CValue::Real(_flow->dScale()));
    const auto* flow = dynamic_cast<const CMKVELMDocPageData*>(pageData);
    // Page data without reflow positions gives paragraph 0 and element 0.
    const CMKFlowPosition start = flow != nullptr ? flow->posStart() : CMKFlowPosition();
    position.Set(u"para", pf::CValue::Integer(start.nParaIndex));
    position.Set(u"elem", pf::CValue::Integer(start.nElemIndex));
    return CMKDocEngine::getPositionfromData(pageData, position);
}

// Moves pageData to a stored position. The fixed strategy needs only the page; the reflow strategy
// takes the first of these it finds: a point (xpos and ypos), a paragraph and element, or the page
// alone.
void CMKVELMEngine::gotoPosition(CMKDocPageData* pageData, const pf::CValue& position)
{
    if (pageData == nullptr || position.Kind() != pf::EValueKind::kDictionary || _nTotalNumber == 0)
        return;
    // "page" may come as a number or as the text of one (a search hit).
    const int64_t page = position.Get(u"page").AsInteger();
    // Clamped before narrowing: 3000000000 becomes 2147483647 instead of wrapping to a negative
    // page.
    pageData->setNPageNumber(static_cast<int32_t>(std::clamp<int64_t>(page, INT32_MIN, INT32_MAX)));
    if (FixedIsCurrent()) {
        _fixed->getDocPageDatafrom(pageData, 2);
        return;
    }
    if (_flow == nullptr)
        return;
    // Both coordinates are needed. The catalog's entries with a destination carry them, so a jump
    // from the table of contents in reflow takes this way.
    if (!position.Get(u"xpos").IsNull() && !position.Get(u"ypos").IsNull()) {
        if (auto* paging = dynamic_cast<IMKVELMFlowPaging*>(_flow.get()))
            paging->getPageImageByPoint(pageData,
                                        pf::MakePoint(position.Get(u"xpos").AsReal(), position.Get(u"ypos").AsReal()));
        return;
    }
    auto* flowData = dynamic_cast<CMKVELMDocPageData*>(pageData);
    const bool atPara = !position.Get(u"para").IsNull() && !position.Get(u"elem").IsNull();
    if (atPara && flowData != nullptr)
        flowData->setPosStart({static_cast<uint32_t>(position.Get(u"para").AsInteger()),
                               static_cast<uint32_t>(position.Get(u"elem").AsInteger())});
    // Action 2 goes with a position that names paragraph and element, action 3 with one that has
    // only the page.
    const std::shared_ptr<CMKDocPageData> made = _flow->getDocPageDatafrom(pageData, atPara ? 2 : 3);
    if (made != nullptr) {
        // The strategy answers with page data of its own, so the page number and both bounds are
        // copied into the caller's object.
        pageData->setNPageNumber(made->nPageNumber());
        const auto* madeFlow = dynamic_cast<const CMKVELMDocPageData*>(made.get());
        if (flowData != nullptr && madeFlow != nullptr) {
            flowData->setPosStart(madeFlow->posStart());
            flowData->setPosEnd(madeFlow->posEnd());
        }
    }
    if (!atPara)
        CMKDocEngine::getPositionfromData(pageData, position);
}

// Made once per book; the page count handed over is the limit for the catalog's page titles.
void CMKVELMEngine::createDocCatalog()
{
    if (getDocCatalog() == nullptr && _pXEKDoc != nullptr)
        setCatalog(std::make_shared<CMKVELMCatalog>(_pXEKDoc, _nTotalNumber));
}

// 0 is also the index of the story's first paragraph, so a caller cannot tell from it alone that
// there is no story or no reflow data.
int64_t CMKVELMEngine::getReflowParaIndex(CMKDocPageData* pageData)
{
    const auto* flow = dynamic_cast<const CMKVELMDocPageData*>(pageData);
    return HasStory() && flow != nullptr ? flow->posStart().nParaIndex : 0;
}

int64_t CMKVELMEngine::getReflowElemIndex(CMKDocPageData* pageData)
{
    const auto* flow = dynamic_cast<const CMKVELMDocPageData*>(pageData);
    return HasStory() && flow != nullptr ? flow->posStart().nElemIndex : 0;
}

// The rectangle is ignored and the whole page is asked for. The answer is null for an engine
// without an annotation store, such as one opened for cover and information only.
std::shared_ptr<CMKAnnotationObjects> CMKVELMEngine::getAnnObjectsfromPageNumber(int32_t page, const pf::CRect&)
{
    return _annotation != nullptr ? _annotation->getAnnObjectsfromPageNumber(page) : nullptr;
}
