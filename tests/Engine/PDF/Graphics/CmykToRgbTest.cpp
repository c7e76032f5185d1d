#include "Engine/PDF/Graphics/CmykToRgb.h"

#include <gtest/gtest.h>

#include <lcms2.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Engine/PDF/Core/StdFile.h"
#include "support/common/ScratchFolder.h"
#include "support/pdf/PdfEngineScope.h"
#include "tools/gen/books/ByteBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int32_t kTableSize = CDPKClutConverter::kTableSize;

// A little-endian TIFF: header, an IFD with a few entries before
// StripOffsets, then the strip. magic is bytes 2-3 as written.
std::vector<uint8_t> Tiff(const std::vector<uint8_t>& strip, bool withStripOffsets = true,
                          std::vector<uint8_t> magic = {42, 0})
{
    ByteBuilder b;
    b.Text("II").U8(magic[0]).U8(magic[1]).U32(8);
    const int entries = withStripOffsets ? 3 : 2;
    b.U16(uint32_t(entries));
    b.U16(256).U16(4).U32(1).U32(83521);
    b.U16(257).U16(4).U32(1).U32(1);
    size_t stripValue = 0;
    if (withStripOffsets) {
        b.U16(273).U16(4).U32(1);
        stripValue = b.Size();
        b.U32(0);
    }
    b.U32(0);
    if (withStripOffsets)
        b.PatchU32(stripValue, uint32_t(b.Size()));
    b.Raw(strip);
    return b.Bytes();
}

// A table whose entries are easy to tell apart: every byte is its offset
// modulo 251.
std::vector<uint8_t> PatternTable()
{
    std::vector<uint8_t> table(static_cast<size_t>(kTableSize));
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = uint8_t(i % 251);
    return table;
}

// A resource root whose "Resource/cmyk2rgb.dat" holds bytes; folder names
// the root's own folder below the scratch folder.
class TableRoot {
public:
    explicit TableRoot(const std::vector<uint8_t>& bytes, const std::string& folder = "root")
    {
        m_root = m_scratch.Join(folder) + "/";
        std::filesystem::create_directories(m_root + "Resource");
        m_scratch.WriteFile(folder + "/Resource/cmyk2rgb.dat", std::string(bytes.begin(), bytes.end()));
    }
    const std::string& Root() const { return m_root; }
    std::string File() const { return m_root + "Resource/cmyk2rgb.dat"; }

private:
    ScratchFolder m_scratch;
    std::string m_root;
};

int StripOffset(const std::vector<uint8_t>& bytes)
{
    ScratchFolder scratch;
    const std::string path = scratch.WriteFile("t.tif", std::string(bytes.begin(), bytes.end()));
    CDPKStdFile file;
    EXPECT_EQ(file.Open(path.c_str(), "rb"), 1);
    return DPKFindTiffStripOffset(file);
}

TEST(CmykToRgbTest, StripOffsetOfTheFirstIfd)
{
    const std::vector<uint8_t> valid = Tiff({1, 2, 3});
    EXPECT_EQ(StripOffset(valid), int(valid.size()) - 3);
    // 42 in big-endian order, no StripOffsets entry, a short header.
    EXPECT_EQ(StripOffset(Tiff({1, 2, 3}, true, {0, 42})), -1);
    EXPECT_EQ(StripOffset(Tiff({1, 2, 3}, false)), -1);
    EXPECT_EQ(StripOffset({'I', 'I', 42, 0, 8, 0, 0}), -1);
    // An IFD beyond the file, one whose entries are cut short, and an offset
    // past the int range.
    std::vector<uint8_t> far = valid;
    far[4] = 0xF0;
    EXPECT_EQ(StripOffset(far), -1);
    std::vector<uint8_t> cut(valid.begin(), valid.begin() + 8 + 2 + 12 + 5);
    EXPECT_EQ(StripOffset(cut), -1);
    std::vector<uint8_t> huge = valid;
    huge[8 + 2 + 24 + 8 + 3] = 0x80;
    EXPECT_EQ(StripOffset(huge), -1);
}

