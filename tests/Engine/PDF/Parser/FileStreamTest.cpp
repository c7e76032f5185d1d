/*
 * Checks windows over a shared file: buffered byte streams held to a start and a length, read by
 * byte or by block, sought by file position, moved, decrypted and opened from one another. Ramp
 * supplies patterned bytes, a window is laid over them, and what it delivers is compared with the
 * matching slice. Windows are counted by reference, so a test takes one after opening and releases
 * it at the end. Reset and Restore work as a pair around the position of the shared file, which
 * several windows may move.
 */
#include "Engine/PDF/Parser/FileStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Parser/StdFileStream.h"
#include "support/common/ScratchFolder.h"
#include "support/pdf/MemoryFileOp.h"
#include "support/pdf/PdfDocumentDouble.h"
#include "support/pdf/PdfWindow.h"

namespace ORVIA_UNITY_ID {

namespace {

// Makes bytes that tell their place. The factor 7 is odd, so i * 7 alone would run through all 256
// values and then repeat; i / 251 shifts the pattern so that it does not. Byte 251 is 1757 + 1 =
// 1758, cut to 222, and byte 256 is 1793, cut to 1, where byte 0 is 0. A window that starts over
// by mistake therefore shows.
std::vector<uint8_t> Ramp(size_t n)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = uint8_t(i * 7 + i / 251);
    return bytes;
}

// Reads from wherever the stream stands up to its first -1. The byte is kept in an int until that
// test, so a stored 0xFF, which reads as 255, is not taken for the end.
std::vector<uint8_t> Drain(CDPKByteStream* stream)
{
    std::vector<uint8_t> out;
    for (int c; (c = stream->NextByte()) != -1;)
        out.push_back(uint8_t(c));
    return out;
}

// A window opened from the file's whole-file window; released by the test.
CDPKFileStream* Open(PdfWindow& whole, int32_t start, int32_t length)
{
    auto* window = static_cast<CDPKFileStream*>(whole->OpenWindow(start, length, CDPKValue::Null()));
    if (window != nullptr) {
        // A new window starts with no reference, so this one is the only thing that keeps it alive
        // until the test's Release.
        window->AddRef();
        window->Reset();
    }
    return window;
}

// A window with the RC4 state of an object key decrypts each byte with the
// keystream byte of its place in the window, however it is read: from the
// start, after a seek forward and after one back.
TEST(FileStreamTest, Rc4WindowDecryptsByPlace)
{
    const std::vector<uint8_t> plain = Ramp(5000);
    const uint8_t fileKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    CDPKRc4Cipher cipher;
    ASSERT_TRUE(cipher.Init(fileKey, 12, 0, 128));
    // The 300 filler bytes move the encrypted data away from the start of the file. A keystream
    // counted from the file's start and not the window's would then give wrong bytes.
    std::vector<uint8_t> file(300, uint8_t('%'));
    std::vector<uint8_t> encrypted(plain.size());
    ASSERT_TRUE(cipher.Crypt(plain.data(), encrypted.data(), int64_t(plain.size())));
    file.insert(file.end(), encrypted.begin(), encrypted.end());
    PdfWindow whole(file);
    auto* window = static_cast<CDPKFileStream*>(whole->OpenWindow(300, int32_t(plain.size()), CDPKValue::Null()));
    ASSERT_NE(window, nullptr);
    window->AddRef();
    // The window needs a cipher of its own, made from the same arguments: the first one has
    // already run 5000 bytes along its keystream by encrypting. SetRc4State takes it over by move,
    // so the test no longer owns it.
    auto state = std::make_unique<CDPKRc4Cipher>();
    ASSERT_TRUE(state->Init(fileKey, 12, 0, 128));
    window->SetRc4State(std::move(state));
    window->Reset();
    EXPECT_EQ(Drain(window), plain);
    // Seek takes positions in the file, so place 17 in the window is position 317. Place 4999
    // leaves only the last byte to decrypt, and place 0 leaves the whole window again.
    for (int32_t place : {3000, 17, 4999, 0}) {
        window->Seek(300 + place);
        EXPECT_EQ(Drain(window), std::vector<uint8_t>(plain.begin() + place, plain.end())) << place;
    }
    // Without a state the stored bytes come out.
    window->SetRc4State(nullptr);
    window->Reset();
    EXPECT_EQ(Drain(window), encrypted);
    window->Release();
}

TEST(FileStreamTest, WindowDeliversExactlyItsRange)
{
    std::vector<uint8_t> data = Ramp(5000);
    struct Case {
        int32_t start;
        int32_t length;
        int32_t capacity;
    };
    // The third number is the buffer size. With 7, the 4999 bytes take 714 full buffers and one
    // byte more. The range 4990 + 100 runs past the 5000 bytes and is cut to 10, starts of 5000
    // and 6000 give nothing, and 1023 + 1025 crosses a 1024 boundary and ends on the next, 2048.
    const Case cases[] = {
        {0, -1, 1024},     {0, 10, 1024},    {100, 10, 1024},  {3000, -1, 1024}, {1, 4999, 7},
        {4990, 100, 1024}, {5000, 10, 1024}, {6000, -1, 1024}, {0, 0, 1024},     {1023, 1025, 1024},
    };
    for (const Case& c : cases) {
        PdfWindow window(data, c.start, c.length, c.capacity);
        ASSERT_NE(window.Get(), nullptr);
        // Both ends of the expected slice are held to the data. For {4990, 100} that is 4990 to
        // 5000, and for {6000, -1} it is 5000 to 5000, an empty slice and not an iterator past the
        // end.
        size_t from = std::min<size_t>(size_t(c.start), data.size());
        size_t to = c.length < 0 ? data.size() : std::min<size_t>(data.size(), size_t(c.start) + size_t(c.length));
        std::vector<uint8_t> expected(data.begin() + long(from), data.begin() + long(to));
        EXPECT_EQ(Drain(window.Get()), expected) << c.start << "+" << c.length;
        // The end stays the end: asking once more after Drain has seen -1 gives -1 again.
        EXPECT_EQ(window->NextByte(), -1);
        EXPECT_TRUE(window->AtEnd());
    }
}

TEST(FileStreamTest, LengthTellAndAtEnd)
{
    PdfWindow whole(Ramp(100));
    EXPECT_EQ(whole->GetLength(), 100);
    EXPECT_EQ(whole->GetStart(), 0);
    CDPKFileStream* window = Open(whole, 40, 10);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetLength(), 10);
    EXPECT_EQ(window->GetStart(), 40);
    // Tell answers a position in the file and not in the window: 40 at the start of this one and
    // 50 at its end.
    EXPECT_EQ(window->Tell(), 40);
    EXPECT_FALSE(window->AtEnd());
    window->NextByte();
    EXPECT_EQ(window->Tell(), 41);
    EXPECT_FALSE(window->AtEnd());
    uint8_t buffer[16];
    // Starting from -1 shows that Read itself sets the count.
    int32_t count = -1;
    EXPECT_EQ(window->Read(buffer, 9, &count), 1);
    EXPECT_EQ(count, 9);
    EXPECT_TRUE(window->AtEnd());
    EXPECT_EQ(window->Tell(), 50);
    EXPECT_EQ(window->Read(buffer, 1, &count), 0);
    EXPECT_EQ(count, 0);
    window->Release();

