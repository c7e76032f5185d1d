// Saving: the layouts of the three save kinds on the bytes, the merge of the
// last two sections, round trips over widths, table coding, filters and
// save kinds, and saves that fail part-way.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/Stream/DynamicMemoryStream.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/Package/VPKResult.h"
#include "support/bytes/StreamFixtures.h"
#include "support/velm/VpkPackageFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

using namespace VPKResult;

const unsigned char kKey[16] = {7, 1, 7, 1, 7, 1, 7, 1, 2, 2, 2, 2, 3, 3, 3, 3};
const VPKPartKey kPartKey{kKey, 16, L"AES-128-CTR"};
// The closing 255 entry is part of the count that callers pass: 2 for this list and 3 for the
// next.
const VPKFilterSpec kDeflate[] = {{2, nullptr}, {255, nullptr}};
// The filters are applied from the front: deflate first, then the cipher. Reading needs the key
// again and goes the other way.
const VPKFilterSpec kCipher[] = {{2, nullptr}, {128, &kPartKey}, {255, nullptr}};

// A caller's stream whose n-th write fails (0: none fails).
class FailingStream : public CEosDynamicMemoryStream {
public:
    int Write(const void* data, int64_t length) override
    {
        // Writes are counted only while failAt is set, so the writes that fill the stream
        // beforehand do not count. The counter then runs on past failAt, so one write fails and
        // the later ones work again.
        if (failAt != 0 && ++writes == failAt)
            return EngineResult::kStreamCopyFailed;
        return CEosDynamicMemoryStream::Write(data, length);
    }
    int failAt = 0;
    int writes = 0;
};

// The entries keep the order of the section's table, so comparisons check the layout as well as
// the content.
std::vector<std::pair<std::string, int>> EntriesOf(const VpkParsedSection& s)
{
    std::vector<std::pair<std::string, int>> out;
    for (const VpkParsedEntry& e : s.entries)
        out.emplace_back(e.name, e.kind);
    return out;
}

// Blocks lie one after another from base + 4.
void ExpectContiguous(const VpkParsedSection& s, int width)
{
    uint64_t expected = 4;
    for (const VpkParsedEntry& e : s.entries) {
        // Kinds 1 to 3 are a whole part, a piece and a replacement, and each has a block. A
        // removal, kind 4, has none and takes no room.
        if (e.kind < 1 || e.kind > 3)
            continue;
        EXPECT_EQ(e.blockOffset, expected) << e.name;
        // A block is two bytes, the length field, one byte per filter code and the data. With
        // width 2, an unfiltered "again" takes 2 + 2 + 5 = 9 bytes, so the next block starts at
        // 13.
        expected += 2 + width + e.codes.size() + e.data.size();
    }
}

class VPKPackageSaveTest : public VpkPackageTest {
protected:
    VpkPackagePtr CreateAt(const std::string& name, int width = 4, int version = 258)
    {
        VpkPackagePtr package = MakePackage();
        // The helper returns a value, and a fatal assertion works only in a function returning
        // void, so a failure is noted here and the test goes on.
        EXPECT_EQ(package->Create(CWideString(m_scratch.WideJoin(name).c_str()), 16, version, width, 0), 0);
        return package;
    }
    VpkPackagePtr Reopen(const std::string& name, int version = 0)
    {
        VpkPackagePtr package = MakePackage();
        EXPECT_EQ(package->OpenPath(CWideString(m_scratch.WideJoin(name).c_str()), false), 0);
        // Version 0 leaves the format unset, which is enough for tests without ciphered parts.
        if (version != 0) {
            EXPECT_EQ(package->SetFormat(16, version), 0);
        }
        return package;
    }
};

// Writes the whole part and replaces what was there. The count must include the closing entry of
// the filter list.
int Put(CVPKPackage& p, const wchar_t* path, const std::string& data, const VPKFilterSpec* filters = nullptr,
        int count = 0)
{
    return p.WritePartFromBuffer(CWideString(path), data.data(), static_cast<int64_t>(data.size()), filters, count,
                                 false);
}

// Adds a piece behind the data the part already has. If there is no such part yet, the piece
// becomes the whole part.
int Add(CVPKPackage& p, const wchar_t* path, const std::string& data)
{
    return p.AppendPartFromBuffer(CWideString(path), data.data(), static_cast<int64_t>(data.size()), nullptr, 0);
}