TEST(CmykToRgbTest, LoadsTheTableFromTheResourceRoot)
{
    const std::vector<uint8_t> table = PatternTable();
    TableRoot root(Tiff(table));
    PdfEngineScope engine(root.Root());
    CDPKCmykToRgb holder;
    holder.InitCache();
    EXPECT_TRUE(holder.IsEnabled());
    EXPECT_FALSE(holder.IsLoaded());
    ASSERT_EQ(holder.Init(), 1);
    EXPECT_TRUE(holder.IsLoaded());
    ASSERT_NE(holder.GetConverter(), nullptr);
    uint8_t r = 0, g = 0, b = 0;
    // Grid point (1, 2, 3, 4) exactly.
    EXPECT_TRUE(holder.LookupRecent(16, 32, 48, 64, r, g, b));
    const size_t offset = size_t(1 * 14739 + 2 * 867 + 3 * 51 + 4 * 3);
    EXPECT_EQ(r, table[offset]);
    EXPECT_EQ(g, table[offset + 1]);
    EXPECT_EQ(b, table[offset + 2]);
}

TEST(CmykToRgbTest, RefusesBrokenFilesAndLongRoots)
{
    const std::vector<uint8_t> table = PatternTable();
    std::vector<uint8_t> shortStrip = Tiff(table);
    shortStrip.pop_back();
    const std::vector<std::vector<uint8_t>> files = {
        shortStrip, Tiff(table, true, {0, 42}), Tiff(table, false), {'I', 'I', 42}, {},
    };
    for (size_t i = 0; i < files.size(); ++i) {
        TableRoot root(files[i]);
        PdfEngineScope engine(root.Root());
        CDPKCmykToRgb holder;
        holder.InitCache();
        EXPECT_EQ(holder.Init(), 0) << i;
        EXPECT_FALSE(holder.IsLoaded()) << i;
        EXPECT_EQ(holder.GetConverter(), nullptr) << i;
    }
    // No file at all.
    ScratchFolder empty;
    {
        PdfEngineScope engine(empty.Path() + "/");
        CDPKCmykToRgb holder;
        holder.InitCache();
        EXPECT_EQ(holder.Init(), 0);
    }

    // The root takes 236 characters of its 260-byte buffer, one more fails.
    for (const size_t length : {size_t(236), size_t(237)}) {
        // Scratch folders all have names of one length; the root adds its
        // own folder and two slashes.
        const size_t scratch = ScratchFolder().Path().size();
        TableRoot root(Tiff(table), std::string(length - scratch - 2, 'x'));
        ASSERT_EQ(root.Root().size(), length);
        PdfEngineScope engine(root.Root());
        CDPKCmykToRgb holder;
        holder.InitCache();
        EXPECT_EQ(holder.Init(), length <= 236 ? 1 : 0) << length;
    }
}

// A holder over the pattern table for the cache cases.
class CacheTest : public ::testing::Test {
protected:
    CacheTest() : m_root(Tiff(PatternTable())), m_engine(m_root.Root())
    {
        holder.InitCache();
        EXPECT_EQ(holder.Init(), 1);
    }

    bool Lookup(int c, int m, int y, int k)
    {
        uint8_t r = 0, g = 0, b = 0;
        const uint64_t before = holder.GetConversionCount();
        holder.LookupRecent(uint8_t(c), uint8_t(m), uint8_t(y), uint8_t(k), r, g, b);
        return holder.GetConversionCount() == before;
    }

    TableRoot m_root;
    PdfEngineScope m_engine;
    CDPKCmykToRgb holder;
};

