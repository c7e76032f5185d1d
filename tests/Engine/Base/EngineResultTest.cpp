#include "Engine/Base/EngineResult.h"
#include "Engine/Base/Crypto/SecurityResult.h"
#include "Engine/Base/Zip/ZipArchive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

namespace fs = std::filesystem;

std::string FileText(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The captures of every match of pattern that starts at an occurrence of
// word in text and ends by the first stop character after it; the patterns
// here all start with such a word and hold no stop character before their
// end, so these are their matches in the whole text, found without running
// the regular expression (the slow part) over everything else.
std::vector<std::vector<std::string>> MatchesAt(const std::string& text, const std::string& word, char stop,
                                                const std::regex& pattern)
{
    std::vector<std::vector<std::string>> found;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) {
        const size_t end = text.find(stop, at + word.size());
        const std::string stretch = text.substr(at, end == std::string::npos ? end : end + 1 - at);
        std::smatch match;
        if (!std::regex_search(stretch, match, pattern, std::regex_constants::match_continuous))
            continue;
        found.emplace_back(match.begin(), match.end());
    }
    return found;
}

TEST(EngineResultTest, EveryFileNumberIsGivenOnce)
{
    std::set<int> seen;
    for (int number : EngineResult::LocationFile::kAll)
        EXPECT_TRUE(seen.insert(number).second) << number;
    EXPECT_EQ(EngineResult::Location(1206, 242), 12060242);
}

// Every source file that makes location codes takes its number from the table,
// and no location code is made in two places, also where files share a number.
TEST(EngineResultTest, NoLocationCodeIsMadeTwice)
{
    const fs::path root = fs::path(ORVIA_SOURCE_DIR);
    std::map<std::string, int> numbers;
    const std::string header = FileText(root / "Engine/Base/EngineResult.h");
    const size_t start = header.find("namespace LocationFile {");
    ASSERT_NE(start, std::string::npos);
    const std::string table = header.substr(start, header.find("} // namespace LocationFile") - start);
    const std::regex entry(R"(constexpr int (k\w+) = (\d+);)");
    for (std::sregex_iterator it(table.begin(), table.end(), entry), end; it != end; ++it)
        numbers[(*it)[1]] = std::stoi((*it)[2]);
    ASSERT_EQ(numbers.size(), std::size(EngineResult::LocationFile::kAll));

    const std::regex fileNumber(R"(constexpr int kFile = ([^;]+);)");
    // Files compiled together in one translation unit keep their numbers
    // apart under names of their own (kFileStreamFile).
    const std::regex ownFileNumber(R"(constexpr int (k\w+File) = EngineResult::LocationFile::(k\w+);)");
    const std::regex fromTable(R"(^EngineResult::LocationFile::(k\w+)$)");
    const std::regex location(R"(Location\(\s*([^,()]+?)\s*,\s*(\d+)\s*\))");
    std::map<int, std::string> madeAt; // location code -> source file
    int files = 0;
    // The areas whose sources make codes, not the tests nor build folders
    // inside the checkout.
    for (const char* area : {"Engine", "tools", "Classes", "Platform"}) {
        for (const auto& item : fs::recursive_directory_iterator(root / area)) {
            const std::string ext = item.path().extension().string();
            if (!item.is_regular_file() || (ext != ".cpp" && ext != ".h"))
                continue;
            const std::string name = fs::relative(item.path(), root).string();
            if (name == "Engine/Base/EngineResult.h")
                continue;
            const std::string text = FileText(item.path());
            int number = -1;
            std::string fileConstant = "kFile";
            const auto tableNumber = MatchesAt(text, "constexpr int kFile = ", ';', fileNumber);
            const auto ownNumber = MatchesAt(text, "constexpr int k", ';', ownFileNumber);
            if (!tableNumber.empty()) {
                const std::string value = tableNumber[0][1];
                std::smatch tableName;
                ASSERT_TRUE(std::regex_match(value, tableName, fromTable)) << name << " numbers itself: " << value;
                ASSERT_TRUE(numbers.count(tableName[1])) << name;
                number = numbers[tableName[1]];
                ++files;
            } else if (!ownNumber.empty()) {
                ASSERT_TRUE(numbers.count(ownNumber[0][2])) << name;
                number = numbers[ownNumber[0][2]];
                fileConstant = ownNumber[0][1];
                ++files;
            }
            for (const auto& made : MatchesAt(text, "Location(", ')', location)) {
                ASSERT_EQ(made[1], fileConstant) << name << " makes a location code without its table number";
                ASSERT_GE(number, 0) << name;
                const int code = EngineResult::Location(number, std::stoi(made[2]));
                const auto [at, fresh] = madeAt.emplace(code, name);
                EXPECT_TRUE(fresh) << code << " in " << name << " and " << at->second;
            }
        }
    }
    EXPECT_GE(files, 16);
}