TEST_F(VPKPackageSaveTest, NewPackageSavedWhole)
{
    VpkPackagePtr package = CreateAt("whole.vpk", 2);
    ASSERT_EQ(Put(*package, L"/a", "alpha"), 0);
    ASSERT_EQ(Put(*package, L"/b", "beta", kDeflate, 2), 0);
    // "/a" is written twice and "/c" is written and then removed, so the unsaved package holds
    // data that must not reach the saved file.
    ASSERT_EQ(Put(*package, L"/a", "again"), 0);
    ASSERT_EQ(Put(*package, L"/c", "gamma"), 0);
    ASSERT_EQ(package->RemovePart(CWideString(L"/c")), 0);
    ASSERT_EQ(package->Save(false, false), 0);

    const VpkParsed parsed = ParseVpk(FileBytes("whole.vpk"));
    ASSERT_TRUE(parsed.ok) << parsed.problem;
    EXPECT_EQ(parsed.count, 1);
    EXPECT_EQ(parsed.widthByte, 2);
    // The header grows with the width: 24 bytes here, 26 for width 4 and 30 for width 8. The
    // section follows it directly.
    EXPECT_EQ(parsed.firstSection, 24u);
    const VpkParsedSection& s = parsed.sections[0];
    // A full save puts the table first and the data right behind it.
    EXPECT_EQ(s.base, s.offset + s.length);
    EXPECT_EQ(EntriesOf(s), (std::vector<std::pair<std::string, int>>{{"/a", 1}, {"/b", 1}}));
    ExpectContiguous(s, 2);
    // Nothing of the streamed blocks is kept.
    const uint64_t end = s.base + 4 + (2 + 2 + 5) + (2 + 2 + 1 + s.entries[1].data.size());
    // The file ends with the last live block. A leftover of "alpha" or "gamma" would make it
    // longer.
    EXPECT_EQ(FileBytes("whole.vpk").size(), end);
    EXPECT_EQ(ReadText(*package, L"/a"), "again");
    EXPECT_EQ(ReadText(*Reopen("whole.vpk"), L"/b"), "beta");
}

// An incremental save of a new package leaves the blocks where they were streamed and writes the
// table after them, the reverse of the full save's order.
TEST_F(VPKPackageSaveTest, NewPackageSavedIncrementallyKeepsItsStreamedBlocks)
{
    VpkPackagePtr package = CreateAt("streamed.vpk", 8);
    ASSERT_EQ(Put(*package, L"/a", "alpha"), 0);
    ASSERT_EQ(Put(*package, L"/b", "beta"), 0);
    ASSERT_EQ(package->Save(true, false), 0);
    const VpkParsed parsed = ParseVpk(FileBytes("streamed.vpk"));
    ASSERT_TRUE(parsed.ok) << parsed.problem;
    ASSERT_EQ(parsed.count, 1);
    const VpkParsedSection& s = parsed.sections[0];
    EXPECT_EQ(s.base, 30u); // the data area right after the header
    EXPECT_GT(s.offset, s.base);
    // The table is the last thing in the file, so nothing lies behind it.
    EXPECT_EQ(s.offset + s.length, FileBytes("streamed.vpk").size());
    ExpectContiguous(s, 8);
    EXPECT_EQ(ReadText(*Reopen("streamed.vpk"), L"/b"), "beta");

    // Saving again without a change leaves the file alone.
    const VpkBytes before = FileBytes("streamed.vpk");
    ASSERT_EQ(package->Save(true, false), 0);
    EXPECT_EQ(FileBytes("streamed.vpk"), before);
    // An empty new package saves as its header.
    VpkPackagePtr empty = CreateAt("empty.vpk");
    ASSERT_EQ(empty->Save(false, false), 0);
    EXPECT_EQ(FileBytes("empty.vpk").size(), 26u);
    empty = CreateAt("empty2.vpk");
    ASSERT_EQ(empty->Save(true, false), 0);
    // Without parts there is no section at all, and the count in the header stays 0.
    EXPECT_EQ(ParseVpk(FileBytes("empty2.vpk")).count, 0);
}

