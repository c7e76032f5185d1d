/*
 * Gives font ids their face entries, from a font file found through the registry or from a program
 * in memory, and keeps track of the selected one. Resolving a name or adding a program puts an
 * entry in m_faces under its id; SelectFont makes it current, and FreeType's cache manager calls
 * RequestFace with the entry's address when it needs the face open. One entry may serve several
 * ids, so entries leave the table through ReleaseFaceEntry, which counts them down. The tables are
 * guarded by m_lock, which is not recursive and is taken before CFreeTypeHold where a method takes
 * both.
 */
#include "Engine/Render/Font/FontCache.h"

#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <set>

#include FT_BITMAP_H

#include "Engine/Base/Charset.h"
#include "Engine/Render/Font/CacheMutexGuard.h"
#include "Engine/Render/Font/FontNameLookup.h"
#include "Engine/Render/Font/IFontRegistry.h"

namespace {

// Font names FreeType reports are ASCII; bytes above it are widened as Latin-1.
CWideString WidenName(const char* text)
{
    CWideString out;
    for (const char* p = text; p != nullptr && *p != 0; ++p) {
        // Going through unsigned char keeps a byte such as 0xE9 at 233; where char is signed, a
        // direct cast would widen a negative value.
        out.AppendChar(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
    }
    return out;
}

// Builds the name LoadFace compares when it picks a face of a collection: family "Arial" with
// style "Bold" gives "Arial Bold", while style "Regular" gives just "Arial". Without a family name
// the result is empty, whatever the style.
CWideString FullNameOf(FT_Face face)
{
    if (face->family_name == nullptr || face->family_name[0] == 0) {
        return CWideString();
    }
    CWideString full = WidenName(face->family_name);
    if (face->style_name != nullptr && face->style_name[0] != 0 && std::strcmp(face->style_name, "Regular") != 0) {
        full.AppendChar(L' ');
        full.Append(WidenName(face->style_name));
    }
    return full;
}

// Compares up to 32 characters, the most AddMemoryFont keeps of a tag, and folds only A to Z: 'Q'
// (81) becomes 'q' (113). A zero in both at the same place ends the comparison early as equal.
bool TagEqualNoCase(const char* a, const char* b)
{
    for (size_t i = 0; i < 32; ++i) {
        const unsigned char ca = static_cast<unsigned char>(a[i]);
        const unsigned char cb = static_cast<unsigned char>(b[i]);
        const int la = (ca >= 'A' && ca <= 'Z') ? ca + 32 : ca;
        const int lb = (cb >= 'A' && cb <= 'Z') ? cb + 32 : cb;
        if (la != lb) {
            return false;
        }
        if (ca == 0) {
            return true;
        }
    }
    return true;
}

FT_Error OpenFileFace(FT_Library library, const CWideString& path, int faceIndex, FT_Face* face)
{
    std::unique_ptr<char[]> narrow(WideToNarrowPath(path.GetString(), 0));
    if (!narrow) {
        // A path that cannot be narrowed is reported as FreeType's own open failure, so callers
        // have one kind of result to test.
        return FT_Err_Cannot_Open_Resource;
    }
    return FT_New_Face(library, narrow.get(), faceIndex, face);
}

} // namespace

CFontCache::CFontCache() { std::memset(&m_scratch, 0, sizeof m_scratch); }

CFontCache::~CFontCache()
{
    // A creator that skipped ReleaseFaces would otherwise leave its faces in
    // the process's manager.
    if (m_library != nullptr) {
        // ReleaseFaces sets m_library to null, so a cache already released does nothing here.
        ReleaseFaces();
    }
}

CFontCache& CFontCache::Process()
{
    // Never deleted: a face may still be closed while the process ends.
    static CFontCache* const process = [] {
        auto* cache = new CFontCache;
        // The result is not looked at: if FreeType did not start, m_library stays null and the
        // methods that open faces report failure.
        cache->InitFreeType();
        return cache;
    }();
    return *process;
}

void CFontCache::InitFreeType() { StartFreeType(); }

// Borrows the process's library, manager and caches; none of them belongs to this object. If the
// library or the manager is missing, the members stay null and a later call tries again. After
// ReleaseFaces the same call takes them up anew.
int CFontCache::StartFreeType()
{
    if (m_library != nullptr) {
        return kStarted;
    }
    const CFreeTypeProcess& process = CFreeTypeProcess::Get(&CFontCache::RequestFace);
    if (process.Library() == nullptr || process.Manager() == nullptr) {
        return process.StartResult();
    }
    m_library = process.Library();
    m_manager = process.Manager();
    m_cmapCache = process.CharmapCache();
    m_imageCache = process.ImageCache();
    m_sbitCache = process.SmallBitmapCache();
    FT_Bitmap_Init(&m_scratch);
    // Tells ReleaseFaces that the scratch bitmap has to be given back, which must happen while
    // m_library is still set.
    m_scratchReady = true;
    return process.StartResult();
}

FT_Error CFontCache::RequestFace(FTC_FaceID faceId, FT_Library library, FT_Pointer, FT_Face* face)
{
    // Face ids are entry addresses; an entry's face source is its only base,
    // at the same address.
    const auto* source = static_cast<const CFaceSource*>(faceId);
    return source != nullptr ? source->OpenFace(library, face) : -1;
}

// Opens the entry's face for the cache manager, which may ask again after evicting it. A file is
// opened by path each time; a memory program first hands over the face AddMemoryFont left in
// describedFace, and later requests open a new one from the kept bytes.
FT_Error FontFaceEntry::OpenFace(FT_Library library, FT_Face* face) const
{
    if (IsFile()) {
        return OpenFileFace(library, path, faceIndex, face);
    }
    if (describedFace != nullptr) {
        // The manager owns it from now on and closes it when it evicts it.
        *face = describedFace;
        // Cleared so that ReleaseFaceEntry does not close a face the manager now owns, and so that
        // the next request opens a new one.
        describedFace = nullptr;
        return 0;
    }
    // FreeType reads these bytes in place for as long as the face is open, so data must outlive
    // it; ReleaseFaceEntry removes the face before it deletes the entry.
    return FT_New_Memory_Face(library, data.get(), static_cast<FT_Long>(dataSize), faceIndex, face);
}

int CFontCache::ReservedIdOfCharset(int charset)
{
    switch (charset) {
    case 128:
        return kDefaultIdShiftJis;
    case 130:
        return kDefaultIdHangul;
    case 134:
        return kDefaultIdGb2312;
    case 136:
        return kDefaultIdBig5;
    default:
        // Charsets without a case of their own share one default face: 0 and 1, for instance, both
        // end at kDefaultIdAnsi.
        return kDefaultIdAnsi;
    }
}

// Gives the charset recorded when the name was first resolved, or 134 for a null or unrecorded
// name; SelectFont then falls back to the default face under kDefaultIdGb2312.
int CFontCache::GetNameCharset(const wchar_t* name) const
{
    if (name == nullptr) {
        return 134;
    }
    auto it = m_nameCharsets.find(CWideString(name));
    return it != m_nameCharsets.end() ? it->second : 134;
}

// A name on this list is not looked up again until ForgetSystemFaces clears it, which spares a
// search for every request of a missing font. Case is ignored.
bool CFontCache::IsFailedName(const wchar_t* name) const
{
    for (const CWideString& failed : m_failedNames) {
        if (WideCompareNoCase(failed.GetString(), name) == 0) {
            return true;
        }
    }
    return false;
}

// Finds a file entry already in the table so that a file need not be opened twice. The pointer is
// borrowed: the caller has to pass it to ShareFace to keep the entry under another id.
FontFaceEntry* CFontCache::FindOpenFile(const CWideString& path) const
{
    if (path.IsEmpty()) {
        return nullptr;
    }
    for (const auto& slot : m_faces) {
        FontFaceEntry* entry = slot.second;
        if (entry->IsFile() && WideCompareNoCase(entry->path.GetString(), path.GetString()) == 0) {
            return entry;
        }
    }
    return nullptr;
}

// Clears the current font and the remembered request; -1 marks the id and charset as unset. The
// stamp moves on so that a value noted earlier no longer matches. m_sizeFaceId is left alone, and
// callers that destroy its entry clear it themselves.
void CFontCache::ResetSelection()
{
    m_requestName.Clear();
    m_requestEmbedded = 0;
    m_requestId = -1;
    m_requestWord = 0;
    m_requestVertical = 0;
    m_requestCharset = -1;
    m_faceId = nullptr;
    m_entry = nullptr;
    m_face = nullptr;
    m_size = nullptr;
    m_pixelWidth = 0;
    m_pixelHeight = 0;
    m_sizeWidth64 = 0;
    m_sizeHeight64 = 0;
    m_loadFlags = 0;
    m_renderOption = 0;
    ++m_selectionStamp;
}

// Gives up one id's hold on an entry. shareCount counts the ids beyond the first: an entry under
// three ids has 2, so two releases only bring it to 0 and the third destroys it. Callers take the
// entry out of its slot first, so the table does not point at freed memory.
void CFontCache::ReleaseFaceEntry(FontFaceEntry* entry)
{
    if (entry == nullptr) {
        return;
    }
    if (entry->shareCount > 0) {
        --entry->shareCount;
        return;
    }
    {
        // The cache manager keys faces, sizes and glyphs by the entry's
        // address: drop them before the address can be reused by a new entry.
        CFreeTypeHold hold;
        if (m_manager != nullptr) {
            // Closes the face if the manager has it open. This hold nests inside the one
            // ReleaseFaces and AddMemoryFont already have when they get here.
            FTC_Manager_RemoveFaceID(m_manager, entry);
        }
        // Still set only if the manager never asked for this face, so no one else will close it.
        // It must be closed before the entry goes, because it reads the entry's data.
        if (entry->describedFace != nullptr) {
            FT_Done_Face(entry->describedFace);
        }
    }
    m_memo.Clear();
    // The selection and the last sized face are plain pointers to entries; any that names this one
    // would dangle after the delete.
    if (m_entry == entry || m_faceId == entry || m_sizeFaceId == entry) {
        ResetSelection();
        m_sizeFaceId = nullptr;
    }
    delete entry;
}

// Puts a new entry under the id and takes ownership of it. An entry that held the id before is
// released only after the slot has changed. entry->fontId records this first id and is not changed
// when ShareFace adds others.
void CFontCache::AttachFace(FontFaceEntry* entry, int fontId)
{
    ++m_selectionStamp;
    entry->fontId = fontId;
    auto it = m_faces.find(fontId);
    if (it != m_faces.end()) {
        FontFaceEntry* old = it->second;
        it->second = entry;
        ReleaseFaceEntry(old);
    } else {
        m_faces.emplace(fontId, entry);
    }
}

void CFontCache::ShareFace(FontFaceEntry* entry, int fontId)
{
    ++m_selectionStamp;
    auto it = m_faces.find(fontId);
    if (it != m_faces.end()) {
        // The id already counts as a holder of this entry; counting it twice would keep the entry
        // alive after its last id had gone.
        if (it->second == entry) {
            return;
        }
        FontFaceEntry* old = it->second;
        it->second = entry;
        // Counted before the old entry is released, so both entries have correct counts when
        // ReleaseFaceEntry runs.
        ++entry->shareCount;
        ReleaseFaceEntry(old);
        return;
    }
    m_faces.emplace(fontId, entry);
    ++entry->shareCount;
}

// Copies what is needed from an open face, which the caller may close straight after; the manager
// reopens the file later from path and faceIndex. Returns null when memory runs out.
FontFaceEntry* CFontCache::MakeFileEntry(FT_Face face, const wchar_t* path, int faceIndex, bool collection)
{
    auto* entry = new (std::nothrow) FontFaceEntry;
    if (entry == nullptr) {
        return nullptr;
    }
    entry->kind = FontFaceEntry::kFontFile;
    entry->path = path;
    entry->faceIndex = faceIndex;
    entry->glyphCount = static_cast<int>(face->num_glyphs);
    entry->collection = collection;
    entry->fullName = FullNameOf(face);
    entry->patentedHinting = FT_Face_CheckTrueTypePatents(face) != 0;
    return entry;
}

// Opens the faces of a file, keeps the one whose full name fits and attaches it under fontId.
// Returns the number of faces the file reports, at least 1, or -1 when nothing could be attached;
// callers test for more than 0. It takes no cache lock, so the caller must guard the tables.
int CFontCache::LoadFace(const wchar_t* name, const wchar_t* path, int fontId)
{
    if (fontId == 0 || m_library == nullptr || path == nullptr || *path == 0) {
        return -1;
    }
    const CWideString widePath(path);
    long faceCount = 0;
    std::vector<FontFaceEntry*> entries;
    {
        CFreeTypeHold hold;
        FT_Face first = nullptr;
        if (OpenFileFace(m_library, widePath, 0, &first) != 0) {
            return -1;
        }
        faceCount = first->num_faces;
        // A file reporting 0 faces is still walked for one, and one reporting more than
        // kMaxFacesPerFile is walked only up to that limit, although the return value keeps the
        // full count.
        const int walked =
            faceCount < 1 ? 1 : (faceCount > kMaxFacesPerFile ? kMaxFacesPerFile : static_cast<int>(faceCount));
        const bool collection = faceCount > 1;
        for (int i = 0; i < walked; ++i) {
            // Face 0 is the one opened above and is closed by this loop like the rest. A later
            // face that does not open is skipped: if face 1 of three fails, entries for 0 and 2
            // remain.
            FT_Face face = first;
            if (i > 0 && OpenFileFace(m_library, widePath, i, &face) != 0) {
                continue;
            }
            FontFaceEntry* entry = MakeFileEntry(face, path, i, collection);
            FT_Done_Face(face);
            if (entry != nullptr) {
                entries.push_back(entry);
            }
        }
    }
    if (entries.empty()) {
        return -1;
    }

    // The first face that opened is used when no full name matches, and no comparison is made when
    // it is the only one.
    FontFaceEntry* chosen = entries.front();
    if (entries.size() > 1) {
        CWideString family;
        if (m_pRegistry != nullptr) {
            m_pRegistry->ResolveFamilyName(name, family);
        } else {
            family = name;
        }
        for (FontFaceEntry* entry : entries) {
            if (WideCompareNoCase(entry->fullName.GetString(), family.GetString()) == 0) {
                chosen = entry;
                break;
            }
        }
    }
    for (FontFaceEntry* entry : entries) {
        if (entry != chosen) {
            // These were never in the table or known to the manager, so a plain delete is enough.
            delete entry;
        }
    }
    AttachFace(chosen, fontId);
    return static_cast<int>(faceCount < 1 ? 1 : faceCount);
}

// Pass lock 0 only when m_lock is already held, since taking it twice on one thread would block
// for ever. Returns 1 when the id has a face afterwards; name and style may have been changed to
// those of the font found.
int CFontCache::ResolveFont(CWideString& name, int* style, int charset, int fontId, int lock)
{
    if (fontId == 0) {
        return 0;
    }
    // The face table is read under the mutex too: another thread may be
    // attaching a face right now.
    CCacheLockGuard guard(m_lock, lock != 0);
    return ResolveFontUnlocked(name, style, charset, fontId);
}

int CFontCache::ResolveFontUnlocked(CWideString& name, int* style, int charset, int fontId, bool recordCharset)
{
    // An id that has a face is done, whatever name is asked for now.
    if (m_faces.count(fontId) != 0) {
        return 1;
    }
    if (name.IsEmpty() || IsFailedName(name.GetString()) || m_pRegistry == nullptr) {
        return 0;
    }
    // The first charset stays: a name recorded with 128 and asked for later with 0 remains 128.
    // FindFaceOfName passes recordCharset false so that its charset 0 is not recorded.
    if (recordCharset && m_nameCharsets.emplace(name, charset).second) {
        m_requestCharset = -1;
    }

    // The name's own file is the one: a file that does not open fails the
    // name. A file found by a looser step that does not open lets the next
    // step try.
    FontFileOfName found;
    FontLookupStep step = FindFontFileOfName(m_pRegistry, name.GetString(), kLookupLooseNames, 0, kByName, &found);
    if (step == kByName && !found.path.IsEmpty()) {
        if (FontFaceEntry* open = FindOpenFile(found.path)) {
            ShareFace(open, fontId);
            return 1;
        }
        if (LoadFace(name.GetString(), found.path.GetString(), fontId) > 0) {
            return 1;
        }
        m_failedNames.push_back(name);
        return 0;
    }
    // Also entered when the name matched but has no path: LoadFace refuses an empty path and the
    // search moves on. The search resumes at step + 1, which relies on the steps being numbered in
    // the order they are tried.
    while (step != kLookupNone) {
        if (LoadFace(found.name.GetString(), found.path.GetString(), fontId) > 0) {
            // Changed only after a face has loaded, so the later steps and the failed list work
            // with the name asked for.
            name = found.name;
            // The style word's bits; a name without one keeps the style asked.
            if (style != nullptr && step == kByFamilyWord && found.style != 0) {
                *style = found.style;
            }
            return 1;
        }
        const FontLookupStep next = static_cast<FontLookupStep>(step + 1);
        step = FindFontFileOfName(m_pRegistry, name.GetString(), kLookupLooseNames, 0, next, &found);
    }
    m_failedNames.push_back(name);
    return 0;
}

// Attaches a font program held in memory under fontId, working on a private copy so the caller may
// free its bytes. Returns 1 if the id has a face afterwards, even one it had before, and 0 when
// the arguments are refused, memory runs out or FreeType rejects the program.
int CFontCache::AddMemoryFont(const wchar_t* name, const uint8_t* data, size_t size, int programType, const char* tag,
                              int fontId, int callerWord)
{
    if (data == nullptr || size == 0 || programType < 0 || programType > 3) {
        return 0;
    }
    CCacheLockGuard guard(m_lock);
    if (m_faces.count(fontId) != 0) {
        return 1;
    }
    char shortTag[33] = {};
    if (tag != nullptr) {
        // The 33rd byte stays zero, so a tag of 32 characters or more is cut but still terminated.
        std::strncpy(shortTag, tag, 32);
    }
    const wchar_t* safeName = name != nullptr ? name : L"";
    for (const auto& slot : m_faces) {
        FontFaceEntry* entry = slot.second;
        if (!entry->IsFile() && WideCompareNoCase(entry->name.GetString(), safeName) == 0 && entry->dataSize == size &&
            TagEqualNoCase(entry->tag, shortTag)) {
            // A program attached before with the same name, size and tag is shared, which needs
            // neither a copy nor a parse.
            ShareFace(entry, fontId);
            return 1;
        }
    }
    // FreeType takes the size as a signed long, so a larger one could not be passed on whole.
    if (m_library == nullptr || size > static_cast<size_t>(LONG_MAX)) {
        return 0;
    }

    CFreeTypeHold hold;
    std::unique_ptr<uint8_t[]> copy;
    FT_Face face = nullptr;
    // The kept face is taken only once its reader has returned it; the sizes are compared first so
    // that memcmp stays within both buffers.
    if (m_programFace.face != nullptr && !m_programFace.handedOut && m_programFace.size == size &&
        std::memcmp(m_programFace.data.get(), data, size) == 0) {
        // The program a reader has just opened: its face and copy are this one's.
        copy = std::move(m_programFace.data);
        face = m_programFace.face;
        // Emptied without closing the face, which lives on in the new entry; DropProgramFace would
        // close it.
        m_programFace = ProgramFace();
    } else {
        // Embedded programs are hostile data: anything FreeType refuses is a
        // clean failure, and the renderer falls back to a system font.
        copy.reset(new (std::nothrow) uint8_t[size]);
        if (!copy) {
            return 0;
        }
        std::memcpy(copy.get(), data, size);
        if (FT_New_Memory_Face(m_library, copy.get(), static_cast<FT_Long>(size), 0, &face) != 0) {
            return 0;
        }
    }
    // Only the first face of a program is ever attached; the others would be
    // described and dropped at once.
    auto* attached = new (std::nothrow) FontFaceEntry;
    if (attached != nullptr) {
        attached->kind = FontFaceEntry::kMemoryProgram + programType;
        attached->name = safeName;
        attached->faceIndex = 0;
        attached->glyphCount = static_cast<int>(face->num_glyphs);
        attached->collection = face->num_faces > 1;
        std::memcpy(attached->tag, shortTag, sizeof shortTag);
        attached->callerWord = callerWord;
        attached->patentedHinting = FT_Face_CheckTrueTypePatents(face) != 0;
        // The face reads the private copy, which the entry keeps at the same
        // address.
        attached->describedFace = face;
    } else {
        // The face goes before the copy it reads, which is freed on return.
        FT_Done_Face(face);
        return 0;
    }
    attached->data = std::move(copy);
    attached->dataSize = size;
    AttachFace(attached, fontId);
    return 1;
}

// Records the default font of a charset and, once the system's fonts are listed, attaches its face
// under the charset's reserved id. Returns 0 only when there is no registry or it refuses the
// name; a file that fails to load does not change the result.
int CFontCache::SetDefaultFontForCharset(const wchar_t* name, int charset)
{
    CCacheLockGuard guard(m_lock);
    if (m_pRegistry == nullptr || !m_pRegistry->SetDefaultFont(name, charset)) {
        return 0;
    }
    const int reservedId = ReservedIdOfCharset(charset);
    // The choice is the name with the file the registry has for it now: a
    // name registered again with another file is another font.
    CWideString choice(name != nullptr ? name : L"");
    if (!m_pRegistry->IsSourcePending()) {
        const wchar_t* file = m_pRegistry->GetDefaultFontFile(charset);
        choice += L"\n";
        if (file != nullptr) {
            choice += file;
        }
    }
    auto before = m_defaultChoices.find(reservedId);
    if (before == m_defaultChoices.end()) {
        m_defaultChoices.emplace(reservedId, choice);
    } else if (!(before->second == choice)) {
        before->second = choice;
        // Counts real changes only: the first choice of a charset and a repeat of the same name
        // and file leave it alone, while the same name with another file adds one.
        ++m_defaultChanges;
    }
    if (m_pRegistry->IsSourcePending()) {
        // The default's file is known once the system's fonts are listed,
        // which waits for the first glyph that falls back to it
        // (SelectDefaultFace); a face of the default set before goes now.
        auto it = m_faces.find(reservedId);
        if (it != m_faces.end()) {
            FontFaceEntry* old = it->second;
            m_faces.erase(it);
            ReleaseFaceEntry(old);
        }
    } else {
        AttachDefaultFace(name, m_pRegistry->GetDefaultFontFile(charset), reservedId);
    }
    // The selection may rest on the face just replaced, so the next request has to select again.
    ResetSelection();
    return 1;
}

// Drops the faces opened from system files so that names are looked up afresh. Memory programs and
// the reserved default ids stay; a file also held by a default id loses only one share. Ids given
// out by FindFaceOfName stay known and resolve again under the same number.
void CFontCache::ForgetSystemFaces()
{
    CCacheLockGuard guard(m_lock);
    m_failedNames.clear();
    for (auto it = m_faces.begin(); it != m_faces.end();) {
        const int id = it->first;
        const bool reserved = id == kDefaultIdAnsi || id == kDefaultIdGb2312 || id == kDefaultIdBig5 ||
                              id == kDefaultIdHangul || id == kDefaultIdShiftJis;
        if (reserved || !it->second->IsFile()) {
            ++it;
            continue;
        }
        FontFaceEntry* entry = it->second;
        it = m_faces.erase(it);
        ReleaseFaceEntry(entry);
    }
    ResetSelection();
    ++m_selectionStamp;
}

// A null or unreadable file leaves the id as it was; if it has no face, SelectDefaultFace tries
// again on its next call.
void CFontCache::AttachDefaultFace(const wchar_t* name, const wchar_t* file, int reservedId)
{
    FontFaceEntry* open = file != nullptr ? FindOpenFile(CWideString(file)) : nullptr;
    if (open != nullptr) {
        ShareFace(open, reservedId);
    } else {
        LoadFace(name, file, reservedId);
    }
}

// Points the selection at the entry without opening anything. The face and size of the previous
// entry are cleared so they cannot be used with this one.
void CFontCache::MakeCurrent(FontFaceEntry* entry)
{
    m_entry = entry;
    m_faceId = entry;
    m_face = nullptr;
    m_size = nullptr;
    ++m_selectionStamp;
}

// Selects the default face of a charset, loading it at first use. Returns 0 and leaves the
// selection as it was when no face could be attached. It takes no lock itself.
int CFontCache::SelectDefaultFace(int charset)
{
    const int reservedId = ReservedIdOfCharset(charset);
    if (m_faces.count(reservedId) == 0 && m_pRegistry != nullptr) {
        const wchar_t* defaultName = m_pRegistry->GetDefaultFontName(charset);
        AttachDefaultFace(defaultName, m_pRegistry->GetDefaultFontFile(charset), reservedId);
        if (defaultName != nullptr) {
            if (m_nameCharsets.emplace(CWideString(defaultName), charset).second) {
                m_requestCharset = -1;
            }
        }
    }
    auto it = m_faces.find(reservedId);
    if (it == m_faces.end()) {
        return 0;
    }
    MakeCurrent(it->second);
    return 1;
}

// Makes the font of an id current. The id decides first: if it has a face, that one is used
// whatever the name. Otherwise a system font is resolved by name, while a font that is not one has
// to have been attached before. It takes no lock, so the tables must be guarded by the caller.
int CFontCache::SelectFont(const wchar_t* name, int systemFont, int fontId)
{
    struct StandardName {
        const wchar_t* standard;
        const wchar_t* trueType;
    };
    // The standard fonts may lack the Euro sign; their TrueType namesakes
    // carry it.
    static const StandardName kEuroNames[] = {
        {L"Times-Roman", L"Times New Roman"},
        {L"Times-Bold", L"Times New Roman Bold"},
        {L"Times-BoldItalic", L"Times New Roman Bold Italic"},
        {L"Times-Italic", L"Times New Roman Italic"},
        {L"Courier", L"Courier New"},
        {L"Courier-Bold", L"Courier New Bold"},
        {L"Courier-BoldOblique", L"Courier New Bold Italic"},
        {L"Courier-Oblique", L"Courier New Italic"},
        {L"Helvetica", L"Arial"},
        {L"Helvetica-Bold", L"Arial Bold"},
        {L"Helvetica-BoldOblique", L"Arial Bold Italic"},
        {L"Helvetica-Oblique", L"Arial Italic"},
    };
    if (name == nullptr || *name == 0 || fontId == 0) {
        return 0;
    }
    // Quick way out for a repeated request. A shared entry keeps its first id, so a request
    // through another of its ids goes to the table below instead.
    if (m_entry != nullptr && m_entry->fontId == fontId && m_entry->fullName == name) {
        return 1;
    }
    auto it = m_faces.find(fontId);
    if (it != m_faces.end()) {
        MakeCurrent(it->second);
        return 1;
    }
    if (systemFont) {
        if (m_euroSign) {
            for (const StandardName& standard : kEuroNames) {
                if (std::wcscmp(standard.standard, name) == 0) {
                    CWideString resolved(standard.trueType);
                    int style = 0;
                    if (!ResolveFontUnlocked(resolved, &style, 0, fontId)) {
                        return 0;
                    }
                    // The id has a face by now, so this second call ends at the table lookup and
                    // goes no deeper.
                    return SelectFont(resolved.GetString(), systemFont, fontId);
                }
            }
        }
        if (IsFailedName(name)) {
            return SelectDefaultFace(GetNameCharset(name));
        }
        CWideString resolved(name);
        int style = 0;
        // If no file opens, the name joins the failed list, and the next request for it takes the
        // default face above.
        if (!ResolveFontUnlocked(resolved, &style, GetNameCharset(name), fontId)) {
            return 0;
        }
        return SelectFont(resolved.GetString(), systemFont, fontId);
    }
    for (const auto& slot : m_faces) {
        FontFaceEntry* entry = slot.second;
        if (!entry->IsFile() && entry->fontId == fontId && WideCompareNoCase(entry->name.GetString(), name) == 0) {
            MakeCurrent(entry);
            return 1;
        }
    }
    return 0;
}

// Opens a face for the caller's own use, outside the id table and the manager. It is noted in
// m_ownFaces and stays open until CloseFace or ReleaseFaces.
FT_Face CFontCache::OpenFaceOfFile(const wchar_t* path, int faceIndex)
{
    if (path == nullptr || *path == 0 || faceIndex < 0) {
        return nullptr;
    }
    CCacheLockGuard guard(m_lock);
    CFreeTypeHold hold;
    FT_Face face = nullptr;
    if (m_library == nullptr || OpenFileFace(m_library, CWideString(path), faceIndex, &face) != 0) {
        return nullptr;
    }
    m_ownFaces.push_back(face);
    return face;
}

// Like OpenFaceOfFile, but for bytes in memory. They are not copied, so the caller must keep them
// until the face is closed.
FT_Face CFontCache::OpenFaceOfProgram(const uint8_t* data, size_t size, int faceIndex)
{
    if (data == nullptr || size == 0 || size > static_cast<size_t>(LONG_MAX) || faceIndex < 0) {
        return nullptr;
    }
    CCacheLockGuard guard(m_lock);
    CFreeTypeHold hold;
    FT_Face face = nullptr;
    if (m_library == nullptr ||
        FT_New_Memory_Face(m_library, data, static_cast<FT_Long>(size), faceIndex, &face) != 0) {
        return nullptr;
    }
    m_ownFaces.push_back(face);
    return face;
}

void CFontCache::CloseFace(FT_Face face)
{
    if (face == nullptr) {
        return;
    }
    CCacheLockGuard guard(m_lock);
    // Only a face this cache handed out and has not closed yet: after
    // ReleaseFaces the library has already taken it down.
    for (auto it = m_ownFaces.begin(); it != m_ownFaces.end(); ++it) {
        if (*it == face) {
            m_ownFaces.erase(it);
            CFreeTypeHold hold;
            FT_Done_Face(face);
            return;
        }
    }
}

// Opens a program for a reader and keeps the face with a copy of the bytes, so that AddMemoryFont
// can take both over instead of parsing again. One such face is kept at a time. The reader gives
// its face back through ReturnProgramFace.
FT_Face CFontCache::OpenProgramFace(const uint8_t* data, size_t size)
{
    if (data == nullptr || size == 0 || size > static_cast<size_t>(LONG_MAX)) {
        return nullptr;
    }
    CCacheLockGuard guard(m_lock);
    CFreeTypeHold hold;
    if (m_library == nullptr) {
        return nullptr;
    }
    FT_Face face = nullptr;
    if (m_programFace.handedOut) {
        // Another reader holds the kept face: this one reads its own.
        if (FT_New_Memory_Face(m_library, data, static_cast<FT_Long>(size), 0, &face) != 0) {
            return nullptr;
        }
        // This face reads the caller's bytes, not a copy, so they must stay until it is returned.
        m_ownFaces.push_back(face);
        return face;
    }
    // The kept face has been returned and not taken over, so it makes room for the new program.
    DropProgramFace();
    std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[size]);
    if (!copy) {
        return nullptr;
    }
    std::memcpy(copy.get(), data, size);
    if (FT_New_Memory_Face(m_library, copy.get(), static_cast<FT_Long>(size), 0, &face) != 0) {
        return nullptr;
    }
    m_programFace.face = face;
    m_programFace.data = std::move(copy);
    m_programFace.size = size;
    // The charmap FreeType chose on opening; a reader may select another, and ReturnProgramFace
    // has to put this one back.
    m_programFace.charmap = face->charmap;
    m_programFace.handedOut = true;
    return face;
}

