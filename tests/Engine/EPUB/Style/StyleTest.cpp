/*
 * Checks how style records are created, copied, merged, inherited from and destroyed, mostly by
 * comparing their text from Describe. The thread through the tests is who owns a group: a record
 * may hold its own groups or point at those of its parent, and a write through a Make call has to
 * land in an own copy. The engine's default record is the usual parent and is shared by everything
 * in a test, so several tests take its text first and compare it again after writes and
 * destruction. The font size arithmetic is tested apart from the records, on bare lengths.
 */
#include "Engine/EPUB/Style/Style.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "StyleFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

using StyleRecord = StyleTest;
using StyleText::Describe;

// Records are released through DestroyStyle rather than a bare delete, so each test also exercises
// the release of groups that may belong to a parent.
struct StyleDeleter {
    void operator()(CEPKStyle* style) const { DestroyStyle(style); }
};
using StylePtr = std::unique_ptr<CEPKStyle, StyleDeleter>;

// The record starts with no groups; each Make call on it adds one.
StylePtr Make() { return StylePtr(new CEPKStyle()); }

TEST_F(StyleRecord, DefaultStyleHasEveryGroup)
{
    EXPECT_EQ(Describe(EPKEmptyStyle()), "");
    EXPECT_EQ(EPKEmptyStyle()->Id, 0);
    // Fields at their unset mark don't appear: Text has no align, and the border sides show a
    // width keyword but neither style nor color.
    EXPECT_EQ(Describe(EPKDefaultStyle()),
              "Font{style=1 weight=400 size=1em variant=1 line=auto} "
              "Text{decoration=16 transform=1 indent=auto word=auto letter=auto white=1 direction=1} "
              "List{type=2 position=2} Table{collapse=1 caption=1 empty=2 layout=1} "
              "Edges{top=0px right=0px bottom=0px left=0px} "
              "Box{display=1 float=1 width=auto minWidth=auto maxWidth=auto height=auto minHeight=auto "
              "maxHeight=auto} "
              "Padding{top=0px right=0px bottom=0px left=0px} Margin{top=0px right=0px bottom=0px left=0px} "
              "Background{color=transparent repeat=1 attachment=1 x=0% y=0%} "
              "Border{top(w=3) right(w=3) bottom(w=3) left(w=3)} Outline{side(w=3 style=1 color=invert)} "
              "PageBreak{before=1 inside=1 after=1} Ruby{position=1 align=1}");
    // The font color is unset and so missing from the text above; its alpha has to be read
    // directly.
    EXPECT_EQ(EPKDefaultStyle()->Font->Color.Alpha, 255);
    // The records live from the engine's start to its stop.
    UninitEPKEngine();
    EXPECT_EQ(EPKDefaultStyle(), nullptr);
    EXPECT_EQ(EPKEmptyStyle(), nullptr);
    // Starts the engine again within the test, since stopping it took both records away. The
    // default record is then fetched anew, as pointers taken before the stop are no longer valid.
    ASSERT_EQ(InitEPKEngine(L"/tmp/", folder.WidePath().c_str(), nullptr), 0);
    EXPECT_NE(EPKDefaultStyle(), nullptr);
}

// Identity isn't copied: the clone takes the id passed in, and its key, usage and parent start out
// blank. Only the groups come across.
TEST_F(StyleRecord, CloneCopiesEveryGroupDeeply)
{
    StylePtr source = Make();
    source->Id = 4;
    source->Key = {4};
    source->Usage = 3;
    source->MakeFont()->Families = {L"a", L"b"};
    source->MakeMargin()->Top = {EPKUnit::kPx, 2};
    source->MakeBackground()->ImagePath = L"x.png";
    StylePtr copy(CloneStyle(source.get(), 9));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Id, 9);
    EXPECT_TRUE(copy->Key.empty());
    EXPECT_EQ(copy->Usage, 0);
    EXPECT_EQ(copy->Parent, nullptr);
    EXPECT_EQ(Describe(copy.get()), Describe(source.get()));
    EXPECT_NE(copy->Font, source->Font);
    // Different group pointers alone wouldn't show that the family list was copied too; changing
    // the source and reading the copy does.
    source->Font->Families[0] = L"changed";
    EXPECT_STREQ(copy->Font->Families[0].GetString(), L"a");
    // A null source still yields a record, one without groups, which the caller has to destroy
    // like any other.
    StylePtr empty(CloneStyle(nullptr, 1));
    EXPECT_EQ(Describe(empty.get()), "");
}

