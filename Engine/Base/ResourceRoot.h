// The folder an engine reads its resource files from ("Resource/CMap/...",
// "Resource/Hyphen/..."). Each engine's start function fills its holder once
// and its last stop clears it; in between the root does not change, so the
// threads that use a started engine read it without a lock. Fill and Clear
// are made by the engine's counted start and stop, one at a time.
#pragma once

#include <atomic>
#include <string>

class CResourceRoot {
public:
    CResourceRoot() = default;
    ~CResourceRoot();
    CResourceRoot(const CResourceRoot&) = delete;
    CResourceRoot& operator=(const CResourceRoot&) = delete;

    // How a folder that is given is stored: as written, or with a '/' added
    // when its last character is not one. The current directory that stands
    // in for a missing folder always ends with '/'.
    enum class Separator { kAsGiven, kEnsure };

    // Takes the folder (wide text) or, when it is null or empty, the
    // process's current directory; replaces any root held before. False, and
    // no root held, when the current directory cannot be read or has no wide
    // form.
    bool Fill(const wchar_t* folder, Separator separator);
    // The same with a narrow folder in the locale's code page; false only
    // when the current directory cannot be read.
    bool FillNarrow(const char* folder, Separator separator);
    void Clear();

    // The root; null while none is held or when it has no wide form. Valid
    // until the next Fill or Clear.
    const wchar_t* Wide() const;
    // The root in the locale's code page; null while none is held or when it
    // has no narrow form.
    const char* Narrow() const;
    // The root followed directly by the relative path; empty while no root is
    // held.
    std::wstring Join(const wchar_t* relative) const;
    std::string JoinNarrow(const char* relative) const;

    // The process's current directory with a '/' at its end; empty when it
    // cannot be read (removed, or longer than the system gives).
    static std::string CurrentDirectory();

private:
    struct Root {
        std::wstring wide;
        std::string narrow;
        bool hasWide = false;
        bool hasNarrow = false;
    };
    void Publish(Root* root);

    std::atomic<Root*> m_root{nullptr};
};
