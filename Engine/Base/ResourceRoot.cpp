/*
 * Keeps one folder path in wide and narrow form as a single record behind an atomic pointer.
 * Either fill method completes a new record before publishing it, so readers see both forms change
 * together, and a failed fill publishes null. Publishing frees the previous record at once, which
 * is why readers must not overlap a fill or clear.
 */
#include "Engine/Base/ResourceRoot.h"

#include <cerrno>
#include <memory>
#include <new>
#include <vector>

#include <unistd.h>

#include "Engine/Base/Charset.h"

namespace {

bool IsEmptyText(const wchar_t* text) { return text == nullptr || *text == 0; }

} // namespace

CResourceRoot::~CResourceRoot() { Clear(); }

std::string CResourceRoot::CurrentDirectory()
{
    std::vector<char> path(256);
    // ERANGE means the buffer is too small, so it doubles from 256 bytes; the last size tried is 2
    // MB.
    while (getcwd(path.data(), path.size()) == nullptr) {
        if (errno != ERANGE || path.size() > (size_t(1) << 20))
            return {};
        path.resize(path.size() * 2);
    }
    std::string dir(path.data());
    if (dir.empty())
        return {};
    if (dir.back() != '/')
        dir += '/';
    return dir;
}

bool CResourceRoot::Fill(const wchar_t* folder, Separator separator)
{
    if (IsEmptyText(folder)) {
        // The current directory serves only when it has a wide form.
        if (!FillNarrow(nullptr, separator) || Wide() == nullptr) {
            // FillNarrow may already have published a root with only a narrow form; this takes it
            // back.
            Clear();
            return false;
        }
        return true;
    }
    std::unique_ptr<Root> root(new (std::nothrow) Root);
    if (root == nullptr) {
        Clear();
        return false;
    }
    root->wide = folder;
    if (separator == Separator::kEnsure && root->wide.back() != L'/')
        root->wide += L'/';
    root->hasWide = true;
    // Converted after the slash is added, so both forms end alike. If the conversion fails, the
    // wide root still counts and Narrow() returns null.
    std::unique_ptr<char[]> narrow(WideToNarrowPath(root->wide.c_str(), kCodePageLocale));
    if (narrow != nullptr) {
        root->narrow = narrow.get();
        root->hasNarrow = true;
    }
    Publish(root.release());
    return true;
}

bool CResourceRoot::FillNarrow(const char* folder, Separator separator)
{
    std::unique_ptr<Root> root(new (std::nothrow) Root);
    if (root == nullptr) {
        Clear();
        return false;
    }
    if (folder != nullptr && *folder != 0) {
        root->narrow = folder;
        if (separator == Separator::kEnsure && root->narrow.back() != '/')
            root->narrow += '/';
    } else {
        root->narrow = CurrentDirectory();
    }
    // Empty only when CurrentDirectory failed, since a given folder has at least one character.
    if (root->narrow.empty()) {
        Clear();
        return false;
    }
    root->hasNarrow = true;
    std::unique_ptr<wchar_t[]> wide(NarrowToWidePath(root->narrow.c_str(), kCodePageLocale));
    if (!IsEmptyText(wide.get())) {
        root->wide = wide.get();
        root->hasWide = true;
    }
    Publish(root.release());
    return true;
}

// The release half makes the finished record visible to the acquire loads in Wide and Narrow.
void CResourceRoot::Publish(Root* root) { delete m_root.exchange(root, std::memory_order_acq_rel); }

void CResourceRoot::Clear() { Publish(nullptr); }

const wchar_t* CResourceRoot::Wide() const
{
    const Root* root = m_root.load(std::memory_order_acquire);
    return root != nullptr && root->hasWide ? root->wide.c_str() : nullptr;
}

const char* CResourceRoot::Narrow() const
{
    const Root* root = m_root.load(std::memory_order_acquire);
    return root != nullptr && root->hasNarrow ? root->narrow.c_str() : nullptr;
}

std::wstring CResourceRoot::Join(const wchar_t* relative) const
{
    const wchar_t* root = Wide();
    if (root == nullptr || relative == nullptr)
        return {};
    // No separator is inserted: a root stored as "res" under kAsGiven joined with "a.txt" gives
    // "resa.txt".
    return std::wstring(root) + relative;
}

std::string CResourceRoot::JoinNarrow(const char* relative) const
{
    const char* root = Narrow();
    if (root == nullptr || relative == nullptr)
        return {};
    return std::string(root) + relative;
}