// A copy holds its groups in its own block: it is written through, merged
// into and let go like any record, and never touches the groups it was
// copied from, even those its source shares with a parent.
TEST_F(StyleRecord, CopyOwnsItsGroupsToTheEnd)
{
    const std::string defaults = Describe(EPKDefaultStyle());
    StylePtr sharing = Make();
    sharing->MakeMargin()->Top = {EPKUnit::kPx, 7};
    InheritStyle(sharing.get(), EPKDefaultStyle());
    // A precondition for the rest: the source must really share its font with the default record,
    // or the checks on the copy would prove nothing about shared groups.
    ASSERT_EQ(sharing->Font, EPKDefaultStyle()->Font);
    StylePtr copy(CloneStyle(sharing.get(), 5));
    ASSERT_TRUE(copy);
    EXPECT_EQ(Describe(copy.get()), Describe(sharing.get()));
    EXPECT_NE(copy->Font, EPKDefaultStyle()->Font);
    EXPECT_NE(copy->Margin, sharing->Margin);
    // The copy's own groups are written in place, not replaced.
    EPKFontGroup* font = copy->Font;
    // Make returns the existing group when the record owns it, so pointers taken earlier stay
    // good. On a shared group it would return a new one.
    EXPECT_EQ(copy->MakeFont(), font);
    font->Families = {L"serif"};
    font->Weight = 700;
    EXPECT_EQ(copy->MakeRuby(), copy->Ruby);
    copy->Ruby->RubyAlign = 5;
    StylePtr rule = Make();
    rule->MakeBorder()->Top.WidthKind = EPKWidthKind::kThick;
    rule->MakeFont()->Size = {EPKUnit::kPx, 20};
    MergeStyle(copy.get(), rule.get(), false);
    // The copy already has each group the default record has, so inheriting only fills unset
    // fields. The font pointer stays, and the absolute 20px isn't scaled by the parent's 1em.
    InheritStyle(copy.get(), EPKDefaultStyle());
    EXPECT_EQ(copy->Font, font);
    EXPECT_EQ(copy->Font->Size.Value, 20);
    EXPECT_EQ(copy->Border->Top.WidthKind, EPKWidthKind::kThick);
    // The source still points at the default border, so a thick width here would mean that the
    // merge had written through to the shared group.
    EXPECT_EQ(sharing->Border->Top.WidthKind, EPKWidthKind::kMedium);
    EXPECT_EQ(Describe(EPKDefaultStyle()), defaults);
    // A copy of the copy, then both let go before their sources.
    StylePtr second(CloneStyle(copy.get(), 6));
    ASSERT_TRUE(second);
    EXPECT_EQ(Describe(second.get()), Describe(copy.get()));
    EXPECT_STREQ(second->Font->Families[0].GetString(), L"serif");
    // The second copy was made from this one and is released after it, so it can't depend on its
    // source's block.
    copy.reset();
    second.reset();
    EXPECT_EQ(sharing->Margin->Top.Value, 7);
    EXPECT_EQ(Describe(EPKDefaultStyle()), defaults);
}

TEST_F(StyleRecord, MergeCopiesSetFieldsAndFillOnlyKeepsTheTargets)
{
    StylePtr rule = Make();
    rule->MakeFont()->Color = {EPKColorKind::kRgb, 255, 255, 0, 0};
    rule->MakeTextStyle()->Indent = {EPKUnit::kEm, 2};
    StylePtr bold = Make();
    bold->MakeFont()->Weight = 700;
    bold->Font->Color = {EPKColorKind::kRgb, 255, 0, 0, 255};
    bold->MakeTextStyle()->Align = 3;

    // With fill only set, the target's own blue and weight stay, and just the missing indent comes
    // in. The next call, without it, lets the rule's red win; weight stays 700 because the rule
    // leaves it unset.
    MergeStyle(bold.get(), rule.get(), true);
    EXPECT_EQ(Describe(bold.get()), "Font{weight=700 color=#0000ff} Text{align=3 indent=2em}");
    MergeStyle(bold.get(), rule.get(), false);
    EXPECT_EQ(Describe(bold.get()), "Font{weight=700 color=#ff0000} Text{align=3 indent=2em}");
    // A group the target lacks is copied, not shared, without a parent.
    StylePtr target = Make();
    MergeStyle(target.get(), rule.get(), false);
    EXPECT_EQ(Describe(target.get()), Describe(rule.get()));
    EXPECT_NE(target->Font, rule->Font);
}

