/*
 * Checks a read-only window onto a byte range of another stream: its bounds, its refusal to write,
 * and its ownership of the inner stream. Positions count from the window's start, not the inner
 * stream's. The constructor takes the address of the caller's pointer and takes the stream over,
 * even when it throws. The ownership tests watch this through an inner stream that sets a flag
 * when destroyed.
 */
#include "Engine/Base/Stream/ReadOnlySubStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "Engine/Base/EngineResult.h"
#include "support/bytes/StreamFixtures.h"

namespace ORVIA_UNITY_ID {

using namespace EngineResult;

namespace {

// Each byte equals its own index, so a value read through a window tells which inner offset it
// came from.
Bytes Hundred()
{
    Bytes b(100);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<unsigned char>(i);
    return b;
}

std::unique_ptr<CEosReadOnlySubStream> Window(int64_t offset, int64_t length)
{
    IEosStream* inner = MakeGrowable(Hundred(), kEosOpenRead);
    return std::make_unique<CEosReadOnlySubStream>(&inner, offset, length);
}

TEST(ReadOnlySubStreamTest, ShowsItsRangeOnly)
{
    auto w = Window(10, 10);
    EXPECT_EQ(w->GetSize(), 10);
    ASSERT_EQ(w->Open(kEosOpenRead), kOk);
    // The inner stream has a byte there, but the window ends at 10; the refused seek leaves the
    // position alone.
    EXPECT_GE(w->Seek(11, kEosSeekBegin), 12050000);
    EXPECT_EQ(w->Tell(), 0);
    Bytes buffer(50);
    int64_t got = 0;
    ASSERT_EQ(w->Read(buffer.data(), 50, &got), kOk);
    ASSERT_EQ(got, 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(buffer[i], 10 + i);
    int byte = 0;
    EXPECT_EQ(w->PeekByte(&byte), kOk);
    // At the end a peek still succeeds, and -1, which no byte value can equal, says there is
    // nothing left.
    EXPECT_EQ(byte, -1);
    EXPECT_TRUE(w->IsEOF());
    EXPECT_EQ(w->Tell(), 10);

    // Three before the end of 10 is position 7, which holds 10 + 7 = 17. Reading it moves to 8, so
    // going back 9 would land at -1.
    ASSERT_EQ(w->Seek(-3, kEosSeekEnd), kOk);
    EXPECT_EQ(w->ReadByte(&byte), kOk);
    EXPECT_EQ(byte, 17);
    EXPECT_GE(w->Seek(-9, kEosSeekCurrent), 12050000); // before the window's start
    EXPECT_EQ(w->Tell(), 8);
}

TEST(ReadOnlySubStreamTest, NeverWrites)
{
    auto w = Window(0, 100);
    EXPECT_EQ(w->Open(kEosOpenWrite), kStreamBadOpenMode);
    EXPECT_EQ(w->Open(kEosOpenReadWrite), kStreamBadOpenMode);
    ASSERT_EQ(w->Open(kEosOpenRead), kOk);
    const unsigned char b = 1;
    EXPECT_EQ(w->Write(&b, 1), kUnsupportedAlgorithm);
    EXPECT_EQ(w->WriteByte(1), kUnsupportedAlgorithm);
    EXPECT_EQ(w->SetSize(1), kUnsupportedAlgorithm);
    EXPECT_EQ(w->GetAccess(), kEosAccessRead);
    EXPECT_EQ(w->SetAccess(kEosAccessWrite), kFailed);
    EXPECT_EQ(w->SetAccess(kEosAccessRead), kOk);
}

TEST(ReadOnlySubStreamTest, WindowPastTheInnerEndFailsToOpen)
{
    // The window can be built past the inner stream's 100 bytes; the failure comes at Open.
    auto w = Window(101, 5);
    EXPECT_NE(w->Open(kEosOpenRead), kOk);
    EXPECT_FALSE(w->IsOpen());

    // A window that runs past the end delivers only what is there.
    auto tail = Window(95, 20);
    ASSERT_EQ(tail->Open(kEosOpenRead), kOk);
    EXPECT_EQ(ReadAll(tail.get()), (Bytes{95, 96, 97, 98, 99}));
}

TEST(ReadOnlySubStreamTest, RefusedConstructionReleasesTheInnerStream)
{
    struct Case {
        int64_t offset;
        int64_t length;
    };
    // The last two ranges have valid parts, but offset plus length comes to one more than
    // INT64_MAX.
    const Case cases[] = {{-1, 5}, {0, -1}, {INT64_MAX, 1}, {INT64_MAX - 5, 6}};
    for (const auto& c : cases) {
        bool destroyed = false;
        IEosStream* inner = new CDestroyFlagStream(&destroyed);
        EXPECT_THROW(CEosReadOnlySubStream(&inner, c.offset, c.length), std::invalid_argument);
        EXPECT_TRUE(destroyed) << c.offset << " " << c.length;
        EXPECT_EQ(inner, nullptr);
    }
    // The range 0, 0 is acceptable over a real stream, as the next test shows, so the null stream
    // causes this refusal.
    IEosStream* none = nullptr;
    EXPECT_THROW(CEosReadOnlySubStream(&none, 0, 0), std::invalid_argument);
}

TEST(ReadOnlySubStreamTest, ReleaseAndDiscardTakeTheInnerStreamAlong)
{
    bool destroyed = false;
    IEosStream* inner = new CDestroyFlagStream(&destroyed);
    ASSERT_EQ(inner->Open(kEosOpenWrite), kOk);
    // A second pointer to look at the inner stream once the window has taken it over. It must not
    // be used after Discard, which destroys that stream.
    IEosStream* observed = inner;
    auto* w = new CEosReadOnlySubStream(&inner, 0, 0);
    EXPECT_FALSE(observed->IsOpen()); // taken closed
    ASSERT_EQ(w->Open(kEosOpenRead), kOk);
    EXPECT_TRUE(w->IsEOF());
    w->Discard();
    EXPECT_TRUE(destroyed);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
