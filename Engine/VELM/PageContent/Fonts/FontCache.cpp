/*
 * Opens font files and in-memory font programs through FreeType, keeps the resulting faces under
 * integer keys, and selects the one that measuring and drawing work with. A request normally runs
 * from CXEKFont::Realize to SelectFace; a key without a face is opened through OpenFileFace or
 * OpenMemoryFace, which go through OpenFaces, ScanFaces and AdoptFace into m_faces, and is then
 * selected again. The charmap encoding is read while a face is opened, so it has to be set before.
 * Keys whose own font cannot be had become fallback keys, which SelectFace turns into a default
 * face by the current character. The default font records and the scans of font files are shared
 * by the whole process, under a mutex each; the rest belongs to one cache, which must be opened
 * before use and closed before its lock goes.
 */
#include "Engine/VELM/PageContent/Fonts/FontCache.h"

#include <cwchar>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include FT_BITMAP_H
#include FT_SIZES_H

#include "Engine/Base/Charset.h"
#include "Engine/Base/EngineFolders.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Render/Font/FontNameLookup.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/Render/Font/FreeTypeProcess.h"
#include "Engine/Render/Font/IFontRegistry.h"
#include "Engine/VELM/Binding/EngineStart.h"

namespace {

// The steps that can fail have separate codes, so a result from Open, FindFaceByName or
// GetFacePath tells which step gave up. Realize uses its codes only to decide whether to go on,
// and answers plain success or failure.
constexpr int kFontCacheFile = EngineResult::LocationFile::kXEKFontCache;
constexpr int kLibraryFailed = EngineResult::Location(kFontCacheFile, 175);
constexpr int kManagerFailed = EngineResult::Location(kFontCacheFile, 179);
constexpr int kSbitCacheFailed = EngineResult::Location(kFontCacheFile, 182);
constexpr int kImageCacheFailed = EngineResult::Location(kFontCacheFile, 185);
constexpr int kCMapCacheFailed = EngineResult::Location(kFontCacheFile, 188);
constexpr int kNotOpen = EngineResult::Location(kFontCacheFile, 214);
constexpr int kNoSubstitute = EngineResult::Location(kFontCacheFile, 381);
constexpr int kNoSubstituteFile = EngineResult::Location(kFontCacheFile, 382);
constexpr int kEmptyPath = EngineResult::Location(kFontCacheFile, 385);
constexpr int kNoDynamicKey = EngineResult::Location(kFontCacheFile, 404);
constexpr int kDynamicOpenFailed = EngineResult::Location(kFontCacheFile, 406);
constexpr int kNoFaceForPath = EngineResult::Location(kFontCacheFile, 432);
constexpr int kMemoryFace = EngineResult::Location(kFontCacheFile, 435);
constexpr int kRealizeNoSubstitute = EngineResult::Location(kFontCacheFile, 532);
constexpr int kRealizeNoSubstituteFile = EngineResult::Location(kFontCacheFile, 533);
constexpr int kRealizeOpenFailed = EngineResult::Location(kFontCacheFile, 535);

// A file claiming more faces is read only this far.
constexpr int kMaxFacesPerFile = 256;

// The process-wide default font records. Every cache reads them while
// XEKSetDefaultFont may write them from another document's thread.
struct DefaultRecord {
    // XEKSetDefaultFont and XEKGetDefaultFontName find a record by its charset,
    // XEKGetDefaultRecord by its key. Both stay constant; only the name is ever rewritten.
    int charset;
    int key;
    // Filled by wcscpy, which checks no length, so a writer has to make sure first that the name
    // and its terminator fit.
    wchar_t name[CXEKFontCache::kDefaultNameCapacity];
};
std::mutex g_defaultsLock;
DefaultRecord g_defaults[3] = {
    {0, CXEKFontCache::kAnsiDefaultKey, L"Arial"},
    {134, CXEKFontCache::kGbDefaultKey, L"SimSun"},
    {136, CXEKFontCache::kBig5DefaultKey, L"MingLiu"},
};
// Grows with every change of a record's name.
uint64_t g_defaultsGeneration = 1;

// Takes g_defaultsLock itself, and a std::mutex is not recursive: calling this with the lock
// already held would deadlock.
uint64_t DefaultsGeneration()
{
    std::lock_guard<std::mutex> hold(g_defaultsLock);
    return g_defaultsGeneration;
}

bool IsDefaultKey(int key)
{
    return key == CXEKFontCache::kAnsiDefaultKey || key == CXEKFontCache::kGbDefaultKey ||
           key == CXEKFontCache::kBig5DefaultKey;
}

// The caller holds g_defaultsLock for as long as it uses the result. The pointer itself stays
// valid, as it leads into a static array, but the name behind it may change once the lock is
// released.
DefaultRecord* RecordOfCharset(int charset)
{
    for (DefaultRecord& record : g_defaults) {
        if (record.charset == charset)
            return &record;
    }
    return nullptr;
}

// Compares without regard to case. A string without a buffer equals only another one without a
// buffer, so the null test must come before wcscasecmp, which cannot take a null.
bool NoCaseEqual(const CWideString& a, const CWideString& b)
{
    const wchar_t* x = a.GetString();
    const wchar_t* y = b.GetString();
    if (x == nullptr || y == nullptr)
        return x == y;
    return wcscasecmp(x, y) == 0;
}

// An empty result stands for a path that could not be converted; OpenFileFace refuses it before
// FreeType sees it. The unique_ptr frees the converted array after it has been copied.
std::string NarrowPath(const CWideString& path)
{
    std::unique_ptr<char[]> narrow(WideToNarrowPath(path.GetString(), kCodePageLocale));
    return narrow ? std::string(narrow.get()) : std::string();
}

} // namespace

