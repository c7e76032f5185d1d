// The engine's own log: what the libraries under the engine (the image
// decoders) say about a stream. A failure reaches the caller as a status
// code; these lines only tell why. The program over the engine takes them
// into its log; without a handler only warnings and errors are written, to
// standard error.
#pragma once

#include <string_view>

enum class EEngineLogLevel { kInfo, kWarning, kError };

using EngineLogHandler = void (*)(EEngineLogLevel level, std::string_view line);

// The handler of every later line (null: the default); thread-safe.
void SetEngineLogHandler(EngineLogHandler handler);
void EngineLog(EEngineLogLevel level, std::string_view line);
