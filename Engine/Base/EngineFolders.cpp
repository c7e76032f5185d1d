#include "Engine/Base/EngineFolders.h"

#include <mutex>

#include "Engine/Base/ResourceRoot.h"

namespace {

// Joins come from the engines' start functions, which a second engine
// instance may call from a background thread; the lock keeps the count and
// the filling together. The roots themselves are published atomically.
struct EngineFolders {
    std::mutex lock;
    int joins = 0;
    CResourceRoot resource;
    CResourceRoot temporary;
};

EngineFolders& Folders()
{
    static EngineFolders folders;
    return folders;
}

bool IsNoFolder(const wchar_t* folder) { return folder == nullptr || *folder == 0; }

} // namespace

bool EngineFoldersJoin(const wchar_t* resourceFolder, const wchar_t* temporaryFolder)
{
    EngineFolders& folders = Folders();
    std::lock_guard<std::mutex> guard(folders.lock);
    if (folders.joins++ == 0) {
        folders.resource.Fill(resourceFolder, CResourceRoot::Separator::kEnsure);
        folders.temporary.Clear();
    }
    if (folders.temporary.Wide() == nullptr && !IsNoFolder(temporaryFolder))
        folders.temporary.Fill(temporaryFolder, CResourceRoot::Separator::kEnsure);
    return folders.resource.Wide() != nullptr;
}

void EngineFoldersLeave()
{
    EngineFolders& folders = Folders();
    std::lock_guard<std::mutex> guard(folders.lock);
    if (folders.joins == 0 || --folders.joins > 0)
        return;
    folders.resource.Clear();
    folders.temporary.Clear();
}

int EngineFoldersJoins()
{
    EngineFolders& folders = Folders();
    std::lock_guard<std::mutex> guard(folders.lock);
    return folders.joins;
}

const wchar_t* EngineResourceRoot() { return Folders().resource.Wide(); }

const char* EngineResourceRootNarrow() { return Folders().resource.Narrow(); }

const wchar_t* EngineTemporaryFolder() { return Folders().temporary.Wide(); }

std::wstring EngineResourcePath(const wchar_t* relative) { return Folders().resource.Join(relative); }
