// The VELM engine's process-wide start and stop and its font registration:
// the folders and the font registry that every document of the engine reads,
// set up once. More than one user may start the engine in a process (the
// EPUB engine keeps its book in a VELM package), so starts are counted: only
// the first uses its folders, the last stop shuts down. The resource and
// working folders are the engines' shared ones (Engine/Base/EngineFolders.h):
// when another engine already holds them, they win over the arguments. The
// last stop waits for the package files and text renderers still open: the
// last of them to go shuts the engine down, unless a start came first.
#pragma once

#include "Engine/Base/WideString.h"

class CEngineUse;
class CFontRegistry;

// Each folder may be null or empty. A missing resource folder is the current
// directory; a missing third folder is the working folder. 0, 8 out of
// memory, 9990154 when no resource folder results, 9990209 when the XML DOM
// does not start.
int XEKInitialize(const wchar_t* resourceFolder, const wchar_t* workingFolder, const wchar_t* thirdFolder);
// 10 when the engine is not started; 0 otherwise, the last stop shutting it
// down.
int XEKTerminate();
// A font file under a name: 10 before the start, 5 for a missing name or
// path, 9990354 when the registry refuses it.
int XEKRegisterFont(const wchar_t* fontName, const wchar_t* fontPath);
// Registration put off until a font is first looked up or registered: the
// registrar becomes the shared registry's font source
// (CFontRegistry::SetFontSource) and runs once then, on the asking thread,
// before that lookup goes on (a book whose fonts are all embedded never
// asks, and listing the system's fonts is a large share of a short command).
// The registrar may call XEKRegisterFont. A source still waiting when
// another is set runs first; the last stop takes back one that has not run.
// 10 before the start, 5 for null, 0.
int XEKDeferFontRegistration(void (*registrar)());

// What the first start set up, unchanged until the last stop; the folders
// end in '/' (empty when not given) and the registry is null while the
// engine is stopped.
bool XEKIsInitialized();
CWideString XEKGetResourceFolder();
CWideString XEKGetWorkingFolder();
CWideString XEKGetThirdFolder();
// The three folders as one start set them up, taken together: false (the
// strings untouched) while the engine is stopped.
bool XEKGetFolders(CWideString& resourceFolder, CWideString& workingFolder, CWideString& thirdFolder);
CFontRegistry* XEKGetFontRegistry();
// The engine's start lock and its count of open documents: package files
// and text renderers count themselves while they live.
CEngineUse& XEKEngineUse();
