/*
 * Reads and writes the package header and provides the positioned stream helpers for it and for
 * the sections. Each helper seeks before it reads or writes and leaves the stream just past the
 * bytes it handled, so a plain Write can follow, as the header's Write does after its signature.
 * Read checks the header in stages and fills the object only at the end. The small writers patch
 * single fields of a header already in place, using the offset width the object holds.
 */
#include "Engine/VELM/Package/VPKFormat.h"

#include <cstring>

#include "Engine/Base/ByteReader.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/VELM/Package/VPKResult.h"

using namespace EngineResult;
using namespace VPKFormat;

namespace VPKFormat {

const char kPackageSignature[4] = {'@', 'V', 'P', 'K'};
const char kSectionSignature[4] = {'C', '.', 'E', 'n'};
const char kDataSignature[4] = {'C', '.', 'B', 'S'};
const wchar_t kSchemaPartName[] = L"/__ECSEnv/01/Schema.bsg";

void AppendLE(std::vector<uint8_t>& out, uint64_t v, int width)
{
    // The low byte goes first, and bytes above width are dropped without notice: 0x12345 at width
    // 2 gives 45 23. The caller must know that the value fits.
    for (int i = 0; i < width; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool ReadAt(IEosStream* stream, int64_t offset, void* buffer, int64_t count)
{
    if (offset < 0 || count < 0 || stream->Seek(offset, kEosSeekBegin) != kOk)
        return false;
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    // One Read may deliver less than was asked, so the loop gathers the rest. Success with no
    // bytes means the stream ended early, and without that test the loop would never finish.
    while (done < count) {
        int64_t got = 0;
        if (stream->Read(out + done, count - done, &got) != kOk || got <= 0)
            return false;
        done += got;
    }
    return true;
}

bool WriteAt(IEosStream* stream, int64_t offset, const void* data, int64_t count)
{
    return offset >= 0 && stream->Seek(offset, kEosSeekBegin) == kOk && stream->Write(data, count) == kOk;
}

bool AppendAt(IEosStream* stream, const void* data, int64_t count, int64_t* position)
{
    if (stream->Seek(0, kEosSeekEnd) != kOk)
        return false;
    // The position is taken after the seek and before the write, so it is set even when the write
    // then fails.
    if (position != nullptr)
        *position = stream->Tell();
    return stream->Write(data, count) == kOk;
}

} // namespace VPKFormat

int CVPKHeader::Read(IEosStream* stream)
{
    uint8_t bytes[kHeaderFixedSize + 8] = {};
    if (!ReadAt(stream, 0, bytes, kSignatureSize))
        return VPKResult::kHeaderReadFailed;
    if (std::memcmp(bytes, kPackageSignature, 4) != 0)
        return VPKResult::kBadSignature;
    if (!ReadAt(stream, kSignatureSize, bytes + kSignatureSize, kHeaderFixedSize - kSignatureSize))
        return VPKResult::kHeaderReadFailed;
    CByteSpan span(bytes, sizeof bytes);
    // The version is stored high byte first, unlike the integers after it: bytes 1, 0 give 256,
    // which is kVersion10.
    const int readVersion = span.U8(14) * 256 + span.U8(15);
    if (readVersion != kVersion10 && readVersion != kVersion11)
        return VPKResult::kBadVersion;
    const int32_t count = span.I32LE(16);
    const uint8_t reservedByte = span.U8(20);
    const uint8_t widthByte = span.U8(21);
    if (count < 0 || reservedByte != 0)
        return VPKResult::kBadHeaderField;
    const int width = widthByte == 0 ? 4 : widthByte;
    if (width != 2 && width != 4 && width != 8)
        return VPKResult::kBadHeaderField;
    if (!ReadAt(stream, kHeaderFixedSize, bytes + kHeaderFixedSize, width))
        return VPKResult::kHeaderReadFailed;
    // Zero passes the check below and means that there is no section. With a width of 4, the
    // smallest other value accepted is 26.
    const uint64_t first = span.LE(kHeaderFixedSize, static_cast<size_t>(width));
    // A first section inside the header, or one that a 64-bit offset would
    // turn negative, is never a place to read from.
    if (first > static_cast<uint64_t>(INT64_MAX) ||
        (first != 0 && first < static_cast<uint64_t>(kHeaderFixedSize + width)))
        return VPKResult::kBadHeaderField;

    // Nothing is assigned before this point, so a failed Read leaves the object as it was.
    reserved = reservedByte;
    version = readVersion;
    offsetWidth = width;
    rawOffsetWidth = widthByte;
    sectionCount = static_cast<uint32_t>(count);
    firstSection = static_cast<int64_t>(first);
    return kOk;
}

int CVPKHeader::Write(IEosStream* stream) const
{
    std::vector<uint8_t> bytes(kSignatureSize, 0);
    std::memcpy(bytes.data(), kPackageSignature, 4);
    if (!WriteAt(stream, 0, bytes.data(), kSignatureSize))
        return VPKResult::kHeaderWriteFailed;
    const uint8_t versionBytes[2] = {static_cast<uint8_t>(version >> 8), static_cast<uint8_t>(version)};
    // This relies on WriteAt having left the stream at byte 14, right behind the padded signature.
    if (stream->Write(versionBytes, 2) != kOk)
        return VPKResult::kHeaderUpdateFailed;
    bytes.clear();
    AppendLE(bytes, sectionCount, 4);
    bytes.push_back(reserved);
    // The effective width is written, not rawOffsetWidth, so a header that was read with width
    // byte 0 is written back with 4.
    bytes.push_back(static_cast<uint8_t>(offsetWidth));
    AppendLE(bytes, static_cast<uint64_t>(firstSection), offsetWidth);
    if (stream->Write(bytes.data(), static_cast<int64_t>(bytes.size())) != kOk)
        return VPKResult::kHeaderWriteFailed;
    return kOk;
}

int CVPKHeader::WriteLink(IEosStream* stream, uint32_t count, int64_t first) const
{
    const int result = WriteFirstSection(stream, first);
    return result != kOk ? result : WriteCount(stream, count);
}

int CVPKHeader::WriteFirstSection(IEosStream* stream, int64_t first) const
{
    std::vector<uint8_t> bytes;
    AppendLE(bytes, static_cast<uint64_t>(first), offsetWidth);
    return WriteAt(stream, kHeaderFixedSize, bytes.data(), offsetWidth) ? kOk : VPKResult::kHeaderUpdateFailed;
}

int CVPKHeader::WriteCount(IEosStream* stream, uint32_t count) const
{
    std::vector<uint8_t> bytes;
    AppendLE(bytes, count, 4);
    // The count lies at byte 16, behind the 14 signature bytes and the 2 version bytes.
    return WriteAt(stream, 16, bytes.data(), 4) ? kOk : VPKResult::kHeaderUpdateFailed;
}
