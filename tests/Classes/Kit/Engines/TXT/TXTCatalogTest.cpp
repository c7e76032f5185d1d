/*
 * Checks the scan that builds a table of contents from a plain text book, the rules for heading
 * lines and the cached list kept for each book. Books are written line by line in several codings,
 * and the byte offset of each line start is recorded to compare with the offsets the scan reports.
 * A catalog reads a usable cache if there is one, and otherwise scans the file and stores the
 * result. Tests that scan repeatedly therefore use a file name per coding, or change the cache on
 * purpose.
 */
#include "Classes/Kit/Engines/TXT/TXTCatalog.h"

#include "Classes/Kit/Core/SettingData.h"
#include "Platform/Foundation/PlistCodec.h"
#include "Platform/Foundation/Text.h"
#include "support/kit/KitScope.h"
#include "support/kit/KitTxtBooks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// In this list "page" is a byte offset into the file, not a page number. The default comparison
// lets whole outlines be compared at once.
struct Heading {
    std::u16string title;
    int32_t page;
    bool operator==(const Heading&) const = default;
};

std::vector<Heading> HeadingsOf(const pf::CValue& list)
{
    std::vector<Heading> out;
    for (size_t i = 0; i < list.Count(); ++i)
        out.push_back({list.At(i).Get(u"title").AsText(), static_cast<int32_t>(list.At(i).Get(u"page").AsInteger())});
    return out;
}

// A book of lines in a coding, with the byte offset of every line's start.
struct Book {
    std::string bytes;
    std::vector<int32_t> lineStarts;
};

Book MakeBook(const std::vector<std::u16string>& lines, int32_t coding, bool lastLineFeed = true)
{
    Book book;
    // The coding's leading mark is written once, at the front. Every line is then encoded with a
    // mark and loses it again, and because the mark is already in the buffer, the recorded offsets
    // include it.
    book.bytes = KitTxtBytes(u"", coding);
    for (size_t i = 0; i < lines.size(); ++i) {
        book.lineStarts.push_back(static_cast<int32_t>(book.bytes.size()));
        std::u16string line = lines[i];
        if (i + 1 < lines.size() || lastLineFeed)
            line += u'\n';
        const std::string marked = KitTxtBytes(line, coding);
        book.bytes += marked.substr(KitTxtBytes(u"", coding).size());
    }
    return book;
}

class TXTCatalogTest : public ::testing::Test {
protected:
    std::u16string Write(const std::string& name, const std::string& bytes)
    {
        // Names may contain a folder, as in "a/novel.txt", which has to exist before the file can
        // be written.
        std::filesystem::create_directories(std::filesystem::path(m_books.Join(name)).parent_path());
        return pf::FromUTF8(m_books.WriteFile(name, bytes));
    }

    // Each call uses a new catalog, so between two scans of one path only the cache file can carry
    // anything over.
    static std::vector<Heading> Scan(const std::u16string& path, int32_t coding)
    {
        CMKTXTCatalog catalog(path, CMKTXTEngine::stringEncodingOf(coding), coding);
        return HeadingsOf(catalog.getOutline());
    }

    KitScope m_kit;
    ScratchFolder m_books;
};

} // namespace

TEST(TXTCatalogRulesTest, HeadingLines)
{
    // The length is judged before trimming: 3 + 46 = 49 characters pass and 3 + 47 = 50 do not. A
    // heading needs 第, a number and a unit such as 章 or 回. Words before it are allowed when a
    // space separates them, as in "Chapter 第一节", but "a第一章" and "次第一章" fail.
    const struct {
        std::u16string line;
        bool accepted; // 3 to 49 characters
        bool heading;
        std::u16string title;
    } cases[] = {
        {u"第一章", true, true, u"第一章"},
        {u"【第十二回】", true, true, u"【第十二回】"},
        {u"第 3 卷", true, true, u"第 3 卷"},
        {u"Chapter 第一节 风起", true, true, u"Chapter 第一节 风起"},
        {u"第12章", true, true, u"第12章"},
        {u"第１２章", true, true, u"第１２章"},
        {u"第二十 章", true, true, u"第二十 章"},
        {u"第壹佰零伍话", true, true, u"第壹佰零伍话"},
        // Indentation and line ends are trimmed; a CR is part of the length.
        {u"\u3000\u3000第三章 归来\r", true, true, u"第三章 归来"},
        {u"第一", false, false, u"第一"},
        {u"第一篇", true, true, u"第一篇"},
        {u"第一个", true, false, u"第一个"},
        {u"章节目录", true, false, u"章节目录"},
        {u"a第一章", true, false, u"a第一章"},
        {u"次第一章", true, false, u"次第一章"},
        {u"第x章", true, false, u"第x章"},
        {u"第 章 ", true, false, u"第 章"},
        {u"第一二三", true, false, u"第一二三"},
        {u"   ", true, false, u"   "},
        {u"ab", false, false, u""},
        {u"第一章" + std::u16string(46, u'x'), true, true, u"第一章" + std::u16string(46, u'x')},
        {u"第一章" + std::u16string(47, u'x'), false, false, u""},
    };
    // One catalog serves all the cases, with no file behind it. formatLineText must come first,
    // since it stores the trimmed line that lineUnderTest returns and analyseLineText judges.
    CMKTXTCatalog catalog(u"", pf::kEncodingUTF8, kMKTxtUTF8);
    for (const auto& c : cases) {
        SCOPED_TRACE(pf::ToUTF8(c.line));
        ASSERT_EQ(catalog.formatLineText(c.line), c.accepted);
        // After a refusal there is no new line to judge, so the remaining checks do not apply.
        if (!c.accepted)
            continue;
        EXPECT_EQ(catalog.lineUnderTest(), c.title);
        EXPECT_EQ(catalog.analyseLineText(), c.heading);
    }
}

