// Part writing: the entry kinds of the write modes and of removal, the
// arguments a write refuses, digest requests, re-filtering, the temporary
// storage of large parts and of packages without a work folder.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/Stream/DynamicMemoryStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/Package/VPKResult.h"
#include "support/bytes/StreamFixtures.h"
#include "support/velm/VpkPackageFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

using namespace VPKResult;

// The list ends with code 255, and the count of 2 passed with it covers that end mark. Only code 2
// is recorded in the package.
const VPKFilterSpec kDeflate[] = {{2, nullptr}, {255, nullptr}};

// OpenSample writes sample.vpk anew and sets m_path, so it has to run before a test reopens m_path
// or calls NewestKinds. The rewrite also gives each case of a table the same starting file.
class VPKPackageWriteTest : public VpkPackageTest {
protected:
    // A package file with "/old" (kind 1 "old ") and "/gone" (removed in
    // its second section), opened for writing.
    VpkPackagePtr OpenSample()
    {
        VpkTestPackage p;
        // "/gone" is stored in the first section and removed by the kind 4 entry of the second, so
        // the tests can tell a removed part from one that never existed. A section added by a
        // later save has index 2.
        p.sections.resize(2);
        p.sections[0].entries = {VpkPart("/old", "old "), VpkPart("/gone", "was")};
        p.sections[1].entries = {VpkPart("/gone", "", 4)};
        m_path = PutFile("sample.vpk", BuildVpk(p).bytes);
        VpkPackagePtr package = MakePackage();
        // ASSERT_EQ returns without a value and compiles only in void functions, so this helper
        // and NewestKinds use EXPECT. The last argument is false to open for writing; the tests
        // pass true when they reopen a file just to read it.
        EXPECT_EQ(package->OpenPath(CWideString(m_path.c_str()), false), 0);
        return package;
    }

    // The entries of the part in the newest section of the saved file.
    std::vector<int> NewestKinds(const std::string& name)
    {
        const VpkParsed parsed = ParseVpk(FileBytes("sample.vpk"));
        EXPECT_TRUE(parsed.ok) << parsed.problem;
        std::vector<int> kinds;
        // back() on an empty vector is undefined, and a file that failed to parse may have no
        // sections.
        if (parsed.sections.empty())
            return kinds;
        // The kinds keep the order of the entries in the file, so a part written once and appended
        // to twice gives {1, 2, 2}.
        for (const VpkParsedEntry& e : parsed.sections.back().entries)
            if (e.name == name)
                kinds.push_back(e.kind);
        return kinds;
    }

    std::wstring m_path;
};

// Runs one step of a ModeCase. It passes no filters and requests no digest, so the kinds recorded
// depend on the mode and on the state of the part alone. Any mode other than 1 to 3 removes the
// part and ignores the data.
int Write(CVPKPackage& package, int mode, const wchar_t* path, const std::string& data)
{
    const CWideString name(path);
    switch (mode) {
    case 1:
        return package.WritePartFromBuffer(name, data.data(), static_cast<int64_t>(data.size()), nullptr, 0, false);
    case 2:
        return package.AppendPartFromBuffer(name, data.data(), static_cast<int64_t>(data.size()), nullptr, 0);
    case 3:
        return package.WritePartFromBufferMode3(name, data.data(), static_cast<int64_t>(data.size()), nullptr, 0,
                                                false);
    default:
        return package.RemovePart(name);
    }
}

// One row of the table: the steps run on a fresh sample, the kinds the save must record for the
// part, and the text it must then read as. Kind 1 starts a part that isn't there, 2 appends a
// piece, 3 replaces a part that exists, and 4 removes it. Empty kinds mean that no entry may be
// recorded.
struct ModeCase {
    const char* label;
    const wchar_t* part;
    std::vector<std::pair<int, std::string>> writes; // mode (4: removal) and data
    std::vector<int> kinds;                          // recorded in the new section
    std::string read;
};

