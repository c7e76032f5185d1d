/*
 * Tests a stream by running scripted steps on it and comparing what it delivers with a known
 * decoding. ReadScript cuts the steps out of the fuzz input; Run hands them one by one to a
 * Checker, then reads the stream again from its start. The Checker keeps no position of its own:
 * it asks the stream's Tell before an operation and uses the answer as the index into the
 * reference. Run needs a stream that is already open, while ReadWhole opens and closes its stream
 * itself and collects the content without comparing it.
 */
#include "fuzz/StreamDrive.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "Engine/Base/ByteReader.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "fuzz/FuzzTarget.h"

namespace StreamDrive {

namespace {

constexpr size_t kMaxSteps = 15;
constexpr int64_t kWholePiece = 100000;

// Lets 16 bits reach past 64 KiB: 0x0010 gives 16, 0x8010 gives 256, and the largest result is
// 0x7FFF * 16 = 524272. The result is never negative.
int64_t Scaled(uint16_t argument) { return (argument & 0x8000) ? int64_t(argument & 0x7FFF) * 16 : int64_t(argument); }

// Owns neither the stream nor the reference; both must outlive it.
class Checker {
public:
    Checker(IEosStream* stream, const Reference& reference) : m_stream(stream), m_reference(reference) {}

    // The stream's bytes from `position` on must agree with the reference.
    void CheckBytes(int64_t position, const uint8_t* data, int64_t count) const
    {
        const auto& ref = m_reference.bytes;
        int64_t known = int64_t(ref.size());
        if (!m_reference.capped)
            FUZZ_CHECK(position + count <= known);
        // Only the overlap with the reference is compared. With 100 known bytes, 20 bytes from
        // position 90 fail the check above unless the reference is capped, and then the first 10
        // are compared. A position past the end gives 0.
        int64_t n = std::min(count, std::max<int64_t>(0, known - position));
        if (n > 0)
            FUZZ_CHECK(std::memcmp(data, ref.data() + position, size_t(n)) == 0);
    }

    // After a full read of what is left, a complete reference has been
    // delivered to its end.
    bool MustDeliver(int64_t position, int64_t count, int64_t* expected) const
    {
        // Without a complete reference nothing can be demanded, and expected stays unset.
        // Otherwise, with 100 bytes, a read of 20 at position 90 must give 10, and one at position
        // 120 must give 0.
        if (!m_reference.complete)
            return false;
        *expected = std::max<int64_t>(0, std::min<int64_t>(count, int64_t(m_reference.bytes.size()) - position));
        return true;
    }

    // Takes the stream as a parameter so that a clone is held to the same reference as the
    // original.
    void Read(IEosStream* stream, int64_t count)
    {
        int64_t position = stream->Tell();
        FUZZ_CHECK(position >= 0);
        std::unique_ptr<uint8_t[]> buffer(new uint8_t[size_t(count) + 1]);
        // Starts at -1 so that a Read which never sets the count fails the range check.
        int64_t got = -1;
        int r = stream->Read(buffer.get(), count, &got);
        FUZZ_CHECK(got >= 0 && got <= count);
        // Bytes handed over by a failing read are checked too; only the full count is demanded of
        // successful reads alone.
        CheckBytes(position, buffer.get(), got);
        int64_t expected = 0;
        if (r == 0 && MustDeliver(position, count, &expected))
            FUZZ_CHECK(got == expected);
        FUZZ_CHECK(stream->Tell() == position + got);
    }

