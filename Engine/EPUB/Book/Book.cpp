/*
 * Opens an EPUB into an in-memory document and drives the layout of its chapters. Open,
 * OpenWithCode and Reset each take the write lock, close what was open and go through
 * OpenProcedure to OpenSteps; a failure part way is undone by the same Close that ends a normal
 * session. Once the state is kOpen, PrepareChapter starts a chapter and ContinueLayout takes it
 * further, both through RunLayout, which holds the document's font cache meanwhile. Chapter
 * numbers are one-based throughout, while the vectors behind them are zero-based.
 */
#include "Engine/EPUB/Book/Book.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <new>

#include "Engine/EPUB/Book/BookHostImpl.h"
#include "Engine/EPUB/Book/Chapter.h"
#include "Engine/EPUB/EPKResult.h"
#include "Engine/EPUB/EngineEntry.h"
#include "Engine/EPUB/Layout/Layout.h"
#include "Engine/EPUB/Outline.h"
#include "Engine/EPUB/Package.h"
#include "Engine/EPUB/PackageFace.h"
#include "Engine/VELM/Document/IXEKBuiltPages.h"
#include "Engine/VELM/Document/IXEKDoc.h"
#include "Engine/VELM/Document/IXEKPackageEditor.h"
#include "Engine/VELM/Document/IXEKVELMFile.h"
#include "Engine/VELM/Document/XEKEngine.h"
#include "Engine/VELM/Structure/HtmlChapterSource.h"

namespace {

using EngineResult::Location;
using EngineResult::Propagate;
constexpr int kBookFile = EngineResult::LocationFile::kEpubBook;
// A plain failure (1) of the open, per entry point.
constexpr int kOpenFailed = Location(kBookFile, 102);
constexpr int kOpenWithCodeFailed = Location(kBookFile, 79);
constexpr int kResetFailed = Location(kBookFile, 93);
// The open's steps.
constexpr int kCreateFile = Location(kBookFile, 203);
constexpr int kDocumentNotReady = Location(kBookFile, 215);
constexpr int kChapterSource = Location(kBookFile, 216);
constexpr int kPackageOpen = Location(kBookFile, 230);
constexpr int kPrepareChapters = Location(kBookFile, 233);
constexpr int kChapterParse = Location(kBookFile, 511);
// Text of the chapter found no font to be drawn in: its pages would show
// nothing of it.
constexpr int kTextWithoutFont = Location(kBookFile, 512);
constexpr int kNoChapters = Location(kBookFile, 295);
constexpr int kNoChapterBytes = Location(kBookFile, 308);
constexpr int kNotInternalLink = Location(kBookFile, 593);

} // namespace

void ClearRecordLists(EPKRecordLists& lists)
{
    lists.first.clear();
    lists.second.clear();
}

// Only makes the object; the package is not read until one of the open calls. Null means either
// that the engine has not started properly or that memory ran out. The caller gives the book back
// through ReleaseEPKBook.
IEPKBook* CreateEPKBook(const wchar_t* path)
{
    if (EPKStartStatus() != 0)
        return nullptr;
    return new (std::nothrow) CEPKBook(path);
}

// A null book is accepted, as deleting null does nothing.
int ReleaseEPKBook(IEPKBook* book)
{
    delete book;
    return 0;
}

// m_hasPath keeps a null path apart from an empty one: OpenProcedure turns away the null path
// before any step runs.
CEPKBook::CEPKBook(const wchar_t* path) : m_path(path), m_hasPath(path != nullptr) { CRWLock::Create(&m_lock); }

CEPKBook::~CEPKBook()
{
    {
        // The inner scope ends the guard before the lock is destroyed; without it the guard would
        // release a lock that no longer exists.
        CRWLockGuard hold(m_lock, CRWLockGuard::kWrite);
        Close();
    }
    CRWLock::Destroy(&m_lock);
}

// Does nothing when the fonts are already held, so a second call cannot block on the non-recursive
// lock. Without a document there is no cache lock to take, and FontsHeld stays false.
void CEPKBook::HoldFonts()
{
    const CRWLock fonts = m_pages != nullptr ? m_pages->GetFontCacheLock() : CRWLock();
    if (!fonts.IsNull() && m_fontHold == nullptr)
        m_fontHold = std::make_unique<CRWLockGuard>(fonts, CRWLockGuard::kWrite);
}

void CEPKBook::LetGoFonts() { m_fontHold.reset(); }