// Each case is read three ways: from the unsaved package, from the parsed bytes of the saved file,
// and through a second package opened on that file. An entry that reads well in memory but is
// saved with the wrong kind still fails.
TEST_F(VPKPackageWriteTest, WriteModesRecordTheirKinds)
{
    // The kinds show the net effect of unsaved steps, not their history. Appending "a" to "/old"
    // and then rewriting it with "c" leaves a single kind 3, as the pending append is dropped.
    // Removing "/old" and writing it again gives kind 1, since the part no longer exists at that
    // point. A new part that is written and then removed leaves nothing to record.
    const ModeCase cases[] = {
        {"new, mode 1", L"/new", {{1, "n"}}, {1}, "n"},
        {"new, mode 2", L"/new", {{2, "n"}}, {1}, "n"},
        {"new, mode 3", L"/new", {{3, "n"}}, {1}, "n"},
        {"existing, mode 1", L"/old", {{1, "new"}}, {3}, "new"},
        {"existing, mode 3", L"/old", {{3, "new"}}, {3}, "new"},
        {"existing, mode 2", L"/old", {{2, "more"}}, {2}, "old more"},
        {"removed before, mode 1", L"/gone", {{1, "back"}}, {1}, "back"},
        {"removed before, mode 2", L"/gone", {{2, "back"}}, {1}, "back"},
        {"new, appended twice", L"/new", {{2, "a"}, {2, "b"}, {2, "c"}}, {1, 2, 2}, "abc"},
        {"new, appended then rewritten", L"/new", {{2, "a"}, {2, "b"}, {1, "c"}}, {1}, "c"},
        {"existing, appended then rewritten", L"/old", {{2, "a"}, {1, "c"}}, {3}, "c"},
        {"existing, rewritten then appended", L"/old", {{1, "c"}, {2, "d"}}, {3, 2}, "cd"},
        {"existing, removed", L"/old", {{4, ""}}, {4}, "<error 5054>"},
        {"existing, removed then written", L"/old", {{4, ""}, {1, "again"}}, {1}, "again"},
        {"new, written then removed", L"/new", {{1, "n"}, {4, ""}}, {}, "<error 5054>"},
        {"nothing, removed", L"/none", {{4, ""}}, {}, "<error 5054>"},
    };
    for (const ModeCase& c : cases) {
        VpkPackagePtr package = OpenSample();
        for (const auto& [mode, data] : c.writes)
            ASSERT_EQ(Write(*package, mode, c.part, data), 0) << c.label;
        // Read before the save, so the result has to combine saved pieces with pending ones: "old
        // " from the file and "more" from the append give "old more".
        EXPECT_EQ(ReadText(*package, c.part), c.read) << c.label;
        ASSERT_EQ(package->Save(true, false), 0) << c.label;
        const std::string name(CWideString(c.part).GetMultiByte());
        const VpkParsed parsed = ParseVpk(FileBytes("sample.vpk"));
        if (c.kinds.empty()) {
            // No entry was recorded: no section holds the part anew.
            for (size_t i = 2; i < parsed.sections.size(); ++i)
                for (const VpkParsedEntry& e : parsed.sections[i].entries)
                    EXPECT_NE(e.name, name) << c.label;
        } else {
            // The sample has two sections and the save adds one; the older ones stay in place.
            EXPECT_EQ(parsed.sections.size(), 3u) << c.label;
            EXPECT_EQ(NewestKinds(name), c.kinds) << c.label;
        }
        package = MakePackage();
        ASSERT_EQ(package->OpenPath(CWideString(m_path.c_str()), true), 0);
        EXPECT_EQ(ReadText(*package, c.part), c.read) << c.label;
        // Writing another part must leave "/old" as it was. The comparison goes through
        // std::wstring because two wide literals compared directly would compare addresses.
        EXPECT_EQ(ReadText(*package, L"/old"), std::wstring(c.part) == L"/old" ? c.read : std::string("old "))
            << c.label;
    }
}

