#include "Engine/PDF/Image/JpxHeader.h"

#include <algorithm>

#include "Engine/Base/ByteReader.h"
#include "Engine/PDF/Object/ByteStream.h"

namespace {

// A box header: 4-byte length and 4-byte type, and an 8-byte length after
// them when the length is 1.
constexpr int32_t kBoxHeader = 8;
constexpr int32_t kLongBoxHeader = 16;
// The "ihdr" payload: height, width, component count, bit depth,
// compression type, colour-space-unknown and IPR flags.
constexpr int32_t kIhdrPayload = 14;

struct Box {
    uint32_t type = 0;
    // Bytes of the whole box, header included; 0: up to the end of the data.
    uint64_t length = 0;
    int32_t headerBytes = 0;
};

constexpr uint32_t Tag(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 | uint32_t(uint8_t(text[2])) << 8 |
           uint32_t(uint8_t(text[3]));
}

bool ReadExactly(CDPKByteStream* data, uint8_t* out, int32_t n)
{
    int32_t count = 0;
    data->Read(out, n, &count);
    return count == n;
}

bool ReadBox(CDPKByteStream* data, Box& box)
{
    uint8_t head[kLongBoxHeader];
    if (!ReadExactly(data, head, kBoxHeader))
        return false;
    CByteCursor cursor(CByteSpan(head, kBoxHeader));
    const uint32_t length = cursor.U32BE();
    box.type = cursor.U32BE();
    box.headerBytes = kBoxHeader;
    box.length = length;
    if (length == 1) {
        // The 8-byte length: its high half must be 0, lengths beyond 32 bits
        // are not followed.
        if (!ReadExactly(data, head + kBoxHeader, kLongBoxHeader - kBoxHeader))
            return false;
        CByteCursor extended(CByteSpan(head + kBoxHeader, kLongBoxHeader - kBoxHeader));
        if (extended.U32BE() != 0)
            return false;
        box.length = extended.U32BE();
        box.headerBytes = kLongBoxHeader;
    }
    // A length that does not even cover its own header cannot be walked.
    return box.length == 0 || box.length >= uint64_t(box.headerBytes);
}

// Reads and drops n bytes; false when the data end first.
bool Skip(CDPKByteStream* data, uint64_t n)
{
    uint8_t scratch[4096];
    while (n > 0) {
        const int32_t step = int32_t(std::min<uint64_t>(n, sizeof scratch));
        if (!ReadExactly(data, scratch, step))
            return false;
        n -= uint64_t(step);
    }
    return true;
}

} // namespace

bool DPKReadJPXHeader(CDPKByteStream* data, int32_t* components, int32_t* bits)
{
    if (!data || !components || !bits)
        return false;
    data->Reset();
    uint8_t magic[2];
    if (ReadExactly(data, magic, 2) && magic[0] == 0xFF && magic[1] == 0x4F) {
        *components = 3;
        return true;
    }
    data->Reset();
    Box box;
    for (;;) {
        if (!ReadBox(data, box))
            return false;
        if (box.type == Tag("jp2c"))
            return false;
        if (box.type == Tag("jp2h"))
            break;
        if (box.length == 0 || !Skip(data, box.length - uint64_t(box.headerBytes)))
            return false;
    }
    Box header;
    if (!ReadBox(data, header) || header.type != Tag("ihdr") ||
        header.length != uint64_t(header.headerBytes + kIhdrPayload))
        return false;
    uint8_t payload[kIhdrPayload];
    if (!ReadExactly(data, payload, kIhdrPayload))
        return false;
    CByteCursor cursor(CByteSpan(payload, kIhdrPayload));
    cursor.Skip(8);
    const uint16_t count = cursor.U16BE();
    const uint8_t depth = cursor.U8();
    *components = count;
    // The high bit marks signed samples; the rest is the depth minus one.
    *bits = (depth & 0x7F) + 1;
    return true;
}
