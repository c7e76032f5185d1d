/*
 * Holds what stream classes share and the functions that work on any stream. Byte access is built
 * on the virtual PeekByte, Write and Seek, so a class that supplies those gets it for free.
 * BeginOpen and CompleteOpen frame a class's own Open: the first closes and checks the mode, the
 * second clears or rewinds. CopyStream moves bytes between two open streams in chunks, and
 * CopyToMemoryStream and LoadStream use it to bring content into memory.
 */
#include "Engine/Base/Stream/IEosStream.h"

#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/MD5.h"
#include "Engine/Base/Stream/DynamicMemoryStream.h"

using namespace EngineResult;

namespace {

constexpr int kEosInterfaceFile = EngineResult::LocationFile::kEosStream;
constexpr int kReadBytePeekFailed = Location(kEosInterfaceFile, 26);
constexpr int kApplyModeClearFailed = Location(kEosInterfaceFile, 133);
constexpr int kApplyModeRewindFailed = Location(kEosInterfaceFile, 138);
constexpr int kApplyModeOtherRewindFailed = Location(kEosInterfaceFile, 142);
constexpr int kLoadRewindFailed = Location(kEosInterfaceFile, 158);
constexpr int kLoadTempOpenFailed = Location(kEosInterfaceFile, 166);
constexpr int kLoadTempCopyFailed = Location(kEosInterfaceFile, 167);
constexpr int kLoadTempReopenFailed = Location(kEosInterfaceFile, 168);
constexpr int kLoadReadFailed = Location(kEosInterfaceFile, 181);
constexpr int kCopySourceSeekFailed = Location(kEosInterfaceFile, 242);
constexpr int kCopyDestinationSeekFailed = Location(kEosInterfaceFile, 243);

constexpr int64_t kCopyChunk = 65536;

} // namespace

// Append gives write access only, so the old bytes cannot be read through such a stream. Every
// mode not listed, kEosOpenNone and unknown values included, falls to read.
int AccessFromOpenMode(int mode)
{
    switch (mode) {
    case kEosOpenReadWrite:
    case kEosOpenTruncRW:
        return kEosAccessReadWrite;
    case kEosOpenWrite:
    case kEosOpenAppend:
        return kEosAccessWrite;
    default:
        return kEosAccessRead;
    }
}

IEosStream::~IEosStream() = default;

int IEosStream::SeekToBegin() { return Seek(0, kEosSeekBegin); }

// At the end of the stream the result is still kOk, with *byte set to -1 and the position unmoved;
// callers test the byte as well as the result.
int IEosStream::ReadByte(int* byte)
{
    if (byte == nullptr)
        return kInvalidArgument;
    int result = PeekByte(byte);
    if (result != kOk)
        return Propagate(result, kReadBytePeekFailed);
    if (*byte != -1)
        SkipByte();
    return kOk;
}

int IEosStream::WriteByte(int byte)
{
    // Only the low eight bits are written: 0x141 becomes 0x41, and -1 becomes 0xFF.
    const unsigned char value = static_cast<unsigned char>(byte & 0xFF);
    return Write(&value, 1);
}

int IEosStream::SkipByte() { return Seek(1, kEosSeekCurrent); }

// Access values are 0, 1 and 2; a negative value would pass a plain "below 3"
// test and could then be stored as the stream's access.
bool IEosStream::IsValidAccess(int access) { return access >= kEosAccessReadWrite && access <= kEosAccessWrite; }

// Access can be narrowed but not widened: a read-write stream may become read or write, and after
// that only the same access is accepted.
bool IEosStream::IsAccessPermitted(int access)
{
    if (!IsValidAccess(access))
        return false;
    const int current = GetAccess();
    return current == kEosAccessReadWrite || current == access;
}

bool IEosStream::IsValidOpenMode(int mode)
{
    // This range test is what rejects unknown modes, since AccessFromOpenMode turns them into
    // read, which counts as valid.
    if (mode < kEosOpenNone || mode > kEosOpenTruncRW)
        return false;
    return IsValidAccess(AccessFromOpenMode(mode));
}

