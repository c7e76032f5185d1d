/*
 * Exercises the IFC block reader on files built in memory, from opening them to reading items and
 * writing them out again. A file has a 10-byte header, the groups' data and item lists, a group
 * table, and a last 4-byte field with the table's offset. Open checks the header and table, while
 * damage inside a group or stream shows up when an item is loaded. Uncompressed items point into
 * the caller's buffer, which must therefore outlive their use. LoadBlock reports an error code,
 * whereas GetBlock returns null and also inflates item streams.
 */
#include "Engine/Base/IFCBlockFile.h"

#include "support/bytes/IfcFileBuilder.h"
#include "support/bytes/StreamFixtures.h"
#include "tools/gen/books/ByteBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace ORVIA_UNITY_ID {

namespace {

using IfcFileBuilder::Group;
using IfcFileBuilder::IfcFile;
using IfcFileBuilder::Item;

// The groups differ in size on purpose: numbers 1 to 4 and 5 to 6 exist, while 7 and 8 fall within
// the numbering but have no item. Item 2 is empty. The last two numbers of a group are the X and Y
// values its items report in version 2.
IfcFile TwoGroups(int version, int kind = 0, int flag = 0)
{
    IfcFile f;
    f.version = version;
    f.kind = kind;
    f.flag = flag;
    f.groups = {
        {{{"alpha", 1, 2}, {"", 3, 4}, {"gamma-gamma", 5, 6}, {"delta", 7, 8}}, 10, 20},
        {{{"epsilon", 11, 12}, {"zeta", 13, 14}}, 30, 40},
    };
    return f;
}

// Null turns into "<null>", so a missing item fails a comparison instead of crashing the run, and
// stays distinct from an empty item.
std::string Text(const IFCBlockItem* item)
{
    return item ? std::string(reinterpret_cast<const char*>(item->pData), item->nLength) : "<null>";
}

class IFCBlockFileVersionTest : public ::testing::TestWithParam<int> {};

TEST_P(IFCBlockFileVersionTest, ItemsAreFoundByNumberAcrossGroups)
{
    const int version = GetParam();
    IfcFile layout = TwoGroups(version);
    std::vector<uint8_t> file = layout.Build();
    CIFCBlockFile ifc;
    ASSERT_EQ(ifc.Open(file.data(), file.size()), 0);
    EXPECT_EQ(ifc.GetGroupCount(), 2u);
    EXPECT_EQ(ifc.GetItemsPerGroup(), 4u);

    struct Expect {
        int number;
        std::string data;
        uint16_t a, b, x, y;
    } expected[] = {
        {1, "alpha", 1, 2, 10, 20},  {2, "", 3, 4, 10, 20},
        {4, "delta", 7, 8, 10, 20},  {5, "epsilon", 11, 12, 30, 40}, // first item of the second group
        {6, "zeta", 13, 14, 30, 40},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.number);
        // With 4 items per group, number n is position (n - 1) % 4 of group (n - 1) / 4, both
        // counted from 0. Number 5 gives group 1, position 0.
        const IFCBlockItem* item = ifc.GetBlock(e.number);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(Text(item), e.data);
        EXPECT_EQ(item->nValueA, e.a);
        EXPECT_EQ(item->nValueB, e.b);
        // Version 1 reports 256 for both values, whatever the group was given.
        EXPECT_EQ(item->nValueX, version == 1 ? 256 : e.x);
        EXPECT_EQ(item->nValueY, version == 1 ? 256 : e.y);
        EXPECT_EQ(item->nCompressed, 0);
        // Without compression the data is not copied: it has to lie wholly within the buffer
        // passed to Open.
        EXPECT_GE(item->pData, file.data());
        EXPECT_LE(item->pData + item->nLength, file.data() + file.size());
    }