    // A length of -1 means up to the end of the file: 100 - 30 = 70.
    CDPKFileStream* tail = Open(whole, 30, -1);
    EXPECT_EQ(tail->GetLength(), 70);
    tail->Release();

    // Ending exactly with a full buffer is the end too.
    PdfWindow exact(Ramp(100), 20, 10, 10);
    EXPECT_FALSE(exact->AtEnd());
    EXPECT_EQ(exact->Read(buffer, 10, &count), 1);
    EXPECT_TRUE(exact->AtEnd());
    // Position 100 of 100 bytes leaves nothing to read, so the end is known before the first read.
    PdfWindow beyond(Ramp(100), 100, 10);
    EXPECT_TRUE(beyond->AtEnd());
}

TEST(FileStreamTest, ANewWindowReadsFromItsStart)
{
    MemoryFileOp file(Ramp(300));
    file.Seek(250, 0); // wherever the shared file happens to stand
    CDPKFileStream* window = CDPKFileStream::Create(nullptr, &file, 100, 20, 300, CDPKValue::Null(), nullptr, 1024);
    window->AddRef();
    EXPECT_EQ(window->Tell(), 100);
    // No Reset comes before this read. The window has to put the file at 100 itself and must not
    // read on from 250.
    EXPECT_EQ(window->NextByte(), Ramp(300)[100]);
    window->Release();
}