// Append rewinds instead of clearing. Position 0 is the stream's own origin, which an appending
// stream sets at the old end, so the rewind does not lead back into the old content.
int IEosStream::ApplyOpenMode(int mode)
{
    switch (mode) {
    case kEosOpenWrite:
    case kEosOpenTruncRW:
        return Propagate(Clear(), kApplyModeClearFailed);
    case kEosOpenRead:
    case kEosOpenAppend:
    case kEosOpenReadWrite:
        return Propagate(SeekToBegin(), kApplyModeRewindFailed);
    default:
        return Propagate(SeekToBegin(), kApplyModeOtherRewindFailed);
    }
}

// True tells the caller to go on opening; on false it returns *result as it stands. The stream is
// closed in every case, also after a bad mode, and kEosOpenNone yields false with kOk, which makes
// it a plain close.
bool IEosStream::BeginOpen(int mode, int* result)
{
    Close();
    if (!IsValidOpenMode(mode)) {
        *result = kStreamBadOpenMode;
        return false;
    }
    *result = kOk;
    return mode != kEosOpenNone;
}

// The stream must already be open with its access set, because Clear and Seek may check both, as
// the file stream's do. A failure closes it, so no half-opened stream is left.
int IEosStream::CompleteOpen(int mode)
{
    const int result = ApplyOpenMode(mode);
    if (result != kOk)
        Close();
    return result;
}

int IEosStream::ChangeAccess(bool open, int* stored, int access, int closedCode, int refusedCode)
{
    if (!open)
        return closedCode;
    if (access == *stored)
        return kOk;
    // The check asks GetAccess, not *stored, so a class must pass the same field that its
    // GetAccess returns.
    if (!IsAccessPermitted(access))
        return refusedCode;
    *stored = access;
    return kOk;
}

void ReleaseStream(IEosStream** stream)
{
    if (stream == nullptr || *stream == nullptr)
        return;
    delete *stream;
    *stream = nullptr;
}

// Ownership passes to the caller and *inner becomes null, so the stream is not deleted twice. It
// is handed over closed, and the new owner has to open it before use.
IEosStream* TakeInnerStream(IEosStream** inner)
{
    if (inner == nullptr || *inner == nullptr)
        return nullptr;
    IEosStream* taken = *inner;
    *inner = nullptr;
    if (taken->IsOpen())
        taken->Close();
    return taken;
}

// A length of 0 means up to the end of the source; 100000 goes in chunks of 65536 and 34464. A
// source that ends early still gives kOk. Both streams stay open with their positions moved, and
// bytes written before a failure remain in the destination.
int CopyStream(IEosStream* destination, IEosStream* source, unsigned char* xorByte, int destinationOrigin,
               int sourceOrigin, int64_t sourceOffset, int64_t length)
{
    if (destination == nullptr || source == nullptr)
        return kInvalidArgument;
    if (sourceOffset < 0 || length < 0)
        return kInvalidArgument;
    if (!destination->IsOpen() || !source->IsOpen())
        return kStreamNotOpen;
    if (destination->GetAccess() == kEosAccessRead)
        return kStreamNotWritable;
    if (source->GetAccess() == kEosAccessWrite)
        return kStreamNotReadable;

    int result = source->Seek(sourceOffset, sourceOrigin);
    if (result != kOk)
        return Propagate(result, kCopySourceSeekFailed);
    result = destination->Seek(0, destinationOrigin);
    if (result != kOk)
        return Propagate(result, kCopyDestinationSeekFailed);

    // Only bytes a read put there are used: the buffer is not cleared first.
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kCopyChunk]);
    if (!buffer)
        return kOutOfMemory;
    // Cleared only after the checks, the seeks and the allocation have passed, so earlier failures
    // leave the caller's value alone.
    if (xorByte != nullptr)
        *xorByte = 0;

    try {
        int64_t remaining = length;
        for (;;) {
            if (source->IsEOF())
                return kOk;
            int64_t chunk = kCopyChunk;
            if (length != 0) {
                if (remaining == 0)
                    return kOk;
                chunk = remaining < kCopyChunk ? remaining : kCopyChunk;
                remaining -= chunk;
            }
            int64_t got = 0;
            if (source->Read(buffer.get(), chunk, &got) != kOk)
                return kStreamCopyFailed;
            // A kind that reports more than it was asked for cannot be trusted
            // with the bytes either.
            if (got < 0 || got > chunk)
                return kStreamCopyFailed;
            if (got == 0)
                return kOk;
            if (xorByte != nullptr)
                *xorByte ^= ByteXorChecksum(buffer.get(), got);
            if (destination->Write(buffer.get(), got) != kOk)
                return kStreamCopyFailed;
        }
    } catch (...) {
        return kStreamCopyFailed;
    }
}

