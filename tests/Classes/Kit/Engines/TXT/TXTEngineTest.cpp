#include "Classes/Kit/Engines/TXT/TXTEngine.h"

#include "support/kit/KitScope.h"
#include "support/kit/KitTxtBooks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

class TXTEngineTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_books.Ready()); }

    std::unique_ptr<CMKTXTEngine> Open(const std::string& bytes)
    {
        int32_t result = 0;
        auto engine = m_books.Open(bytes, &result);
        EXPECT_EQ(result, kMKOpened);
        return engine;
    }

    // Every block of the book read forwards, joined.
    static std::u16string ReadAllBlocks(CMKTXTEngine& engine, std::vector<int32_t>* ends = nullptr)
    {
        std::u16string all;
        int32_t offset = engine.fileStartPos();
        for (int guard = 0; guard < 100000; ++guard) {
            const int32_t before = offset;
            std::optional<std::u16string> text = engine.readNextBlockData(&offset);
            if (!text)
                break;
            EXPECT_GT(offset, before);
            if (ends != nullptr)
                ends->push_back(offset);
            all += *text;
        }
        return all;
    }

    KitScope m_kit;
    KitTxtEngineScope m_books;
};

std::string Repeat(const std::string& piece, size_t times)
{
    std::string out;
    for (size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Chinese text of the test font's ideographs, n characters, no delimiter.
std::u16string Ideographs(size_t n)
{
    const std::u16string pool = pf::FromWide(testfonts::kTestIdeographs);
    std::u16string out;
    for (size_t i = 0; i < n; ++i)
        out += pool[(i * 7) % pool.size()];
    return out;
}

} // namespace

TEST(TXTEngineRulesTest, UTF8Tests)
{
    const struct {
        std::string bytes;
        bool strict, probable;
    } cases[] = {
        {"", false, false},
        {"plain ascii", false, false},
        {"caf\xC3\xA9", true, true},
        // A continuation byte where none is expected fails at once.
        {"a\x80z", false, false},
        // A sequence left open at the end is accepted by the strict test.
        {"ab\xE4\xB8", true, false},
        // GB 18030 bytes of two ideographs.
        {"\xD6\xD0\xCE\xC4", false, false},
        {"\xE4\xB8\xAD\xE6\x96\x87", true, true},
    };
    for (const auto& c : cases) {
        const auto* p = reinterpret_cast<const uint8_t*>(c.bytes.data());
        EXPECT_EQ(CMKTXTEngine::isTextUTF8NoBom(p, c.bytes.size()), c.strict) << c.bytes;
        EXPECT_EQ(CMKTXTEngine::UTF8Probability(p, c.bytes.size()), c.probable) << c.bytes;
    }
    // 100 bytes, 40 of them in two- and three-byte sequences: p = 100.
    const std::string mixed = Repeat("\xC3\xA9", 5) + Repeat("\xE4\xB8\xAD", 10) + std::string(60, 'a');
    ASSERT_EQ(mixed.size(), 100u);
    EXPECT_TRUE(CMKTXTEngine::UTF8Probability(reinterpret_cast<const uint8_t*>(mixed.data()), mixed.size()));
    EXPECT_EQ(CMKTXTEngine::getTextEncodingByAsciiChar(reinterpret_cast<const uint8_t*>(mixed.data()), mixed.size()),
              kMKTxtUTF8);
    // 97% of the high bytes in sequences, but a score of only 30: not UTF-8.
    const std::string few = Repeat("\xE4\xB8\xAD", 10) + "\xFF" + std::string(69, 'a');
    ASSERT_EQ(few.size(), 100u);
    EXPECT_FALSE(CMKTXTEngine::UTF8Probability(reinterpret_cast<const uint8_t*>(few.data()), few.size()));
}

TEST_F(TXTEngineTest, DetectsTheCodingAndTextStart)
{
    const std::string chinese = pf::ToUTF8(Ideographs(40));
    const struct {
        std::string bytes;
        int32_t coding, start;
    } cases[] = {
        {"", kMKTxtWide, 0},
        {"a", kMKTxtWide, 0},
        {"\xFF\xFEh\0i\0", kMKTxtUTF16LE, 2},
        {std::string("\xFE\xFF\0h\0i", 6), kMKTxtUTF16BE, 2},
        {"\xEF\xBB\xBFhi", kMKTxtUTF8Mark, 3},
        {"\xEF\xBB", kMKTxtGB18030, 0},
        {"\xEF\xBB\x41\x42", kMKTxtGB18030, 0},
        {std::string(50, 'a'), kMKTxtGB18030, 0},
        {"short caf\xC3\xA9", kMKTxtUTF8, 0},
        // All ASCII at first: judged by the first bytes that are not.
        {std::string(300, 'a') + "\n" + chinese, kMKTxtUTF8, 0},
        {std::string(300, 'a') + "\n" + pf::Encode(Ideographs(40), pf::kEncodingGB18030).value(), kMKTxtGB18030, 0},
        {chinese, kMKTxtUTF8, 0},
        {pf::Encode(Ideographs(40), pf::kEncodingGB18030).value(), kMKTxtGB18030, 0},
        // Big5: no coding of its own, read as GB 18030.
        {"\xA4\xA4\xA4\xE5\xA6\x72", kMKTxtGB18030, 0},
    };
    int row = 0;
    for (const auto& c : cases) {
        auto engine = Open(c.bytes);
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(engine->textCoding(), c.coding) << "row " << row;
        EXPECT_EQ(engine->fileStartPos(), c.start) << "row " << row;
        EXPECT_EQ(engine->totalFileLength(), static_cast<int32_t>(c.bytes.size())) << "row " << row;
        ++row;
    }
}

// The cases of the front end's old whole-file reader, read through the kit:
// the coding, the text of every block, and the lines that did not decode,
// which the kit drops and remembers instead of replacing their bytes.
TEST_F(TXTEngineTest, CodingAndTextOfSmallBooks)
{
    const std::string bom = "\xEF\xBB\xBF";
    const std::string zhongWenUtf8 = "\xE4\xB8\xAD\xE6\x96\x87"; // 中文
    const std::string zhongWenGbk = "\xD6\xD0\xCE\xC4";
    const struct {
        const char* name;
        std::string bytes;
        int32_t coding;
        std::u16string text;
        size_t dirty;
    } cases[] = {
        {"empty", "", kMKTxtWide, u"", 0},
        {"ASCII", "Plain text.\n", kMKTxtGB18030, u"Plain text.\n", 0},
        {"UTF-8", "A " + zhongWenUtf8 + " b", kMKTxtUTF8, u"A 中文 b", 0},
        {"UTF-8 with mark", bom + zhongWenUtf8, kMKTxtUTF8Mark, u"中文", 0},
        {"mark only", bom, kMKTxtUTF8Mark, u"", 0},
        {"GBK", zhongWenGbk, kMKTxtGB18030, u"中文", 0},
        // Line ends stay as the file has them: offsets are the file's bytes.
        {"GBK with Latin", "abc " + zhongWenGbk + "\r\n", kMKTxtGB18030, u"abc 中文\r\n", 0},
        {"line ends", "a\r\nb\rc\n\r", kMKTxtGB18030, u"a\r\nb\rc\n\r", 0},
        {"NUL", std::string("a\0b", 3), kMKTxtGB18030, std::u16string(u"a\0b", 3), 0},
        // UTF-8 beyond the first bytes decides as well.
        {"late GBK", std::string(5000, 'a') + zhongWenGbk, kMKTxtGB18030, std::u16string(5000, u'a') + u"中文", 0},
        {"late UTF-8", std::string(5000, 'a') + zhongWenUtf8, kMKTxtUTF8, std::u16string(5000, u'a') + u"中文", 0},
        // A file cut off inside its last character is still UTF-8; the line
        // that does not decode is left out.
        {"UTF-8 cut short", "ok\n" + zhongWenUtf8.substr(0, 5), kMKTxtUTF8, u"ok\n", 1},
        {"bad GBK byte", "good\n" + zhongWenGbk.substr(0, 2) + "\xFF" + "x\nend", kMKTxtGB18030, u"good\nend", 1},
        {"bad byte after mark", bom + "a\xFF" + "b\nc", kMKTxtUTF8Mark, u"c", 1},
    };
    for (const auto& c : cases) {
        auto engine = Open(c.bytes);
        ASSERT_NE(engine, nullptr) << c.name;
        EXPECT_EQ(engine->textCoding(), c.coding) << c.name;
        EXPECT_EQ(ReadAllBlocks(*engine), c.text) << c.name;
        EXPECT_EQ(engine->dirtyLines().size(), c.dirty) << c.name;
    }
}

TEST_F(TXTEngineTest, EveryCodingReadsBackItsText)
{
    const std::u16string text = u"First line, caf\u00E9.\r\n" + Ideographs(30) + u"\nA pair \U0001F600 here.\n" +
                                Ideographs(700) + u" end\n";
    for (int32_t coding : {kMKTxtUTF8Mark, kMKTxtUTF16LE, kMKTxtUTF16BE}) {
        auto engine = Open(KitTxtBytes(text, coding));
        ASSERT_EQ(engine->textCoding(), coding);
        engine->setPageBlockSize(64);
        EXPECT_EQ(ReadAllBlocks(*engine), text) << "coding " << coding;
        EXPECT_TRUE(engine->dirtyLines().empty()) << "coding " << coding;
    }
    // GB 18030 has no form for the pair's character in the old tables, but
    // its four-byte codes hold every character.
    auto gb = Open(KitTxtBytes(u"\u4E2D " + text, kMKTxtGB18030));
    ASSERT_EQ(gb->textCoding(), kMKTxtGB18030);
    gb->setPageBlockSize(64);
    EXPECT_EQ(ReadAllBlocks(*gb), u"\u4E2D " + text);
}

TEST_F(TXTEngineTest, DelimiterFreeBlocksStayBoundedAndWhole)
{
    // A Chinese book without spaces or line ends: every block is cut at a
    // character boundary within reach, not extended to the end of the file.
    const std::u16string text = Ideographs(40000);
    auto engine = Open(KitTxtBytes(text, kMKTxtGB18030));
    ASSERT_EQ(engine->textCoding(), kMKTxtGB18030);
    std::vector<int32_t> ends;
    EXPECT_EQ(ReadAllBlocks(*engine, &ends), text);
    EXPECT_TRUE(engine->dirtyLines().empty());
    int32_t previous = 0;
    for (int32_t end : ends) {
        EXPECT_LE(end - previous, engine->pageBlockSize() + 8 * engine->pageLineSize() + 4);
        previous = end;
    }
    EXPECT_GT(ends.size(), 20u);
    // Backwards too: a block ending at the file's end starts on a boundary
    // about a block before it.
    int32_t start = engine->totalFileLength();
    std::optional<std::u16string> last = engine->readPreBlockData(&start);
    ASSERT_TRUE(last);
    EXPECT_LE(engine->totalFileLength() - start, engine->pageBlockSize() + 4);
    EXPECT_EQ(*last, text.substr(text.size() - last->size()));
}

TEST_F(TXTEngineTest, UTF16BlocksKeepPairsTogether)
{
    // Pairs at every place a block may end.
    std::u16string text;
    for (int i = 0; i < 300; ++i)
        text += u"ab\U0001F600";
    for (int32_t coding : {kMKTxtUTF16LE, kMKTxtUTF16BE}) {
        auto engine = Open(KitTxtBytes(text, coding));
        for (int32_t size : {62, 64, 66, 100}) {
            engine->setPageBlockSize(size);
            EXPECT_EQ(ReadAllBlocks(*engine), text) << "coding " << coding << " block " << size;
            // The block that ends before the last "ab" and its pair.
            int32_t start = engine->totalFileLength() - 8;
            std::optional<std::u16string> back = engine->readPreBlockData(&start);
            ASSERT_TRUE(back);
            EXPECT_EQ((start - engine->fileStartPos()) % 2, 0);
            EXPECT_EQ(*back, text.substr(text.size() - back->size() - 4, back->size()));
        }
        EXPECT_TRUE(engine->dirtyLines().empty());
    }
}

TEST_F(TXTEngineTest, UndecodableLinesBecomeDirtyRangesOnce)
{
    // GB 18030 (the first 100 bytes are ASCII) with 0xFF, which no code
    // starts: the line at 100-109 and the one at 120-129 fail.
    std::string bytes = std::string(99, 'a') + "\n" + Repeat("\xFF", 9) + "\n" + std::string(9, 'b') + "\n" +
                        Repeat("\xFF", 9) + "\n" + std::string(69, 'c') + "\n";
    ASSERT_EQ(bytes.size(), 200u);
    auto engine = Open(bytes);
    ASSERT_EQ(engine->textCoding(), kMKTxtGB18030);
    engine->setPageBlockSize(1000);
    for (int pass = 0; pass < 3; ++pass) {
        int32_t offset = 0;
        std::optional<std::u16string> text = engine->readNextBlockData(&offset);
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, pf::FromUTF8(std::string(99, 'a') + "\n" + std::string(9, 'b') + "\n" +
                                      std::string(69, 'c') + "\n"));
        EXPECT_EQ(offset, 200);
    }
    const std::vector<CMKTxtRange> expected{{100, 10}, {120, 10}};
    EXPECT_EQ(engine->dirtyLines(), expected);

    const struct {
        bool forwards;
        int32_t from, count, to;
    } cases[] = {
        {true, 90, 10, 110}, {true, 90, 15, 115}, {true, 90, 5, 95}, {true, 90, 0, 90},
        {true, 110, 10, 130}, {true, 100, 3, 113}, {true, 105, 3, 113},
        {false, 115, 5, 110}, {false, 115, 10, 95}, {false, 140, 15, 115}, {false, 140, 20, 110}, {false, 140, 21, 99},
        {false, 90, 0, 90},
    };
    for (const auto& c : cases) {
        const int32_t got = c.forwards ? engine->skipToNextValidOffsetFrom(c.from, c.count)
                                       : engine->skipToPrevValidOffsetFrom(c.from, c.count);
        EXPECT_EQ(got, c.to) << (c.forwards ? "next " : "prev ") << c.from << " " << c.count;
    }
    EXPECT_EQ(engine->findNextDirtyLineFrom(100), (CMKTxtRange{100, 10}));
    EXPECT_EQ(engine->findNextDirtyLineFrom(101), (CMKTxtRange{120, 10}));
    EXPECT_EQ(engine->findNextDirtyLineFrom(121), CMKTxtRange());
    EXPECT_EQ(engine->findPrevDirtyLineFrom(130), (CMKTxtRange{120, 10}));
    EXPECT_EQ(engine->findPrevDirtyLineFrom(119), (CMKTxtRange{100, 10}));
    EXPECT_EQ(engine->findPrevDirtyLineFrom(109), CMKTxtRange());
}

