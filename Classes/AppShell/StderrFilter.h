// The process's standard error without the platform's assertion chatter: a
// write that begins with "AssertMacros:" is swallowed, every other write goes
// on to the stream standard error had before.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string_view>

// The filter itself: the count written, 0 for a swallowed write (the
// previous writer then never sees it).
using StderrWriter = std::function<long(const char* buffer, size_t size)>;
long FilterStderrWrite(const char* buffer, size_t size, const StderrWriter& previous);

// Puts the filter in front of stderr once per process; later calls do
// nothing. The stream it made is returned (null when none could be made).
std::FILE* InstallStderrFilter();