// Needs an open book, since m_layout is used unchecked. The hold taken here may be dropped and
// retaken by the host in the middle of the pass, whenever a font has to be made.
int CEPKBook::RunLayout(const EPKChapterContent* content, int chapter, int startPage, int stopPage, int itemLimit)
{
    HoldFonts();
    const int result = m_layout->LayoutChapter(content, chapter, startPage, stopPage, itemLimit);
    LetGoFonts();
    return result;
}

// The flags are cleared before the lock is waited for and filled during the open, even when the
// package then fails to open. Calling this on an open book closes it and reads it anew.
int CEPKBook::Open(int* flags)
{
    if (flags != nullptr)
        *flags = 0;
    CRWLockGuard hold(m_lock, CRWLockGuard::kWrite);
    Close();
    return Propagate(OpenProcedure(flags), kOpenFailed);
}

// Both arguments are ignored: this is the same open without flags, told apart by its own failure
// code.
int CEPKBook::OpenWithCode(const void*, int)
{
    CRWLockGuard hold(m_lock, CRWLockGuard::kWrite);
    Close();
    return Propagate(OpenProcedure(nullptr), kOpenWithCodeFailed);
}

// Closes and opens again from the same path. The layout settings survive, because Close only takes
// their callbacks away; the chapters, the outline and the document are made anew.
int CEPKBook::Reset()
{
    CRWLockGuard hold(m_lock, CRWLockGuard::kWrite);
    Close();
    for (double& value : m_statistics)
        value = 0;
    // The engine's time source measures nothing, so enabling statistics
    // only marks them asked for.
    m_statisticsEnabled = true;
    return Propagate(OpenProcedure(nullptr), kResetFailed);
}

// The caller holds the write lock and has closed the book already. The early return leaves the
// state at kClosed, as nothing has been made yet.
int CEPKBook::OpenProcedure(int* flags)
{
    const wchar_t* resources = EPKResourceDirectory();
    if (!m_hasPath || resources == nullptr || *resources == 0)
        return EPKResult::kNotStarted;
    int status = OpenSteps(flags);
    if (status != EngineResult::kOk) {
        // Close returns at once in state kClosed, so the state must differ for the half-made parts
        // to be released.
        m_state = kClosing;
        Close();
        return status;
    }
    m_state = kOpen;
    return EngineResult::kOk;
}

