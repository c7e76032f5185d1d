/*
 * Opens and closes a plain-text book and works out its character coding. Opening takes the file
 * handle, checks the size, makes a renderer with its processor if the caller has none, detects the
 * coding and only then builds the flow, which needs the encoding and the length. The public open
 * adds the font size, scale and settings for the engine's own view. Closing runs the other way:
 * the page-break pass and catalog threads are stopped before the flow, renderer and file they may
 * use are released. Page numbers are byte offsets here, so the page count is the file's size.
 */
#include "Classes/Kit/Engines/TXT/TXTEngine.h"

#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/TXT/TXTFlow.h"
#include "Engine/Layout/Simple/ISimpleBlockProcessor.h"
#include "Engine/TXT/TXTEngine.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Chunk of the delimiter and line-break searches.
constexpr int32_t kTxtTabletLineSize = 200;
constexpr int32_t kTxtPhoneLineSize = 100;
// Bytes the UTF-8 tests look at.
constexpr size_t kTxtProbeBytes = 100;

// How far an all-ASCII start is read on for the first other byte.
constexpr int64_t kTxtAsciiLookAhead = int64_t{4} << 20;
constexpr size_t kTxtAsciiChunk = 64 << 10;
// How often a close looks whether the page-break pass has ended.
constexpr double kTxtPassWaitSeconds = 0.02;

bool TxtIsAllAscii(const std::string& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
}

bool TxtIsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// A zero-terminated wide copy of platform text for one engine call.
std::wstring TxtWide(std::u16string_view text) { return pf::ToWide(text); }

} // namespace

const char* CMKTXTEngine::codingName(int32_t coding)
{
    switch (coding) {
    case kMKTxtWide:
        return "UTF-32";
    case kMKTxtGB18030:
        return "GB 18030";
    case kMKTxtUTF16BE:
        return "UTF-16 big-endian";
    case kMKTxtUTF16LE:
        return "UTF-16 little-endian";
    case kMKTxtUTF8:
        return "UTF-8";
    case kMKTxtUTF8Mark:
        return "UTF-8 with byte-order mark";
    default:
        return "?";
    }
}

uint32_t CMKTXTEngine::stringEncodingOf(int32_t coding)
{
    switch (coding) {
    case kMKTxtWide:
        return pf::kEncodingUTF32;
    case kMKTxtUTF16BE:
    case kMKTxtUTF16LE:
        return pf::kEncodingUTF16;
    case kMKTxtUTF8:
    case kMKTxtUTF8Mark:
        return pf::kEncodingUTF8;
    default:
        return pf::kEncodingGB18030;
    }
}

// The result is the length of the byte-order mark: two bytes for FF FE or FE FF, three for EF BB
// BF. Text proper starts after it, and the catalog uses the same value as its first offset.
int32_t CMKTXTEngine::fileStartOf(int32_t coding)
{
    switch (coding) {
    case kMKTxtUTF16BE:
    case kMKTxtUTF16LE:
        return 2;
    case kMKTxtUTF8Mark:
        return 3;
    default:
        return 0;
    }
}

bool CMKTXTEngine::isTextUTF8NoBom(const uint8_t* bytes, size_t length)
{
    if (bytes == nullptr || length == 0)
        return false;
    int expected = 0;
    bool sawHigh = false;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t b = bytes[i];
        if (expected == 0) {
            if (b < 0x80)
                continue;
            sawHigh = true;
            if (TxtIsContinuation(b))
                return false;
            int ones = 0;
            // The leading one bits of a first byte give the character's length: E4 is 1110 0100,
            // three ones, so two continuation bytes must follow.
            for (uint8_t m = 0x80; m != 0 && (b & m) != 0; m >>= 1)
                ++ones;
            expected = ones - 1;
        } else {
            if (!TxtIsContinuation(b))
                return false;
            --expected;
        }
    }
    // Pure ASCII proves nothing about the coding, so at least one high byte is required.
    return sawHigh;
}