// Starts from the first record and replaces it on a match, so an unknown key still yields a usable
// name and the ANSI key. The return value is what tells the two cases apart: true only when the
// key asked for is the key delivered.
bool XEKGetDefaultRecord(int key, int* recordKey, CWideString& name)
{
    std::lock_guard<std::mutex> hold(g_defaultsLock);
    const DefaultRecord* record = &g_defaults[0];
    for (const DefaultRecord& r : g_defaults) {
        if (r.key == key)
            record = &r;
    }
    *recordKey = record->key;
    name = record->name;
    return record->key == key;
}

// The generation rises even when the names were already these, which makes each cache try its
// failed defaults again at its next lookup of an unopened default key. Faces already open under
// the default keys are not touched here.
void XEKResetDefaultFonts()
{
    std::lock_guard<std::mutex> hold(g_defaultsLock);
    std::wcscpy(g_defaults[0].name, L"Arial");
    std::wcscpy(g_defaults[1].name, L"SimSun");
    std::wcscpy(g_defaults[2].name, L"MingLiu");
    ++g_defaultsGeneration;
}

CXEKFontCache::CXEKFontCache()
{
    CRWLock::Create(&m_lock);
    FT_Bitmap_Init(&m_conversion);
}

CXEKFontCache::~CXEKFontCache()
{
    // Close takes m_lock for writing, so the lock can be destroyed only afterwards.
    Close();
    CRWLock::Destroy(&m_lock);
}

CXEKFontCache* CXEKFontCache::Create() { return new (std::nothrow) CXEKFontCache(); }

IFontRegistry* CXEKFontCache::GetRegistry() const
{
    return m_registry != nullptr ? m_registry : static_cast<IFontRegistry*>(XEKGetFontRegistry());
}

// Calling it on an open cache changes nothing and succeeds. m_library is set only once every part
// of FreeType has started, and serves as the mark of an open cache: Close and the two face-opening
// methods test it.
int CXEKFontCache::Open()
{
    CRWLockGuard hold(m_lock, CRWLockGuard::kWrite);
    if (m_library != nullptr)
        return EngineResult::kOk;
    int result = EngineResult::kOk;
    switch (m_core.StartFreeType()) {
    case CFontCache::kStarted:
        break;
    case CFontCache::kNoLibrary:
        result = kLibraryFailed;
        break;
    case CFontCache::kNoManager:
        result = kManagerFailed;
        break;
    case CFontCache::kNoSmallBitmapCache:
        result = kSbitCacheFailed;
        break;
    case CFontCache::kNoImageCache:
        result = kImageCacheFailed;
        break;
    default:
        result = kCMapCacheFailed;
        break;
    }
    if (result != EngineResult::kOk) {
        // Gives back what StartFreeType had set up before the failing step. The members below are
        // still null, so the cache counts as closed and Open can be called again.
        m_core.ReleaseFaces();
        return result;
    }
    m_library = m_core.Library();
    m_manager = m_core.Manager();
    m_sbitCache = m_core.SmallBitmapCache();
    m_imageCache = m_core.ImageCache();
    m_cmapCache = m_core.CharmapCache();
    FT_Bitmap_Init(&m_conversion);
    m_conversionReady = true;
    m_scaler = FTC_ScalerRec{};
    m_scaler.pixel = 1;
    m_lcdAvailable = CFreeTypeProcess::Get(nullptr).LcdAvailable();
    m_charmapEncoding = FT_ENCODING_UNICODE;
    m_hinting = true;
    m_antialias = true;
    m_embeddedBitmaps = false;
    m_autohintAllowed = true;
    m_forceAutohint = false;
    m_lcdMode = 0;
    return EngineResult::kOk;
}

int CXEKFontCache::Close()
{
    CRWLockGuard hold(m_lock, CRWLockGuard::kWrite);
    if (m_library == nullptr)
        return kNotOpen;
    // The manager is the process's: this document's faces leave it.
    while (!m_faces.empty()) {
        // The entry leaves the map before it is freed, so the map holds no dangling pointer
        // meanwhile. This loop must run while m_manager is still set, because FreeEntry uses it to
        // make the shared manager forget the entry's address; after ReleaseFaces that would be too
        // late.
        std::unique_ptr<XEKFaceEntry> entry = std::move(m_faces.begin()->second);
        m_faces.erase(m_faces.begin());
        FreeEntry(std::move(entry));
    }
    ClearMemo();
    m_currentEntry = nullptr;
    m_currentKey = -1;
    m_failedDefaults.clear();
    if (m_conversionReady)
        FT_Bitmap_Done(m_library, &m_conversion);
    m_conversionReady = false;
    m_core.ReleaseFaces();
    m_manager = nullptr;
    m_sbitCache = nullptr;
    m_imageCache = nullptr;
    m_cmapCache = nullptr;
    m_library = nullptr;
    return EngineResult::kOk;
}

void CXEKFontCache::PassContextValue(const wchar_t* workingDirectory)
{
    m_workingDirectory = workingDirectory != nullptr ? workingDirectory : L"";
    // The EU table is an engine resource: read from the one root the started
    // engines share, the file's own folder only for a book opened without a
    // start (tests, tools that open a single file).
    const wchar_t* engineRoot = EngineResourceRoot();
    m_codeConverter.SetResourceRoot(engineRoot != nullptr ? engineRoot : workingDirectory);
}

FT_Error XEKFaceEntry::OpenFace(FT_Library library, FT_Face* face) const
{
    return CXEKFontCache::OpenEntryFace(library, *this, faceIndex, face);
}

