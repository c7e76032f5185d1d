// What pagination learns about a chapter and keeps after its page context is
// gone: whether it is complete, its page count, where items and pages start,
// and a cumulative content weight per item for percentage positions.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

struct EPKChapterContent;

// An item of the chapter's item list and a character offset inside it.
struct __EKFLOWPOSITION {
    int lMainIndex = 0;
    int lSubIndex = 0;
};

// Item index first, then the offset compared as unsigned, so that an offset
// of -1 sorts after every real offset of its item.
struct EPKFlowPositionLess {
    bool operator()(const __EKFLOWPOSITION& a, const __EKFLOWPOSITION& b) const
    {
        if (a.lMainIndex != b.lMainIndex) return a.lMainIndex < b.lMainIndex;
        return static_cast<uint32_t>(a.lSubIndex) < static_cast<uint32_t>(b.lSubIndex);
    }
};

struct EPKPagePlace {
    int chapter = 0;
    int page = 0; // 1-based
    double x = 0; // line origin, mm
    double y = 0;
};

struct EPKChapterLayout {
    bool laidOut = false;
    int pageCount = 0;
    std::map<__EKFLOWPOSITION, EPKPagePlace, EPKFlowPositionLess> positions;
    std::map<int, __EKFLOWPOSITION> pageStarts;
    std::vector<int64_t> weights; // cumulative, one per item

    bool PageOfPosition(const __EKFLOWPOSITION& position, int& page) const;
    bool PositionOfPage(int page, __EKFLOWPOSITION& position) const;
    bool PositionAtPercent(double fraction, __EKFLOWPOSITION& position) const;
    bool PercentOfPosition(const __EKFLOWPOSITION& position, double& fraction) const;
};

// Content weight of one item: its text length for text runs and list items,
// 100 for pictures, 3 for table parts, 10 for the rest.
int64_t EPKItemWeight(int type, int textLength);
// The running totals over the chapter's items (a missing item adds nothing
// and keeps 0).
std::vector<int64_t> ComputeChapterWeights(const EPKChapterContent& content);
