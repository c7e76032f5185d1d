/*
 * Turns font names into file paths by family, alias and style, and keeps one counted registry for
 * the process. Registrations fill the file, family and style tables. A lookup matches the name to
 * a family, swaps it for a face when style bits are asked, then reads the file table; for an
 * unknown family, file base names are the last resort. m_sourceLock covers the pending font source
 * and the defaults waiting with it, m_lock the tables. m_sourceLock comes first, so
 * RunPendingSource must be called without m_lock held: the source it runs registers fonts, which
 * takes m_lock for writing.
 */
#include "Engine/Render/Font/FontRegistry.h"

#include <algorithm>
#include <cwchar>
#include <new>

#include "Engine/Render/Font/ResourceFonts.h"

namespace {

bool IsEmpty(const wchar_t* text) { return text == nullptr || *text == 0; }

// Characters outside a to z come back unchanged, so accented letters or other scripts must be
// equal to match.
wchar_t FoldAscii(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

bool Contains(const wchar_t* text, const wchar_t* part) { return std::wcsstr(text, part) != nullptr; }

// The file's name without folder and extension; empty when there is none.
CWideString BaseName(const CWideString& path)
{
    // Cuts at the last '/' and then at the last dot: "fonts/DejaVu.Sans.ttf" gives "DejaVu.Sans".
    const int slash = path.ReverseFind(L'/');
    CWideString name =
        slash >= 0 ? path.Mid(static_cast<uint32_t>(slash + 1), static_cast<uint32_t>(path.GetLength())) : path;
    // Searched after the folder is gone, so a dot in a folder name, as in "fonts.d/SimSun", does
    // not shorten the result.
    const int dot = name.ReverseFind(L'.');
    return dot >= 0 ? name.Left(static_cast<uint32_t>(dot)) : name;
}

} // namespace

CFontRegistry::FontFile CFontRegistry::MakeFontFile(const CWideString& path, bool given)
{
    return {path, BaseName(path), given};
}

// The caller must hold m_lock, because the result points into m_files. A lookup with style bits
// gets null even for a given name: the source may still bring a face for that style, so the answer
// before and after it could differ.
const std::pair<const CWideString, CFontRegistry::FontFile>* CFontRegistry::GivenFile(const wchar_t* name,
                                                                                      const int* style) const
{
    if (IsEmpty(name) || (style != nullptr && *style != 0)) {
        return nullptr;
    }
    const auto file = m_files.find(CWideString(name));
    return file != m_files.end() && file->second.given ? &*file : nullptr;
}

// Makes "simsun" and "SimSun" one key of the file table. Registering the second spelling replaces
// the file but leaves the key as first spelled, since a map keeps its existing key on assignment.
bool CFontRegistry::NoCaseLess::operator()(const CWideString& a, const CWideString& b) const
{
    return WideCompareNoCase(a.GetString(), b.GetString()) < 0;
}

CFontRegistry* CreateFontRegistry() { return new (std::nothrow) CFontRegistry; }

namespace {

struct SharedRegistry {
    std::mutex lock;
    int holders = 0;
    std::atomic<CFontRegistry*> registry{nullptr};
    // The resource folders whose fonts are in: a second engine on the same
    // folder adds nothing (and would list a pending font source early).
    std::vector<CWideString> folders;
};

// Made on first use, which the language guards against two threads arriving at once.
SharedRegistry& Shared()
{
    static SharedRegistry shared;
    return shared;
}

} // namespace

CFontRegistry* AcquireSharedFontRegistry(const wchar_t* resourceFolder)
{
    SharedRegistry& shared = Shared();
    std::lock_guard<std::mutex> guard(shared.lock);
    CFontRegistry* registry = shared.registry.load(std::memory_order_relaxed);
    if (registry == nullptr) {
        registry = CreateFontRegistry();
        // A failed creation returns before the holder is counted, so the caller has nothing to
        // release.
        if (registry == nullptr) {
            return nullptr;
        }
        // The release store pairs with the acquire load in GetSharedFontRegistry: a thread that
        // sees the pointer there also sees the constructed registry.
        shared.registry.store(registry, std::memory_order_release);
    }
    // Counted on each successful call, with or without a folder, so each needs its own release.
    ++shared.holders;
    if (resourceFolder != nullptr) {
        const CWideString folder(resourceFolder);
        if (std::find(shared.folders.begin(), shared.folders.end(), folder) == shared.folders.end()) {
            shared.folders.push_back(folder);
            registry->LoadResourceFonts(resourceFolder, 1);
        }
    }
    return registry;
}

void ReleaseSharedFontRegistry()
{
    SharedRegistry& shared = Shared();
    std::lock_guard<std::mutex> guard(shared.lock);
    // A release with no holder left is ignored, which keeps the count from going below zero.
    if (shared.holders == 0 || --shared.holders > 0) {
        return;
    }
    // The next registry starts empty, so the folders must be forgotten too; otherwise the next
    // acquisition would take their fonts as already loaded.
    shared.folders.clear();
    // The shared pointer is null before the delete begins, so GetSharedFontRegistry does not hand
    // out an object being destroyed. Pointers fetched earlier are good only while their user
    // counts as a holder.
    delete shared.registry.exchange(nullptr, std::memory_order_acq_rel);
}

// Takes no lock, so it also works on a thread already inside AcquireSharedFontRegistry, such as
// one whose LoadResourceFonts call runs the pending source.
CFontRegistry* GetSharedFontRegistry() { return Shared().registry.load(std::memory_order_acquire); }

// The table of defaults is fixed here: SetDefaultFont changes a charset's entry but adds none. The
// starting files are bare names that were not looked up, and they stand until a default is set
// successfully.
CFontRegistry::CFontRegistry()
    : m_defaults{{kCharsetAnsi, L"Arial", L"ARIAL.TTF"},
                 {kCharsetShiftJis, L"MS Mincho", L"msmincho.ttc"},
                 {kCharsetHangul, L"Batang", L"batang.ttc"},
                 {kCharsetGb2312, L"SimSun", L"simsun.TTF"},
                 {kCharsetBig5, L"MingLiu", L"mingliu.TTF"}}
{
    CRWLock::Create(&m_lock);
}

CFontRegistry::~CFontRegistry() { CRWLock::Destroy(&m_lock); }

// Walks both names in step, passing over a space found on one side alone: "Times New Roman" equals
// "timesnewroman". Both pointers must be non-null.
bool CFontRegistry::LooseNameEqual(const wchar_t* a, const wchar_t* b)
{
    for (;;) {
        if (*a == 0 || *b == 0) {
            // A space left over on one side after the other ended is a
            // difference: "SimSun " is not "SimSun".
            return *a == 0 && *b == 0;
        }
        if (*a == L' ' && *b == L' ') {
            ++a;
            ++b;
        } else if (*a == L' ') {
            ++a;
        } else if (*b == L' ') {
            ++b;
        } else {
            if (FoldAscii(*a) != FoldAscii(*b)) {
                return false;
            }
            ++a;
            ++b;
        }
    }
}

// The caller must hold m_lock and keep it while using the result, which points to a key of
// m_families. Apart from a caller's own name, the first family in table order whose name or alias
// matches loosely wins.
const CWideString* CFontRegistry::MatchFamily(const wchar_t* name) const
{
    if (IsEmpty(name)) {
        return nullptr;
    }
    // A name a caller registered is its own family, whichever family the
    // system's fonts bring that matches it loosely.
    if (const auto* given = GivenFile(name, nullptr)) {
        const auto own = m_families.find(given->first);
        if (own != m_families.end()) {
            return &own->first;
        }
    }
    for (const auto& family : m_families) {
        if (LooseNameEqual(name, family.first.GetString())) {
            return &family.first;
        }
        for (const CWideString& member : family.second) {
            if (LooseNameEqual(name, member.GetString())) {
                return &family.first;
            }
        }
    }
    return nullptr;
}

// On success *style is rewritten to the bits the face does not carry, zero for an exact face. With
// bold italic asked and just a bold face known, the bold face is returned and italic is left. A
// single style such as bold has no fallback row, so without its own face the result is false and
// *style stays as asked.
bool CFontRegistry::LookupStyle(const CWideString& family, int* style, const CWideString** face) const
{
    struct Step {
        int asked;
        int tried;
        int left;
    };
    // A combined style falls back to a face carrying one of its parts; the
    // caller simulates the rest.
    static const Step kSteps[] = {
        {kFontStyleBoldItalic, kFontStyleBold, kFontStyleItalic},
        {kFontStyleBoldItalic, kFontStyleItalic, kFontStyleBold},
        {kFontStyleExtraItalic, kFontStyleExtra, kFontStyleItalic},
        {kFontStyleExtraItalic, kFontStyleItalic, kFontStyleExtra},
    };
    auto exact = m_styles.find({family, *style});
    if (exact != m_styles.end()) {
        *face = &exact->second;
        *style = 0;
        return true;
    }
    // Row order decides between two partial faces: for bold italic the bold face is tried before
    // the italic one, leaving the slant to simulate.
    for (const Step& step : kSteps) {
        if (step.asked != *style) {
            continue;
        }
        auto it = m_styles.find({family, step.tried});
        if (it != m_styles.end()) {
            *face = &it->second;
            *style = step.left;
            return true;
        }
    }
    return false;
}

int CFontRegistry::ResolveFamilyName(const wchar_t* name, CWideString& family)
{
    int style = 0;
    return ResolveFamilyStyle(name, &style, family);
}

// Returns 1 with the family, or with the face name when the style table has one, in which case
// *style keeps just the bits left to simulate. An unknown name comes back unchanged with 0.
int CFontRegistry::ResolveFamilyStyle(const wchar_t* name, int* style, CWideString& outName)
{
    if (m_sourcePending.load(std::memory_order_acquire)) {
        // This guard ends with the block, before RunPendingSource below. Holding it longer would
        // leave the source's registrations waiting for a write lock that this thread's read lock
        // blocks.
        CRWLockGuard guard(m_lock, CRWLockGuard::kRead);
        // A name a caller gave is its own family, before the source as after.
        if (GivenFile(name, style) != nullptr) {
            const CWideString* family = MatchFamily(name);
            outName = family != nullptr ? *family : CWideString(name);
            return family != nullptr ? 1 : 0;
        }
    }
    RunPendingSource();
    CRWLockGuard guard(m_lock, CRWLockGuard::kRead);
    const CWideString* family = MatchFamily(name);
    if (family == nullptr) {
        outName = name;
        return 0;
    }
    outName = *family;
    const CWideString* face = nullptr;
    if (style != nullptr && *style != 0 && LookupStyle(*family, style, &face)) {
        outName = *face;
    }
    return 1;
}

int CFontRegistry::IsListedFont(const wchar_t*) { return 0; }

void CFontRegistry::AddSubstitution(const wchar_t* name, const wchar_t* value)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    // At the limit the oldest pair goes from both queues together, because a name and its value
    // are tied just by their index.
    if (m_substitutionNames.size() >= kMaxSubstitutions) {
        m_substitutionNames.pop_front();
        m_substitutionValues.pop_front();
    }
    m_substitutionNames.emplace_back(name != nullptr ? name : L"");
    m_substitutionValues.emplace_back(value != nullptr ? value : L"");
}

