/*
 * Sends each log line to the installed sink if there is one, and otherwise to the log file,
 * standard error or both, by level and verbosity. One mutex guards the sink and the file state,
 * and the sink itself is called outside it. Engine lines enter through a handler registered during
 * static initialization and then take the same route. CLogCapture works by swapping in its own
 * sink and putting the old one back.
 */
#include "Platform/Foundation/Log.h"

#include "Engine/Base/EngineLog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <sys/stat.h>

namespace pf {

namespace {

// This and the two states below are function-local statics, so they are ready even when a line is
// logged during static initialization. Callers of Sink and LogFile hold this mutex.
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

// A log file past this size is set aside (one older file kept) when named.
constexpr off_t kLogFileBytes = off_t(1) << 20;

struct CLogFile {
    std::FILE* file = nullptr;
    bool verbose = false;
};

CLogFile& LogFile()
{
    // The environment is read once, on first use: unset, empty or "0" means quiet, and "1"
    // verbose. A later SetLogVerbose overrides it.
    static CLogFile state = [] {
        CLogFile made;
        const char* verbose = std::getenv("ORVIA_VERBOSE");
        made.verbose = verbose != nullptr && *verbose != '\0' && std::strcmp(verbose, "0") != 0;
        return made;
    }();
    return state;
}

ELogLevel LevelOf(EEngineLogLevel level)
{
    switch (level) {
    case EEngineLogLevel::kWarning:
        return ELogLevel::kWarning;
    case EEngineLogLevel::kError:
        return ELogLevel::kError;
    default:
        return ELogLevel::kInfo;
    }
}

void ForwardEngineLine(EEngineLogLevel level, std::string_view line) { Log(LevelOf(level), line); }

// The engine's lines join this log as soon as the program has it.
const bool kEngineForwarded = (SetEngineLogHandler(&ForwardEngineLine), true);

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
    // The sink is copied under the lock and called after it, since the mutex is not recursive and
    // a sink that called SetLogSink would otherwise deadlock.
    LogSink sink;
    {
        std::lock_guard<std::mutex> lock(SinkMutex());
        sink = Sink();
    }
    if (sink) {
        sink(level, line);
        return;
    }
    bool toStderr = true;
    if (level == ELogLevel::kDebug || level == ELogLevel::kInfo) {
        // Held across the write so that SetLogFile cannot close the file in the middle of it.
        std::lock_guard<std::mutex> lock(SinkMutex());
        CLogFile& log = LogFile();
        if (log.file != nullptr) {
            char stamp[32] = "";
            const std::time_t now = std::time(nullptr);
            std::tm utc{};
            if (gmtime_r(&now, &utc) != nullptr)
                std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &utc);
            // The view need not end in a null character, so its length is passed along.
            std::fprintf(log.file, "%s [%s] %.*s\n", stamp, LevelName(level), static_cast<int>(line.size()),
                         line.data());
            // Hands the line to the system at once, so it is not lost in the buffer if the process
            // crashes.
            std::fflush(log.file);
            toStderr = log.verbose;
        }
    }
    if (toStderr)
        std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(line.size()), line.data());
}

void SetLogFile(const std::string& path)
{
    (void)kEngineForwarded;
    std::lock_guard<std::mutex> lock(SinkMutex());
    CLogFile& log = LogFile();
    if (log.file != nullptr)
        std::fclose(log.file);
    log.file = nullptr;
    if (path.empty())
        return;
    struct stat st {};
    // The size is checked only here, so a file may outgrow the bound while in use. One of 1048577
    // bytes is renamed, replacing an earlier ".1"; one of exactly 1048576 is appended to.
    if (::stat(path.c_str(), &st) == 0 && st.st_size > kLogFileBytes)
        std::rename(path.c_str(), (path + ".1").c_str());
    // If opening fails, file stays null and Log falls back to standard error.
    log.file = std::fopen(path.c_str(), "ae");
}

void SetLogVerbose(bool verbose)
{
    std::lock_guard<std::mutex> lock(SinkMutex());
    LogFile().verbose = verbose;
}

LogSink SetLogSink(LogSink sink)
{
    std::lock_guard<std::mutex> lock(SinkMutex());
    LogSink old = std::move(Sink());
    Sink() = std::move(sink);
    // Returning the old sink also means it is not destroyed under the lock.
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

// Captures may nest, but must end in reverse order: each one restores the sink it found.
CLogCapture::~CLogCapture() { SetLogSink(std::move(m_previous)); }

std::vector<std::string> CLogCapture::Lines() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->lines;
}

} // namespace pf