TEST(FileStreamTest, ReadCopiesAcrossRefills)
{
    std::vector<uint8_t> data = Ramp(3000);
    PdfWindow window(data, 0, -1, 100);
    std::vector<uint8_t> out(3000);
    int32_t count = 0;
    // With a buffer of 100 these 1234 bytes span thirteen buffers: twelve whole ones and 34 bytes
    // of the next.
    EXPECT_EQ(window->Read(out.data(), 1234, &count), 1);
    EXPECT_EQ(count, 1234);
    // A read that falls short answers 0 even though it has copied bytes, so a caller must look at
    // the count before it takes 0 to mean no data.
    EXPECT_EQ(window->Read(out.data() + 1234, 2000, &count), 0); // only 1766 left
    EXPECT_EQ(count, 1766);
    EXPECT_EQ(out, data);
    // The window now stands at its end. A missing buffer, a size of 0 or less and a missing count
    // are all answered with 0.
    EXPECT_EQ(window->Read(nullptr, 5, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(window->Read(out.data(), 0, &count), 0);
    EXPECT_EQ(window->Read(out.data(), -5, &count), 0);
    EXPECT_EQ(window->ReadSmall(out.data(), 5, nullptr), 0);
}

TEST(FileStreamTest, SeekPositionsAbsolutely)
{
    PdfWindow small(Ramp(20));
    // A negative position counts back from the end. In 20 bytes -30 would land at -10 and is held
    // at 0; in the 100 bytes below -5 lands at 95.
    small->Seek(-30);
    EXPECT_EQ(small->Tell(), 0);
    EXPECT_EQ(small->NextByte(), Ramp(20)[0]);

    std::vector<uint8_t> data = Ramp(100);
    PdfWindow whole(data);
    whole->Seek(-5);
    EXPECT_EQ(whole->Tell(), 95);
    EXPECT_EQ(whole->NextByte(), data[95]);
    whole->Seek(-int32_t(0x7FFFFFFF) - 1); // the most negative position
    EXPECT_EQ(whole->Tell(), 0);
    whole->Seek(42);
    EXPECT_EQ(whole->Tell(), 42);
    EXPECT_EQ(whole->NextByte(), data[42]);
    whole->Seek(100);
    EXPECT_EQ(whole->NextByte(), -1);

    // A window's data is its range: before its start nothing comes.
    CDPKFileStream* window = Open(whole, 50, 20);
    // Position 10 exists in the file but lies before the window's start at 50. Such a seek does
    // not spoil the window, as the seek to 60 after it shows.
    window->Seek(10);
    EXPECT_EQ(window->NextByte(), -1);
    window->Seek(60);
    EXPECT_EQ(window->NextByte(), data[60]);
    // The last byte of the window is at 50 + 20 - 1 = 69, and the read after it must not run on
    // into the file.
    window->Seek(69);
    EXPECT_EQ(window->NextByte(), data[69]);
    EXPECT_EQ(window->NextByte(), -1);
    window->Release();
}

TEST(FileStreamTest, ResetAndRestoreGiveTheSharedFileBack)
{
    PdfWindow whole(Ramp(500));
    MemoryFileOp& file = whole.File();
    CDPKFileStream* window = Open(whole, 200, 50);
    // Ends the Reset that Open made, so that the next Reset saves the position 123 set below.
    window->Restore();
    file.Seek(123, 0);
    window->Reset();
    EXPECT_EQ(window->NextByte(), Ramp(500)[200]);
    // Filling the buffer has moved the shared file, which is why another user of it needs Restore.
    EXPECT_NE(file.Position(), 123);
    window->Restore();
    EXPECT_EQ(file.Position(), 123);
    // Reading on after Restore continues where the window stopped.
    EXPECT_EQ(window->NextByte(), Ramp(500)[201]);
    EXPECT_EQ(window->Tell(), 202);
    // Restore without a Reset changes nothing.
    file.Seek(7, 0);
    // The Restore above has used up the saved position. If it were kept, this call would send the
    // file back to 123.
    window->Restore();
    EXPECT_EQ(file.Position(), 7);
    // A window dying between Reset and Restore restores on its way out.
    window->Reset();
    window->NextByte();
    window->Release();
    EXPECT_EQ(file.Position(), 7);
}

TEST(FileStreamTest, FillSmallReadsAtMost256Bytes)
{
    PdfWindow whole(Ramp(5000));
    CDPKFileStream* window = Open(whole, 0, 4000);
    EXPECT_EQ(window->GetCapacity(), CDPKFileStream::kSmallCapacity);
    // Counted after opening, so that only the reads made from here on matter.
    int reads = whole.File().ReadCalls();
    EXPECT_EQ(window->NextByteSmall(), Ramp(5000)[0]);
    EXPECT_EQ(whole.File().ReadCalls(), reads + 1);
    uint8_t buffer[300];
    int32_t count = 0;
    // One byte already taken and these 255 use up the first fill of 256 exactly, without a second
    // call to the file. The single byte read next is number 256 and needs that second call.
    EXPECT_EQ(window->ReadSmall(buffer, 255, &count), 1);
    EXPECT_EQ(whole.File().ReadCalls(), reads + 1); // still the first 256 bytes
    EXPECT_EQ(window->ReadSmall(buffer, 1, &count), 1);
    EXPECT_EQ(whole.File().ReadCalls(), reads + 2);
    EXPECT_EQ(buffer[0], Ramp(5000)[256]);
    window->Release();
}

TEST(FileStreamTest, OpenWindowChoosesItsBuffer)
{
    PdfWindow whole(Ramp(200000));
    struct Case {
        int32_t length;
        int32_t capacity;
    };
    // The small buffer serves lengths up to and including 65536, and one byte more gets the large
    // one. The length asked for decides: -1 would reach 199990 bytes here and still gets 1024.
    const Case cases[] = {{-1, 1024}, {0, 1024}, {65536, 1024}, {65537, 65536}, {150000, 65536}};
    for (const Case& c : cases) {
        CDPKFileStream* window = Open(whole, 10, c.length);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetCapacity(), c.capacity) << c.length;
        EXPECT_EQ(CDPKFileStream::GetRootWindow(window), whole.Get());
        window->Release();
    }
    // Only -1 stands for an open length; -2 and a negative start yield no window.
    EXPECT_EQ(whole->OpenWindow(-1, 10, CDPKValue::Null()), nullptr);
    EXPECT_EQ(whole->OpenWindow(0, -2, CDPKValue::Null()), nullptr);
    EXPECT_EQ(CDPKFileStream::GetRootWindow(whole.Get()), whole.Get());
    EXPECT_EQ(CDPKFileStream::GetRootWindow(nullptr), nullptr);
}

TEST(FileStreamTest, WindowsKeepTheirParentAlive)
{
    MemoryFileOp file(Ramp(1000));
    CDPKFileStream* whole = CDPKFileStream::Create(nullptr, &file, 0, -1, 1000, CDPKValue::Null(), nullptr, 1024);
    ASSERT_NE(whole, nullptr);
    whole->AddRef();
    auto* child = static_cast<CDPKFileStream*>(whole->OpenWindow(100, 100, CDPKValue::Null()));
    child->AddRef();
    // The start is a position in the file even when the parent is itself a window. 150 therefore
    // lies inside the child's 100 to 199 and is not 150 bytes past the child's start.
    auto* grandchild = static_cast<CDPKFileStream*>(child->OpenWindow(150, 10, CDPKValue::Null()));
    grandchild->AddRef();
    // Release answers the number of references left. The pointers whole and child can still be
    // used below, since grandchild holds child and child holds whole.
    EXPECT_EQ(whole->Release(), 1); // the child's reference remains
    EXPECT_EQ(child->Release(), 1);
    EXPECT_EQ(CDPKFileStream::GetRootWindow(grandchild), whole);
    grandchild->Reset();
    EXPECT_EQ(grandchild->NextByte(), Ramp(1000)[150]);
    EXPECT_EQ(grandchild->Release(), 0); // the whole chain goes
}

TEST(FileStreamTest, WindowsKeepACopyOfTheirDictionary)
{
    CDPKValue dict;
    CDPKDict::Create(dict, nullptr, 0, 0, 0);
    ASSERT_TRUE(dict.IsDict());
    dict.GetDict()->Set(DPKNames::Length, PdfInteger(10));
    // A plain pointer that holds no reference. It serves to compare and to read the count, and is
    // good only while some value or the window still holds the dictionary.
    CDPKObject* object = dict.GetObject();

    PdfWindow whole(Ramp(100));
    EXPECT_TRUE(whole->GetDict().IsNull());
    auto* window = static_cast<CDPKFileStream*>(whole->OpenWindow(20, 10, dict));
    ASSERT_NE(window, nullptr);
    window->AddRef();
    // One reference is the test's and one the window's. Drop takes the first away and GetDict adds
    // one for back, so the count is 2 again below.
    EXPECT_EQ(object->GetRefCount(), 2);
    dict.Drop(); // the window's copy keeps the dictionary
    CDPKValue back = window->GetDict();
    EXPECT_EQ(back.GetObject(), object);
    CDPKValue length;
    back.GetDict()->Get(length, DPKNames::Length);
    EXPECT_EQ(length.GetInteger(), 10);
    EXPECT_EQ(object->GetRefCount(), 2);
    // The value returned here lasts only for this statement, so its reference does not show in the
    // last count.
    EXPECT_EQ(window->GetBaseStream()->GetDict().GetObject(), object);
    window->Release();
    EXPECT_EQ(object->GetRefCount(), 1); // only ours is left
}

TEST(FileStreamTest, MoveStartMovesTheWholeWindow)
{
    std::vector<uint8_t> data = Ramp(100);
    PdfWindow whole(data);
    CDPKFileStream* window = Open(whole, 10, 5);
    window->NextByte();
    // The move is relative, 10 + 20 = 30, and takes the reading position along to the new start,
    // dropping the byte already read. The length stays 5, so the data now ends at 35.
    window->MoveStart(20);
    EXPECT_EQ(window->GetStart(), 30);
    EXPECT_EQ(window->Tell(), 30);
    // Reading goes on from the new start, Reset or not.
    EXPECT_EQ(Drain(window), std::vector<uint8_t>(data.begin() + 30, data.begin() + 35));
    window->Reset();
    EXPECT_EQ(Drain(window), std::vector<uint8_t>(data.begin() + 30, data.begin() + 35));
    // The start is held to the range of a 32-bit position: 30 - 1000 becomes 0. Of the two large
    // moves below the first reaches the maximum, and the second stays there where a plain sum
    // would turn negative.
    window->MoveStart(-1000);
    EXPECT_EQ(window->GetStart(), 0);
    window->MoveStart(0x7FFFFFFF);
    window->MoveStart(0x7FFFFFFF);
    EXPECT_EQ(window->GetStart(), 0x7FFFFFFF);
    window->Reset();
    EXPECT_EQ(window->NextByte(), -1);
    window->Release();
}

TEST(FileStreamTest, PositionsNear2To31DoNotWrap)
{
    MemoryFileOp file(Ramp(64));
    constexpr int32_t kMax = 0x7FFFFFFF;
    struct Case {
        int32_t start;
        int32_t length;
    };
    // Start plus length passes the 32-bit limit in cases such as {kMax - 10, 100}, which would end
    // 90 beyond it. A wrapped sum would be negative and show as a wrong length or position.
    const Case cases[] = {{kMax, -1}, {kMax, kMax}, {kMax - 10, 100}, {kMax - 1, 1}, {10, kMax}};
    for (const Case& c : cases) {
        // The size given is kMax though the file holds 64 bytes, so the window has to find the
        // real end by reading.
        CDPKFileStream* window =
            CDPKFileStream::Create(nullptr, &file, c.start, c.length, kMax, CDPKValue::Null(), nullptr, 1024);
        ASSERT_NE(window, nullptr);
        window->AddRef();
        window->Reset();
        std::vector<uint8_t> got = Drain(window);
        // Only the case that starts at 10 meets any data: 64 - 10 = 54 bytes.
        EXPECT_EQ(got.size(), c.start < 64 ? size_t(54) : size_t(0)) << c.start;
        EXPECT_GE(window->GetLength(), 0);
        EXPECT_GE(window->Tell(), 0);
        window->AtEnd();
        window->Release();
    }
    // Create yields nothing for a negative start, a length below -1, a negative file size or a
    // buffer of size 0.
    EXPECT_EQ(CDPKFileStream::Create(nullptr, &file, -1, 10, 64, CDPKValue::Null(), nullptr, 1024), nullptr);
    EXPECT_EQ(CDPKFileStream::Create(nullptr, &file, 0, -5, 64, CDPKValue::Null(), nullptr, 1024), nullptr);
    EXPECT_EQ(CDPKFileStream::Create(nullptr, &file, 0, 10, -64, CDPKValue::Null(), nullptr, 1024), nullptr);
    EXPECT_EQ(CDPKFileStream::Create(nullptr, &file, 0, 10, 64, CDPKValue::Null(), nullptr, 0), nullptr);
}

TEST(FileStreamTest, CallbacksAreTrustedNoFurtherThanTheBuffer)
{
    std::vector<uint8_t> data = Ramp(3000);
    {
        // Short reads only end the data early where nothing came.
        PdfWindow window(data, 0, -1, 512);
        // A callback now gives at most 100 of the bytes asked for. The window must go on asking
        // until nothing comes, or the data would end after the first short read.
        window.File().SetReadLimit(100);
        EXPECT_EQ(Drain(window.Get()), data);
    }
    {
        // A callback claiming more than it was asked for: the window takes
        // no more than its buffer holds.
        PdfWindow window(data, 0, -1, 512);
        window.File().SetOverclaim(1000);
        std::vector<uint8_t> got = Drain(window.Get());
        // The surplus claimed bytes may add up to one buffer of 512 at the end. Their values are
        // not checked, only that the 3000 real bytes come first and whole.
        ASSERT_GE(got.size(), data.size());
        EXPECT_LE(got.size(), data.size() + 512);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));
    }
    // No callbacks at all.
    CDPKFileStream* orphan = CDPKFileStream::Create(nullptr, nullptr, 0, -1, 100, CDPKValue::Null(), nullptr, 1024);
    // Unlike bad numbers, a missing file does not make Create fail. The window is made, reads as
    // empty despite the size of 100, and lets Seek and Restore pass without a file to call.
    ASSERT_NE(orphan, nullptr);
    orphan->AddRef();
    orphan->Reset();
    EXPECT_EQ(orphan->NextByte(), -1);
    orphan->Seek(-3);
    orphan->Restore();
    orphan->Release();
}

