/*
 * Assembles embedded JBIG2 streams from the inside out. Bitmap rows are coded as Group 4 data,
 * wrapped in a region header, then framed as a numbered segment. Fields are written big-endian as
 * the format requires, and each function returns finished bytes that the next one only appends.
 */
#include "support/images/Jbig2Builder.h"

#include "Engine/Filter/FaxCodec.h"
#include "support/bytes/CodecIo.h"
#include "tools/gen/books/ByteBuilder.h"

namespace Jbig2Builder {

namespace {

ByteBuilder Big() { return ByteBuilder(ByteBuilder::Order::kBig); }

} // namespace

Bytes Mmr(const Bytes& rows, int width)
{
    // A negative K selects pure two-dimensional coding, which is what Group 4 means.
    FaxParams p;
    p.k = -1;
    p.columns = width;
    p.blackIs1 = 1;
    return CodecIo::Encode(2, rows, &p).bytes;
}

Bytes Segment(uint32_t number, uint8_t type, const Bytes& data)
{
    ByteBuilder b = Big();
    b.U32(number);
    // The type must stay below 64: bit 6 of this byte would announce a four-byte page association.
    b.U8(type); // one-byte page association
    b.U8(0);    // no referred-to segments
    b.U8(1);    // page 1
    b.U32(uint32_t(data.size())).Raw(data);
    return b.Bytes();
}

Bytes PageInformation(uint32_t width, uint32_t height)
{
    ByteBuilder b = Big();
    b.U32(width).U32(height);
    b.U32(0).U32(0); // resolutions unknown
    b.U8(0);         // flags: default pixel 0, combination OR
    b.U16(0);        // no striping
    return b.Bytes();
}

Bytes GenericRegionMmr(uint32_t width, uint32_t height, const Bytes& mmrData)
{
    ByteBuilder b = Big();
    b.U32(width).U32(height);
    b.U32(0).U32(0); // at the page origin
    b.U8(0);         // combination OR
    b.U8(1);         // generic region flags: MMR
    b.Raw(mmrData);
    return b.Bytes();
}

Bytes PageWithMmrRegion(uint32_t width, uint32_t height, const Bytes& mmrData, uint32_t first)
{
    ByteBuilder b;
    // With first 5 the segments are numbered 5, 6 and 7.
    b.Raw(Segment(first, 48, PageInformation(width, height)));
    b.Raw(Segment(first + 1, 38, GenericRegionMmr(width, height, mmrData)));
    b.Raw(Segment(first + 2, 49, {}));
    return b.Bytes();
}

} // namespace Jbig2Builder
