// The factories of the objects callers reach the VELM engine through. The
// engine's start, stop and font registration sit in Binding/EngineStart.h,
// below the model whose fonts read the registry; this header brings them
// along, so that a caller includes one header for the whole engine.
#pragma once

#include "Engine/VELM/Binding/EngineStart.h"

class IXEKDoc;
class IXEKHtmlChapterSource;
class IXEKTextRenderer;
class IXEKVELMFile;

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
