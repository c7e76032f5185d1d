// PDF window streams and the inline-image scan over hostile file bytes.
//
// Input: a header (flags byte; window start and length; second window start
// and length; 16-bit each), a script (count byte 0-31, then steps of three
// bytes: operation, 16-bit argument), and the rest: the file, read through
// memory file callbacks.
//
// Every byte a window hands out must be the file's byte at the position Tell
// gave just before, inside the file and before the window's end. The
// inline-image stream in mode 1 must give a prefix of its data, ending where
// an "EI" between white space (or the end) stands; in mode 0 the data as it is.
#include <cstring>
#include <string>
#include <vector>

#include "Engine/PDF/Parser/FileStream.h"
#include "Engine/PDF/Parser/InlineImageStream.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/PdfEngineStart.h"
#include "support/pdf/MemoryFileOp.h"

namespace ORVIA_UNITY_ID {

namespace {

// Plays a script of stream operations on two windows over one file and compares what they return
// with the bytes themselves. The entry point creates window a, has a open window b, and lets Step
// run each operation on one of them; Checked pairs a window with the expected bytes and judges.
// Steps on a and b mix as the script says, so each must keep its own place. After both are
// released, ScanInlineImage reads the same file through a fresh stream. Step takes the operation
// modulo kOperationCount, so the values must stay consecutive from 0.
enum Operation : uint8_t {
    kNextByte = 0,
    kNextByteSmall = 1,
    kPeekSkip = 2,
    kReadLine = 3,
    kReadBits = 4,
    kSeek = 5,
    kRead = 6,
    kReadSmall = 7,
    kReset = 8,
    kRestore = 9,
    kQuery = 10,
    kMoveStart = 11,
    kFill = 12,
    kOperationCount = 13,
};

// Indexed by the low two bits of flags, so it must keep four entries.
constexpr int32_t kCapacities[] = {1, 7, 256, 1024};

struct Checked {
    const std::vector<uint8_t>& file;
    CDPKFileStream* window;
    int32_t length;

    // The window's end as it stands (MoveStart moves it).
    int64_t End() const
    {
        // Example with 100 bytes: start 90 and length 20 would end at 110, so the end is 100;
        // after MoveStart to 50 it is 70. The sum is taken in 64 bits so that it cannot overflow.
        int64_t end = int64_t(file.size());
        if (length >= 0 && int64_t(window->GetStart()) + length < end)
            end = int64_t(window->GetStart()) + length;
        return end;
    }

    void CheckByte(int32_t at, int c) const
    {
        if (c == -1)
            return;
        FUZZ_CHECK(c >= 0 && c <= 255);
        FUZZ_CHECK(at >= 0 && int64_t(at) < End());
        FUZZ_CHECK(file[size_t(at)] == uint8_t(c));
    }

