/*
 * Checks the language guess from its parts up to the final answer: number parsing, trigram
 * profiles, dominant Unicode blocks, and the choice between English and German with Chinese as the
 * fallback. One fixture starts the engine on the source tree's own data; the other builds a
 * temporary resource tree, so that a test can leave out or swap models. Both stop the engine
 * before and after a test, because it is state shared by the whole process. In the temporary tree,
 * files are put in place before Start.
 */
#include "Engine/Layout/Text/GuessLanguage.h"

#include <cstdio>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Engine/Layout/LayoutEngine.h"

namespace ORVIA_UNITY_ID {

namespace {

// Repeats the shutdown until it no longer reports 1, so that a test does not depend on how often
// the engine was started before.
void StopEngine()
{
    while (UninitLayoutEngine() == 1) {
    }
}

class BundledData : public ::testing::Test {
protected:
    void SetUp() override
    {
        StopEngine();
        // The empty wide literal in front turns the narrow path literal of the macro into a wide
        // one when the two are joined.
        ASSERT_EQ(InitLayoutEngine(L"" ORVIA_SOURCE_DIR), 1);
    }
    void TearDown() override { StopEngine(); }
};

const wchar_t kEnglish[] = L"The reader turns the pages of the book one after another, and the story unfolds as the "
                           L"evening grows late. Nothing in the world seemed more important than the next chapter.";
const wchar_t kGerman[] =
    L"Der Leser blättert die Seiten des Buches um, eine nach der anderen, und die Geschichte "
    L"entfaltet sich, während der Abend fortschreitet. Nichts schien wichtiger als das nächste Kapitel.";

TEST_F(BundledData, Guesses)
{
    struct Case {
        const wchar_t* text;
        const char* expected;
    } cases[] = {
        {kEnglish, "en"},
        {kGerman, "de"},
        {L"The quick brown fox", "zh"}, // 19 characters
        {L"这是一本很好的书，我们都喜欢读它。The book is good.", "zh"},
        {L"Читатель переворачивает страницы книги одну за другой", "zh"}, // no Latin block
        {L"", "zh"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(GuessLanguage(c.text), c.expected) << std::string(c.expected);
    }
    // A null text gives the fallback even though the length claims 30 characters.
    EXPECT_STREQ(GuessLanguage(nullptr, 30), "zh");
}

// The pick reads only the head of the profile; it must score the same as the
// whole profile does, including texts whose head is full of double blanks
// (skipped by the score) and of ties broken by trigram order.
TEST_F(BundledData, PickScoresTheWholeProfile)
{
    const std::vector<std::string> candidates{"en", "de"};
    std::wstring spaced;
    // Each round adds 12 characters, nine of them blanks, so 360 characters of mostly blank
    // trigrams come before the German text.
    for (int i = 0; i < 30; ++i) {
        spaced += L"a  b   c    ";
    }
    const std::wstring texts[] = {
        kEnglish, kGerman, spaced + kGerman, std::wstring(kEnglish) + L"    " + kGerman,
        L"abcdefghijklmnopqrstuvwxyz zyxwvutsrqponmlkjihgfedcba", L"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
    };
    for (const std::wstring& text : texts) {
        TrigramProfile profile;
        BuildTrigramProfile(text, profile);
        const char* best = "zh";
        // -1 stands for no score so far. A negative distance from the scorer is passed over in the
        // same way, and the strict comparison leaves a tie with the earlier candidate.
        long bestDistance = -1;
        for (const std::string& name : candidates) {
            const long distance = ScoreTrigramProfile(profile, name.c_str());
            if (distance >= 0 && (bestDistance < 0 || distance < bestDistance)) {
                bestDistance = distance;
                best = name == "en" ? "en" : "de";
            }
        }
        EXPECT_STREQ(PickLanguage(text, candidates), best) << text.size();
    }
    // Capitals are folded whatever the letters around them.
    EXPECT_STREQ(GuessLanguage(L"DER LESER BLÄTTERT DIE SEITEN DES BUCHES UM, EINE NACH DER ANDEREN"),
                 GuessLanguage(L"der leser blättert die seiten des buches um, eine nach der anderen"));
}

// A single candidate is the choice whatever the text, unless it has no model.
TEST_F(BundledData, PickAmongOneCandidate)
{
    for (const std::wstring& text : {std::wstring(kEnglish), std::wstring(kGerman), std::wstring(L"ab")}) {
        EXPECT_STREQ(PickLanguage(text, {"de"}), "de");
        EXPECT_STREQ(PickLanguage(text, {"en"}), "en");
        EXPECT_STREQ(PickLanguage(text, {"xx"}), "zh");
    }
}

TEST_F(BundledData, DominantBlocks)
{
    std::wstring blocks;
    // The names are joined without a separator, and the string is replaced by each call. The order
    // does not follow the share: in the second case Basic Latin comes first with 2 of 11
    // characters. In the third, 1 of 13 is about 7 percent, and it drops out.
    GetDominantBlocks(blocks, L"abcdefghij\u4e2d\u6587\u4e2d\u6587\u4e2d\u6587\u4e2d\u6587\u4e2d\u6587");
    EXPECT_EQ(blocks, L"Basic LatinCJK Unified Ideographs");
    GetDominantBlocks(blocks, L"\u00e4\u00f6\u00fc\u00e4\u00f6\u00fc\u00e4\u00f6\u00fcab");
    EXPECT_EQ(blocks, L"Basic LatinExtended Latin");
    GetDominantBlocks(blocks, L"\u00e4\u00f6\u00fc\u00e4\u00f6\u00fc\u00e4\u00f6\u00fc\u00e4\u00f6\u00fca");
    EXPECT_EQ(blocks, L"Extended Latin");
    // Basic Latin from 15 percent on: 2 of 13 is 15, 2 of 14 is 14.
    GetDominantBlocks(blocks, L"ab\u0430\u0431\u0432\u0433\u0434\u0435\u0436\u0437\u0438\u0439\u043a");
    EXPECT_EQ(blocks, L"Basic LatinCyrillic");
    GetDominantBlocks(blocks, L"ab\u0430\u0431\u0432\u0433\u0434\u0435\u0436\u0437\u0438\u0439\u043a\u043b");
    EXPECT_EQ(blocks, L"Cyrillic");
}

TEST(GuessLanguageProfile, OrderAndSingletons)
{
    TrigramProfile profile;
    BuildTrigramProfile(L"abcabcabx", profile);
    // Windows: abc bca cab abc bca cab abx: abc 2, bca 2, cab 2, abx 1.
    ASSERT_EQ(profile.size(), 4u);
    EXPECT_EQ(profile[0].second, 2);
    EXPECT_EQ(profile[3].first, L"abx"); // a singleton among the first 20 stays
    EXPECT_EQ(profile[3].second, 1);

    // Beyond the first 20 trigrams in trigram order only repeated ones stay.
    std::wstring text;
    for (wchar_t c = L'a'; c <= L'z'; ++c) {
        text += c;
    }
    text += L"zzzz";
    BuildTrigramProfile(text, profile);
    // The text has 26 different trigrams. The first 20, abc to tuv, stay; of the rest uvw, vwx,
    // wxy, xyz and yzz occur once and go, while zzz occurs three times and stays, which makes 21.
    EXPECT_EQ(profile.size(), 21u);
    EXPECT_EQ(profile[0].first, L"zzz");

    // Values outside Unicode order as signed numbers, negative ones first.
    const std::wstring odd{static_cast<wchar_t>(-5), L'a', L'b', static_cast<wchar_t>(0x7FFFFFFF), L'a', L'b'};
    BuildTrigramProfile(odd, profile);
    // Each of the four windows occurs once, so trigram order alone decides the places.
    ASSERT_EQ(profile.size(), 4u);
    EXPECT_EQ(profile[0].first[0], static_cast<wchar_t>(-5));
    EXPECT_EQ(profile[3].first[0], static_cast<wchar_t>(0x7FFFFFFF));
}

TEST(GuessLanguageNumbers, HexAndDecimal)
{
    EXPECT_EQ(HexQuadValue(L"4E00"), 0x4E00);
    EXPECT_EQ(HexQuadValue(L"ffff"), 0xFFFF);
    EXPECT_EQ(WideDigitsToInt(L"300"), 300);
    EXPECT_EQ(WideDigitsToInt(L""), 0);
}

// A resource tree with chosen models.
class ScratchModels : public ::testing::Test {
protected:
    void SetUp() override
    {
        StopEngine();
        // This has to be a writable array, since mkdtemp puts the final name into it.
        char tmpl[] = "/tmp/orvia-lang-XXXXXX";
        m_dir = mkdtemp(tmpl);
        mkdir((m_dir + "/Resource").c_str(), 0700);
        mkdir((m_dir + "/Resource/GuessLanguage").c_str(), 0700);
        Copy("Blocks.txt");
    }
    void TearDown() override
    {
        StopEngine();
        // Directories can be removed only when empty, so the files go first and then the folders
        // from the inside out. Removing a file that a test never copied just fails, and the result
        // is ignored.
        for (const char* f : {"Blocks.txt", "en.txt", "de.txt"}) {
            std::remove((m_dir + "/Resource/GuessLanguage/" + f).c_str());
        }
        rmdir((m_dir + "/Resource/GuessLanguage").c_str());
        rmdir((m_dir + "/Resource").c_str());
        rmdir(m_dir.c_str());
    }
    // The second name stores a model under another language's file name.
    void Copy(const char* name, const char* as = nullptr)
    {
        std::FILE* in = std::fopen((std::string(ORVIA_SOURCE_DIR "/Resource/GuessLanguage/") + name).c_str(), "rb");
        std::FILE* out = std::fopen((m_dir + "/Resource/GuessLanguage/" + (as ? as : name)).c_str(), "wb");
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) {
            std::fwrite(buf, 1, n, out);
        }
        std::fclose(in);
        std::fclose(out);
    }
    // Widens the path byte by byte, which is enough for the plain ASCII name made in SetUp.
    void Start() { InitLayoutEngine(std::wstring(m_dir.begin(), m_dir.end()).c_str()); }
    std::string m_dir;
};

TEST_F(ScratchModels, WithoutAGermanModelEverythingLatinIsEnglish)
{
    Copy("en.txt");
    Start();
    EXPECT_FALSE(InitLanguageData()); // de.txt is missing
    // Loads the English model explicitly instead of relying on what the failed call above left
    // behind.
    ASSERT_TRUE(LoadTrigramModel(std::wstring(m_dir.begin(), m_dir.end()) + L"/Resource/GuessLanguage/en.txt"));
    EXPECT_STREQ(GuessLanguage(kEnglish), "en");
    EXPECT_STREQ(GuessLanguage(kGerman), "en");
}

TEST_F(ScratchModels, EqualDistancesPickTheFirstCandidate)
{
    // Both files now hold the German model, so the distances are equal and English wins by its
    // place in the list, even for a German text.
    Copy("de.txt", "en.txt");
    Copy("de.txt");
    Start();
    ASSERT_TRUE(InitLanguageData());
    EXPECT_STREQ(GuessLanguage(kGerman), "en");
}

TEST_F(ScratchModels, MissingBlocksMeansChinese)
{
    // SetUp has already copied the block table, so it is taken away again. Both models are
    // present, yet without the table the answer is the fallback.
    std::remove((m_dir + "/Resource/GuessLanguage/Blocks.txt").c_str());
    Copy("en.txt");
    Copy("de.txt");
    Start();
    EXPECT_FALSE(InitLanguageData());
    EXPECT_STREQ(GuessLanguage(kEnglish), "zh");
}

} // namespace

}  // namespace ORVIA_UNITY_ID