TEST_F(VPKPackageSaveTest, IncrementalSaveOnlyAppendsAndLinks)
{
    VpkTestPackage p;
    // The header says width 0. An incremental save has to keep that byte, since the old sections
    // were written under it.
    p.width = 0;
    p.sections.resize(2);
    p.sections[0].entries = {VpkPart("/a", "1")};
    p.sections[1].entries = {VpkPart("/b", "2")};
    const VpkTestLayout layout = BuildVpk(p);
    PutFile("book.vpk", layout.bytes);
    VpkPackagePtr package = Reopen("book.vpk");
    ASSERT_EQ(Put(*package, L"/a", "one"), 0);
    ASSERT_EQ(package->Save(true, false), 0);

    const VpkBytes after = FileBytes("book.vpk");
    ASSERT_GT(after.size(), layout.bytes.size());
    // Only the count and the old last section's next field changed.
    VpkBytes expected = layout.bytes;
    const VpkParsed parsed = ParseVpk(after);
    ASSERT_TRUE(parsed.ok) << parsed.problem;
    ASSERT_EQ(parsed.count, 3);
    EXPECT_EQ(parsed.widthByte, 0);
    // The section count starts at byte 16 with its low byte, and here it goes from 2 to 3.
    expected[16] = 3;
    const size_t next = layout.sections[1].offset + 12;
    for (int i = 0; i < 4; ++i)
        expected[next + static_cast<size_t>(i)] = static_cast<uint8_t>(parsed.sections[2].offset >> (8 * i));
    EXPECT_EQ(VpkBytes(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);
    // The old "/a" stays in the first section, so the new entry is marked as a replacement, kind
    // 3. Kind 1 is for parts without older data beneath them.
    EXPECT_EQ(EntriesOf(parsed.sections[2]), (std::vector<std::pair<std::string, int>>{{"/a", 3}}));
    EXPECT_EQ(ReadText(*Reopen("book.vpk"), L"/a"), "one");

    // A full rewrite writes width 4 where the header said 0.
    ASSERT_EQ(package->Save(false, false), 0);
    EXPECT_EQ(ParseVpk(FileBytes("book.vpk")).widthByte, 4);
    EXPECT_EQ(ReadText(*package, L"/b"), "2");
}

// Merging the newest section into the one before: entries of the older
// section (n-2), the writes of the unsaved one, and what the merged section
// must hold.
struct MergeCase {
    const char* label;
    std::vector<std::pair<int, std::string>> older;    // section 0 entries of "/p"
    std::vector<std::pair<int, std::string>> previous; // section 1 entries of "/p"
    // Mode 1 writes the whole part, 2 adds a piece and 4 removes the part.
    std::vector<std::pair<int, std::string>> writes;   // mode (4 removal) and data
    std::vector<int> merged;                           // kinds of "/p" in the merged section
    // A part that is not there reads as "<error 5054>".
    std::string read;
};

TEST_F(VPKPackageSaveTest, MergeKeepsEveryLiveEntryOfBothSections)
{
    // What lies in the older section decides the kinds. With nothing there, a removal leaves no
    // entry and a replacement becomes kind 1. With older data, the removal has to stay as 4 and
    // the replacement as 3, or the old "a" would show again. Pieces are kept one by one: "a", "b",
    // "c" and "d" give {1, 2, 2, 2}.
    const MergeCase cases[] = {
        {"created and removed within the two", {}, {{1, "a"}}, {{4, ""}}, {}, "<error 5054>"},
        {"created earlier, removed now", {{1, "a"}}, {}, {{4, ""}}, {4}, "<error 5054>"},
        {"replacement over a whole part", {}, {{1, "a"}}, {{1, "b"}}, {1}, "b"},
        {"replacement over older data", {{1, "a"}}, {{2, "b"}}, {{1, "c"}}, {3}, "c"},
        {"piece over a whole part", {}, {{1, "a"}}, {{2, "b"}}, {1, 2}, "ab"},
        {"pieces on both sides", {}, {{1, "a"}, {2, "b"}}, {{2, "c"}, {2, "d"}}, {1, 2, 2, 2}, "abcd"},
        {"whole part and piece written together", {}, {}, {{2, "x"}, {2, "y"}}, {1, 2}, "xy"},
        {"pieces over older data", {{1, "a"}}, {{2, "b"}}, {{2, "c"}}, {2, 2}, "abc"},
        {"removal over a replacement", {{1, "a"}}, {{3, "b"}}, {{4, ""}}, {4}, "<error 5054>"},
        {"back after a removal", {{1, "a"}}, {{4, ""}}, {{1, "z"}}, {1}, "z"},
    };
    for (const MergeCase& c : cases) {
        VpkTestPackage p;
        p.sections.resize(2);
        // One part in each section is left alone. They show that a merge does not lose parts the
        // writes did not touch.
        p.sections[0].entries = {VpkPart("/keep0", "k0")};
        p.sections[1].entries = {VpkPart("/keep1", "k1")};
        for (const auto& [kind, data] : c.older)
            p.sections[0].entries.push_back(VpkPart("/p", data, kind));
        for (const auto& [kind, data] : c.previous)
            p.sections[1].entries.push_back(VpkPart("/p", data, kind));
        const VpkTestLayout layout = BuildVpk(p);
        PutFile("merge.vpk", layout.bytes);
        VpkPackagePtr package = Reopen("merge.vpk");
        for (const auto& [mode, data] : c.writes) {
            const int result = mode == 4   ? package->RemovePart(CWideString(L"/p"))
                               : mode == 2 ? Add(*package, L"/p", data)
                                           : Put(*package, L"/p", data);
            ASSERT_EQ(result, 0) << c.label;
        }
        // The second flag asks for the merge: the unsaved writes and the last section go together
        // into one new section.
        ASSERT_EQ(package->Save(true, true), 0) << c.label;
        EXPECT_EQ(ReadText(*package, L"/p"), c.read) << c.label;
        // The merged section takes the place of the previous one in the chain, so the count stays
        // at two.
        EXPECT_EQ(package->GetSectionCount(), 2) << c.label;

        const VpkBytes after = FileBytes("merge.vpk");
        // The sections that were there stay where they were, untouched but
        // for the one link to the merged section.
        EXPECT_EQ(
            VpkBytes(after.begin() + static_cast<std::ptrdiff_t>(layout.sections[1].offset),
                     after.begin() + static_cast<std::ptrdiff_t>(layout.bytes.size())),
            VpkBytes(layout.bytes.begin() + static_cast<std::ptrdiff_t>(layout.sections[1].offset), layout.bytes.end()))
            << c.label;
        const VpkParsed parsed = ParseVpk(after);
        ASSERT_TRUE(parsed.ok) << parsed.problem;
        ASSERT_EQ(parsed.sections.size(), 2u) << c.label;
        // The merged section is written behind the old end of the file. The section it replaces
        // keeps its bytes there, but the chain no longer leads to it.
        EXPECT_GE(parsed.sections[1].offset, layout.bytes.size()) << c.label;
        // The kinds are collected in table order, as pieces are joined in that order when the part
        // is read.
        std::vector<int> kinds;
        for (const VpkParsedEntry& e : parsed.sections[1].entries)
            if (e.name == "/p")
                kinds.push_back(e.kind);
        EXPECT_EQ(kinds, c.merged) << c.label;
        ExpectContiguous(parsed.sections[1], 4);
        // Reading through a new package checks the file itself, and not what the saving package
        // still holds in memory.
        VpkPackagePtr reopened = Reopen("merge.vpk");
        EXPECT_EQ(ReadText(*reopened, L"/p"), c.read) << c.label;
        EXPECT_EQ(ReadText(*reopened, L"/keep0"), "k0") << c.label;
        EXPECT_EQ(ReadText(*reopened, L"/keep1"), "k1") << c.label;
        EXPECT_EQ(reopened->VerifyPartChecksums(1), 0) << c.label;
    }
}

TEST_F(VPKPackageSaveTest, NamesReadFromTheFileAreWrittenBackAsTheyWere)
{
    // Plain ASCII names stay in the table they were read from, others are
    // widened at the open; every save writes each the same.
    for (const int kind : {0, 1, 2}) {
        VpkTestPackage p;
        p.sections.resize(2);
        // The set covers a plain name, one with backslashes, one with a two-byte UTF-8 letter and
        // one that is removed later.
        p.sections[0].entries = {VpkPart("/doc/a.xml", "a"), VpkPart("\\doc\\back.xml", "b"),
                                 VpkPart("/doc/caf\xC3\xA9.xml", "c"), VpkPart("/doc/gone", "g")};
        p.sections[1].entries = {VpkPart("/doc/a.xml", "+", 2), VpkPart("/z", "z")};
        PutFile("names.vpk", BuildVpk(p).bytes);
        VpkPackagePtr package = Reopen("names.vpk");
        // The path with slashes must replace the part that was stored with backslashes, and not
        // create a second one.
        ASSERT_EQ(Put(*package, L"/doc/back.xml", "B"), 0);
        ASSERT_EQ(Add(*package, L"/doc/a.xml", "!"), 0);
        ASSERT_EQ(package->RemovePart(CWideString(L"/doc/gone")), 0);
        ASSERT_EQ(Put(*package, L"/doc/new", "n"), 0);
        ASSERT_EQ(package->Save(kind != 0, kind == 2), 0) << kind;

        const VpkParsed parsed = ParseVpk(FileBytes("names.vpk"));
        ASSERT_TRUE(parsed.ok) << parsed.problem;
        std::set<std::string> names;
        for (const VpkParsedSection& section : parsed.sections)
            for (const VpkParsedEntry& e : section.entries)
                names.insert(e.name);
        // The backslash name was read as its slash form and is written so.
        const std::set<std::string> kept = {"/doc/a.xml", "/doc/caf\xC3\xA9.xml", "/doc/back.xml", "/doc/new", "/z"};
        // Further names are allowed, because an incremental save leaves the first section with
        // "/doc/gone" as it was.
        for (const std::string& name : kept)
            EXPECT_EQ(names.count(name), 1u) << kind << " " << name;
        VpkPackagePtr reopened = Reopen("names.vpk");
        for (CVPKPackage* q : {package.get(), reopened.get()}) {
            EXPECT_EQ(ReadText(*q, L"/doc/a.xml"), "a+!") << kind;
            EXPECT_EQ(ReadText(*q, L"/doc/back.xml"), "B") << kind;
            EXPECT_EQ(ReadText(*q, L"/doc/caf\u00e9.xml"), "c") << kind;
            EXPECT_EQ(ReadText(*q, L"/doc/gone"), "<error 5054>") << kind;
            std::vector<CWideString> listed;
            ASSERT_EQ(q->ListParts(CWideString(L"/doc/"), listed), 0);
            std::vector<std::wstring> wide;
            for (const CWideString& name : listed)
                wide.emplace_back(name.GetString());
            // The list comes sorted by name and without the removed part, whichever way the
            // package was saved.
            EXPECT_EQ(wide, (std::vector<std::wstring>{L"/doc/a.xml", L"/doc/back.xml", L"/doc/caf\u00e9.xml",
                                                       L"/doc/new"}))
                << kind;
            EXPECT_EQ(q->VerifyPartChecksums(1), 0) << kind;
        }
    }
}

TEST_F(VPKPackageSaveTest, MergeOfAReFilteredPartKeepsAllItsPieces)
{
    VpkTestPackage p;
    p.sections.resize(2);
    p.sections[0].entries = {VpkPart("/keep", "k")};
    // The part has two entries in the same section, a whole part and a piece. A merge that kept
    // one entry per name would lose half of the text.
    p.sections[1].entries = {VpkPart("/p", "base "), VpkPart("/p", "piece", 2)};
    PutFile("refilter.vpk", BuildVpk(p).bytes);
    VpkPackagePtr package = Reopen("refilter.vpk");
    // The new filters change the stored form of data that is already saved, so the part counts as
    // changed although its text stays the same.
    ASSERT_EQ(package->AddPartFilters(CWideString(L"/p"), kDeflate, 2), 0);
    ASSERT_EQ(package->Save(true, true), 0);
    const VpkParsed parsed = ParseVpk(FileBytes("refilter.vpk"));
    ASSERT_TRUE(parsed.ok);
    std::vector<int> kinds;
    for (const VpkParsedEntry& e : parsed.sections.back().entries)
        if (e.name == "/p")
            kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<int>{1, 2}));
    EXPECT_EQ(ReadText(*Reopen("refilter.vpk"), L"/p"), "base piece");
}