// Scores how much of the non-ASCII part forms well-shaped two- and three-byte sequences, which
// tolerates a character cut off at the probe's end. In 100 bytes with 2 ASCII, 32 three-byte
// characters score 96 of 98; that is 97 percent after truncation and passes by the second clause,
// as 96 is above 30.
bool CMKTXTEngine::UTF8Probability(const uint8_t* bytes, size_t length)
{
    if (bytes == nullptr || length == 0)
        return false;
    size_t ascii = 0;
    size_t score = 0;
    for (size_t i = 0; i < length;) {
        const uint8_t b = bytes[i];
        if (b < 0x80) {
            ++ascii;
            ++i;
        } else if ((b & 0xE0) == 0xC0 && i + 1 < length && TxtIsContinuation(bytes[i + 1])) {
            score += 2;
            i += 2;
        } else if ((b & 0xF0) == 0xE0 && i + 2 < length && TxtIsContinuation(bytes[i + 1]) &&
                   TxtIsContinuation(bytes[i + 2])) {
            score += 3;
            i += 3;
        } else {
            ++i;
        }
    }
    // Also keeps the division below from having a zero divisor.
    if (ascii == length)
        return false;
    // Single precision, as the stored books were once judged.
    const float share = static_cast<float>(score) / static_cast<float>(length - ascii) * 100.0f;
    const int p = static_cast<int>(share);
    return p > 98 || (p > 95 && score > 30);
}

int32_t CMKTXTEngine::getTextEncodingByAsciiChar(const uint8_t* bytes, size_t length)
{
    const size_t n = std::min(length, kTxtProbeBytes);
    // A probe shorter than the full 100 bytes gets the strict test first; failing that is not
    // final, as the score may still decide for UTF-8.
    if (n < kTxtProbeBytes && isTextUTF8NoBom(bytes, n))
        return kMKTxtUTF8;
    return UTF8Probability(bytes, n) ? kMKTxtUTF8 : kMKTxtGB18030;
}

// Gives the index of the last value not above v, or -1 before the first. For 0, 400 and 900, both
// 400 and 899 give 1 and 900 gives 2. The values must be sorted ascending.
int32_t CMKTXTEngine::queryIndex(const std::vector<int64_t>& values, int64_t v)
{
    if (values.empty() || v < values.front())
        return -1;
    const auto at = std::upper_bound(values.begin(), values.end(), v);
    return static_cast<int32_t>(at - values.begin()) - 1;
}

CMKTXTEngine::CMKTXTEngine() : m_pageLineSize(pf::CurrentDevice().IsTablet() ? kTxtTabletLineSize : kTxtPhoneLineSize)
{
}

CMKTXTEngine::~CMKTXTEngine() { closeBook(); }

CMKTXTFlow* CMKTXTEngine::txtFlow() const { return dynamic_cast<CMKTXTFlow*>(_flow.get()); }

// Byte-order marks are decisive and tested first; the content is probed only without one. A file
// of fewer than two bytes cannot be judged and is reported as kMKTxtWide.
int32_t CMKTXTEngine::getTextEncoding()
{
    const std::string head = ReadAt(&_fileHandle, 0, 2);
    if (head.size() != 2)
        return kMKTxtWide;
    const auto b0 = static_cast<uint8_t>(head[0]), b1 = static_cast<uint8_t>(head[1]);
    if (b0 == 0xFF && b1 == 0xFE)
        return kMKTxtUTF16LE;
    if (b0 == 0xFE && b1 == 0xFF)
        return kMKTxtUTF16BE;
    if (b0 == 0xEF && b1 == 0xBB) {
        const std::string third = ReadAt(&_fileHandle, 2, 1);
        return third.size() == 1 && static_cast<uint8_t>(third[0]) == 0xBF ? kMKTxtUTF8Mark : kMKTxtGB18030;
    }
    std::string probe = ReadAt(&_fileHandle, 0, kTxtProbeBytes);
    // ASCII is the same text in either coding: a book whose first bytes are
    // all ASCII (an English title page before Chinese chapters) is judged by
    // its first bytes that are not, lest its UTF-8 be read as GB 18030.
    if (TxtIsAllAscii(probe) && probe.size() == kTxtProbeBytes) {
        for (int64_t at = kTxtProbeBytes; at < kTxtAsciiLookAhead;) {
            const std::string chunk = ReadAt(&_fileHandle, at, kTxtAsciiChunk);
            const auto high = std::find_if(chunk.begin(), chunk.end(), [](char c) { return (c & 0x80) != 0; });
            if (high != chunk.end()) {
                // Everything before this byte is ASCII, so the new probe begins on a character
                // boundary. If no high byte turns up within the look-ahead, the ASCII probe stays
                // and the answer is GB 18030.
                probe = ReadAt(&_fileHandle, at + (high - chunk.begin()), kTxtProbeBytes);
                break;
            }
            // An empty chunk means there is nothing more to read; at would stop advancing and the
            // loop would not end.
            if (chunk.empty())
                break;
            at += static_cast<int64_t>(chunk.size());
        }
    }
    return getTextEncodingByAsciiChar(reinterpret_cast<const uint8_t*>(probe.data()), probe.size());
}