TEST_F(TXTCatalogTest, ScansEveryCodingAtItsOwnOffsets)
{
    // At 603 characters this line starts like a heading but is far over the limit. The headings
    // after it prove that its bytes are still counted, or their offsets would be wrong.
    const std::u16string longLine = u"第九章" + std::u16string(600, u'长');
    const std::vector<std::u16string> lines = {
        u"书名",
        u"\u3000\u3000第一章 开端",
        u"正文第一段，不是标题。",
        u"【第十二回】",
        longLine,
        u"第12章 数字",
        u"第１２章 全角",
        u"Volume 第 3 卷",
        u"第一章 开端\r",
        u"a第二章",
        u"第五章 最后一行",
    };
    // Lines 1, 3, 5, 6, 7 and 8 are headings; the long line is skipped whole
    // and the last line, without a line feed, is not examined.
    const std::vector<std::pair<size_t, std::u16string>> expected = {
        {1, u"第一章 开端"}, {3, u"【第十二回】"}, {5, u"第12章 数字"},
        {6, u"第１２章 全角"}, {7, u"Volume 第 3 卷"}, {8, u"第一章 开端"},
    };
    std::vector<std::u16string> titles;
    for (const int32_t coding : {kMKTxtGB18030, kMKTxtUTF8, kMKTxtUTF8Mark, kMKTxtUTF16LE, kMKTxtUTF16BE}) {
        SCOPED_TRACE(coding);
        const Book book = MakeBook(lines, coding, false);
        const std::u16string path = Write("book" + std::to_string(coding) + ".txt", book.bytes);
        std::vector<Heading> want;
        // The wanted offset is the start of the line, before any indentation, although the title
        // itself is trimmed.
        for (const auto& [line, title] : expected)
            want.push_back({title, book.lineStarts[line]});
        EXPECT_EQ(Scan(path, coding), want);
    }
}

namespace {

// Chinese numerals of 1..999 (一, 十二, 一百零五).
std::u16string ChineseNumber(int n)
{
    static const std::u16string digits = u"零一二三四五六七八九";
    std::u16string out;
    // For 105 the digits are 1, 0 and 5: 一百, then 零 for the empty tens place, then 五.
    const int h = n / 100, t = n / 10 % 10, u = n % 10;
    if (h > 0)
        out += std::u16string(1, digits[h]) + u"百";
    // From 10 to 19 the tens stand without a leading 一, so 12 gives 十二, but after a hundred it is
    // written: 112 gives 一百一十二.
    if (t > 0)
        out += (h == 0 && t == 1 ? u"" : std::u16string(1, digits[t])) + u"十";
    else if (h > 0 && u > 0)
        out += u"零";
    if (u > 0)
        out += digits[u];
    return out;
}

// Adds each decimal digit to the full-width zero, so 12 becomes １２.
std::u16string FullWidth(int n)
{
    std::u16string out;
    for (char c : std::to_string(n))
        out += static_cast<char16_t>(u'０' + (c - '0'));
    return out;
}

} // namespace