// The order follows the dependencies: the file yields the document, the document the chapter
// source, and the host's constructor asks the book for that source. The layout comes after the
// package and the host because it keeps pointers to both, and the chapters wait until the package
// knows the length of its spine.
int CEPKBook::OpenSteps(int* flags)
{
    // The steps record what they made at once, so that the close after a
    // failure releases it.
    m_state = kClosing;
    int status = XEKCreateFile(&m_file);
    if (status != EngineResult::kOk)
        return Propagate(status, kCreateFile);
    auto* editor = static_cast<IXEKPackageEditor*>(m_file->QueryInterface(IXEKPackageEditor::kInterfaceID));
    if (editor == nullptr)
        return EngineResult::kOutOfMemory;
    IXEKDoc* doc = nullptr;
    status = editor->CreateDocument(0, &doc);
    if (status != EngineResult::kOk)
        return status;
    m_doc = doc;
    m_pages =
        doc != nullptr ? static_cast<IXEKBuiltPages*>(doc->QueryInterface(IXEKBuiltPages::kInterfaceID)) : nullptr;
    if (m_pages == nullptr)
        return kDocumentNotReady;
    // Both callbacks capture this and test their target for null, since the settings live as long
    // as the book while the document and the host come and go with each open. They are in place
    // before ApplyLayoutFonts, so anything it reports reaches the new document.
    m_settings.SetDefaultFontSink([this](int charset, const wchar_t* name) {
        if (m_doc != nullptr)
            m_doc->SetDefaultFont(name, charset);
    });
    m_settings.SetCacheReset([this] {
        if (m_host != nullptr)
            m_host->ClearFontLookups();
    });
    m_settings.ApplyLayoutFonts();
    if (m_doc->GetResourceFactory() == nullptr)
        return kDocumentNotReady;
    status = XEKCreateHtmlChapterSource(doc, &m_source);
    if (status != EngineResult::kOk)
        return Propagate(status, kChapterSource);
    try {
        m_host = std::make_unique<CEPKBookHostImpl>(this);
        m_package = std::make_unique<CEPKPackage>(m_path.GetString(), EPKWorkingDirectory());
        m_layout = std::make_unique<CEPKLayout>(EPKLayoutBook{m_package.get(), m_host.get(), &m_settings});
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    int opened = 0;
    status = m_package->OpenPackage(&opened);
    // Handed out before the status is looked at, so the caller gets the flags of a failed package
    // open too.
    if (flags != nullptr)
        *flags = opened;
    if (status != EngineResult::kOk)
        return Propagate(status, kPackageOpen);
    const int count = m_package->SpineCount();
    if (!m_layout->PrepareChapters(count))
        return kPrepareChapters;
    try {
        m_outline = std::make_unique<CEPKOutline>(m_package.get());
        if (!m_outline->BuildOutline())
            return EngineResult::kOutOfMemory;
        // The link lists and the chapters are sized together, so a chapter number valid for one is
        // valid for the other.
        m_chapterLinks.assign(static_cast<size_t>(count), EPKRecordLists());
        m_chapters.resize(static_cast<size_t>(count));
        // Slot 0 holds chapter 1.
        for (int i = 0; i < count; ++i)
            m_chapters[static_cast<size_t>(i)] = std::make_unique<CEPKChapter>(this, i + 1);
        m_packageFace = std::make_unique<CEPKPackageFace>(*m_package, m_lock, opened);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}

// Releases parts in order of use, users before what they use, and tolerates any of them missing,
// which is what lets it clean up after a partial open. The caller holds the write lock. A second
// call returns at once.
void CEPKBook::Close()
{
    if (m_state == kClosed)
        return;
    m_fontHold.reset();
    m_chapters.clear();
    m_totalChapterSize = 0;
    ClearRecordLists(m_links);
    for (EPKRecordLists& lists : m_chapterLinks)
        ClearRecordLists(lists);
    m_chapterLinks.clear();
    m_outline.reset();
    m_layout.reset();
    // The host's caches point into the document: they go before it.
    m_host.reset();
    m_settings.SetDefaultFontSink(nullptr);
    m_settings.SetCacheReset(nullptr);
    // The chapter source must last until the host is gone: the host's destructor reaches the font
    // engine through it to take its font table out.
    if (m_file != nullptr) {
        if (m_source != nullptr)
            XEKReleaseHtmlChapterSource(m_source);
        m_source = nullptr;
        m_file->Close();
        XEKReleaseBookFile(m_file);
        m_file = nullptr;
    }
    // Both were obtained through the file and are not owned here, so they are only forgotten.
    m_doc = nullptr;
    m_pages = nullptr;
    // The face was built on a reference to the package, so it goes first.
    m_packageFace.reset();
    m_package.reset();
    m_state = kClosed;
}

// Gives 0 while an open is still under way, even after the chapter objects exist, because the
// state turns to kOpen last.
int CEPKBook::GetChapterCount() { return IsOpen() ? ChapterCountValue() : 0; }

// Null for numbers outside 1 to the chapter count. It does not ask whether the book is open,
// unlike GetChapter, which callers outside the engine use.
CEPKChapter* CEPKBook::Chapter(int chapter) const
{
    if (chapter < 1 || chapter > static_cast<int>(m_chapters.size()))
        return nullptr;
    return m_chapters[static_cast<size_t>(chapter - 1)].get();
}

IEPKChapter* CEPKBook::GetChapter(int chapter) { return IsOpen() ? Chapter(chapter) : nullptr; }

EPKRecordLists* CEPKBook::ChapterLinks(int chapter)
{
    if (chapter < 1 || chapter > static_cast<int>(m_chapterLinks.size()))
        return nullptr;
    return &m_chapterLinks[static_cast<size_t>(chapter - 1)];
}

const EPKMetadataRecord* CEPKBook::GetMetadata() { return IsOpen() ? m_package->MetadataRecord() : nullptr; }

CEPKOutline* CEPKBook::GetOutlineRoot() { return IsOpen() ? m_outline.get() : nullptr; }

IXEKDoc* CEPKBook::GetDocument() { return m_doc; }

IEPKPackage* CEPKBook::GetPackage() { return IsOpen() ? m_packageFace.get() : nullptr; }

// Either output may be null if the caller does not want it. Success does not mean a cover was
// found: *cover stays null and *coverPage 0 when the package names none.
int CEPKBook::GetCover(EPKCoverImage** cover, int* coverPage)
{
    if (cover != nullptr)
        *cover = nullptr;
    if (coverPage != nullptr)
        *coverPage = 0;
    CRWLockGuard hold(m_lock, CRWLockGuard::kRead);
    if (!IsOpen())
        return EPKResult::kBookNotOpen;
    const EPKCoverCandidates& covers = m_package->CoverCandidates();
    if (coverPage != nullptr) {
        if (covers.guideCoverPage != nullptr)
            *coverPage = covers.guideCoverPage->spineIndex;
        else if (covers.manifestCoverPage != nullptr)
            *coverPage = covers.manifestCoverPage->spineIndex;
    }
    if (cover == nullptr)
        return EngineResult::kOk;
    // Tried in order of preference: metadata, manifest, guide. A candidate that is not an image,
    // or that cannot be read, gives way to the next. The caller owns the result and returns it
    // through FreeCover.
    for (const EPKManifestItem* item : {covers.metadataCover, covers.manifestCoverImage, covers.guideCoverImage}) {
        if (item == nullptr || item->mediaKind != EPKMediaKind::kImage)
            continue;
        std::unique_ptr<EPKCoverImage> image = m_package->ReadCoverImage(item->href.GetString());
        if (image) {
            *cover = image.release();
            break;
        }
    }
    return EngineResult::kOk;
}

// Clears the caller's pointer, so calling it again with the same variable does nothing.
void CEPKBook::FreeCover(EPKCoverImage** cover)
{
    if (cover == nullptr || *cover == nullptr)
        return;
    delete *cover;
    *cover = nullptr;
}

// Reads the chapter number from an internal link and needs no open book, so the number is not
// checked against the spine. After the scheme, "12#note" gives 12, "0x10" gives 16 and "010" gives
// 8; text without digits gives 0, still with kOk.
int CEPKBook::ResolveLink(const wchar_t* link, int* chapter)
{
    if (chapter != nullptr)
        *chapter = 0;
    const size_t scheme = std::wcslen(kEPKInternalScheme);
    if (link == nullptr || std::wcsncmp(link, kEPKInternalScheme, scheme) != 0)
        return kNotInternalLink;
    // Automatic base, as the C library reads it: "0x" hexadecimal, a leading
    // 0 octal; reading stops at the first character that is no digit (the
    // "#" of an anchor among them).
    const long number = std::wcstol(link + scheme, nullptr, 0);
    // The clamp matters where long has 64 bits: a plain cast would turn 4294967297 into 1.
    // Negative numbers become 0, which is no chapter.
    if (chapter != nullptr)
        *chapter = number < 0 ? 0 : (number > INT32_MAX ? INT32_MAX : static_cast<int>(number));
    return EngineResult::kOk;
}

// Without a document it answers 0.1, so conversions still work on a closed book.
float CEPKBook::GetDocumentUnit()
{
    if (m_file == nullptr || m_doc == nullptr)
        return 0.1f;
    return m_doc->GetUnit();
}

// The unit is the length of one document unit in millimetres: at 0.1, 25.4 mm become about 254
// units. A unit of zero or less leaves the value as it is instead of dividing by it.
double CEPKBook::MillimetresToUnits(double millimetres)
{
    const double unit = GetDocumentUnit();
    return unit > 0 ? millimetres / unit : millimetres;
}

// Like the other setters below, it works on a closed book as well: the settings are a member of
// the book, and a later open uses them.
int CEPKBook::SetLayoutParam(const __EKLAYOUTPARAM* param)
{
    CRWLockGuard hold(m_lock, CRWLockGuard::kWrite);
    return m_settings.SetLayoutParam(param);
}

int CEPKBook::SetFontScale(double scale, int relative)
{
    CRWLockGuard hold(m_lock, CRWLockGuard::kWrite);
    return m_settings.SetFontScale(scale, relative);
}

int CEPKBook::SetPageGeometry(int orientation, const __EK_BOX* box, const __EKMARGIN* margin)
{
    CRWLockGuard hold(m_lock, CRWLockGuard::kWrite);
    return m_settings.SetPageGeometry(orientation, box, margin);
}

int CEPKBook::SetParagraphStyle(const __EKPARAGRAPHSTYLE* style)
{
    CRWLockGuard hold(m_lock, CRWLockGuard::kWrite);
    return m_settings.SetParagraphStyle(style);
}

int CEPKBook::SetFallbackFonts(const __EKFONTFORCHARSET* fonts, unsigned count)
{
    CRWLockGuard hold(m_lock, CRWLockGuard::kWrite);
    return m_settings.SetFallbackFonts(fonts, count);
}

int CEPKBook::SetTextColor(const int* argb)
{
    CRWLockGuard hold(m_lock, CRWLockGuard::kWrite);
    return m_settings.SetTextColor(argb);
}

// Drops the laid-out pages of every chapter; with keepParsed 0 the parsed contents go too and have
// to be parsed again for the next layout.
void CEPKBook::ReleaseChapters(int keepParsed)
{
    CRWLockGuard hold(m_lock, CRWLockGuard::kWrite);
    if (!IsOpen())
        return;
    for (int n = 1; n <= ChapterCountValue(); ++n) {
        Chapter(n)->ReleaseChapterLayout();
        if (keepParsed == 0)
            m_package->ReleaseParsedChapter(n);
    }
    // The lists hold bare link pointers, so they are emptied along with the chapters. The vector
    // keeps its length, which keeps ChapterLinks valid for each chapter.
    ClearRecordLists(m_links);
    for (EPKRecordLists& lists : m_chapterLinks)
        ClearRecordLists(lists);
}

// Takes no lock itself; the caller holds the book lock. A chapter that was never started returns 1
// at once and leaves *laidOut untouched, so PrepareChapter has to come first. The null content
// tells the layout to go on from the context it kept.
int CEPKBook::ContinueLayout(int chapter, int stopPage, int itemLimit, int* laidOut)
{
    if (!m_layout->HasPageContext(chapter) && !m_layout->IsChapterLaidOut(chapter))
        return 1;
    const int result = RunLayout(nullptr, chapter, 0, stopPage, itemLimit);
    if (laidOut != nullptr)
        *laidOut = result;
    return m_layout->IsChapterLaidOut(chapter) ? 0 : 1;
}

// Starts a chapter afresh, under the caller's book lock. The page box is filled first, so it is
// valid even if parsing fails. A chapter without content succeeds with no layout, and *pageCount
// then keeps the caller's value.
int CEPKBook::PrepareChapter(int chapter, double* pageBox, int* pageCount)
{
    if (pageBox != nullptr) {
        const __EK_BOX& box = m_settings.CurrentBox();
        pageBox[0] = MillimetresToUnits(box.left);
        pageBox[1] = MillimetresToUnits(box.top);
        pageBox[2] = MillimetresToUnits(box.right);
        pageBox[3] = MillimetresToUnits(box.bottom);
    }
    const int parsed = m_package->EnsureChapterParsed(chapter);
    if (parsed != EngineResult::kOk)
        return Propagate(parsed, kChapterParse);
    const EPKChapterContent* content = m_package->ChapterContent(chapter);
    if (content == nullptr)
        return EngineResult::kOk;
    m_layout->ResetChapter(chapter, true);
    // Cleared for each pass, so the result below speaks of this chapter alone.
    m_layout->ClearTextWithoutFont();
    if (pageCount != nullptr) {
        m_layout->SetCountingMode(true);
        *pageCount = RunLayout(content, chapter, 0, 0, -1);
        // The counting pass leaves no layout behind; showing the chapter takes another call
        // without pageCount.
        m_layout->ResetChapter(chapter, true);
        m_layout->SetCountingMode(false);
    } else {
        RunLayout(content, chapter, 0, 1, -1);
    }
    // Reported after the layout has run, so the count in *pageCount is filled in even with this
    // failure.
    return m_layout->TextWithoutFont() ? kTextWithoutFont : EngineResult::kOk;
}

// Works once per open: a positive total means the sizes are known, and Close sets it back to 0. A
// chapter whose size cannot be read counts as 0 bytes and does not fail the call; only a total of
// 0 does.
int CEPKBook::ComputeChapterSizes()
{
    CRWLockGuard hold(m_lock, CRWLockGuard::kWrite);
    if (!IsOpen() || m_chapters.empty())
        return kNoChapters;
    if (m_totalChapterSize > 0)
        return EngineResult::kOk;
    int64_t total = 0;
    for (int n = 1; n <= ChapterCountValue(); ++n) {
        int64_t size = 0;
        if (m_package->GetChapterSize(n, &size) != EngineResult::kOk || size < 0)
            size = 0;
        // Each size and the total are capped separately. Chapters of 3000000000 and 100 bytes are
        // stored as 2147483647 and 100; their 64-bit sum, 2147483747, is then capped to
        // 2147483647, so the total can be less than the sum of its parts.
        size = std::min<int64_t>(size, INT32_MAX);
        Chapter(n)->SetSize(static_cast<int>(size));
        total += size;
    }
    if (total < 1)
        return kNoChapterBytes;
    m_totalChapterSize = static_cast<int>(std::min<int64_t>(total, INT32_MAX));
    return EngineResult::kOk;
}
