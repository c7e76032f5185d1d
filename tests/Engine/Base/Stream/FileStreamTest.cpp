/*
 * Runs a file-backed stream against real files in a scratch folder and compares what the stream
 * reports with the bytes on disk and with the handle counts of the shared OpenFileRegistry. The
 * fixture helpers take a bare file name and turn it into the same folder path, so a stream, a disk
 * check and a count made with one name concern one file. Most tests follow the same path: put
 * content on disk, open, act, then close or flush before looking at the disk, since written bytes
 * may wait in the stream's buffer. The later tests turn to what streams share: pooled handles,
 * file locks, buffer caches and threads.
 */
#include "Engine/Base/Stream/FileStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/LockedFile.h"
#include "Engine/Base/Stream/OpenFileRegistry.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "support/bytes/StreamFixtures.h"
#include "support/common/ScratchFolder.h"

namespace ORVIA_UNITY_ID {

using namespace EngineResult;

namespace {

// Builds the string from the whole range, so zero bytes inside the data survive the comparison.
std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

class FileStreamTest : public testing::Test {
protected:
    std::wstring Path(const std::string& name) const { return m_folder.WideJoin(name); }
    // Reads the file without going through the stream, so bytes the stream has not yet written out
    // do not show up. A file that is not there comes back as the text "<missing>".
    std::string Disk(const std::string& name) const { return ScratchFolder::ReadFile(m_folder.Join(name)); }
    void Put(const std::string& name, const std::string& content) const { m_folder.WriteFile(name, content); }

    // The stream comes back closed. With noLock left at false it asks for the file lock when it
    // opens.
    std::unique_ptr<CEosFileStream> Stream(const std::string& name, bool noLock = false) const
    {
        return std::make_unique<CEosFileStream>(Path(name).c_str(), noLock);
    }

    void Counts(const std::string& name, size_t active, size_t idle) const
    {
        // No test expects 99, so a count that the registry leaves unset fails the check.
        size_t a = 99, i = 99;
        OpenFileRegistry::Instance().GetHandleCounts(CWideString(Path(name).c_str()), &a, &i);
        EXPECT_EQ(a, active);
        EXPECT_EQ(i, idle);
    }

