#include "Platform/Foundation/Log.h"

#include <cstdio>
#include <memory>
#include <mutex>

namespace pf {

namespace {

std::mutex& SinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

LogSink& Sink()
{
    static LogSink sink;
    return sink;
}

const char* LevelName(ELogLevel level)
{
    switch (level) {
    case ELogLevel::kDebug:
        return "debug";
    case ELogLevel::kInfo:
        return "info";
    case ELogLevel::kWarning:
        return "warning";
    case ELogLevel::kError:
        return "error";
    }
    return "?";
}

} // namespace

void Log(ELogLevel level, std::string_view line)
{
    LogSink sink;
    {
        std::lock_guard<std::mutex> lock(SinkMutex());
        sink = Sink();
    }
    if (sink) {
        sink(level, line);
        return;
    }
    std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(line.size()), line.data());
}

LogSink SetLogSink(LogSink sink)
{
    std::lock_guard<std::mutex> lock(SinkMutex());
    LogSink old = std::move(Sink());
    Sink() = std::move(sink);
    return old;
}

struct CLogCapture::State {
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

CLogCapture::CLogCapture() : m_state(std::make_shared<State>())
{
    std::shared_ptr<State> state = m_state;
    m_previous = SetLogSink([state](ELogLevel, std::string_view line) {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->lines.emplace_back(line);
    });
}

CLogCapture::~CLogCapture() { SetLogSink(std::move(m_previous)); }

std::vector<std::string> CLogCapture::Lines() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->lines;
}

} // namespace pf
