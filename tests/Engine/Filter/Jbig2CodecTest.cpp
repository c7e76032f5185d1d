/*
 * Checks the JBIG2 decoder (codec 15) on streams put together by the test builders, and the route
 * of decoder messages for it and for codec 20. Bilevel rows are coded with Mmr, wrapped in page
 * and region segments and decoded; the result must be the rows with their bits inverted. A record
 * for SetParameters, when given, carries shared segments that are read before the page. Damaged
 * pages end with 0 and little or no output instead of an error code. The log test swaps the
 * engine-wide log handler, so it has to put it back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Engine/Base/EngineLog.h"
#include "Engine/Filter/CodecFactory.h"
#include "Engine/Filter/FaxCodec.h"
#include "support/bytes/CodecIo.h"
#include "support/common/StderrCapture.h"
#include "support/images/BilevelImage.h"
#include "support/images/Jbig2Builder.h"

namespace ORVIA_UNITY_ID {

namespace {

using CodecIo::Bytes;

using Jbig2Builder::Mmr;

// Builds the parameter record: an int length in the machine's own byte order, followed directly by
// that many bytes of segments.
Bytes GlobalsRecord(const Bytes& globals)
{
    Bytes record(sizeof(int) + globals.size());
    int length = int(globals.size());
    std::memcpy(record.data(), &length, sizeof(int));
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!globals.empty())
        std::memcpy(record.data() + sizeof(int), globals.data(), globals.size());
    return record;
}

TEST(Jbig2CodecTest, SmallPageComesOutInvertedRowByStride)
{
    // Width 10, height 2: stride 2 bytes.
    Bytes rows{0xC0, 0x40, 0x00, 0x80};
    Bytes stream = Jbig2Builder::PageWithMmrRegion(10, 2, Mmr(rows, 10));
    auto r = CodecIo::Decode(15, stream, nullptr, 3);
    EXPECT_EQ(r.setParameters, 0);
    // Inversion covers whole bytes, padding included: the second byte 0x40 holds two pixels and
    // six unused bits and becomes 0xBF.
    EXPECT_EQ(r.bytes, (Bytes{0x3F, 0xBF, 0xFF, 0x7F}));
    // These results are states and not byte counts: 1 means more follows, 0 that the page is
    // finished.
    EXPECT_EQ(r.results, (std::vector<int>{1, 0}));

    CDecoder* d = CreateDecoder(15);
    CodecIo::MemorySource source{&stream};
    d->SetInput(reinterpret_cast<intptr_t>(&source), CodecIo::ReadMemory);
    d->SetParameters(nullptr);
    unsigned char buffer[8];
    // Exactly the size of the page, so this one call empties it and already returns 0. A further
    // call must be harmless and deliver nothing.
    unsigned int count = 4;
    EXPECT_EQ(d->Decode(buffer, count), 0);
    count = 8;
    EXPECT_EQ(d->Decode(buffer, count), 0); // its contexts are gone
    EXPECT_EQ(count, 0u);
    ReleaseDecoder(d);
}

TEST(Jbig2CodecTest, LargerPageMatchesItsBitmap)
{
    const int width = 301, height = 57;
    Bytes rows = BilevelImage::MakePage(width, height, 9);
    // 301 pixels take 38 bytes with 3 bits of padding, 2166 bytes for the page, so room for 1000
    // needs at least three calls.
    auto r = CodecIo::Decode(15, Jbig2Builder::PageWithMmrRegion(width, height, Mmr(rows, width)), nullptr, 1000);
    EXPECT_EQ(r.bytes, BilevelImage::Inverted(rows));
    EXPECT_TRUE(r.endedWithZero);
}

TEST(Jbig2CodecTest, GlobalsStreamIsFedFirst)
{
    // Globals holding an optional extension segment (number 0); the page's
    // segments continue the numbering.
    const int width = 40, height = 6;
    Bytes rows = BilevelImage::MakePage(width, height, 4);
    // The final 1 is the first segment number, leaving 0 for the extension in the globals.
    Bytes page = Jbig2Builder::PageWithMmrRegion(width, height, Mmr(rows, width), 1);
    Bytes extension = Jbig2Builder::Segment(0, 62, {0x20, 0x00, 0x00, 0x00, 'h', 'i', 0, 0});
    Bytes record = GlobalsRecord(extension);
    auto r = CodecIo::Decode(15, page, record.data(), 100);
    EXPECT_EQ(r.bytes, BilevelImage::Inverted(rows));
    EXPECT_TRUE(r.endedWithZero);

    // A length of 0 is a valid record. The page decodes without globals although its numbering
    // starts at 1.
    Bytes empty = GlobalsRecord({});
    EXPECT_EQ(CodecIo::Decode(15, page, empty.data(), 100).bytes, BilevelImage::Inverted(rows));

    // Globals that are no segments at all must not make the decoder hang or fail hard; the data
    // simply has to end.
    Bytes junk = GlobalsRecord(Bytes(30, 0x11));
    EXPECT_TRUE(CodecIo::Decode(15, page, junk.data(), 100).endedWithZero);
}

TEST(Jbig2CodecTest, HostileStreamsGiveNoPage)
{
    Bytes rows(2 * 5, 0x5A);
    Bytes good = Jbig2Builder::PageWithMmrRegion(16, 5, Mmr(rows, 16));
    // No data, no valid header, a stream cut inside the page information (11 header bytes plus 9
    // of its 19), and a page whose stated size is far beyond any memory.
    std::vector<Bytes> inputs{{},
                              Bytes(100, 0xFF),
                              Bytes(good.begin(), good.begin() + 20),
                              Jbig2Builder::Segment(0, 48, Jbig2Builder::PageInformation(0x7FFFFFFF, 0x7FFFFFFF))};
    Bytes lying = good;
    // The page segment takes 11 + 19 bytes, and the length field of the next segment starts 7
    // bytes into its header. Setting its top byte claims at least 0xFF000000 bytes, over 4
    // billion.
    lying[11 + 19 + 7] = 0xFF; // region data length far beyond the stream
    inputs.push_back(lying);
    for (const Bytes& in : inputs) {
        auto r = CodecIo::Decode(15, in, nullptr, 4096, 0xFFFFFFFFu, 2000);
        EXPECT_TRUE(r.endedWithZero);
        EXPECT_LE(r.bytes.size(), size_t(64) << 20);
    }
    // A page 64 pixels wide and 100 million rows high: 805 MB to clear for
    // a header of 19 bytes. Refused, not cleared.
    auto tall = CodecIo::Decode(15, Jbig2Builder::Segment(0, 48, Jbig2Builder::PageInformation(64, 0x06000010)),
                                nullptr, 4096, 0xFFFFFFFFu, 2000);
    EXPECT_TRUE(tall.endedWithZero);
    EXPECT_TRUE(tall.bytes.empty());
    // A length below zero is caught by SetParameters, before the good stream is touched.
    int negative = -4;
    EXPECT_EQ(CodecIo::Decode(15, good, &negative).setParameters, -1);
}

// What the image decoders say of a damaged stream goes to the engine's log,
// none of it straight to the terminal; the stream fails by its code alone.
TEST(Jbig2CodecTest, DecoderMessagesGoToTheEngineLog)
{
    // Static because the handler below captures nothing and can reach just objects with static
    // storage.
    static std::vector<std::string> lines;
    lines.clear();
    const struct {
        int codec;
        Bytes input;
        const char* prefix;
    } cases[] = {{15, Bytes(100, 0xFF), "jbig2: "}, {20, Bytes(300, 0x77), "openjpeg "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codec);
        lines.clear();
        // Set before the capture starts, so that whatever the decoder says has a place to go and
        // an empty terminal means something.
        SetEngineLogHandler([](EEngineLogLevel, std::string_view line) { lines.emplace_back(line); });
        std::string terminal;
        {
            const CStderrCapture capture;
            CodecIo::Decode(c.codec, c.input, nullptr, 4096, 0xFFFFFFFFu, 2000);
            terminal = capture.Text();
        }
        // Taken out before the checks: ASSERT_FALSE can leave the test early and would otherwise
        // leave the handler in place for later tests.
        SetEngineLogHandler(nullptr);
        EXPECT_EQ(terminal, "");
        ASSERT_FALSE(lines.empty());
        for (const std::string& line : lines) {
            // rfind with position 0 matches at the start alone, so this asks whether the line
            // begins with the prefix.
            EXPECT_EQ(line.rfind(c.prefix, 0), 0u) << line;
            EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        }
        // Without a program's handler the information stays off the terminal.
        const CStderrCapture quiet;
        CodecIo::Decode(c.codec, c.input, nullptr, 4096, 0xFFFFFFFFu, 2000);
        EXPECT_EQ(quiet.Text(), "");
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