// The index is passed apart from the entry's own, because ScanFaces walks through a file with one
// source entry. FT_New_Memory_Face does not copy the program, so its bytes must outlive the face.
// The caller receives the face and has to release it, or let the cache manager do so.
FT_Error CXEKFontCache::OpenEntryFace(FT_Library library, const XEKFaceEntry& entry, long index, FT_Face* face)
{
    if (entry.fromFile)
        return FT_New_Face(library, entry.narrowPath.c_str(), index, face);
    return FT_New_Memory_Face(library, entry.programData, entry.programSize, index, face);
}

const XEKFaceEntry* CXEKFontCache::FindFace(int key) const
{
    auto it = m_faces.find(key);
    return it != m_faces.end() ? it->second.get() : nullptr;
}

// Takes ownership and destroys the entry on return. Callers move it out of m_faces first. When it
// is the selected entry the selection is cleared, so after a face is replaced or removed its key
// has to go through SelectFace again before drawing.
void CXEKFontCache::FreeEntry(std::unique_ptr<XEKFaceEntry> entry)
{
    if (!entry)
        return;
    // The cache manager keys faces, sizes and glyphs by the entry's address:
    // they go before the address can be reused by a new entry.
    if (m_manager != nullptr) {
        CFreeTypeHold hold;
        FTC_Manager_RemoveFaceID(m_manager, entry.get());
    }
    ClearMemo();
    if (m_currentEntry == entry.get()) {
        m_currentEntry = nullptr;
        m_currentKey = -1;
    }
}

// The entry keeps the data and codeMap pointers without copying, so both must stay alive until the
// face under this key is removed or replaced. Realize passes programs held by the font's record or
// by the cluster. The name also serves as the name for the tricky test, since a memory program may
// report no family.
int CXEKFontCache::OpenMemoryFace(int key, const wchar_t* name, const uint8_t* data, int size,
                                  const XEKCodeMapView* codeMap)
{
    if (data == nullptr || size <= 0 || m_library == nullptr)
        return EngineResult::kInvalidArgument;
    XEKFaceEntry source;
    source.name = name != nullptr ? name : L"";
    source.programData = data;
    source.programSize = size;
    source.codeMap = codeMap;
    return OpenFaces(key, name, name, source);
}

// The name takes part in choosing among several faces; requestName is only stored and used for the
// tricky test, and may be null. The path is narrowed here because FreeType opens files by narrow
// path.
int CXEKFontCache::OpenFileFace(int key, const wchar_t* name, const wchar_t* requestName, const wchar_t* path)
{
    if (path == nullptr || *path == 0 || m_library == nullptr)
        return EngineResult::kInvalidArgument;
    XEKFaceEntry source;
    source.filePath = path;
    source.narrowPath = NarrowPath(source.filePath);
    if (source.narrowPath.empty())
        return EngineResult::kFailed;
    source.fromFile = true;
    // Read before any scan is looked up: the identity is what tells a file replaced under the same
    // path from the one scanned earlier.
    source.fileIdentity.Read(source.narrowPath.c_str());
    source.requestName = requestName != nullptr ? requestName : L"";
    return OpenFaces(key, name, requestName, source);
}

// What one scan remembers of a face. It holds plain values and no FreeType handle, so a result can
// be copied and reused by another document's cache after the face itself is closed.
struct XEKScannedFace {
    int faceIndex = 0;
    int charmapIndex = 0;
    double emUnits = 1000;
    // Ascender, descender, height and largest advance width, in that order and in the font's own
    // units; emUnits is needed to scale them.
    double faceMetrics[4] = {};
    bool freeTypeTricky = false;
    bool hasFamily = false;
    CWideString family;
    CWideString fullName; // family and style
};

namespace {

// The scans of font files, kept for the process: every book's open sets its
// default fonts, and opening each face of a large collection again to read
// the same names and metrics cost about half a millisecond a font. A file
// is known by its path and identity (one replaced is scanned again) and the
// charmap asked for.
struct FileScan {
    std::string path;
    FontFileIdentity identity;
    FT_Encoding encoding = FT_ENCODING_NONE;
    bool charmapRefused = false; // a face had no such charmap: the open fails
    std::vector<XEKScannedFace> faces;
};

constexpr size_t kFileScansKept = 32;

std::mutex g_fileScansLock;
std::vector<FileScan> g_fileScans;

// The scan is copied out under the lock rather than returned by pointer, because another thread
// may overwrite or erase the kept one as soon as the lock is released.
bool FindFileScan(const XEKFaceEntry& source, FT_Encoding encoding, FileScan* out)
{
    std::lock_guard<std::mutex> hold(g_fileScansLock);
    for (const FileScan& scan : g_fileScans) {
        if (scan.encoding == encoding && scan.identity == source.fileIdentity && scan.path == source.narrowPath) {
            *out = scan;
            return true;
        }
    }
    return false;
}

// Compares path and encoding but not identity: the new scan of a replaced file overwrites the
// outdated one instead of standing beside it.
void KeepFileScan(const FileScan& scan)
{
    std::lock_guard<std::mutex> hold(g_fileScansLock);
    for (FileScan& kept : g_fileScans) {
        if (kept.encoding == scan.encoding && kept.path == scan.path) {
            kept = scan;
            return;
        }
    }
    // The front of the vector is the scan added first, whether or not it was used lately. With 32
    // kept, a scan for a further path or encoding drops that one, and its file is simply scanned
    // again when next needed.
    if (g_fileScans.size() >= kFileScansKept)
        g_fileScans.erase(g_fileScans.begin());
    g_fileScans.push_back(scan);
}

} // namespace

