/*
 * Checks how image samples become colours: which converters are shared, which inputs are refused,
 * how levels map through Decode, Indexed lookups and tint functions, and how rows are laid out in
 * memory. Space and Converter tie reference counts to scope, so a test declares the space first
 * and the converter, destroyed before it, never outlives it. Converters also sit in a shared set
 * that outlives the tests' own handles, which is why reference counts are read at chosen moments.
 * Pixels are checked either as bytes through ConvertRows or as doubles through ConvertPixel.
 */
#include "Engine/PDF/Image/SampleConverter.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

#include "Engine/PDF/Graphics/ColorSpace.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "support/pdf/PdfDocumentDouble.h"
#include "support/pdf/PdfValueBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

namespace N = DPKNames;

// Holds one reference to a space, as every holder does.
class Space {
public:
    // Create hands back a space that this holder has not yet counted, so the reference is taken
    // here. With no other holder, References() then gives 1.
    explicit Space(const CDPKValue& value) : m_space(CDPKColorSpace::Create(value))
    {
        if (m_space)
            m_space->AddRef();
    }
    ~Space()
    {
        if (m_space)
            m_space->Release();
    }
    // A copy would release the same reference a second time, so copying is ruled out.
    Space(const Space&) = delete;
    Space& operator=(const Space&) = delete;
    CDPKColorSpace* get() const { return m_space; }
    // The space's reference count, read without changing it.
    int References() const
    {
        // AddRef returns the raised count, so one less is the count before the call: with a single
        // holder it returns 2 and the result is 1. The space must not be null here.
        const int count = m_space->AddRef() - 1;
        m_space->Release();
        return count;
    }

private:
    CDPKColorSpace* m_space;
};