// Only font, text, list and table pass from source to target in an inherited merge. Margin,
// border, background and box are set on the source to show that they are dropped, and the full
// merge at the end shows that they were there to be taken.
TEST_F(StyleRecord, InheritedMergeLeavesTheOtherGroups)
{
    StylePtr source = Make();
    source->MakeFont()->Weight = 700;
    source->MakeList()->ListType = 4;
    source->MakeTable()->Collapse = 2;
    source->MakeTextStyle()->WhiteSpace = 2;
    source->MakeMargin()->Top = {EPKUnit::kPx, 1};
    source->MakeBorder()->Top.LineStyle = 5;
    source->MakeBackground()->Repeat = 2;
    source->MakeBox()->Display = 3;
    StylePtr inherited = Make();
    MergeInheritedGroups(inherited.get(), source.get(), true, true);
    EXPECT_EQ(Describe(inherited.get()), "Font{weight=700} Text{white=2} List{type=4} Table{collapse=2}");
    StylePtr all = Make();
    MergeStyle(all.get(), source.get(), true);
    EXPECT_EQ(Describe(all.get()), Describe(source.get()));
}

// The flag also decides the roles. With fill true, target is a child's size and source its
// parent's; with fill false, target is the size so far and source a rule laid over it.
struct SizeCase {
    const char* name;
    EPKLength target;
    EPKLength source;
    bool fill;
    EPKLength expected;
};

TEST(CombineFontSize, Arithmetic)
{
    // A relative size multiplies the size it is relative to and takes over that size's unit: 150%
    // of 12pt is 12 * 150 / 100 = 18pt, and 2em on 150% is 300%. An ex counts like an em, so 2ex
    // of 10px is 20px. Absolute sizes are not multiplied, and an unset side leaves the other one
    // standing.
    const SizeCase cases[] = {
        {"150% child of 12pt", {EPKUnit::kPercent, 150}, {EPKUnit::kPt, 12}, true, {EPKUnit::kPt, 18}},
        {"2em child of 150%", {EPKUnit::kEm, 2}, {EPKUnit::kPercent, 150}, true, {EPKUnit::kPercent, 300}},
        {"1.5em child of 2em", {EPKUnit::kEm, 1.5}, {EPKUnit::kEm, 2}, true, {EPKUnit::kEm, 3}},
        {"1.5em child of 10pt", {EPKUnit::kEm, 1.5}, {EPKUnit::kPt, 10}, true, {EPKUnit::kPt, 15}},
        {"2ex child of 10px", {EPKUnit::kEx, 2}, {EPKUnit::kPx, 10}, true, {EPKUnit::kPx, 20}},
        {"absolute child keeps its size", {EPKUnit::kPx, 9}, {EPKUnit::kEm, 2}, true, {EPKUnit::kPx, 9}},
        {"keyword multiple counts as absolute",
         {EPKUnit::kBaseMultiple, 1.2},
         {EPKUnit::kPt, 10},
         true,
         {EPKUnit::kBaseMultiple, 1.2}},
        {"parent of unit 1 leaves the child", {EPKUnit::kEm, 2}, {EPKUnit::kAuto, 0}, true, {EPKUnit::kEm, 2}},
        {"unset child takes the parent", {}, {EPKUnit::kPt, 12}, true, {EPKUnit::kPt, 12}},
        {"unset source changes nothing", {EPKUnit::kEm, 2}, {}, true, {EPKUnit::kEm, 2}},
        {"rule of 50% on 20px", {EPKUnit::kPx, 20}, {EPKUnit::kPercent, 50}, false, {EPKUnit::kPx, 10}},
        {"rule of 2em on 150%", {EPKUnit::kPercent, 150}, {EPKUnit::kEm, 2}, false, {EPKUnit::kPercent, 300}},
        {"absolute rule replaces", {EPKUnit::kEm, 2}, {EPKUnit::kPt, 9}, false, {EPKUnit::kPt, 9}},
        {"rule on unset size", {}, {EPKUnit::kEm, 2}, false, {EPKUnit::kEm, 2}},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The size is combined in place, so each case works on its own copy.
        EPKLength size = c.target;
        CombineFontSize(size, c.source, c.fill);
        EXPECT_EQ(size.Unit, c.expected.Unit);
        EXPECT_DOUBLE_EQ(size.Value, c.expected.Value);
    }
}