    // GoogleTest builds a new fixture object for each test, so file names can repeat between
    // tests. Streams local to a test body are gone before this folder is destroyed.
    ScratchFolder m_folder;
};

// The constructor throws for a null and for an empty path alike, while the factory answers the
// same empty path with a result code.
TEST_F(FileStreamTest, RefusesAnEmptyPath)
{
    EXPECT_THROW(CEosFileStream(nullptr, false), std::invalid_argument);
    EXPECT_THROW(CEosFileStream(L"", false), std::invalid_argument);
    const EosFileStreamParam empty = {L"", 0};
    IEosStream* out = nullptr;
    EXPECT_EQ(CreateStream(&out, kEosStreamFile, &empty, 0), kStreamTypeNotSupported);
}

TEST_F(FileStreamTest, OpenModesOnExistingAndMissingFiles)
{
    struct Case {
        int mode;
        bool exists;
        int result;
        int64_t size;           // after opening
        const char* afterClose; // the file on disk
    };
    // A failed open must not create the file, hence "<missing>" in both failing rows, and its size
    // is -1 rather than 0. Append keeps the old bytes but measures from their end: "hello" stays
    // on disk while the stream reports size 0.
    const Case cases[] = {
        {kEosOpenRead, true, kOk, 5, "hello"},
        {kEosOpenRead, false, kStreamOpenFailed, -1, "<missing>"},
        {kEosOpenReadWrite, false, kStreamOpenFailed, -1, "<missing>"},
        {kEosOpenReadWrite, true, kOk, 5, "hello"},
        {kEosOpenWrite, true, kOk, 0, ""},
        {kEosOpenWrite, false, kOk, 0, ""},
        {kEosOpenTruncRW, true, kOk, 0, ""},
        {kEosOpenAppend, true, kOk, 0, "hello"},
        {kEosOpenAppend, false, kOk, 0, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each row gets its own file, so a file created or cut by one row cannot change the next.
        const std::string name = "f" + std::to_string(n++);
        SCOPED_TRACE(name);
        if (c.exists)
            Put(name, "hello");
        auto s = Stream(name);
        EXPECT_EQ(s->Open(c.mode), c.result);
        EXPECT_EQ(s->IsOpen(), c.result == kOk);
        EXPECT_EQ(s->GetSize(), c.size);
        // Close also answers kOk on a stream whose open failed.
        EXPECT_EQ(s->Close(), kOk);
        EXPECT_EQ(Disk(name), c.afterClose);
    }
}

// In append mode position 0 is the old end of the file. With 100 bytes on disk, stream position 0
// is disk offset 100, and the stream never counts the old bytes in its size.
TEST_F(FileStreamTest, AppendAddsAfterTheOldEndAndClearDropsOnlyTheAddition)
{
    const std::string hundred(100, 'o');
    Put("log", hundred);
    auto s = Stream("log");
    ASSERT_EQ(s->Open(kEosOpenAppend), kOk);
    EXPECT_EQ(s->GetSize(), 0);
    EXPECT_EQ(s->Tell(), 0);
    ASSERT_EQ(s->Write("0123456789", 10), kOk);
    // Without the flush the ten bytes could still be in the buffer and the disk size of 100 + 10 =
    // 110 would not be certain.
    ASSERT_EQ(s->Flush(), kOk);
    EXPECT_EQ(Disk("log").size(), 110u);
    EXPECT_EQ(s->GetSize(), 10);

    // Rewriting added bytes changes them where they are.
    ASSERT_EQ(s->Seek(2, kEosSeekBegin), kOk);
    // Position 2 of the addition is disk offset 102, so "23" becomes "AB" and the hundred old
    // bytes are untouched.
    ASSERT_EQ(s->Write("AB", 2), kOk);
    ASSERT_EQ(s->Close(), kOk);
    EXPECT_EQ(Disk("log"), hundred + "01AB456789");

    // This open takes the 110 bytes now on disk as its base. Clear therefore drops only "zz", and
    // the "!" written next lands at disk offset 110.
    ASSERT_EQ(s->Open(kEosOpenAppend), kOk);
    ASSERT_EQ(s->Write("zz", 2), kOk);
    ASSERT_EQ(s->Clear(), kOk);
    EXPECT_EQ(s->GetSize(), 0);
    ASSERT_EQ(s->Write("!", 1), kOk);
    ASSERT_EQ(s->Close(), kOk);
    EXPECT_EQ(Disk("log"), hundred + "01AB456789!");
}

TEST_F(FileStreamTest, ClearedReadWriteStreamKeepsWorking)
{
    Put("data", "some old content");
    auto s = Stream("data");
    ASSERT_EQ(s->Open(kEosOpenReadWrite), kOk);
    ASSERT_EQ(s->Seek(5, kEosSeekBegin), kOk);
    // Clear empties the file on disk at once, without a flush or close, and moves the position
    // from 5 back to 0. If the position stayed at 5, the write below would leave a gap before
    // "xy".
    ASSERT_EQ(s->Clear(), kOk);
    EXPECT_EQ(Disk("data"), "");
    EXPECT_EQ(s->Tell(), 0);
    EXPECT_EQ(s->GetAccess(), kEosAccessReadWrite);
    ASSERT_EQ(s->Write("xy", 2), kOk);
    ASSERT_EQ(s->SeekToBegin(), kOk);
    EXPECT_EQ(Text(ReadAll(s.get())), "xy");
}

// 70000 bytes are one full 65536-byte buffer and 4464 more. The stream is not closed between
// writing and reading, so the read has to join bytes already sent to the file with bytes that may
// still be buffered.
TEST_F(FileStreamTest, LargeWriteReadsBackThroughTheBuffer)
{
    const Bytes data = SampleNoise(70000, 3);
    auto s = Stream("big");
    ASSERT_EQ(s->Open(kEosOpenTruncRW), kOk);
    ASSERT_EQ(s->Write(data.data(), 70000), kOk);
    EXPECT_EQ(s->GetSize(), 70000);
    ASSERT_EQ(s->Seek(0, kEosSeekBegin), kOk);
    EXPECT_TRUE(ReadAll(s.get(), 70000) == data);
    ASSERT_EQ(s->Close(), kOk);
    EXPECT_EQ(Disk("big"), Text(data));
}

// Reads of a buffer or more take what the buffer does not hold straight from
// the file: every mix of small and large reads still gives the file's bytes
// in order, with the buffer holding none, part or all of a large read.
TEST_F(FileStreamTest, LargeAndSmallReadsInAnyOrderGiveTheFile)
{
    const Bytes content = SampleNoise(400000, 9);
    Put("mixed", Text(content));
    // Every row asks for more than the 400000 bytes there are, so each ends in a short read. The
    // first row has used 16 + 6 * 65536 = 393232 bytes before its last read, which gets the
    // remaining 6768. In the last row the final read starts exactly at the end and gets 0 bytes.
    const std::vector<std::vector<int64_t>> sequences = {
        {16, 65536, 65536, 65536, 65536, 65536, 65536, 65536}, // a 16-byte header, then whole buffers
        {65536, 1, 65535, 65537, 3, 200000, 100000},
        {70000, 70000, 10, 131072, 500000},
        {400000, 1},
    };
    // Refills of a whole buffer, and the short refills of a reader that
    // takes a few bytes here and there.
    for (const int64_t readAhead : {int64_t(65536), int64_t(4096), int64_t(30), int64_t(1)})
    for (const std::vector<int64_t>& reads : sequences) {
        SCOPED_TRACE(testing::PrintToString(reads) + " read ahead " + std::to_string(readAhead));
        auto s = Stream("mixed");
        // Set before Open, so the very first refill already uses this size.
        s->SetReadAhead(readAhead);
        ASSERT_EQ(s->Open(kEosOpenRead), kOk);
        int64_t position = 0;
        for (int64_t want : reads) {
            Bytes buffer(static_cast<size_t>(want));
            // A read that reports no count at all leaves -1 here and fails the comparison.
            int64_t got = -1;
            ASSERT_EQ(s->Read(buffer.data(), want, &got), kOk);
            // At the end of the file this comes to 0, and the read must still answer kOk: running
            // out of bytes is a short count, not an error.
            const int64_t expected = std::min<int64_t>(want, static_cast<int64_t>(content.size()) - position);
            ASSERT_EQ(got, expected);
            EXPECT_EQ(std::memcmp(buffer.data(), content.data() + position, static_cast<size_t>(got)), 0);
            position += got;
            EXPECT_EQ(s->Tell(), position);
        }
    }
}

// A large read over bytes still waiting in the buffer sees them.
TEST_F(FileStreamTest, LargeReadSeesBytesNotYetWritten)
{
    Bytes content = SampleNoise(300000, 5);
    Put("pending", Text(content));
    auto s = Stream("pending");
    ASSERT_EQ(s->Open(kEosOpenReadWrite), kOk);
    ASSERT_EQ(s->Seek(100000, kEosSeekBegin), kOk);
    ASSERT_EQ(s->Write("written", 7), kOk);
    // Apply the same edit to the expected bytes.
    std::memcpy(content.data() + 100000, "written", 7);
    // There is no flush before going back, so the seven bytes may exist only in the buffer when
    // the large read passes offset 100000. Reading the file directly at that point would return
    // the old bytes.
    ASSERT_EQ(s->Seek(0, kEosSeekBegin), kOk);
    // The result equals all 300000 bytes, so the 250000 does not limit the total that ReadAll
    // returns.
    EXPECT_TRUE(ReadAll(s.get(), 250000) == content);
}

TEST_F(FileStreamTest, MatchesAByteModelAndTheDisk)
{
    // Short refills leave the buffer partly filled under writes that follow.
    for (const int64_t readAhead : {int64_t(65536), int64_t(100)}) {
        SCOPED_TRACE(readAhead);
        auto s = Stream("model");
        s->SetReadAhead(readAhead);
        // The second round finds the file the first one left behind, and the truncating open makes
        // both rounds start from an empty file.
        ASSERT_EQ(s->Open(kEosOpenTruncRW), kOk);
        CheckAgainstByteModel(s.get(), 777, 300, 400000);
        ASSERT_EQ(s->Close(), kOk);
        // Reopening for reading drops whatever the first open had buffered, so this compares a
        // fresh read of the file with its bytes on disk.
        ASSERT_EQ(s->Open(kEosOpenRead), kOk);
        EXPECT_EQ(Text(ReadAll(s.get(), 65536)), Disk("model"));
    }
}

// A write-only stream has to patch bytes behind its current position without being able to read
// them back through its interface.
TEST_F(FileStreamTest, WriteOnlyStreamRewritesEarlierBytes)
{
    Bytes model = SampleText(150000, 4);
    auto s = Stream("w");
    ASSERT_EQ(s->Open(kEosOpenWrite), kOk);
    ASSERT_EQ(s->Write(model.data(), 150000), kOk);
    // Back into bytes that already went out to the file.
    ASSERT_EQ(s->Seek(10, kEosSeekBegin), kOk);
    ASSERT_EQ(s->Write("XY", 2), kOk);
    // Offset 65535 is the last byte of the first 65536, so the four bytes straddle that boundary:
    // one falls before it and three after.
    ASSERT_EQ(s->Seek(65535, kEosSeekBegin), kOk);
    ASSERT_EQ(s->Write("0123", 4), kOk);
    ASSERT_EQ(s->Close(), kOk);
    std::memcpy(model.data() + 10, "XY", 2);
    std::memcpy(model.data() + 65535, "0123", 4);
    EXPECT_EQ(Disk("w"), Text(model));
}

TEST_F(FileStreamTest, SetSizeGrowsWithZerosAndCuts)
{
    Put("sized", "0123456789");
    auto s = Stream("sized");
    ASSERT_EQ(s->Open(kEosOpenReadWrite), kOk);
    ASSERT_EQ(s->Seek(8, kEosSeekBegin), kOk);
    // Growing adds 990 zero bytes after the ten old ones and leaves the position at 8. The new
    // length is on disk without a flush.
    ASSERT_EQ(s->SetSize(1000), kOk);
    EXPECT_EQ(s->GetSize(), 1000);
    EXPECT_EQ(s->Tell(), 8);
    EXPECT_EQ(Disk("sized"), "0123456789" + std::string(990, '\0'));
    // The position was 8, past the new end, so the cut pulls it back to 4.
    ASSERT_EQ(s->SetSize(4), kOk);
    EXPECT_EQ(s->GetSize(), 4);
    EXPECT_EQ(s->Tell(), 4);
    EXPECT_EQ(Disk("sized"), "0123");
    EXPECT_EQ(s->SetSize(-1), kOk); // ignored
    // A size that cannot be set is reported as an error and the size stays 4, whereas a negative
    // size is ignored and still answers kOk.
    EXPECT_EQ(s->SetSize(INT64_MAX), Location(1203, 71));
    EXPECT_EQ(s->GetSize(), 4);
}

// On Linux /dev/full opens normally but fails every write with "no space left", which makes it a
// way to test a failure that appears only when the buffer is written out.
TEST_F(FileStreamTest, CloseThatCannotWriteOutStillCloses)
{
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full here";
    CEosFileStream s(L"/dev/full", true);
    ASSERT_EQ(s.Open(kEosOpenReadWrite), kOk);
    // Succeeds because ten bytes fit in the buffer. The error can only appear once they are sent
    // to the device.
    ASSERT_EQ(s.Write("0123456789", 10), kOk);
    EXPECT_EQ(s.Flush(), Location(1203, 41));
    // Close reports the same failure as Flush but must still let go of the handle. The counts
    // below show it neither active nor parked as idle.
    EXPECT_EQ(s.Close(), Location(1203, 41));
    EXPECT_FALSE(s.IsOpen());
    size_t active = 9, idle = 9;
    OpenFileRegistry::Instance().GetHandleCounts(CWideString(L"/dev/full"), &active, &idle);
    EXPECT_EQ(active, 0u);
    EXPECT_EQ(idle, 0u);
}

TEST_F(FileStreamTest, AFileThatShrinksUnderAReaderGivesAShortRead)
{
    Put("shrinks", std::string(100000, 's'));
    auto s = Stream("shrinks");
    ASSERT_EQ(s->Open(kEosOpenRead), kOk);
    // The file shrinks after the stream has opened it at 100000 bytes, so a size remembered from
    // the open is now too large. The read must stop at the real end and count 1000 bytes without
    // failing.
    ASSERT_EQ(truncate(m_folder.Join("shrinks").c_str(), 1000), 0);
    Bytes buffer(100000);
    int64_t got = 0;
    EXPECT_EQ(s->Read(buffer.data(), 100000, &got), kOk);
    EXPECT_EQ(got, 1000);
}

// Follows one path through the registry. Closing a stream parks its handle as idle while another
// stream keeps the path active, the next open takes the idle handle, and closing the last active
// stream drops the idle ones too.
TEST_F(FileStreamTest, PooledHandlesServeReopeningWhileThePathStaysOpen)
{
    Put("shared", "shared content");
    auto a = Stream("shared");
    auto b = Stream("shared");
    ASSERT_EQ(a->Open(kEosOpenRead), kOk);
    ASSERT_EQ(b->Open(kEosOpenRead), kOk);
    Counts("shared", 2, 0);
    // The path is still active through b, so this handle becomes idle instead of being closed: the
    // counts go from 2 and 0 to 1 and 1.
    ASSERT_EQ(a->Close(), kOk);
    Counts("shared", 1, 1);
    ASSERT_EQ(a->Open(kEosOpenRead), kOk); // takes the idle handle
    Counts("shared", 2, 0);
    EXPECT_EQ(Text(ReadAll(a.get())), "shared content");
    ASSERT_EQ(a->Close(), kOk);
    ASSERT_EQ(b->Close(), kOk);
    Counts("shared", 0, 0);

    // A handle opened without the lock is not handed to a stream that wants it.
    auto unlocked = Stream("shared", true);
    // Keeps the path active, so that the unlocked handle is parked when it closes. With no other
    // stream open, the counts would drop to 0 and 0 and leave nothing to refuse.
    auto keeper = Stream("shared");
    ASSERT_EQ(keeper->Open(kEosOpenRead), kOk);
    ASSERT_EQ(unlocked->Open(kEosOpenRead), kOk);
    ASSERT_EQ(unlocked->Close(), kOk);
    Counts("shared", 1, 1);
    auto locked = Stream("shared");
    // The idle handle is passed over and a new one opened, giving 2 active and 1 idle. Reusing it
    // would have given 2 and 0.
    ASSERT_EQ(locked->Open(kEosOpenRead), kOk);
    Counts("shared", 2, 1);
}

TEST_F(FileStreamTest, PooledHandlesOfAReplacedFileAreNotReused)
{
    Put("book", "old content");
    Put("beside", "new content");
    // The holder stays open throughout, so the reader's handle is parked on close and there is an
    // idle handle to invalidate.
    auto holder = Stream("book");
    auto reader = Stream("book");
    ASSERT_EQ(holder->Open(kEosOpenRead), kOk);
    ASSERT_EQ(reader->Open(kEosOpenRead), kOk);
    ASSERT_EQ(reader->Close(), kOk);
    Counts("book", 1, 1);
    // On POSIX a rename over an existing name swaps the file behind the path, while handles
    // already open keep the old file alive.
    ASSERT_EQ(std::rename(m_folder.Join("beside").c_str(), m_folder.Join("book").c_str()), 0);
    // Drops the idle handle, which still refers to the old file, so the next open has to go to the
    // path and finds the new content. The active handle stays counted.
    OpenFileRegistry::Instance().Invalidate(CWideString(Path("book").c_str()));
    Counts("book", 1, 0);
    ASSERT_EQ(reader->Open(kEosOpenRead), kOk);
    EXPECT_EQ(Text(ReadAll(reader.get())), "new content");
    Counts("book", 2, 0);
    // The holder still reads the file it opened, and its handle is not
    // pooled when it closes.
    EXPECT_EQ(Text(ReadAll(holder.get())), "old content");
    ASSERT_EQ(holder->Close(), kOk);
    Counts("book", 1, 0);
}

TEST_F(FileStreamTest, LockHeldByAnotherProcess)
{
    Put("locked", "x");
    // Two pipes put the processes in step: the child reports on the first that it has the file,
    // and the parent tells it on the second to let go.
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Runs in the child. The answer is sent only after the attempt to lock, so the parent
        // never tries its opens too early.
        std::FILE* held = OpenLockedFile(Path("locked").c_str(), kLockedFileUpdate, false);
        const char signal = held != nullptr ? 'y' : 'n';
        (void)!write(ready[1], &signal, 1);
        // Blocks here to keep the file held while the parent makes its checks.
        char done;
        (void)!read(release[0], &done, 1);
        // Ends the child without running destructors or exit handlers, which belong to the test
        // process it was copied from.
        _exit(0);
    }
    char signal = 0;
    ASSERT_EQ(read(ready[0], &signal, 1), 1);
    ASSERT_EQ(signal, 'y');

    auto s = Stream("locked");
    EXPECT_EQ(s->Open(kEosOpenRead), kStreamOpenFailed);
    EXPECT_EQ(s->Open(kEosOpenReadWrite), kStreamOpenFailed);
    // A stream that does not ask for the lock can read the file even while the other process holds
    // it.
    auto free = Stream("locked", true);
    EXPECT_EQ(free->Open(kEosOpenRead), kOk);
    EXPECT_EQ(Text(ReadAll(free.get())), "x");

    ASSERT_EQ(write(release[1], "q", 1), 1);
    int status = 0;
    // The system closes the child's files when it exits, so waiting for the exit ensures the lock
    // is gone before the last open below.
    waitpid(child, &status, 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        close(fd);
    EXPECT_EQ(s->Open(kEosOpenRead), kOk);
}

TEST_F(FileStreamTest, CloneHasItsOwnHandleAndPosition)
{
    Put("c", "abcdef");
    auto s = Stream("c");
    ASSERT_EQ(s->Open(kEosOpenRead), kOk);
    ASSERT_EQ(s->Seek(4, kEosSeekBegin), kOk);
    // The caller owns the clone. It starts closed although the original is open, and its size is
    // -1 until it opens its own handle.
    std::unique_ptr<IEosStream> copy(s->Clone());
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->IsOpen());
    EXPECT_EQ(copy->GetSize(), -1);
    ASSERT_EQ(copy->Open(kEosOpenRead), kOk);
    EXPECT_EQ(Text(ReadAll(copy.get())), "abcdef");
    // Reading the clone to its end has not moved the original. The two active handles show that
    // they do not share one file position.
    EXPECT_EQ(s->Tell(), 4);
    Counts("c", 2, 0);
}

TEST_F(FileStreamTest, BufferFromACacheIsTakenAtOpenAndGivenBackAtClose)
{
    auto cache = std::make_shared<CStreamBufferCache>(4);
    {
        // A spare left full of another stream's bytes.
        auto junk = cache->Take();
        // A recognisable filling: if the stream took leftover buffer contents for file data, the
        // comparison with the byte model would fail.
        std::memset(junk.get(), 0xA5, CStreamBufferCache::kBufferSize);
        cache->Give(std::move(junk));
    }
    Put("cached.bin", "");
    auto stream = Stream("cached.bin");
    // Has to come before Open, which is when the buffer is taken: the spare count falls from 1 to
    // 0 there and returns to 1 at Close.
    stream->UseBufferCache(cache);
    ASSERT_EQ(stream->Open(kEosOpenReadWrite), kOk);
    EXPECT_EQ(cache->SpareCount(), 0u);
    CheckAgainstByteModel(stream.get(), 21, 400, 300000);
    ASSERT_EQ(stream->Close(), kOk);
    EXPECT_EQ(cache->SpareCount(), 1u);

    // A clone uses the same cache.
    std::unique_ptr<IEosStream> clone(stream->Clone());
    ASSERT_TRUE(clone);
    ASSERT_EQ(clone->Open(kEosOpenRead), kOk);
    EXPECT_EQ(cache->SpareCount(), 0u);
    Bytes first(10);
    int64_t got = 0;
    ASSERT_EQ(clone->Read(first.data(), 10, &got), kOk);
    ASSERT_EQ(clone->Close(), kOk);
    EXPECT_EQ(cache->SpareCount(), 1u);
    EXPECT_EQ(Text(first), Disk("cached.bin").substr(0, 10));
}

TEST_F(FileStreamTest, DiscardRemovesTheFile)
{
    Put("gone", "bye");
    // A raw pointer instead of the fixture's Stream helper: after Discard the test neither uses
    // nor deletes the object.
    auto* s = new CEosFileStream(Path("gone").c_str(), false);
    ASSERT_EQ(s->Open(kEosOpenReadWrite), kOk);
    ASSERT_EQ(s->Write("x", 1), kOk);
    // The file is discarded while open and with a byte written but not flushed. The file must be
    // gone, and the registry must hold no handle for it.
    s->Discard();
    EXPECT_EQ(Disk("gone"), "<missing>");
    Counts("gone", 0, 0);
}

// Streams and clones on one path opened and closed from several threads at
// once: every reader sees the content, and no handle is left behind.
TEST_F(FileStreamTest, ConcurrentOpensAndClosesOfOnePath)
{
    const Bytes content = SampleText(100000, 5);
    Put("busy", Text(content));
    // The threads only count failures, and the total is checked once after all of them have
    // joined.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The loop counter is captured by value because it changes while the thread runs. The rest
        // is captured by reference and outlives the threads, which are joined below. Threads with
        // an even number skip the lock, so both kinds of handle mix on one path.
        threads.emplace_back([&, t] {
            auto s = Stream("busy", t % 2 == 0);
            for (int i = 0; i < 40; ++i) {
                if (s->Open(kEosOpenRead) != kOk) {
                    ++failures;
                    continue;
                }
                std::unique_ptr<IEosStream> copy(s->Clone());
                Bytes piece(1000);
                int64_t got = 0;
                // The remainder is at most 98999, so at + 1000 never passes the 100000 bytes and a
                // full read is always expected. For t = 7 and i = 39 the sum 55433 + 4084431 =
                // 4139864 gives 80864.
                const int64_t at = (t * 7919 + i * 104729) % 99000;
                if (s->Seek(at, kEosSeekBegin) != kOk || s->Read(piece.data(), 1000, &got) != kOk || got != 1000 ||
                    std::memcmp(piece.data(), content.data() + at, 1000) != 0)
                    ++failures;
                if (copy == nullptr || copy->Open(kEosOpenRead) != kOk || copy->GetSize() != 100000)
                    ++failures;
                // Otherwise the clone lives to the end of the iteration and closes after the
                // original, so both closing orders occur.
                if (i % 3 == 0)
                    copy.reset(); // closes while the original is open
                if (s->Close() != kOk)
                    ++failures;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    Counts("busy", 0, 0);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
