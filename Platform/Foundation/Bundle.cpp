/*
 * Finds the folder that holds the engine's resources and serves files and localized texts out of
 * bundle folders. The lookup tests candidate folders by name and contents and yields the parent of
 * the one that fits; Main wraps that in a CBundle and keeps it in a process-wide slot behind one
 * mutex. Path lookups go to the disk on every call, while string tables are read on first use into
 * a cache that copies of a bundle share, with a mutex of its own. An empty folder path marks the
 * invalid bundle, which finds nothing.
 */
#include "Platform/Foundation/Bundle.h"

#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/PlistCodec.h"

#include <climits>
#include <cstdlib>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace pf {

namespace {

constexpr const char* kResourceFolderName = "Resource";
// What the engines need at the least: fonts and language data.
constexpr const char* kRequiredSubfolders[] = {"Font", "GuessLanguage"};
constexpr const char* kFallbackLanguage = "en";

bool IsFolder(const std::string& path)
{
    // stat follows symbolic links, so a link to a folder counts as a folder.
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool ExistsPath(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

std::string WithoutTrailingSlashes(std::string path)
{
    // The size test keeps the root folder: "///" becomes "/" and not an empty path.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The parent of a folder path, ending in '/'.
std::string ParentOf(const std::string& folder)
{
    // Trailing slashes go first, or the last slash found would be the folder's own:
    // "/opt/app/Resource/" gives "/opt/app/".
    const std::string path = WithoutTrailingSlashes(folder);
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return "./";
    return path.substr(0, slash + 1);
}

std::string LastName(const std::string& folder)
{
    const std::string path = WithoutTrailingSlashes(folder);
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A relative path that stays inside its folder: no leading '/', no ".."
// component, no NUL.
bool StaysInside(std::string_view path)
{
    if (!path.empty() && path.front() == '/')
        return false;
    if (path.find('\0') != std::string_view::npos)
        return false;
    size_t start = 0;
    // Whole components are compared, so "a/../b" is refused and "a..b" passes. After the last
    // component start is size + 1, which ends the loop.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (path.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

std::mutex& MainMutex()
{
    // Built on first use, which the language makes thread-safe, so it is ready even for calls made
    // during static initialization.
    static std::mutex mutex;
    return mutex;
}

CBundle& InstalledMain()
{
    static CBundle bundle;
    return bundle;
}

} // namespace

bool IsResourceFolder(const std::string& folder)
{
    if (!IsFolder(folder))
        return false;
    for (const char* sub : kRequiredSubfolders) {
        if (!IsFolder(WithoutTrailingSlashes(folder) + "/" + sub))
            return false;
    }
    return true;
}

bool FindResourceRoot(const char* variable, const std::string& binaryFolder, const std::string& builtIn,
                      std::string& root, std::string& error)
{
    // Stays empty on failure, and Main turns an empty root into an invalid bundle.
    root.clear();
    // A variable that is set decides alone. Even an empty value ends in the error, because its
    // last name is not "Resource".
    if (variable != nullptr) {
        const std::string folder = variable;
        if (LastName(folder) != kResourceFolderName || !IsResourceFolder(folder)) {
            error = "ORVIA_RESOURCE_DIR='" + folder + "' is not a resource folder (a folder named Resource with " +
                    "Font/ and GuessLanguage/ in it)";
            return false;
        }
        root = ParentOf(folder);
        return true;
    }
    std::vector<std::string> tried;
    if (!binaryFolder.empty()) {
        // For "/opt/app/bin" this tries "/opt/app/bin/Resource", then "/opt/app/bin/../Resource".
        // The ".." is not resolved, so the second gives the root "/opt/app/bin/../".
        const std::string base = WithoutTrailingSlashes(binaryFolder);
        tried.push_back(base + "/" + kResourceFolderName);
        tried.push_back(base + "/../" + kResourceFolderName);
    }
    if (!builtIn.empty())
        tried.push_back(builtIn);
    for (const std::string& folder : tried) {
        // The name test matters for builtIn; the other candidates end in the right name by
        // construction.
        if (LastName(folder) == kResourceFolderName && IsResourceFolder(folder)) {
            root = ParentOf(folder);
            return true;
        }
    }
    error = "no resource folder found (looked for";
    for (size_t i = 0; i < tried.size(); ++i)
        error += (i == 0 ? " " : ", ") + tried[i];
    error += "); set ORVIA_RESOURCE_DIR to the folder";
    return false;
}

std::string BinaryFolder(const char* argv0)
{
    std::string path;
    char link[PATH_MAX];
    // readlink writes no terminating NUL, so the path is taken by the returned length.
    const ssize_t length = readlink("/proc/self/exe", link, sizeof link - 1);
    if (length > 0) {
        path.assign(link, static_cast<size_t>(length));
    } else if (argv0 != nullptr && std::string(argv0).find('/') != std::string::npos) {
        // Reached only when argv0 has a slash, since a bare command name says nothing about the
        // folder. realpath allocates its result with malloc, hence std::free as the deleter.
        std::unique_ptr<char, void (*)(void*)> resolved(realpath(argv0, nullptr), std::free);
        path = resolved ? resolved.get() : argv0;
    }
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// ---- CBundle ----

struct CBundle::Tables {
    // Guards loaded, which copies of a bundle may use from several threads.
    std::mutex mutex;
    // "<language>/<table>" to the table's dictionary (null: no usable table).
    std::map<std::string, CValue, std::less<>> loaded;
};

// Even an invalid bundle gets its own Tables; copying the bundle afterwards shares them.
CBundle::CBundle(std::string folder)
    : m_folder(folder.empty() ? std::string() : WithoutTrailingSlashes(std::move(folder))),
      m_tables(std::make_shared<Tables>())
{
}

CBundle CBundle::Main()
{
    {
        std::lock_guard<std::mutex> lock(MainMutex());
        if (InstalledMain().IsValid())
            return InstalledMain();
    }
    std::string root;
    std::string error;
    // The search touches the disk, so it runs without the lock. The slot is tested again
    // afterwards, so a valid bundle installed meanwhile by SetMain or another thread wins. A
    // failed search leaves the slot invalid, and the next call searches again.
    FindResourceRoot(std::getenv("ORVIA_RESOURCE_DIR"), BinaryFolder(), ORVIA_DEFAULT_RESOURCE_DIR, root, error);
    CBundle found(root);
    std::lock_guard<std::mutex> lock(MainMutex());
    // Kept, so that its string tables are read once.
    if (!InstalledMain().IsValid())
        InstalledMain() = found;
    return InstalledMain();
}

void CBundle::SetMain(const CBundle& bundle)
{
    std::lock_guard<std::mutex> lock(MainMutex());
    // Folder and tables are replaced together; copies handed out earlier keep their old ones.
    InstalledMain() = bundle;
}

std::string CBundle::PathForResource(std::string_view name, std::string_view type, std::string_view subfolder) const
{
    // Name and subfolder may contain slashes, the type may not. Name "a", type "png" and subfolder
    // "Images" give "Images/a.png" under the bundle's folder.
    if (!IsValid() || name.empty() || !StaysInside(name) || !StaysInside(type) || !StaysInside(subfolder) ||
        type.find('/') != std::string_view::npos)
        return {};
    std::string path = m_folder + "/";
    if (!subfolder.empty()) {
        path += subfolder;
        path += '/';
    }
    path += name;
    if (!type.empty()) {
        path += '.';
        path += type;
    }
    return ExistsPath(path) ? path : std::string();
}

CBundle CBundle::KitBundle() const
{
    const std::string path = PathForResource(kKitBundleName, "bundle");
    // The copy of this bundle shares its loaded tables, whereas a bundle made from the path starts
    // with none. Keep the returned bundle to keep its tables loaded.
    return path.empty() || !IsFolder(path) ? *this : CBundle(path);
}

CValue CBundle::InfoDictionary() const
{
    if (!IsValid())
        return {};
    // Read from the disk on each call; a file whose top value is not a dictionary counts as null.
    CValue info = ReadPlistFile(m_folder + "/Info.plist");
    return info.Kind() == EValueKind::kDictionary ? info : CValue();
}

std::u16string CBundle::Version() const
{
    const CValue version = InfoDictionary().Get(u"CFBundleVersion");
    return version.TextValue() ? *version.TextValue() : std::u16string();
}

std::u16string CBundle::LocalizedString(std::u16string_view key, std::u16string_view defaultValue,
                                        std::string_view table) const
{
    return LocalizedString(key, defaultValue, table, CurrentDevice().languages);
}

std::u16string CBundle::LocalizedString(std::u16string_view key, std::u16string_view defaultValue,
                                        std::string_view table, const std::vector<std::string>& languages) const
{
    // Only the first preferred language is tried before the fallback: {"de", "fr"} gives "de",
    // "en", and {"en", "de"} gives just "en".
    std::vector<std::string> order;
    if (!languages.empty())
        order.push_back(languages.front());
    if (order.empty() || order.front() != kFallbackLanguage)
        order.emplace_back(kFallbackLanguage);
    if (table.empty())
        table = kDefaultStringTable;
    for (const std::string& language : order) {
        // Language and table become parts of a file path, so neither may hold a slash or be "..".
        if (!IsValid() || !StaysInside(language) || language.find('/') != std::string::npos || !StaysInside(table) ||
            table.find('/') != std::string_view::npos)
            break;
        std::string id = language + "/";
        id += table;
        CValue dictionary;
        {
            // Held during the file read, so that threads asking for the same table wait for one
            // read and do not repeat it.
            std::lock_guard<std::mutex> lock(m_tables->mutex);
            auto it = m_tables->loaded.find(id);
            if (it == m_tables->loaded.end()) {
                CValue read = ReadPlistFile(m_folder + "/" + language + ".lproj/" + std::string(table) + ".strings");
                // A missing or unusable table is stored as null too, so it is not read again for
                // this bundle or its copies, even if the file appears later.
                if (read.Kind() != EValueKind::kDictionary)
                    read = CValue();
                it = m_tables->loaded.emplace(id, read).first;
            }
            dictionary = it->second;
        }
        // A key that is absent here, or whose value is not text, passes on to the next language.
        const CValue text = dictionary.Get(key);
        if (text.TextValue())
            return *text.TextValue();
    }
    return defaultValue.empty() ? std::u16string(key) : std::u16string(defaultValue);
}

} // namespace pf