int CFontRegistry::FindSubstitution(const wchar_t* name, CWideString& value)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kRead);
    // Scans from the oldest pair, so of two pairs with the same name the earlier one answers until
    // it is dropped.
    for (size_t i = 0; i < m_substitutionNames.size(); ++i) {
        if (m_substitutionNames[i] == (name != nullptr ? name : L"")) {
            value = m_substitutionValues[i];
            return 1;
        }
    }
    value.Clear();
    return 0;
}

// Plain substring search that minds case and spaces: with a family "SimSun" known, "SimSun-Bold"
// finds it and "simsun-Bold" does not. The first family in table order wins, even if a longer name
// would also fit.
int CFontRegistry::FindFamilyInText(const wchar_t* text, CWideString& family)
{
    if (text == nullptr) {
        return 0;
    }
    RunPendingSource();
    CRWLockGuard guard(m_lock, CRWLockGuard::kRead);
    for (const auto& entry : m_families) {
        // An empty name occurs in any text, so empty names and aliases are passed over.
        bool found = !entry.first.IsEmpty() && Contains(text, entry.first.GetString());
        for (auto it = entry.second.rbegin(); !found && it != entry.second.rend(); ++it) {
            found = !it->IsEmpty() && Contains(text, it->GetString());
        }
        if (found) {
            family = entry.first;
            return 1;
        }
    }
    return 0;
}