// Tricky faces are those whose outlines come out right only when their own hinting program runs.
// FreeType recognises them itself in most cases; the name list serves faces that report no family,
// as a stripped embedded program may. The test looks for a part of the name and minds case, so
// "ABCDEF+MingLiU" counts as tricky when the face has no family name.
bool CXEKFontCache::IsTricky(bool freeTypeTricky, bool hasFamily, const wchar_t* requestName)
{
    if (freeTypeTricky)
        return true;
    if (hasFamily || requestName == nullptr)
        return false;
    static const wchar_t* const kNames[] = {
        L"DFKaiSho-SB", L"DFKaiShu", L"DFKai-SB",           L"HuaTianSongTi?",     L"MingLiU",
        L"PMingLiU",    L"MingLi43", L"\u7D30\u660E\u9AD4", L"\u707F\uE80B\u7830",
    };
    for (const wchar_t* name : kNames) {
        if (std::wcsstr(requestName, name) != nullptr)
            return true;
    }
    return false;
}

// Returns false only when a file face lacks the charmap asked for. Faces that do not open are
// skipped, so true with an empty list is possible; AdoptFace then reports the failure.
bool CXEKFontCache::ScanFaces(const XEKFaceEntry& source, std::vector<XEKScannedFace>& faces) const
{
    // The real number of faces is known only once face 0 is open. A collection of 4 raises the
    // count from 1 to 4 in the first pass; when face 0 does not open the count stays 1 and the
    // loop ends with nothing found. A file with 300 faces is read up to index 255.
    long count = 1;
    for (long i = 0; i < count && i < kMaxFacesPerFile; ++i) {
        // Taken anew for each face, so other threads get their turn at FreeType between the faces
        // of a large collection.
        CFreeTypeHold hold;
        FT_Face face = nullptr;
        if (OpenEntryFace(m_library, source, i, &face) != 0)
            continue;
        if (i == 0)
            count = face->num_faces;
        // The order of the tests matters: fromFile comes last so that the charmap is selected for
        // memory faces too, and only its refusal is ignored there. A source with a code map skips
        // the selection, as its glyphs come from the map's own pairs, and FT_ENCODING_NONE leaves
        // the charmap FreeType chose.
        if (source.codeMap == nullptr && m_charmapEncoding != FT_ENCODING_NONE &&
            FT_Select_Charmap(face, m_charmapEncoding) != 0 && source.fromFile) {
            FT_Done_Face(face);
            return false;
        }
        XEKScannedFace& scanned = faces.emplace_back();
        scanned.faceIndex = int(i);
        scanned.charmapIndex = face->charmap != nullptr ? FT_Get_Charmap_Index(face->charmap) : 0;
        scanned.emUnits = FaceEmUnits(face);
        scanned.faceMetrics[0] = face->ascender;
        scanned.faceMetrics[1] = face->descender;
        scanned.faceMetrics[2] = face->height;
        scanned.faceMetrics[3] = face->max_advance_width;
        scanned.freeTypeTricky = FT_IS_TRICKY(face);
        scanned.hasFamily = face->family_name != nullptr;
        scanned.family = CWideString(face->family_name != nullptr ? face->family_name : "", kCodePageUTF8);
        scanned.fullName = scanned.family;
        // Family and style joined by a space, "Arial" and "Bold" giving "Arial Bold". OpenFaces
        // compares this with the requested name to tell faces of one family apart.
        if (face->style_name != nullptr && *face->style_name != 0)
            scanned.fullName += CWideString(L" ") + CWideString(face->style_name, kCodePageUTF8);
        FT_Done_Face(face);
    }
    return true;
}