TEST_F(CacheTest, NearColoursComeFromTheCache)
{
    EXPECT_FALSE(Lookup(12, 18, 30, 41));
    uint8_t r1 = 0, g1 = 0, b1 = 0, r2 = 0, g2 = 0, b2 = 0;
    holder.LookupRecent(12, 18, 30, 41, r1, g1, b1);
    EXPECT_TRUE(holder.LookupRecent(10, 20, 30, 40, r2, g2, b2));
    EXPECT_EQ(holder.GetConversionCount(), 1u);
    EXPECT_EQ(r1, r2);
    EXPECT_EQ(g1, g2);
    EXPECT_EQ(b1, b2);
}

TEST_F(CacheTest, ThreeAwayOnOneInkIsAMiss)
{
    EXPECT_FALSE(Lookup(10, 20, 30, 40));
    EXPECT_FALSE(Lookup(13, 20, 30, 40));
    EXPECT_FALSE(Lookup(10, 20, 30, 37));
    EXPECT_TRUE(Lookup(11, 21, 29, 39));
}

TEST_F(CacheTest, MissesReplaceTheSlotsInTurn)
{
    const int a[] = {0, 0, 0, 10}, b[] = {50, 0, 0, 10}, c[] = {100, 0, 0, 10}, d[] = {150, 0, 0, 10};
    const auto look = [&](const int* x) { return Lookup(x[0], x[1], x[2], x[3]); };
    EXPECT_FALSE(look(a));
    EXPECT_FALSE(look(b));
    EXPECT_FALSE(look(c));
    EXPECT_TRUE(look(a));
    EXPECT_FALSE(look(d)); // the fourth distinct colour takes slot 0 from a
    EXPECT_TRUE(look(b));
    EXPECT_TRUE(look(c));
    EXPECT_FALSE(look(a)); // the fifth miss takes slot 1 from b
    EXPECT_FALSE(look(b)); // and this sixth slot 2 from c
    EXPECT_TRUE(look(d));
    EXPECT_TRUE(look(a));
    EXPECT_FALSE(look(c));
    EXPECT_EQ(holder.GetConversionCount(), 7u);
}

TEST(CmykToRgbTest, WithoutATableTheInksComeBack)
{
    ScratchFolder empty;
    PdfEngineScope engine(empty.Path() + "/");
    CDPKCmykToRgb holder;
    holder.InitCache();
    holder.Init();
    uint8_t r = 0, g = 0, b = 0;
    EXPECT_FALSE(holder.LookupRecent(1, 2, 3, 4, r, g, b));
    EXPECT_EQ(r, 1);
    EXPECT_EQ(g, 2);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(holder.Destroy(), 1);
}

TEST(CmykToRgbTest, SharedHolderIsMadeOnceForAllThreads)
{
    const std::vector<uint8_t> table = PatternTable();
    TableRoot root(Tiff(table));
    PdfEngineScope engine(root.Root());
    std::atomic<int> ready{0};
    std::vector<CDPKCmykToRgb*> holders(8, nullptr);
    std::vector<MutexHandle> mutexes(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < holders.size(); ++i) {
        threads.emplace_back([&, i] {
            ++ready;
            while (ready.load() < int(holders.size())) {
            }
            holders[i] = CDPKCmykToRgb::Shared();
            mutexes[i] = CDPKCmykToRgb::SharedMutex();
        });
    }
    for (std::thread& t : threads)
        t.join();
    ASSERT_NE(holders[0], nullptr);
    EXPECT_NE(mutexes[0], nullptr);
    EXPECT_TRUE(holders[0]->IsLoaded());
    for (size_t i = 1; i < holders.size(); ++i) {
        EXPECT_EQ(holders[i], holders[0]);
        EXPECT_EQ(mutexes[i], mutexes[0]);
    }
    // Shutdown drops it; the next user makes a fresh one.
    CDPKCmykToRgb::Shutdown();
    EXPECT_NE(CDPKCmykToRgb::Shared(), nullptr);
}