// A known family counts as ANSI whatever its characters. For an unknown name one character above
// 0x4DFF, just below the CJK ideographs at 0x4E00, is enough for GB2312: U+5B8B qualifies, while
// the kana U+3042 does not. A null name gives ANSI.
int CFontRegistry::GetFontCharset(const wchar_t* name)
{
    RunPendingSource();
    {
        CRWLockGuard guard(m_lock, CRWLockGuard::kRead);
        if (MatchFamily(name) != nullptr) {
            return kCharsetAnsi;
        }
    }
    for (const wchar_t* p = name; p != nullptr && *p != 0; ++p) {
        if (static_cast<uint32_t>(*p) > 0x4DFF) {
            return kCharsetGb2312;
        }
    }
    return kCharsetAnsi;
}

void CFontRegistry::LoadResourceFonts(const wchar_t* directory, int standardNames)
{
    if (directory == nullptr) {
        return;
    }
    // The source's fonts keep their names, as if it had run when it was set.
    RunPendingSource();
    // The folder constant is appended as it stands, with no separator added here.
    const CWideString folder = CWideString(directory) + kResourceFontFolder;
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    for (size_t i = 0; i < kResourceFontRowCount; ++i) {
        const ResourceFontRow& row = kResourceFontRows[i];
        if (row.standardName && !standardNames) {
            continue;
        }
        // A font the reader registered keeps its own file.
        m_files.try_emplace(CWideString(row.name), MakeFontFile(folder + row.file));
    }
}

