/*
 * Checks the stream that lifts the data of an inline image out of a content stream. It reads its
 * source byte by byte until it meets an EI that stands between white space, and it leaves the
 * source just behind that EI for the content parser. ReadImage runs one content through this and
 * returns both the image data and what the source still holds, so a test sees at once whether too
 * little or too much was taken. Mode 1, the initial one, looks for the EI; mode 0 hands the bytes
 * through.
 */
#include "Engine/PDF/Parser/InlineImageStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/pdf/PdfWindow.h"

namespace ORVIA_UNITY_ID {

namespace {

struct Scan {
    std::string data;
    std::string rest; // what the content stream reads after the image
};

// The image data read in pieces of `piece` bytes, and the source's rest.
Scan ReadImage(const std::string& content, int32_t piece)
{
    PdfWindow source(content);
    auto* image = new CDPKInlineImageStream(nullptr, source.Get(), CDPKValue::Null());
    image->AddRef();
    EXPECT_EQ(image->GetMode(), 1);
    Scan scan;
    // The buffer has one byte more than a piece. Its 0xEE is checked after each Read, so a write
    // past the size asked for shows.
    std::vector<uint8_t> buffer(size_t(piece) + 1, 0xEE);
    // The bound keeps a stream that never ends from hanging the test.
    for (int guard = 0; guard < 10000; ++guard) {
        int32_t count = -1;
        int result = image->Read(buffer.data(), piece, &count);
        // Any byte at all makes the answer 1, even when fewer came than were asked for.
        EXPECT_EQ(result, count > 0 ? 1 : 0);
        EXPECT_EQ(buffer[size_t(piece)], 0xEE);
        if (count <= 0)
            break;
        scan.data.append(buffer.begin(), buffer.begin() + count);
    }
    EXPECT_EQ(image->NextByte(), -1);
    image->Release();
    for (int c; (c = source->NextByte()) != -1;)
        scan.rest.push_back(char(c));
    return scan;
}

TEST(InlineImageStreamTest, DataEndsAtAnEIBetweenWhiteSpace)
{
    struct Case {
        const char* name;
        std::string content;
        std::string data;
        std::string rest;
    };
    // White space before EI belongs to the data, while that after it stays with the source. The
    // start of the data counts as white space before and the end of the source as white space
    // after. Contents with a NUL inside carry a length, as the literal alone would stop there.
    const Case cases[] = {
        {"plain", "\x01\x02 EI Q", "\x01\x02 ", " Q"},
        {"at the start", "EI\nQ", "", "\nQ"},
        {"at the end of the source", "ab\nEI", "ab\n", ""},
        {"no EI", "abc", "abc", ""},
        {"EI inside data", "xEIy EI ", "xEIy ", " "},
        {"EI without space after", "a EIb EI\r", "a EIb ", "\r"},
        {"E before the end", "a E", "a E", ""},
        {"E E I", "a EEI EI\t", "a EEI ", "\t"},
        {"space E space", "a E EI\n", "a E ", "\n"},
        {"NUL and FF are white space", std::string("\0EI\f", 4), std::string("\0", 1), "\f"},
        {"binary",
         std::string("\xFF\x00\xFF"
                     "EI\x00 EI\n",
                     10),
         std::string("\xFF\x00\xFF"
                     "EI\x00 ",
                     7),
         "\n"},
        {"high bytes", "\xFF\xFE EI ", "\xFF\xFE ", " "},
    };
    for (const Case& c : cases) {
        for (int32_t piece : {1, 2, 3, 64}) {
            Scan scan = ReadImage(c.content, piece);
            EXPECT_EQ(scan.data, c.data) << c.name << " in pieces of " << piece;
            EXPECT_EQ(scan.rest, c.rest) << c.name << " in pieces of " << piece;
        }
    }
}

TEST(InlineImageStreamTest, CompressedDataHoldingEIIsNotCutShort)
{
    // "EI" in the middle of compressed bytes, then the real end.
    std::string data("x\x9c\x01"
                     "EI"
                     "\x07\x08\nEI"
                     "\x45\x49",
                     12);
    Scan scan = ReadImage(data + "\nEI Q", 5);
    EXPECT_EQ(scan.data, data + "\n");
    EXPECT_EQ(scan.rest, " Q");
}

TEST(InlineImageStreamTest, NextByteGivesEveryByteValue)
{
    // The seventh byte is the literal's own closing NUL, which serves as the white space after EI.
    PdfWindow source(std::string("\xFF\x00\x7F EI", 7));
    CDPKInlineImageStream image(nullptr, source.Get(), CDPKValue::Null());
    EXPECT_EQ(image.NextByte(), 255);
    EXPECT_EQ(image.NextByteSmall(), 0);
    image.SkipByte();
    EXPECT_EQ(image.NextByte(), ' ');
    EXPECT_EQ(image.NextByte(), -1);
    EXPECT_EQ(image.NextByte(), -1);
    uint8_t byte = 0;
    int32_t count = -1;
    EXPECT_EQ(image.Read(&byte, 1, &count), 0);
    EXPECT_EQ(count, 0);
}

TEST(InlineImageStreamTest, ModeZeroPassesThrough)
{
    PdfWindow source(std::string("ab EI cd"));
    CDPKInlineImageStream image(nullptr, source.Get(), CDPKValue::Null());
    image.SetMode(0);
    EXPECT_EQ(image.NextByte(), 'a');
    char buffer[8] = {};
    int32_t count = 0;
    EXPECT_EQ(image.Read(buffer, 5, &count), 1);
    // In mode 0 the EI comes through like other bytes, and both streams stand at the same
    // position.
    EXPECT_EQ(std::string(buffer, size_t(count)), "b EI ");
    EXPECT_EQ(image.Tell(), source->Tell());
}

TEST(InlineImageStreamTest, FixedAnswers)
{
    PdfWindow source(std::string("abc"));
    CDPKInlineImageStream image(nullptr, source.Get(), CDPKValue::Null());
    EXPECT_EQ(image.GetStreamType(), kDPKStreamInlineImage);
    EXPECT_EQ(image.GetBaseStream(), &image);
    EXPECT_EQ(image.OpenWindow(0, 10, CDPKValue::Null()), nullptr);
    EXPECT_EQ(image.GetStart(), 0);
    EXPECT_EQ(image.GetLength(), 0);
    // The end shows only in a read: AtEnd says no, and PeekByte says -1 although a byte is
    // waiting.
    EXPECT_FALSE(image.AtEnd());
    EXPECT_FALSE(image.FillBuffer());
    EXPECT_FALSE(image.FillSmall());
    EXPECT_EQ(image.PeekByte(), -1);
    image.Seek(2);
    image.Reset();
    image.MoveStart(5);
    // Still the first byte, so Seek, Reset and MoveStart above have moved nothing.
    EXPECT_EQ(image.NextByte(), 'a');
    EXPECT_EQ(image.Read(nullptr, 4, nullptr), 0);

    EXPECT_TRUE(image.GetDict().IsNull());

    CDPKInlineImageStream orphan(nullptr, nullptr, CDPKValue::Null());
    EXPECT_EQ(orphan.NextByte(), -1);
    EXPECT_EQ(orphan.Tell(), 0);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