// The caller owns the returned stream, which stands at its start. The source must be open and
// readable and is read from its beginning; a null or closed one gives nullptr.
IEosStream* CopyToMemoryStream(IEosStream* source)
{
    IEosStream* copy = new (std::nothrow) CEosDynamicMemoryStream();
    if (copy == nullptr)
        return nullptr;
    if (copy->Open(kEosOpenWrite) != kOk ||
        CopyStream(copy, source, nullptr, kEosSeekBegin, kEosSeekBegin, 0, 0) != kOk || copy->SeekToBegin() != kOk) {
        ReleaseStream(&copy);
        return nullptr;
    }
    return copy;
}

// On success the caller owns *buffer and frees it with delete[]. Failures before the final read
// leave *buffer as it was, so the result decides, not the pointer.
int LoadStream(IEosStream* stream, unsigned char** buffer, int64_t* length)
{
    if (stream == nullptr || buffer == nullptr || length == nullptr)
        return kInvalidArgument;
    *length = 0;
    int result = stream->SeekToBegin();
    if (result != kOk)
        return Propagate(result, kLoadRewindFailed);

    IEosStream* temporary = nullptr;
    IEosStream* from = stream;
    int64_t size = stream->GetSize();
    // A negative size means the stream cannot tell its length, so its content is first collected
    // in a memory stream, which can.
    if (size < 0) {
        temporary = new (std::nothrow) CEosDynamicMemoryStream();
        if (temporary == nullptr)
            return kOutOfMemory;
        result = temporary->Open(kEosOpenWrite);
        if (result == kOk) {
            result = CopyStream(temporary, stream, nullptr, kEosSeekBegin, kEosSeekBegin, 0, 0);
            if (result == kOk) {
                // Reopening for reading keeps the memory stream's content and gives the access
                // that the read below needs.
                result = temporary->Open(kEosOpenRead);
                result = Propagate(result, kLoadTempReopenFailed);
            } else {
                result = Propagate(result, kLoadTempCopyFailed);
            }
        } else {
            result = Propagate(result, kLoadTempOpenFailed);
        }
        if (result != kOk) {
            ReleaseStream(&temporary);
            return result;
        }
        from = temporary;
        size = temporary->GetSize();
    }

    // One more byte than size is allocated, so size + 1 must fit in both int64_t and size_t.
    if (size < 0 || size == std::numeric_limits<int64_t>::max() ||
        static_cast<uint64_t>(size) >= std::numeric_limits<size_t>::max()) {
        ReleaseStream(&temporary);
        return kOutOfMemory;
    }
    // The extra byte is left unset and *length does not count it, so it is no terminator to rely
    // on.
    unsigned char* data = new (std::nothrow) unsigned char[static_cast<size_t>(size) + 1];
    if (data == nullptr) {
        ReleaseStream(&temporary);
        return kOutOfMemory;
    }
    int64_t got = 0;
    result = from->Read(data, size, &got);
    // Without a temporary this does nothing; the caller's own stream is not released here.
    ReleaseStream(&temporary);
    if (result != kOk || got < 0 || got > size) {
        delete[] data;
        *buffer = nullptr;
        *length = 0;
        return kLoadReadFailed;
    }
    *buffer = data;
    *length = got;
    return kOk;
}