TEST_F(TXTEngineTest, HostileBytesAtBlockEdges)
{
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"odd UTF-16", std::string("\xFF\xFE" "a\0b\0c", 7)},
        {"lone CRs", Repeat("word\r", 400)},
        {"one line of bad bytes", Repeat("\x81", 5000)},
        {"bad bytes at cuts", Repeat(std::string(63, 'x') + "\xFF ", 200)},
        {"UTF-8 cut", "\xEF\xBB\xBF" + Repeat("\xE4\xB8", 3000)},
        {"lone surrogates", "\xFF\xFE" + Repeat(std::string("\x00\xD8 \x00", 4), 500)},
    };
    for (const auto& c : cases) {
        auto engine = Open(c.bytes);
        engine->setPageBlockSize(64);
        int32_t offset = engine->fileStartPos();
        int steps = 0;
        while (std::optional<std::u16string> text = engine->readNextBlockData(&offset)) {
            ASSERT_LE(offset, engine->totalFileLength()) << c.name;
            ASSERT_LT(++steps, 10000) << c.name;
        }
        for (int32_t end = engine->totalFileLength(); end > engine->fileStartPos();) {
            const int32_t before = end;
            if (!engine->readPreBlockData(&end))
                break;
            ASSERT_LT(end, before) << c.name;
            ASSERT_GE(end, engine->fileStartPos()) << c.name;
        }
        for (const CMKTxtRange& r : engine->dirtyLines()) {
            EXPECT_GE(r.location, 0) << c.name;
            EXPECT_LE(int64_t{r.location} + r.length, engine->totalFileLength()) << c.name;
        }
    }
}