// Every case starts from a fresh sample, makes one refused call, and then checks that the package
// isn't marked as modified and that "/old" still reads "old ".
TEST_F(VPKPackageWriteTest, RefusedWritesLeaveThePartAsItWas)
{
    const std::string file = m_scratch.WriteFile("data.txt", "from a file");
    const VPKFilterSpec nine[9] = {{2, nullptr}, {2, nullptr}, {2, nullptr}, {2, nullptr}, {2, nullptr},
                                   {2, nullptr}, {2, nullptr}, {2, nullptr}, {2, nullptr}};
    const VPKFilterSpec eight[8] = {{2, nullptr}, {2, nullptr}, {2, nullptr}, {2, nullptr},
                                    {2, nullptr}, {2, nullptr}, {2, nullptr}, {2, nullptr}};
    const VPKFilterSpec badFirst[] = {{7, nullptr}, {255, nullptr}};
    // The count of 3 reaches past the end mark, so a code stands where none may follow. This is
    // refused as a bad argument, even though code 2 is valid by itself.
    const VPKFilterSpec hidden[] = {{2, nullptr}, {255, nullptr}, {2, nullptr}};
    const VPKFilterSpec sxc[] = {{1, nullptr}, {2, nullptr}, {255, nullptr}};
    const VPKFilterSpec cipherWithoutKey[] = {{128, nullptr}, {255, nullptr}};
    const char data[] = "new";
    struct Case {
        const char* label;
        std::function<int(CVPKPackage&)> write;
        int expected; // -1: some location code
    };
    const Case cases[] = {
        {"null buffer",
         [](CVPKPackage& p) { return p.WritePartFromBuffer(CWideString(L"/old"), nullptr, 3, nullptr, 0, false); },
         kBadWriteArgument},
        {"negative length",
         [&](CVPKPackage& p) { return p.WritePartFromBuffer(CWideString(L"/old"), data, -1, nullptr, 0, false); },
         kBadWriteArgument},
        {"file form, empty part path",
         [&](CVPKPackage& p) {
             // The source file exists and is readable, so the empty part path is the one thing
             // that can be refused here. The path is widened char by char, which suits ASCII
             // names.
             return p.WritePartFromFile(CWideString(), CWideString(std::wstring(file.begin(), file.end()).c_str()),
                                        nullptr, 0, false);
         },
         kBadWriteArgument},
        {"missing file",
         [&](CVPKPackage& p) {
             return p.WritePartFromFile(CWideString(L"/old"), CWideString(L"/no/such/file"), nullptr, 0, false);
         },
         kNoDataStream},
        {"bad path",
         [&](CVPKPackage& p) { return p.WritePartFromBuffer(CWideString(L"/old:1"), data, 3, nullptr, 0, false); },
         kBadPath},
        {"nine filters",
         [&](CVPKPackage& p) { return p.WritePartFromBuffer(CWideString(L"/old"), data, 3, nine, 9, false); }, -1},
        {"eight codes",
         [&](CVPKPackage& p) { return p.WritePartFromBuffer(CWideString(L"/old"), data, 3, eight, 8, false); }, -1},
        {"unknown first code",
         [&](CVPKPackage& p) { return p.WritePartFromBuffer(CWideString(L"/old"), data, 3, badFirst, 2, false); }, -1},
        {"code after the end",
         [&](CVPKPackage& p) { return p.WritePartFromBuffer(CWideString(L"/old"), data, 3, hidden, 3, false); },
         kBadWriteArgument},
        {"binary XML without a schema",
         [&](CVPKPackage& p) { return p.WritePartFromBuffer(CWideString(L"/old"), data, 3, sxc, 3, false); },
         kNoSchemaFile},
        {"binary XML with a schema file that holds no schema",
         [&](CVPKPackage& p) {
             // With a schema file set, the write gets past the kNoSchemaFile check of the case
             // before and fails on the content, which is plain text. The setting ends with this
             // case, as the next one gets a new package.
             p.SetSchemaFile(std::wstring(file.begin(), file.end()).c_str());
             return p.WritePartFromBuffer(CWideString(L"/old"), data, 3, sxc, 3, false);
         },
         6007},
        {"cipher without a key",
         [&](CVPKPackage& p) {
             return p.WritePartFromBuffer(CWideString(L"/old"), data, 3, cipherWithoutKey, 2, false);
         },
         -1},
        {"stream missing",
         [&](CVPKPackage& p) { return p.WritePartFromStream(CWideString(L"/old"), nullptr, nullptr, 0, false); }, -1},
    };
    for (const Case& c : cases) {
        VpkPackagePtr package = OpenSample();
        const int result = c.write(*package);
        // A positive value must match exactly. For -1 only the range is checked, since location
        // codes lie above 10000 and their exact value isn't part of what is tested.
        if (c.expected > 0)
            EXPECT_EQ(result, c.expected) << c.label;
        else
            EXPECT_GT(result, 10000) << c.label;
        EXPECT_FALSE(package->IsModified()) << c.label;
        EXPECT_EQ(ReadText(*package, L"/old"), "old ") << c.label;
    }
    // The counterpart to the refusals: the same source file with a valid part path and filter list
    // is accepted, and this time the package counts as modified.
    VpkPackagePtr package = OpenSample();
    ASSERT_EQ(package->WritePartFromFile(
                  CWideString(L"/f"), CWideString(std::wstring(file.begin(), file.end()).c_str()), kDeflate, 2, false),
              0);
    EXPECT_EQ(ReadText(*package, L"/f"), "from a file");
    EXPECT_TRUE(package->IsModified());
}

