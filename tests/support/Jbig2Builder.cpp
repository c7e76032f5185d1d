/*
 * Assembles a one-page JBIG2 stream from segments, without a file header. The page and region
 * functions produce only segment data, which is then wrapped in a numbered header. Sizes are in
 * pixels, and the MMR data is copied as given.
 */
#include "support/Jbig2Builder.h"

namespace Jbig2Builder {

namespace {

// Most significant byte first, as JBIG2 wants: 300 becomes 00 00 01 2C.
void Put32(Bytes& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

} // namespace

// The header is 11 bytes, so empty data still gives a valid segment.
Bytes Segment(uint32_t number, uint8_t type, const Bytes& data)
{
    Bytes out;
    Put32(out, number);
    out.push_back(type);           // one-byte page association
    out.push_back(0);              // no referred-to segments
    out.push_back(1);              // page 1
    Put32(out, uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes PageInformation(uint32_t width, uint32_t height)
{
    Bytes d;
    Put32(d, width);
    Put32(d, height);
    Put32(d, 0);                   // resolutions unknown
    Put32(d, 0);
    d.push_back(0);                // flags: default pixel 0, combination OR
    d.push_back(0);                // no striping
    d.push_back(0);
    return d;
}

Bytes GenericRegionMmr(uint32_t width, uint32_t height, const Bytes& mmrData)
{
    Bytes d;
    Put32(d, width);
    Put32(d, height);
    Put32(d, 0);                   // at the page origin
    Put32(d, 0);
    d.push_back(0);                // combination OR
    // With MMR no adaptive template pixels follow the flags, so the coded data starts at byte 18.
    d.push_back(1);                // generic region flags: MMR
    d.insert(d.end(), mmrData.begin(), mmrData.end());
    return d;
}

// Uses the numbers first to first + 2, so a following page can start at first + 3.
Bytes PageWithMmrRegion(uint32_t width, uint32_t height, const Bytes& mmrData, uint32_t first)
{
    Bytes out = Segment(first, 48, PageInformation(width, height));
    Bytes region = Segment(first + 1, 38, GenericRegionMmr(width, height, mmrData));
    out.insert(out.end(), region.begin(), region.end());
    Bytes end = Segment(first + 2, 49, {});
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

} // namespace Jbig2Builder
