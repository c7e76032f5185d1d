// Start-up and shutdown of the PDF engine, and its engine-wide state: the
// file mutex that every window stream takes around its file reads, the
// resource locator, and the hooks a host may install.
#pragma once

#include "Engine/Base/Mutex.h"

// Guards every seek and read that a window stream makes on a document file;
// shared by all open documents. Null before DPKInit (windows then run
// unguarded).
extern MutexHandle DPKFileMutex;

// Engine start-up, counted: the first call creates the file mutex and the
// resource locator; a working directory (wide text, ending with '/') becomes
// the resource root, otherwise the root stays empty (the process's working
// directory then serves).
void DPKInit(const wchar_t* workingDirectory);
// Engine shutdown, counted: the last call destroys the file mutex and the
// locator.
void DPKDestroy();
// Frees every engine-wide table made on first use (code-page service, code
// converters, the CMYK table and its mutex, the shared font tables); each is
// made again by its next user.
void DPKShutdownGlobals();

// What the engine asks a password provider: attempt 0 or 1 asks for a
// password to be written, zero-terminated, into the buffer; attempt 2 only
// reports that the passwords supplied failed.
struct DPKPasswordRequest {
    int attempt;
    char password[256];
};

// Returns non-zero when it wrote a password. The context is the one the
// document passes when it authenticates (its file path).
using DPKPasswordProviderFn = int (*)(DPKPasswordRequest* request, void* context);
// Called with a feature code when a page uses a feature: 1 and 2 from the
// content interpreter, 3 when a shading's functions are made, 4 when a blend
// mode other than Normal is set.
using DPKFeatureCallbackFn = void (*)(int feature);

// Null until the host installs one.
extern DPKPasswordProviderFn DPKPasswordProvider;
extern DPKFeatureCallbackFn DPKFeatureCallback;
