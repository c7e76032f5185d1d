/*
 * Checks the five labels of the chapter info view by running one text operation at a time and
 * comparing the whole set of label texts. Read copies the labels into a Texts, whose defaulted
 * equality covers the five strings at once, so a label that keeps an old text fails just as a
 * wrong one does. Expected numbers are built with the view's own ProcessText and PageText, so
 * their wording is not pinned here.
 */
#include "Classes/BookViewer/CustomChapterInfoView.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Text.h"

#include <gtest/gtest.h>

#include <optional>

namespace ORVIA_UNITY_ID {

struct Texts {
    std::u16string chapter, percentage, page, noChapPercentage, noChapPage;
    bool operator==(const Texts&) const = default;
};

Texts Read(const CustomChapterInfoView& v)
{
    // Texts is filled by position, so this order must match its members; as they share one type, a
    // swap would still compile.
    return {v.chapterInfo().Text(), v.percentageInfo().Text(), v.pageNoInfo().Text(), v.noChapPercentageInfo().Text(),
            v.noChapPageNoInfo().Text()};
}

std::u16string Process(float p) { return CustomChapterInfoView::ProcessText(p); }
std::u16string Page(int p, int t) { return CustomChapterInfoView::PageText(p, t); }

// Every operation sets all five labels: the ones it names, the rest "".
// A title of "" counts as none.
TEST(CustomChapterInfoView, TextOperations)
{
    const std::optional<std::u16string> none;
    const struct {
        const char* name;
        std::optional<std::u16string> title;
        int total;
        // With a title but no pages, the title goes to the fourth label and the percentage to the
        // fifth, whatever the field names suggest.
        Texts expected;
    } cases[] = {
        {"page, titled", u"Ch 1", 40, {u"Ch 1", Process(12.5f), Page(5, 40), u"", u""}},
        {"page, no title", none, 40, {u"", u"", u"", Process(12.5f), Page(5, 40)}},
        {"page, empty title", u"", 40, {u"", u"", u"", Process(12.5f), Page(5, 40)}},
        {"no pages, titled", u"Ch 1", 0, {u"", u"", u"", u"Ch 1", Process(12.5f)}},
        {"no pages, no title", none, 0, {u"", Process(12.5f), u"", u"", u""}},
        {"no pages, empty title", u"", 0, {u"", Process(12.5f), u"", u"", u""}},
    };
    auto view = CustomChapterInfoView::Create(pf::MakeRect(0, 0, 260, 60));
    for (const auto& c : cases) {
        // Start from the other layout, so stale texts would show.
        view->setChapterPageDocText(u"stale", 1, 2, 3);
        view->setChapterNoPageDocText(u"stale", 1);
        if (c.total != 0)
            view->setChapterPageDocText(c.title, 12.5f, 5, c.total);
        else
            view->setChapterNoPageDocText(c.title, 12.5f);
        EXPECT_TRUE(Read(*view) == c.expected) << c.name;
    }
    // ProcessText also builds the expected texts above, so a constant result would pass there; two
    // different inputs must differ here.
    EXPECT_NE(Process(12.5f), Process(13.5f)) << "the percentage is in the text";
}

TEST(CustomChapterInfoView, NoticesLeaveOnlyThePercentageLine)
{
    const struct {
        void (CustomChapterInfoView::*op)();
        const char16_t* key;
    } cases[] = {{&CustomChapterInfoView::setLockText, u"STRING_READING_LOCK_SCREEN"},
                 {&CustomChapterInfoView::setUnLockText, u"STRING_READING_UNLOCK_SCREEN"},
                 {&CustomChapterInfoView::setLockPageDirectionText, u"STRING_READING_LOCK_DIRECTION"},
                 {&CustomChapterInfoView::setUnLockDirectionText, u"STRING_READING_UNLOCK_DIRECTION"}};
    auto view = CustomChapterInfoView::Create(pf::MakeRect(0, 0, 260, 60));
    for (const auto& c : cases) {
        // Fills three labels first, so a notice that failed to empty one would show.
        view->setChapterPageDocText(u"Ch", 50, 3, 9);
        (view.get()->*c.op)();
        const Texts expected{u"", pf::CBundle::Main().LocalizedString(c.key), u"", u"", u""};
        EXPECT_TRUE(Read(*view) == expected) << pf::ToUTF8(c.key);
    }
}

}  // namespace ORVIA_UNITY_ID
