/*
 * Checks that writes beginning with the assert prefix are dropped and others pass unchanged. The
 * first test calls the filter function with a recording writer; the second installs the filter
 * over a memory stream put in place of stderr.
 */
#include "Classes/AppShell/StderrFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

TEST(StderrFilterTest, OnlyWritesBeginningWithTheAssertPrefixAreSwallowed)
{
    struct Case {
        std::string text;
        bool passed;
    };
    // The whole prefix must match, colon and case included, at the very start; even an empty write
    // is passed on.
    const Case cases[] = {
        {"AssertMacros: something failed\n", false},
        {"AssertMacros:", false},
        {"AssertMacros", true},           // shorter than the prefix
        {"note: AssertMacros: later\n", true},
        {"assertmacros: lower case\n", true},
        {"", true},
        {"plain line\n", true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> passed;
        const long written = FilterStderrWrite(c.text.data(), c.text.size(), [&](const char* b, size_t n) {
            passed.emplace_back(b, n);
            return static_cast<long>(n);
        });
        if (c.passed) {
            ASSERT_EQ(passed.size(), 1u) << c.text;
            EXPECT_EQ(passed[0], c.text);
            EXPECT_EQ(written, static_cast<long>(c.text.size()));
        } else {
            EXPECT_TRUE(passed.empty()) << c.text;
            EXPECT_EQ(written, 0) << c.text;
        }
    }
}

TEST(StderrFilterTest, InstalledFilterKeepsOtherLinesOnTheOldStream)
{
    std::FILE* const before = stderr;
    char* captured = nullptr;
    size_t capturedSize = 0;
    std::FILE* sink = open_memstream(&captured, &capturedSize);
    ASSERT_NE(sink, nullptr);
    // Must come before the install, because the filter passes lines to the stream it finds there.
    stderr = sink;
    std::FILE* filtered = InstallStderrFilter();
    ASSERT_NE(filtered, nullptr);
    EXPECT_EQ(stderr, filtered);
    // Installing again changes nothing.
    EXPECT_EQ(InstallStderrFilter(), filtered);
    std::fprintf(stderr, "AssertMacros: %s\n", "hidden");
    std::fprintf(stderr, "shown AssertMacros: %d\n", 1);
    // A swallowed line must not put the stream into an error state.
    EXPECT_EQ(std::ferror(stderr), 0);
    // The memory stream updates its buffer and size only when flushed or closed.
    std::fflush(sink);
    EXPECT_EQ(std::string(captured, capturedSize), "shown AssertMacros: 1\n");
    // The process's stderr back to what it was; the filter's stream is left
    // to the process (it writes to the memory stream no more).
    stderr = before;
    std::fclose(sink);
    // The buffer belongs to the caller and is freed after the close.
    std::free(captured);
}

}  // namespace ORVIA_UNITY_ID
