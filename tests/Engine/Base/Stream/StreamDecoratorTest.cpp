// The decorator base on its own, through a kind that keeps every written byte
// and encodes the whole data at its final flush (as a whole-stream encoder
// does), and that decodes its whole input as one block.
#include "Engine/Base/Stream/StreamDecorator.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Engine/Base/EngineResult.h"
#include "support/bytes/StreamFixtures.h"

namespace ORVIA_UNITY_ID {

using namespace EngineResult;

namespace {

// The smallest kind that exercises the base. KeepsDecodedData and EncodesWholeStream tell the base
// how this kind works, and the base in turn calls DecodeBlock and EncodeBlock, which count their
// calls for the tests.
class CKeepAllDecorator : public CEosStreamDecorator {
public:
    explicit CKeepAllDecorator(IEosStream** inner) : CEosStreamDecorator(inner) {}
    // Closing has to happen here. Once the base destructor runs, virtual calls no longer reach
    // this class, so pending data could not go through its EncodeBlock.
    ~CKeepAllDecorator() override { Close(); }

    int GetType() override { return kEosStreamSXC; }
    IEosStream* Clone() override { return nullptr; }
    bool KeepsDecodedData() override { return true; }
    bool EncodesWholeStream() override { return true; }

    void ResetCodec() override
    {
        // The block pointers set by DecodeBlock lead into this buffer and must not be used after
        // the clear.
        m_decoded.clear();
        CEosStreamDecorator::ResetCodec();
    }

    // Takes the whole inner stream as one block and points the base's block members at it. With
    // 1000 bytes of input, failWith set and failAfter at 600, usable becomes 600 and failWith is
    // returned, while the pointers still offer those 600 good bytes. Input no longer than
    // failAfter does not fail.
    int DecodeBlock() override
    {
        // Counted before the early return, so that even a needless second call shows up in the
        // tests.
        ++decodeCalls;
        if (m_inputExhausted)
            return kOk;
        m_decoded = ReadAll(m_inner);
        size_t usable = m_decoded.size();
        if (failWith != kOk && usable > failAfter)
            usable = failAfter;
        m_blockStart = m_current = m_decoded.data();
        m_validEnd = m_capacityEnd = m_blockStart + usable;
        m_total = static_cast<int64_t>(usable);
        m_inputExhausted = true;
        // Only a complete decode may be marked as the single block. After a failure the data at
        // hand is not the whole content.
        m_singleBlock = failWith == kOk;
        return usable < m_decoded.size() ? failWith : kOk;
    }

    // Replaces the inner stream's content with all kept blocks. The last block is usually partly
    // filled, so each write is limited to what is left: with blocks of 65536 bytes, 150000 bytes
    // go out as 65536, 65536 and 18928.
    int EncodeBlock(bool) override
    {
        ++encodeCalls;
        // Clearing first means that a later flush replaces the output of an earlier one and does
        // not add to it.
        int result = m_inner->Clear();
        int64_t left = m_total;
        for (size_t i = 0; result == kOk && left > 0; ++i) {
            const int64_t n = left < kBlockSize ? left : kBlockSize;
            result = m_inner->Write(m_keptBlocks[i].get(), n);
            left -= n;
        }
        // The state is reset even when a write failed, so data written afterwards starts a new
        // stream.
        ResetCodec();
        return result;
    }

