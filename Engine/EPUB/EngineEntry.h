// Start and stop of the EPUB engine and its process-wide state: the start
// count, the status of the last first start, and the two folders every book
// uses (the resource folder and the working folder into which the package
// extracts ZIP entries). Starts and stops may come from several threads (a
// second engine instance on a background thread); they are counted under a
// lock, and what the first start sets stays until the last stop.
#pragma once

#include "Engine/Base/EngineUse.h"

// Counted start. The first start (count 0 or below before the call) builds
// the vocabulary and joins the engines' shared folders
// (Engine/Base/EngineFolders.h), which another engine may already hold; a
// later start only answers the first one's status. 0 started; 1 the
// vocabulary could not be built or no resource folder could be set (every
// later start answers 1 as well until the last stop). A null or empty
// resource folder takes the current directory; a null or empty working
// folder leaves none; both end with "/". The third argument is not used.
int InitEPKEngine(const wchar_t* resourceDirectory, const wchar_t* workingDirectory, const wchar_t* spare);

// Counted stop, always 0. The last stop (and a stop without a start) frees
// the vocabulary and forgets both folders; the start status stays. While a
// package is open that work waits: the last package to be destroyed does
// it, unless a start came first and took the engine over.
int UninitEPKEngine();

// The status of the last first start: 0 or 1.
int EPKStartStatus();
// The folders of the last first start; null when none is recorded.
const wchar_t* EPKResourceDirectory();
const wchar_t* EPKWorkingDirectory();

// The engine's start lock and its count of open packages (every CEPKPackage,
// and with it every book, counts itself while it lives).
CEngineUse& EPKEngineUse();
