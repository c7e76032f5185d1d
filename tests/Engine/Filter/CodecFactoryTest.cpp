/*
 * Checks which ids the factory serves, how codecs accept their connections, how the CMixEnDe frame
 * cuts data into units, and how the decoders cope with damaged input. The frame tests use a
 * scripted codec, so that unit sizes, end and failure are under the test's control. The damage
 * tests first build one valid sample per decoder, prove that it decodes, and then mutate copies of
 * it with a repeatable number sequence. A damaged input may be refused, fail or end early, but it
 * has to settle on one of these.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Engine/Filter/CodecFactory.h"
#include "Engine/Filter/FaxCodec.h"
#include "Engine/Filter/FlateCodec.h"
#include "Engine/Filter/LzwCodec.h"
#include "Engine/Filter/MixEnDe.h"
#include "support/bytes/CodecIo.h"
#include "support/images/BilevelImage.h"
#include "support/images/ImageSamples.h"
#include "support/images/Jbig2Builder.h"

namespace ORVIA_UNITY_ID {

namespace {

using CodecIo::Bytes;

TEST(CodecFactoryTest, DecoderIdsFollowTheTable)
{
    for (int id : {1, 101, 3, 5, 7, 9, 11, 13, 15, 20}) {
        CDecoder* d = CreateDecoder(id);
        EXPECT_NE(d, nullptr) << id;
        ReleaseDecoder(d);
        // The release functions take the pointer by reference and clear it, so a caller is not
        // left with a stale address.
        EXPECT_EQ(d, nullptr);
    }
    // Ids of encoders must give null here, as decoder ids must in the encoder test; the two tables
    // share no id.
    for (int id : {0, 2, 4, 6, 8, 10, 12, 14, 16, 17, 19, 21, 100, 102, -1})
        EXPECT_EQ(CreateDecoder(id), nullptr) << id;
}

TEST(CodecFactoryTest, EncoderIdsFollowTheTable)
{
    for (int id : {2, 4, 6, 8, 10, 12}) {
        CEncoder* e = CreateEncoder(id);
        EXPECT_NE(e, nullptr) << id;
        ReleaseEncoder(e);
        EXPECT_EQ(e, nullptr);
    }
    for (int id : {0, 1, 3, 5, 7, 9, 11, 13, 14, 15, 20, 101})
        EXPECT_EQ(CreateEncoder(id), nullptr) << id;
}

TEST(CodecFactoryTest, ReleaseOfNullDoesNothing)
{
    CDecoder* d = nullptr;
    ReleaseDecoder(d);
    EXPECT_EQ(d, nullptr);
    CEncoder* e = nullptr;
    ReleaseEncoder(e);
    EXPECT_EQ(e, nullptr);
}

TEST(CodecFactoryTest, ConnectionNeedsCallbackAndNonNegativeContext)
{
    Bytes data{'>'};
    // The address of the source or sink travels as an integer context. Negative values are
    // refused, and so is a null callback.
    CodecIo::MemorySource source{&data};
    CodecIo::MemorySink sink;
    for (int id : {1, 101, 3, 5, 7, 9, 11, 13, 15}) {
        CDecoder* d = CreateDecoder(id);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->SetInput(reinterpret_cast<intptr_t>(&source), nullptr), 0) << id;
        EXPECT_EQ(d->SetInput(-1, CodecIo::ReadMemory), 0) << id;
        EXPECT_EQ(d->SetInput(reinterpret_cast<intptr_t>(&source), CodecIo::ReadMemory), 1) << id;
        // A refused connection does not spoil the decoder for a later valid one, and connecting
        // again is accepted as well.
        EXPECT_EQ(d->SetInput(reinterpret_cast<intptr_t>(&source), CodecIo::ReadMemory), 1) << id;
        ReleaseDecoder(d);
    }
    for (int id : {2, 4, 6, 8, 10, 12}) {
        CEncoder* e = CreateEncoder(id);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Init(reinterpret_cast<intptr_t>(&sink), nullptr), 0) << id;
        EXPECT_EQ(e->Init(-5, CodecIo::WriteMemory), 0) << id;
        EXPECT_EQ(e->Init(reinterpret_cast<intptr_t>(&sink), CodecIo::WriteMemory), 1) << id;
        ReleaseEncoder(e);
    }
}

// A unit codec that records what the frame hands it: encoded units are
// written as "<length>:" and bytes, decoded units come from a script.
class CRecordingUnitCodec : public CMixEnDe {
public:
    std::vector<unsigned int> encodedUnits;
    // A unit must not be longer than the unit size set for the decoder, since DecodeUnit copies it
    // whole without a check.
    std::vector<Bytes> script; // units DecodeUnit hands out in turn
    // Makes the call after the last scripted unit fail instead of ending normally.
    bool failAfterScript = false;
    size_t next = 0;

    int SetEncodeParameters(const void*) override { return 0; }
    // The parameter record is a plain unsigned int holding the unit size; null stands for 0. The
    // answer is the size itself, or -1 when SetUnit refuses it.
    int SetDecodeParameters(const void* params) override
    {
        unsigned int unit = params ? *static_cast<const unsigned int*>(params) : 0;
        return SetUnit(unit) ? int(unit) : -1;
    }
    // The length goes into encodedUnits and only the data bytes go to the output, so a test can
    // compare the sink with its input directly.
    int EncodeUnit(const unsigned char* data, unsigned int length) override
    {
        encodedUnits.push_back(length);
        for (unsigned int i = 0; i < length; ++i)
            if (!PutByte(data[i]))
                return -1;
        return int(length);
    }
    // The condition covers both steps: the mark must be accepted and Flush must answer 0. Without
    // the flush, a short write could stay unnoticed in buffered output.
    int WriteEOD() override { return PutByte('!') && Flush() == 0 ? 1 : -1; }
    int DecodeUnit(unsigned char* buffer, unsigned int& count) override
    {
        if (next >= script.size()) {
            count = 0;
            return failAfterScript ? -1 : 0;
        }
        const Bytes& unit = script[next++];
        std::memcpy(buffer, unit.data(), unit.size());
        count = unsigned(unit.size());
        // The last unit comes with 0, so data and end arrive together. When a failure is to follow
        // it comes with 1, which makes the frame ask again and meet the -1 above.
        return next == script.size() && !failAfterScript ? 0 : 1;
    }
};

TEST(CodecFrameTest, UnitEncoderTakesTheFirstLengthAsUnitAndEncodesThePartialUnitAtTheEnd)
{
    CRecordingUnitCodec codec;
    CodecIo::MemorySink sink;
    ASSERT_EQ(codec.Init(reinterpret_cast<intptr_t>(&sink), CodecIo::WriteMemory), 1);
    Bytes data(25);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t('a' + i);
    // No unit size was set, so this first length of 10 becomes the unit. The later 5 bytes fill no
    // unit: that call answers 0, and they are encoded by Encode_EOD before its "!".
    EXPECT_EQ(codec.Encode(data.data(), 10), 10);
    EXPECT_EQ(codec.Encode(data.data() + 10, 10), 10);
    EXPECT_EQ(codec.Encode(data.data() + 20, 5), 0);
    EXPECT_EQ(codec.encodedUnits, (std::vector<unsigned int>{10, 10}));
    EXPECT_EQ(codec.Encode_EOD(), 1);
    EXPECT_EQ(codec.encodedUnits, (std::vector<unsigned int>{10, 10, 5}));
    Bytes expected = data;
    expected.push_back('!');
    EXPECT_EQ(sink.bytes, expected);
}

TEST(CodecFrameTest, UnitEncoderReportsShortWrites)
{
    CRecordingUnitCodec codec;
    CodecIo::MemorySink sink;
    sink.acceptLimit = 3;
    ASSERT_EQ(codec.Init(reinterpret_cast<intptr_t>(&sink), CodecIo::WriteMemory), 1);
    Bytes data(8, 'x');
    // The result is not checked, because the short write may show up only when output is flushed;
    // Encode_EOD has to report it in either case.
    codec.Encode(data.data(), 8);
    EXPECT_EQ(codec.Encode_EOD(), -1);
}

TEST(CodecFrameTest, UnitDecoderHandsOutAShortLastUnitAndThenEnds)
{
    CRecordingUnitCodec codec;
    Bytes none;
    CodecIo::MemorySource source{&none};
    ASSERT_EQ(codec.SetInput(reinterpret_cast<intptr_t>(&source), CodecIo::ReadMemory), 1);
    unsigned int unit = 4;
    // Through the decoder base, SetParameters reaches SetDecodeParameters, which answers the unit
    // size.
    CDecoder& decoder = codec;
    ASSERT_EQ(decoder.SetParameters(&unit), 4);
    codec.script = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10}};

    unsigned char buffer[16];
    unsigned int count = 3;
    // Three bytes of the first unit go out and the 4 stays behind. The next call joins it with the
    // second unit and the short third one, 1 + 4 + 2 = 7 bytes, and answers 0 although 16 were
    // asked for.
    EXPECT_EQ(decoder.Decode(buffer, count), 3);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(Bytes(buffer, buffer + 3), (Bytes{1, 2, 3}));
    count = 16;
    EXPECT_EQ(decoder.Decode(buffer, count), 0);
    EXPECT_EQ(Bytes(buffer, buffer + count), (Bytes{4, 5, 6, 7, 8, 9, 10}));
    count = 16;
    EXPECT_EQ(decoder.Decode(buffer, count), 0);
    EXPECT_EQ(count, 0u);
}

TEST(CodecFrameTest, UnitDecoderKeepsRowsDecodedBeforeAFault)
{
    CRecordingUnitCodec codec;
    Bytes none;
    CodecIo::MemorySource source{&none};
    ASSERT_EQ(codec.SetInput(reinterpret_cast<intptr_t>(&source), CodecIo::ReadMemory), 1);
    unsigned int unit = 2;
    CDecoder& decoder = codec;
    ASSERT_EQ(decoder.SetParameters(&unit), 2);
    codec.script = {{1, 2}};
    codec.failAfterScript = true;
    unsigned char buffer[8];
    unsigned int count = 8;
    // The failure comes after two good bytes, so the call keeps them and answers 0. The second
    // codec below has an empty script and fails with nothing decoded, which gives -1.
    EXPECT_EQ(decoder.Decode(buffer, count), 0);
    EXPECT_EQ(Bytes(buffer, buffer + count), (Bytes{1, 2}));

    CRecordingUnitCodec failing;
    ASSERT_EQ(failing.SetInput(reinterpret_cast<intptr_t>(&source), CodecIo::ReadMemory), 1);
    CDecoder& failingDecoder = failing;
    ASSERT_EQ(failingDecoder.SetParameters(&unit), 2);
    failing.failAfterScript = true;
    count = 8;
    EXPECT_EQ(failingDecoder.Decode(buffer, count), -1);
}

} // namespace


namespace {

struct HostileCase {
    const char* name;
    int id;
    CodecIo::Bytes sample;
    std::vector<uint8_t> params; // the record's bytes; empty for null
};

// Copies a parameter record byte by byte, so that a case still owns its parameters after the local
// record is gone or changed. This suits only records that can be copied as raw bytes.
std::vector<uint8_t> RecordBytes(const void* record, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(record);
    return std::vector<uint8_t>(p, p + size);
}

std::vector<HostileCase> HostileCases()
{
    using CodecIo::Bytes;
    std::vector<HostileCase> cases;
    Bytes text;
    // The text repeats every 12 bytes, which gives the compressors matches to find, and every 97th
    // byte is raised by one to break the pattern.
    for (int i = 0; i < 3000; ++i)
        text.push_back(uint8_t("codec frame "[i % 12] + (i % 97 == 0 ? 1 : 0)));
    cases.push_back({"Ascii85", 11, CodecIo::Encode(10, text, nullptr).bytes, {}});
    cases.push_back({"AsciiHex", 13, CodecIo::Encode(12, text, nullptr).bytes, {}});
    cases.push_back({"RunLength", 9, CodecIo::Encode(8, text, nullptr).bytes, {}});
    cases.push_back({"Lzw", 7, CodecIo::Encode(6, text, nullptr).bytes, {}});
    LzwParams lzw;
    lzw.predictor = 2;
    lzw.columns = 100;
    lzw.colors = 3;
    cases.push_back({"LzwPredictor", 7, CodecIo::Encode(6, text, &lzw).bytes, RecordBytes(&lzw, sizeof(lzw))});
    cases.push_back({"Flate", 5, CodecIo::Encode(4, text, nullptr).bytes, {}});
    FlateParams flate;
    flate.predictor = 15;
    flate.columns = 50;
    flate.colors = 3;
    cases.push_back({"FlatePng", 5, CodecIo::Encode(4, text, &flate).bytes, RecordBytes(&flate, sizeof(flate))});
    FaxParams g4;
    g4.k = -1;
    g4.columns = 200;
    Bytes page = BilevelImage::MakePage(200, 40, 1);
    cases.push_back({"FaxG4", 3, CodecIo::Encode(2, page, &g4).bytes, RecordBytes(&g4, sizeof(g4))});
    FaxParams g3;
    g3.k = 1;
    g3.columns = 200;
    g3.endOfLine = 1;
    cases.push_back({"FaxG3", 3, CodecIo::Encode(2, page, &g3).bytes, RecordBytes(&g3, sizeof(g3))});
    Bytes jpeg = ImageSamples::MakeJpeg(ImageSamples::Pattern(24, 16, 3), 24, 16, 3, 80, false);
    cases.push_back({"Dct", 1, jpeg, {}});
    cases.push_back(
        {"DctProgressive", 101, ImageSamples::MakeJpeg(ImageSamples::Pattern(24, 16, 3), 24, 16, 3, 80, true), {}});
    // The FaxG4 case already holds its own copy of the record, so this change reaches only the
    // coded region built for the Jbig2 sample.
    g4.blackIs1 = 1;
    cases.push_back({"Jbig2", 15, Jbig2Builder::PageWithMmrRegion(200, 40, CodecIo::Encode(2, page, &g4).bytes), {}});
    // 12 by 9 makes 108 samples. The loop replaces the 77s with values from 0 to 255; the last is
    // 107 * 5 % 256 = 23.
    ImageSamples::JpxComponent comp{12, 9, 8, false, 1, 1, std::vector<int32_t>(108, 77)};
    for (size_t i = 0; i < comp.samples.size(); ++i)
        comp.samples[i] = int32_t(i * 5 % 256);
    cases.push_back({"Jpx", 20, ImageSamples::MakeJpx({comp, comp, comp}, false), {}});
    return cases;
}

class HostileInputTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileInputTest, MutatedInputEndsWithAFrameResult)
{
    const HostileCase& c = GetParam();
    // The mutations take remainders by the sample size, so an empty sample must stop the test
    // here.
    ASSERT_FALSE(c.sample.empty());
    const void* params = c.params.empty() ? nullptr : c.params.data();
    auto clean = CodecIo::Decode(c.id, c.sample, params, 4096);
    EXPECT_TRUE(clean.endedWithZero) << "the unmutated sample decodes";

    // A shift-and-xor generator must start from a value other than zero, or it would give zeros
    // for ever. The fixed start makes a failing round repeatable.
    uint32_t x = 2463534242u;
    auto next = [&x]() {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    const unsigned int requests[] = {1, 7, 4096};
    for (int round = 0; round < 60; ++round) {
        CodecIo::Bytes input = c.sample;
        // The remainder picks the mutation and the request size together: changed bytes are read 1
        // at a time, shortened inputs 7 at a time and scattered overwrites 4096 at a time.
        switch (round % 3) {
        case 0:
            // One to five changes; the xor value is from 1 to 255, so a change is never a no-op by
            // itself.
            for (int k = 0; k < 1 + round % 5; ++k)
                input[next() % input.size()] ^= uint8_t(1 + next() % 255);
            break;
        case 1:
            // The new size is always below the old one and can be 0.
            input.resize(next() % input.size());
            break;
        default:
            for (size_t i = next() % input.size(); i < input.size(); i += 1 + next() % 40)
                input[i] = uint8_t(next());
            break;
        }
        auto r = CodecIo::Decode(c.id, input, params, requests[round % 3], 1 + next() % 5000, 1 << 20);
        // A refused connection, refused parameters, a normal end and a failure are all acceptable;
        // a run that reaches none of them is not.
        bool settled = r.setInput == 0 || r.setParameters < 0 || r.endedWithZero || r.failed;
        EXPECT_TRUE(settled) << c.name << " round " << round;
        EXPECT_LE(r.bytes.size(), size_t(256) << 20);
    }
}

INSTANTIATE_TEST_SUITE_P(Decoders, HostileInputTest, ::testing::ValuesIn(HostileCases()),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                             // The test framework builds test names from this, so case names must
                             // be unique and made of letters, digits or underscores.
                             return std::string(info.param.name);
                         });

} // namespace

}  // namespace ORVIA_UNITY_ID