// Every face of the source's program or file becomes an entry; one of them
// is kept under the key. A file face whose charmap cannot be selected fails
// the open, a memory face keeps the charmap it has; a memory face is named
// as asked, a file face by the registry's name of its family.
int CXEKFontCache::OpenFaces(int key, const wchar_t* name, const wchar_t* trickyName, const XEKFaceEntry& source)
{
    IFontRegistry* registry = source.fromFile ? GetRegistry() : nullptr;
    FileScan scan;
    // Only files with a known identity go through the shared scans; a memory program has no path
    // to be found by, and a file without an identity could be replaced unnoticed.
    const bool memo = source.fromFile && source.codeMap == nullptr && source.fileIdentity.Known();
    if (!memo || !FindFileScan(source, m_charmapEncoding, &scan)) {
        try {
            // A refused charmap is kept like any other scan, so later opens of the same unchanged
            // file with this encoding fail at once without going through FreeType.
            scan.charmapRefused = !ScanFaces(source, scan.faces);
            if (memo) {
                scan.path = source.narrowPath;
                scan.identity = source.fileIdentity;
                scan.encoding = m_charmapEncoding;
                KeepFileScan(scan);
            }
        } catch (const std::bad_alloc&) {
            return EngineResult::kOutOfMemory;
        }
    }
    if (scan.charmapRefused)
        return EngineResult::kFailed;
    std::vector<std::unique_ptr<XEKFaceEntry>> entries;
    // Family and style of each face, as a collection's faces are told apart
    // when they share one family.
    std::vector<CWideString> fullNames;
    // The family names each face reports, resolved in the registry once the
    // FreeType lock is given back.
    std::vector<CWideString> families;
    for (const XEKScannedFace& scanned : scan.faces) {
        auto entry = std::unique_ptr<XEKFaceEntry>(new (std::nothrow) XEKFaceEntry());
        if (!entry)
            return EngineResult::kOutOfMemory;
        entry->name = source.name;
        entry->requestName = source.requestName;
        entry->fromFile = source.fromFile;
        entry->filePath = source.filePath;
        entry->narrowPath = source.narrowPath;
        entry->fileIdentity = source.fileIdentity;
        entry->programData = source.programData;
        entry->programSize = source.programSize;
        entry->codeMap = source.codeMap;
        entry->faceIndex = scanned.faceIndex;
        entry->charmapIndex = scanned.charmapIndex;
        entry->emUnits = scanned.emUnits;
        for (int m = 0; m < 4; ++m)
            entry->faceMetrics[m] = scanned.faceMetrics[m];
        // Worked out for every open and not kept with the scan, because it depends on the name of
        // this request as well as on the face.
        entry->tricky = IsTricky(scanned.freeTypeTricky, scanned.hasFamily, trickyName);
        entries.push_back(std::move(entry));
        fullNames.push_back(scanned.fullName);
        families.push_back(scanned.family);
    }
    // Resolving a family would list the system's fonts while they still
    // wait: the names are resolved when a lookup by name first needs them,
    // and a book of embedded fonts never lists them for its default fonts.
    const bool resolveLater = registry != nullptr && registry->IsSourcePending() != 0;
    // Memory faces keep the name they were given. A file face takes the registry's name when there
    // is one and its own family name otherwise. Without a family there is nothing to resolve
    // later, so such an entry is not marked.
    for (size_t j = 0; source.fromFile && j < entries.size(); ++j) {
        const CWideString& family = families[j];
        CWideString registered;
        if (resolveLater) {
            entries[j]->name = family;
            entries[j]->nameUnresolved = !family.IsEmpty();
        } else if (registry != nullptr && !family.IsEmpty() &&
                   registry->ResolveFamilyName(family.GetString(), registered) && !registered.IsEmpty())
            entries[j]->name = registered;
        else
            entries[j]->name = family;
    }
    // Faces of one family that differ in style only ("Pair Narrow", "Pair
    // Wide") all answer to the family: a request by the full name of a later
    // face would otherwise get the first one, which measures and draws other
    // glyphs than the font asked for.
    if (name != nullptr && *name != 0) {
        // Take a file with "Pair Narrow" and "Pair Wide", both entries named "Pair", and a request
        // for "Pair Wide". At j = 1 the full name matches and the two entries change places.
        // AdoptFace then takes index 0, either as the first entry named "Pair" or because no name
        // matched, and so gets the wide face. Starting at 1 is enough, since entry 0 is already
        // the preferred one.
        for (size_t j = 1; j < entries.size() && j < fullNames.size(); ++j) {
            if (NoCaseEqual(fullNames[j], CWideString(name)) && !NoCaseEqual(entries[0]->name, CWideString(name))) {
                std::swap(entries[0], entries[j]);
                break;
            }
        }
    }
    return AdoptFace(key, name, entries);
}

// The reference is to the entry's own name and is good only as long as the entry lives.
// FindFaceByName goes through here, which is where names left open by OpenFaces get resolved.
const CWideString& CXEKFontCache::ResolvedName(XEKFaceEntry& entry)
{
    if (!entry.nameUnresolved)
        return entry.name;
    // Cleared before the attempt, so a family the registry does not know is asked for once and
    // then keeps the name from its file.
    entry.nameUnresolved = false;
    CWideString registered;
    IFontRegistry* registry = GetRegistry();
    if (registry != nullptr && registry->ResolveFamilyName(entry.name.GetString(), registered) && !registered.IsEmpty())
        entry.name = registered;
    return entry.name;
}

// Chooses one face and empties the caller's vector. The name is first resolved by the registry,
// since entries usually carry registry names; without a match the first entry is taken, which is
// why OpenFaces moves the better face to the front.
int CXEKFontCache::AdoptFace(int key, const wchar_t* name, std::vector<std::unique_ptr<XEKFaceEntry>>& entries)
{
    if (entries.empty())
        return EngineResult::kFailed;
    size_t pick = 0;
    if (entries.size() > 1 && name != nullptr) {
        CWideString wanted;
        IFontRegistry* registry = GetRegistry();
        if (registry == nullptr || !registry->ResolveFamilyName(name, wanted) || wanted.IsEmpty())
            wanted = name;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (NoCaseEqual(entries[i]->name, wanted)) {
                pick = i;
                break;
            }
        }
    }
    std::unique_ptr<XEKFaceEntry> entry = std::move(entries[pick]);
    // The faces not chosen can go without FreeEntry, because their addresses were not yet given to
    // the cache manager.
    entries.clear();
    entry->key = key;
    // Records the encoding in force during the open. A caller that sets m_charmapEncoding only
    // afterwards would leave the entry with the wrong mark.
    entry->symbolCharmap = m_charmapEncoding == FT_ENCODING_MS_SYMBOL;
    entry->needsEUConversion = XEKIsEUEncoding(name) != 0;
    auto it = m_faces.find(key);
    if (it == m_faces.end()) {
        m_faces.emplace(key, std::move(entry));
    } else {
        // The new entry is in place before the old one is freed. Both exist at that moment, so
        // they cannot share an address, and removing the old address from the manager does not
        // touch the new face.
        std::unique_ptr<XEKFaceEntry> old = std::move(it->second);
        it->second = std::move(entry);
        FreeEntry(std::move(old));
    }
    return EngineResult::kOk;
}