TEST_F(VPKPackageSaveTest, FullRewriteFoldsHistoryIntoOneSection)
{
    VpkPackagePtr package = CreateAt("history.vpk");
    ASSERT_EQ(Put(*package, L"/x/one", "1"), 0);
    ASSERT_EQ(Put(*package, L"/x/two", "2"), 0);
    ASSERT_EQ(Put(*package, L"/three", "3"), 0);
    ASSERT_EQ(package->Save(true, false), 0);
    ASSERT_EQ(Add(*package, L"/x/one", "+"), 0);
    ASSERT_EQ(package->RemovePart(CWideString(L"/x/two")), 0);
    ASSERT_EQ(package->Save(true, false), 0);
    ASSERT_EQ(Add(*package, L"/x/one", "!"), 0);
    ASSERT_EQ(Put(*package, L"/three", "III"), 0);
    ASSERT_EQ(Put(*package, L"/four", "4"), 0);
    ASSERT_EQ(package->Save(true, false), 0);
    // Each save without a merge added one section of its own.
    EXPECT_EQ(package->GetSectionCount(), 3);

    // The rewrite drops what later sections have hidden. "/three" was replaced and comes out as
    // one whole part in its old place before "/four", while "/x/one" keeps its three pieces apart.
    ASSERT_EQ(package->Save(false, false), 0);
    const VpkParsed parsed = ParseVpk(FileBytes("history.vpk"));
    ASSERT_TRUE(parsed.ok) << parsed.problem;
    ASSERT_EQ(parsed.count, 1);
    // Parts stay where they first were; no removed part is left.
    EXPECT_EQ(EntriesOf(parsed.sections[0]),
              (std::vector<std::pair<std::string, int>>{
                  {"/x/one", 1}, {"/x/one", 2}, {"/x/one", 2}, {"/three", 1}, {"/four", 1}}));
    ExpectContiguous(parsed.sections[0], 4);
    VpkPackagePtr reopened = Reopen("history.vpk");
    // The package that saved must now read from the new layout, with the same answers as one
    // opened afresh.
    for (CVPKPackage* p : {package.get(), reopened.get()}) {
        EXPECT_EQ(ReadText(*p, L"/x/one"), "1+!");
        EXPECT_EQ(ReadText(*p, L"/three"), "III");
        EXPECT_EQ(ReadText(*p, L"/x/two"), "<error 5054>");
        EXPECT_EQ(p->GetSectionCount(), 1);
    }
}

