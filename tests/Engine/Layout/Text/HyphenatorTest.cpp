/*
 * Checks pattern hyphenation from single patterns and exception entries up to whole dictionaries,
 * small ones written by the tests as well as the bundled ones. ResourceRoot points the engine at a
 * resource folder, ScratchResources supplies such a folder under /tmp, and a CHyphenator then
 * reads its language from there when one is selected. Pattern files must therefore be in place
 * before the selection, not before the root is set. Breaks turns the resulting flags into a
 * hyphenated string that can be compared directly.
 */
#include "Engine/Layout/Text/Hyphenator.h"

#include <string>
#include <sys/stat.h>
#include <thread>

#include <gtest/gtest.h>

#include "Engine/Layout/LayoutEngine.h"
#include "support/common/ScratchFolder.h"

namespace ORVIA_UNITY_ID {

namespace {

// A resource root of its own for the duration of a test.
class ResourceRoot {
public:
    explicit ResourceRoot(const std::wstring& root)
    {
        // Repeated until the call no longer returns 1, so that the engine is stopped before it is
        // given the new root.
        while (UninitLayoutEngine() == 1) {
        }
        InitLayoutEngine(root.c_str());
    }
    // In the tests this object is declared after ScratchResources and so destroyed first: the
    // engine stops before its folder is deleted.
    ~ResourceRoot()
    {
        while (UninitLayoutEngine() == 1) {
        }
    }
};

// A scratch resource tree: <dir>/Resource/Hyphen/...
class ScratchResources {
public:
    ScratchResources()
    {
        // mkdtemp replaces the X's in place, so the template has to be a writable array rather
        // than a pointer to a literal.
        char tmpl[] = "/tmp/orvia-hyph-XXXXXX";
        m_dir = mkdtemp(tmpl);
        // mkdir creates one level at a time, so the parent comes first.
        mkdir((m_dir + "/Resource").c_str(), 0700);
        mkdir((m_dir + "/Resource/Hyphen").c_str(), 0700);
    }
    ~ScratchResources()
    {
        // rmdir removes only empty folders, so a file name newly used by a test must be added here
        // or the tree stays behind. Removing a file that was not written merely fails.
        for (const char* f : {"en.pattern", "en.pattern.exception", "de.pattern", "de-traditional.pattern"}) {
            std::remove((m_dir + "/Resource/Hyphen/" + f).c_str());
        }
        rmdir((m_dir + "/Resource/Hyphen").c_str());
        rmdir((m_dir + "/Resource").c_str());
        rmdir(m_dir.c_str());
    }
    // Puts a UTF-8 byte order mark ahead of the body, so an empty body still makes a file of three
    // bytes. Writing a name again replaces the old content, and binary mode keeps line ends as
    // given.
    void Write(const char* name, const std::string& body) const
    {
        std::FILE* f = std::fopen((m_dir + "/Resource/Hyphen/" + name).c_str(), "wb");
        std::fputs(("\xEF\xBB\xBF" + body).c_str(), f);
        std::fclose(f);
    }
    // Widens byte by byte, which is right only because the path is plain ASCII.
    std::wstring Root() const { return std::wstring(m_dir.begin(), m_dir.end()); }

private:
    std::string m_dir;
};

// Shows a non-zero flag at index i as a hyphen before character i: for "wonder" a flag at 3 gives
// "won-der". Hyphens of the word itself are copied too, so a break after one appears as "--". The
// flags are read without a bounds check, so Hyphenate must supply one per character.
std::string Breaks(CHyphenator& h, const std::wstring& word)
{
    std::vector<uint8_t> flags;
    h.Hyphenate(flags, word.c_str(), static_cast<int>(word.size()));
    std::string out;
    for (size_t i = 0; i < word.size(); ++i) {
        if (flags[i] != 0) {
            out += '-';
        }
        out += static_cast<char>(word[i] < 128 ? word[i] : '?');
    }
    return out;
}

TEST(HyphenPattern, Parse)
{
    HyphenPattern a(L"1ba", 3);
    // Digits are not letters but weights of the gap they stand in. There is one more weight than
    // letters: "1ba" has 1 before b, then 0 before a and 0 after it.
    ASSERT_EQ(a.LetterCount(), 2);
    EXPECT_EQ(std::wstring(a.Letters()), L"ba");
    EXPECT_EQ(std::vector<uint8_t>(a.Weights(), a.Weights() + 3), (std::vector<uint8_t>{1, 0, 0}));
    HyphenPattern b(L".ab1c", 5);
    // The dot takes a place like a letter, so the 1 before c lands at index 3 of five weights.
    EXPECT_EQ(std::wstring(b.Letters()), L".abc");
    EXPECT_EQ(std::vector<uint8_t>(b.Weights(), b.Weights() + 5), (std::vector<uint8_t>{0, 0, 0, 1, 0}));
    HyphenPattern c(L"a12b", 4); // two digits in one gap: the later wins
    EXPECT_EQ(c.Weights()[1], 2);
    // The order looks at letters only: "ba" against ".abc", where the dot sorts before b.
    EXPECT_TRUE(HyphenPatternLess(&a, &b) == false);
    HyphenPattern ab(L"ab", 2);
    HyphenPattern abc(L"abc", 3);
    EXPECT_TRUE(HyphenPatternLess(&ab, &abc));
    EXPECT_FALSE(HyphenPatternLess(&abc, &ab));
}

// The entry's hyphens are skipped in the comparison, and the result is the word's place relative
// to the entry. "tabla" comes before "table" because a precedes e; a word that is only a beginning
// of the entry comes before it, a longer one after.
TEST(HyphenPattern, CompareWithException)
{
    struct Case {
        const wchar_t* word;
        const wchar_t* entry;
        int expected;
    } cases[] = {
        {L"table", L"ta-ble", 0},  {L"tabla", L"ta-ble", -1}, {L"tablf", L"ta-ble", 1},
        {L"tables", L"ta-ble", 1}, {L"tab", L"ta-ble", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareWithException(c.word, static_cast<int>(std::wcslen(c.word)), c.entry), c.expected) << c.word;
    }
}

TEST(Hyphenator, LiangWeights)
{
    ScratchResources res;
    ResourceRoot root(res.Root());
    res.Write("de.pattern", "; comment\nn1d\n");
    CHyphenator h;
    ASSERT_TRUE(h.SelectLanguage(kHyphenGerman));
    EXPECT_EQ(Breaks(h, L"wonder"), "won-der");
    // The lower-case pattern matches here although the word begins with a capital.
    EXPECT_EQ(Breaks(h, L"Wonder"), "Won-der");
    h.Clear();
    res.Write("de.pattern", "n1d\r\n\r\nn2d\n");
    // A new hyphenator has no dictionary yet, so it reads the rewritten file. Both patterns count
    // although their letters are equal; the higher weight 2 wins in the gap between n and d, and
    // an even weight forbids the break.
    CHyphenator h2;
    ASSERT_TRUE(h2.SelectLanguage(kHyphenGerman));
    EXPECT_EQ(h2.GetPatternCount(), 2u);
    EXPECT_EQ(Breaks(h2, L"wonder"), "wonder");
}

TEST(Hyphenator, MinimumsExplicitHyphensAndNonLetters)
{
    ScratchResources res;
    ResourceRoot root(res.Root());
    // These patterns allow a break before every letter from a to g, so a break missing from the
    // results below is due to the other rules. The two-letter minimum also counts from a digit,
    // comma or hyphen: in "ab3cdefg" a break before d would leave c alone after the 3.
    res.Write("de.pattern", "1a\n1b\n1c\n1d\n1e\n1f\n1g\n");
    CHyphenator h;
    ASSERT_TRUE(h.SelectLanguage(kHyphenGerman));
    struct Case {
        const wchar_t* word;
        const char* expected;
    } cases[] = {
        {L"abc", "abc"},             // three characters: never
        {L"abcd", "ab-cd"},          // four: only in the middle
        {L"abcdefg", "ab-c-d-e-fg"}, // two stay on each side
        {L"ab3cdefg", "ab3cd-e-fg"}, // no break next to a digit
        {L"ab,cdefg", "ab,cd-e-fg"},
        {L"self-evident", "self--evi-d-ent"},
    };
    res.Write("de.pattern", "1a\n1b\n1c\n1d\n1e\n1f\n1g\n");
    for (const Case& c : cases) {
        EXPECT_EQ(Breaks(h, c.word), c.expected) << c.expected;
    }
    // Without patterns only the explicit hyphen breaks.
    CHyphenator none;
    EXPECT_EQ(Breaks(none, L"self-evident"), "self--evident");
}

TEST(Hyphenator, EnglishExceptions)
{
    ScratchResources res;
    ResourceRoot root(res.Root());
    // On their own these patterns would give "ta-b-le", so "ta-ble" below can only come from the
    // exception list.
    res.Write("en.pattern", "1b\n1l\n1e\n");
    res.Write("en.pattern.exception", "; sorted\nas-so-ciate\nTa-ble\n");
    CHyphenator h;
    ASSERT_TRUE(h.SelectLanguage(kHyphenEnglish));
    EXPECT_EQ(h.GetExceptions().size(), 2u);
    EXPECT_EQ(Breaks(h, L"table"), "ta-ble");
    EXPECT_EQ(Breaks(h, L"Table"), "Ta-ble");
    EXPECT_EQ(Breaks(h, L"associate"), "as-so-ciate");
    EXPECT_EQ(Breaks(h, L"tables"), "ta-b-l-es"); // not listed: the patterns
    std::vector<uint8_t> flags;
    EXPECT_FALSE(h.LookupException(L"t\u00e4ble", 5, flags));
    // German never consults the English exceptions.
    res.Write("de.pattern", "1b\n");
    ASSERT_TRUE(h.SelectLanguage(kHyphenGerman));
    // The pattern 1b gives the same result as the English exception would, so the lookup on the
    // next line is what tells the two apart.
    EXPECT_EQ(Breaks(h, L"table"), "ta-ble");
    EXPECT_FALSE(h.LookupException(L"table", 5, flags));
}

TEST(Hyphenator, FilesAreReadOncePerLanguage)
{
    ScratchResources res;
    ResourceRoot root(res.Root());
    res.Write("en.pattern", "1b\n");
    res.Write("en.pattern.exception", "ta-ble\n");
    res.Write("de.pattern", "1d\n");
    CHyphenator h;
    ASSERT_TRUE(h.SelectLanguage(kHyphenEnglish));
    ASSERT_TRUE(h.SelectLanguage(kHyphenEnglish));
    // One language counts as one read, although English has an exception file besides its
    // patterns.
    EXPECT_EQ(h.GetFilesRead(), 1);
    ASSERT_TRUE(h.SelectLanguage(kHyphenGerman));
    ASSERT_TRUE(h.SelectLanguage(kHyphenEnglish));
    // Going back to English adds nothing: its patterns and exceptions were kept while German was
    // selected.
    EXPECT_EQ(h.GetFilesRead(), 2);
    EXPECT_EQ(h.GetExceptions().size(), 1u);
    EXPECT_EQ(h.GetLanguage(), kHyphenEnglish);

    // A failed selection leaves the current language in place.
    EXPECT_FALSE(h.SelectLanguageByName("fr"));
    EXPECT_EQ(h.GetLanguage(), kHyphenEnglish);
    EXPECT_TRUE(h.SelectLanguageByName("DE"));
    EXPECT_EQ(h.GetLanguage(), kHyphenGerman);
}

TEST(Hyphenator, SelectionFailures)
{
    {
        ScratchResources res;
        ResourceRoot root(res.Root());
        res.Write("de.pattern", ""); // three bytes: refused
        res.Write("de-traditional.pattern", "; only a comment\n");
        CHyphenator h;
        EXPECT_FALSE(h.SelectLanguage(kHyphenNone));
        EXPECT_FALSE(h.SelectLanguage(kHyphenGerman));
        EXPECT_FALSE(h.SelectLanguage(kHyphenGermanTraditional));
        EXPECT_FALSE(h.SelectLanguage(kHyphenEnglish)); // no file
        EXPECT_FALSE(h.SelectLanguage(9));
        // After nothing but refusals the hyphenator can still be used and finds no breaks.
        EXPECT_EQ(Breaks(h, L"wonderful"), "wonderful");
    }
    CHyphenator stopped; // the engine is stopped: no resource root
    EXPECT_FALSE(stopped.SelectLanguage(kHyphenEnglish));
}

TEST(Hyphenator, BundledPatterns)
{
    // The empty wide literal makes the joined literal wide, which works only if the macro is
    // itself a string literal.
    ResourceRoot root(L"" ORVIA_SOURCE_DIR);
    CHyphenator h;
    ASSERT_TRUE(h.SelectLanguage(kHyphenEnglish));
    struct Case {
        const wchar_t* word;
        const char* expected;
    } english[] = {
        {L"hyphenation", "hy-phen-ation"}, {L"computer", "com-put-er"},   {L"table", "ta-ble"},
        {L"project", "project"},           {L"associate", "as-so-ciate"},
    };
    for (const Case& c : english) {
        EXPECT_EQ(Breaks(h, c.word), c.expected);
    }
    ASSERT_TRUE(h.SelectLanguage(kHyphenGerman));
    EXPECT_EQ(Breaks(h, L"Silbentrennung"), "Sil-ben-tren-nung");
    ASSERT_TRUE(h.SelectLanguage(kHyphenGermanTraditional));
    EXPECT_EQ(Breaks(h, L"Silbentrennung"), "Sil-ben-tren-nung");
}

// Each thread hyphenates with its own dictionary (a page drawn while the
// next chapter is paginated); nothing may be shared between them.
TEST(Hyphenator, IndependentDictionariesOnTwoThreads)
{
    // The root is set before the threads start and outlives them, as they are joined further down.
    ResourceRoot root(L"" ORVIA_SOURCE_DIR);
    auto work = [](std::string* out) {
        CHyphenator h;
        h.SelectLanguage(kHyphenEnglish);
        std::string all;
        for (int i = 0; i < 300; ++i) {
            all = Breaks(h, L"hyphenation") + Breaks(h, L"computerized") + Breaks(h, L"typography");
            if (all != *out && !out->empty()) {
                break;
            }
            *out = all;
        }
    };
    std::string a;
    std::string b;
    std::thread t1(work, &a);
    std::thread t2(work, &b);
    // Both strings may be read only after the joins, since each thread writes its own until it
    // ends.
    t1.join();
    t2.join();
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a.empty());
}

} // namespace

}  // namespace ORVIA_UNITY_ID