// Both versions get the same calls. 257 is 0x101 and 258 is 0x102; the lower one accepts the
// digest request without an error but doesn't record it.
TEST_F(VPKPackageWriteTest, DigestRequestsNeedFormatVersion12)
{
    for (int version : {257, 258}) {
        VpkPackagePtr package = MakePackage();
        const std::string name = "digest" + std::to_string(version) + ".vpk";
        ASSERT_EQ(package->Create(CWideString(m_scratch.WideJoin(name).c_str()), 16, version, 4, 0), 0);
        ASSERT_EQ(package->WritePartFromBuffer(CWideString(L"/d"), "x", 1, nullptr, 0, true), 0);
        ASSERT_EQ(package->WritePartFromBuffer(CWideString(L"/n"), "y", 1, nullptr, 0, false), 0);
        // Appending has no digest argument. The piece follows the part it belongs to, which is why
        // both "/d" entries are expected to be digested with version 258.
        ASSERT_EQ(package->AppendPartFromBuffer(CWideString(L"/d"), "z", 1, nullptr, 0), 0);
        EXPECT_EQ(package->GetPartDigestFlag(CWideString(L"/d")), version == 258 ? 1 : 0);
        EXPECT_EQ(package->GetPackageVersion(), version == 258 ? 0x0101 : 0x0100);
        ASSERT_EQ(package->Save(false, false), 0);
        const VpkParsed parsed = ParseVpk(FileBytes(name));
        ASSERT_TRUE(parsed.ok) << parsed.problem;
        ASSERT_EQ(parsed.sections.size(), 1u);
        const auto& entries = parsed.sections[0].entries;
        // The writes came in the order "/d", "/n", "/d". Version 257 keeps that order, while 258
        // moves "/n" to the front and leaves the two "/d" pieces behind it in their own order.
        ASSERT_EQ(entries.size(), 3u);
        // Digested blocks come after the others; the end record points at
        // the first of them.
        EXPECT_EQ(entries[0].name, version == 258 ? "/n" : "/d");
        if (version == 258) {
            EXPECT_TRUE(entries[1].digest && entries[2].digest);
            EXPECT_EQ(parsed.sections[0].endRecordOffset, entries[1].blockOffset);
        } else {
            EXPECT_EQ(parsed.sections[0].endRecordOffset, 0u);
        }
        // Moving the blocks must not change the order in which the pieces of a part are joined.
        EXPECT_EQ(ReadText(*package, L"/d"), "xz");
    }
}