TEST_F(VPKPackageSaveTest, DigestedPiecesAfterAnUndigestedBaseStayPieces)
{
    VpkTestPackage p;
    p.sections.resize(2);
    p.sections[0].entries = {VpkPart("/p", "base "), VpkPart("/q", "q")};
    p.sections[0].entries[1].digest = true;
    p.sections[1].entries = {VpkPart("/p", "signed", 2)};
    // The base of "/p" has no digest but its piece has one. The flag belongs to an entry, so
    // joining the two into one block would lose the difference.
    p.sections[1].entries[0].digest = true;
    PutFile("digest.vpk", BuildVpk(p).bytes);
    VpkPackagePtr package = Reopen("digest.vpk");
    ASSERT_EQ(ReadText(*package, L"/p"), "base signed");
    ASSERT_EQ(package->Save(false, false), 0);
    const VpkParsed parsed = ParseVpk(FileBytes("digest.vpk"));
    ASSERT_TRUE(parsed.ok) << parsed.problem;
    const VpkParsedSection& s = parsed.sections[0];
    EXPECT_EQ(EntriesOf(s), (std::vector<std::pair<std::string, int>>{{"/p", 1}, {"/p", 2}, {"/q", 1}}));
    EXPECT_FALSE(s.entries[0].digest);
    EXPECT_TRUE(s.entries[1].digest && s.entries[2].digest);
    // The end record points at the first block with a digest, here the second entry. It can mark
    // one boundary only because the blocks without digests come first.
    EXPECT_EQ(s.endRecordOffset, s.entries[1].blockOffset);
    EXPECT_EQ(ReadText(*Reopen("digest.vpk"), L"/p"), "base signed");
}

