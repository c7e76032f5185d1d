// Decode stages over stream bodies in a memory file: each codec stage
// against its encoder, the row predictors (PNG tags, TIFF samples of every
// size, short rows, refused shapes), EarlyChange, image stages against their
// codecs, JBIG2 globals, and the end of the data after errors.
#include "Engine/PDF/Filter/DecodeStages.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <zlib.h>

#include "Engine/Filter/CodecFactory.h"
#include "Engine/Filter/Predictor.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "support/bytes/CodecIo.h"
#include "support/images/BilevelImage.h"
#include "support/images/ImageSamples.h"
#include "support/images/Jbig2Builder.h"
#include "support/pdf/PdfStreamFile.h"

namespace ORVIA_UNITY_ID {

namespace {

using Bytes = std::vector<uint8_t>;
using DictMaker = std::function<CDPKValue(CPdfDocumentDouble&)>;

// Builds repeatable, compressible data shaped like page content from a fixed start value. Two
// calls with the same length agree and a shorter result is a prefix of a longer one, which tests
// rely on when they call it again for the expected bytes.
Bytes Text(size_t length)
{
    static const char* words[] = {"BT ", "/F1 12 Tf ", "72 712 Td ", "(Hello, world) Tj ", "ET\n", "q 1 0 0 1 0 0 cm "};
    Bytes out;
    uint32_t x = 99;
    while (out.size() < length) {
        // The picks below use bits 9 and up of x, since the lowest bits of such a generator repeat
        // after a few steps.
        x = x * 1103515245 + 12345;
        const char* w = words[(x >> 16) % 6];
        out.insert(out.end(), w, w + std::char_traits<char>::length(w));
        if ((x >> 9) % 7 == 0)
            out.push_back(uint8_t(x >> 24));
    }
    out.resize(length);
    return out;
}

Bytes Noise(size_t length, uint32_t seed)
{
    Bytes out(length);
    for (auto& b : out) {
        seed = seed * 1664525 + 1013904223;
        b = uint8_t(seed >> 24);
    }
    return out;
}

Bytes Deflate(const Bytes& in) { return CodecIo::Encode(4, in, nullptr).bytes; }

// One stream of its own document: body, dictionary, decoded chain.
struct OneStream {
    OneStream(const Bytes& body, const DictMaker& dict) : file(doc)
    {
        size_t index = file.Add(body);
        stream = file.Stream(index, dict(doc), 7, 0);
        decoded = static_cast<CDPKStream*>(stream.GetObject())->OpenDecoded();
    }
    ~OneStream()
    {
        if (decoded != nullptr)
            decoded->Release();
    }
    // One open stream is read several times, and the tests expect each call to start at the first
    // byte again. A piece of 0 means byte by byte.
    Bytes Read(int32_t piece = 4096) { return ReadDecoded(decoded, piece); }

