// Binds XML text into the toy tree through the Expat part parser and reports
// the result, the objects bound and the log, each in one comparable string.
#pragma once

#include <string>

#include "Engine/VELM/Binding/DiagLog.h"
#include "support/velm/BindToy.h"

// Each entry as "level:code:text@path", joined by "; ".
std::wstring DescribeLog(const CXEKDiagLog& log);

struct BindOutcome {
    int result = -1;     // of ParseBuffer
    std::wstring bound;  // ToyNode::Dump of the root object
    std::wstring log;    // DescribeLog
    int liveAfter = -1;  // toy objects alive once the root is gone
};

BindOutcome BindToyXml(const std::string& xml, bool logEnabled = true, bool refuseItems = false);
