/*
 * Checks the CID, code page and UTF conversions against poppler-data and hand-written cases.
 * Fixture tests run inside an engine scope on the shipped resources and use the shared service
 * from Get(). The two load tests point the engine at a scratch folder instead and write the table
 * file there once the service exists. Double-byte codes passed to CodeToUnicode carry their first
 * byte in the low half of the integer, the reverse of the usual notation.
 */
#include "Engine/PDF/Core/CIDToUnicode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Base/Charset.h"
#include "support/common/ScratchFolder.h"
#include "support/pdf/PdfEngineScope.h"
#include "tools/gen/books/ByteBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

// Converts one code and expects a return value of 2 even when there is no character. The 0xBEEF
// start value tells a call that stores 0 from one that leaves the output untouched.
uint16_t ToUnicode(CDPKCIDToUnicode& service, int codePage, uint32_t code)
{
    uint16_t out = 0xBEEF;
    EXPECT_EQ(service.CodeToUnicode(codePage, code, &out), 2);
    return out;
}

// poppler-data's table: line n holds CID n's Unicode value(s) in hex.
std::vector<uint32_t> PopplerTable(const std::string& collection)
{
    // A file that cannot be opened gives an empty vector, because the first getline fails. stoul
    // stops at the first character that is not a hex digit, so a line with several values keeps
    // only the first.
    std::ifstream in("/usr/share/poppler/cidToUnicode/" + collection);
    std::vector<uint32_t> values;
    std::string line;
    while (std::getline(in, line))
        values.push_back(line.empty() ? 0 : uint32_t(std::stoul(line, nullptr, 16)));
    return values;
}

class CIDToUnicodeTest : public ::testing::Test {
protected:
    // gtest builds a new fixture object for each test, so the scope opens before the test body and
    // closes after it.
    PdfEngineScope m_engine{ORVIA_PDF_RESOURCE_ROOT};
};

