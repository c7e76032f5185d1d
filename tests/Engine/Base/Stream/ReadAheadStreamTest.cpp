// The read-ahead stream: reads of the band size answer exactly what the
// inner stream answered read by read (bytes, failures, the end); other read
// sizes get the same bytes and the same failure; the reading thread stays at
// most the given number of bands ahead; a stream gone early raises the
// cancel flag and waits for the read under way.
#include "Engine/Base/Stream/ReadAheadStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Base/EngineResult.h"

namespace ORVIA_UNITY_ID {

using namespace EngineResult;

namespace {

// An open read-only stream over text that fills every read whole until its
// end (as a scanning or inflating stream does), fails with `code` at the
// read numbered failAt, and may block in a read until cancel is raised.
class ScriptedStream final : public IEosStream {
public:
    ScriptedStream(std::string text, int failAt, int code) : m_text(std::move(text)), m_failAt(failAt), m_code(code) {}

    int Open(int) override { return kOk; }
    int Close() override { return kOk; }
    bool IsOpen() override { return true; }
    int Clear() override { return kFailed; }
    void Discard() override {}
    int64_t GetSize() override { return -1; }
    bool IsEOF() override { return m_at >= m_text.size(); }
    int GetType() override { return 0; }
    int PeekByte(int*) override { return kFailed; }
    int Read(void* buffer, int64_t count, int64_t* read) override
    {
        *read = 0;
        const int n = reads.fetch_add(1);
        if (blockAt == n) {
            while (cancel == nullptr || !cancel->load())
                std::this_thread::yield();
            return kFailed;
        }
        if (n == m_failAt)
            return m_code;
        const size_t take = std::min(static_cast<size_t>(count), m_text.size() - m_at);
        std::memcpy(buffer, m_text.data() + m_at, take);
        m_at += take;
        *read = static_cast<int64_t>(take);
        return kOk;
    }
    int Write(const void*, int64_t) override { return kFailed; }
    int Flush() override { return kOk; }
    int64_t Tell() override { return static_cast<int64_t>(m_at); }
    int Seek(int64_t, int) override { return kFailed; }
    int SetSize(int64_t) override { return kFailed; }
    bool IsRandomAccess() override { return false; }
    IEosStream* Clone() override { return nullptr; }
    int GetAccess() override { return kEosAccessRead; }
    int SetAccess(int) override { return kOk; }