// A page starting after a line end of LF, CR LF or a lone CR starts a
// paragraph (and gets its first-line indent); one inside a line does not.
TEST_F(TXTEngineTest, NewParagraphFromTheBytesBefore)
{
    const struct {
        int32_t coding;
        std::string bytes;
        int32_t offset;
        bool expected;
    } cases[] = {
        {kMKTxtGB18030, "a\nbcdefgh", 2, true},
        {kMKTxtGB18030, "\r\nbcdefgh", 2, true},
        {kMKTxtGB18030, "a\rbcdefgh", 2, true},
        {kMKTxtGB18030, "abcdefgh", 1, true},
        {kMKTxtGB18030, "abcdefgh", 4, false},
        {kMKTxtGB18030, "abcdefgh", 40, false},
        {kMKTxtUTF16LE, std::string("\xFF\xFE\r\0\n\0x\0", 8), 6, true},
        {kMKTxtUTF16LE, std::string("\xFF\xFEy\0\r\0x\0", 8), 6, true},
        {kMKTxtUTF16LE, std::string("\xFF\xFEy\0\n\0x\0", 8), 6, true},
        {kMKTxtUTF16BE, std::string("\xFE\xFF\0\r\0\nx\0", 8), 6, true},
        {kMKTxtUTF16BE, std::string("\xFE\xFF\0y\0\r\0x", 8), 6, true},
        {kMKTxtUTF16BE, std::string("\xFE\xFF\0y\0x\0z", 8), 6, false},
        {kMKTxtUTF16BE, std::string("\xFE\xFF\0y\0x\0z", 8), 4, true},
    };
    int row = 0;
    for (const auto& c : cases) {
        auto engine = Open(c.bytes);
        ASSERT_EQ(engine->textCoding(), c.coding) << "row " << row;
        EXPECT_EQ(engine->isNewParagraph(c.offset, nullptr), c.expected) << "row " << row;
        ++row;
    }
}