// Asks with zero style bits, so the style table is not consulted.
int CFontRegistry::FindFontFile(const wchar_t* name, CWideString& path, const wchar_t** family)
{
    int style = 0;
    return FindFontFileStyled(name, &style, path, family);
}

int CFontRegistry::FindFontFileStyled(const wchar_t* name, int* style, CWideString& path, const wchar_t** family)
{
    // The flag is read without a lock as a quick test; RunPendingSource checks it again under
    // m_sourceLock.
    if (m_sourcePending.load(std::memory_order_acquire)) {
        // A name a caller gave answers the same before and after the
        // source: it need not run for it.
        CRWLockGuard guard(m_lock, CRWLockGuard::kRead);
        if (GivenFile(name, style) != nullptr) {
            return FindFontFileLocked(name, style, path, family);
        }
    }
    RunPendingSource();
    CRWLockGuard guard(m_lock, CRWLockGuard::kRead);
    return FindFontFileLocked(name, style, path, family);
}

// The caller must hold m_lock. *family is set to the matched family's key, or to the caller's own
// name pointer when no family matched, and so lives no longer than that. It stays null on failure
// and when the base name search answers.
int CFontRegistry::FindFontFileLocked(const wchar_t* name, int* style, CWideString& path, const wchar_t** family) const
{
    if (family != nullptr) {
        *family = nullptr;
    }
    if (IsEmpty(name)) {
        return 0;
    }
    const CWideString* matched = MatchFamily(name);
    // The name a caller registered is its own file, whichever family
    // matches it loosely first.
    if (const auto* own = GivenFile(name, style)) {
        path = own->second.path;
        if (family != nullptr) {
            *family = matched != nullptr ? matched->GetString() : name;
        }
        return 1;
    }
    const CWideString given(name);
    const CWideString* key = matched != nullptr ? matched : &given;
    const CWideString* face = nullptr;
    // A face found here replaces the key, and *style now holds what is left to simulate. Without
    // one the plain family file is used and *style still shows the bits asked.
    if (style != nullptr && *style != 0 && LookupStyle(*key, style, &face)) {
        key = face;
    }
    auto file = m_files.find(*key);
    if (file != m_files.end()) {
        path = file->second.path;
        if (family != nullptr) {
            *family = matched != nullptr ? matched->GetString() : name;
        }
        return 1;
    }
    // A known family without a file fails here instead of going on to the search below, which
    // could answer with an unrelated font.
    if (matched != nullptr) {
        return 0;
    }
    // Last resort: a file whose name is part of the asked name, or the asked
    // name in another case. A file without a name would match everything.
    for (const auto& entry : m_files) {
        const CWideString& base = entry.second.base;
        if (base.IsEmpty()) {
            continue;
        }
        // The first test minds case and the second does not: a file "SimSun.ttf" answers
        // "SimSunBold" and "simsun", but not "simsunBold".
        if (Contains(name, base.GetString()) || WideCompareNoCase(name, base.GetString()) == 0) {
            path = entry.second.path;
            return 1;
        }
    }
    return 0;
}

int CFontRegistry::GetFamilyNames(const wchar_t*, std::vector<CWideString>&) { return 1; }

void CFontRegistry::GetCharsetFontList(CWideString**, int* count, int, int)
{
    if (count != nullptr) {
        *count = 0;
    }
}

int CFontRegistry::RegisterFontFile(const wchar_t* name, const wchar_t* path)
{
    FontRegistration registration;
    registration.name = name;
    registration.path = path;
    return RegisterFont(&registration);
}