// Leaves the kept face open for AddMemoryFont to adopt; a face that is not the kept one is closed.
void CFontCache::ReturnProgramFace(FT_Face face)
{
    if (face == nullptr) {
        return;
    }
    {
        CCacheLockGuard guard(m_lock);
        if (face == m_programFace.face && m_programFace.handedOut) {
            CFreeTypeHold hold;
            m_programFace.handedOut = false;
            // A face whose first charmap cannot be chosen again is not
            // the face AddMemoryFont would open.
            if (face->charmap != m_programFace.charmap &&
                (m_programFace.charmap == nullptr || FT_Set_Charmap(face, m_programFace.charmap) != 0)) {
                // A face that opened without a charmap cannot be set back to none with
                // FT_Set_Charmap, so once a reader has chosen one it is dropped.
                DropProgramFace();
            }
            return;
        }
    }
    // The guard's scope has ended by here, because CloseFace takes the same lock.
    CloseFace(face);
}

// Closes the face first, then frees the bytes it reads. Callers already have the lock and the
// FreeType hold.
void CFontCache::DropProgramFace()
{
    if (m_programFace.face != nullptr) {
        FT_Done_Face(m_programFace.face);
    }
    m_programFace = ProgramFace();
}

// Finds the file and face index of a font name by resolving it under a private id, so a repeated
// request is answered from the face table. Path is a copy and stays usable after the lock is given
// back.
int CFontCache::FindFaceOfName(const wchar_t* name, CWideString& path, int* faceIndex)
{
    if (name == nullptr || *name == 0) {
        return 0;
    }
    CCacheLockGuard guard(m_lock);
    const CWideString key(name);
    auto known = m_nameFaceIds.find(key);
    const int fontId = known != m_nameFaceIds.end() ? known->second : m_nextNameFaceId;
    CWideString resolved = key;
    int style = 0;
    if (!ResolveFontUnlocked(resolved, &style, 0, fontId, false)) {
        return 0;
    }
    if (known == m_nameFaceIds.end()) {
        // Ids count down from kFirstNameFaceId, one for each name that resolves: the second name
        // gets one less than the first. A name that fails uses none up.
        m_nameFaceIds.emplace(key, m_nextNameFaceId--);
    }
    auto attached = m_faces.find(fontId);
    const FontFaceEntry* entry = attached != m_faces.end() ? attached->second : nullptr;
    if (entry == nullptr || !entry->IsFile()) {
        return 0;
    }
    path = entry->path;
    if (faceIndex != nullptr) {
        *faceIndex = entry->faceIndex;
    }
    return 1;
}