TEST_F(VPKPackageSaveTest, RoundTripsOverWidthsCodingFiltersAndSaveKinds)
{
    // 70000 bytes are more than the 65535 a two-byte number can hold, so the width 2 rounds also
    // meet a text of that length.
    const std::string big = AsText(SampleText(70000, 5));
    int round = 0;
    for (int width : {2, 4, 8}) {
        for (uint8_t coding : {0, 3}) {
            for (int kind = 0; kind < 3; ++kind) {
                // The setting alternates from round to round. With three save kinds per coding,
                // kind 0 has the tree in round 0 and is without it in round 3, so every kind is
                // tried both ways.
                const bool noTree = (round++ % 2) == 1;
                // Width 4 runs with version 257 and the others with 258, so ciphered parts are
                // saved both without and with a stored vector.
                const int version = width == 4 ? 257 : 258;
                const std::string name = "rt" + std::to_string(round) + ".vpk";
                VpkPackagePtr package = MakePackage(coding, false, noTree);
                ASSERT_EQ(package->Create(CWideString(m_scratch.WideJoin(name).c_str()), 16, version, width, 0), 0);
                std::map<std::wstring, std::string> expected;
                // An assertion in the lambda leaves only the lambda. The expected text is noted
                // after the write, so a failed write does not change what is expected.
                auto put = [&](const wchar_t* path, const std::string& data, const VPKFilterSpec* f, int n) {
                    ASSERT_EQ(Put(*package, path, data, f, n), 0);
                    expected[path] = data;
                };
                const bool incremental = kind != 0;
                const bool merge = kind == 2;
                put(L"/plain.txt", "plain", nullptr, 0);
                put(L"/doc/deflated.xml", big, kDeflate, 2);
                put(L"/doc/secret.xml", big.substr(0, 5000), kCipher, 3);
                put(L"/pieces", "a", nullptr, 0);
                ASSERT_EQ(Add(*package, L"/pieces", "b"), 0);
                expected[L"/pieces"] += "b";
                ASSERT_EQ(package->Save(incremental, merge), 0);
                put(L"/doc/deflated.xml", big.substr(100), kDeflate, 2);
                // The new piece is deflated and enciphered while the earlier ones are stored
                // plain, so one part has to be read with different filters per piece.
                ASSERT_EQ(package->AppendPartFromBuffer(CWideString(L"/pieces"), "c", 1, kCipher, 3), 0);
                expected[L"/pieces"] += "c";
                ASSERT_EQ(package->RemovePart(CWideString(L"/plain.txt")), 0);
                expected.erase(L"/plain.txt");
                // An empty part is still a part. It has to be listed and read as empty text,
                // unlike a missing one, which gives an error.
                put(L"/new/empty", "", nullptr, 0);
                ASSERT_EQ(package->Save(incremental, merge), 0);
                ASSERT_EQ(Add(*package, L"/pieces", "d"), 0);
                expected[L"/pieces"] += "d";
                ASSERT_EQ(package->Save(incremental, merge), 0);

                for (int pass = 0; pass < 2; ++pass) {
                    // The first pass checks the package that did the saving, the second a new one
                    // opened from the file. The checks are the same for both.
                    VpkPackagePtr reopened = pass == 0 ? std::move(package) : MakePackage(coding, false, noTree);
                    if (pass == 1) {
                        ASSERT_EQ(reopened->OpenPath(CWideString(m_scratch.WideJoin(name).c_str()), true), 0);
                        // The version tells whether ciphered data starts with its vector, so it
                        // has to be set before such a part is read.
                        ASSERT_EQ(reopened->SetFormat(16, version), 0);
                    }
                    for (const auto& [path, data] : expected)
                        EXPECT_EQ(ReadText(*reopened, path.c_str(), 0, 255, &kPartKey), data)
                            << width << "/" << int(coding) << "/" << kind << " "
                            << CWideString(path.c_str()).GetMultiByte();
                    EXPECT_EQ(ReadText(*reopened, L"/plain.txt"), "<error 5054>");
                    EXPECT_EQ(reopened->VerifyPartChecksums(1), 0);
                    std::vector<CWideString> parts;
                    ASSERT_EQ(reopened->ListParts(CWideString(L"/"), parts), 0);
                    // The loop above finds missing parts; the count finds extra ones, such as a
                    // removed part that came back.
                    EXPECT_EQ(parts.size(), expected.size());
                    package = std::move(reopened);
                }
                const VpkParsed parsed = ParseVpk(FileBytes(name));
                ASSERT_TRUE(parsed.ok) << parsed.problem;
                // Three saves give three sections when they are added one by one. A full rewrite
                // and a merge both end with one.
                EXPECT_EQ(parsed.sections.size(), kind == 0 ? 1u : (kind == 1 ? 3u : 1u)) << width << " " << kind;
                for (const VpkParsedSection& s : parsed.sections)
                    EXPECT_EQ(s.flags, coding);
            }
        }
    }
}