    IFCBlockItem out;
    // Numbers outside the numbering and numbers without an item get different codes. 7 maps to the
    // second group, but its position 2 is not below that group's count of 2.
    EXPECT_EQ(ifc.LoadBlock(0, &out), 11060699);
    EXPECT_EQ(ifc.LoadBlock(-3, &out), 11060699);
    EXPECT_EQ(ifc.LoadBlock(9, &out), 11060699); // beyond 4 per group x 2 groups
    EXPECT_EQ(ifc.LoadBlock(7, &out), 11060712); // the second group holds only 2
    EXPECT_EQ(ifc.GetBlock(7), nullptr);
    EXPECT_EQ(ifc.GetBlock(0), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Versions, IFCBlockFileVersionTest, ::testing::Values(1, 2));

TEST(IFCBlockFileTest, GroupCompressedDataIsInflatedOnce)
{
    IfcFile layout = TwoGroups(2, 1, 1);
    std::vector<uint8_t> file = layout.Build();
    CIFCBlockFile ifc;
    ASSERT_EQ(ifc.Open(file.data(), file.size()), 0);
    // Asking for the third item first makes the reader inflate the whole group. The first item
    // must then come out of that same buffer, and the earlier pointer must still be usable after
    // the later calls.
    const IFCBlockItem* third = ifc.GetBlock(3);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(Text(third), "gamma-gamma");
    EXPECT_EQ(third->nCompressed, 0);
    // The data lives in the inflated buffer, not in the file.
    EXPECT_TRUE(third->pData < file.data() || third->pData >= file.data() + file.size());
    const IFCBlockItem* first = ifc.GetBlock(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Text(first), "alpha");
    EXPECT_EQ(first->pData + 5, third->pData); // one inflated area: "alpha", "", "gamma-gamma"
    EXPECT_EQ(Text(ifc.GetBlock(6)), "zeta");
}

TEST(IFCBlockFileTest, ItemCompressedDataIsInflatedOnFirstGet)
{
    IfcFile layout = TwoGroups(1, 2, 1);
    std::vector<uint8_t> file = layout.Build();
    CIFCBlockFile ifc;
    ASSERT_EQ(ifc.Open(file.data(), file.size()), 0);

    IFCBlockItem raw;
    // This has to come before GetBlock, while item 5 is still compressed: LoadBlock hands out the
    // stored bytes and marks them with nCompressed 1.
    ASSERT_EQ(ifc.LoadBlock(5, &raw), 0);
    EXPECT_EQ(raw.nCompressed, 1);
    EXPECT_NE(std::string(reinterpret_cast<const char*>(raw.pData), raw.nLength), "epsilon");

    const IFCBlockItem* item = ifc.GetBlock(5);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(Text(item), "epsilon");
    EXPECT_EQ(item->nCompressed, 0);
    const uint8_t* inflated = item->pData;
    const IFCBlockItem* again = ifc.GetBlock(5);
    ASSERT_NE(again, nullptr);
    // The same address shows that the inflated bytes were kept and not produced a second time.
    EXPECT_EQ(again->pData, inflated);
}

TEST(IFCBlockFileTest, CompressionKindWithoutFlagMeansStored)
{
    // Compression needs both a kind and the flag. With flag 0 the data must be served straight
    // from the file buffer.
    for (int kind : {1, 2}) {
        IfcFile layout = TwoGroups(2, kind, 0);
        std::vector<uint8_t> file = layout.Build();
        CIFCBlockFile ifc;
        ASSERT_EQ(ifc.Open(file.data(), file.size()), 0);
        const IFCBlockItem* item = ifc.GetBlock(4);
        EXPECT_EQ(Text(item), "delta");
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->pData >= file.data() && item->pData < file.data() + file.size());
    }
}

// One way to spoil a finished file. The function gets the bytes and also the layout, whose offsets
// locate the table and lists, and expected is the code that Open must return.
struct HeaderCase {
    const char* name;
    std::function<void(std::vector<uint8_t>&, const IfcFile&)> damage;
    int expected;
};

