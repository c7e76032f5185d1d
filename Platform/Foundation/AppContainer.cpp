/*
 * Chooses the folder the application keeps its data in and builds the folder tree there. One
 * resolver ranks the possible sources, and both the process-wide getter and the opening step go
 * through it. The process-wide choice is shared state behind a mutex; it has to be set before a
 * container is opened without an option, or that container lands in the environment's place.
 */
#include "Platform/Foundation/AppContainer.h"

#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/FoundationResult.h"
#include "Platform/Foundation/Log.h"

#include <cstdlib>
#include <mutex>
#include <sys/stat.h>

namespace pf {

namespace {

struct CProcessHome {
    std::mutex mutex;
    std::string home;
};

CProcessHome& NamedHome()
{
    // Built on first use, so it is ready even for a call made during static initialisation.
    static CProcessHome named;
    return named;
}

} // namespace

void CAppContainer::SetProcessHome(const std::string& home)
{
    CProcessHome& named = NamedHome();
    std::lock_guard<std::mutex> lock(named.mutex);
    named.home = home;
    // Stops at one character, so the root folder "/" survives the trimming.
    while (named.home.size() > 1 && named.home.back() == '/')
        named.home.pop_back();
}

std::string CAppContainer::ProcessHome()
{
    std::string home = ResolveHome({});
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return home;
}

// The result may still end in slashes; callers that append to it trim them first.
std::string CAppContainer::ResolveHome(const std::string& homeOption)
{
    if (!homeOption.empty())
        return homeOption;
    {
        CProcessHome& named = NamedHome();
        std::lock_guard<std::mutex> lock(named.mutex);
        if (!named.home.empty())
            return named.home;
    }
    if (const char* home = std::getenv("ORVIA_HOME"); home && *home)
        return home;
    // The base directory rules: a relative XDG_DATA_HOME is ignored.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        return std::string(data) + "/orvia";
    const char* user = std::getenv("HOME");
    return std::string(user && *user ? user : "/tmp") + "/.local/share/orvia";
}

int CAppContainer::Open(const std::string& homeOption, std::string* error)
{
    std::string home = ResolveHome(homeOption);
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    for (const std::string& folder : {home + "/Documents/Inbox", home + "/Library/Caches", home + "/tmp"}) {
        if (const int r = CFileManager::MakeFolder(folder, true, error); r != kOk)
            return r;
    }
    // Set explicitly so that a tmp folder left from earlier with wider permissions is narrowed
    // too.
    if (::chmod((home + "/tmp").c_str(), 0700) != 0)
        return kIOError;
    // Stored only once the folders stand, so a failed call keeps the previous home.
    m_home = home;
    // The program's information lines are the container's, not the
    // terminal's; a folder that cannot be made leaves them on standard error.
    if (CFileManager::MakeFolder(home + "/Library/Logs", true) == kOk)
        SetLogFile(home + "/Library/Logs/orvia.log");
    return kOk;
}

} // namespace pf