TEST_F(VPKPackageWriteTest, ReFilteringSavedParts)
{
    // After the append and the save, "/old" consists of two saved pieces in different sections,
    // "old " and "piece". Re-filtering has to handle both.
    VpkPackagePtr package = OpenSample();
    ASSERT_EQ(package->AppendPartFromBuffer(CWideString(L"/old"), "piece", 5, nullptr, 0), 0);
    ASSERT_EQ(package->Save(true, false), 0);

    const VPKFilterSpec eightFilters[] = {{2, nullptr}, {2, nullptr}, {2, nullptr}, {2, nullptr},
                                          {2, nullptr}, {2, nullptr}, {2, nullptr}, {2, nullptr}};
    const VPKFilterSpec hidden[] = {{2, nullptr}, {255, nullptr}, {128, nullptr}};
    const VPKFilterSpec badFirst[] = {{5, nullptr}};
    const VPKFilterSpec onlyEnd[] = {{255, nullptr}, {2, nullptr}};
    // Counts from 1 to 8 are valid. kDeflate has two elements, so a count of 9 has to be refused
    // before the list is read that far.
    EXPECT_EQ(package->AddPartFilters(CWideString(L"/old"), kDeflate, 0), kBadWriteArgument);
    EXPECT_EQ(package->AddPartFilters(CWideString(L"/old"), kDeflate, 9), kBadWriteArgument);
    EXPECT_EQ(package->AddPartFilters(CWideString(L"/old"), badFirst, 1), kBadWriteArgument);
    EXPECT_EQ(package->AddPartFilters(CWideString(L"/old"), hidden, 3), kBadWriteArgument);
    EXPECT_EQ(package->AddPartFilters(CWideString(L"/none"), kDeflate, 2), kNoPart);
    // Eight codes pass the check of the count but are refused further on, so the result is a
    // location code and not kBadWriteArgument.
    EXPECT_GT(package->AddPartFilters(CWideString(L"/old"), eightFilters, 8), 10000);
    // The count of 1 covers just the end mark, so there is no code to add. The call succeeds and
    // changes nothing, as the next check shows.
    EXPECT_EQ(package->AddPartFilters(CWideString(L"/old"), onlyEnd, 1), 0);
    EXPECT_FALSE(package->IsModified());

    ASSERT_EQ(package->AddPartFilters(CWideString(L"/old"), kDeflate, 2), 0);
    EXPECT_TRUE(package->IsModified());
    EXPECT_EQ(ReadText(*package, L"/old"), "old piece");
    // Pieces written since the last save are not re-filtered.
    ASSERT_EQ(package->WritePartFromBuffer(CWideString(L"/fresh"), "f", 1, nullptr, 0, false), 0);
    EXPECT_EQ(package->AddPartFilters(CWideString(L"/fresh"), kDeflate, 2), kBadWriteArgument);
    // The first re-filtering turned the pieces of "/old" into unsaved ones, so a second one is
    // refused until the package is saved.
    EXPECT_EQ(package->AddPartFilters(CWideString(L"/old"), kDeflate, 2), kBadWriteArgument);
    ASSERT_EQ(package->Save(true, false), 0);

    const VpkParsed parsed = ParseVpk(FileBytes("sample.vpk"));
    ASSERT_TRUE(parsed.ok) << parsed.problem;
    std::vector<int> kinds;
    for (const VpkParsedEntry& e : parsed.sections.back().entries) {
        if (e.name != "/old")
            continue;
        kinds.push_back(e.kind);
        EXPECT_EQ(e.codes, std::vector<uint8_t>{2});
    }
    // The re-filtered pieces are both written to the newest section: the first replaces the saved
    // part and the second is appended to it.
    EXPECT_EQ(kinds, (std::vector<int>{3, 2}));
    package = MakePackage();
    ASSERT_EQ(package->OpenPath(CWideString(m_path.c_str()), true), 0);
    EXPECT_EQ(ReadText(*package, L"/old"), "old piece");
    // Here ReadText returns the stored bytes. Each piece is deflated by itself, so the expected
    // value is two deflated blocks in a row, not one block made from "old piece".
    EXPECT_EQ(ReadText(*package, L"/old", 0, 0),
              AsText(ZlibDeflate(AsBytes("old "), false, 9)) + AsText(ZlibDeflate(AsBytes("piece"), false, 9)));
}

// A block another package stores goes in as it is: its deflate code is
// recorded, nothing is deflated again, and the part reads as the text it
// holds. Codes that depend on a schema or a key are refused.
TEST_F(VPKPackageWriteTest, StoredBlocksKeepTheirCodes)
{
    VpkPackagePtr source = OpenSample();
    ASSERT_EQ(source->WritePartFromBuffer(CWideString(L"/text"), "some text", 9, kDeflate, 2, false), 0);
    ASSERT_EQ(source->Save(true, false), 0);
    std::vector<uint8_t> block;
    ECSList codes;
    ASSERT_EQ(source->ReadStoredBlock(CWideString(L"/text"), block, &codes), 0);
    // The end mark given with kDeflate isn't among the codes of the stored block.
    ASSERT_EQ(codes.GetCount(), 1);
    EXPECT_EQ(codes.Get(0), 2);

    VpkPackagePtr target = MakePackage();
    const std::wstring copy = PutFile("copy.vpk", {});
    ASSERT_EQ(target->Create(CWideString(copy.c_str()), 16, 0x102, 4, 0), 0);
    // The length is that of the encoded block, not of the nine characters it holds.
    ASSERT_EQ(target->WriteStoredPart(CWideString(L"/text"), block.data(), int64_t(block.size()), codes), 0);
    for (const uint8_t code : {uint8_t(1), uint8_t(128)}) {
        ECSList other;
        other.Add(code);
        EXPECT_EQ(target->WriteStoredPart(CWideString(L"/other"), block.data(), int64_t(block.size()), other),
                  kBadWriteArgument)
            << int(code);
    }
    ASSERT_EQ(target->Save(false, false), 0);
    ASSERT_EQ(target->Close(), 0);

    target = MakePackage();
    ASSERT_EQ(target->OpenPath(CWideString(copy.c_str()), true), 0);
    EXPECT_EQ(ReadText(*target, L"/text"), "some text");
    std::vector<uint8_t> copied;
    ECSList copiedCodes;
    ASSERT_EQ(target->ReadStoredBlock(CWideString(L"/text"), copied, &copiedCodes), 0);
    // Reading the right text would not rule out that the block was inflated and deflated again on
    // the way; equal bytes show that it was copied.
    EXPECT_EQ(copied, block);
    EXPECT_TRUE(copiedCodes == codes);
    // The refused writes must not leave an empty "/other" behind in the saved package.
    EXPECT_EQ(target->GetPathKind(CWideString(L"/other")), 0);
}