    std::atomic<int> reads{0};
    int blockAt = -1;
    std::atomic<bool>* cancel = nullptr;

private:
    std::string m_text;
    size_t m_at = 0;
    int m_failAt;
    int m_code;
};

std::string Text(size_t size)
{
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>('a' + (i * 7 + i / 13) % 26);
    return text;
}

struct ReadStep {
    int result;
    std::string bytes;
    bool operator==(const ReadStep& other) const { return result == other.result && bytes == other.bytes; }
};

// Reads of `size` until a failure, a short read or `most` reads.
std::vector<ReadStep> ReadSteps(IEosStream& stream, int64_t size, int most)
{
    std::vector<ReadStep> steps;
    std::vector<char> buffer(static_cast<size_t>(size));
    for (int n = 0; n < most; ++n) {
        int64_t got = -1;
        const int result = stream.Read(buffer.data(), size, &got);
        steps.push_back({result, result == kOk ? std::string(buffer.data(), static_cast<size_t>(got)) : ""});
        if (result != kOk || got < size)
            break;
    }
    return steps;
}

template <class Predicate>
bool WaitFor(Predicate done)
{
    for (int i = 0; i < 5000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

} // namespace

TEST(ReadAheadStreamTest, ReadsOfTheBandAnswerWhatTheInnerStreamDid)
{
    constexpr size_t kBand = 64;
    const struct {
        size_t size;
        int failAt;
        int code;
        size_t ahead;
    } cases[] = {
        {0, -1, kOk, 4},                  // empty: the first read ends it
        {3 * kBand, -1, kOk, 4},          // whole bands, then a read of nothing
        {3 * kBand + 17, -1, kOk, 1},     // a short last band, one band ahead
        {10 * kBand, 0, kOutOfMemory, 4}, // the first read fails
        {10 * kBand, 3, kFailed, 2},      // a failure after three bands
        {10 * kBand, 10, 6001, 16},       // a failure where the end would be
    };
    for (const auto& c : cases) {
        const std::string text = Text(c.size);
        ScriptedStream direct(text, c.failAt, c.code);
        const std::vector<ReadStep> expected = ReadSteps(direct, kBand, 40);
        ScriptedStream inner(text, c.failAt, c.code);
        CEosReadAheadStream ahead(&inner, kBand, c.ahead);
        ASSERT_TRUE(ahead.ReadsAhead());
        EXPECT_EQ(ReadSteps(ahead, kBand, 40), expected) << c.size << " " << c.failAt;
        // A failure stays; an end stays an end.
        char byte = 0;
        int64_t got = -1;
        EXPECT_EQ(ahead.Read(&byte, 1, &got), expected.back().result) << c.size << " " << c.failAt;
        EXPECT_EQ(got, 0);
        EXPECT_EQ(ahead.IsEOF(), expected.back().result == kOk);
    }
}

TEST(ReadAheadStreamTest, OtherReadSizesGetTheSameBytesAndFailure)
{
    const struct {
        size_t size;
        size_t band;
        int64_t read;
        int failAt;
    } cases[] = {
        {1000, 64, 5, -1}, {1000, 64, 200, -1}, {1000, 7, 64, -1}, {1000, 64, 1, 9},
        {1000, 64, 100, 2}, // the failure comes within a read that has bytes: it answers the failure
    };
    for (const auto& c : cases) {
        const std::string text = Text(c.size);
        ScriptedStream inner(text, c.failAt, kFailed);
        CEosReadAheadStream ahead(&inner, c.band, 3);
        std::string all;
        int last = kOk;
        std::vector<char> buffer(static_cast<size_t>(c.read));
        for (int n = 0; n < 10000; ++n) {
            int64_t got = -1;
            last = ahead.Read(buffer.data(), c.read, &got);
            if (last != kOk) {
                EXPECT_EQ(got, 0);
                break;
            }
            all.append(buffer.data(), static_cast<size_t>(got));
            if (got < c.read)
                break;
        }
        if (c.failAt < 0) {
            EXPECT_EQ(last, kOk) << c.band << " " << c.read;
            EXPECT_EQ(all, text) << c.band << " " << c.read;
            EXPECT_EQ(ahead.Tell(), static_cast<int64_t>(text.size()));
        } else {
            // Every byte before the failed band that a whole read took.
            const size_t before = static_cast<size_t>(c.failAt) * c.band;
            EXPECT_EQ(last, kFailed) << c.band << " " << c.read;
            EXPECT_LE(all.size(), before);
            EXPECT_EQ(all, text.substr(0, all.size()));
            EXPECT_GT(all.size() + static_cast<size_t>(c.read), before);
        }
    }
}

// The first band is made before the constructor returns; the reading
// thread stops when the given number of bands beyond it wait unread, and
// goes on as they are taken.
TEST(ReadAheadStreamTest, StaysAtMostTheGivenBandsAhead)
{
    ScriptedStream inner(Text(100 * 16), -1, kOk);
    {
        CEosReadAheadStream ahead(&inner, 16, 3);
        EXPECT_GE(inner.reads.load(), 1);
        ASSERT_TRUE(WaitFor([&] { return inner.reads.load() == 4; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(inner.reads.load(), 4);
        char buffer[16];
        int64_t got = 0;
        // The first band is at hand; the second frees a place ahead.
        ASSERT_EQ(ahead.Read(buffer, 16, &got), kOk);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(inner.reads.load(), 4);
        ASSERT_EQ(ahead.Read(buffer, 16, &got), kOk);
        EXPECT_TRUE(WaitFor([&] { return inner.reads.load() == 5; }));
    }
    // Gone early: the inner stream is the caller's again, unread further.
    const int reads = inner.reads.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(inner.reads.load(), reads);
}

// A stream gone while its thread is in a long read raises the cancel flag,
// waits for that read, and leaves the inner stream untouched after.
TEST(ReadAheadStreamTest, GoneEarlyCancelsTheReadUnderWay)
{
    for (int round = 0; round < 50; ++round) {
        std::atomic<bool> cancel{false};
        ScriptedStream inner(Text(4096), -1, kOk);
        inner.blockAt = 1;
        inner.cancel = &cancel;
        {
            CEosReadAheadStream ahead(&inner, 64, 4, &cancel);
            char buffer[64];
            int64_t got = 0;
            ASSERT_EQ(ahead.Read(buffer, 64, &got), kOk);
            EXPECT_EQ(got, 64);
            if (round % 2 == 0) {
                ASSERT_TRUE(WaitFor([&] { return inner.reads.load() == 2; }));
            }
        }
        EXPECT_TRUE(cancel.load()) << round;
        // The second read had begun, or (gone at once) never began.
        if (round % 2 == 0) {
            EXPECT_EQ(inner.reads.load(), 2) << round;
        } else {
            EXPECT_LE(inner.reads.load(), 2) << round;
        }
    }
    // A stream read to its end raises nothing.
    std::atomic<bool> cancel{false};
    ScriptedStream inner(Text(100), -1, kOk);
    {
        CEosReadAheadStream ahead(&inner, 64, 4, &cancel);
        EXPECT_EQ(ReadSteps(ahead, 64, 10).size(), 2u);
    }
    EXPECT_FALSE(cancel.load());
}

}  // namespace ORVIA_UNITY_ID