TEST_F(TXTCatalogTest, NovelOfFiveHundredChaptersInEveryCoding)
{
    // The opening lines must not count as headings, nor may "第一" and "章节目录" be joined across the
    // line break.
    std::vector<std::u16string> lines = {u"书名：测试", u"第一", u"章节目录", u"a第一章"};
    std::vector<size_t> headings;
    for (int n = 1; n <= 500; ++n) {
        std::u16string heading;
        switch (n % 6) {
        case 0: heading = u"第" + ChineseNumber(n) + u"章 风起"; break;
        case 1: heading = u"【第" + ChineseNumber(n) + u"回】"; break;
        case 2: heading = u"第 " + pf::FromUTF8(std::to_string(n)) + u" 卷"; break;
        case 3: heading = u"Volume 第" + ChineseNumber(n) + u"节"; break;
        case 4: heading = u"第" + FullWidth(n) + u"话 云涌"; break;
        default: heading = u"\u3000\u3000第" + pf::FromUTF8(std::to_string(n)) + u"篇"; break;
        }
        headings.push_back(lines.size());
        lines.push_back(heading);
        lines.push_back(u"\u3000\u3000正文第一段，他说第一次来。");
        // This line begins like a heading with a valid number, but 个 is not a heading unit.
        lines.push_back(u"第" + ChineseNumber(n) + u"个人走了");
    }
    std::vector<std::u16string> titles;
    for (const int32_t coding : {kMKTxtGB18030, kMKTxtUTF8, kMKTxtUTF16LE, kMKTxtUTF16BE}) {
        SCOPED_TRACE(coding);
        const Book book = MakeBook(lines, coding);
        const std::vector<Heading> found = Scan(Write("novel" + std::to_string(coding) + ".txt", book.bytes), coding);
        ASSERT_EQ(found.size(), headings.size());
        std::vector<std::u16string> these;
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].page, book.lineStarts[headings[i]]) << i;
            these.push_back(found[i].title);
        }
        // The first coding's titles become the reference, so the others must yield the same text
        // from different bytes. The fixed samples after the loop tie that reference to known
        // chapters: index 104 is chapter 105, and 105 % 6 = 3 gives the Volume form.
        if (titles.empty())
            titles = these;
        EXPECT_EQ(these, titles);
    }
    EXPECT_EQ(titles[0], u"【第一回】");
    EXPECT_EQ(titles[3], u"第４话 云涌");
    EXPECT_EQ(titles[4], u"第5篇");
    EXPECT_EQ(titles[104], u"Volume 第一百零五节");
}

