#include "Engine/EPUB/EngineEntry.h"

#include <cerrno>
#include <climits>
#include <cwchar>
#include <memory>
#include <unistd.h>
#include <vector>

#include "Engine/Base/Charset.h"
#include "Engine/Base/WideString.h"
#include "Engine/EPUB/Vocabulary.h"

namespace {

int g_startCount = 0;
int g_startStatus = 0;
std::unique_ptr<wchar_t[]> g_resourceDirectory;
std::unique_ptr<wchar_t[]> g_workingDirectory;

bool IsEmpty(const wchar_t* text) { return text == nullptr || *text == 0; }

// The process's current directory as the operating system gives it; empty
// when it cannot be read (removed, or a path longer than the system takes).
std::vector<char> CurrentDirectory()
{
    std::vector<char> path(256);
    while (getcwd(path.data(), path.size()) == nullptr) {
        if (errno != ERANGE || path.size() > (size_t(1) << 20))
            return {};
        path.resize(path.size() * 2);
    }
    return path;
}

bool SetResourceDirectory(const wchar_t* directory)
{
    g_resourceDirectory.reset();
    if (!IsEmpty(directory)) {
        g_resourceDirectory.reset(WideStrDupN(directory, -1));
        return g_resourceDirectory != nullptr;
    }
    const std::vector<char> current = CurrentDirectory();
    if (current.empty())
        return false;
    std::unique_ptr<wchar_t[]> wide(NarrowToWidePath(current.data(), kCodePageLocale));
    if (IsEmpty(wide.get()))
        return false;
    CWideString folder(wide.get());
    if (folder.GetAt(static_cast<uint32_t>(folder.GetLength() - 1)) != L'/')
        folder.AppendChar(L'/');
    g_resourceDirectory.reset(WideStrDupN(folder.GetString(), -1));
    return g_resourceDirectory != nullptr;
}

} // namespace

int InitEPKEngine(const wchar_t* resourceDirectory, const wchar_t* workingDirectory, const wchar_t*)
{
    const int before = g_startCount++;
    if (before >= 1)
        return g_startStatus;
    const bool built = EPKSetUpVocabulary();
    const bool haveResources = SetResourceDirectory(resourceDirectory);
    g_startStatus = built && haveResources ? 0 : 1;
    g_workingDirectory.reset();
    if (!IsEmpty(workingDirectory))
        g_workingDirectory.reset(WideStrDupN(workingDirectory, -1));
    return g_startStatus;
}

int UninitEPKEngine()
{
    const int before = g_startCount--;
    if (before >= 2)
        return 0;
    EPKTearDownVocabulary();
    g_resourceDirectory.reset();
    g_workingDirectory.reset();
    return 0;
}

int EPKStartStatus() { return g_startStatus; }

const wchar_t* EPKResourceDirectory() { return g_resourceDirectory.get(); }

const wchar_t* EPKWorkingDirectory() { return g_workingDirectory.get(); }
