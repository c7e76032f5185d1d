// CFontRegistry: the only implementation of IFontRegistry. A file table (font
// name -> path, keys without regard to case), a family table (family -> its
// names), a style table ((family, style bits) -> face name), a short
// substitution list and the default font of each charset.
//
// Lookups share a reader-writer lock; changes take it exclusively, so pages
// keep rendering on their threads while fonts are being registered.
//
// The system's fonts may come from a source run on the first lookup instead
// of at start-up: listing them costs a process more than a book of embedded
// fonts takes to draw a page, and such a book never looks one up. A font a
// caller registered by name keeps its file whatever the source lists, so a
// plain lookup of that name (no style asked) is answered without running
// the source: the kit's default fonts are found before the system's fonts
// are listed.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "Engine/Base/RWLock.h"
#include "Engine/Base/WideString.h"
#include "Engine/Render/Font/IFontRegistry.h"

class CFontRegistry : public IFontRegistry {
public:
    CFontRegistry();
    ~CFontRegistry() override;
    CFontRegistry(const CFontRegistry&) = delete;
    CFontRegistry& operator=(const CFontRegistry&) = delete;

    int ResolveFamilyName(const wchar_t* name, CWideString& family) override;
    int ResolveFamilyStyle(const wchar_t* name, int* style, CWideString& outName) override;
    int IsListedFont(const wchar_t* name) override;
    void AddSubstitution(const wchar_t* name, const wchar_t* value) override;
    int FindSubstitution(const wchar_t* name, CWideString& value) override;
    int FindFamilyInText(const wchar_t* text, CWideString& family) override;
    int GetFontCharset(const wchar_t* name) override;
    void LoadResourceFonts(const wchar_t* directory, int standardNames) override;
    int FindFontFile(const wchar_t* name, CWideString& path, const wchar_t** family) override;
    int FindFontFileStyled(const wchar_t* name, int* style, CWideString& path, const wchar_t** family) override;
    int GetFamilyNames(const wchar_t* name, std::vector<CWideString>& names) override;
    void GetCharsetFontList(CWideString** fonts, int* count, int charset, int flag) override;
    int RegisterFontFile(const wchar_t* name, const wchar_t* path) override;
    int RegisterFont(const FontRegistration* registration) override;
    int SetDefaultFont(const wchar_t* name, int charset) override;
    const wchar_t* GetDefaultFontName(int charset) override;
    const wchar_t* GetDefaultFontFile(int charset) override;
    int IsSourcePending() override;

    // A function that registers fonts with this registry (directly or through
    // an engine's registration call), run once on the thread of the first
    // lookup or registration after it is set, before that call goes on;
    // lookups on other threads wait for it to finish. A source still pending
    // when another is set (or an empty one) runs first. This is the one way
    // registration is put off: the engines' calls for it (DPKSetFontSource,
    // XEKDeferFontRegistration) hand their function to the shared registry.
    void SetFontSource(std::function<void()> source);
    // Takes back the waiting source when it is this function, as an engine
    // does that stops before its source ran; defaults noted while it waited
    // are checked now. False when another source waits, none does, or it is
    // running.
    bool WithdrawFontSource(void (*source)());

    // True for the first caller only: the system's fonts go into a registry
    // once for its life, whoever asks for them.
    bool ClaimSystemFonts() { return !m_systemFontsClaimed.exchange(true); }

    static constexpr size_t kMaxSubstitutions = 64;

    // Loose name equality of the family match: spaces are skipped, ASCII
    // letters compare without case, and both names must end together.
    static bool LooseNameEqual(const wchar_t* a, const wchar_t* b);

private:
    struct NoCaseLess {
        bool operator()(const CWideString& a, const CWideString& b) const;
    };
    struct CharsetDefault {
        int charset;
        const wchar_t* name;
        const wchar_t* file;
    };

    // The unlocked bodies; the public operations take the lock around them.
    // MatchFamily gives the family key (owned by the table) or null.
    const CWideString* MatchFamily(const wchar_t* name) const;
    bool LookupStyle(const CWideString& family, int* style, const CWideString** face) const;
    int FindFontFileLocked(const wchar_t* name, int* style, CWideString& path, const wchar_t** family) const;
    CharsetDefault* FindDefault(int charset);
    // A copy kept for the registry's life.
    const wchar_t* Keep(const CWideString& text);
    // Runs the pending font source, then the defaults set while it waited.
    void RunPendingSource();
    int SetDefaultFontNow(const wchar_t* name, int charset);

    CRWLock m_lock;
    // A font file and its name without folder and extension, kept so that
    // a name found nowhere else costs no string work per file.
    struct FontFile {
        CWideString path;
        CWideString base;
        // Registered by a caller, not listed by the font source nor taken
        // from the resource folder: the source leaves the name alone.
        bool given = false;
    };
    static FontFile MakeFontFile(const CWideString& path, bool given = false);
    // The file a caller registered under the name (the table's key and its
    // file), for a lookup without a style; null when no caller gave it.
    const std::pair<const CWideString, FontFile>* GivenFile(const wchar_t* name, const int* style) const;
    std::map<CWideString, FontFile, NoCaseLess> m_files;
    std::map<CWideString, std::vector<CWideString>, CWideStringLess> m_families;
    std::map<std::pair<CWideString, int>, CWideString> m_styles;
    std::deque<CWideString> m_substitutionNames;
    std::deque<CWideString> m_substitutionValues;
    std::vector<CharsetDefault> m_defaults;
    // Default names and files ever set; pointers into it stay valid.
    std::deque<CWideString> m_kept;

    // The font source and the defaults noted while it waits. Recursive,
    // because the source registers its fonts through this registry on the
    // thread that runs it.
    std::recursive_mutex m_sourceLock;
    std::atomic<bool> m_sourcePending{false};
    bool m_sourceRunning = false;
    // The thread running the source, whose registrations are the source's.
    std::atomic<std::thread::id> m_sourceThread{};
    std::function<void()> m_source;
    std::vector<std::pair<CWideString, int>> m_pendingDefaults;
    std::atomic<bool> m_systemFontsClaimed{false};
};

// A new, empty font registry that the caller owns; null when out of memory
// (also listed among the device factory's entry functions).
CFontRegistry* CreateFontRegistry();

// The process's one font registry, shared by every engine, the font caches
// and the platform's fonts, so a name means the same file wherever it is
// asked. Holders are counted: the first acquisition makes it, the last
// release deletes it. Each acquisition with a resource folder (null: none)
// adds that folder's fonts once (names already known keep their files).
// Null when out of memory.
CFontRegistry* AcquireSharedFontRegistry(const wchar_t* resourceFolder);
void ReleaseSharedFontRegistry();
// The shared registry while anyone holds it; null otherwise.
CFontRegistry* GetSharedFontRegistry();