// Lets the first write of a save fail, then the second, and so on until a save gets through. After
// each failure the stream must still open and show the old parts, whichever write was hit.
TEST_F(VPKPackageSaveTest, FailedWritesLeaveTheBookAsItWas)
{
    VpkTestPackage p;
    p.sections.resize(2);
    p.sections[0].entries = {VpkPart("/a", "one"), VpkPart("/b", "two")};
    p.sections[1].entries = {VpkPart("/a", "+", 2)};
    const VpkBytes original = BuildVpk(p).bytes;
    for (bool merge : {false, true}) {
        bool saved = false;
        // n is the write that fails. Once n is larger than the number of writes a save makes,
        // nothing fails and the loop ends; 200 is just an upper bound.
        for (int n = 1; n < 200 && !saved; ++n) {
            FailingStream stream;
            ASSERT_EQ(stream.Open(kEosOpenWrite), 0);
            ASSERT_EQ(stream.Write(original.data(), static_cast<int64_t>(original.size())), 0);
            stream.Close();
            VpkPackagePtr package = MakePackage();
            ASSERT_EQ(package->OpenStream(&stream, false), 0);
            ASSERT_EQ(Add(*package, L"/a", "!"), 0);
            ASSERT_EQ(Put(*package, L"/b", "TWO", kDeflate, 2), 0);
            ASSERT_EQ(Put(*package, L"/c", "new"), 0);
            // The failure is switched on after the edits, so the count starts with the first write
            // of the save itself.
            stream.failAt = n;
            const int result = package->Save(true, merge);
            // It is switched off again at once, because the repeated save below uses the same
            // stream.
            stream.failAt = 0;
            saved = result == 0;
            ASSERT_EQ(stream.Open(kEosOpenRead), 0);
            const VpkBytes bytes = ReadAll(&stream);
            stream.Close();
            int opened = -1;
            // The check opens a copy of the bytes and shares nothing with the package that failed.
            VpkPackagePtr check = OpenBytes(bytes, &opened);
            ASSERT_EQ(opened, 0) << merge << " write " << n;
            if (saved) {
                EXPECT_EQ(ReadText(*check, L"/a"), "one+!");
                EXPECT_EQ(ReadText(*check, L"/b"), "TWO");
                EXPECT_EQ(ReadText(*check, L"/c"), "new");
            } else {
                EXPECT_EQ(ReadText(*check, L"/a"), "one+") << merge << " write " << n;
                EXPECT_EQ(ReadText(*check, L"/b"), "two") << merge << " write " << n;
                EXPECT_EQ(ReadText(*check, L"/c"), "<error 5054>") << merge << " write " << n;
                // The failed save can be repeated.
                ASSERT_EQ(package->Save(true, merge), 0) << merge << " write " << n;
                EXPECT_EQ(ReadText(*package, L"/a"), "one+!");
                EXPECT_EQ(ReadText(*package, L"/c"), "new");
            }
            package.reset();
        }
        // This tells a save that got through from a loop that ran into its bound.
        EXPECT_TRUE(saved);
    }
}

TEST_F(VPKPackageSaveTest, FullRewriteOfAFileGoesThroughAFileBesideIt)
{
    VpkTestPackage p;
    p.sections.resize(1);
    p.sections[0].entries = {VpkPart("/a", "one"), VpkPart("/b", "two")};
    // The file gets a folder of its own, so that counting the entries shows any helper file left
    // beside it.
    std::filesystem::create_directories(m_scratch.Join("book"));
    PutFile("book/inplace.vpk", BuildVpk(p).bytes);
    const std::string file = m_scratch.Join("book/inplace.vpk");
    // The mode is set by hand so that it can be recognised later; a newly created file would have
    // its mode from the defaults.
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);

    VpkPackagePtr package = Reopen("book/inplace.vpk");
    ASSERT_EQ(Put(*package, L"/a", "ONE"), 0);
    ASSERT_EQ(package->Save(false, false), 0);
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    // The old and the new file existed at the same time, so a different inode number shows that
    // the file was replaced and not overwritten.
    EXPECT_NE(after.st_ino, before.st_ino);
    // The mask drops the file type bits and keeps the permissions, which must be carried over to
    // the new file.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_scratch.Join("book"))) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1u);
    EXPECT_EQ(ReadText(*package, L"/a"), "ONE");
    EXPECT_EQ(ReadText(*Reopen("book/inplace.vpk"), L"/b"), "two");

    // A rewrite that cannot read a part fails and leaves the file alone.
    VpkTestPackage broken = p;
    // The entry claims far more data than the file has, so the rewrite fails when it comes to copy
    // "/b".
    broken.sections[0].entries[1].storedLength = 100000;
    PutFile("book/inplace.vpk", BuildVpk(broken).bytes);
    const VpkBytes bytes = FileBytes("book/inplace.vpk");
    package = Reopen("book/inplace.vpk");
    ASSERT_EQ(Put(*package, L"/a", "ONE"), 0);
    EXPECT_EQ(package->Save(false, false), kUnreadableData);
    // The target is replaced after the new file is complete, so a failure half-way leaves the old
    // bytes as they were.
    EXPECT_EQ(FileBytes("book/inplace.vpk"), bytes);
    files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_scratch.Join("book"))) {
        (void)entry;
        ++files;
    }
    // The unfinished file beside it is deleted on failure too.
    EXPECT_EQ(files, 1u);
    // The package is still open on its file, with its unsaved part.
    EXPECT_EQ(ReadText(*package, L"/a"), "ONE");
}

