// File names made from a book's name within the file systems' limit.
#include "Platform/Foundation/FileNames.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

TEST(FileNamesTest, NamesThatFitStayAndLongOnesAreCutAndKeyed)
{
    const std::string chinese = "\xe4\xb9\xa6"; // three bytes a character
    const struct {
        std::string name;
        const char* suffix;
        bool kept;
    } cases[] = {
        {"novel.epub", ".jpg", true},
        {std::string(251, 'a'), ".jpg", true},
        {std::string(252, 'a'), ".jpg", false},
        {std::string(250, 'b'), "_1.00.json", false},
        {[&] {
             std::string text;
             for (int i = 0; i < 84; ++i)
                 text += chinese;
             return text;
         }(),
         ".jpg", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.size());
        const std::string fitted = pf::FitFileName(c.name, c.suffix);
        EXPECT_LE(fitted.size(), pf::kMaxFileNameBytes);
        EXPECT_EQ(fitted.substr(fitted.size() - std::string(c.suffix).size()), c.suffix);
        EXPECT_EQ(fitted == c.name + c.suffix, c.kept);
        if (!c.kept) {
            // Whole characters only, then the digest.
            const std::string head = fitted.substr(0, fitted.size() - std::string(c.suffix).size() - 33);
            EXPECT_EQ(head, c.name.substr(0, head.size()));
            EXPECT_TRUE(head.empty() || (static_cast<unsigned char>(c.name[head.size()]) & 0xC0) != 0x80);
            EXPECT_EQ(fitted[head.size()], '-');
        }
    }
    // Two long names that share their beginning keep apart.
    EXPECT_NE(pf::FitFileName(std::string(300, 'x') + "1", ".jpg"), pf::FitFileName(std::string(300, 'x') + "2", ".jpg"));
    EXPECT_EQ(pf::CutUTF8(chinese + chinese, 4), chinese);
}

}  // namespace ORVIA_UNITY_ID