TEST_F(StyleRecord, RelativeSizesMultiplyThroughInheritedMerges)
{
    StylePtr child = Make();
    child->MakeFont()->Size = {EPKUnit::kEm, 1.5};
    StylePtr parent = Make();
    parent->MakeFont()->Size = {EPKUnit::kEm, 2};
    // The last argument turns the multiplication on: 1.5em under a parent of 2em becomes 1.5 * 2 =
    // 3em.
    MergeInheritedGroups(child.get(), parent.get(), true, true);
    EXPECT_EQ(StyleText::Length(child->Font->Size), "3em");
    // Without combining, fill only keeps the child's own size.
    StylePtr other = Make();
    other->MakeFont()->Size = {EPKUnit::kEm, 1.5};
    MergeInheritedGroups(other.get(), parent.get(), true, false);
    EXPECT_EQ(StyleText::Length(other->Font->Size), "1.5em");
}

TEST_F(StyleRecord, InheritSharesTheParentsGroupsAndNeverWritesThem)
{
    const std::string defaults = Describe(EPKDefaultStyle());
    StylePtr child = Make();
    child->MakeFont()->Weight = 700;
    InheritStyle(child.get(), EPKDefaultStyle());
    EXPECT_EQ(child->Parent, EPKDefaultStyle());
    // Missing groups are the parent's own; present ones were filled.
    EXPECT_EQ(child->TextStyle, EPKDefaultStyle()->TextStyle);
    EXPECT_NE(child->Font, EPKDefaultStyle()->Font);
    // The 59 characters reach exactly through "Text{", so the count has to change along with the
    // literal. The weight stays at the child's 700 while the other font fields come from the
    // default record.
    EXPECT_EQ(Describe(child.get()).substr(0, 59), "Font{style=1 weight=700 size=1em variant=1 line=auto} Text{");

    // Writing into a shared group gives the child its own copy first.
    child->MakeTextStyle()->Align = 2;
    EXPECT_NE(child->TextStyle, EPKDefaultStyle()->TextStyle);
    StylePtr rule = Make();
    rule->MakeMargin()->Left = {EPKUnit::kPx, 5};
    // The margin is still the default record's at this point, so the merge has to give the child
    // its own before writing 5px; the comparison below would catch a write into the shared one.
    MergeStyle(child.get(), rule.get(), false);
    EXPECT_EQ(StyleText::Length(child->Margin->Left), "5px");
    EXPECT_EQ(Describe(EPKDefaultStyle()), defaults);

    // Destroying the child leaves the parent's groups intact.
    child.reset();
    EXPECT_EQ(Describe(EPKDefaultStyle()), defaults);
}

TEST_F(StyleRecord, MergeIntoAChildSharesTheParentsGroup)
{
    // Declared before the child so that it is destroyed after it; the child holds a plain pointer
    // to it and ends up sharing its text group.
    StylePtr parent = Make();
    parent->MakeTextStyle()->Align = 4;
    StylePtr child = Make();
    // Parent is set directly instead of through InheritStyle, so the child still has no text group
    // when the merge runs. After InheritStyle the group would already be in place, and a merged
    // rule does land, as the margin in the test above shows.
    child->Parent = parent.get();
    StylePtr rule = Make();
    rule->MakeTextStyle()->Align = 1;
    // The group the child lacks becomes the parent's; the rule's fields are
    // not applied to it.
    MergeStyle(child.get(), rule.get(), false);
    EXPECT_EQ(child->TextStyle, parent->TextStyle);
    EXPECT_EQ(child->TextStyle->Align, 4);
    // Releasing the child must not free the group it borrowed, which the parent still reads on the
    // next line.
    child.reset();
    EXPECT_EQ(parent->TextStyle->Align, 4);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