// Writes the lowest byte first, so -8 becomes F8 FF FF FF. The cast to unsigned makes the shift
// well defined for negative values. The four bytes at pos must already exist, as the vector is not
// grown.
void PutI32(std::vector<uint8_t>& f, size_t pos, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        f[pos + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

TEST(IFCBlockFileTest, OpenRefusesDamagedHeadersAndTables)
{
    // Negative fields give 11060835 here, and version, offset or count values that are too large
    // give 11060836. Version 0 has a code of its own. The table offset is patched through the last
    // four bytes of the file.
    HeaderCase cases[] = {
        {"20 bytes", [](auto& f, auto&) { f.resize(20); }, 11060078},
        {"magic", [](auto& f, auto&) { f[0] = '?'; }, 11060085},
        {"version 0", [](auto& f, auto&) { PutI32(f, 4, 0); }, 11060087},
        {"version 3", [](auto& f, auto&) { PutI32(f, 4, 3); }, 11060836},
        {"version -1", [](auto& f, auto&) { PutI32(f, 4, -1); }, 11060835},
        {"kind 3", [](auto& f, auto&) { f[8] = 3; }, 11060807},
        {"flag 2", [](auto& f, auto&) { f[9] = 2; }, 11060818},
        {"table offset negative", [](auto& f, auto&) { PutI32(f, f.size() - 4, -8); }, 11060835},
        {"table offset past the end", [](auto& f, auto&) { PutI32(f, f.size() - 4, static_cast<int32_t>(f.size())); },
         11060836},
        {"table inside the header", [](auto& f, auto&) { PutI32(f, f.size() - 4, 2); }, 11060836},
        {"group count negative", [](auto& f, auto& s) { PutI32(f, s.tableOffset, -1); }, 11060835},
        {"group count 65536", [](auto& f, auto& s) { PutI32(f, s.tableOffset, 65536); }, 11060836},
        {"group records past the end", [](auto& f, auto& s) { PutI32(f, s.tableOffset, 3); }, 11060836},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        IfcFile layout = TwoGroups(2);
        std::vector<uint8_t> file = layout.Build();
        // The damage has to follow Build, since it patches the finished bytes at offsets taken
        // from the layout.
        c.damage(file, layout);
        CIFCBlockFile ifc;
        EXPECT_EQ(ifc.Open(file.data(), file.size()), c.expected);
        EXPECT_EQ(ifc.GetBlock(1), nullptr); // a failed open leaves the object empty
        EXPECT_EQ(ifc.GetGroupCount(), 0u);
    }
    CIFCBlockFile ifc;
    EXPECT_EQ(ifc.Open(nullptr, 100), 5);
}

// Like HeaderCase, but with kind and flag, because the stream cases need a file that is really
// compressed. Here expected is the code from LoadBlock, not from Open.
struct GroupCase {
    const char* name;
    int kind, flag;
    std::function<void(std::vector<uint8_t>&, const IfcFile&)> damage;
    int expected;
};

// Damage inside the first group: the file still opens, the group fails.
TEST(IFCBlockFileTest, DamagedGroupsAreRefusedWhenLoaded)
{
    const size_t v2Record = 7; // group table header size; the first record follows
    // An item list is a 4-byte data offset followed by item records, each with its offset at byte
    // 0 and length at byte 4. A group's data ends where its list starts, so a data offset equal to
    // the list's own position leaves an empty stream, and one byte more puts the end before the
    // start. The first group holds 5 + 0 + 11 + 5 = 21 bytes uncompressed, which offset 1000 and
    // length 200 both overrun.
    GroupCase cases[] = {
        {"item offset beyond the data area", 0, 0, [](auto& f, auto& s) { PutI32(f, s.listOffsets[0] + 4, 1000); },
         11060756},
        {"item length runs past the data area", 0, 0, [](auto& f, auto& s) { f[s.listOffsets[0] + 4 + 4] = 200; },
         11060756},
        {"item offset negative", 0, 0, [](auto& f, auto& s) { PutI32(f, s.listOffsets[0] + 4, -1); }, 11060835},
        {"data area ends before it starts", 0, 0,
         [](auto& f, auto& s) { PutI32(f, s.listOffsets[0], static_cast<int32_t>(s.listOffsets[0] + 1)); }, 11060718},
        {"data offset negative", 0, 0, [](auto& f, auto& s) { PutI32(f, s.listOffsets[0], -5); }, 11060835},
        {"item list beyond the file", 0, 0,
         [&](auto& f, auto& s) { PutI32(f, s.tableOffset + v2Record, static_cast<int32_t>(f.size())); }, 11060836},
        {"item list offset negative", 0, 0, [&](auto& f, auto& s) { PutI32(f, s.tableOffset + v2Record, -1); },
         11060835},
        {"item records run past the file", 0, 0,
         [&](auto& f, auto& s) { PutI32(f, s.tableOffset + v2Record, static_cast<int32_t>(f.size() - 8)); }, 11060836},
        {"group data length negative", 0, 0, [&](auto& f, auto& s) { PutI32(f, s.tableOffset + v2Record + 4, -1); },
         11060835},
        {"group holds more than items per group", 0, 0, [&](auto& f, auto& s) { f[s.tableOffset + v2Record + 10] = 5; },
         11060836},
        {"group stream empty", 1, 1,
         [](auto& f, auto& s) { PutI32(f, s.listOffsets[0], static_cast<int32_t>(s.listOffsets[0])); }, 11060727},
        {"group stream damaged", 1, 1, [](auto& f, auto&) { f[10] ^= 0xFF; }, 11060581},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.name);
        IfcFile layout = TwoGroups(2, c.kind, c.flag);
        std::vector<uint8_t> file = layout.Build();
        c.damage(file, layout);
        CIFCBlockFile ifc;
        // Open must succeed, as the damage lies in parts that are examined when the group is first
        // used.
        ASSERT_EQ(ifc.Open(file.data(), file.size()), 0);
        IFCBlockItem out;
        EXPECT_EQ(ifc.LoadBlock(1, &out), c.expected);
        EXPECT_EQ(ifc.GetBlock(1), nullptr);
        EXPECT_EQ(Text(ifc.GetBlock(5)), "epsilon"); // the other group is unharmed
    }
}

TEST(IFCBlockFileTest, GroupStreamThatInflatesToNothingIsRefused)
{
    IfcFile layout;
    layout.version = 1;
    layout.kind = 1;
    layout.flag = 1;
    layout.groups = {{{{"", 1, 1}}}};
    std::vector<uint8_t> file = layout.Build();
    CIFCBlockFile ifc;
    ASSERT_EQ(ifc.Open(file.data(), file.size()), 0);
    IFCBlockItem out;
    // The stream itself is valid but yields zero bytes. That has a different code from a group
    // with no compressed bytes at all, which gives 11060727.
    EXPECT_EQ(ifc.LoadBlock(1, &out), 11060730);
}

TEST(IFCBlockFileTest, DamagedItemStreamGivesNull)
{
    IfcFile layout = TwoGroups(1, 2, 1);
    std::vector<uint8_t> file = layout.Build();
    file[10] ^= 0xFF; // the first item's zlib header
    CIFCBlockFile ifc;
    ASSERT_EQ(ifc.Open(file.data(), file.size()), 0);
    EXPECT_EQ(ifc.GetBlock(1), nullptr);
    // Each item has its own stream here, so damage to the first does not reach the third.
    EXPECT_EQ(Text(ifc.GetBlock(3)), "gamma-gamma");
}

// Groups that point at one item list share its data area, and items at the
// same place in them share their compressed bytes: each is inflated once.
TEST(IFCBlockFileTest, SharedCompressedDataIsInflatedOnce)
{
    for (int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        IfcFile layout;
        layout.kind = kind;
        layout.flag = 1;
        // The length must stay below 65536 to fit the 16-bit length field of an item record.
        const std::string run(60000, 'a');
        layout.groups = {{{{run, 1, 2}, {run, 3, 4}, {"tail", 5, 6}}}};
        for (int g = 1; g < 300; ++g)
            layout.groups.push_back({{{"x", 0, 0}}});
        std::vector<uint8_t> file = layout.Build();
        const size_t firstRecord = layout.tableOffset + 7;
        for (size_t g = 1; g < layout.groups.size(); ++g) {
            // Table records are six bytes here: the list offset, then the item count. Each later
            // group is redirected to the first group's list, and its count is raised from 1 to 3
            // to match that list.
            PutI32(file, firstRecord + g * 6, static_cast<int32_t>(layout.listOffsets[0]));
            file[firstRecord + g * 6 + 4] = 3; // item count
        }
        CIFCBlockFile ifc;
        ASSERT_EQ(ifc.Open(file.data(), file.size()), 0);
        const IFCBlockItem* first = ifc.GetBlock(2);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(Text(first), run);
        for (int g = 1; g < 300; ++g) {
            // This is the second item of group g. With 4 items per group, the last group, 299,
            // gives number 1198.
            const IFCBlockItem* same = ifc.GetBlock(g * 4 + 2);
            ASSERT_NE(same, nullptr) << g;
            // Equal addresses are the proof of sharing: a group that inflated the data for itself
            // would have a buffer of its own.
            EXPECT_EQ(same->pData, first->pData) << g;
            EXPECT_EQ(same->nLength, 60000u);
            EXPECT_EQ(same->nValueA, 3);
        }
    }
}

// Groups whose data areas start at the same compressed stream but end at
// different places (or items of different lengths over the same bytes) each
// inflate that stream again. What a file's compressed data inflates to, all
// together, stays within what data of its size could legitimately hold.
TEST(IFCBlockFileTest, InflatingTheSameBytesOverAndOverIsBounded)
{
    const std::vector<uint8_t> stream = ZlibDeflate(std::vector<uint8_t>(1 << 20, 0), false); // about 1 KB
    constexpr int kCopies = 64;
    for (int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        ByteBuilder b;
        b.Text("!IFC").I32(1).U8(static_cast<uint32_t>(kind)).U8(1);
        const uint32_t area = static_cast<uint32_t>(b.Size());
        b.Raw(stream);
        std::vector<uint32_t> lists;
        if (kind == 1) {
            // One group per copy, each list right after the previous one:
            // every area runs from the stream to its own list.
            for (int g = 0; g < kCopies; ++g) {
                lists.push_back(static_cast<uint32_t>(b.Size()));
                // Each list takes 14 bytes, so each area ends 14 bytes after the previous one. No
                // two areas are equal, and a buffer looked up by start and end cannot be reused.
                b.U32(area).U32(0).U16(1).U16(0).U16(0);
            }
        } else {
            // One group whose items all start at the stream, each one byte
            // longer than the one before.
            b.Zeros(kCopies);
            // The 64 zero bytes just written keep the longest item, the stream size plus 63,
            // inside the area that ends here.
            lists.push_back(static_cast<uint32_t>(b.Size()));
            b.U32(area);
            for (int i = 0; i < kCopies; ++i)
                b.U32(0).U16(static_cast<uint32_t>(stream.size() + static_cast<size_t>(i))).U16(0).U16(0);
        }
        const uint32_t table = static_cast<uint32_t>(b.Size());
        // The table describes either 64 groups of one item or one group of 64 items, so numbers 1
        // to 64 reach all the copies in both layouts.
        b.U32(static_cast<uint32_t>(lists.size())).U16(kind == 1 ? 1 : kCopies).U8(0);
        for (uint32_t list : lists)
            b.U32(list).U16(kind == 1 ? 1 : kCopies);
        b.U32(table);
        const std::vector<uint8_t>& file = b.Bytes();

        CIFCBlockFile ifc;
        ASSERT_EQ(ifc.Open(file.data(), file.size()), 0);
        int inflated = 0;
        for (int n = 1; n <= kCopies; ++n) {
            IFCBlockItem out;
            if (kind == 1) {
                const int rc = ifc.LoadBlock(n, &out);
                // Going over the limit is reported with the same code as a damaged group stream,
                // so callers cannot tell the two apart by the code.
                EXPECT_TRUE(rc == 0 || rc == 11060581) << rc;
                inflated += rc == 0;
            } else {
                const IFCBlockItem* item = ifc.GetBlock(n);
                inflated += item != nullptr;
            }
        }
        EXPECT_GE(inflated, 1); // the first inflation is what the file may hold
        // Each success stands for 1 MiB of output, hence the shift by 20. A 2,000-byte file would
        // be allowed 2,064,000 bytes, which covers one copy (1,048,576) but not two (2,097,152).
        EXPECT_LE(static_cast<uint64_t>(inflated) << 20, 1032 * file.size());
    }
}

TEST(IFCBlockFileTest, NoItemsPerGroup)
{
    IfcFile layout = TwoGroups(1);
    layout.itemsPerGroup = 0;
    std::vector<uint8_t> file = layout.Build();
    CIFCBlockFile ifc;
    // Open accepts zero items per group. The failure comes later, because no item number can then
    // be mapped to a group.
    ASSERT_EQ(ifc.Open(file.data(), file.size()), 0);
    IFCBlockItem out;
    EXPECT_EQ(ifc.LoadBlock(1, &out), 11060698);
    size_t size = 0;
    EXPECT_EQ(ifc.Serialize(1, nullptr, &size), 11060177);
}

TEST(IFCBlockFileTest, VersionTwoWrittenAsVersionOneReopensWithTheSameItems)
{
    IfcFile layout = TwoGroups(2, 2, 1);
    std::vector<uint8_t> file = layout.Build();
    CIFCBlockFile ifc;
    ASSERT_EQ(ifc.Open(file.data(), file.size()), 0);

    size_t size = 0;
    // A null buffer asks for the size alone. The caller allocates that much and calls again with
    // the same version to get the bytes.
    ASSERT_EQ(ifc.Serialize(1, nullptr, &size), 0);
    // A table record takes 12 bytes in version 2 and 6 in version 1, so each of the two groups
    // saves 6.
    EXPECT_EQ(size, file.size() - 6 * 2);
    std::vector<uint8_t> out(size);
    ASSERT_EQ(ifc.Serialize(1, out.data(), &size), 0);
    EXPECT_EQ(out[4], 1);
    // The reserved byte follows the 4-byte group count and the 2-byte items per group. The table
    // keeps its offset, since the part before it does not change size.
    EXPECT_EQ(out[layout.tableOffset + 6], 0xAB); // reserved byte kept

    CIFCBlockFile again;
    ASSERT_EQ(again.Open(out.data(), out.size()), 0);
    EXPECT_EQ(again.GetVersion(), 1);
    for (int n : {1, 2, 3, 4, 5, 6}) {
        SCOPED_TRACE(n);
        const IFCBlockItem* a = ifc.GetBlock(n);
        const IFCBlockItem* b = again.GetBlock(n);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(Text(a), Text(b));
        EXPECT_EQ(a->nValueA, b->nValueA);
        EXPECT_EQ(a->nValueB, b->nValueB);
        // The X values 10 and 30 have no place in version 1, so the copy is checked against 256
        // and not against the original item.
        EXPECT_EQ(b->nValueX, 256);
    }
}

TEST(IFCBlockFileTest, SameVersionWritesTheSameBytes)
{
    for (int version : {1, 2}) {
        IfcFile layout = TwoGroups(version, 1, 1);
        std::vector<uint8_t> file = layout.Build();
        CIFCBlockFile ifc;
        ASSERT_EQ(ifc.Open(file.data(), file.size()), 0);
        size_t size = 0;
        ASSERT_EQ(ifc.Serialize(version, nullptr, &size), 0);
        std::vector<uint8_t> out(size);
        ASSERT_EQ(ifc.Serialize(version, out.data(), &size), 0);
        // The comparison covers the compressed streams too, so they must be copied as they are:
        // deflating again could give different bytes.
        EXPECT_EQ(out, file);
    }
}

TEST(IFCBlockFileTest, SerializeRefusals)
{
    CIFCBlockFile closed;
    size_t size = 0;
    EXPECT_EQ(closed.Serialize(1, nullptr, &size), 11060176);

    IfcFile v1 = TwoGroups(1);
    std::vector<uint8_t> file1 = v1.Build();
    CIFCBlockFile one;
    ASSERT_EQ(one.Open(file1.data(), file1.size()), 0);
    // Conversion goes one way: version 2 can be written as version 1, but not the reverse.
    EXPECT_EQ(one.Serialize(2, nullptr, &size), 11060196);

    IfcFile v2 = TwoGroups(2);
    std::vector<uint8_t> file2 = v2.Build();
    CIFCBlockFile two;
    ASSERT_EQ(two.Open(file2.data(), file2.size()), 0);
    EXPECT_EQ(two.Serialize(0, nullptr, &size), 11060247);
    ASSERT_EQ(two.Serialize(1, nullptr, &size), 0);
    // Version 2 needs 12 bytes more than the size just returned. The 16 spare bytes make room for
    // that, so the next refusal is due to the version and not to a short buffer.
    std::vector<uint8_t> out(size + 16);
    size_t bigger = out.size();
    EXPECT_EQ(two.Serialize(2, out.data(), &bigger), 11060225); // not the size call's version
    // One byte short is enough for a refusal, even with the version that the size call used.
    size_t smaller = size - 1;
    EXPECT_EQ(two.Serialize(1, out.data(), &smaller), 11060226);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
