/*
 * Turns fuzz bytes into decoder settings and runs decoders with them. A Drive sets the room per
 * Decode call and the largest piece that ReadSource hands out; Run connects the source, sets the
 * parameters and then decodes until the end, a failure or a cap. RunTwice compares two such runs,
 * and the Read and Write pairs keep the parameter headers of targets and seeds in step.
 */
#include "fuzz/CodecDrive.h"

#include <algorithm>
#include <cstring>

#include "Engine/Filter/CodecFactory.h"
#include "fuzz/FuzzTarget.h"

namespace CodecDrive {

namespace {

// Indexed by a nibble, so it must keep 16 entries. The small and odd sizes make decoders stop and
// resume in the middle of their data.
constexpr unsigned int kSizes[16] = {1, 2, 3, 4, 5, 7, 8, 16, 63, 64, 255, 256, 1000, 4096, 65536, 1u << 20};

// Decode calls in a row that neither produce a byte nor take one from the
// source before a decoder counts as stuck.
constexpr int kStallLimit = 1000;

struct Source {
    const uint8_t* data;
    size_t size;
    size_t position;
    unsigned int maxPiece;
};

// Hands out the smallest of what is left, the room and maxPiece. The answer is 0 together with the
// last piece, not on a further call; an empty input gives 0 bytes and 0 at once.
int ReadSource(intptr_t context, unsigned char* buffer, unsigned int capacity, unsigned int* delivered)
{
    auto* s = reinterpret_cast<Source*>(context);
    size_t n = std::min<size_t>({s->size - s->position, capacity, s->maxPiece});
    // An empty input may come with a null data pointer, which memcpy must not be given even for
    // zero bytes.
    if (n != 0)
        std::memcpy(buffer, s->data + s->position, n);
    s->position += n;
    *delivered = static_cast<unsigned int>(n);
    return s->position < s->size ? 1 : 0;
}

} // namespace

Drive ReadDrive(FuzzInput& in)
{
    uint8_t b = in.Byte();
    Drive d;
    d.request = kSizes[b & 15];
    // High nibble 15 means no limit instead of the table's last size. For example, 0x3F gives a
    // request of 1 << 20 and pieces of 4 bytes.
    d.maxPiece = (b >> 4) == 15 ? 0xFFFFFFFFu : kSizes[b >> 4];
    return d;
}

uint8_t DriveByte(unsigned int requestChoice, unsigned int pieceChoice)
{
    return uint8_t((requestChoice & 15) | ((pieceChoice & 15) << 4));
}

Outcome Run(int id, const void* params, const uint8_t* data, size_t size, const Drive& drive)
{
    Outcome out;
    CDecoder* decoder = CreateDecoder(id);
    FUZZ_CHECK(decoder != nullptr);
    // The decoder gets the address of this local, so it must be released before Run returns.
    Source source{data, size, 0, drive.maxPiece};
    // Decoders that take their whole input up front may refuse it here.
    int connected = decoder->SetInput(reinterpret_cast<intptr_t>(&source), ReadSource);
    FUZZ_CHECK(connected == 0 || connected == 1);
    if (connected == 0 || decoder->SetParameters(params) < 0) {
        out.failed = true;
        ReleaseDecoder(decoder);
        return out;
    }
    // Exactly the room offered, so that a write past it is caught.
    std::vector<uint8_t> buffer(drive.request);
    int stalled = 0;
    for (int calls = 1;; ++calls) {
        // Decode takes the room in count and leaves the number of bytes written there, so it is
        // set anew for each call.
        unsigned int count = drive.request;
        size_t before = source.position;
        int r = decoder->Decode(buffer.data(), count);
        if (r == -1) {
            out.failed = true;
            break;
        }
        // Must precede the insert, which would otherwise read past the end of buffer.
        FUZZ_CHECK(count <= drive.request);
        out.bytes.insert(out.bytes.end(), buffer.begin(), buffer.begin() + count);
        // Tested after the insert because the final call may still deliver bytes, and before the
        // caps so that a run finishing right at a cap counts as ended.
        if (r == 0) {
            out.ended = true;
            break;
        }
        if (out.bytes.size() >= kOutputCap || calls >= kCallCap) {
            out.capped = true;
            break;
        }
        // Either an output byte or a consumed source byte resets the count.
        stalled = (count == 0 && source.position == before) ? stalled + 1 : 0;
        FUZZ_CHECK(stalled < kStallLimit);
    }
    ReleaseDecoder(decoder);
    FUZZ_CHECK(decoder == nullptr);
    if (!out.failed && !out.bytes.empty())
        FuzzGatePassed();
    return out;
}

void RunTwice(int firstId, int secondId, const void* params, const uint8_t* data, size_t size, const Drive& drive)
{
    Outcome first = Run(firstId, params, data, size, drive);
    Outcome second = Run(secondId, params, data, size, Drive());
    // Failed and capped runs are left out: where a capped run stops depends on its request size,
    // so its bytes may differ without a decoding difference.
    if (first.ended && second.ended)
        FUZZ_CHECK(first.bytes == second.bytes);
}

FaxParams ReadFaxParams(FuzzInput& in)
{
    FaxParams p;
    // Read as signed, so 0xFF gives k = -1.
    p.k = int8_t(in.Byte());
    uint8_t flags = in.Byte();
    p.endOfLine = flags & 1;
    p.encodedByteAlign = (flags >> 1) & 1;
    p.endOfBlock = (flags >> 2) & 1;
    p.blackIs1 = (flags >> 3) & 1;
    p.columns = in.U16();
    return p;
}

void WriteFaxParams(FuzzInputWriter& out, const FaxParams& p)
{
    out.Byte(uint8_t(int8_t(std::clamp(p.k, -128, 127))));
    out.Byte(
        uint8_t((p.endOfLine ? 1 : 0) | (p.encodedByteAlign ? 2 : 0) | (p.endOfBlock ? 4 : 0) | (p.blackIs1 ? 8 : 0)));
    out.U16(uint16_t(p.columns));
}

FlateParams ReadFlatePredictor(FuzzInput& in)
{
    FlateParams p;
    p.predictor = in.Byte();
    p.columns = in.U16();
    p.colors = in.Byte();
    p.bitsPerComponent = in.Byte();
    return p;
}

void WriteFlatePredictor(FuzzInputWriter& out, const FlateParams& p)
{
    out.Byte(uint8_t(p.predictor)).U16(uint16_t(p.columns)).Byte(uint8_t(p.colors)).Byte(uint8_t(p.bitsPerComponent));
}

LzwParams ReadLzwParams(FuzzInput& in, bool withPredictor)
{
    LzwParams p;
    uint8_t flags = in.Byte();
    p.earlyChange = flags & 1;
    p.bitReversal = (flags >> 1) & 1;
    p.unitSize = in.Byte();
    // Without the predictor no shape bytes are taken, so reader and writer must be given the same
    // withPredictor or the fields after it shift.
    if (withPredictor) {
        p.predictor = 2;
        p.columns = in.U16();
        p.colors = in.Byte();
        p.bitsPerComponent = in.Byte();
    }
    return p;
}

void WriteLzwParams(FuzzInputWriter& out, const LzwParams& p, bool withPredictor)
{
    out.Byte(uint8_t((p.earlyChange ? 1 : 0) | (p.bitReversal ? 2 : 0))).Byte(uint8_t(p.unitSize));
    if (withPredictor)
        out.U16(uint16_t(p.columns)).Byte(uint8_t(p.colors)).Byte(uint8_t(p.bitsPerComponent));
}

} // namespace CodecDrive