TEST_F(VPKPackageSaveTest, ReadOnlyPackagesSaveOnlyElsewhere)
{
    VpkTestPackage p;
    p.sections.resize(1);
    p.sections[0].entries = {VpkPart("/a", "one")};
    const VpkBytes bytes = BuildVpk(p).bytes;
    PutFile("ro.vpk", bytes);
    VpkPackagePtr package = MakePackage();
    ASSERT_EQ(package->OpenPathReadOnly(CWideString(m_scratch.WideJoin("ro.vpk").c_str()), 0), 0);
    // A read-only package still takes changes and holds them. The refusal comes when they are to
    // be saved to the same place.
    ASSERT_EQ(Put(*package, L"/b", "two"), 0);
    EXPECT_EQ(package->Save(true, false), kReadOnly);
    // An incremental save to another path has to bring the old sections along as well, since the
    // new file must stand on its own.
    ASSERT_EQ(package->SaveAs(CWideString(m_scratch.WideJoin("copy.vpk").c_str()), true, false), 0);
    EXPECT_EQ(FileBytes("ro.vpk"), bytes);
    // The package goes on with the new file.
    ASSERT_EQ(Put(*package, L"/c", "three"), 0);
    ASSERT_EQ(package->Save(true, false), 0);
    VpkPackagePtr copy = Reopen("copy.vpk");
    EXPECT_EQ(ReadText(*copy, L"/a"), "one");
    EXPECT_EQ(ReadText(*copy, L"/b"), "two");
    EXPECT_EQ(ReadText(*copy, L"/c"), "three");

    // Memory packages are read-only too; a full save elsewhere works, also
    // over an existing file.
    int result = -1;
    VpkPackagePtr memory = OpenBytes(bytes, &result);
    ASSERT_EQ(result, 0);
    ASSERT_EQ(Put(*memory, L"/m", "mem"), 0);
    EXPECT_EQ(memory->Save(false, false), kReadOnly);
    // The target already exists with other parts. A full save replaces it, so nothing of the
    // earlier copy may be left, as the missing "/b" shows below.
    ASSERT_EQ(memory->SaveAs(CWideString(m_scratch.WideJoin("copy.vpk").c_str()), false, false), 0);
    copy = Reopen("copy.vpk");
    EXPECT_EQ(ReadText(*copy, L"/m"), "mem");
    EXPECT_EQ(ReadText(*copy, L"/b"), "<error 5054>");
}

TEST_F(VPKPackageSaveTest, CallersStreamsAndMemoryPackagesSaveInPlace)
{
    VpkTestPackage p;
    p.sections.resize(1);
    p.sections[0].entries = {VpkPart("/a", "one")};
    const VpkBytes bytes = BuildVpk(p).bytes;
    // The stream is a local of the test and is read after the package has gone, so the package may
    // use it but must not delete it.
    CEosDynamicMemoryStream stream;
    ASSERT_EQ(stream.Open(kEosOpenWrite), 0);
    ASSERT_EQ(stream.Write(bytes.data(), static_cast<int64_t>(bytes.size())), 0);
    stream.Close();
    VpkPackagePtr package = MakePackage();
    ASSERT_EQ(package->OpenStream(&stream, false), 0);
    ASSERT_EQ(Put(*package, L"/b", "two"), 0);
    // Even a full rewrite goes back into the caller's stream, as there is no path at which another
    // file could take its place.
    ASSERT_EQ(package->Save(false, false), 0);
    package.reset();
    ASSERT_EQ(stream.Open(kEosOpenRead), 0);
    const VpkBytes saved = ReadAll(&stream);
    stream.Close();
    EXPECT_EQ(ParseVpk(saved).count, 1);
    int result = -1;
    VpkPackagePtr check = OpenBytes(saved, &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(ReadText(*check, L"/a"), "one");
    EXPECT_EQ(ReadText(*check, L"/b"), "two");

    // A package made without a path lives in the work folder (or memory)
    // until saved elsewhere.
    for (bool noWorkFolder : {false, true}) {
        // The second argument takes away the work folder, so the package has to keep its data in
        // memory.
        VpkPackagePtr temp = MakePackage(0, noWorkFolder, false);
        ASSERT_EQ(temp->Create(CWideString(), 16, 258, 4, 0), 0);
        ASSERT_EQ(Put(*temp, L"/t", "temp"), 0);
        ASSERT_EQ(temp->Save(false, false), 0);
        ASSERT_EQ(Put(*temp, L"/u", "more"), 0);
        // The package must stay writable after its first save, so the second one runs with another
        // save kind.
        ASSERT_EQ(temp->Save(true, true), 0);
        EXPECT_EQ(ReadText(*temp, L"/t"), "temp");
        const std::string name = noWorkFolder ? "fromMemory.vpk" : "fromTemp.vpk";
        ASSERT_EQ(temp->SaveAs(CWideString(m_scratch.WideJoin(name).c_str()), false, false), 0);
        // "/u" came with the second save, so finding it in the new file shows that the later state
        // was copied.
        EXPECT_EQ(ReadText(*Reopen(name), L"/u"), "more");
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
