// The kit's start and stop of the three document engines, all or none: the
// VELM engine (with the layout engine) and its default fonts, the PDF engine
// and its default fonts, the EPUB engine, each engine's system fonts put off
// until a book first looks a font up.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>

// One engine of the start: its start with the registrations that go with it
// (0 started), and the stop that undoes it.
struct CMKEngineStep {
    const char* name;
    std::function<int()> start;
    std::function<void()> stop;
};

// Starts the steps in order. When one answers other than 0, the steps
// started before it are stopped again, in reverse order, and its code is
// answered (its name in *failed): nothing stays started.
int CMKStartEngines(const CMKEngineStep* steps, size_t count, const char** failed = nullptr);
// Stops the steps in order.
void CMKStopEngines(const CMKEngineStep* steps, size_t count);

// Whether the kit's engines are started, and their start and stop under one
// lock: started only when every step started; no stop while a book of the
// kit is open (CMKDocEngine's count).
class CMKEngineStart {
public:
    // True at once while started. Otherwise first runs beforeStart (the
    // checks of a first start), then the steps all or none: false, logged
    // and nothing left started when one fails, so a later call tries anew.
    bool start(const CMKEngineStep* steps, size_t count, const std::function<void()>& beforeStart = {});
    // Runs stopAll and forgets the start, unless a book of the kit is open:
    // then nothing stops, this is logged and the answer is false. True also
    // when nothing was started (nothing is stopped then).
    bool stop(const std::function<void()>& stopAll);
    bool isStarted() const;

private:
    mutable std::mutex m_lock;
    bool m_started = false;
};

// The kit's default fonts as the engines are given them.
struct CMKDefaultFonts {
    std::u16string ansiName, ansiPath;
    std::u16string gbName, gbPath;
};

// The kit's three engines over the resource and working folders (the kit
// resource folder, the temporary folder), in start order.
struct CMKKitEngines {
    static constexpr size_t kCount = 3;
    CMKEngineStep steps[kCount];
};
CMKKitEngines MakeKitEngines(const std::u16string& resourceFolder, const std::u16string& workingFolder,
                             const CMKDefaultFonts& fonts);

// The stop the kit makes at its end: VELM, EPUB, then PDF.
void StopKitEngines();

// Registers every font of the platform's font catalogue (its PostScript names
// and files) with an engine's registration.
void RegisterCatalogueFonts(int (*registrar)(const wchar_t* name, const wchar_t* path));