// Returns 0 for a missing name or path, else 1, also when the call leaves the tables as they were.
// The name becomes a file key and a family of its own; with style bits it also becomes the face of
// its family for those bits.
int CFontRegistry::RegisterFont(const FontRegistration* registration)
{
    if (registration == nullptr || IsEmpty(registration->name) || IsEmpty(registration->path)) {
        return 0;
    }
    // Compared by thread because the source registers through the same public calls as others;
    // m_sourceThread holds an empty id while no source runs.
    const bool fromSource = m_sourceThread.load(std::memory_order_acquire) == std::this_thread::get_id();
    // A caller naming again the file its name has already (a reader's font
    // settings applied to each book) changes nothing the source could touch.
    if (!fromSource && registration->aliasCount == 0 && registration->style == 0 &&
        m_sourcePending.load(std::memory_order_acquire)) {
        CRWLockGuard guard(m_lock, CRWLockGuard::kRead);
        const auto* given = GivenFile(registration->name, nullptr);
        // The key lookup ignores case, so the spelling is compared again: a new spelling must go
        // through and add its own family entry.
        if (given != nullptr && given->first == CWideString(registration->name) &&
            given->second.path == CWideString(registration->path)) {
            return 1;
        }
    }
    // A later registration replaces the source's font of the same name.
    RunPendingSource();
    const CWideString name(registration->name);
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    // The source lists what the system has; a name a caller gave before it
    // ran keeps the caller's file.
    if (fromSource) {
        const auto held = m_files.find(name);
        if (held != m_files.end() && held->second.given) {
            return 1;
        }
    }
    // Replaces an earlier entry, including one from the resource folder, and marks it as given
    // unless the source is registering it.
    m_files.insert_or_assign(name, MakeFontFile(CWideString(registration->path), !fromSource));
    std::vector<CWideString>& members = m_families[name];
    members.push_back(name);
    for (uint32_t i = 0; registration->aliases != nullptr && i < registration->aliasCount; ++i) {
        if (!IsEmpty(registration->aliases[i])) {
            members.emplace_back(registration->aliases[i]);
        }
    }
    if (registration->style != 0) {
        // With no family named, the face is filed under its own name. Registering "Arial Bold"
        // with family "Arial" and the bold bits lets a bold lookup of "Arial" reach the file
        // stored under "Arial Bold".
        const CWideString family = IsEmpty(registration->family) ? name : CWideString(registration->family);
        m_styles.insert_or_assign({family, registration->style}, name);
    }
    return 1;
}

// The caller must hold m_lock while using the entry. m_defaults does not grow after construction,
// so the pointer itself stays valid.
CFontRegistry::CharsetDefault* CFontRegistry::FindDefault(int charset)
{
    for (CharsetDefault& d : m_defaults) {
        if (d.charset == charset) {
            return &d;
        }
    }
    return nullptr;
}

// The caller must hold m_lock for writing. Appending to a deque does not move its elements, so
// pointers handed out earlier survive.
const wchar_t* CFontRegistry::Keep(const CWideString& text)
{
    m_kept.push_back(text);
    return m_kept.back().GetString();
}

// With a source waiting, 1 means the request was noted, not that the font was found. A charset
// without an entry is refused at once in either case.
int CFontRegistry::SetDefaultFont(const wchar_t* name, int charset)
{
    if (name == nullptr) {
        return 0;
    }
    if (m_sourcePending.load(std::memory_order_acquire)) {
        std::lock_guard<std::recursive_mutex> source(m_sourceLock);
        // Checked again under the lock, since the source may have finished while this thread
        // waited. A source that sets a default itself finds m_sourceRunning true and goes straight
        // to the check below.
        if (m_sourcePending.load(std::memory_order_relaxed) && !m_sourceRunning) {
            // Checking the name would list the system's fonts now; it is
            // checked when the default is first read, and a name that finds
            // no file then leaves the default as it was, as it does here.
            CRWLockGuard guard(m_lock, CRWLockGuard::kRead);
            if (FindDefault(charset) == nullptr) {
                return 0;
            }
            m_pendingDefaults.emplace_back(CWideString(name), charset);
            return 1;
        }
    }
    return SetDefaultFontNow(name, charset);
}

