// The exit statuses every orvia command answers, whichever program runs it:
// the front end and the programs it runs beside it (read, library, ui) speak
// one contract, so a caller tells a failure from a usage error the same way.
#pragma once

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitPassword = 3;