void CMKTXTEngine::setStringEncodingAccordingToResult(int32_t coding)
{
    _eStringEncoding = stringEncodingOf(coding);
    _fileStartPos = fileStartOf(coding);
}

int32_t CMKTXTEngine::openBookfromPath(const std::u16string& path, ISimpleBlockProcessor** processor,
                                       IXEKTextRenderer** renderer, std::shared_ptr<CMKTXTFlow>* strategy)
{
    if (processor == nullptr || renderer == nullptr || strategy == nullptr)
        return kMKOpenFailed;
    // The file is opened once and shared by later calls that pass their own renderer slots. The
    // closing flag is lowered here because StopPagesBreak leaves it raised.
    if (!m_fileOpen) {
        m_closingPagesBreak.store(false);
        if (_fileHandle.Open(pf::ToUTF8(path), pf::CFileHandle::EMode::kRead) != 0)
            return kMKOpenFailed;
        m_fileOpen = true;
    }
    // A pre-open stops with just the file open: no renderer is made and *strategy is not set, so
    // callers must test for it before they use the flow.
    if (isPreOpenBook())
        return kMKOpened;
    // Offsets are 32-bit: a file they cannot all reach is refused rather than
    // read wrapped.
    const int64_t size = _fileHandle.SeekToEnd();
    if (size < 0 || size > std::numeric_limits<int32_t>::max() - 1) {
        closeFile();
        return kMKOpenFailed;
    }
    // A renderer the caller already holds is used with its fonts and settings untouched. A new one
    // reaches the out parameters only after its processor has been obtained, so a failure leaves
    // them as they were.
    if (*renderer == nullptr) {
        IXEKTextRenderer* made = nullptr;
        if (XEKCreateTextRenderer(&made) != 0 || made == nullptr) {
            closeFile();
            return kMKOpenFailed;
        }
        ISimpleBlockProcessor* own = made->GetProcessor();
        if (own == nullptr) {
            XEKReleaseTextRenderer(made);
            closeFile();
            return kMKOpenFailed;
        }
        *renderer = made;
        *processor = own;
        const std::wstring name = TxtWide(kDefaultFontName);
        made->SetDefaultFont(name.c_str(), kAnsiCharset);
        made->SetDefaultFont(name.c_str(), kGBCharset);
        own->SetFont(1, name.c_str(), m_dFontSize);
        // The recorded slot fonts describe the engine's own processor, so one made for another
        // caller must not overwrite them.
        if (processor == &_pProcesser) {
            const std::lock_guard<std::mutex> hold(m_fontGuard);
            m_slotFonts[0] = m_slotFonts[1] = name;
        }
        PushSettings(own);
    }
    _totalFileLength = static_cast<int32_t>(size);
    _nTotalPageNumber = static_cast<uint32_t>(size);
    // Must come before the flow is made, since the flow is given _eStringEncoding.
    _textCoding = getTextEncoding();
    setStringEncodingAccordingToResult(_textCoding);
    *strategy =
        std::make_shared<CMKTXTFlow>(*renderer, *processor, static_cast<uint32_t>(_totalFileLength), _eStringEncoding);
    (*strategy)->setDocEngine(this);
    (*strategy)->setNTotalNumber(_totalFileLength);
    return kMKOpened;
}