// Holds the caller's reference to a converter.
class Converter {
public:
    // Get already gives the caller a reference, so none is added here. It returns null for inputs
    // it refuses, which is why the destructor tests the pointer.
    Converter(int bits, const CDPKValue& decode, const Space& space)
        : m_converter(CDPKSampleConverter::Get(bits, decode, space.get()))
    {
    }
    ~Converter()
    {
        if (m_converter)
            m_converter->Release();
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    CDPKSampleConverter* get() const { return m_converter; }
    CDPKSampleConverter* operator->() const { return m_converter; }

    // Converts a single pixel, with one byte in samples for each component whatever the bit depth.
    // The converter must not be null.
    std::array<uint8_t, 3> Bytes(std::vector<uint8_t> samples) const
    {
        // The pixel fills three bytes; the fourth keeps its 0xEE unless the converter writes too
        // far.
        std::array<uint8_t, 4> out{0xEE, 0xEE, 0xEE, 0xEE};
        m_converter->ConvertRows(1, 1, 0, samples.data(), 0, out.data(), 0);
        EXPECT_EQ(out[3], 0xEE) << "a byte past the pixel was written";
        return {out[0], out[1], out[2]};
    }
    std::array<double, 3> RGB(std::vector<uint8_t> samples) const
    {
        std::array<double, 3> rgb{};
        m_converter->ConvertPixel(samples.data(), rgb.data(), 0);
        return rgb;
    }

private:
    CDPKSampleConverter* m_converter;
};

using Bytes = std::array<uint8_t, 3>; // blue, green, red

// A missing Decode and a null Decode count as the same input. A change of Decode, space or bit
// depth gives another converter.
TEST(SampleConverter, EqualInputsShareOneConverter)
{
    const Space rgb(PdfName(N::DeviceRGB));
    const Space otherRgb(PdfName(N::DeviceRGB));
    const Converter first(8, CDPKValue::None(), rgb);
    const Converter second(8, CDPKValue::Null(), rgb);
    const Converter inverted(8, PdfNumbers({1, 0, 1, 0, 1, 0}), rgb);
    // Sharing goes by the space object, not by its kind: a second DeviceRGB space gets a converter
    // of its own.
    const Converter otherSpace(8, CDPKValue::None(), otherRgb);
    const Converter otherDepth(4, CDPKValue::None(), rgb);
    ASSERT_NE(first.get(), nullptr);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_NE(first.get(), inverted.get());
    EXPECT_NE(first.get(), otherSpace.get());
    EXPECT_NE(first.get(), otherDepth.get());
    EXPECT_FALSE(first->IsDecodeGiven());
    EXPECT_TRUE(inverted->IsDecodeGiven());
    // Each pair 1, 0 turns its component round: 255 becomes 0, 0 becomes 255, and 255 becomes 0.
    EXPECT_EQ(inverted.Bytes({255, 0, 255}), (Bytes{0, 255, 0}));
}

// DeviceRGB has three components, so a usable Decode holds exactly six numbers; two or eight are
// refused, and so are six entries with a name among them.
TEST(SampleConverter, RefusesUnusableInputs)
{
    const Space rgb(PdfName(N::DeviceRGB));
    const Space pattern(PdfName(N::Pattern));
    const struct {
        const char* name;
        int bits;
        CDPKValue decode;
        const Space* space;
    } cases[] = {
        {"Decode too short", 8, PdfNumbers({0, 1}), &rgb},
        {"Decode too long", 8, PdfNumbers({0, 1, 0, 1, 0, 1, 0, 1}), &rgb},
        {"Decode not numbers", 8,
         PdfArrayOf({PdfInteger(0), PdfName(N::None), PdfInteger(0), PdfInteger(1), PdfInteger(0), PdfInteger(1)}),
         &rgb},
        {"Decode a name", 8, PdfName(N::None), &rgb},
        {"3 bits", 3, CDPKValue::None(), &rgb},
        {"32 bits", 32, CDPKValue::None(), &rgb},
        {"no components", 8, CDPKValue::None(), &pattern},
    };
    for (const auto& c : cases) {
        // Names the case in a failure message, since every row runs through the same expectation.
        SCOPED_TRACE(c.name);
        const Converter converter(c.bits, c.decode, *c.space);
        EXPECT_EQ(converter.get(), nullptr);
    }
    // A null space gives null as well. This call bypasses the wrapper because Converter takes a
    // Space.
    EXPECT_EQ(CDPKSampleConverter::Get(8, CDPKValue::None(), nullptr), nullptr);
    // A refused converter gives its reference back.
    EXPECT_EQ(rgb.References(), 1);
}

TEST(SampleConverter, GrayLevelsFollowDecode)
{
    const Space gray(PdfName(N::DeviceGray));
    // With one bit, level 0 maps to the first Decode number, 1, which is white, and level 1 to the
    // second, 0, which is black.
    const Converter inverted(1, PdfNumbers({1, 0}), gray);
    EXPECT_EQ(inverted.Bytes({0}), (Bytes{255, 255, 255}));
    EXPECT_EQ(inverted.Bytes({1}), (Bytes{0, 0, 0}));
    // Served again from the level cache.
    EXPECT_EQ(inverted.Bytes({0}), (Bytes{255, 255, 255}));

    const Converter fourBits(4, CDPKValue::None(), gray);
    // Without Decode a level is divided by the highest one its depth allows, 15 for four bits, so
    // level 5 gives one third.
    EXPECT_DOUBLE_EQ(fourBits.RGB({5})[1], 5.0 / 15);
    // Sixteen-bit samples arrive as their high bytes.
    const Converter sixteen(16, CDPKValue::None(), gray);
    // The single byte is scaled by 255, not by 65535: 0x80 is 128 and gives 128/255.
    EXPECT_DOUBLE_EQ(sixteen.RGB({0x80})[0], 128.0 / 255);
    EXPECT_EQ(sixteen.Bytes({0xFF}), (Bytes{255, 255, 255}));
}

TEST(SampleConverter, IndexedLevelsIndexTheLookupDirectly)
{
    // The highest index is 2, so the table has three entries of three bytes each, stored red
    // first: red, green and blue.
    const Space indexed(PdfArrayOf({PdfName(N::Indexed), PdfName(N::DeviceRGB), PdfInteger(2),
                                    PdfStringOf(std::vector<uint8_t>{255, 0, 0, 0, 255, 0, 0, 0, 255})}));
    ASSERT_NE(indexed.get(), nullptr);
    // Decode would invert the levels if it applied; it does not.
    const Converter converter(8, PdfNumbers({255, 0}), indexed);
    ASSERT_NE(converter.get(), nullptr);
    // Entry 0 is red, stored as 255, 0, 0, and comes out blue first as 0, 0, 255.
    EXPECT_EQ(converter.Bytes({0}), (Bytes{0, 0, 255}));
    EXPECT_EQ(converter.Bytes({1}), (Bytes{0, 255, 0}));
    EXPECT_EQ(converter.Bytes({2}), (Bytes{255, 0, 0}));
    // Beyond hival: the last entry, never memory past the lookup.
    EXPECT_EQ(converter.Bytes({200}), (Bytes{255, 0, 0}));
}

TEST(SampleConverter, SeparationTintsAtEveryLevel)
{
    // With exponent 1 the function runs straight from C0 to C1, so a tint x gives gray 1 - x: no
    // ink is white and full ink is black.
    const CDPKValue tint = PdfDictOf({{N::FunctionType, PdfInteger(2)},
                                      {N::Domain, PdfNumbers({0, 1})},
                                      {N::N, PdfInteger(1)},
                                      {N::C0, PdfNumbers({1})},
                                      {N::C1, PdfNumbers({0})}});
    // Supplies the handle for the colorant name. It is declared before the space, so it is
    // destroyed after it.
    CPdfDocumentDouble doc;
    const Space separation(
        PdfArrayOf({PdfName(N::Separation), PdfName(doc.Name("Spot")), PdfName(N::DeviceGray), tint}));
    ASSERT_NE(separation.get(), nullptr);
    const Converter converter(2, CDPKValue::None(), separation);
    ASSERT_NE(converter.get(), nullptr);
    // Two bits give four levels, and level / 3 is the tint. Level 1, for example, gives 1 - 1/3,
    // about 0.667.
    for (int level = 0; level < 4; ++level)
        EXPECT_NEAR(converter.RGB({static_cast<uint8_t>(level)})[0], 1 - level / 3.0, 1e-12) << level;
}

TEST(SampleConverter, ConvertRowsWritesBlueFirstAndKeepsThePadding)
{
    const Space rgb(PdfName(N::DeviceRGB));
    const Converter converter(8, CDPKValue::None(), rgb);
    // Each source row takes 7 bytes: two pixels of three bytes and one pad byte, which must not be
    // read as a sample of the next row.
    const std::vector<uint8_t> source = {255, 0, 0, 0,   128, 255, 9, // row 0: red, (0,128,255), pad
                                         0,   0, 0, 255, 255, 255, 9};
    // Two rows of 8 bytes, six for pixels and two for padding. The 0xAB fill shows whether the
    // padding was touched.
    std::vector<uint8_t> dest(16, 0xAB);
    converter->ConvertRows(2, 2, 7, source.data(), 8, dest.data(), 0);
    // In row 0 the pixel (0, 128, 255) is written as 255, 128, 0. Row 1 is black then white, and
    // it starts at byte 8, after the untouched padding.
    const std::vector<uint8_t> want = {0, 0, 255, 255, 128, 0, 0xAB, 0xAB, 0, 0, 0, 255, 255, 255, 0xAB, 0xAB};
    EXPECT_EQ(dest, want);
}

TEST(SampleConverter, ConvertsAlikeOnManyThreads)
{
    const Space gray(PdfName(N::DeviceGray));
    std::vector<uint8_t> samples(256);
    for (int i = 0; i < 256; ++i)
        samples[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    // Each thread has its own output, sized beforehand. The outer vector must not grow while
    // threads run, because they hold references to its elements.
    std::vector<std::vector<uint8_t>> results(4, std::vector<uint8_t>(256 * 3));
    std::vector<std::thread> threads;
    for (auto& out : results) {
        threads.emplace_back([&gray, &samples, &out] {
            // Every thread asks for the converter itself, with equal inputs, so both the lookup
            // and the conversion run concurrently.
            const Converter converter(8, PdfNumbers({1, 0}), gray);
            converter->ConvertRows(1, 256, 0, samples.data(), 0, out.data(), 0);
        });
    }
    // Joining comes before the results are read, and before the vector is destroyed: destroying a
    // joinable std::thread ends the program.
    for (std::thread& t : threads)
        t.join();
    // Scaling 1 - i/255 back to a byte can land just under a whole number and lose one when
    // truncated, hence the tolerance. Between threads the bytes must match exactly.
    for (int i = 0; i < 256; ++i)
        EXPECT_NEAR(results[0][static_cast<size_t>(i) * 3], 255 - i, 1); // truncated
    for (const auto& out : results)
        EXPECT_EQ(out, results[0]);
}

// The shared set does not keep every colour space alive for ever: once full
// it lets go of converters only it still holds, and with them their spaces.
TEST(SampleConverter, TheSharedSetLetsGoOfUnusedConverters)
{
    const Space kept(PdfName(N::DeviceRGB));
    {
        // The inner scope gives up the test's own reference, leaving the converter held by the
        // shared set alone.
        const Converter converter(8, CDPKValue::None(), kept);
        ASSERT_NE(converter.get(), nullptr);
    }
    // One reference belongs to kept, the other to the converter that is still in the set.
    EXPECT_EQ(kept.References(), 2);
    const Space filler(PdfName(N::DeviceGray));
    // Makes one converter more than kMaxShared, so the set must overflow even if it held nothing
    // before.
    for (size_t i = 0; i <= CDPKSampleConverter::kMaxShared; ++i) {
        // The upper Decode number starts at 2 and rises with i, so no two of these are equal;
        // repeated inputs would be shared and never fill the set. Each is released at once and so
        // can be dropped.
        const Converter converter(8, PdfNumbers({0, static_cast<double>(i + 2)}), filler);
        ASSERT_NE(converter.get(), nullptr);
    }
    EXPECT_EQ(kept.References(), 1);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
