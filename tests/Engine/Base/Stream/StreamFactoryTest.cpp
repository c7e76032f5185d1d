/*
 * Checks CreateStream by its status, by what it does to the output pointer and by who owns the
 * inner stream afterwards. The first two tests pass wrong arguments and wrong records, and the
 * output pointer must keep its value. The third passes an inner stream into creations that fail
 * and expects it to be destroyed. The last one builds usable streams and reads through them.
 */
#include "Engine/Base/Stream/StreamFactory.h"

#include <gtest/gtest.h>

#include <memory>

#include "Engine/Base/EngineResult.h"
#include "support/bytes/StreamFixtures.h"

namespace ORVIA_UNITY_ID {

using namespace EngineResult;

namespace {

// A value that is neither null nor a real stream, so that an output set to null on failure is
// noticed too. It is only compared, never dereferenced.
IEosStream* const kUntouched = reinterpret_cast<IEosStream*>(0x1);

TEST(StreamFactoryTest, RefusesWhatItCannotTakeAndKeepsNothing)
{
    unsigned char buffer[8] = {};
    const EosMemoryStreamParam memory = {buffer, 8, 0};
    struct Case {
        int type;
        const void* record;
        int expected;
    };
    // The first three cases pass a valid memory record, so only the type number can be the reason
    // for the refusal. The others pass a known type without a record. The growable memory stream
    // is not listed, because it needs none.
    const Case cases[] = {{0, &memory, kInvalidArgument},
                          {8, &memory, kInvalidArgument},
                          {-1, &memory, kInvalidArgument},
                          {kEosStreamFile, nullptr, kInvalidArgument},
                          {kEosStreamMemory, nullptr, kInvalidArgument},
                          {kEosStreamSXC, nullptr, kInvalidArgument},
                          {kEosStreamDeflate, nullptr, kInvalidArgument},
                          {kEosStreamODM, nullptr, kInvalidArgument},
                          {kEosStreamSubStream, nullptr, kInvalidArgument}};
    for (const auto& c : cases) {
        IEosStream* out = kUntouched;
        EXPECT_EQ(CreateStream(&out, c.type, c.record, 0), c.expected) << c.type;
        EXPECT_EQ(out, kUntouched);
    }
    EXPECT_EQ(CreateStream(nullptr, kEosStreamDynamicMemory, nullptr, 0), kInvalidArgument);
}

// Here a record is present but its content is unusable, such as a length of 9 in a buffer of 8.
// The status is then kStreamTypeNotSupported and not kInvalidArgument.
TEST(StreamFactoryTest, RecordsTheKindRefuses)
{
    unsigned char buffer[8] = {};
    const EosMemoryStreamParam tooLong = {buffer, 8, 9};
    const EosMemoryStreamParam noBuffer = {nullptr, 8, 0};
    const EosDeflateStreamParam noInner = {nullptr, 0};
    const EosSubStreamParam noWindowInner = {nullptr, 0, 0};
    struct Case {
        int type;
        const void* record;
    };
    const Case cases[] = {{kEosStreamMemory, &tooLong},
                          {kEosStreamMemory, &noBuffer},
                          {kEosStreamDeflate, &noInner},
                          {kEosStreamSubStream, &noWindowInner}};
    for (const auto& c : cases) {
        IEosStream* out = kUntouched;
        EXPECT_EQ(CreateStream(&out, c.type, c.record, 0), kStreamTypeNotSupported) << c.type;
        EXPECT_EQ(out, kUntouched);
    }
}

// Whatever happens, the inner stream of a record belongs to the factory once
// the record was accepted.
TEST(StreamFactoryTest, InnerStreamIsReleasedWhenNoStreamComesOfIt)
{
    struct Case {
        const char* name;
        int type;
        int mode;
        int expected;
    };
    const Case cases[] = {
        {"window with a negative offset", kEosStreamSubStream, 0, kStreamTypeNotSupported},
        {"window opened for writing", kEosStreamSubStream, kEosOpenWrite, kStreamBadOpenMode},
        {"deflate opened read-write", kEosStreamDeflate, kEosOpenReadWrite, kStreamBadOpenMode},
        {"SXC not built here", kEosStreamSXC, 0, Location(1208, 109)},
        {"part cipher without a key", kEosStreamODM, 0, kStreamTypeNotSupported},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool destroyed = false;
        // The test never deletes this stream itself. The flag is its only evidence that the
        // factory did.
        IEosStream* inner = new CDestroyFlagStream(&destroyed);
        // With mode 0 the offset is -1 and the window itself is refused. With a mode the offset is
        // valid, so the failure comes from opening instead.
        const EosSubStreamParam window = {inner, c.mode == 0 ? -1 : 0, 0};
        const EosDeflateStreamParam deflate = {inner, 1};
        const EosSXCStreamParam sxc = {inner, L"schema.bsg", L""};
        const EosODMStreamParam odm = {inner, nullptr, 0, L"aes128ctr", 0};
        // All four records name the same inner stream, but only the one that fits the type is
        // handed over, so ownership passes once.
        const void* record = c.type == kEosStreamSubStream ? static_cast<const void*>(&window)
                             : c.type == kEosStreamDeflate ? static_cast<const void*>(&deflate)
                             : c.type == kEosStreamSXC     ? static_cast<const void*>(&sxc)
                                                           : static_cast<const void*>(&odm);
        IEosStream* out = kUntouched;
        EXPECT_EQ(CreateStream(&out, c.type, record, c.mode), c.expected);
        EXPECT_EQ(out, kUntouched);
        EXPECT_TRUE(destroyed);
    }
}

// Each result goes into its own unique_ptr before out is used for the next stream. The byte buffer
// behind the memory stream is declared earlier and so outlives it.
TEST(StreamFactoryTest, BuildsAndOpensEachKind)
{
    const Bytes text = SampleText(500);
    Bytes buffer = text;
    const EosMemoryStreamParam memory = {buffer.data(), static_cast<int64_t>(buffer.size()),
                                         static_cast<int64_t>(buffer.size())};
    IEosStream* out = nullptr;
    ASSERT_EQ(CreateStream(&out, kEosStreamMemory, &memory, kEosOpenRead), kOk);
    std::unique_ptr<IEosStream> fromMemory(out);
    EXPECT_EQ(ReadAll(fromMemory.get()), text);

    ASSERT_EQ(CreateStream(&out, kEosStreamDynamicMemory, nullptr, kEosOpenTruncRW), kOk);
    std::unique_ptr<IEosStream> growable(out);
    EXPECT_EQ(growable->GetAccess(), kEosAccessReadWrite);

    // Mode 0 creates the stream without opening it.
    ASSERT_EQ(CreateStream(&out, kEosStreamDynamicMemory, nullptr, 0), kOk);
    std::unique_ptr<IEosStream> closed(out);
    EXPECT_FALSE(closed->IsOpen());

    const EosDeflateStreamParam deflate = {MakeGrowable(ZlibDeflate(text, true), kEosOpenRead), 1};
    ASSERT_EQ(CreateStream(&out, kEosStreamDeflate, &deflate, kEosOpenRead), kOk);
    std::unique_ptr<IEosStream> inflating(out);
    EXPECT_EQ(inflating->GetType(), kEosStreamDeflate);
    EXPECT_EQ(ReadAll(inflating.get()), text);

    // Offset 100 and length 50 show the bytes 100 to 149 of the text.
    const EosSubStreamParam window = {MakeGrowable(text, kEosOpenRead), 100, 50};
    ASSERT_EQ(CreateStream(&out, kEosStreamSubStream, &window, kEosOpenRead), kOk);
    std::unique_ptr<IEosStream> part(out);
    EXPECT_EQ(ReadAll(part.get()), Bytes(text.begin() + 100, text.begin() + 150));
}

} // namespace

}  // namespace ORVIA_UNITY_ID
