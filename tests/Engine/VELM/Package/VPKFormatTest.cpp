// Reading the VPK format: headers, index sections, tables and blocks, damaged
// in every field, from packages the test byte builder lays out.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/Package/VPKResult.h"
#include "support/bytes/StreamFixtures.h"
#include "support/velm/VpkPackageFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

using namespace VPKResult;

// Every damage case starts from this package, one section with one part, which opens and reads
// back as it stands. A case changes one thing in it, so the code that comes back belongs to that
// change.
VpkTestPackage OnePart(int width = 4)
{
    VpkTestPackage p;
    p.width = width;
    VpkTestSection s;
    s.entries.push_back(VpkPart("/doc/a.xml", "<a>first</a>"));
    p.sections.push_back(s);
    return p;
}

class VPKFormatTest : public VpkPackageTest {};

// A case sets edit, patch or neither to null. edit changes the description before the builder lays
// out the bytes; patch changes the finished bytes, which is the way to cut a header short.
struct HeaderCase {
    const char* label;
    std::function<void(VpkTestPackage&)> edit;
    std::function<void(VpkBytes&)> patch;
    int expected;
};

TEST_F(VPKFormatTest, DamagedHeadersGetTheirCodes)
{
    // The code depends on where a bad first offset points: 20 lies inside the header and is a bad
    // header field, 0 names no section and leaves the chain short of its count, and 1 << 30 is a
    // plausible offset that fails only when a section header is sought there.
    const HeaderCase cases[] = {
        {"signature", nullptr, [](VpkBytes& b) { b[1] = 'X'; }, kBadSignature},
        {"short signature", nullptr, [](VpkBytes& b) { b.resize(10); }, kHeaderReadFailed},
        {"short after signature", nullptr, [](VpkBytes& b) { b.resize(18); }, kHeaderReadFailed},
        {"short offset", nullptr, [](VpkBytes& b) { b.resize(24); }, kHeaderReadFailed},
        {"minor 2", [](VpkTestPackage& p) { p.minor = 2; }, nullptr, kBadVersion},
        {"major 2", [](VpkTestPackage& p) { p.major = 2; }, nullptr, kBadVersion},
        {"negative count", [](VpkTestPackage& p) { p.count = -1; }, nullptr, kBadHeaderField},
        {"reserved", [](VpkTestPackage& p) { p.reserved = 1; }, nullptr, kBadHeaderField},
        {"width 3", nullptr, [](VpkBytes& b) { b[21] = 3; }, kBadHeaderField},
        {"first inside header", [](VpkTestPackage& p) { p.firstSection = 20; }, nullptr, kBadHeaderField},
        {"count 1 without section", [](VpkTestPackage& p) { p.firstSection = 0; }, nullptr, kShortChain},
        {"count 2, chain of 1", [](VpkTestPackage& p) { p.count = 2; }, nullptr, kShortChain},
        {"first beyond the file", [](VpkTestPackage& p) { p.firstSection = 1u << 30; }, nullptr, kBadSectionHeader},
        {"first negative at W 8",
         [](VpkTestPackage& p) {
             // Only eight-byte offsets have room for this value. Its top bit is set, so read as a
             // signed 64-bit number it is negative, and it counts as a bad header field rather
             // than an offset beyond the file.
             p.width = 8;
             p.firstSection = 0x8000000000000000ull;
         },
         nullptr, kBadHeaderField},
    };
    for (const HeaderCase& c : cases) {
        VpkTestPackage p = OnePart();
        if (c.edit)
            c.edit(p);
        VpkBytes bytes = BuildVpk(p).bytes;
        if (c.patch)
            c.patch(bytes);
        // Starts at -1 so that a result OpenBytes did not set cannot pass for success.
        int result = -1;
        VpkPackagePtr package = OpenBytes(bytes, &result);
        EXPECT_EQ(result, c.expected) << c.label;
        // A package object comes back even when opening fails, and it must report no sections
        // rather than whatever the header announced.
        EXPECT_EQ(package->GetSectionCount(), 0) << c.label;
    }
}

