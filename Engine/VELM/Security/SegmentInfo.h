// What a protected document tells the reading kit about its security
// segments: page ranges and the description of a segment, and the text form
// of a range list that the segment part writes and the front end prints.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Engine/Base/WideString.h"

// Pages first..last, first at least 1 and not above last.
using XEKPageRange = std::pair<uint32_t, uint32_t>;

// What a segment covers, handed out: the ranges (borrowed from the
// segment) and a new[] array of pointers to its component names.
struct XEKSegmentInfo {
    const XEKPageRange* ranges = nullptr;
    int rangeCount = 0;
    const CWideString** components = nullptr;
    int componentCount = 0;
};
void FreeSegmentInfo(XEKSegmentInfo* info);

// "[1-5 8 ]": each range "%d-%d " or, for one page, "%d ".
void FormatPageRanges(const std::vector<XEKPageRange>& ranges, CWideString& out);
