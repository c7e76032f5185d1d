// Entry points of the reflow layout engine: start and stop (with the resource
// root under which hyphenation patterns and language data are found) and the
// simple block processor's factory.
#pragma once

#include "Engine/Layout/Font/IMPFontEngine.h"
#include "Engine/Layout/HTML/IHTMLBlockProcessor.h"
#include "Engine/Layout/LayoutResourceRoot.h"
#include "Engine/Layout/LayoutTypes.h"
#include "Engine/Layout/Simple/ISimpleBlockProcessor.h"
#include "Engine/Layout/Stream/IStreamBlockProcessor.h"

// 1 when the engine is usable, 0 when no resource root could be set. Only the
// first start (reference count 0) joins the engines' shared root
// (Engine/Base/EngineFolders.h): the one another engine holds, else the
// argument or, when it is null or empty, the current directory; '/' is
// appended when missing. It also loads the language-detection data.
int InitLayoutEngine(const wchar_t* resourceRoot);
// 0 without a matching start; the last stop frees the root and the data,
// or, while documents that lay text out with the engine are open
// (LayoutEngineUse.h), leaves that to the last of them; a start in between
// takes the set-up over. Starts and stops may come from several threads;
// they are counted under a lock.
int UninitLayoutEngine();
// GetLayoutResourceRoot (LayoutResourceRoot.h) gives the root.

// A processor for the rectangle's size. With a font engine the caller keeps
// it; otherwise the processor makes its own with the unit and resolution.
ISimpleBlockProcessor* CreateSimpleBlockProcessor(const __MP_BOX* rect, int unit, int dpi, IMPFontEngine* engine);
// 0 for null; otherwise the processor gives back its font engine and is
// destroyed, 1.
int DestroySimpleBlockProcessor(ISimpleBlockProcessor* processor);
