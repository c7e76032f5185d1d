// The PDF engine's engine-wide state behind its entry functions
// (EngineEntry.h): the file mutex that every window stream takes around its
// file reads, the font registry, the count of open documents and the tables
// made on first use.
#pragma once

#include "Engine/Base/EngineUse.h"
#include "Engine/Base/Mutex.h"
#include "Engine/PDF/Core/EngineEntry.h"

// Guards every seek and read that a window stream makes on a document file;
// shared by all open documents. Null before DPKInit (windows then run
// unguarded); set by the first start and cleared by the last stop only.
extern MutexHandle DPKFileMutex;

class CFontRegistry;

// The engine's font registry; null while the engine is stopped.
CFontRegistry* DPKGetFontRegistry();
// The engine's start lock and its count of open documents (every CDPKDoc
// counts itself while it lives).
CEngineUse& DPKEngineUse();

// Frees every engine-wide table made on first use (code-page service, code
// converters, the CMYK table and its mutex, the shared font tables: each a
// shared instance, Core/SharedInstance.h); each is made again by its next
// user.
void DPKShutdownGlobals();