TEST_F(TXTCatalogTest, LooksUpTheChapterOfAnOffset)
{
    const Book book = MakeBook({u"第一章", u"aaaa", u"第二章", u"bbbb", u"第三章", u"cccc", u"第四章", u"dddd"},
                               kMKTxtUTF8);
    // The three bytes put in front move every line start by 3 and leave room before the first
    // chapter, where a lookup has no title to give.
    CMKTXTCatalog catalog(Write("book.txt", "xx\n" + book.bytes), pf::kEncodingUTF8, kMKTxtUTF8);
    ASSERT_EQ(catalog.getOutline().Count(), 4u);
    const struct {
        int32_t offset;
        std::optional<std::u16string> title;
    } cases[] = {
        {0, std::nullopt},
        {2, std::nullopt},
        {3, u"第一章"},
        {3 + book.lineStarts[4] - 1, u"第二章"},
        {3 + book.lineStarts[4], u"第三章"},
        {3 + book.lineStarts[6] - 1, u"第三章"},
        {3 + book.lineStarts[6], u"第四章"},
        {1 << 30, u"第四章"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(catalog.getCatalogTextByPageIndex(c.offset), c.title) << c.offset;
}

TEST_F(TXTCatalogTest, ReportsProgressEveryTwentiethLine)
{
    struct Progress : CMKDocCatalogDelegate {
        std::vector<float> steps;
        void generatingProcess(float f) override { steps.push_back(f); }
    } progress;
    std::vector<std::u16string> lines(45, u"正文一行");
    lines.push_back(u"end");
    CMKTXTCatalog catalog(Write("book.txt", MakeBook(lines, kMKTxtUTF8).bytes), pf::kEncodingUTF8, kMKTxtUTF8);
    catalog.setDelegate(&progress);
    catalog.getOutline();
    ASSERT_EQ(progress.steps.size(), 2u);
    EXPECT_LT(progress.steps[0], progress.steps[1]);
    EXPECT_LT(progress.steps[1], 1.0f);
}

TEST_F(TXTCatalogTest, CacheIsReadBackAndKeptPerBook)
{
    const Book book = MakeBook({u"第一章 甲", u"正文", u"第二章 乙", u"正文"}, kMKTxtUTF8);
    const std::u16string path = Write("a/novel.txt", book.bytes);
    const std::vector<Heading> first = Scan(path, kMKTxtUTF8);
    ASSERT_EQ(first.size(), 2u);
    const std::string cache = CMKTXTCatalog::cacheFilePath(path);
    ASSERT_TRUE(std::filesystem::exists(cache));

    // A second open reads the cache: a title only the cache holds shows.
    pf::CValue list = pf::ReadPlistFile(cache);
    ASSERT_EQ(list.Count(), 2u);
    // Setting the title through the entry changes the list itself, which is then written back.
    // This title is nowhere in the book, so seeing it later proves that the cache was read.
    list.At(1).Set(u"title", pf::CValue::Text(u"第二章 缓存"));
    ASSERT_EQ(pf::WritePlistFile(list, cache), 0);
    CMKTXTCatalog again(path, pf::kEncodingUTF8, kMKTxtUTF8);
    // This already holds before the outline is requested, so the catalog has found the cache by
    // the end of its construction.
    EXPECT_TRUE(again.didGeneratingCatalog());
    EXPECT_EQ(HeadingsOf(again.getOutline()).at(1).title, u"第二章 缓存");

    // A book of the same name in another folder has a list of its own.
    const std::u16string other = Write("b/novel.txt", MakeBook({u"第九章 丙"}, kMKTxtUTF8).bytes);
    EXPECT_NE(CMKTXTCatalog::cacheFilePath(other), cache);
    EXPECT_EQ(Scan(other, kMKTxtUTF8), (std::vector<Heading>{{u"第九章 丙", 0}}));
    // Scanning the other book must leave the first one's list as it was, altered title included.
    EXPECT_EQ(HeadingsOf(pf::ReadPlistFile(cache)).at(1).title, u"第二章 缓存");
}

TEST_F(TXTCatalogTest, StaleOrDamagedCachesAreScannedAnew)
{
    const Book book = MakeBook({u"第一章 甲", u"正文", u"第二章 乙", u"正文"}, kMKTxtUTF8);
    const std::u16string path = Write("novel.txt", book.bytes);
    const std::vector<Heading> scanned = Scan(path, kMKTxtUTF8);
    const std::string cache = CMKTXTCatalog::cacheFilePath(path);
    const pf::CValue good = pf::ReadPlistFile(cache);
    ASSERT_EQ(good.Count(), 2u);

    // Builds an entry with the same keys as a cached one, so that each case below differs from a
    // usable list in a single respect.
    auto entry = [](pf::CValue title, pf::CValue page) {
        pf::CValue e = pf::CValue::Dictionary();
        e.Set(u"title", std::move(title));
        e.Set(u"hasChild", pf::CValue::Boolean(false));
        e.Set(u"page", std::move(page));
        return e;
    };
    const int64_t length = static_cast<int64_t>(book.bytes.size());
    // Offsets must be integers from 0 to the length less one and must not run backward, as 8
    // followed by 4 does. An offset equal to the length is already outside the book. One bad entry
    // discards the whole list.
    const struct {
        const char* what;
        pf::CValue list;
    } cases[] = {
        {"not an array", pf::CValue::Dictionary()},
        {"past the end", pf::CValue::Array({entry(pf::CValue::Text(u"第一章 x"), pf::CValue::Integer(length))})},
        {"negative", pf::CValue::Array({entry(pf::CValue::Text(u"第一章 x"), pf::CValue::Integer(-1))})},
        {"out of order", pf::CValue::Array({entry(pf::CValue::Text(u"a"), pf::CValue::Integer(8)),
                                            entry(pf::CValue::Text(u"b"), pf::CValue::Integer(4))})},
        {"page as text", pf::CValue::Array({entry(pf::CValue::Text(u"a"), pf::CValue::Text(u"0"))})},
        {"no title", pf::CValue::Array({entry(pf::CValue::Integer(3), pf::CValue::Integer(0))})},
        {"entry not a dictionary", pf::CValue::Array({pf::CValue::Integer(0)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(pf::WritePlistFile(c.list, cache), 0);
        EXPECT_EQ(Scan(path, kMKTxtUTF8), scanned);
        // The rescan also replaces the damaged file, so the next opening finds a usable list
        // again.
        EXPECT_EQ(pf::ReadPlistFile(cache), good);
    }

    // A book edited after its list was made is scanned again.
    pf::CValue renamed = good.Copy();
    renamed.At(0).Set(u"title", pf::CValue::Text(u"第一章 旧"));
    ASSERT_EQ(pf::WritePlistFile(renamed, cache), 0);
    const auto cachedAt = std::filesystem::last_write_time(cache);
    // Moving the book's time 5 seconds past the cache's makes the list older than the book without
    // waiting. The list itself is well formed, so the times alone must cause the new scan.
    std::filesystem::last_write_time(pf::ToUTF8(path), cachedAt + std::chrono::seconds(5));
    EXPECT_EQ(Scan(path, kMKTxtUTF8), scanned);
}

TEST_F(TXTCatalogTest, StoppedScansAndMissingFoldersWriteNoCache)
{
    const std::u16string path = Write("novel.txt", MakeBook({u"第一章 甲", u"正文"}, kMKTxtUTF8).bytes);
    {
        CMKTXTCatalog catalog(path, pf::kEncodingUTF8, kMKTxtUTF8);
        // The stop comes before the outline is requested and must still hold then. An unfinished
        // list in the cache would be taken for the full one at the next opening.
        catalog.generateCatalogEnd();
        catalog.getOutline();
        EXPECT_FALSE(std::filesystem::exists(CMKTXTCatalog::cacheFilePath(path)));
        EXPECT_FALSE(catalog.didGeneratingCatalog());
    }
    // A scan that finds nothing removes an old list.
    const std::u16string plain = Write("plain.txt", "no chapters here\nat all\n");
    ASSERT_EQ(pf::WritePlistFile(pf::CValue::Array(), CMKTXTCatalog::cacheFilePath(plain)), 0);
    EXPECT_EQ(Scan(plain, kMKTxtUTF8).size(), 0u);
    EXPECT_FALSE(std::filesystem::exists(CMKTXTCatalog::cacheFilePath(plain)));

    // Without a catalog folder there is no cache path. The scan still finds its heading, but
    // didGeneratingCatalog stays false because no list was stored.
    CMKSettingData::sharedSetting()->setDirectoryOfCatalog(u"");
    EXPECT_EQ(CMKTXTCatalog::cacheFilePath(path), "");
    CMKTXTCatalog catalog(path, pf::kEncodingUTF8, kMKTxtUTF8);
    EXPECT_EQ(catalog.getOutline().Count(), 1u);
    EXPECT_FALSE(catalog.didGeneratingCatalog());
}

TEST_F(TXTCatalogTest, LinesOfTheScanAtTheEdges)
{
    // A line feed in the middle of a UTF-16 unit (U+0A4E 00 4E...) ends no line.
    const std::string le = std::string("\xFF\xFE", 2) + std::string("\x4E\x0A\x00\x4E", 4) +
                           pf::Encode(u"\n第一章\n", pf::kEncodingUTF16LE).value();
    const std::u16string path = Write("edge.txt", le);
    CMKTXTCatalog catalog(path, pf::kEncodingUTF16, kMKTxtUTF16LE);
    ASSERT_TRUE(catalog.openFile(path));
    // A second open is refused while the file is open, and the reading below goes on from the
    // first.
    EXPECT_FALSE(catalog.openFile(path));
    std::optional<std::string> line = catalog.readNextLineData();
    ASSERT_TRUE(line);
    // The returned bytes leave out the line feed: the line is the 4 bytes from offset 2 to 5, and
    // the next one starts at 8, after the feed.
    EXPECT_EQ(line->size(), 4u);
    EXPECT_EQ(catalog.startOffset(), 2);
    EXPECT_EQ(catalog.currentOffset(), 8);
    line = catalog.readNextLineData();
    ASSERT_TRUE(line);
    EXPECT_EQ(pf::Decode(line->data(), line->size(), pf::kEncodingUTF16LE), u"第一章");
    EXPECT_FALSE(catalog.readNextLineData());
    EXPECT_EQ(catalog.currentOffset(), catalog.totalFileLength());
    catalog.closeFile();

    // An odd last byte of UTF-16 and a file that cannot be opened.
    const std::u16string odd = Write("odd.txt", le + "\x01");
    // The stray last byte is half a unit and adds no line, so the heading at offset 8 is still the
    // single result.
    EXPECT_EQ(Scan(odd, kMKTxtUTF16LE), (std::vector<Heading>{{u"第一章", 8}}));
    // A file that cannot be opened gives an empty outline rather than an error.
    EXPECT_EQ(Scan(u"/nonexistent/book.txt", kMKTxtUTF8).size(), 0u);
}

}  // namespace ORVIA_UNITY_ID
