/*
 * Checks the JPEG 2000 decoder (codec 20) on images made from known samples. Component fills a
 * plane, ImageSamples::MakeJpx codes one or more of them, and the decoder must return one byte per
 * component for each pixel, interleaved, as Expected computes it. Unusable or too costly input is
 * refused by SetInput, which returns 0, and Decode then fails. Some tests use CJpxDe directly to
 * reach its byte reading calls or to look at SetInput alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Engine/Filter/CodecFactory.h"
#include "Engine/Filter/JpxCodec.h"
#include "support/bytes/CodecIo.h"
#include "support/images/ImageSamples.h"

namespace ORVIA_UNITY_ID {

namespace {

using CodecIo::Bytes;
using ImageSamples::JpxComponent;

// Makes a plane whose samples run through the range in steps of 37. For 8 bits the first values
// are 88 and 125; a signed plane is shifted down by half the range, giving -40 and -3. width and
// height are the plane's own size, while dx and dy say how many image pixels one sample spans each
// way.
JpxComponent Component(int width, int height, int precision, bool isSigned, int dx = 1, int dy = 1)
{
    JpxComponent c{width, height, precision, isSigned, dx, dy, {}};
    c.samples.resize(size_t(width) * height);
    int range = 1 << precision;
    for (int i = 0; i < width * height; ++i) {
        int v = (i * 37 + precision * 11) % range;
        c.samples[size_t(i)] = isSigned ? v - range / 2 : v;
    }
    return c;
}

// The byte the decoder should give for a sample. Signed values are first moved up by half their
// range, so -40 at 8 bits becomes 88. Deeper samples lose their low bits, as 3832 at 12 bits
// becomes 239, while shallower ones stay unscaled: a 4-bit 12 remains 12.
uint8_t Expected(const JpxComponent& c, int x, int y)
{
    int32_t v = c.samples[size_t(y) * c.width + x];
    if (c.isSigned)
        v += 1 << (c.precision - 1);
    return c.precision <= 8 ? uint8_t(v) : uint8_t(v >> (c.precision - 8));
}

TEST(JpxCodecTest, DecodesCodestreamsAndJp2Files)
{
    std::vector<JpxComponent> rgb{Component(13, 7, 8, false), Component(13, 7, 8, false), Component(13, 7, 8, false)};
    for (bool jp2 : {false, true}) {
        Bytes data = ImageSamples::MakeJpx(rgb, jp2);
        ASSERT_FALSE(data.empty());
        // A JP2 file opens with the length of its first box, whose top byte is 0; a bare
        // codestream opens with the marker FF 4F. This makes sure both kinds are really tested.
        EXPECT_EQ(data[0] == 0, jp2);
        if (!jp2) {
            EXPECT_EQ(data[0], 0xFF);
            EXPECT_EQ(data[1], 0x4F);
        }
        // 50 is no multiple of 3, so requests end in the middle of a pixel and the decoder must
        // resume at the right component.
        auto r = CodecIo::Decode(20, data, nullptr, 50);
        ASSERT_EQ(r.setInput, 1);
        ASSERT_EQ(r.bytes.size(), 13u * 7 * 3);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 13; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(r.bytes[(size_t(y) * 13 + x) * 3 + c], Expected(rgb[size_t(c)], x, y));
        EXPECT_TRUE(r.endedWithZero); // the call that hands out the last sample
    }
}

TEST(JpxCodecTest, SignedAndDeepSamples)
{
    // One plane for each path through Expected: dropping low bits, undoing the sign, and keeping a
    // shallow value.
    for (auto comp : {Component(9, 5, 12, false), Component(9, 5, 8, true), Component(9, 5, 4, false)}) {
        Bytes data = ImageSamples::MakeJpx({comp}, false);
        auto r = CodecIo::Decode(20, data, nullptr, 1000);
        ASSERT_EQ(r.bytes.size(), 45u);
        for (int i = 0; i < 45; ++i)
            EXPECT_EQ(r.bytes[size_t(i)], Expected(comp, i % 9, i / 9)) << comp.precision;
    }
}

TEST(JpxCodecTest, SubsampledComponentsAreReadThroughTheirOwnSize)
{
    // Full-size luminance and two chroma planes at half size each way.
    std::vector<JpxComponent> comps{Component(16, 10, 8, false), Component(8, 5, 8, false, 2, 2),
                                    Component(8, 5, 8, false, 2, 2)};
    Bytes data = ImageSamples::MakeJpx(comps, false);
    auto r = CodecIo::Decode(20, data, nullptr, 4096);
    ASSERT_EQ(r.setInput, 1);
    ASSERT_EQ(r.bytes.size(), 16u * 10 * 3);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 16; ++x) {
            size_t at = (size_t(y) * 16 + x) * 3;
            EXPECT_EQ(r.bytes[at], Expected(comps[0], x, y));
            // Using the image's width to index a chroma plane would read the wrong samples or run
            // past its end: pixel (15, 9) must come from sample (7, 4), the last one in the plane.
            EXPECT_EQ(r.bytes[at + 1], Expected(comps[1], x / 2, y / 2));
            EXPECT_EQ(r.bytes[at + 2], Expected(comps[2], x / 2, y / 2));
        }
}

TEST(JpxCodecTest, UndecodableInputFailsAndDecodeWritesNothing)
{
    Bytes good = ImageSamples::MakeJpx({Component(8, 8, 8, false)}, false);
    // The last input breaks off after 30 bytes, still inside the size header that follows the
    // start marker, so even a proper beginning is not enough.
    std::vector<Bytes> inputs{
        {}, {0x00}, {0x12, 0xFF, 1, 2, 3}, Bytes(300, 0x00), Bytes(300, 0x77), Bytes(good.begin(), good.begin() + 30)};
    for (const Bytes& in : inputs) {
        CDecoder* d = CreateDecoder(20);
        CodecIo::MemorySource source{&in};
        EXPECT_EQ(d->SetInput(reinterpret_cast<intptr_t>(&source), CodecIo::ReadMemory), 0);
        unsigned char buffer[16];
        std::memset(buffer, 0xEE, sizeof(buffer));
        unsigned int count = 16;
        // Decode after a refused SetInput must report the error and set count to 0, so that a
        // caller who looks at count alone takes nothing from the buffer.
        EXPECT_EQ(d->Decode(buffer, count), -1);
        EXPECT_EQ(count, 0u);
        ReleaseDecoder(d);
    }
}

TEST(JpxCodecTest, NothingIsReadPastTheImage)
{
    Bytes data = ImageSamples::MakeJpx({Component(4, 4, 8, false)}, false);
    auto r = CodecIo::Decode(20, data, nullptr, 10);
    // Sixteen samples at room for 10 take two calls; the second returns 0 along with the remaining
    // 6.
    EXPECT_EQ(r.results, (std::vector<int>{1, 0}));
    EXPECT_EQ(r.bytes.size(), 16u);

    CJpxDe jpx;
    CodecIo::MemorySource source{&data};
    ASSERT_EQ(jpx.SetInput(reinterpret_cast<intptr_t>(&source), CodecIo::ReadMemory), 1);
    // PeekByte leaves the position alone, so ReadByte returns the same byte next. Both give the
    // coded stream, and reading from it does not use up samples: Decode still delivers all 16.
    EXPECT_EQ(jpx.PeekByte(), 0xFF);
    EXPECT_EQ(jpx.ReadByte(), 0xFF);
    EXPECT_EQ(jpx.ReadByte(), 0x4F);
    unsigned char buffer[32];
    unsigned int count = 32;
    EXPECT_EQ(jpx.Decode(buffer, count), 0);
    EXPECT_EQ(count, 16u);
    // count was overwritten by the call before and has to be set to the room again.
    count = 32;
    EXPECT_EQ(jpx.Decode(buffer, count), 0);
    EXPECT_EQ(count, 0u);
}

TEST(JpxCodecTest, LayoutTablesBeyondTheirBudgetAreRefused)
{
    // Two full-width rows and 256 planes subsampled 255 times across: a
    // few hundred kilobytes of samples, but every plane needs a column table
    // as wide as the image.
    std::vector<JpxComponent> comps{Component(65536, 2, 8, false)};
    for (int c = 0; c < 256; ++c)
        comps.push_back(Component(258, 2, 8, false, 255, 1));
    Bytes data = ImageSamples::MakeJpx(comps, false);
    // An empty stream would be refused as well, so the test first makes sure that the image was
    // really coded.
    ASSERT_FALSE(data.empty());
    CJpxDe jpx;
    CodecIo::MemorySource source{&data};
    EXPECT_EQ(jpx.SetInput(reinterpret_cast<intptr_t>(&source), CodecIo::ReadMemory), 0);
}

TEST(JpxCodecTest, AHeaderOfTensOfThousandsOfTilesIsRefusedBeforeDecoding)
{
    // 157 bytes: an image 327,686 samples wide in tiles of 6x6, 54,615
    // tiles the library would set up one by one (hundreds of megabytes and
    // seconds) for a picture with no coded data.
    const std::string hex = "ff4fff51002f0000000500060000000600000000000000000000000600000006"
                            "00000000000000000003070101070202070202ff52000c000000010001040400"
                            "01ff5c00074040484850ff640025000143726561746564206279204f70656e4a"
                            "5045472076657273696f6e20322e352e30ff90000a0000000000290001ff93cf"
                            "b41c08ec986192120fcfb41001d78943cfb41001d78943808080ffd9";
    Bytes data;
    // Two hex digits make one byte, so "ff" becomes 255.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        data.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    CJpxDe jpx;
    CodecIo::MemorySource source{&data};
    // The tile count follows from the header alone, 327,686 / 6 rounded up, so the refusal can
    // come before any tile is set up.
    EXPECT_EQ(jpx.SetInput(reinterpret_cast<intptr_t>(&source), CodecIo::ReadMemory), 0);

    // A grid of a few tiles still decodes.
    Bytes small = ImageSamples::MakeJpx({Component(8, 8, 8, false)}, false);
    auto r = CodecIo::Decode(20, small, nullptr, 64);
    EXPECT_EQ(r.bytes.size(), 64u);
}

} // namespace

} // namespace ORVIA_UNITY_ID