    void Step(uint8_t kind, uint16_t argument)
    {
        IEosStream* s = m_stream;
        int64_t position = s->Tell();
        int64_t size = int64_t(m_reference.bytes.size());
        // The modulo turns any byte into a step: 11 is kRead again, and 255 is kPeekByte.
        switch (kind % kStepCount) {
        case kRead:
            Read(s, Scaled(argument));
            break;
        case kReadByte:
        case kPeekByte: {
            int byte = -2;
            int r = kind % kStepCount == kReadByte ? s->ReadByte(&byte) : s->PeekByte(&byte);
            if (r == 0 && byte >= 0) {
                FUZZ_CHECK(byte <= 255);
                uint8_t b = uint8_t(byte);
                // The position was taken before the call, so it names the byte's place for a read
                // and a peek alike.
                CheckBytes(position, &b, 1);
            }
            break;
        }
        case kSkipByte:
            s->SkipByte();
            break;
        case kSeekBegin:
        case kSeekCurrent: {
            int64_t offset = kind % kStepCount == kSeekBegin ? Scaled(argument) : int64_t(int16_t(argument));
            int64_t target = kind % kStepCount == kSeekBegin ? offset : position + offset;
            int r = s->Seek(offset, kind % kStepCount == kSeekBegin ? kEosSeekBegin : kEosSeekCurrent);
            // A complete reference makes each target from 0 to size, the end included, reachable.
            // Other seeks may fail, but one that reports success must land on its target.
            if (m_reference.complete && target >= 0 && target <= size)
                FUZZ_CHECK(r == 0);
            if (r == 0)
                FUZZ_CHECK(s->Tell() == target);
            break;
        }
        case kSeekEnd:
            s->Seek(-int64_t(argument & 0xFF), kEosSeekEnd);
            break;
        case kSeekToBegin:
            if (s->SeekToBegin() == 0)
                FUZZ_CHECK(s->Tell() == 0);
            break;
        case kQuery: {
            int64_t reported = s->GetSize();
            // A negative size is not compared, so a stream may decline to give one.
            if (m_reference.complete && reported >= 0)
                FUZZ_CHECK(reported == size);
            s->IsEOF();
            FUZZ_CHECK(s->Tell() == position);
            break;
        }
        // A missing clone or one that does not open is accepted. The original's position is not
        // checked here.
        case kClone: {
            IEosStream* clone = s->Clone();
            if (clone && clone->Open(kEosOpenRead) == 0)
                Read(clone, Scaled(argument));
            ReleaseStream(&clone);
            break;
        }
        case kReopen:
            s->Close();
            FUZZ_CHECK(s->Open(kEosOpenRead) == 0);
            FUZZ_CHECK(s->Tell() == 0);
            break;
        }
    }

private:
    IEosStream* m_stream;
    const Reference& m_reference;
};

} // namespace

std::vector<uint8_t> ReadScript(FuzzInput& in)
{
    // Only the low four bits count: 0x23 gives 3 steps, so 9 bytes are asked for.
    size_t steps = std::min<size_t>(in.Byte() & 15, kMaxSteps);
    return in.Take(steps * 3);
}

void Run(IEosStream* stream, const std::vector<uint8_t>& script, const Reference& reference)
{
    Checker checker(stream, reference);
    const CByteSpan steps(script);
    // A step is its kind, then a little-endian argument; an incomplete step at the end is dropped.
    for (size_t i = 0; i + 3 <= script.size(); i += 3)
        checker.Step(script[i], steps.U16LE(i + 1));

    // Everything from the start, as a consumer reads a part.
    if (stream->SeekToBegin() != 0)
        return;
    std::vector<uint8_t> all;
    std::unique_ptr<uint8_t[]> piece(new uint8_t[kWholePiece]);
    for (;;) {
        int64_t got = 0;
        int r = stream->Read(piece.get(), kWholePiece, &got);
        FUZZ_CHECK(got >= 0 && got <= kWholePiece);
        checker.CheckBytes(int64_t(all.size()), piece.get(), got);
        all.insert(all.end(), piece.get(), piece.get() + got);
        // A capped reference ends the loop at its length, since the stream may go on far beyond
        // it. Without a cap, CheckBytes already stops a stream that runs past the reference.
        if (r != 0 || got == 0 || (reference.capped && all.size() >= reference.bytes.size()))
            break;
    }
    // Holds even when the last read failed: a complete reference must arrive in full.
    if (reference.complete)
        FUZZ_CHECK(all.size() == reference.bytes.size());
    if (!all.empty())
        FuzzGatePassed();
}

bool ReadWhole(IEosStream* stream, std::vector<uint8_t>& out, int64_t cap)
{
    out.clear();
    if (stream->Open(kEosOpenRead) != 0)
        return false;
    std::vector<uint8_t> piece(65536);
    bool ok = true;
    while (int64_t(out.size()) < cap) {
        int64_t got = 0;
        const int r = stream->Read(piece.data(), int64_t(piece.size()), &got);
        FUZZ_CHECK(got >= 0 && got <= int64_t(piece.size()));
        // Bytes that came with a failing read are kept as well, before the loop ends.
        out.insert(out.end(), piece.begin(), piece.begin() + got);
        if (r != 0)
            ok = false;
        if (r != 0 || got == 0)
            break;
    }
    stream->Close();
    return ok;
}

} // namespace StreamDrive