TEST_F(TXTEngineTest, BackwardBlockNearTheStartIsNotMoved)
{
    auto engine = Open("\xEF\xBB\xBF" + Repeat("word ", 100));
    engine->setPageBlockSize(200);
    int32_t start = 150;
    std::optional<std::u16string> text = engine->readPreBlockData(&start);
    ASSERT_TRUE(text);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(*text, pf::FromUTF8(Repeat("word ", 100).substr(0, 147)));
    // Further on, the start moves back to just after a space.
    int32_t later = 403;
    ASSERT_TRUE(engine->readPreBlockData(&later));
    EXPECT_LE(later, 203);
    EXPECT_EQ((later - 3) % 5, 0);
    int32_t none = 3;
    EXPECT_FALSE(engine->readPreBlockData(&none));
}

TEST_F(TXTEngineTest, FilesTheOffsetsCannotReachAreRefused)
{
    const std::string path = m_books.Folder().Join("huge.txt");
    {
        std::ofstream out(path, std::ios::binary);
        out << "text";
    }
    // Sparse: no disk is used for the hole.
    ASSERT_EQ(truncate(path.c_str(), (int64_t{1} << 31) + 10), 0);
    CMKTXTEngine engine;
    EXPECT_EQ(engine.openBookfromPath(pf::FromUTF8(path)), kMKOpenFailed);
    EXPECT_EQ(engine.processor(), nullptr);
    CMKTXTEngine missing;
    EXPECT_EQ(missing.openBookfromPath(pf::FromUTF8(m_books.Folder().Join("none.txt"))), kMKOpenFailed);
}

}  // namespace ORVIA_UNITY_ID