// lcms2's conversion of packed CMYK bytes with the profile the build's table
// was sampled from.
class ProfileReference {
public:
    ProfileReference()
    {
        cmsHPROFILE cmyk = cmsOpenProfileFromFile(ORVIA_CMYK_PROFILE, "r");
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        if (cmyk != nullptr)
            m_transform =
                cmsCreateTransform(cmyk, TYPE_CMYK_8, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, cmsFLAGS_NOOPTIMIZE);
        if (cmyk != nullptr)
            cmsCloseProfile(cmyk);
        cmsCloseProfile(srgb);
    }
    ~ProfileReference()
    {
        if (m_transform != nullptr)
            cmsDeleteTransform(m_transform);
    }
    bool Ok() const { return m_transform != nullptr; }
    std::vector<uint8_t> Convert(const std::vector<uint8_t>& inks) const
    {
        std::vector<uint8_t> rgb(inks.size() / 4 * 3);
        cmsDoTransform(m_transform, inks.data(), rgb.data(), cmsUInt32Number(inks.size() / 4));
        return rgb;
    }

private:
    cmsHTRANSFORM m_transform = nullptr;
};

// Packed CMYK bytes through the table's converter.
std::vector<uint8_t> ConvertWithTable(CDPKClutConverter& converter, const std::vector<uint8_t>& inks)
{
    const size_t count = inks.size() / 4;
    std::vector<uint8_t> c(count), m(count), y(count), k(count);
    for (size_t i = 0; i < count; ++i) {
        c[i] = inks[4 * i];
        m[i] = inks[4 * i + 1];
        y[i] = inks[4 * i + 2];
        k[i] = inks[4 * i + 3];
    }
    EXPECT_EQ(converter.ConvertBytes(c.data(), m.data(), y.data(), k.data(), int(count)), 0);
    std::vector<uint8_t> rgb(3 * count);
    for (size_t i = 0; i < count; ++i) {
        rgb[3 * i] = c[i];
        rgb[3 * i + 1] = m[i];
        rgb[3 * i + 2] = y[i];
    }
    return rgb;
}

// The build's table is Ghostscript's CMYK profile sampled by lcms2 at the
// bytes min(16 g, 255): the bytes 16 g below 255 have no fraction and convert
// exactly as lcms2 does (255 reaches the last point by a full step, which may
// stop one short). Between them
// the 17-point grid follows the profile closely but not everywhere within a
// few units: the sRGB encoding curves between grid points, and colours at
// the edge of the sRGB gamut (clipped by lcms2) differ most.
TEST(CmykToRgbTest, BuildTableFollowsTheProfile)
{
    PdfEngineScope engine(ORVIA_PDF_RESOURCE_ROOT);
    CDPKCmykToRgb holder;
    holder.InitCache();
    ASSERT_EQ(holder.Init(), 1) << "no Resource/cmyk2rgb.dat in the build";
    ProfileReference reference;
    ASSERT_TRUE(reference.Ok());

    std::vector<uint8_t> grid;
    std::mt19937 random(2024);
    for (int i = 0; i < 5000; ++i) {
        for (int j = 0; j < 4; ++j) {
            grid.push_back(uint8_t(16 * (random() % 16)));
        }
    }
    EXPECT_EQ(ConvertWithTable(*holder.GetConverter(), grid), reference.Convert(grid));

    constexpr int kColours = 20000;
    std::vector<uint8_t> inks(4 * kColours);
    for (uint8_t& v : inks)
        v = uint8_t(random());
    const std::vector<uint8_t> ours = ConvertWithTable(*holder.GetConverter(), inks);
    const std::vector<uint8_t> theirs = reference.Convert(inks);
    int withinThree = 0;
    int withinSix = 0;
    double total = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        const int diff = std::abs(int(ours[i]) - int(theirs[i]));
        withinThree += diff <= 3;
        withinSix += diff <= 6;
        total += diff;
    }
    const double values = double(ours.size());
    EXPECT_GE(withinThree / values, 0.88);
    EXPECT_GE(withinSix / values, 0.99);
    EXPECT_LE(total / values, 2.0);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