    int decodeCalls = 0;
    int encodeCalls = 0;
    int failWith = kOk;
    size_t failAfter = 0;

private:
    Bytes m_decoded;
};

// The members are initialised in the order of declaration, and decorator needs inner, which needs
// sink. Sink and inner are the same object, and sink lets a test look at the bytes behind the
// decorator.
struct Fixture {
    CEosDynamicMemoryStream* sink = new CEosDynamicMemoryStream();
    IEosStream* inner = sink;
    CKeepAllDecorator decorator{&inner};
};

void WriteBytes(IEosStream* s, const Bytes& data, size_t from, size_t count)
{
    // A failing ASSERT leaves only this helper, so the calling test goes on after it.
    ASSERT_EQ(s->Write(data.data() + from, static_cast<int64_t>(count)), kOk);
}

// Every edit is made both to the decorator and to a plain byte vector, and the two must agree
// after Close.
TEST(StreamDecoratorTest, WriterSeeksBackOverKeptBlocksAndOverwrites)
{
    Fixture f;
    ASSERT_EQ(f.decorator.Open(kEosOpenWrite), kOk);
    Bytes model = SampleText(150000, 1);
    const Bytes patch = SampleNoise(200, 2);
    WriteBytes(&f.decorator, model, 0, model.size());

    struct Edit {
        int64_t offset;
        int origin;
        size_t length; // bytes of the patch written there
    };
    const Edit edits[] = {
        {70000, kEosSeekBegin, 100}, // inside the second block
        {65530, kEosSeekBegin, 20},  // across the first block's end
        {-5, kEosSeekEnd, 30},       // over the end: the data grows
        {131072, kEosSeekBegin, 1},  // at a block start
        {0, kEosSeekBegin, 3},
    };
    for (const auto& e : edits) {
        ASSERT_EQ(f.decorator.Seek(e.offset, e.origin), kOk) << e.offset;
        // Taken before the write, because an offset from the end is known as a position only after
        // the seek: -5 at 150000 bytes gives 149995. Writing 30 bytes there makes the data 150025
        // bytes long.
        const int64_t at = f.decorator.Tell();
        WriteBytes(&f.decorator, patch, 0, e.length);
        if (model.size() < static_cast<size_t>(at) + e.length)
            model.resize(static_cast<size_t>(at) + e.length);
        std::memcpy(model.data() + at, patch.data(), e.length);
        EXPECT_EQ(f.decorator.GetSize(), static_cast<int64_t>(model.size()));
    }
    EXPECT_GE(f.decorator.Seek(static_cast<int64_t>(model.size()) + 1, kEosSeekBegin), 12070000);
    EXPECT_GE(f.decorator.Seek(-1, kEosSeekBegin), 12070000);
    EXPECT_EQ(f.decorator.SeekToBegin(), kOk);
    EXPECT_EQ(f.decorator.Tell(), 0);
    EXPECT_FALSE(f.decorator.IsEOF());

    ASSERT_EQ(f.decorator.Close(), kOk);
    // One call proves that the seeks and overwrites did not encode anything early. The position is
    // 0 at Close, yet all data must be written.
    EXPECT_EQ(f.decorator.encodeCalls, 1);
    EXPECT_TRUE(ContentOf(f.sink) == model);
}

// 131072 bytes fill two blocks of 65536 exactly. The end position then lies in no kept block, so
// the next write has to begin a third one.
TEST(StreamDecoratorTest, WriterContinuesAtTheEndOfAFullLastBlock)
{
    Fixture f;
    ASSERT_EQ(f.decorator.Open(kEosOpenWrite), kOk);
    Bytes model = SampleText(131072, 3);
    WriteBytes(&f.decorator, model, 0, model.size());
    ASSERT_EQ(f.decorator.Seek(0, kEosSeekBegin), kOk);
    ASSERT_EQ(f.decorator.Seek(131072, kEosSeekBegin), kOk);
    EXPECT_TRUE(f.decorator.IsEOF());
    const Bytes tail = {'e', 'n', 'd'};
    WriteBytes(&f.decorator, tail, 0, 3);
    model.insert(model.end(), tail.begin(), tail.end());
    ASSERT_EQ(f.decorator.Close(), kOk);
    EXPECT_TRUE(ContentOf(f.sink) == model);
}

// The flush already encodes "abc" and empties the kept data. The encode at Close clears the sink
// again, so only "de" remains.
TEST(StreamDecoratorTest, WholeStreamWriterStartsAgainAfterAFlush)
{
    Fixture f;
    ASSERT_EQ(f.decorator.Open(kEosOpenWrite), kOk);
    const Bytes first = {'a', 'b', 'c'};
    const Bytes second = {'d', 'e'};
    WriteBytes(&f.decorator, first, 0, 3);
    ASSERT_EQ(f.decorator.Flush(), kOk);
    WriteBytes(&f.decorator, second, 0, 2);
    ASSERT_EQ(f.decorator.Close(), kOk);
    EXPECT_EQ(f.decorator.encodeCalls, 2);
    EXPECT_TRUE(ContentOf(f.sink) == second);
}

TEST(StreamDecoratorTest, SingleBlockReaderNeverDecodesTwice)
{
    Fixture f;
    const Bytes content = SampleText(1000);
    ASSERT_EQ(f.sink->Open(kEosOpenWrite), kOk);
    WriteBytes(f.sink, content, 0, content.size());
    ASSERT_EQ(f.decorator.Open(kEosOpenRead), kOk);
    EXPECT_EQ(f.decorator.GetSize(), -1);
    EXPECT_TRUE(ReadAll(&f.decorator, 100) == content);
    EXPECT_EQ(f.decorator.GetSize(), 1000);
    ASSERT_EQ(f.decorator.SeekToBegin(), kOk);
    ASSERT_EQ(f.decorator.Seek(500, kEosSeekBegin), kOk);
    // 500 - 200 = 300. Seeking backwards must be served from the decoded block, so decodeCalls
    // stays at 1.
    ASSERT_EQ(f.decorator.Seek(-200, kEosSeekCurrent), kOk);
    int byte = 0;
    ASSERT_EQ(f.decorator.ReadByte(&byte), kOk);
    EXPECT_EQ(byte, content[300]);
    EXPECT_EQ(f.decorator.decodeCalls, 1);
    // The end is refused as an origin even though the size is known by now.
    EXPECT_EQ(f.decorator.Seek(0, kEosSeekEnd), kUnsupportedAlgorithm);
}

TEST(StreamDecoratorTest, AFailingDecodeReportsItsPlaceAfterTheGoodBytes)
{
    Fixture f;
    const Bytes content = SampleText(1000);
    ASSERT_EQ(f.sink->Open(kEosOpenWrite), kOk);
    WriteBytes(f.sink, content, 0, content.size());
    f.decorator.failWith = kFailed; // a called operation failed
    f.decorator.failAfter = 600;
    ASSERT_EQ(f.decorator.Open(kEosOpenRead), kOk);

    Bytes buffer(1000);
    int64_t got = 0;
    const int result = f.decorator.Read(buffer.data(), 1000, &got);
    EXPECT_GE(result, 12070000); // the base's own place, not the bare 1
    EXPECT_LT(result, 12080000);
    EXPECT_EQ(got, 600);
    EXPECT_EQ(std::memcmp(buffer.data(), content.data(), 600), 0);
    int byte = 0;
    // The error stays with the stream: asking again gives the same code instead of an end of data.
    EXPECT_EQ(f.decorator.PeekByte(&byte), result);
    // DecodeBlock set m_total to 600, but a size is not reported when the decode broke off.
    EXPECT_EQ(f.decorator.GetSize(), -1);
}

// A decorator is either a reader or a writer, so modes that combine both are refused. Append
// counts as writing, and a new Open changes the role without a Close in between.
TEST(StreamDecoratorTest, OpenAndAccessFollowTheReaderOrWriterRole)
{
    Fixture f;
    EXPECT_EQ(f.decorator.Open(kEosOpenReadWrite), kStreamBadOpenMode);
    EXPECT_EQ(f.decorator.Open(kEosOpenTruncRW), kStreamBadOpenMode);
    EXPECT_FALSE(f.decorator.IsOpen());
    EXPECT_FALSE(f.decorator.IsRandomAccess());
    ASSERT_EQ(f.decorator.Open(kEosOpenAppend), kOk);
    EXPECT_EQ(f.decorator.GetAccess(), kEosAccessWrite);
    EXPECT_EQ(f.sink->GetAccess(), kEosAccessWrite);
    EXPECT_EQ(f.decorator.SetAccess(kEosAccessReadWrite), kFailed);
    EXPECT_NE(f.decorator.SetAccess(kEosAccessRead), kOk); // no widening through the inner stream
    EXPECT_EQ(f.decorator.IsValidAccess(kEosAccessReadWrite), false);
    ASSERT_EQ(f.decorator.Open(kEosOpenRead), kOk);
    EXPECT_EQ(f.decorator.GetAccess(), kEosAccessRead);
    EXPECT_EQ(f.decorator.Clear(), Location(1207, 20));
}

} // namespace

}  // namespace ORVIA_UNITY_ID