TEST_F(VPKFormatTest, AcceptedHeaderVariants)
{
    // An empty package, any bytes after the signature, width 0 read as 4.
    VpkTestPackage empty;
    // A package without sections opens with success, and listing its root succeeds too with
    // nothing in the list: empty is not an error.
    int result = -1;
    VpkBytes bytes = BuildVpk(empty).bytes;
    VpkPackagePtr package = OpenBytes(bytes, &result);
    EXPECT_EQ(result, 0);
    std::vector<CWideString> parts;
    EXPECT_EQ(package->ListParts(CWideString(L"/"), parts), 0);
    EXPECT_TRUE(parts.empty());

    VpkTestPackage tail = OnePart();
    tail.signatureTail = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Minor version 0 is accepted, while the header cases refuse 2. The version reads back with
    // the major number in the high byte and the minor in the low one, so 1.0 gives 0x0100.
    tail.minor = 0;
    bytes = BuildVpk(tail).bytes;
    package = OpenBytes(bytes, &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(package->GetPackageVersion(), 0x0100);
    EXPECT_EQ(ReadText(*package, L"/doc/a.xml"), "<a>first</a>");

    VpkTestPackage zero = OnePart(0);
    bytes = BuildVpk(zero).bytes;
    package = OpenBytes(bytes, &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(ReadText(*package, L"/doc/a.xml"), "<a>first</a>");
}

// Like HeaderCase, with a width added, because some values fit only wider offsets: a negative base
// or next offset needs width 8. The patch gets the whole layout, so it can find a section's tables
// by position.
struct SectionCase {
    const char* label;
    int width;
    std::function<void(VpkTestSection&)> edit;
    std::function<void(VpkTestLayout&)> patch;
    int expected;
};

// Builds a name table from a count and raw record bytes without comparing the two, so a case can
// announce more records than it holds, or a negative number of them.
VpkBytes NamesWithCount(int32_t count, const VpkBytes& rest)
{
    VpkBytes out;
    // Writes the count lowest byte first: 2 becomes 02 00 00 00 and -1 becomes FF FF FF FF.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(count) >> (8 * i)));
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// The identifier VpkNameTable gives its first record. Entry records built with it therefore land
// on "/doc/a.xml", so a case that damages another field of the entry fails on that field and not
// on an unknown identifier.
VpkBytes Id1() { return VpkIdentifier(1); }

TEST_F(VPKFormatTest, DamagedSectionsGetTheirCodes)
{
    // Two cases lean on the order of checks inside the name table. With count 2 and 28 bytes of
    // records the table has 32 bytes, and 16 * 2 = 32 is not below that, so the count is refused.
    // With count 1 and 24 bytes the count passes, and the missing zero after the name is what
    // fails.
    const SectionCase cases[] = {
        {"signature", 4, nullptr, [](VpkTestLayout& l) { l.bytes[l.sections[0].offset + 3] = 'x'; }, kBadSectionHeader},
        {"name table as long as the section", 4,
         [](VpkTestSection& s) {
             // At width 4 a section of 37 bytes has no room for tables, so a name table of 237
             // bytes in a section of 237 leaves nothing for the header before it.
             s.nameTableSize = 37 + 200;
             s.length = 37 + 200;
         },
         nullptr, kBadSectionHeader},
        {"length beyond the file", 4, [](VpkTestSection& s) { s.length = 1u << 30; }, nullptr, kBadSectionHeader},
        {"no table bytes", 4,
         [](VpkTestSection& s) {
             s.length = 37;
             s.nameTableSize = 0;
         },
         nullptr, kBadSectionHeader},
        {"names past the end", 4,
         [](VpkTestSection& s) {
             // The name table would end at 37 + 30 = 67, past the section's 40 bytes.
             s.length = 40;
             s.nameTableSize = 30;
         },
         nullptr, kBadSectionHeader},
        {"negative base", 8, [](VpkTestSection& s) { s.base = 0x8000000000000001ull; }, nullptr, kBadSectionHeader},
        {"negative next", 8, [](VpkTestSection& s) { s.next = 0x8000000000000001ull; }, nullptr, kBadSectionHeader},
        {"digest", 4, [](VpkTestSection& s) { s.badDigest = true; }, nullptr, kDigestMismatch},
        {"name table byte", 4, nullptr, [](VpkTestLayout& l) { l.bytes[l.sections[0].namesStart + 25] ^= 1; },
         kDigestMismatch},
        {"entry table byte", 4, nullptr, [](VpkTestLayout& l) { l.bytes[l.sections[0].entriesStart + 1] ^= 1; },
         kDigestMismatch},
        {"negative name count", 4, [](VpkTestSection& s) { s.plainNames = NamesWithCount(-1, VpkBytes(40, 'a')); },
         nullptr, kBadNameTable},
        {"name table under 4 bytes", 4,
         [](VpkTestSection& s) {
             s.plainNames = VpkBytes{0, 0};
         },
         nullptr, kBadNameTable},
        {"16 N not below the size", 4, [](VpkTestSection& s) { s.plainNames = NamesWithCount(2, VpkBytes(28, 'a')); },
         nullptr, kBadNameTable},
        {"name without zero", 4,
         [](VpkTestSection& s) {
             VpkBytes rest = Id1();
             rest.insert(rest.end(), {'/', 'a', 'b', 'c'});
             s.plainNames = NamesWithCount(1, rest);
         },
         nullptr, kBadNameTable},
        {"one-byte name", 4, [](VpkTestSection& s) { s.plainNames = VpkNameTable({"/"}); }, nullptr, kBadNameTable},
        {"record past the table", 4,
         [](VpkTestSection& s) {
             VpkBytes names = VpkNameTable({"/doc/a.xml"});
             // The first byte is the low byte of the count, which now announces two records where
             // one was written. The zero bytes added below make the table long enough that 16 N
             // stays below its size, so the failure comes from the second record and not from the
             // count check.
             names[0] = 2;
             names.resize(names.size() + 20, 0);
             s.plainNames = names;
         },
         nullptr, kBadNameTable},
        {"coded names not zlib", 4,
         [](VpkTestSection& s) {
             // A zlib stream has 8 in the low four bits of its first byte; 0x41 has 1 there, so
             // decoding fails at once. Flag 1 marks the name table as coded, flag 2 further down
             // the entry table.
             s.plainNames = VpkBytes(30, 0x41);
             s.flags = 1;
         },
         nullptr, kBadNameTable},
        {"kind 7", 4, [](VpkTestSection& s) { s.plainEntries = VpkEntryRecord(4, 7, 4, Id1()); }, nullptr,
         kBadEntryTable},
        {"kind 14", 2, [](VpkTestSection& s) { s.plainEntries = VpkEntryRecord(2, 14, 4, Id1()); }, nullptr,
         kBadEntryTable},
        {"unknown identifier", 4, [](VpkTestSection& s) { s.plainEntries = VpkEntryRecord(4, 1, 4, VpkIdentifier(9)); },
         nullptr, kBadEntryTable},
        {"negative block offset", 8,
         [](VpkTestSection& s) { s.plainEntries = VpkEntryRecord(8, 1, 0x8000000000000000ull, Id1()); }, nullptr,
         kBadEntryTable},
        {"entry on an unconvertible name", 4, [](VpkTestSection& s) { s.plainNames = VpkNameTable({"/\xC0\xAF"}); },
         nullptr, kBadEntryTable},
        {"coded entries not zlib", 4,
         [](VpkTestSection& s) {
             s.plainEntries = VpkBytes(44, 0x41);
             s.flags = 2;
         },
         nullptr, kBadEntryTable},
    };
    // An edit is in place before the builder computes the digest, so damaged tables still carry a
    // matching one and the error comes from the table itself. A patch to a table byte comes after,
    // so the digest no longer fits and kDigestMismatch is expected.
    for (const SectionCase& c : cases) {
        VpkTestPackage p = OnePart(c.width);
        if (c.edit)
            c.edit(p.sections[0]);
        VpkTestLayout layout = BuildVpk(p);
        if (c.patch)
            c.patch(layout);
        int result = -1;
        VpkPackagePtr package = OpenBytes(layout.bytes, &result);
        EXPECT_EQ(result, c.expected) << c.label;
    }
}

// The counterpart of the damaged sections: unusual tables that must open. A name that cannot be
// converted is harmless here because no entry uses it; in the damaged cases an entry points at
// such a name and the section fails.
TEST_F(VPKFormatTest, ValidTableVariants)
{
    struct Case {
        const char* label;
        std::function<void(VpkTestSection&)> edit;
        const char* part; // read back from "/doc/a.xml", or null: no such part
    };
    const Case cases[] = {
        {"count 0, end record only", [](VpkTestSection& s) { s.entries.clear(); }, nullptr},
        {"no end record", [](VpkTestSection& s) { s.endRecord = false; }, "<a>first</a>"},
        {"short tail after the records",
         [](VpkTestSection& s) {
             // Twenty bytes are too few for another record, which needs a kind, a four-byte block
             // offset and a 16-byte identifier. The walk over the entries has to stop there
             // without an error.
             s.endRecord = false;
             s.plainEntries = VpkEntryRecord(4, 1, 4, Id1());
             s.plainEntries->resize(s.plainEntries->size() + 20, 0);
         },
         "<a>first</a>"},
        {"flag bits 2-7", [](VpkTestSection& s) { s.extraFlags = 0xFC; }, "<a>first</a>"},
        {"coded tables", [](VpkTestSection& s) { s.codedNames = s.codedEntries = true; }, "<a>first</a>"},
        {"unconvertible name nobody uses",
         [](VpkTestSection& s) {
             s.plainNames = VpkNameTable({"/doc/a.xml", "/\xC0\xAF"});
         },
         "<a>first</a>"},
        {"data area first", [](VpkTestSection& s) { s.dataFirst = true; }, "<a>first</a>"},
        {"gaps between blocks",
         [](VpkTestSection& s) {
             // The extra part goes in front, so the block of "/doc/a.xml" is no longer the first
             // one and can be found only through its offset, not by assuming that blocks touch.
             s.gap = 7;
             s.entries.insert(s.entries.begin(), VpkPart("/other", "zz"));
         },
         "<a>first</a>"},
        {"backslash separators", [](VpkTestSection& s) { s.entries[0].name = "\\doc\\a.xml"; }, "<a>first</a>"},
    };
    for (const Case& c : cases) {
        VpkTestPackage p = OnePart();
        c.edit(p.sections[0]);
        const VpkBytes bytes = BuildVpk(p).bytes;
        int result = -1;
        VpkPackagePtr package = OpenBytes(bytes, &result);
        ASSERT_EQ(result, 0) << c.label;
        if (c.part != nullptr)
            EXPECT_EQ(ReadText(*package, L"/doc/a.xml"), c.part) << c.label;
        else
            EXPECT_EQ(ReadText(*package, L"/doc/a.xml"), "<error 5054>") << c.label;
    }
}

// A name table of (identifier, name) records as a writer other than ours may
// number them.
VpkBytes NamesWithIds(const std::vector<std::pair<VpkBytes, std::string>>& records)
{
    // Each record is a 16-byte identifier, the name and a closing zero, with the count put in
    // front. Identifiers are taken as given, so they may repeat, run backwards or be no numbers at
    // all.
    VpkBytes rest;
    for (const auto& [id, name] : records) {
        rest.insert(rest.end(), id.begin(), id.end());
        rest.insert(rest.end(), name.begin(), name.end());
        rest.push_back(0);
    }
    return NamesWithCount(static_cast<int32_t>(records.size()), rest);
}

TEST_F(VPKFormatTest, IdentifiersAreOpaqueKeys)
{
    // Two parts, "/a" holding "A" at block offset 4 and "/b" holding "BB"
    // after it (a block is 1 + W + 1 bytes before its data); the cases give
    // the tables their own identifiers.
    const VpkBytes opaqueA(16, 0xAB);
    const VpkBytes opaqueB(16, 0x01);
    VpkBytes tailed = VpkIdentifier(1);
    tailed[15] = 1; // record number 1 with a tail: not the writer's form
    // One entry record for each part, both of kind 1. At width 4 the first block takes 1 + 4 + 1
    // bytes and one byte of data, 7 in all, so the second starts at 4 + 7 = 11.
    auto entries = [](const VpkBytes& a, const VpkBytes& b) {
        VpkBytes out = VpkEntryRecord(4, 1, 4, a);
        const VpkBytes second = VpkEntryRecord(4, 1, 4 + 7, b);
        out.insert(out.end(), second.begin(), second.end());
        return out;
    };
    struct Case {
        const char* label;
        VpkBytes names;
        VpkBytes entries;
        const char* a; // "/a" read back
        const char* b; // "/b" read back
    };
    // In the repeated case the only entry goes to "/a", so "/b" has no entries and counts as
    // missing. When the first record's name cannot be converted it does not claim the identifier,
    // and the same entry form leads to "/b" and its block at 11.
    const Case cases[] = {
        {"numbered backwards", NamesWithIds({{VpkIdentifier(2), "/a"}, {VpkIdentifier(1), "/b"}}),
         entries(VpkIdentifier(2), VpkIdentifier(1)), "A", "BB"},
        {"opaque", NamesWithIds({{opaqueB, "/b"}, {opaqueA, "/a"}}), entries(opaqueA, opaqueB), "A", "BB"},
        {"a number with a tail", NamesWithIds({{tailed, "/a"}, {VpkIdentifier(2), "/b"}}),
         entries(tailed, VpkIdentifier(2)), "A", "BB"},
        {"the first of a repeated identifier wins", NamesWithIds({{opaqueA, "/a"}, {opaqueA, "/b"}}),
         VpkEntryRecord(4, 1, 4, opaqueA), "A", "<error 5054>"},
        {"an unconvertible first record leaves the identifier to the next",
         NamesWithIds({{opaqueA, "/\xC0\xAF"}, {opaqueA, "/b"}}), VpkEntryRecord(4, 1, 4 + 7, opaqueA),
         "<error 5054>", "BB"},
    };
    // The entries below supply the two data blocks; the tables the builder would derive from them
    // are replaced by the case's own.
    for (const Case& c : cases) {
        VpkTestPackage p;
        VpkTestSection s;
        s.entries.push_back(VpkPart("/a", "A"));
        s.entries.push_back(VpkPart("/b", "BB"));
        s.plainNames = c.names;
        s.plainEntries = c.entries;
        p.sections.push_back(s);
        const VpkBytes bytes = BuildVpk(p).bytes;
        int result = -1;
        VpkPackagePtr package = OpenBytes(bytes, &result);
        ASSERT_EQ(result, 0) << c.label;
        EXPECT_EQ(ReadText(*package, L"/a"), c.a) << c.label;
        EXPECT_EQ(ReadText(*package, L"/b"), c.b) << c.label;
    }
    // An entry on an identifier no record has still fails the section, in
    // either kind of table.
    for (const VpkBytes& names : {VpkNameTable({"/a", "/b"}), NamesWithIds({{opaqueA, "/a"}, {opaqueB, "/b"}})}) {
        VpkTestPackage p = OnePart();
        p.sections[0].plainNames = names;
        // Identifier 3 is in neither table: the numbered one stops at 2, and the opaque one holds
        // only repeated-byte values.
        p.sections[0].plainEntries = VpkEntryRecord(4, 1, 4, VpkIdentifier(3));
        int result = -1;
        VpkPackagePtr package = OpenBytes(BuildVpk(p).bytes, &result);
        EXPECT_EQ(result, kBadEntryTable);
    }
}

TEST_F(VPKFormatTest, ChainsThatComeBackOrEndEarly)
{
    VpkTestPackage loop;
    loop.sections.resize(2);
    loop.sections[0].entries.push_back(VpkPart("/a", "1"));
    loop.sections[1].entries.push_back(VpkPart("/b", "2"));
    // One more than the sections present, so the count alone does not end the walk before the link
    // back to the first section is reached.
    loop.count = 3;
    VpkTestLayout layout = BuildVpk(loop);
    // The second section names the first as its next one.
    VpkTestPackage again = loop;
    // The offset comes from the earlier layout. It still holds after rebuilding, because setting
    // the next field changes a value in the section and not its size.
    again.sections[1].next = layout.sections[0].offset;
    int result = -1;
    VpkBytes bytes = BuildVpk(again).bytes;
    VpkPackagePtr package = OpenBytes(bytes, &result);
    EXPECT_EQ(result, kBadSectionHeader);

    // A huge announced count stops where the chain ends.
    again = loop;
    again.count = 0x7FFFFFFF;
    bytes = BuildVpk(again).bytes;
    package = OpenBytes(bytes, &result);
    EXPECT_EQ(result, kShortChain);
}

TEST_F(VPKFormatTest, NamesOfAnyLengthOpenWithTheFolderTree)
{
    // 100,000 folders deep, 200,000 characters. Anything that recursed once per folder, while
    // building the tree or freeing it, would go that deep on the stack.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "/d";
    VpkTestPackage p = OnePart();
    p.sections[0].entries.push_back(VpkPart(deep, "deep"));
    p.sections[0].entries.push_back(VpkPart("/a//b", "odd"));
    const VpkBytes bytes = BuildVpk(p).bytes;
    int result = -1;
    VpkPackagePtr package = OpenBytes(bytes, &result);
    ASSERT_EQ(result, 0);
    std::vector<CWideString> parts;
    ASSERT_EQ(package->ListParts(CWideString(L"/"), parts), 0);
    // "/a//b", with an empty folder name in the middle, is kept as a part of its own beside the
    // deep one and "/doc/a.xml".
    EXPECT_EQ(parts.size(), 3u);
    // "/d/d" is only a leading stretch of the deep name and gives 0, whereas the full name of a
    // part gives 2.
    EXPECT_EQ(package->GetPathKind(CWideString(L"/d/d")), 0);
    EXPECT_EQ(package->GetPathKind(CWideString(L"/doc/a.xml")), 2);
    EXPECT_EQ(ReadText(*package, L"/doc/a.xml"), "<a>first</a>");
}

// No expected code here: each case must open, then fail in the same way on reading and on
// verification.
struct BlockCase {
    const char* label;
    int width;
    std::function<void(VpkTestEntry&)> edit;
    std::function<void(VpkTestLayout&)> patch;
};

TEST_F(VPKFormatTest, UnreadableBlocksFailWhenReadNotWhenOpened)
{
    const BlockCase cases[] = {
        {"block offset 0", 4,
         [](VpkTestEntry& e) {
             // The entry's offset is set by hand and no block is written for it, so nothing
             // readable lies behind the entry.
             e.blockOffset = 0;
             e.noBlock = true;
         },
         nullptr},
        {"block beyond the file", 4,
         [](VpkTestEntry& e) {
             e.blockOffset = 1u << 20;
             e.noBlock = true;
         },
         nullptr},
        {"offset near 2^63", 8,
         [](VpkTestEntry& e) {
             // This is 2^63 - 16, positive by itself, but adding a base of 16 or more goes past
             // the largest signed 64-bit value. A bounds check that adds first and compares
             // afterwards would be misled.
             e.blockOffset = 0x7FFFFFFFFFFFFFF0ull;
             e.noBlock = true;
         },
         nullptr},
        {"length beyond the file", 4, [](VpkTestEntry& e) { e.storedLength = 5000; }, nullptr},
        {"length near 2^63", 8, [](VpkTestEntry& e) { e.storedLength = 0x7FFFFFFFFFFFFFFFull; }, nullptr},
        {"length 2^64 - 1", 8, [](VpkTestEntry& e) { e.storedLength = ~0ull; }, nullptr},
        {"eight codes", 4, [](VpkTestEntry& e) { e.codes = {2, 2, 2, 2, 2, 2, 2, 2}; }, nullptr},
        {"code 0", 4, [](VpkTestEntry& e) { e.codes = {0}; }, nullptr},
        {"codes run to the end of the file", 2,
         [](VpkTestEntry& e) {
             // With no data and no end code, a width 2 block is 1 + 2 bytes and two codes, 5 bytes
             // in all. The patch cuts the file right there, so the search for the end of the codes
             // meets the end of the file.
             e.data.clear();
             e.codes = {2, 2};
             e.endCodes = false;
         },
         [](VpkTestLayout& l) { l.bytes.resize(l.sections[0].blocks[0] + 5); }},
    };
    for (const BlockCase& c : cases) {
        VpkTestPackage p = OnePart(c.width);
        c.edit(p.sections[0].entries[0]);
        VpkTestLayout layout = BuildVpk(p);
        if (c.patch)
            c.patch(layout);
        int result = -1;
        VpkPackagePtr package = OpenBytes(layout.bytes, &result);
        // Opening must succeed first: blocks are not examined until a part is read, so one bad
        // block does not keep the rest of a package from being used.
        ASSERT_EQ(result, 0) << c.label;
        EXPECT_EQ(ReadText(*package, L"/doc/a.xml", 0, 0), "<error 5025>") << c.label;
        EXPECT_EQ(package->VerifyPartChecksums(1), kUnreadableData) << c.label;
    }
}

TEST_F(VPKFormatTest, SevenCodesReadAndDataBytesAreCheckedOnlyByVerification)
{
    VpkTestPackage p = OnePart();
    // Seven codes are the most a block may carry; the case with eight above is unreadable.
    p.sections[0].entries[0].codes = {2, 2, 2, 2, 2, 2, 2};
    VpkTestLayout layout = BuildVpk(p);
    int result = -1;
    VpkPackagePtr package = OpenBytes(layout.bytes, &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(ReadText(*package, L"/doc/a.xml", 0, 0), "<a>first</a>");
    EXPECT_EQ(package->VerifyPartChecksums(1), 0);

    // Byte 1 of the data is the 'a' of "<a>", and 0x61 ^ 0x20 = 0x41 turns it into 'A'. The
    // block's structure stays intact, so the read returns the altered text without an error and
    // only verification reports the mismatch.
    layout.bytes[layout.sections[0].data[0] + 1] ^= 0x20;
    package = OpenBytes(layout.bytes, &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(ReadText(*package, L"/doc/a.xml", 0, 0), "<A>first</a>");
    EXPECT_EQ(package->VerifyPartChecksums(0), kDigestMismatch);
}

// How a part resolves from its entries across sections: one entry list per
// section, the expected data (or the missing-part code).
struct ResolveCase {
    const char* label;
    // Each pair is an entry kind and its data. As the cases show, 1 is a whole part, 2 a piece
    // added to what came before, 3 a replacement, and 4 a removal.
    std::vector<std::vector<std::pair<int, std::string>>> sections;
    // Counts sections from the start of the chain; 0 means all of them.
    int sectionLimit;
    std::string expected;
};

TEST_F(VPKFormatTest, PartsResolveFromTheirEntries)
{
    // Entries apply in section order, and within a section in table order. A replacement, a
    // removal or kind 0 discards what came before it, but a later piece starts the part again:
    // "a", removal, "b" gives "b". Pieces need no whole part in front, so "x" and "y" alone give
    // "xy".
    const ResolveCase cases[] = {
        {"whole, two pieces", {{{1, "a"}}, {{2, "b"}}, {{2, "c"}}}, 0, "abc"},
        {"replacement ends the walk", {{{1, "a"}}, {{2, "b"}}, {{3, "c"}}}, 0, "c"},
        {"removal", {{{1, "a"}}, {{2, "b"}}, {{4, ""}}}, 0, "<error 5054>"},
        {"kind 0 hides like a removal", {{{1, "a"}}, {{0, ""}}}, 0, "<error 5054>"},
        {"pieces alone", {{{2, "x"}}, {{2, "y"}}}, 0, "xy"},
        {"piece after a removal", {{{1, "a"}}, {{4, ""}}, {{2, "b"}}}, 0, "b"},
        {"whole and piece in one section", {{{1, "a"}, {2, "b"}}}, 0, "ab"},
        {"replacement in the same section", {{{1, "a"}, {3, "b"}}}, 0, "b"},
        {"section limit hides a removal", {{{1, "a"}}, {{4, ""}}}, 1, "a"},
        {"section limit hides pieces", {{{1, "a"}}, {{2, "b"}}, {{2, "c"}}}, 2, "ab"},
    };
    for (const ResolveCase& c : cases) {
        VpkTestPackage p;
        for (const auto& entries : c.sections) {
            VpkTestSection s;
            for (const auto& [kind, data] : entries)
                s.entries.push_back(VpkPart("/p", data, kind));
            p.sections.push_back(s);
        }
        const VpkBytes bytes = BuildVpk(p).bytes;
        int result = -1;
        VpkPackagePtr package = OpenBytes(bytes, &result);
        ASSERT_EQ(result, 0) << c.label;
        EXPECT_EQ(ReadText(*package, L"/p", c.sectionLimit), c.expected) << c.label;
    }
}

TEST_F(VPKFormatTest, EveryWidthAndTableCodingReads)
{
    // Width 0 is included because it has to behave as 4 throughout, with blocks and coded tables
    // too, not just in the header.
    for (int width : {2, 4, 8, 0}) {
        for (int coding = 0; coding < 4; ++coding) {
            VpkTestPackage p;
            p.width = width;
            for (int k = 0; k < 3; ++k) {
                VpkTestSection s;
                // The two bits of coding switch the tables separately, so 0 to 3 covers neither,
                // names only, entries only and both.
                s.codedNames = coding & 1;
                s.codedEntries = coding & 2;
                // Lengths and letters differ by section, so a read from the wrong one shows: "/s2"
                // is 10 + 2 = 12 times 'c'. "/shared" begins as a whole part in the first section
                // and gains a piece in each later one, giving "012".
                s.entries.push_back(VpkPart("/s" + std::to_string(k), std::string(10 + k, char('a' + k))));
                s.entries.push_back(VpkPart("/shared", std::to_string(k), k == 0 ? 1 : 2));
                p.sections.push_back(s);
            }
            const VpkBytes bytes = BuildVpk(p).bytes;
            int result = -1;
            VpkPackagePtr package = OpenBytes(bytes, &result);
            ASSERT_EQ(result, 0) << width << " " << coding;
            EXPECT_EQ(package->GetSectionCount(), 3);
            EXPECT_EQ(ReadText(*package, L"/s2"), std::string(12, 'c'));
            EXPECT_EQ(ReadText(*package, L"/shared"), "012");
            EXPECT_EQ(package->VerifyPartChecksums(1), 0);
        }
    }
}

TEST_F(VPKFormatTest, SectionLimitReadsOnlyTheFirstSections)
{
    VpkTestPackage p;
    p.sections.resize(3);
    p.sections[0].entries.push_back(VpkPart("/a", "1"));
    p.sections[1].entries.push_back(VpkPart("/b", "2"));
    p.sections[2].entries.push_back(VpkPart("/c", "3"));
    // The third section is damaged: a limit keeps it from being read at all.
    p.sections[2].badDigest = true;
    const std::wstring path = PutFile("limit.vpk", BuildVpk(p).bytes);
    VpkPackagePtr package = MakePackage();
    // Limit 0 reads the whole chain and meets the damaged section. The same package object is then
    // opened again with limit 1, so a failed open must leave it usable.
    EXPECT_EQ(package->OpenPathReadOnly(CWideString(path.c_str()), 0), kDigestMismatch);
    ASSERT_EQ(package->OpenPathReadOnly(CWideString(path.c_str()), 1), 0);
    EXPECT_EQ(ReadText(*package, L"/a"), "1");
    // The second section is intact, yet its part is missing, since the limit of 1 stops before it.
    EXPECT_EQ(ReadText(*package, L"/b"), "<error 5054>");
    // The section count still covers all three sections, although only the first was read.
    EXPECT_EQ(package->GetSectionCount(), 3);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