// Looks the font up and writes the entry under one write lock, so readers do not see a new name
// beside an old file. Until both are known to be good the entry is untouched, and a failure
// returns 0.
int CFontRegistry::SetDefaultFontNow(const wchar_t* name, int charset)
{
    CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    CharsetDefault* slot = FindDefault(charset);
    if (slot == nullptr) {
        return 0;
    }
    const CWideString* matched = MatchFamily(name);
    const CWideString family = matched != nullptr ? *matched : CWideString(name);
    CWideString path;
    int style = 0;
    // The unlocked body is used because m_lock is already held here.
    if (!FindFontFileLocked(family.GetString(), &style, path, nullptr) || path.IsEmpty()) {
        return 0;
    }
    slot->name = Keep(family);
    slot->file = Keep(path);
    return 1;
}

// The pointer stays valid for the registry's life even after the default changes, because it is a
// literal or a string in m_kept. Null for a charset without an entry.
const wchar_t* CFontRegistry::GetDefaultFontName(int charset)
{
    RunPendingSource();
    CRWLockGuard guard(m_lock, CRWLockGuard::kRead);
    const CharsetDefault* d = FindDefault(charset);
    return d != nullptr ? d->name : nullptr;
}

const wchar_t* CFontRegistry::GetDefaultFontFile(int charset)
{
    RunPendingSource();
    CRWLockGuard guard(m_lock, CRWLockGuard::kRead);
    const CharsetDefault* d = FindDefault(charset);
    return d != nullptr ? d->file : nullptr;
}

// Also 1 while the source is running, since the flag drops after the source and the waiting
// defaults are done.
int CFontRegistry::IsSourcePending() { return m_sourcePending.load(std::memory_order_acquire) ? 1 : 0; }

void CFontRegistry::SetFontSource(std::function<void()> source)
{
    RunPendingSource();
    std::lock_guard<std::recursive_mutex> guard(m_sourceLock);
    m_source = std::move(source);
    // Set after m_source is in place; an empty function stores false, so nothing is pending.
    m_sourcePending.store(static_cast<bool>(m_source), std::memory_order_release);
}

// Compares plain function pointers: a source set as a lambda or another callable object does not
// match, and the result is false.
bool CFontRegistry::WithdrawFontSource(void (*source)())
{
    if (source == nullptr || !m_sourcePending.load(std::memory_order_acquire)) {
        return false;
    }
    // Not waited for: a source running now registers through its engine,
    // which may hold the lock of the stop that withdraws it.
    std::unique_lock<std::recursive_mutex> guard(m_sourceLock, std::try_to_lock);
    // The lock is recursive, so the source's own thread gets it here too; m_sourceRunning is what
    // turns that call away.
    if (!guard.owns_lock() || m_sourceRunning || !m_sourcePending.load(std::memory_order_relaxed)) {
        return false;
    }
    void (*const* waiting)() = m_source.target<void (*)()>();
    if (waiting == nullptr || *waiting != source) {
        return false;
    }
    m_source = nullptr;
    std::vector<std::pair<CWideString, int>> defaults;
    defaults.swap(m_pendingDefaults);
    m_sourcePending.store(false, std::memory_order_release);
    // The source's fonts will not come, so the noted defaults are checked against the tables as
    // they are; one that finds no file is dropped.
    for (const auto& [name, charset] : defaults) {
        SetDefaultFontNow(name.GetString(), charset);
    }
    return true;
}

// Must be called without m_lock held. The pending flag stays set until the end, so other threads
// block on m_sourceLock instead of reading half-filled tables; lookups of names a caller gave go
// past it.
void CFontRegistry::RunPendingSource()
{
    if (!m_sourcePending.load(std::memory_order_acquire)) {
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(m_sourceLock);
    // The source's own registrations come back here on its thread and go
    // straight on; another thread waits above until the source is done.
    if (m_sourceRunning || !m_sourcePending.load(std::memory_order_relaxed)) {
        return;
    }
    m_sourceRunning = true;
    // Moved out first, so the function and what it captured are freed when this call ends.
    std::function<void()> source = std::move(m_source);
    m_source = nullptr;
    m_sourceThread.store(std::this_thread::get_id(), std::memory_order_release);
    source();
    // Cleared before the noted defaults are applied, so later registrations on this thread count
    // as a caller's again.
    m_sourceThread.store(std::thread::id(), std::memory_order_release);
    std::vector<std::pair<CWideString, int>> defaults;
    defaults.swap(m_pendingDefaults);
    // Applied in the order they were set, so the last one that finds a file wins for a charset.
    // This comes before the flag drops, so a thread waiting to read a default sees the final one.
    for (const auto& [name, charset] : defaults) {
        SetDefaultFontNow(name.GetString(), charset);
    }
    m_sourceRunning = false;
    m_sourcePending.store(false, std::memory_order_release);
}