void CMKTXTEngine::PushSettings(ISimpleBlockProcessor* processor)
{
    const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
    setHyphenationLanguage(settings->nHyphenationLanguage(), processor);
    setAlignType(settings->textAlign(), processor);
    processor->SetLineGap(settings->lineSpace());
    processor->SetParaSpacing(settings->paraSpace());
    setBlanklineStrategy(settings->blanklineStrategy(), processor);
    setFirstLineIndent(settings->firstLineIndent(), processor);
}

int32_t CMKTXTEngine::openBookfromPath(const std::u16string& path) { return openBookfromPath(path, std::nullopt); }

int32_t CMKTXTEngine::openBookfromPath(const std::u16string& path, const std::optional<std::u16string>& code)
{
    const pf::CDeviceFacts device = pf::CurrentDevice();
    const float scale = device.IsTablet() ? kTabletFlowScale : 1.0f;
    // The font is sized before the processor first selects it: a face
    // realised at size 0 would leave the processor without a usable font.
    m_dFontSize = kBaseFontSize * scale * (device.screenScale > 1 ? device.screenScale : 1.0);
    std::shared_ptr<CMKTXTFlow> flow;
    const int32_t result = openBookfromPath(path, &_pProcesser, &_pTextRenderer, &flow);
    if (result != kMKOpened)
        return result;
    // The local flow is still null after a pre-open, and the steps below dereference it.
    if (isPreOpenBook())
        return result;
    _flow = flow;
    setCurrentStrategy(kMKStrategyReflow);
    _flow->setDScale(scale);
    setMaxBlockBuffer();
    const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
    // These members repeat what the shared open has just given the processor, so the engine's own
    // record agrees with it from the start.
    defaultGBFontFileName = kDefaultFontName;
    defaultAnsiFontFileName = kDefaultFontName;
    nHyphenationLanguage = settings->nHyphenationLanguage();
    textAlign = settings->textAlign();
    lineSpace = settings->lineSpace();
    paraSpace = settings->paraSpace();
    blanklineStrategy = settings->blanklineStrategy();
    firstLineIndent = settings->firstLineIndent();
    commonOpenSteps(path, code);
    countOpenDocument();
    return kMKOpened;
}

bool CMKTXTEngine::closeBook()
{
    // A running page-break pass reads the book's path and state.
    StopPagesBreak();
    CMKDocEngine::closeBook();
    closeFile();
    return true;
}

void CMKTXTEngine::StopPagesBreak()
{
    // Raised before the wait below, so that a running pass can see it while this thread sleeps.
    m_closingPagesBreak.store(true);
    // The settings are touched only for a book that got as far as a flow, and only when a shared
    // object already exists.
    if (m_fileOpen && _flow != nullptr && CMKSettingData::hasSharedSetting()) {
        // The book's page-break list goes with it.
        const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
        settings->setBEnablePagesBreak(false);
        settings->setPagesBreakInfo(std::nullopt);
    }
    // Blocks the caller until the count is zero. It must not be called from a thread that is
    // itself counted in m_pagesBreakRunning, which would wait for itself forever.
    while (m_pagesBreakRunning.load() > 0)
        pf::SleepFor(kTxtPassWaitSeconds);
}

// Serves both the normal close and the failed opens, so it must cope with any stage of opening and
// with being called twice.
void CMKTXTEngine::closeFile()
{
    stopCatalogThreads();
    StopPagesBreak();
    {
        const std::lock_guard<std::mutex> hold(m_dirtyGuard);
        _dirtyLines.clear();
    }
    _currentStrategy = nullptr;
    // The flow was built on the renderer and processor, so the engine lets go of it before
    // releasing the renderer.
    _flow.reset();
    if (_pTextRenderer != nullptr) {
        XEKReleaseTextRenderer(_pTextRenderer);
        _pTextRenderer = nullptr;
    }
    // The processor came from the renderer and is not released separately; the pointer is cleared
    // because it must not be used after that release.
    _pProcesser = nullptr;
    _fileHandle.Close();
    m_fileOpen = false;
}
