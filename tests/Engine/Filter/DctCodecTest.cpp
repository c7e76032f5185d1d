/*
 * Compares the JPEG decoders, ids 1 and 101, with reference decodes of generated images. Session
 * keeps a decoder open for tests that watch single calls, row lengths or the source position; the
 * others use CodecIo::Decode. Set-up already reads the image header, so bad data is reported by
 * SetParameters, while damage further on shows up in Decode.
 */
#include <gtest/gtest.h>

#include "Engine/Filter/CodecFactory.h"
#include "support/bytes/CodecIo.h"
#include "support/images/ImageSamples.h"

namespace ORVIA_UNITY_ID {

namespace {

using CodecIo::Bytes;

// The source points at the session's own copy of the data, so the object must not move while in
// use.
struct Session {
    Bytes input;
    CodecIo::MemorySource source;
    CDecoder* decoder;
    int rowLength;
    Session(int id, const Bytes& data) : input(data), decoder(CreateDecoder(id))
    {
        source.data = &input;
        decoder->SetInput(reinterpret_cast<intptr_t>(&source), CodecIo::ReadMemory);
        // Input must be connected first, because this call reads the header. It answers the row
        // length in bytes, or -1 on failure.
        rowLength = decoder->SetParameters(nullptr);
    }
    ~Session() { ReleaseDecoder(decoder); }
};

TEST(DctCodecTest, SmallRequestsComeFromTheRowBufferLargeOnesTakeWholeRows)
{
    Bytes jpeg = ImageSamples::MakeJpeg(ImageSamples::Pattern(3, 4, 3), 3, 4, 3, 90, false);
    Bytes expected = ImageSamples::DecodeJpeg(jpeg);
    ASSERT_EQ(expected.size(), 36u);
    Session s(1, jpeg);
    ASSERT_EQ(s.rowLength, 9);
    unsigned char buffer[64];
    Bytes got;
    // Rows are 9 bytes. The request for 4 leaves 5 of the first row, and the next gives just those
    // 5 although 10 were asked for. With nothing left over, 10 gives one whole row and 20 gives
    // two, 18 bytes.
    for (unsigned int request : {4u, 10u, 10u, 20u}) {
        unsigned int count = request;
        int r = s.decoder->Decode(buffer, count);
        EXPECT_EQ(r, int(count));
        got.insert(got.end(), buffer, buffer + count);
    }
    EXPECT_EQ(got.size(), 4u + 5 + 9 + 18);
    EXPECT_EQ(got, expected);
    unsigned int count = 64;
    // The rows were used up exactly, but their last call still answered 18; the end takes one more
    // call, with 0 and no bytes.
    EXPECT_EQ(s.decoder->Decode(buffer, count), 0);
    EXPECT_EQ(count, 0u);
}

TEST(DctCodecTest, MatchesLibjpegForEveryKind)
{
    struct Case {
        int width, height, components;
        bool progressive;
    } cases[] = {{64, 48, 3, false}, {33, 17, 1, false}, {50, 40, 3, true}, {20, 20, 4, false}};
    for (const Case& c : cases) {
        Bytes jpeg = ImageSamples::MakeJpeg(ImageSamples::Pattern(c.width, c.height, c.components), c.width, c.height,
                                            c.components, 85, c.progressive);
        Bytes expected = ImageSamples::DecodeJpeg(jpeg);
        for (int id : {1, 101})
            for (unsigned int request : {7u, 1000u, 100000u}) {
                auto r = CodecIo::Decode(id, jpeg, nullptr, request, 333);
                EXPECT_EQ(r.setParameters, c.width * c.components);
                EXPECT_EQ(r.bytes, expected) << c.width << " " << id << " " << request;
                EXPECT_TRUE(r.endedWithZero);
            }
    }
}

TEST(DctCodecTest, ByteAtATimeVariantNeverReadsPastTheJpeg)
{
    Bytes jpeg = ImageSamples::MakeJpeg(ImageSamples::Pattern(16, 16, 3), 16, 16, 3, 80, false);
    Bytes input = jpeg;
    // The extra bytes stand for data that follows the image in the same stream. After all 768
    // bytes of pixels are out, the source must not have moved into them.
    input.insert(input.end(), 100, 0xAA);
    Session s(101, input);
    Bytes out(16 * 16 * 3);
    unsigned int count = unsigned(out.size());
    EXPECT_EQ(s.decoder->Decode(out.data(), count), int(out.size()));
    EXPECT_LE(s.source.position, jpeg.size());
}

TEST(DctCodecTest, TruncatedJpegGivesTheRowsDecodedSoFar)
{
    Bytes jpeg = ImageSamples::MakeJpeg(ImageSamples::Pattern(64, 64, 3), 64, 64, 3, 90, false);
    Bytes expected = ImageSamples::DecodeJpeg(jpeg);
    Bytes cut(jpeg.begin(), jpeg.begin() + jpeg.size() * 2 / 3);
    auto r = CodecIo::Decode(1, cut, nullptr, 64 * 3 * 4);
    EXPECT_TRUE(r.endedWithZero);
    // A row is 192 bytes. At least 16 rows must survive the cut and match the full decode; later
    // rows only have to be whole, and rows that were lost are not filled in.
    ASSERT_GE(r.bytes.size(), size_t(64 * 3 * 16));
    EXPECT_LT(r.bytes.size(), expected.size());
    EXPECT_EQ(r.bytes.size() % (64 * 3), 0u);
    EXPECT_TRUE(std::equal(r.bytes.begin(), r.bytes.begin() + 64 * 3 * 16, expected.begin()));
}

TEST(DctCodecTest, GarbageFailsAtSetUp)
{
    Bytes jpeg = ImageSamples::MakeJpeg(ImageSamples::Pattern(8, 8, 1), 8, 8, 1, 80, false);
    for (const Bytes& bad : {Bytes{}, Bytes{0xFF, 0xD8}, Bytes(500, 0x42), Bytes(jpeg.begin(), jpeg.begin() + 20)}) {
        auto r = CodecIo::Decode(1, bad, nullptr);
        EXPECT_EQ(r.setParameters, -1);
    }
    Bytes corrupt = jpeg;
    // Starting at 2 keeps the start-of-image marker, so the damage lies behind it. Where it is
    // noticed is left open.
    for (size_t i = 2; i < corrupt.size(); i += 7)
        corrupt[i] = 0xFF;
    auto r = CodecIo::Decode(1, corrupt, nullptr);
    EXPECT_TRUE(r.setParameters == -1 || r.failed || r.endedWithZero);
}

// Junk before the start-of-image marker is skipped, by the plain decoder
// and by the one fed a byte at a time; junk with no marker still fails.
TEST(DctCodecTest, JunkBeforeTheImageStartIsSkipped)
{
    Bytes jpeg = ImageSamples::MakeJpeg(ImageSamples::Pattern(8, 8, 3), 8, 8, 3, 90, false);
    Bytes expected = ImageSamples::DecodeJpeg(jpeg);
    // The last junk ends in 0xFF right before the image's own 0xFF 0xD8, so a search that drops
    // both bytes after a mismatch would miss the marker.
    for (const Bytes& junk : {Bytes{0x0D, 0x0A}, Bytes(5000, 0x20), Bytes{0xFF, 0x00, 0xFF}}) {
        Bytes input = junk;
        input.insert(input.end(), jpeg.begin(), jpeg.end());
        for (int id : {1, 101}) {
            auto r = CodecIo::Decode(id, input, nullptr);
            EXPECT_EQ(r.bytes, expected) << id << " after " << junk.size() << " bytes";
        }
    }
    // Here every byte looks like the first half of a marker, but the second half never comes.
    EXPECT_EQ(CodecIo::Decode(1, Bytes(5000, 0xFF), nullptr).setParameters, -1);
}

TEST(DctCodecTest, DecodeAfterAFailedSetUpFails)
{
    Session s(1, Bytes(100, 0x33));
    EXPECT_EQ(s.rowLength, -1);
    unsigned char buffer[16];
    unsigned int count = 16;
    EXPECT_EQ(s.decoder->Decode(buffer, count), -1);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