    void CheckBytes(int32_t at, const uint8_t* bytes, int32_t count) const
    {
        FUZZ_CHECK(count >= 0);
        for (int32_t i = 0; i < count; ++i)
            CheckByte(at + i, bytes[i]);
    }
};

void Step(const Checked& w, uint8_t operation, uint16_t argument)
{
    CDPKFileStream* s = w.window;
    int32_t at = s->Tell();
    switch (operation % kOperationCount) {
    case kNextByte:
        w.CheckByte(at, s->NextByte());
        break;
    case kNextByteSmall:
        w.CheckByte(at, s->NextByteSmall());
        break;
    case kPeekSkip: {
        int c = s->PeekByte();
        at = s->Tell();
        w.CheckByte(at, c);
        if (c != -1) {
            s->SkipByte();
            FUZZ_CHECK(s->Tell() == at + 1);
        }
        break;
    }
    case kReadLine: {
        int size = argument % 300;
        // One byte more than ReadLine is told of; it must still hold its mark afterwards.
        std::vector<char> buffer(size_t(size) + 1, '\x5A');
        char* line = s->ReadLine(buffer.data(), size);
        FUZZ_CHECK(buffer[size_t(size)] == '\x5A');
        if (line != nullptr) {
            FUZZ_CHECK(size >= 2);
            // The line's bytes stand in the file from where it began.
            size_t n = 0;
            while (n < size_t(size - 1) && line[n] != '\0')
                ++n;
            std::vector<uint8_t> bytes(line, line + n);
            for (size_t i = 0; i < n; ++i) {
                if (bytes[i] == 0)
                    break;
                FUZZ_CHECK(bytes[i] != '\r' && bytes[i] != '\n');
            }
            // A NUL in the line hides the rest from this check.
            size_t shown = std::strlen(line);
            w.CheckBytes(at, bytes.data(), int32_t(shown < n ? shown : n));
        }
        break;
    }
    case kReadBits: {
        int n = argument % 40;
        int bits = s->ReadBits(n);
        // n runs from 0 to 39 and so covers both invalid sides. For 5 bits the result is -1 or 0
        // to 31; for 32 bits every int is possible, so nothing is checked.
        if (n < 1 || n > 32)
            FUZZ_CHECK(bits == -1);
        else if (n < 32)
            FUZZ_CHECK(bits == -1 || (bits >= 0 && int64_t(bits) < (int64_t(1) << n)));
        break;
    }
    case kSeek: {
        // Even arguments are multiplied by 97, which reaches beyond 16 bits, and odd ones stay as
        // they are: 1000 seeks to 97000, 1001 to 1001. Negative targets need only leave a position
        // of 0 or more.
        int32_t target = int32_t(int16_t(argument)) * ((argument & 1) ? 1 : 97);
        s->Seek(target);
        FUZZ_CHECK(target >= 0 ? s->Tell() == target : s->Tell() >= 0);
        break;
    }
    case kRead:
    case kReadSmall: {
        int32_t n = int32_t(argument % 5000) - 2;
        // n runs from -2 to 4997; the extra last byte is a mark that an overlong read would
        // change.
        std::vector<uint8_t> buffer(size_t(n > 0 ? n : 0) + 1, 0xA5);
        int32_t count = -1;
        int result = operation % kOperationCount == kRead ? s->Read(buffer.data(), n, &count)
                                                          : s->ReadSmall(buffer.data(), n, &count);
        FUZZ_CHECK(count >= 0 && (n < 1 ? count == 0 : count <= n));
        // A result of 1 means the full amount: asking for 10 with 4 left must give count 4 and
        // result 0.
        FUZZ_CHECK(result == (n > 0 && count == n ? 1 : 0));
        FUZZ_CHECK(buffer.back() == 0xA5);
        w.CheckBytes(at, buffer.data(), count);
        break;
    }
    case kReset:
        s->Reset();
        FUZZ_CHECK(s->Tell() == s->GetStart());
        break;
    case kRestore:
        s->Restore();
        FUZZ_CHECK(s->Tell() == at);
        break;
    case kQuery:
        FUZZ_CHECK(s->GetLength() >= 0);
        if (s->AtEnd())
            FUZZ_CHECK(s->NextByte() == -1);
        break;
    case kMoveStart:
        s->MoveStart(int32_t(int16_t(argument)));
        FUZZ_CHECK(s->GetStart() >= 0 && s->Tell() == s->GetStart());
        break;
    case kFill:
        if (argument & 1)
            s->FillSmall();
        else
            s->FillBuffer();
        at = s->Tell();
        w.CheckByte(at, s->PeekByte());
        break;
    }
}

bool IsWhiteSpace(uint8_t c) { return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

void ScanInlineImage(MemoryFileOp& file, const std::vector<uint8_t>& data, int mode, uint16_t piece)
{
    CDPKFileStream* source =
        CDPKFileStream::Create(nullptr, &file, 0, -1, int32_t(data.size()), CDPKValue::Null(), nullptr, 7);
    FUZZ_CHECK(source != nullptr);
    source->AddRef();
    source->Reset();
    auto* image = new CDPKInlineImageStream(nullptr, source, CDPKValue::Null());
    image->AddRef();
    image->SetMode(mode);
    std::vector<uint8_t> out;
    int32_t size = piece % 64 + 1;
    std::vector<uint8_t> buffer(static_cast<size_t>(size));
    // Each round that goes on has delivered at least one byte, so size rounds and one more to see
    // the end are enough. A stream that never ends uses up all size + 2 rounds and then fails the
    // length check below.
    for (size_t guard = 0; guard <= data.size() + 1; ++guard) {
        // Bit 8 of piece mixes single bytes into the block reads, on even rounds.
        if ((piece >> 8) & 1 && guard % 2 == 0) {
            int c = image->NextByte();
            if (c == -1)
                break;
            FUZZ_CHECK(c >= 0 && c <= 255);
            out.push_back(uint8_t(c));
            continue;
        }
        int32_t count = 0;
        image->Read(buffer.data(), size, &count);
        FUZZ_CHECK(count >= 0 && count <= size);
        if (count == 0)
            break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + count);
    }
    // Everything delivered is the data as it stands.
    FUZZ_CHECK(out.size() <= data.size());
    FUZZ_CHECK(std::equal(out.begin(), out.end(), data.begin()));
    size_t consumed = size_t(source->Tell());
    if (mode == 0) {
        FUZZ_CHECK(out.size() == data.size());
    } else if (out.size() < data.size()) {
        // Cut short only by an "EI" between white space or the ends.
        size_t e = out.size();
        // Example: for "ab EI q" the output is "ab " with its space, e is 3, and the source must
        // stand at 5, just behind the I. The length test comes first because it guards the two
        // indexes.
        FUZZ_CHECK(e + 2 <= data.size() && data[e] == 'E' && data[e + 1] == 'I');
        FUZZ_CHECK(e == 0 || IsWhiteSpace(data[e - 1]));
        FUZZ_CHECK(e + 2 == data.size() || IsWhiteSpace(data[e + 2]));
        FUZZ_CHECK(consumed == e + 2);
    }
    image->Release();
    source->Release();
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartPdfEngineOnce();

    FuzzInput in(data, size);
    uint8_t flags = in.Byte();
    int32_t startA = in.U16();
    int32_t lengthA = int32_t(int16_t(in.U16()));
    int32_t startB = in.U16();
    int32_t lengthB = int32_t(int16_t(in.U16()));
    // The low six bits give ScanInlineImage its block size of 1 to 64.
    uint16_t piece = in.U16();
    size_t steps = in.Byte() % 32;
    std::vector<uint8_t> script = in.Take(steps * 3);
    std::vector<uint8_t> bytes(in.Rest(), in.Rest() + in.Left());

    MemoryFileOp file(bytes);
    // Window a must exist for the run, so its length is raised to -1, which means no limit.
    // lengthB stays as read, because OpenWindow must answer anything below -1 with null.
    if (lengthA < -1)
        lengthA = -1;
    CDPKFileStream* a = CDPKFileStream::Create(nullptr, &file, startA, lengthA, int32_t(bytes.size()),
                                               CDPKValue::Null(), nullptr, kCapacities[flags & 3]);
    FUZZ_CHECK(a != nullptr);
    if (!bytes.empty())
        FuzzGatePassed();
    a->AddRef();
    a->Reset();
    auto* b = static_cast<CDPKFileStream*>(a->OpenWindow(startB, lengthB, CDPKValue::Null()));
    FUZZ_CHECK((b == nullptr) == (lengthB < -1));
    if (b != nullptr)
        b->AddRef();

    // When b was refused, its steps run on a, with a's own length.
    Checked windows[2] = {{bytes, a, lengthA}, {bytes, b != nullptr ? b : a, b != nullptr ? lengthB : lengthA}};
    for (size_t i = 0; i + 2 < script.size(); i += 3) {
        uint8_t operation = script[i];
        uint16_t argument = uint16_t(script[i + 1] | (script[i + 2] << 8));
        // Bit 7 picks the window and the rest the operation: 0x8E is window 1 and 14 % 13 = 1,
        // kNextByteSmall.
        Step(windows[(operation >> 7) & 1], operation & 0x7F, argument);
    }
    if (b != nullptr)
        b->Release();
    a->Release();

    ScanInlineImage(file, bytes, (flags >> 2) & 1, piece);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
