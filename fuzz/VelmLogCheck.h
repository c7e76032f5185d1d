// What the VELM binding fuzzers check of a diagnostics log after a part: no
// entry while the log is off, and otherwise only codes of the given range
// and known levels, each with a message (but for the few codes that have
// none).
#pragma once

#include <memory>

#include "Engine/VELM/Binding/DiagLog.h"
#include "fuzz/FuzzTarget.h"

inline void CheckVelmLog(CXEKDiagLog& log, bool enabled, int highestCode)
{
    FUZZ_CHECK(enabled || log.GetCount() == 0);
    for (int i = 0; i < log.GetCount(); ++i) {
        XEKDiagRecord record;
        FUZZ_CHECK(log.GetEntry(i, &record));
        std::unique_ptr<wchar_t[]> path(record.partPath);
        std::unique_ptr<wchar_t[]> message(record.message);
        FUZZ_CHECK(record.code >= 1001 && record.code <= highestCode);
        FUZZ_CHECK(record.level >= 1 && record.level <= 3);
        const bool silent = record.code == 1112 || record.code == 1165 || record.code == 3054;
        FUZZ_CHECK(message[0] != 0 || silent);
    }
}
