// The VELM engine's process-wide start and stop, font registration and the
// factories of the objects callers reach the engine through. The reading
// kit starts the engine once with its resource folder and temporary folder,
// registers fonts, and stops it at the end of the process; the EPUB engine
// starts it too, since it keeps its book in a VELM package. Starts are
// counted: only the first uses its folders, the last stop shuts down.
#pragma once

#include "Engine/Base/WideString.h"

class CFontRegistry;
class IXEKDoc;
class IXEKHtmlChapterSource;
class IXEKTextRenderer;
class IXEKVELMFile;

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
// Registration put off until the font registry is first asked for: the
// registrar runs once then, on the asking thread, before any caller gets the
// registry (a book whose fonts are all embedded never asks, and listing the
// system's fonts is a large share of a short command). The registrar may
// call XEKRegisterFont but not ask for the registry. A second call replaces
// a registrar that has not run; the last stop drops it. 10 before the start,
// 5 for null, 0.
int XEKDeferFontRegistration(void (*registrar)());

// A package file object that opens nothing yet, holding copies of the
// engine's folders: 10 before the start (out untouched), 5 without an out
// pointer, 8 when it cannot be made (out null), 0.
int XEKCreateFile(IXEKVELMFile** out);
// Destroys the object, which closes its package and every document opened
// through it: 5 for null, else 0. XEKReleaseBookFile is the EPUB engine's
// name for the same release.
int XEKReleaseFile(IXEKVELMFile* file);
int XEKReleaseBookFile(IXEKVELMFile* file);

// The HTML chapter source over a document, for the EPUB engine: 10 before
// the start, 5 without a document or out pointer, 8 without memory, 0.
int XEKCreateHtmlChapterSource(IXEKDoc* doc, IXEKHtmlChapterSource** out);
// 5 for null; otherwise the source is destroyed, 0.
int XEKReleaseHtmlChapterSource(IXEKHtmlChapterSource* source);
// The plain-text renderer of TXT books, over a context of its own on the
// engine's resource folder: 10 before the start (out untouched), 5 without
// an out pointer, 8 without memory, 0.
int XEKCreateTextRenderer(IXEKTextRenderer** out);
// 5 for null; otherwise the renderer is released, 0.
int XEKReleaseTextRenderer(IXEKTextRenderer* renderer);

// What the first start set up, unchanged until the last stop; the folders
// end in '/' (empty when not given) and the registry is null while the
// engine is stopped.
bool XEKIsInitialized();
CWideString XEKGetResourceFolder();
CWideString XEKGetWorkingFolder();
CWideString XEKGetThirdFolder();
CFontRegistry* XEKGetFontRegistry();