// A location code written as a bare number escapes the check above; every
// eight-digit constant whose first four digits are a table number must be
// made with Location instead. The device's image-mask mode is a mode value
// that only looks like a code.
TEST(EngineResultTest, LocationCodesAreNotWrittenAsNumbers)
{
    const fs::path root = fs::path(ORVIA_SOURCE_DIR);
    const std::set<int> files(std::begin(EngineResult::LocationFile::kAll), std::end(EngineResult::LocationFile::kAll));
    const std::set<std::string> notCodes = {"kImageMaskMode"};
    const std::regex bare(R"(constexpr int (k\w+) = (\d{8});)");
    for (const char* area : {"Engine", "tools"}) {
        for (const auto& item : fs::recursive_directory_iterator(root / area)) {
            const std::string ext = item.path().extension().string();
            if (!item.is_regular_file() || (ext != ".cpp" && ext != ".h"))
                continue;
            const std::string text = FileText(item.path());
            for (const auto& constant : MatchesAt(text, "constexpr int k", ';', bare)) {
                const int code = std::stoi(constant[2]);
                EXPECT_TRUE(files.count(code / 10000) == 0 || notCodes.count(constant[1]) != 0)
                    << constant[1] << " = " << code << " in " << item.path();
            }
        }
    }
}

// Every family of codes takes its base from one range of the table; two
// ranges that share a number would let one code name two failures.
TEST(EngineResultTest, NoTwoCodeRangesOverlap)
{
    namespace Range = EngineResult::Range;
    for (const Range::SRange& range : Range::kAll)
        EXPECT_LE(range.first, range.last) << range.family;
    for (size_t i = 0; i < std::size(Range::kAll); ++i) {
        for (size_t j = i + 1; j < std::size(Range::kAll); ++j) {
            const Range::SRange& a = Range::kAll[i];
            const Range::SRange& b = Range::kAll[j];
            EXPECT_TRUE(a.last < b.first || b.last < a.first) << a.family << " and " << b.family;
        }
    }
    // The families keep the numbers stored files and callers know.
    struct SCase {
        int code;
        int expected;
        const Range::SRange& range;
    };
    const SCase cases[] = {
        {EngineResult::kNotInitialised, 10, Range::kShared},
        {EngineResult::kStreamNotOpen, 6001, Range::kStream},
        {EngineResult::kStreamBadOpenMode, 6009, Range::kStream},
        {ZipResult::kNoHeader, 7000, Range::kZip},
        {ZipResult::kUnsupportedMethod, 7008, Range::kZip},
        {SecurityResult::kOutOfMemory, 2001, Range::kSecurity},
        {SecurityResult::kDigestFailed, 2111, Range::kSecurity},
        {EngineResult::Location(999, 1), 9990001, Range::kLocation},
        {EngineResult::Location(5220, 9999), 52209999, Range::kLocation},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(c.code, c.expected);
        EXPECT_TRUE(Range::Contains(c.range, c.code)) << c.code << " outside " << c.range.family;
    }
    // The shared out-of-memory code is not the security handlers' own.
    EXPECT_NE(SecurityResult::kOutOfMemory, EngineResult::kOutOfMemory);
    for (int file : EngineResult::LocationFile::kAll)
        EXPECT_TRUE(Range::Contains(Range::kLocation, EngineResult::Location(file, 0))) << file;
}

} // namespace

} // namespace ORVIA_UNITY_ID