// Runs the same steps with and without a work folder. The package is created with an empty path,
// so its finished bytes are fetched through ReadPackageData and opened again from memory.
TEST_F(VPKPackageWriteTest, SourcesWithoutSizeAndPackagesWithoutWorkFolder)
{
    // A source that reports no size is encoded into a file of its own.
    const std::string text = AsText(SampleText(300000, 3));
    const VpkBytes packed = ZlibDeflate(AsBytes(text), false, 9);
    for (bool noWorkFolder : {false, true}) {
        VpkPackagePtr package = MakePackage(3, noWorkFolder, noWorkFolder);
        ASSERT_EQ(package->Create(CWideString(), 16, 258, 8, 0), 0);
        VpkPackagePtr source = MakePackage();
        // Saved before the append further down, so that "/small" ends up with a deflated piece "s"
        // and an unfiltered piece "t" from different saves.
        ASSERT_EQ(package->WritePartFromBuffer(CWideString(L"/small"), "s", 1, kDeflate, 2, false), 0);
        ASSERT_EQ(package->Save(true, false), 0);

        IEosStream* memory = MakeGrowable(packed, kEosOpenRead);
        memory->Close();
        IEosStream* inflater = nullptr;
        EosDeflateStreamParam param{memory, 0};
        ASSERT_EQ(CreateStream(&inflater, kEosStreamDeflate, &param, kEosOpenNone), 0);
        // Guards the premise of the test: with a known size the write would not have to cope with
        // a source of unknown length.
        EXPECT_LT(inflater->GetSize(), 0);
        ASSERT_EQ(package->WritePartFromStream(CWideString(L"/big"), inflater, kDeflate, 2, false), 0);
        // Released before "/big" is first read, so the package must have taken all the data during
        // the write.
        ReleaseStream(&inflater);
        ASSERT_EQ(package->AppendPartFromBuffer(CWideString(L"/small"), "t", 1, nullptr, 0), 0);
        EXPECT_EQ(ReadText(*package, L"/big"), text);
        EXPECT_EQ(package->VerifyPartChecksums(1), 0);
        ASSERT_EQ(package->Save(true, true), 0);
        // Read again after the save, when the data must no longer depend on the temporary storage
        // used while writing.
        EXPECT_EQ(ReadText(*package, L"/big"), text);
        EXPECT_EQ(ReadText(*package, L"/small"), "st");

        int64_t size = 0;
        // A null buffer asks for the size alone; the second call fills a buffer of that size.
        ASSERT_EQ(package->ReadPackageData(nullptr, &size), 0);
        VpkBytes bytes(static_cast<size_t>(size));
        ASSERT_EQ(package->ReadPackageData(bytes.data(), &size), 0);
        // Starts at -1 so that a result OpenBytes never sets can't pass for success.
        int result = -1;
        VpkPackagePtr reopened = OpenBytes(bytes, &result);
        ASSERT_EQ(result, 0);
        EXPECT_EQ(ReadText(*reopened, L"/big"), text);
        EXPECT_EQ(ReadText(*reopened, L"/small"), "st");
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