// The face is stored under the key of the record found, not under the argument; the two agree
// because SelectFace calls this for default keys only. When the record's font has no file or does
// not open, the registry's default file for charset 134 is tried for any of the three keys, still
// under the record's name.
int CXEKFontCache::OpenDefaultFace(int key)
{
    int recordKey = kAnsiDefaultKey;
    CWideString name;
    XEKGetDefaultRecord(key, &recordKey, name);
    m_charmapEncoding = FT_ENCODING_UNICODE;
    IFontRegistry* registry = GetRegistry();
    if (registry == nullptr)
        return EngineResult::kFailed;
    FontFileOfName found;
    if (FindFontFileOfName(registry, name.GetString(), 0, 0, kByName, &found) != kLookupNone &&
        OpenFileFace(recordKey, name.GetString(), nullptr, found.path.GetString()) == EngineResult::kOk)
        return EngineResult::kOk;
    const wchar_t* fallback = registry->GetDefaultFontFile(134);
    if (fallback != nullptr && *fallback != 0)
        return OpenFileFace(recordKey, name.GetString(), nullptr, fallback);
    return EngineResult::kFailed;
}

// Makes the face of a key current and answers 1, or 0 when there is none. It opens default faces
// on demand but no others: fonts are opened by Realize or FindFaceByName, which then come back
// here.
int CXEKFontCache::SelectFace(int key)
{
    if (m_manager == nullptr)
        return 0;
    if (key == m_currentKey && m_currentEntry != nullptr)
        return 1;
    if (m_fallbackKeys.count(key) != 0) {
        // A fallback key has no face of its own; the character decides. With 'A' (65) the ANSI
        // default is selected, with U+4E2D (20013) the GB default. Since m_currentChar may differ
        // from one call to the next, m_currentChar has to be set before the key is selected.
        key = m_currentChar < 128 ? kAnsiDefaultKey : kGbDefaultKey;
        if (key == m_currentKey && m_currentEntry != nullptr)
            return 1;
    }
    auto it = m_faces.find(key);
    if (it == m_faces.end() && IsDefaultKey(key)) {
        // A default that did not open stays unopened until the records
        // change: a book whose text all falls back would otherwise look for
        // the file and fail again for every character.
        const uint64_t generation = DefaultsGeneration();
        if (generation != m_failedDefaultsGeneration) {
            m_failedDefaults.clear();
            m_failedDefaultsGeneration = generation;
        }
        if (m_failedDefaults.count(key) == 0 && OpenDefaultFace(key) != EngineResult::kOk)
            m_failedDefaults.insert(key);
        it = m_faces.find(key);
    }
    // A key without a face leaves the earlier selection as it was, while a face that fails to open
    // further down clears it. Callers therefore go by the result and not by m_currentEntry alone.
    if (it == m_faces.end())
        return 0;
    XEKFaceEntry* entry = it->second.get();
    m_currentEntry = entry;
    // The entry's address is the face's identity in the cache manager, so an entry must not move
    // or be freed while the manager still knows it.
    m_scaler.face_id = entry;
    // A face that does not open is no selection; the face and size found
    // are not kept, each operation looks them up again.
    FT_Size size = nullptr;
    {
        CFreeTypeHold hold;
        if (FTC_Manager_LookupSize(m_manager, &m_scaler, &size) != 0)
            size = nullptr;
    }
    if (size == nullptr) {
        m_currentEntry = nullptr;
        m_currentKey = -1;
        return 0;
    }
    // For a fallback key this is the default key that replaced it, so the first test of the next
    // call misses and the second one, after the replacement, finds the face already selected.
    m_currentKey = key;
    return 1;
}

// The face belongs to the cache manager: callers must not free it, nor keep it across later
// manager calls that may flush it. Null means no selection or a face that no longer opens.
FT_Face CXEKFontCache::LookupCurrentFace() const
{
    FT_Face face = nullptr;
    if (m_currentEntry == nullptr || m_manager == nullptr ||
        FTC_Manager_LookupFace(m_manager, m_currentEntry, &face) != 0)
        return nullptr;
    // Another document's lookups may have flushed the last size the manager
    // made for this face, which leaves the face without an active size, and
    // FreeType refuses to load any glyph, unscaled ones included, from such
    // a face. A size of the face's own (freed with the face) fills the gap.
    if (face->size == nullptr) {
        FT_Size size = nullptr;
        // FT_New_Size only creates the size; the face uses it after FT_Activate_Size.
        if (FT_New_Size(face, &size) != 0 || FT_Activate_Size(size) != 0)
            return nullptr;
    }
    return face;
}

void CXEKFontCache::RegisterFont(CXEKFont* font)
{
    if (font == nullptr)
        return;
    CRWLockGuard hold(m_lock, CRWLockGuard::kWrite);
    // The map does not own the font, which has to be taken out with RemoveFont before it is
    // destroyed. emplace keeps an existing entry, so of two fonts with one ID the first registered
    // stays.
    m_fonts.emplace(font->id, font);
}

void CXEKFontCache::RemoveFont(CXEKFont* font)
{
    if (font == nullptr)
        return;
    CRWLockGuard hold(m_lock, CRWLockGuard::kWrite);
    auto it = m_fonts.find(font->id);
    // The pointer is compared as well as the ID, so removing a second font with the same ID does
    // not unregister the first.
    if (it != m_fonts.end() && it->second == font)
        m_fonts.erase(it);
    auto face = m_faces.find(font->id);
    if (face != m_faces.end()) {
        std::unique_ptr<XEKFaceEntry> entry = std::move(face->second);
        m_faces.erase(face);
        FreeEntry(std::move(entry));
    }
    // Without this a font registered later under the same ID would be drawn with the defaults, as
    // Realize does not look for the file of a fallback key.
    m_fallbackKeys.erase(font->id);
    if (m_currentKey == font->id)
        m_currentKey = -1;
}

CXEKFont* CXEKFontCache::FindFont(int key) const
{
    auto it = m_fonts.find(key);
    return it != m_fonts.end() ? it->second : nullptr;
}

