// Where the log's lines go: standard error, or the container's log file for
// the information lines, and standard error too when verbose.
#include "Platform/Foundation/Log.h"

#include "Engine/Base/EngineLog.h"
#include "Platform/Foundation/FileManager.h"
#include "support/common/ScratchFolder.h"
#include "support/common/StderrCapture.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

TEST(LogTest, InformationGoesToTheLogFileAndTroubleToStandardError)
{
    ScratchFolder scratch;
    const std::string file = scratch.Join("orvia.log");
    // Warnings stay out of the file in every row. Naming a file moves the information lines there,
    // and verbose repeats them on the terminal.
    const struct {
        bool named;
        bool verbose;
        const char* terminal;
        const char* logged;
    } cases[] = {
        {false, false, "[info] read\n[warning] odd\n[info] jbig2: bad\n", ""},
        {true, false, "[warning] odd\n", "[info] read\n[info] jbig2: bad\n"},
        {true, true, "[info] read\n[warning] odd\n[info] jbig2: bad\n", "[info] read\n[info] jbig2: bad\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.named ? "file" : "no file") + (c.verbose ? ", verbose" : ""));
        // A file left by the row before would add its lines to this one. For the first row there
        // is nothing to remove, and the result is ignored.
        pf::CFileManager::Remove(file);
        pf::SetLogFile(c.named ? file : std::string());
        pf::SetLogVerbose(c.verbose);
        // An installed sink would take the lines first, so it is lifted out for the row and put
        // back below, before any check is made.
        const pf::LogSink test = pf::SetLogSink({});
        std::string terminal;
        {
            const CStderrCapture capture;
            pf::Log(pf::ELogLevel::kInfo, "read");
            pf::Log(pf::ELogLevel::kWarning, "odd");
            // The engine's own lines join the log.
            EngineLog(EEngineLogLevel::kInfo, "jbig2: bad\n");
            // The text has to be fetched while the capture is still alive; it ends with this
            // block.
            terminal = capture.Text();
        }
        pf::SetLogSink(test);
        pf::SetLogFile({});
        pf::SetLogVerbose(false);
        EXPECT_EQ(terminal, c.terminal);
        std::string logged = c.named ? ScratchFolder::ReadFile(file) : std::string();
        // Each line begins with its time.
        std::string bare;
        // Cuts the file into lines and drops what stands before the first bracket, so the changing
        // time does not matter: a time followed by [info] read becomes [info] read.
        for (size_t at = 0; at < logged.size();) {
            const size_t end = logged.find('\n', at);
            const std::string line = logged.substr(at, end - at + 1);
            bare += line.substr(line.find('['));
            at = end + 1;
        }
        EXPECT_EQ(bare, c.logged);
    }
}

}  // namespace ORVIA_UNITY_ID
