/*
 * Passes log lines, stripped of trailing line breaks, to one process-wide handler, or to standard
 * error when none is set.
 */
#include "Engine/Base/EngineLog.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<EngineLogHandler>& Handler()
{
    static std::atomic<EngineLogHandler> handler{nullptr};
    return handler;
}

} // namespace

void SetEngineLogHandler(EngineLogHandler handler) { Handler() = handler; }

void EngineLog(EEngineLogLevel level, std::string_view line)
{
    // The libraries end their messages with a line break of their own.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    // Loaded once into a local, so a handler cleared by another thread cannot turn null between
    // test and call.
    if (const EngineLogHandler handler = Handler()) {
        handler(level, line);
        return;
    }
    if (level != EEngineLogLevel::kInfo)
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}