    // Declaration order matters: file is constructed from doc, so doc comes first. On the way out
    // the destructor body releases decoded before stream, file and doc are destroyed, in that
    // order.
    CPdfDocumentDouble doc;
    PdfStreamFile file;
    CDPKValue stream;
    CDPKByteStream* decoded = nullptr;
};

// Returns a maker instead of a dictionary because the values have to come from the document that
// OneStream creates later. The default nullptr gives an empty function, which tests false, and
// then no DecodeParms entry is set.
DictMaker Filter(const char* name, const DictMaker& parms = nullptr)
{
    // Captures by copy, as the maker outlives this call. Only the pointer name is copied, not its
    // characters, so callers have to pass text that lives on, such as a literal.
    return [=](CPdfDocumentDouble& d) {
        CDPKValue dict = d.Dict({{"Filter", d.NameValue(name)}});
        if (parms)
            dict.GetDict()->Set(DPKNames::DecodeParms, parms(d));
        return dict;
    };
}

DictMaker Parms(int predictor, int columns, int colors, int bits)
{
    return [=](CPdfDocumentDouble& d) {
        return d.Dict({{"Predictor", PdfInteger(predictor)},
                       {"Columns", PdfInteger(columns)},
                       {"Colors", PdfInteger(colors)},
                       {"BitsPerComponent", PdfInteger(bits)}});
    };
}

// Every way of reading gives the same bytes.
void ExpectAllReads(OneStream& s, const Bytes& expected, const std::string& label)
{
    EXPECT_EQ(s.Read(4096), expected) << label;
    EXPECT_EQ(s.Read(0), expected) << label << " byte by byte";
    EXPECT_EQ(s.Read(3), expected) << label << " in threes";
    EXPECT_TRUE(s.decoded->AtEnd()) << label;
}

TEST(DecodeStagesTest, CodecStagesDecodeWhatTheirEncodersMade)
{
    // The encoder number goes to CodecIo::Encode, and type is what the opened stage must report. A
    // filter's full name and its short form share both.
    struct Case {
        const char* filter;
        int encoder;
        int type;
    };
    const Case cases[] = {
        {"ASCIIHexDecode", 12, kDPKStreamASCII},
        {"AHx", 12, kDPKStreamASCII},
        {"ASCII85Decode", 10, kDPKStreamASCII},
        {"A85", 10, kDPKStreamASCII},
        {"LZWDecode", 6, kDPKStreamLZW},
        {"LZW", 6, kDPKStreamLZW},
        {"FlateDecode", 4, kDPKStreamFlate},
        {"Fl", 4, kDPKStreamFlate},
        {"RunLengthDecode", 8, kDPKStreamRunLength},
        {"RL", 8, kDPKStreamRunLength},
    };
    // Several decoded blocks of 64 KiB.
    const Bytes plain = Text(200000);
    // 200000 bytes fill three blocks of 65536 and 3392 bytes of a fourth, so each codec must go on
    // after a full block and end on a partial one.
    for (const Case& c : cases) {
        OneStream s(CodecIo::Encode(c.encoder, plain, nullptr).bytes, Filter(c.filter));
        ASSERT_NE(s.decoded, nullptr) << c.filter;
        EXPECT_EQ(s.decoded->GetStreamType(), c.type) << c.filter;
        ExpectAllReads(s, plain, c.filter);
    }
}

TEST(DecodeStagesTest, PredictorRows)
{
    struct Case {
        const char* label;
        int predictor, columns, colors, bits;
        // Deflated as it stands, so for the PNG predictors it includes the tag byte of each row,
        // which expected leaves out.
        Bytes raw; // decoded bytes before prediction
        Bytes expected;
    };
    // In the Average case, left 0 and up 10 give 5, plus 4 is 9; then left 9 and up 20 give 14,
    // plus 6 is 20. In the short PNG row only two bytes arrive: 1 + 1 and 2 + 1 give 2 and 3, and
    // the missing 3 and 4 stay from the row above. In the short TIFF row 5 arrives alone, and the
    // kept 2 and 3 are not summed again, which would give 7 and 10.
    const Case cases[] = {
        {"Up", 12, 4, 1, 8, {2, 1, 1, 1, 1, 2, 1, 1, 1, 1}, {1, 1, 1, 1, 2, 2, 2, 2}},
        {"Sub adds the byte a pixel back", 11, 2, 3, 8, {1, 10, 20, 30, 1, 2, 3}, {10, 20, 30, 11, 22, 33}},
        {"Average", 13, 2, 1, 8, {0, 10, 20, 3, 4, 6}, {10, 20, 9, 20}},
        // Second row: left 10, up 20, upper-left 15 picks upper-left.
        {"Paeth upper-left", 14, 2, 1, 8, {0, 15, 20, 4, 251, 1}, {15, 20, 10, 16}},
        // left 10, up 11, upper-left 10 picks up.
        {"Paeth up", 14, 2, 1, 8, {0, 10, 11, 4, 0, 1}, {10, 11, 10, 12}},
        // left, up and upper-left all 10 picks left.
        {"Paeth left", 14, 2, 1, 8, {0, 10, 10, 4, 0, 1}, {10, 10, 10, 11}},
        {"the tag decides, not the value", 10, 2, 1, 8, {0, 5, 6, 2, 1, 1}, {5, 6, 6, 7}},
        {"a tag above 4 is None", 15, 2, 1, 8, {7, 5, 6, 9, 1, 1}, {5, 6, 1, 1}},
        {"short last row keeps the previous row", 12, 4, 1, 8, {0, 1, 2, 3, 4, 2, 1, 1}, {1, 2, 3, 4, 2, 3, 3, 4}},
        {"a tag alone repeats the previous row", 12, 2, 1, 8, {0, 1, 2, 2}, {1, 2, 1, 2}},
        {"TIFF adds the byte colors back", 2, 2, 3, 8, {1, 2, 3, 1, 1, 1}, {1, 2, 3, 2, 3, 4}},
        {"TIFF 16-bit samples wrap", 2, 3, 1, 16, {0, 1, 0, 2, 0xFF, 0xFF}, {0, 1, 0, 3, 0, 2}},
        {"TIFF 4-bit samples wrap", 2, 3, 1, 4, {0x1F, 0x20}, {0x10, 0x20}},
        {"TIFF short row", 2, 3, 1, 8, {1, 1, 1, 5}, {1, 2, 3, 5, 2, 3}},
        {"other values cut rows only", 5, 2, 1, 8, {1, 2, 3}, {1, 2, 3, 2}},
        {"16-bit PNG pixels are two bytes", 11, 2, 1, 16, {1, 1, 2, 1, 1}, {1, 2, 2, 3}},
    };
    for (const Case& c : cases) {
        OneStream s(Deflate(c.raw), Filter("FlateDecode", Parms(c.predictor, c.columns, c.colors, c.bits)));
        ASSERT_NE(s.decoded, nullptr) << c.label;
        ExpectAllReads(s, c.expected, c.label);
        // After the last row the stage has to report -1 and not serve the row kept for prediction
        // again.
        EXPECT_EQ(s.decoded->NextByte(), -1) << c.label;
    }
}

// Sample-by-sample TIFF differencing of packed rows, written without the
// engine's row functions.
Bytes ReferenceTiffDifference(const Bytes& rows, int rowBytes, int columns, int colors, int bits)
{
    Bytes out = rows;
    const int samples = columns * colors;
    // Reads sample i, with the first sample in the high bits. This works for 1, 2 and 4 bits,
    // where no sample crosses a byte. With bits 2 and i 5 the bit offset is 10, so it is byte 1
    // shifted right by 8 - 2 - 2 = 4.
    auto get = [&](const Bytes& b, size_t row, int i) {
        size_t bit = size_t(i) * size_t(bits);
        return (b[row * size_t(rowBytes) + bit / 8] >> (8 - bits - int(bit % 8))) & ((1 << bits) - 1);
    };
    for (size_t row = 0; row * size_t(rowBytes) < rows.size(); ++row) {
        // Starts at colors because the first pixel of a row has no left neighbour and is stored
        // unchanged.
        for (int i = colors; i < samples; ++i) {
            // Both samples come from rows, not from out, where the left one may already be
            // replaced by its difference. The mask wraps negative results: with 2 bits, 1 - 3 = -2
            // becomes 2.
            int d = (get(rows, row, i) - get(rows, row, i - colors)) & ((1 << bits) - 1);
            size_t bit = size_t(i) * size_t(bits);
            int shift = 8 - bits - int(bit % 8);
            uint8_t& byte = out[row * size_t(rowBytes) + bit / 8];
            byte = uint8_t((byte & ~(((1 << bits) - 1) << shift)) | (d << shift));
        }
    }
    return out;
}

// The stage is fed the reference differences, and Predictor::TiffApply is compared with them
// separately, so an error shared by the engine's two directions would still show.
TEST(DecodeStagesTest, TiffPredictorOnPackedSamples)
{
    for (int bits : {1, 2, 4}) {
        for (int colors = 1; colors <= 4; ++colors) {
            const int columns = 13;
            const int rowBytes = (columns * colors * bits + 7) / 8;
            Bytes rows = Noise(size_t(rowBytes) * 6, uint32_t(bits * 10 + colors));
            // Padding bits of each row stay zero, as an encoder leaves them.
            const int used = columns * colors * bits % 8;
            // With one color of 1 bit, 13 samples take 2 bytes and used is 5, so the mask is 0xF8
            // and clears the last 3 bits.
            if (used != 0) {
                for (size_t r = 0; r < 6; ++r)
                    rows[r * size_t(rowBytes) + size_t(rowBytes) - 1] &= uint8_t(0xFF << (8 - used));
            }
            Bytes differenced = ReferenceTiffDifference(rows, rowBytes, columns, colors, bits);
            Bytes applied = rows;
            for (size_t r = 0; r < 6; ++r)
                Predictor::TiffApply(applied.data() + r * size_t(rowBytes), size_t(rowBytes), colors, bits,
                                     size_t(columns * colors));
            const std::string label = std::to_string(bits) + " bits, colors " + std::to_string(colors);
            EXPECT_EQ(applied, differenced) << label;
            OneStream s(Deflate(differenced), Filter("FlateDecode", Parms(2, columns, colors, bits)));
            EXPECT_EQ(s.Read(), rows) << label;
        }
    }
}

// Rows PNG-filtered with the landed row functions: every row with the
// predictor's own tag, or for 15 the tags in turn.
Bytes PngFiltered(const Bytes& rows, int predictor, size_t rowBytes, size_t bpp)
{
    Bytes out;
    Bytes previous(rowBytes, 0);
    Bytes filtered(rowBytes);
    for (size_t r = 0; r * rowBytes < rows.size(); ++r) {
        // Predictor 12 gives tag 2 for every row. Predictor 15 runs through tags 0 to 4, so five
        // rows are enough to meet each of them.
        int tag = predictor == 15 ? int(r % 5) : predictor - 10;
        Predictor::PngApply(tag, filtered.data(), rows.data() + r * rowBytes, previous.data(), rowBytes, bpp);
        out.push_back(uint8_t(tag));
        out.insert(out.end(), filtered.begin(), filtered.end());
        // Keeps the unfiltered row, not the filtered one: a decoder predicts from rows it has
        // already restored.
        previous.assign(rows.begin() + long(r * rowBytes), rows.begin() + long((r + 1) * rowBytes));
    }
    return out;
}

// Smooth rows with a little noise, as images have.
Bytes ImageRows(size_t rowBytes, size_t rows, uint32_t seed)
{
    Bytes out(rowBytes * rows);
    Bytes noise = Noise(out.size(), seed);
    // Bytes grow by 3 along a row and by 5 from row to row, plus 0 to 7 of noise. With 7-byte
    // rows, byte 8 is 1 * 3 + 1 * 5 = 8 plus its noise. Sums past 255 wrap in the cast.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = uint8_t(i % rowBytes * 3 + i / rowBytes * 5 + (noise[i] & 7));
    return out;
}

TEST(DecodeStagesTest, PngRowsThroughLandedEncoders)
{
    for (const char* filter : {"LZWDecode", "FlateDecode"}) {
        const int encoder = std::string(filter) == "LZWDecode" ? 6 : 4;
        for (int predictor = 10; predictor <= 15; ++predictor) {
            for (int colors = 1; colors <= 4; ++colors) {
                for (int bits : {1, 2, 4, 8, 16}) {
                    const int columns = 11;
                    const size_t rowBytes = size_t(columns * colors * bits + 7) / 8;
                    // The distance PNG filters look back, rounded up to whole bytes and so at
                    // least 1: one color of 1 bit gives 1, three colors of 4 bits give 2.
                    const size_t bpp = size_t(colors * bits + 7) / 8;
                    Bytes rows = ImageRows(rowBytes, 9, uint32_t(predictor * 100 + colors * 10 + bits));
                    Bytes coded = CodecIo::Encode(encoder, PngFiltered(rows, predictor, rowBytes, bpp), nullptr).bytes;
                    OneStream s(coded, Filter(filter, Parms(predictor, columns, colors, bits)));
                    EXPECT_EQ(s.Read(), rows)
                        << filter << " predictor " << predictor << " colors " << colors << " bits " << bits;
                }
            }
        }
    }
}

TEST(DecodeStagesTest, RowsAcrossDecodedBlocksReadAlike)
{
    // Rows of 7 bytes plus the tag: many straddle the 64 KiB blocks.
    for (int predictor : {2, 15}) {
        const int columns = 7;
        Bytes rows = ImageRows(columns, 40000, uint32_t(predictor));
        Bytes stored = rows;
        if (predictor == 15) {
            stored = PngFiltered(rows, predictor, columns, 1);
        } else {
            // Without tags the rows are 7 bytes: 9362 of them take 65534 bytes, so the next row
            // has 2 bytes in the first block and 5 in the second.
            for (size_t r = 0; r < 40000; ++r)
                Predictor::TiffApply(stored.data() + r * columns, columns, 1, 8);
        }
        OneStream s(Deflate(stored), Filter("FlateDecode", Parms(predictor, columns, 1, 8)));
        for (int32_t piece : {65536, 4096, 1000, 13, 0})
            EXPECT_EQ(s.Read(piece), rows) << "predictor " << predictor << " piece " << piece;
    }
}

// Encoder and decoder must agree on when codes grow by a bit. The 0 in the dictionary has to reach
// the codec; without it the default of 1 applies and decoding loses step, which the second stream
// shows.
TEST(DecodeStagesTest, EarlyChangeReachesTheLzwCodec)
{
    const Bytes plain = Text(30000);
    LzwParams late;
    late.earlyChange = 0;
    const Bytes coded = CodecIo::Encode(6, plain, &late).bytes;
    OneStream told(coded, Filter("LZWDecode", [](CPdfDocumentDouble& d) {
                       return d.Dict({{"EarlyChange", PdfInteger(0)}});
                   }));
    EXPECT_EQ(told.Read(), plain);
    OneStream untold(coded, Filter("LZWDecode"));
    EXPECT_NE(untold.Read(), plain);
}

TEST(DecodeStagesTest, PeekThenSkipConsumesThePeekedByte)
{
    OneStream s(Deflate({2, 1, 1, 1, 1, 2, 1, 1, 1, 1}), Filter("FlateDecode", Parms(12, 4, 1, 8)));
    s.decoded->Reset();
    EXPECT_EQ(s.decoded->PeekByte(), 1);
    EXPECT_EQ(s.decoded->PeekByte(), 1);
    // The decoded data is 1, 1, 1, 1, 2, 2, 2, 2. Two peeks leave the position alone and the skip
    // takes one byte, so seven remain.
    s.decoded->SkipByte();
    Bytes rest;
    for (int c; (c = s.decoded->NextByte()) != -1;)
        rest.push_back(uint8_t(c));
    EXPECT_EQ(rest, (Bytes{1, 1, 1, 2, 2, 2, 2}));
}

TEST(DecodeStagesTest, ShapesWithoutRowsDeliverNothing)
{
    struct Case {
        const char* label;
        const char* filter;
        int predictor, columns, colors, bits;
    };
    // 0x40000000 columns of 32 colors and 16 bits are 2 to the power of 39 bits, which would come
    // out as 0 in 32-bit arithmetic. In the last case predictor 1 asks for no prediction, yet the
    // sample size still leads to a refusal.
    const Case cases[] = {
        {"33 bytes per pixel", "FlateDecode", 12, 2, 33, 8},
        {"row beyond the row limit", "FlateDecode", 12, 0x7FFFFFFF, 4, 16},
        {"row beyond the row limit (LZW)", "LZWDecode", 2, 0x40000000, 32, 16},
        {"no colors", "FlateDecode", 12, 4, 0, 8},
        {"no columns", "LZWDecode", 10, 0, 1, 8},
        {"negative sample size", "FlateDecode", 11, 4, 1, -8},
        {"TIFF on 3-bit samples", "LZWDecode", 2, 4, 1, 3},
        {"Flate codec refuses 12-bit samples", "FlateDecode", 1, 4, 1, 12},
    };
    const Bytes raw = Text(4000);
    for (const Case& c : cases) {
        const int encoder = std::string(c.filter) == "LZWDecode" ? 6 : 4;
        OneStream s(CodecIo::Encode(encoder, raw, nullptr).bytes,
                    Filter(c.filter, Parms(c.predictor, c.columns, c.colors, c.bits)));
        ASSERT_NE(s.decoded, nullptr) << c.label;
        EXPECT_TRUE(s.Read().empty()) << c.label;
        EXPECT_EQ(s.decoded->NextByte(), -1) << c.label;
        EXPECT_TRUE(s.decoded->AtEnd()) << c.label;
    }
    // The widest pixel still served: 32 bytes.
    Bytes row(64, 1);
    // Two pixels of 32 bytes make a 64-byte row. The tag 0 in front means None, so the ones come
    // back unchanged.
    row.insert(row.begin(), 0);
    OneStream widest(Deflate(row), Filter("FlateDecode", Parms(12, 2, 32, 8)));
    EXPECT_EQ(widest.Read(), Bytes(64, 1));
}

TEST(DecodeStagesTest, EmptyBodyMakesNoCodec)
{
    OneStream s({}, Filter("FlateDecode"));
    s.decoded->Reset();
    EXPECT_TRUE(s.decoded->AtEnd());
    EXPECT_EQ(s.decoded->NextByte(), -1);
    // Starts at 5 so that a Read which leaves count untouched fails the check for 0.
    int32_t count = 5;
    uint8_t buffer[4];
    EXPECT_EQ(s.decoded->Read(buffer, 4, &count), 0);
    EXPECT_EQ(count, 0);
}

TEST(DecodeStagesTest, CodecErrorEndsTheData)
{
    // 100000 bytes flushed to a block boundary, then a block of the
    // reserved type: inflate fails right after the good data.
    const Bytes plain = Text(100000);
    z_stream z{};
    ASSERT_EQ(deflateInit(&z, 6), Z_OK);
    Bytes coded(deflateBound(&z, uLong(plain.size())) + 16);
    z.next_in = const_cast<Bytef*>(plain.data());
    z.avail_in = uInt(plain.size());
    z.next_out = coded.data();
    z.avail_out = uInt(coded.size());
    // Z_SYNC_FLUSH ends on a byte boundary without a final block, so the next byte appended is
    // read as a block header.
    ASSERT_EQ(deflate(&z, Z_SYNC_FLUSH), Z_OK);
    coded.resize(coded.size() - z.avail_out);
    deflateEnd(&z);
    // Read from the lowest bit, 0x07 is the final-block flag and then type 3, the reserved one.
    // The filler after it keeps the decoder from merely running out of input.
    coded.push_back(0x07);
    coded.insert(coded.end(), 40, 0xAA);

    OneStream s(coded, Filter("FlateDecode"));
    Bytes out = s.Read();
    // The text ends 34464 bytes into the second 64 KiB block, and that part has to be delivered
    // although the data breaks right after it.
    EXPECT_EQ(out, plain);
    EXPECT_EQ(s.decoded->NextByte(), -1);
    EXPECT_TRUE(s.decoded->AtEnd());
    // Reset starts over and meets the same end.
    EXPECT_EQ(s.Read(0), out);
}

TEST(DecodeStagesTest, StagesOverTrailingBytesEnd)
{
    // A complete Flate stream followed by bytes it never reads: the stage
    // ends with the codec although its source does not.
    Bytes body = Deflate(Text(1000));
    body.insert(body.end(), {'\r', '\n', ' ', ' '});
    // ASCIIHex of the body, so the Flate stage reads another stage.
    Bytes hex = CodecIo::Encode(12, body, nullptr).bytes;
    // Filters stand in decoding order: the hex stage reads the file and the Flate stage reads the
    // hex stage.
    OneStream chained(hex, [](CPdfDocumentDouble& d) {
        return d.Dict({{"Filter", d.Array({d.NameValue("AHx"), d.NameValue("Fl")})}});
    });
    EXPECT_EQ(chained.Read(), Text(1000));
    EXPECT_TRUE(chained.decoded->AtEnd());
}

TEST(DecodeStagesTest, DctStageUsesTheVariantWhenAsked)
{
    CPdfDocumentDouble doc;
    PdfStreamFile file(doc);
    file.Add({1, 2, 3});
    CDPKValue anchor = file.Stream(0, CDPKValue::Null());
    auto* plain = new CDPKDCTStream(file.Window(), false);
    auto* variant = new CDPKDCTStream(file.Window(), true);
    EXPECT_EQ(plain->GetCodecIdInUse(), kDPKCodecDCT);
    EXPECT_EQ(variant->GetCodecIdInUse(), kDPKCodecDCTVariant);
    plain->AddRef();
    plain->Release();
    variant->AddRef();
    variant->Release();

    const Bytes pixels = ImageSamples::Pattern(40, 24, 3);
    const Bytes jpeg = ImageSamples::MakeJpeg(pixels, 40, 24, 3, 90, false);
    OneStream s(jpeg, Filter("DCTDecode"));
    EXPECT_EQ(s.decoded->GetStreamType(), kDPKStreamDCT);
    // JPEG is lossy, so the expected bytes are a separate decode of the same file and not the
    // pixels it was made from.
    EXPECT_EQ(s.Read(), ImageSamples::DecodeJpeg(jpeg));
}

TEST(DecodeStagesTest, FaxStageTakesItsParametersAndFaxWidth)
{
    const int width = 1728, height = 20;
    const Bytes rows = BilevelImage::MakePage(width, height, 3);
    FaxParams p;
    p.k = -1;
    p.columns = width;
    const Bytes coded = CodecIo::Encode(2, rows, &p).bytes;
    // No Columns: a fax page is 1728 pixels wide.
    OneStream s(coded, Filter("CCITTFaxDecode", [](CPdfDocumentDouble& d) { return d.Dict({{"K", PdfInteger(-1)}}); }));
    EXPECT_EQ(s.decoded->GetStreamType(), kDPKStreamCCITTFax);
    EXPECT_EQ(s.Read(), rows);
    auto* stage = static_cast<CDPKCCITTFaxStream*>(s.decoded);
    // The dictionary gives only K, so this width and the endOfBlock value are defaults the stage
    // filled in.
    EXPECT_EQ(stage->GetRecord().columns, 1728);
    EXPECT_EQ(stage->GetRecord().endOfBlock, 1);

    OneStream inverted(coded, Filter("CCF", [](CPdfDocumentDouble& d) {
                           return d.Dict({{"K", PdfInteger(-1)}, {"BlackIs1", PdfBool(true)}});
                       }));
    EXPECT_EQ(inverted.Read(), BilevelImage::Inverted(rows));
}

using Jbig2Builder::Mmr;

TEST(DecodeStagesTest, Jbig2GlobalsAreReadDecodedToTheirEnd)
{
    const int width = 40, height = 6;
    const Bytes rows = BilevelImage::MakePage(width, height, 4);
    const Bytes page = Jbig2Builder::PageWithMmrRegion(width, height, Mmr(rows, width), 1);
    // An extension segment long enough that its Flate form is far shorter.
    Bytes extensionData{0x20, 0x00, 0x00, 0x00};
    extensionData.resize(3000, 0);
    const Bytes globals = Jbig2Builder::Segment(0, 62, extensionData);
    const Bytes storedGlobals = Deflate(globals);
    // Gives the length check below its meaning: the stored globals are under a quarter of the
    // decoded ones, so a stage that took the stored length could not pass.
    ASSERT_LT(storedGlobals.size(), globals.size() / 4);

    CPdfDocumentDouble doc;
    PdfStreamFile file(doc);
    size_t pageBody = file.Add(page);
    size_t globalsBody = file.Add(storedGlobals);
    doc.Put(5, 0, file.Stream(globalsBody, doc.Dict({{"Filter", doc.NameValue("FlateDecode")}}), 5));
    CDPKValue stream = file.Stream(pageBody, doc.Dict({{"Filter", doc.NameValue("JBIG2Decode")},
                                                       {"DecodeParms", doc.Dict({{"JBIG2Globals", PdfRef(5, 0)}})}}));
    CDPKByteStream* decoded = static_cast<CDPKStream*>(stream.GetObject())->OpenDecoded();
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->GetStreamType(), kDPKStreamJBIG2);
    // JBIG2 codes black as 1 while the PDF filter delivers black as 0, so the output is the
    // complement of the rows encoded.
    EXPECT_EQ(ReadDecoded(decoded), BilevelImage::Inverted(rows));
    EXPECT_EQ(static_cast<CDPKJBIG2Stream*>(decoded)->GetGlobalsLength(), int32_t(globals.size()));
    decoded->Release();
    // Locals go in reverse order, file before doc, so object 5 is emptied while the file behind
    // its stream still exists.
    doc.Put(5, 0, CDPKValue::Null());
}

// The stream is object 5 and its JBIG2Globals entry refers to object 5, so fetching the globals
// leads back to the same stream. The check only limits the size, leaving open whether the page
// decodes.
TEST(DecodeStagesTest, Jbig2GlobalsNamingThemselvesDoNotRecurse)
{
    const Bytes rows = BilevelImage::MakePage(16, 4, 2);
    CPdfDocumentDouble doc;
    PdfStreamFile file(doc);
    size_t body = file.Add(Jbig2Builder::PageWithMmrRegion(16, 4, Mmr(rows, 16)));
    CDPKValue stream = file.Stream(body,
                                   doc.Dict({{"Filter", doc.NameValue("JBIG2Decode")},
                                             {"DecodeParms", doc.Dict({{"JBIG2Globals", PdfRef(5, 0)}})}}),
                                   5);
    doc.Put(5, 0, stream);
    // Reading ends: the inner read of the globals gets no globals of its own.
    EXPECT_LE(ReadStreamObject(stream).size(), rows.size());
    doc.Put(5, 0, CDPKValue::Null());
}

TEST(DecodeStagesTest, JpxStageMatchesItsCodec)
{
    ImageSamples::JpxComponent gray{16, 8, 8, false, 1, 1, {}};
    for (int i = 0; i < 16 * 8; ++i)
        gray.samples.push_back(i * 2);
    const Bytes jpx = ImageSamples::MakeJpx({gray}, true);
    OneStream s(jpx, Filter("JPXDecode"));
    EXPECT_EQ(s.decoded->GetStreamType(), kDPKStreamJPX);
    EXPECT_EQ(s.Read(), CodecIo::Decode(20, jpx, nullptr).bytes);
}

// Each body holds 100 bytes, so empty output cannot come from empty input. The Wavelet and DjVu
// names keep a stream type of their own, while the unknown name gets the empty one.
TEST(DecodeStagesTest, StagesWithoutCodecDeliverNothing)
{
    struct Case {
        const char* filter;
        int type;
    };
    const Case cases[] = {{"WaveletDecode", kDPKStreamWavelet},
                          {"Wavelet", kDPKStreamWavelet},
                          {"DjVuDecode", kDPKStreamDjVu},
                          {"NoSuchDecode", kDPKStreamEmpty}};
    for (const Case& c : cases) {
        OneStream s(Text(100), Filter(c.filter));
        EXPECT_EQ(s.decoded->GetStreamType(), c.type) << c.filter;
        EXPECT_TRUE(s.Read().empty()) << c.filter;
        EXPECT_TRUE(s.decoded->AtEnd()) << c.filter;
    }
}

TEST(DecodeStagesTest, SeekReplaysTheCurrentBlock)
{
    OneStream s(Deflate(Text(1000)), Filter("FlateDecode"));
    s.decoded->Reset();
    for (int i = 0; i < 10; ++i)
        s.decoded->NextByte();
    // Ten bytes are consumed, so this goes backwards, to offset 3 of the data already decoded.
    s.decoded->Seek(3);
    EXPECT_EQ(s.decoded->NextByte(), Text(1000)[3]);
    EXPECT_EQ(s.decoded->GetLength(), 0);
    // The window at the bottom is its own base, so a walk down the chain has to stop there and not
    // wait for null.
    EXPECT_EQ(s.decoded->GetBaseStream(), s.decoded->GetBaseStream()->GetBaseStream());
    EXPECT_EQ(s.decoded->GetBaseStream()->GetStreamType(), kDPKStreamWindow);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
