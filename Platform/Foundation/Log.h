// The application log: lines with a level go to standard error, or to a sink a
// test installs to capture them. Once a log file is named (the container's),
// debug and information lines go there instead, and to standard error as
// well when the log is verbose (ORVIA_VERBOSE set, or SetLogVerbose);
// warnings and errors always reach standard error. The engine's own log
// (the image decoders' messages) comes in as information.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

enum class ELogLevel { kDebug, kInfo, kWarning, kError };

using LogSink = std::function<void(ELogLevel, std::string_view)>;

void Log(ELogLevel level, std::string_view line);
// Replaces the sink (an empty one restores standard error); returns the old one.
LogSink SetLogSink(LogSink sink);
// The file information lines are appended to (empty: none, standard error).
void SetLogFile(const std::string& path);
void SetLogVerbose(bool verbose);

// Captures every line logged while it lives, on any thread.
class CLogCapture {
public:
    CLogCapture();
    ~CLogCapture();
    CLogCapture(const CLogCapture&) = delete;
    CLogCapture& operator=(const CLogCapture&) = delete;

    std::vector<std::string> Lines() const;

private:
    struct State;
    // Shared with the sink, which a logging thread may still hold a moment
    // after the capture ends.
    std::shared_ptr<State> m_state;
    LogSink m_previous;
};

} // namespace pf
