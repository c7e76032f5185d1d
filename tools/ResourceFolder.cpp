#include "tools/ResourceFolder.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kFolderName = "Resource";
// What the TXT layout needs at the least: fonts and language data.
constexpr const char* kRequiredSubfolders[] = {"Font", "GuessLanguage"};

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// The parent of a folder path, ending in '/'.
std::string ParentOf(const std::string& folder)
{
    const std::string path = WithoutTrailingSlashes(folder);
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return "./";
    }
    return path.substr(0, slash + 1);
}

std::string LastName(const std::string& folder)
{
    const std::string path = WithoutTrailingSlashes(folder);
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

bool IsResourceFolder(const std::string& folder)
{
    if (!IsFolder(folder)) {
        return false;
    }
    for (const char* sub : kRequiredSubfolders) {
        if (!IsFolder(WithoutTrailingSlashes(folder) + "/" + sub)) {
            return false;
        }
    }
    return true;
}

bool FindResourceRoot(const char* variable, const std::string& binaryFolder, const std::string& builtIn,
                      std::string& root, std::string& error)
{
    root.clear();
    if (variable != nullptr) {
        const std::string folder = variable;
        if (LastName(folder) != kFolderName || !IsResourceFolder(folder)) {
            error = "ORVIA_RESOURCE_DIR='" + folder + "' is not a resource folder (a folder named Resource with " +
                    "Font/ and GuessLanguage/ in it)";
            return false;
        }
        root = ParentOf(folder);
        return true;
    }
    std::vector<std::string> tried;
    if (!binaryFolder.empty()) {
        const std::string base = WithoutTrailingSlashes(binaryFolder);
        tried.push_back(base + "/" + kFolderName);
        tried.push_back(base + "/../" + kFolderName);
    }
    if (!builtIn.empty()) {
        tried.push_back(builtIn);
    }
    for (const std::string& folder : tried) {
        if (LastName(folder) == kFolderName && IsResourceFolder(folder)) {
            root = ParentOf(folder);
            return true;
        }
    }
    error = "no resource folder found (looked for";
    for (size_t i = 0; i < tried.size(); ++i) {
        error += (i == 0 ? " " : ", ") + tried[i];
    }
    error += "); set ORVIA_RESOURCE_DIR to the folder";
    return false;
}

std::string BinaryFolder(const char* argv0)
{
    std::string path;
    char link[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", link, sizeof link - 1);
    if (length > 0) {
        path.assign(link, static_cast<size_t>(length));
    } else if (argv0 != nullptr && std::string(argv0).find('/') != std::string::npos) {
        std::unique_ptr<char, void (*)(void*)> resolved(realpath(argv0, nullptr), std::free);
        path = resolved ? resolved.get() : argv0;
    }
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string TemporaryFolder(const char* variable)
{
    return variable != nullptr && *variable != 0 ? std::string(variable) : std::string("/tmp");
}