TEST(FileStreamTest, TwoWindowsOverOneFileReadFromSeveralThreads)
{
    ScratchFolder folder;
    std::vector<uint8_t> data = Ramp(400000);
    std::string path = folder.WriteFile("shared.bin", std::string(data.begin(), data.end()));
    DPKInit(folder.WidePath().c_str());
    CDPKStdFileStream file(std::wstring(path.begin(), path.end()).c_str());
    ASSERT_TRUE(file.IsOpen());
    CDPKFileStream* whole =
        CDPKFileStream::Create(nullptr, &file, 0, -1, int32_t(file.GetSize()), CDPKValue::Null(), nullptr, 1024);
    whole->AddRef();

    // One window, the range it covers and how far the threads have read it. While the threads run,
    // they touch read, ok and the window only with inUse held.
    struct Lane {
        CDPKFileStream* window;
        int32_t start;
        int32_t length;
        std::mutex inUse; // one thread at a time per window
        int32_t read = 0;
        bool ok = true;
    };
    // The ranges, 1000 to 151000 and 200001 to 380001, do not meet, so bytes delivered to the
    // wrong window fail the comparison.
    Lane lanes[2];
    lanes[0].start = 1000;
    lanes[0].length = 150000;
    lanes[1].start = 200001;
    lanes[1].length = 180000;
    for (Lane& lane : lanes) {
        // Small buffers: many refills, so the two windows' reads interleave.
        lane.window = CDPKFileStream::Create(nullptr, &file, lane.start, lane.length, whole->GetLength(),
                                             CDPKValue::Null(), whole, 97);
        lane.window->AddRef();
        lane.window->Reset();
    }

    std::vector<std::thread> threads;
    // Four threads of 400 rounds give each lane 800 turns. The longer lane needs 300 pieces of 600
    // bytes, so both are read to the end whichever thread gets there first.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 400; ++round) {
                Lane& lane = lanes[(t + round) % 2];
                // Held over the read, the comparison and the count, because the window's position
                // and lane.read must advance together. Nothing here locks the file, so reads
                // through the two windows can meet there.
                std::lock_guard<std::mutex> guard(lane.inUse);
                if (lane.read >= lane.length)
                    continue;
                uint8_t piece[600];
                int32_t want = std::min<int32_t>(int32_t(sizeof piece), lane.length - lane.read);
                int32_t got = 0;
                // Every third round reads byte by byte, so single and block reads take turns on
                // one window. In this loop got always reaches want; a -1 that came too early is
                // left to the comparison to find.
                if (round % 3 == 0) {
                    for (got = 0; got < want; ++got)
                        piece[got] = uint8_t(lane.window->NextByte());
                } else {
                    lane.window->Read(piece, want, &got);
                }
                lane.ok = lane.ok && got == want &&
                          std::memcmp(piece, data.data() + lane.start + lane.read, size_t(got)) == 0;
                lane.read += got;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // The lanes are looked at without their locks, which is sound only after every thread has been
    // joined.
    for (Lane& lane : lanes) {
        EXPECT_TRUE(lane.ok);
        EXPECT_EQ(lane.read, lane.length);
        EXPECT_EQ(lane.window->NextByte(), -1);
        lane.window->Release();
    }
    whole->Release();
    // The engine goes down last, once the threads are done and the windows released.
    DPKDestroy();
}

} // namespace

}  // namespace ORVIA_UNITY_ID
