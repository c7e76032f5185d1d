// The PDF engine's entry functions as the floors above it see them: the
// counted start and stop, font registration, making and deleting a
// document, and the hooks a host may install. The engine-wide state behind
// them is the engine's own (EngineGlobals.h).
#pragma once

#include <atomic>

class IDPKDoc;

// Results of the engine entry functions.
constexpr int kDPKOk = 0;
constexpr int kDPKStartupFailed = 1;
constexpr int kDPKOutOfMemory = 8;
constexpr int kDPKNotStarted = 10;

// Engine start-up, counted: the first call creates the file mutex, the
// resource locator and the font registry, and joins the engines' shared
// resource root (Engine/Base/EngineFolders.h): the one another engine holds,
// else the resource folder (wide text, '/' added when missing), else the
// current directory. The locator and the registry (fonts of
// "Resource/Font/") read it. The two further folders are not used. 0 started
// (also when it already was), 1 when the locator cannot be made (the engine
// stays stopped).
int DPKInit(const wchar_t* resourceFolder, const wchar_t* folder2 = nullptr, const wchar_t* folder3 = nullptr);
// Engine shutdown, counted: the last call destroys the file mutex, frees the
// engine-wide tables and deletes the locator and the font registry. While
// documents are open that work waits: the last document to be destroyed
// does it, unless a start came first and took the engine over. 0.
int DPKDestroy();
// Registers one font (name to font file) with the engine's font registry;
// 0 whatever the registry answers. Needs a started engine.
int DPKSetSetting(const wchar_t* fontName, const wchar_t* fontPath);
// Hands the font registry a function that registers fonts (with
// DPKSetSetting), run once by the first lookup that needs them instead of now:
// a book whose fonts are all embedded never pays for listing the system's.
// The registry's font source (CFontRegistry::SetFontSource), as VELM's
// XEKDeferFontRegistration is; the last stop takes back one that has not
// run. 0; 10 before start-up.
int DPKSetFontSource(void (*source)());
// A new document in *document: 0; 10 before start-up (*document untouched);
// 8 when it cannot be allocated (*document null).
int DPKNewDocument(IDPKDoc** document);
// Deletes *document when it is not null and sets it to null; 0.
int DPKDeleteDocument(IDPKDoc** document);
// Whether the engine is started.
bool DPKIsStarted();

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

// Null until the host installs one. The host may install or remove one while
// documents work on other threads.
extern std::atomic<DPKPasswordProviderFn> DPKPasswordProvider;
extern std::atomic<DPKFeatureCallbackFn> DPKFeatureCallback;