// Finds or makes a key for a font known only by name. It tries, in turn, an open face of that
// name, a name that fell back before, an open face of the same file, a newly opened file, and last
// a fallback key. On success style is lowered to what the lookup left of it; on the fallback paths
// it stays as asked.
int CXEKFontCache::FindFaceByName(const wchar_t* name, int* style, int* key)
{
    if (style == nullptr || key == nullptr)
        return EngineResult::kInvalidArgument;
    IFontRegistry* registry = GetRegistry();
    const int asked = *style;
    int lowered = asked;
    CWideString registered;
    if (name != nullptr && registry != nullptr && registry->ResolveFamilyStyle(name, &lowered, registered)) {
        for (const auto& [faceKey, entry] : m_faces) {
            if (faceKey < -1 && NoCaseEqual(ResolvedName(*entry), registered)) {
                *key = faceKey;
                *style = lowered;
                return EngineResult::kOk;
            }
        }
    }
    // ResolveFamilyStyle may have changed the value although no face matched, so the search by
    // file starts from the style asked for.
    lowered = asked;
    int result = EngineResult::kFailed;
    if (name != nullptr && *name != 0 && registry != nullptr) {
        // A name that found no face before draws with the defaults again,
        // under the key it was given then.
        auto known = m_fallbackNames.find(CWideString(name));
        if (known != m_fallbackNames.end()) {
            *key = known->second;
            m_charmapEncoding = FT_ENCODING_UNICODE;
            return EngineResult::kOk;
        }
        FontFileOfName found;
        result = EngineResult::kOk;
        if (FindFontFileOfName(registry, name, kLookupSubstitution, asked, kByName, &found) == kLookupNone)
            result = found.name.IsEmpty() ? kNoSubstitute : kNoSubstituteFile;
        const CWideString& path = found.path;
        lowered = found.style;
        if (result == EngineResult::kOk && path.IsEmpty())
            result = kEmptyPath;
        if (result == EngineResult::kOk) {
            for (const auto& [faceKey, entry] : m_faces) {
                // Several names can lead to one file, for instance through substitution. Its open
                // face is reused, which saves a dynamic key and a second open.
                if (faceKey < -1 && entry->fromFile && entry->filePath == path) {
                    *key = faceKey;
                    *style = lowered;
                    return EngineResult::kOk;
                }
            }
            if (m_nextDynamicKey >= 0) {
                result = kNoDynamicKey;
            } else {
                m_charmapEncoding = FT_ENCODING_UNICODE;
                // The key is used up only when the open succeeds. After a failure the same key is
                // still free and becomes the fallback key below.
                if (OpenFileFace(m_nextDynamicKey, name, nullptr, path.GetString()) != EngineResult::kOk) {
                    result = kDynamicOpenFailed;
                } else {
                    *key = m_nextDynamicKey++;
                    *style = lowered;
                    return EngineResult::kOk;
                }
            }
        }
    }
    // Dynamic keys are negative and count upwards: were the next one -5, this name would get -5
    // and the following one -4, until 0 ends the supply. While keys remain, a font that was not
    // found still counts as success, because SelectFace draws a fallback key with the default
    // faces. The error gathered above is reported only when no key is left.
    if (m_nextDynamicKey < 0) {
        m_charmapEncoding = FT_ENCODING_UNICODE;
        *key = m_nextDynamicKey++;
        m_fallbackKeys.insert(*key);
        // Remembered so that the same name gets the same key next time, instead of another search
        // and another key. A missing name cannot be remembered and takes a new key on each call.
        if (name != nullptr && *name != 0)
            m_fallbackNames.emplace(CWideString(name), *key);
        return EngineResult::kOk;
    }
    return result == EngineResult::kFailed ? kNoDynamicKey : result;
}

// Selects the request's face as a side effect. For a fallback key the path is that of the default
// face chosen for the current character. An embedded program has no file and gets a code of its
// own.
int CXEKFontCache::GetFacePath(const XEKFontRequest& request, CWideString& path, int* faceIndex)
{
    if (!SelectFace(request.key) || m_currentEntry == nullptr)
        return kNoFaceForPath;
    if (!m_currentEntry->fromFile)
        return kMemoryFace;
    path = m_currentEntry->filePath;
    if (faceIndex != nullptr)
        *faceIndex = m_currentEntry->faceIndex;
    return EngineResult::kOk;
}

uint64_t XEKDefaultFontsGeneration() { return DefaultsGeneration(); }

// Answers 1 when the font was found and opened, else 0. The shared record changes only after the
// face has opened, so a name that fails leaves the old default standing. The face is opened in the
// given cache alone; others learn of the new name through the record.
int XEKSetDefaultFont(CXEKFontCache* cache, const wchar_t* name, int charset)
{
    if (cache == nullptr || name == nullptr || *name == 0)
        return 0;
    // The record holds 259 characters and its terminator: a longer name is
    // refused rather than cut to another font's name.
    if (std::wcslen(name) >= size_t(CXEKFontCache::kDefaultNameCapacity))
        return 0;
    int recordKey = 0;
    {
        std::lock_guard<std::mutex> hold(g_defaultsLock);
        const DefaultRecord* record = RecordOfCharset(charset);
        if (record == nullptr)
            return 0;
        // Only the key is carried out of the locked block. The registry search and the opening of
        // the file run without the lock, so other threads can read the defaults meanwhile.
        recordKey = record->key;
    }
    IFontRegistry* registry = cache->GetRegistry();
    if (registry == nullptr)
        return 0;
    cache->SetCharmapEncoding(FT_ENCODING_UNICODE);
    FontFileOfName found;
    if (FindFontFileOfName(registry, name, 0, 0, kByName, &found) == kLookupNone ||
        cache->OpenFileFace(recordKey, name, name, found.path.GetString()) != EngineResult::kOk)
        return 0;
    {
        std::lock_guard<std::mutex> hold(g_defaultsLock);
        DefaultRecord* record = RecordOfCharset(charset);
        // The generation rises only for a real change of name; setting the same font again does
        // not make the caches retry defaults that failed.
        if (std::wcscmp(record->name, name) != 0) {
            std::wcscpy(record->name, name);
            ++g_defaultsGeneration;
        }
    }
    cache->SelectFace(-1);
    return 1;
}

