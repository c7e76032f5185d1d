// The kit's start and stop of the engines: one start of the engine set
// (Engine/Set/EngineSet.h: the layout, VELM, PDF and EPUB engines on the
// kit's folders), with the kit's fonts: its two default fonts registered by
// name, and the system's fonts put off until a book first looks a font up.
#pragma once

#include <functional>
#include <mutex>
#include <string>

// The kit's default fonts as the engines are given them.
struct CMKDefaultFonts {
    std::u16string ansiName, ansiPath;
    std::u16string gbName, gbPath;
};

// The kit's one start of the engine set, held from its start to its stop.
class CMKEngineStart {
public:
    // True at once while held. Otherwise first runs beforeStart (the checks
    // of a first start), then the set's start on the resource and working
    // folders and the fonts' registration: false, logged and nothing held
    // when the set does not start, so a later call tries anew.
    bool start(const std::u16string& resourceFolder, const std::u16string& workingFolder, const CMKDefaultFonts& fonts,
               const std::function<void()>& beforeStart = {});
    // Gives the held start back; nothing when none is held. An engine with
    // a book of the kit still open keeps its set-up, and the book reads on,
    // until the book is destroyed: the set defers its stop to then.
    void stop();
    bool isStarted() const;

private:
    mutable std::mutex m_lock;
    bool m_started = false;
};

// Registers every font of the platform's font catalogue (its PostScript names
// and files) with an engine's registration.
void RegisterCatalogueFonts(int (*registrar)(const wchar_t* name, const wchar_t* path));
