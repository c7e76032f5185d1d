/*
 * Writes small index files with CEFCIndexFile, reads them back and damages single fields to see
 * what the reader reports. A file starts with a 14-byte header whose last field, at offset 10, is
 * the position of the table; blobs and pair arrays lie between. The table holds a count and
 * 12-byte records of pair array offset, blob offset and blob length. Fill builds the usual
 * content, and Written and ReadBytes move it through memory streams. A damaged header or table
 * fails the whole read, while damaged entries are marked as not present.
 */
#include "Engine/Base/EFCIndexFile.h"

#include "Engine/Base/Stream/DynamicMemoryStream.h"
#include "support/bytes/StreamFixtures.h"
#include "tools/gen/books/ByteBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace ORVIA_UNITY_ID {

namespace {

// A stream that cannot seek freely: the reader must take a copy first.
class CSequentialStream : public CEosDynamicMemoryStream {
public:
    bool IsRandomAccess() override { return false; }
};

std::string BlobText(const EFCEntryRecord& e)
{
    return std::string(reinterpret_cast<const char*>(e.pBlob), e.nBlobLength);
}

std::vector<EFCPair> Pairs(const EFCEntryRecord& e) { return std::vector<EFCPair>(e.pPairs, e.pPairs + e.nPairCount); }

// The last value needs more than 16 bits, so arrays of width 2 and width 4 can be told apart.
const std::vector<EFCPair> kPairs = {{0x41, 3}, {0x4E00, 4}, {0x10FFFF, 0xABCD1234}};

// Two blobs and one pair array shared by two entries.
void Fill(CEFCIndexFile& f, int width = 4)
{
    // The two blobs have 16 and 3 bytes, the 19 that the size check counts on. Blobs and pair
    // arrays are numbered from 0, entries from 1.
    std::string a = "font program one", b = "two";
    int blobA = -1, blobB = -1, pairs = -1, n = 0;
    ASSERT_EQ(f.AddBlob({reinterpret_cast<const uint8_t*>(a.data()), static_cast<uint32_t>(a.size())}, &blobA), 0);
    ASSERT_EQ(f.AddBlob({reinterpret_cast<const uint8_t*>(b.data()), static_cast<uint32_t>(b.size())}, &blobB), 0);
    std::vector<EFCPair> items = kPairs;
    if (width == 2)
        items[2].second &= 0xFFFF;
    ASSERT_EQ(f.AddPairArray({items.data(), static_cast<uint32_t>(items.size()), 1, width}, &pairs), 0);
    EXPECT_EQ(blobB, 1);
    EXPECT_EQ(pairs, 0);
    ASSERT_EQ(f.AddEntry(blobA, pairs, &n), 0);
    EXPECT_EQ(n, 1);
    ASSERT_EQ(f.AddEntry(blobB, pairs, &n), 0);
    EXPECT_EQ(n, 2);
}

// Write gets a stream that was not opened here and must leave it closed.
Bytes Written(CEFCIndexFile& f)
{
    std::unique_ptr<CEosDynamicMemoryStream> s(new CEosDynamicMemoryStream());
    EXPECT_EQ(f.Write(s.get()), 0);
    EXPECT_FALSE(s->IsOpen());
    return ContentOf(s.get());
}

// Read is given a closed stream, so opening it is part of its work.
int ReadBytes(CEFCIndexFile& f, const Bytes& file)
{
    std::unique_ptr<CEosDynamicMemoryStream> s(MakeGrowable(file, kEosOpenRead));
    s->Close();
    return f.Read(s.get());
}

// Only the top byte needs the cast: shifted left by 24 as a plain int it could reach the sign bit.
uint32_t LE32(const Bytes& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

void PutLE32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(EFCIndexFileTest, WrittenAndReadBack)
{
    for (int width : {4, 2}) {
        SCOPED_TRACE(width);
        CEFCIndexFile out;
        Fill(out, width);
        Bytes file = Written(out);
        ASSERT_GE(file.size(), 14u);
        EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "!EFC");
        // Header, 19 blob bytes, one pair array (6 + 3 records), count, two records.
        EXPECT_EQ(file.size(), 14 + 19 + 6 + 3 * (4u + static_cast<size_t>(width)) + 4 + 2 * 12);
        // For width 4 the file has 91 bytes and the table starts at 63; for width 2 it is 85 and
        // 57.
        EXPECT_EQ(LE32(file, 10), file.size() - 4 - 2 * 12);

        CEFCIndexFile in;
        ASSERT_EQ(ReadBytes(in, file), 0);
        EXPECT_EQ(in.GetEntryCount(), 2);
        EXPECT_EQ(in.GetBlobCount(), 2);
        EXPECT_EQ(in.GetPairArrayCount(), 1); // shared, read once
        std::vector<EFCPair> expected = kPairs;
        if (width == 2)
            expected[2].second = 0x1234;
        EFCEntryRecord e;
        ASSERT_EQ(in.GetEntry(1, &e), 0);
        EXPECT_EQ(BlobText(e), "font program one");
        EXPECT_EQ(Pairs(e), expected);
        ASSERT_EQ(in.GetEntry(2, &e), 0);
        EXPECT_EQ(BlobText(e), "two");
        EXPECT_EQ(Pairs(e), expected);
    }
}

TEST(EFCIndexFileTest, SequentialStreamIsReadThroughACopy)
{
    CEFCIndexFile out;
    Fill(out);
    Bytes file = Written(out);
    CSequentialStream s;
    ASSERT_EQ(s.Open(kEosOpenWrite), 0);
    ASSERT_EQ(s.Write(file.data(), static_cast<int64_t>(file.size())), 0);
    s.Close();
    CEFCIndexFile in;
    ASSERT_EQ(in.Read(&s), 0);
    EXPECT_EQ(in.GetEntryCount(), 2);
    EXPECT_FALSE(s.IsOpen());
}

TEST(EFCIndexFileTest, EntriesSharingABlobOffsetShareOneBlob)
{
    CEFCIndexFile out;
    Fill(out);
    Bytes file = Written(out);
    // With the table at 63, the second record starts at 63 + 4 + 12 = 79, its blob offset is at 83
    // and its blob length at 87. Both are overwritten from the first record, so the two name the
    // same range.
    size_t table = LE32(file, 10);
    PutLE32(file, table + 4 + 12 + 4, LE32(file, table + 4 + 4)); // entry 2 names entry 1's blob
    PutLE32(file, table + 4 + 12 + 8, LE32(file, table + 4 + 8));
    CEFCIndexFile in;
    ASSERT_EQ(ReadBytes(in, file), 0);
    EXPECT_EQ(in.GetBlobCount(), 1);
    EFCEntryRecord a, b;
    ASSERT_EQ(in.GetEntry(1, &a), 0);
    ASSERT_EQ(in.GetEntry(2, &b), 0);
    EXPECT_EQ(a.pBlob, b.pBlob);
}

TEST(EFCIndexFileTest, EmptyBlobIsReadBackAsNotPresent)
{
    CEFCIndexFile out;
    Fill(out);
    int empty = -1, n = 0;
    // An empty blob is accepted and gets a record in the file, but the reader then answers
    // 11050293 for entry 3 while entry 2 stays readable.
    ASSERT_EQ(out.AddBlob({nullptr, 0}, &empty), 0);
    ASSERT_EQ(out.AddEntry(empty, 0, &n), 0);
    EXPECT_EQ(n, 3);
    Bytes file = Written(out);
    size_t table = LE32(file, 10);
    EXPECT_EQ(LE32(file, table), 3u);
    EXPECT_EQ(LE32(file, table + 4 + 2 * 12 + 8), 0u); // blob length 0

    CEFCIndexFile in;
    ASSERT_EQ(ReadBytes(in, file), 0);
    EFCEntryRecord e;
    EXPECT_EQ(in.GetEntry(3, &e), 11050293);
    EXPECT_EQ(in.GetEntry(2, &e), 0);
}

TEST(EFCIndexFileTest, RewrittenTableCountsOnlyItsRecords)
{
    CEFCIndexFile out;
    Fill(out);
    int empty = -1;
    ASSERT_EQ(out.AddBlob({nullptr, 0}, &empty), 0);
    ASSERT_EQ(out.AddEntry(empty, 0, nullptr), 0);
    Bytes file = Written(out);
    CEFCIndexFile damaged;
    ASSERT_EQ(ReadBytes(damaged, file), 0); // entry 3 is not present

    // Entry 3 was read as not present, so it gets no record this time. The count has to match the
    // records written: one that is too large makes the reader refuse the table with 11050101, as
    // the damaged tables below show.
    Bytes again = Written(damaged);
    size_t table = LE32(again, 10);
    EXPECT_EQ(LE32(again, table), 2u);
    EXPECT_EQ(again.size(), table + 4 + 2 * 12);
    CEFCIndexFile in;
    ASSERT_EQ(ReadBytes(in, again), 0);
    EXPECT_EQ(in.GetEntryCount(), 2);
    EFCEntryRecord e;
    for (int n : {1, 2})
        EXPECT_EQ(in.GetEntry(n, &e), 0);
}

TEST(EFCIndexFileTest, DamagedHeadersAndTables)
{
    using Damage = std::function<void(Bytes&)>;
    // Each case spoils one thing in a file that is otherwise as written. Cutting it at the table
    // offset plus 2 leaves half of the 4-byte count, and taking 5 bytes off the end leaves the
    // last record short.
    struct Case {
        const char* name;
        Damage damage;
        int expected;
    } cases[] = {
        {"first byte", [](Bytes& f) { f[0] = '?'; }, 11050092},
        {"version 2", [](Bytes& f) { f[4] = 2; }, 11050093},
        {"flag A 2", [](Bytes& f) { f[8] = 2; }, 11050094},
        {"flag B 2", [](Bytes& f) { f[9] = 2; }, 11050095},
        {"shorter than a header", [](Bytes& f) { f.resize(10); }, 11050090},
        {"table beyond the file", [](Bytes& f) { PutLE32(f, 10, 0x7FFFFFFF); }, 11050098},
        {"no room for the count", [](Bytes& f) { f.resize(LE32(f, 10) + 2); }, 11050100},
        {"count beyond the file", [](Bytes& f) { PutLE32(f, LE32(f, 10), 0x10000000); }, 11050101},
        {"records cut off", [](Bytes& f) { f.resize(f.size() - 5); }, 11050101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEFCIndexFile out;
        Fill(out);
        Bytes file = Written(out);
        c.damage(file);
        CEFCIndexFile in;
        EXPECT_EQ(ReadBytes(in, file), c.expected);
        EXPECT_EQ(in.GetEntryCount(), 0);
    }
}

TEST(EFCIndexFileTest, DamagedEntriesAreKeptAsNotPresent)
{
    using Damage = std::function<void(Bytes&, size_t record, size_t pairs)>;
    // firstBlobLength 0 means that the length is not compared. A blob length past the end leaves
    // the entry present, while a bad offset does not. The pair count 0x20000000 times 8 bytes per
    // pair is 2^32, which a 32-bit product would turn into 0.
    struct Case {
        const char* name;
        Damage damage;
        bool firstPresent;
        uint32_t firstBlobLength;
    } cases[] = {
        {"blob offset beyond the file", [](Bytes& f, size_t r, size_t) { PutLE32(f, r + 4, 0x7FFFFFF0); }, false, 0},
        {"blob length beyond the file", [](Bytes& f, size_t r, size_t) { PutLE32(f, r + 8, 0xFFFFFFF0); }, true, 0},
        {"pair offset beyond the file", [](Bytes& f, size_t r, size_t) { PutLE32(f, r, 0x7FFFFFF0); }, false, 0},
        {"pair count beyond the file", [](Bytes& f, size_t, size_t p) { PutLE32(f, p, 0x20000000); }, false, 0},
        {"pair kind 2", [](Bytes& f, size_t, size_t p) { f[p + 4] = 2; }, false, 0},
        {"pair kind 7", [](Bytes& f, size_t, size_t p) { f[p + 4] = 7; }, false, 0},
        {"pair width 9 reads as 4", [](Bytes& f, size_t, size_t p) { f[p + 5] = 9; }, true, 16},
        {"both flags set", [](Bytes& f, size_t, size_t) { f[8] = f[9] = 1; }, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEFCIndexFile out;
        Fill(out);
        // The second entry gets a pair array of its own, so damage to the
        // first entry's arrays leaves it alone.
        int own = -1;
        EFCPair one{1, 2};
        ASSERT_EQ(out.AddPairArray({&one, 1, 0, 4}, &own), 0);
        Bytes file = Written(out);
        size_t table = LE32(file, 10);
        size_t record = table + 4;
        // Read before the damage, since one case overwrites this very field and the offset is
        // needed again for entry 2.
        size_t pairs = LE32(file, record);
        c.damage(file, record, pairs);
        // Point entry 2 at the extra array, which follows the first one.
        PutLE32(file, table + 4 + 12, static_cast<uint32_t>(pairs + 6 + 3 * 8));

        CEFCIndexFile in;
        ASSERT_EQ(ReadBytes(in, file), 0);
        ASSERT_EQ(in.GetEntryCount(), 2);
        EFCEntryRecord e;
        int first = in.GetEntry(1, &e);
        EXPECT_EQ(first == 0, c.firstPresent);
        if (first != 0) {
            EXPECT_EQ(first, 11050293);
        } else if (c.firstBlobLength) {
            EXPECT_EQ(e.nBlobLength, c.firstBlobLength);
        }
        // Both flags at once spoil the two entries, though Read itself returns 0; in the other
        // cases entry 2 must survive.
        bool flagsSet = file[8] == 1 && file[9] == 1;
        EXPECT_EQ(in.GetEntry(2, &e) == 0, !flagsSet);
    }
}

TEST(EFCIndexFileTest, ArgumentAndCombinationRefusals)
{
    CEFCIndexFile f;
    Fill(f);
    EFCEntryRecord e;
    EXPECT_EQ(f.GetEntry(0, &e), 5);
    EXPECT_EQ(f.GetEntry(3, &e), 5);
    // Two blobs and one pair array exist, so the highest valid numbers are 1 and 0.
    EXPECT_EQ(f.AddEntry(2, 0, nullptr), 5);
    EXPECT_EQ(f.AddEntry(0, 1, nullptr), 5);
    EXPECT_EQ(f.AddEntry(-1, 0, nullptr), 5);
    EXPECT_EQ(f.Write(nullptr), 5);
    EXPECT_EQ(f.Read(nullptr), 5);
    EXPECT_EQ(f.GetEntryCount(), 0); // reading resets first

    CEosDynamicMemoryStream s;
    struct Case {
        const char* name;
        int flagA, flagB, kind, width;
    } refused[] = {{"both flags", 1, 1, 0, 4}, {"kind 2", 0, 0, 2, 4}, {"width 3", 0, 1, 0, 3}};
    // AddPairArray accepts these kinds and widths; they are refused only at Write, with 3.
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        CEFCIndexFile w;
        w.SetFlags(c.flagA, c.flagB);
        EFCPair p{1, 1};
        ASSERT_EQ(w.AddPairArray({&p, 1, c.kind, c.width}, nullptr), 0);
        EXPECT_EQ(w.Write(&s), 3);
    }
    // An index without entries can be written and read, so the flags can be tested alone.
    CEFCIndexFile flags;
    flags.SetFlags(1, 0);
    Bytes file = Written(flags);
    CEFCIndexFile in;
    ASSERT_EQ(ReadBytes(in, file), 0);
    EXPECT_EQ(in.GetFlagA(), 1);
    EXPECT_EQ(in.GetFlagB(), 0);
}

// Entries of a hostile table may point at blobs that overlap, each reaching
// to the end of the file: read one by one they would hold the file's bytes
// over and over. What a reader loads stays within a few times the file.
TEST(EFCIndexFileTest, OverlappingBlobsLoadAtMostAFewTimesTheFile)
{
    // The pair array follows the 14-byte header and takes 6 bytes, so the blob text starts at 20.
    constexpr uint32_t kPairsAt = 14, kBlobAt = 20, kBlobBytes = 2000, kEntries = 150;
    ByteBuilder b;
    b.Text("!EFC").U32(1).U8(0).U8(0).U32(0);
    b.U32(0).U8(0).U8(4); // an empty pair array
    for (uint32_t i = 0; i < kBlobBytes; ++i)
        b.U8('a' + i % 26);
    const size_t table = b.Size();
    b.PatchU32(10, static_cast<uint32_t>(table));
    b.U32(kEntries);
    // Entry i covers 2000 bytes from 20 + i. The last one ends at 2169, still within the 3824
    // bytes of the file, so no entry is out of range by itself.
    for (uint32_t i = 0; i < kEntries; ++i)
        b.U32(kPairsAt).U32(kBlobAt + i).U32(kBlobBytes);
    const Bytes& file = b.Bytes();

    CEFCIndexFile in;
    ASSERT_EQ(ReadBytes(in, file), 0);
    ASSERT_EQ(in.GetEntryCount(), static_cast<int>(kEntries));
    EFCEntryRecord e;
    ASSERT_EQ(in.GetEntry(1, &e), 0);
    EXPECT_EQ(e.nBlobLength, kBlobBytes);
    EXPECT_EQ(e.pBlob[kBlobBytes - 1], 'a' + (kBlobBytes - 1) % 26);
    uint64_t loaded = 0;
    for (int n = 1; n <= in.GetEntryCount(); ++n) {
        if (in.GetEntry(n, &e) == 0)
            loaded += e.nBlobLength;
    }
    // All 150 entries in full would hold 300000 bytes. The limit is 4 * 3824 = 15296, room for 7
    // blobs of 2000 bytes.
    EXPECT_LE(loaded, 4 * file.size());
}

} // namespace

}  // namespace ORVIA_UNITY_ID