CWideString XEKGetDefaultFontName(CXEKFontCache* cache, int charset)
{
    {
        std::lock_guard<std::mutex> hold(g_defaultsLock);
        // The name is copied while the lock is held. A charset without a record is left to the
        // registry, and an empty string is returned when that has no name either.
        if (const DefaultRecord* record = RecordOfCharset(charset))
            return CWideString(record->name);
    }
    IFontRegistry* registry = cache != nullptr ? cache->GetRegistry() : XEKGetFontRegistry();
    const wchar_t* name = registry != nullptr ? registry->GetDefaultFontName(charset) : nullptr;
    return CWideString(name != nullptr ? name : L"");
}

// Realising a font: its own face when it has one that opens, else the
// default faces under a fallback key.
int CXEKFont::Realize(CXEKFontCache* cache, XEKFontRequest* request)
{
    if (cache == nullptr || request == nullptr)
        return EngineResult::kFailed;
    if (cache->SelectFace(request->key)) {
        // Bits the face supplies itself are removed, so that they are not simulated on top of it.
        request->style &= ~cache->m_currentEntry->nativeStyle;
        return EngineResult::kOk;
    }
    // A font whose own face failed already falls back for good, as it does
    // when a default face answers; without defaults, looking for its file
    // again for every run of text would only fail again.
    CXEKFont* font = cache->IsFallbackKey(request->key) ? nullptr : cache->FindFont(request->key);
    if (font != nullptr) {
        // Indexed by the request's encoding, 0 for symbol and 1, the default, for Unicode. Any
        // value outside 0 to 4 becomes FT_ENCODING_NONE, with which ScanFaces selects no charmap.
        // This has to be set before the face is opened.
        static constexpr FT_Encoding kCharmaps[] = {FT_ENCODING_MS_SYMBOL, FT_ENCODING_UNICODE, FT_ENCODING_SJIS,
                                                    FT_ENCODING_GB2312, FT_ENCODING_BIG5};
        cache->m_charmapEncoding =
            request->encoding >= 0 && request->encoding <= 4 ? kCharmaps[request->encoding] : FT_ENCODING_NONE;
        if (font->embeddedFont != nullptr) {
            XEKFontNameRecord* record = font->embeddedFont;
            int opened = EngineResult::kFailed;
            // A part named directly goes before a cluster entry. In both cases the bytes stay with
            // their owner, the font's record or the cluster, as the memory face only points to
            // them.
            if (!record->fontFile.IsEmpty()) {
                const uint8_t* data = nullptr;
                int32_t size = 0;
                if (font->LoadFontProgram(&data, &size) == EngineResult::kOk)
                    opened = cache->OpenMemoryFace(request->key, font->fontName.GetString(), data, size, nullptr);
            } else if (record->cluster != nullptr) {
                const XEKCodeMapView* view = record->cluster->GetCodeMap(record->fontFileEx.index);
                if (view != nullptr)
                    opened = cache->OpenMemoryFace(request->key, font->fontName.GetString(), view->program,
                                                   int(view->programSize), view);
            }
            // When an embedded program fails, no system font of the same name is looked for;
            // control goes on to the default faces below.
            if (opened == EngineResult::kOk && cache->SelectFace(request->key))
                return EngineResult::kOk;
        } else if (IFontRegistry* registry = cache->GetRegistry()) {
            // A numeric style request is looked up without style bits, so no bold or italic file
            // is asked for.
            const int asked = (request->style & kXEKStyleNumeric) != 0 ? 0 : request->style;
            FontFileOfName found;
            int result = EngineResult::kOk;
            if (FindFontFileOfName(registry, font->fontName.GetString(), kLookupSubstitution, asked, kByName, &found) ==
                kLookupNone)
                result = found.name.IsEmpty() ? kRealizeNoSubstitute : kRealizeNoSubstituteFile;
            const CWideString& path = found.path;
            const int style = found.style;
            if (result == EngineResult::kOk &&
                cache->OpenFileFace(request->key, font->fontName.GetString(), font->familyName.GetString(),
                                    path.GetString()) != EngineResult::kOk)
                result = kRealizeOpenFailed;
            if (result == EngineResult::kOk && cache->SelectFace(request->key)) {
                // The bits that went missing in the lookup are those the face has by itself. Asked
                // for bold and italic (0x03) and left with italic (0x02), the face is natively
                // bold (0x01). A later request with 0x03 takes the short way at the top, loses
                // 0x01 there and ends with the same 0x02.
                cache->m_currentEntry->nativeStyle = asked ^ style;
                request->style = style;
                return EngineResult::kOk;
            }
        }
    }
    cache->m_charmapEncoding = FT_ENCODING_UNICODE;
    // Must come before SelectFace, which turns to the default faces only for keys marked this way.
    // The mark stays until RemoveFont, so further requests skip the search for the font's own
    // file.
    cache->AddFallbackKey(request->key);
    return cache->SelectFace(request->key) ? EngineResult::kOk : EngineResult::kFailed;
}