TEST_F(CIDToUnicodeTest, CodePageCodes)
{
    CDPKCIDToUnicode* service = CDPKCIDToUnicode::Get();
    ASSERT_NE(service, nullptr);
    struct Case {
        int codePage;
        uint32_t code;
        uint16_t unicode;
    };
    // With the first byte low, 0xFA93 is the Shift-JIS pair 93 FA and 0xA9C2 is the UTF-8 pair C2
    // A9.
    const Case cases[] = {
        {kCodePageGBK, 0x41, 0x41},
        {kCodePageGBK, 0, 0},
        {kCodePageGBK, 0xA1B0, 0x554A}, // B0 A1: lead byte low
        {kCodePageGBK, 0xD0D6, 0x4E2D},
        {kCodePageGBK, 0x4100, 0},       // low byte 0: an empty string
        {kCodePageGBK, 0x1D0D6, 0x4E2D}, // only the low 16 bits count
        {kCodePageBig5, 0xA4A4, 0x4E2D},
        {kCodePageShiftJIS, 0xFA93, 0x65E5},
        // One-byte codes keep all 16 bits of their character.
        {kCodePageShiftJIS, 0xB1, 0xFF71},
        {kCodePageUTF8, 0xA9C2, 0x00A9},
        {kCodePageLocale, 0xA9C2, 0x00A9}, // C.UTF-8
        {kCodePageLocale, 0x7A, 0x7A},
        // One byte no code page knows: its Windows-1252 character.
        {kCodePageGBK, 0x80, 0x20AC},
        {kCodePageGBK, 0x82, 0x201A},
        {kCodePageGBK, 0xE9, 0x00E9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToUnicode(*service, c.codePage, c.code), c.unicode) << c.codePage << " " << std::hex << c.code;
}

TEST_F(CIDToUnicodeTest, GB1TableAgreesWithPopplerData)
{
    std::vector<uint32_t> poppler = PopplerTable("Adobe-GB1");
    // Stops here if the reference file was not read; an empty vector would let the loop below pass
    // without comparing anything.
    ASSERT_GT(poppler.size(), 30000u);
    CDPKCIDToUnicode* service = CDPKCIDToUnicode::Get();
    ASSERT_EQ(service->GB1Count(), poppler.size());
    size_t checked = 0;
    for (uint32_t cid = 0; cid < poppler.size(); ++cid) {
        // Values beyond 16 bits do not fit the table: they read as 0.
        uint16_t expected = poppler[cid] <= 0xFFFF ? uint16_t(poppler[cid]) : 0;
        ASSERT_EQ(ToUnicode(*service, kDPKCodePageGB1, cid), expected) << "CID " << cid;
        // Counts the CIDs compared with their real reference value, not with the 0 that stands in
        // for values beyond 16 bits.
        checked += poppler[cid] <= 0xFFFF;
    }
    EXPECT_GT(checked, 30000u);
    // The table size is the first CID past the end; it and the largest 32-bit CID must both read
    // as 0.
    EXPECT_EQ(ToUnicode(*service, kDPKCodePageGB1, uint32_t(poppler.size())), 0);
    EXPECT_EQ(ToUnicode(*service, kDPKCodePageGB1, 0xFFFFFFFF), 0);
}

TEST_F(CIDToUnicodeTest, CNS1Table)
{
    std::vector<uint32_t> poppler = PopplerTable("Adobe-CNS1");
    CDPKCIDToUnicode* service = CDPKCIDToUnicode::Get();
    ASSERT_EQ(service->CNS1Count(), poppler.size());
    // A sample is enough here, but it includes the last CID, which would expose a table cut short.
    for (uint32_t cid : {1u, 595u, 13647u, uint32_t(poppler.size() - 1)}) {
        uint16_t expected = poppler[cid] <= 0xFFFF ? uint16_t(poppler[cid]) : 0;
        EXPECT_EQ(ToUnicode(*service, kDPKCodePageCNS1, cid), expected) << cid;
    }
    EXPECT_EQ(ToUnicode(*service, kDPKCodePageCNS1, uint32_t(poppler.size())), 0);
}

// A failed load is not remembered: each lookup below tries again until a usable file is there. The
// lookups before the file exists are therefore needed, since they give the service a failure it
// could wrongly hold on to.
TEST(CIDToUnicodeLoadTest, MissingTableIsLoadedAtALaterUse)
{
    ScratchFolder folder;
    PdfEngineScope engine(folder.Path() + "/");
    // Create() hands over a separate instance, which this test deletes itself at the end.
    CDPKCIDToUnicode* service = CDPKCIDToUnicode::Create();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(ToUnicode(*service, kDPKCodePageGB1, 1), 0);
    EXPECT_EQ(service->GB1Count(), 0u);

    std::filesystem::create_directories(folder.Join("Resource/CodeConvert"));
    // One byte is too short to be a table.
    folder.WriteFile("Resource/CodeConvert/GB1-CIDToUnicode.dat", "x");
    EXPECT_EQ(ToUnicode(*service, kDPKCodePageGB1, 0), 0);
    EXPECT_EQ(service->GB1Count(), 0u);

    ByteBuilder table;
    // 2 + 2 + 2 + 1 = 7 bytes make three entries, so CID 2 is the last valid one and CID 3 reads
    // as 0.
    table.U16(0).U16(0x4E2D).U16(0x6587).U8(0x99); // a trailing odd byte is ignored
    folder.WriteFile("Resource/CodeConvert/GB1-CIDToUnicode.dat",
                     std::string(table.Bytes().begin(), table.Bytes().end()));
    EXPECT_EQ(ToUnicode(*service, kDPKCodePageGB1, 1), 0x4E2D);
    EXPECT_EQ(ToUnicode(*service, kDPKCodePageGB1, 2), 0x6587);
    EXPECT_EQ(ToUnicode(*service, kDPKCodePageGB1, 3), 0);
    EXPECT_EQ(service->GB1Count(), 3u);
    // The CNS1 file was never written; loading one table does not fill the other.
    EXPECT_EQ(ToUnicode(*service, kDPKCodePageCNS1, 1), 0);
    delete service;
}

// Six threads use a table whose file appeared only after the service was obtained, so their first
// lookups compete to load it.
TEST(CIDToUnicodeLoadTest, LateLoadFromSeveralThreads)
{
    ScratchFolder folder;
    PdfEngineScope engine(folder.Path() + "/");
    CDPKCIDToUnicode* service = CDPKCIDToUnicode::Get();
    ASSERT_NE(service, nullptr);
    // Confirms that the table is still absent; if it were already loaded, the threads would only
    // read it and no load would be contested.
    ASSERT_EQ(service->CNS1Count(), 0u);
    std::filesystem::create_directories(folder.Join("Resource/CodeConvert"));
    ByteBuilder table;
    // The values run from 0x4E00 to 0x4E00 + 4999 = 0x6187. They all fit in 16 bits and none is 0,
    // so a miss cannot pass for a hit.
    for (uint32_t cid = 0; cid < 5000; ++cid)
        table.U16(0x4E00 + cid);
    folder.WriteFile("Resource/CodeConvert/CNS1-CIDToUnicode.dat",
                     std::string(table.Bytes().begin(), table.Bytes().end()));
    std::vector<std::thread> threads;
    // Sized before the threads start and never resized. Each thread writes only its own element,
    // so no lock is needed.
    std::vector<int> wrong(6, 0);
    for (size_t t = 0; t < wrong.size(); ++t) {
        // The index is captured by value because the loop goes on changing it; the other captures
        // are references to locals that outlive the joined threads.
        threads.emplace_back([&, t] {
            for (uint32_t cid = 0; cid < 5000; cid += 7) {
                uint16_t u = 0;
                service->CodeToUnicode(kDPKCodePageCNS1, cid, &u);
                // Adds 1 for a wrong value. A lookup made while the table is half loaded would
                // show up here.
                wrong[t] += u != 0x4E00 + cid;
            }
        });
    }
    // The counters may be read only after the joins, which make the threads' writes visible here.
    for (auto& thread : threads)
        thread.join();
    for (int w : wrong)
        EXPECT_EQ(w, 0);
    EXPECT_EQ(service->CNS1Count(), 5000u);
}

// Get() is called inside the threads, so creating the service can be contested as well as loading
// its table.
TEST_F(CIDToUnicodeTest, ThreadsShareOneServiceAndOneLoad)
{
    std::vector<std::thread> threads;
    std::vector<CDPKCIDToUnicode*> seen(6, nullptr);
    std::vector<uint16_t> results(6, 0);
    for (size_t t = 0; t < seen.size(); ++t) {
        threads.emplace_back([&, t] {
            seen[t] = CDPKCIDToUnicode::Get();
            uint16_t u = 0;
            for (uint32_t cid = 0; cid < 2000; ++cid)
                seen[t]->CodeToUnicode(kDPKCodePageGB1, cid, &u);
            seen[t]->CodeToUnicode(kDPKCodePageGB1, 4559, &results[t]);
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Worked out after the joins as the reference value. It must not be 0, because results starts
    // out as zeros and would then match without any lookup.
    uint16_t expected = ToUnicode(*CDPKCIDToUnicode::Get(), kDPKCodePageGB1, 4559);
    EXPECT_NE(expected, 0);
    for (size_t t = 0; t < seen.size(); ++t) {
        EXPECT_EQ(seen[t], seen[0]);
        EXPECT_EQ(results[t], expected);
    }
}

TEST_F(CIDToUnicodeTest, MultiByteToUTF16LE)
{
    CDPKCIDToUnicode* service = CDPKCIDToUnicode::Get();
    // "A中" then a lead byte right before the terminator: it stands alone.
    const char text[] = "A\xD6\xD0\xE9";
    // Without a buffer the call returns the bytes needed: three characters of 2 bytes each. A
    // negative size is refused even then.
    EXPECT_EQ(service->MultiByteToUTF16LE(kCodePageGBK, text, nullptr, 0), 6);
    EXPECT_EQ(service->MultiByteToUTF16LE(kCodePageGBK, text, nullptr, -1), -1);

    uint8_t buffer[8];
    // The 0xEE filler shows that nothing is written past the output, not even a terminator.
    std::fill(std::begin(buffer), std::end(buffer), 0xEE);
    EXPECT_EQ(service->MultiByteToUTF16LE(kCodePageGBK, text, buffer, 8), 6);
    // The pair D6 D0 becomes 0x4E2D, stored low byte first as 2D 4E; the lone E9 becomes 0x00E9.
    const uint8_t expected[] = {0x41, 0x00, 0x2D, 0x4E, 0xE9, 0x00, 0xEE, 0xEE};
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), buffer));

    // Whole units only: 5 bytes of room hold two characters.
    std::fill(std::begin(buffer), std::end(buffer), 0xEE);
    EXPECT_EQ(service->MultiByteToUTF16LE(kCodePageGBK, text, buffer, 5), 4);
    EXPECT_EQ(buffer[4], 0xEE);
    EXPECT_EQ(service->MultiByteToUTF16LE(kCodePageGBK, text, buffer, 1), 0);
    EXPECT_EQ(service->MultiByteToUTF16LE(kCodePageGBK, "", buffer, 8), 0);

    uint32_t values[4] = {9, 9, 9, 9};
    // This variant counts characters, not bytes, both in its result and in the room it is given.
    EXPECT_EQ(service->MultiByteToUnicode(kCodePageGBK, text, nullptr, 0), 3);
    EXPECT_EQ(service->MultiByteToUnicode(kCodePageGBK, text, values, -2), -1);
    EXPECT_EQ(service->MultiByteToUnicode(kCodePageGBK, text, values, 2), 2);
    EXPECT_EQ(values[0], 0x41u);
    EXPECT_EQ(values[1], 0x4E2Du);
    // The third slot keeps its 9, since the room given was 2.
    EXPECT_EQ(values[2], 9u);
}

// The result is the number of bytes in the code. Where there is none, as for U+1F600 in GBK, it is
// 0 and the output is still set to 0; U+0000 gives the same answer.
TEST_F(CIDToUnicodeTest, UnicodeToCodeAndBack)
{
    CDPKCIDToUnicode* service = CDPKCIDToUnicode::Get();
    struct Case {
        int codePage;
        uint32_t unicode;
        int bytes;
        uint16_t code;
    };
    const Case cases[] = {
        {kCodePageGBK, 0x4E2D, 2, 0xD0D6},  {kCodePageGBK, 0x41, 1, 0x41}, {kCodePageShiftJIS, 0xFF71, 1, 0xB1},
        {kCodePageBig5, 0x4E2D, 2, 0xA4A4}, {kCodePageGBK, 0, 0, 0},       {kCodePageGBK, 0x1F600, 0, 0},
    };
    for (const Case& c : cases) {
        uint16_t code = 0xBEEF;
        EXPECT_EQ(service->UnicodeToCode(c.codePage, c.unicode, &code), c.bytes) << std::hex << c.unicode;
        EXPECT_EQ(code, c.code) << std::hex << c.unicode;
        if (c.bytes > 0) {
            EXPECT_EQ(ToUnicode(*service, c.codePage, code), c.unicode);
        }
    }

    const uint32_t text[] = {0x41, 0x4E2D, 0x1F600, 0x6587};
    std::string bytes = "x";
    // Bytes are appended and the result is the length of the whole string: the existing "x", then
    // 1 + 2 + 2 new bytes, makes 6.
    EXPECT_EQ(service->UnicodeToMultiByte(kCodePageGBK, text, 4, bytes), 6);
    EXPECT_EQ(bytes, "xA\xD6\xD0\xCE\xC4"); // U+1F600 has no GBK code: nothing

    const uint8_t utf16[] = {0x41, 0x00, 0x2D, 0x4E, 0x99};
    std::string fromUnits;
    // The length is in bytes; 5 bytes hold two whole units and the odd last byte is dropped.
    EXPECT_EQ(service->UTF16ToMultiByte(kCodePageGBK, utf16, 5, fromUnits), 3);
    EXPECT_EQ(fromUnits, "A\xD6\xD0");
}

TEST_F(CIDToUnicodeTest, UTF16AndUTF32)
{
    CDPKCIDToUnicode* service = CDPKCIDToUnicode::Get();
    // Each uint32_t in utf16 holds one 16-bit unit. A result of -1 means the input was refused.
    struct Case {
        std::vector<uint32_t> utf16;
        int count;
        int result;
        std::vector<uint32_t> utf32;
    };
    const Case toUtf32[] = {
        {{0xD83D, 0xDE00}, 2, 1, {0x1F600}},
        {{0xD83D, 0x0041}, 2, -1, {}},
        {{0xD83D, 0xDE00}, 1, -1, {}},          // the pair's second half lies beyond the count
        {{0xDC00, 0x41}, 2, 2, {0xDC00, 0x41}}, // a lone low surrogate passes
        {{0x41, 0, 0x42}, 3, 1, {0x41}},
        {{0x41, 0x42}, 0, 0, {}},
        {{0x41}, -1, -1, {}},
    };
    for (const Case& c : toUtf32) {
        // One slot more than the input, for the closing 0 that is not counted in the result.
        std::vector<uint32_t> out(c.utf16.size() + 1, 0xEEEE);
        // Without an output the call must give the same result, so callers can measure first.
        EXPECT_EQ(service->UTF16ToUTF32(c.utf16.data(), c.count, nullptr), c.result);
        EXPECT_EQ(service->UTF16ToUTF32(c.utf16.data(), c.count, out.data()), c.result);
        if (c.result >= 0) {
            EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.begin() + c.result), c.utf32);
            EXPECT_EQ(out[size_t(c.result)], 0u);
        }
    }

    // Surrogate values and anything above 0x10FFFF are refused in this direction, although a lone
    // low surrogate passes in the other.
    const Case toUtf16[] = {
        {{0xD83D, 0xDE00}, 1, 2, {0x1F600}},
        {{0x10FFFF}, 1, 2, {0x10FFFF}},
        {{0x41, 0x4E2D}, 2, 2, {0x41, 0x4E2D}},
        {{}, 1, -1, {0xD800}},
        {{}, 1, -1, {0x110000}},
    };
    for (const Case& c : toUtf16) {
        // A code point takes at most two units, and the closing 0 needs one more slot.
        std::vector<uint32_t> out(2 * c.utf32.size() + 1, 0xEEEE);
        EXPECT_EQ(service->UTF32ToUTF16(c.utf32.data(), int(c.utf32.size()), out.data()), c.result);
        if (c.result >= 0) {
            // 0x1F600 - 0x10000 = 0xF600; its upper ten bits, 0x3D, give 0xD83D and its lower ten,
            // 0x200, give 0xDE00.
            if (c.utf32[0] == 0x1F600) {
                EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.begin() + 2), (std::vector<uint32_t>{0xD83D, 0xDE00}));
            }
            EXPECT_EQ(out[size_t(c.result)], 0u);
        }
    }

    CWideString units(L"keep");
    const uint32_t emoji[] = {0x41, 0x1F600};
    EXPECT_EQ(service->UTF32ToUTF16String(emoji, 2, units), 3);
    // The old content is replaced, not appended to, and each wchar_t holds one UTF-16 unit even
    // where it is wider.
    EXPECT_EQ(std::wstring(units.GetString()), std::wstring(L"A\xD83D\xDE00"));
    const uint32_t broken[] = {0xDFFF};
    EXPECT_EQ(service->UTF32ToUTF16String(broken, 1, units), -1);
    EXPECT_EQ(units.GetLength(), 3); // left as it was

    uint32_t back[4] = {};
    // The count of 10 exceeds the string's three units; conversion ends with the string and joins
    // the pair again.
    EXPECT_EQ(service->UTF16StringToUTF32(units, 10, back), 2);
    EXPECT_EQ(back[1], 0x1F600u);
}

TEST_F(CIDToUnicodeTest, DoubleByteTests)
{
    CDPKCIDToUnicode* service = CDPKCIDToUnicode::Get();
    EXPECT_TRUE(service->IsGBDoubleByte(0xA1B0));
    // Low byte A0 is the lead and 41 the trail, so a trail byte in the ASCII range still makes a
    // pair.
    EXPECT_TRUE(service->IsGBDoubleByte(0x41A0));
    EXPECT_FALSE(service->IsGBDoubleByte(0x4141));
    EXPECT_FALSE(service->IsGBDoubleByte(0xFFFF));
    EXPECT_TRUE(service->IsBig5DoubleByte(0xA440));
    EXPECT_TRUE(service->IsBig5DoubleByte(0x0041));
    EXPECT_FALSE(service->IsBig5DoubleByte(0xFA80));
}

} // namespace

}  // namespace ORVIA_UNITY_ID
