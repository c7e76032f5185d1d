/*
 * Creates and destroys the package file objects and text renderers that callers work with. Both
 * factories first make sure that the engine has been started and then check the out pointer,
 * because a new object is built on the engine's folders. Each object goes back through its own
 * release function: a file is deleted, a renderer is told to release itself.
 */
#include "Engine/VELM/Document/XEKEngine.h"

#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Document/TextRenderer.h"
#include "Engine/VELM/Document/VELMFile.h"

int XEKCreateFile(IXEKVELMFile** out)
{
    CWideString resourceFolder;
    CWideString workingFolder;
    CWideString thirdFolder;
    if (!XEKGetFolders(resourceFolder, workingFolder, thirdFolder))
        return EngineResult::kNotInitialised;
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    auto* file = new (std::nothrow) CXEKVELMFile(resourceFolder, workingFolder, thirdFolder);
    *out = file;
    return file != nullptr ? EngineResult::kOk : EngineResult::kOutOfMemory;
}

int XEKReleaseFile(IXEKVELMFile* file)
{
    if (file == nullptr)
        return EngineResult::kInvalidArgument;
    delete file;
    return EngineResult::kOk;
}

int XEKReleaseBookFile(IXEKVELMFile* file) { return XEKReleaseFile(file); }

int XEKCreateTextRenderer(IXEKTextRenderer** out)
{
    if (!XEKIsInitialized())
        return EngineResult::kNotInitialised;
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    // The pointer is stored only on success, so a failed call leaves the caller's variable as it
    // was, while XEKCreateFile writes null.
    auto* renderer = new (std::nothrow) CXEKTextRenderer(XEKGetResourceFolder());
    if (renderer == nullptr)
        return EngineResult::kOutOfMemory;
    *out = renderer;
    return EngineResult::kOk;
}

int XEKReleaseTextRenderer(IXEKTextRenderer* renderer)
{
    if (renderer == nullptr)
        return EngineResult::kInvalidArgument;
    renderer->Release();
    return EngineResult::kOk;
}