// Closes everything this cache opened and lets go of the process's FreeType. Faces still held by
// callers become invalid, and returning them later is harmless because they are no longer listed.
// The order matters: faces, entries and the scratch bitmap need the library and manager, which are
// cleared last.
int CFontCache::ReleaseFaces()
{
    CCacheLockGuard guard(m_lock);
    CFreeTypeHold hold;
    for (FT_Face face : m_ownFaces) {
        FT_Done_Face(face);
    }
    m_ownFaces.clear();
    DropProgramFace();
    m_nameFaceIds.clear();
    // The numbers may start over because the ids given out before lose their faces here.
    m_nextNameFaceId = kFirstNameFaceId;
    // Every id releases its entry once; shared entries go with their last id.
    for (auto& slot : m_faces) {
        FontFaceEntry* entry = slot.second;
        slot.second = nullptr;
        ReleaseFaceEntry(entry);
    }
    m_faces.clear();
    m_memo.Clear();
    ResetSelection();
    m_sizeFaceId = nullptr;
    if (m_scratchReady) {
        FT_Bitmap_Done(m_library, &m_scratch);
        m_scratchReady = false;
    }
    // The library and manager are the process's and stay.
    m_manager = nullptr;
    m_imageCache = nullptr;
    m_cmapCache = nullptr;
    m_sbitCache = nullptr;
    m_library = nullptr;
    return 0;
}

// The lock covers only the lookup; the pointer stays good until the entry's last id is released.
const FontFaceEntry* CFontCache::FindFaceEntry(int fontId)
{
    CCacheLockGuard guard(m_lock);
    auto it = m_faces.find(fontId);
    return it != m_faces.end() ? it->second : nullptr;
}

size_t CFontCache::GetFontIdCount()
{
    CCacheLockGuard guard(m_lock);
    return m_faces.size();
}

// Counts entries rather than ids: three ids of which two share an entry give 2 here and 3 from
// GetFontIdCount.
size_t CFontCache::GetFaceEntryCount()
{
    CCacheLockGuard guard(m_lock);
    std::set<const FontFaceEntry*> distinct;
    for (const auto& slot : m_faces) {
        distinct.insert(slot.second);
    }
    return distinct.size();
}
