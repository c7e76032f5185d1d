/*
 * Edits form controls through the object that EnsureElement returns and then reads the result back
 * from the control's own fields and getters. The controls are built in memory, so no book is
 * loaded and no part is needed. An edit answers 0 when it is done and 5 when the index or the kind
 * of control does not allow it, while a missing list gets a code of its own. Calls within a test
 * build on each other, so the expected orders and IDs hold only in the sequence given.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Interactive/FormControl.h"
#include "Engine/VELM/Interactive/FormControlWrite.h"
#include "support/velm/VelmXmlOut.h"

namespace ORVIA_UNITY_ID {

namespace {

// Flattens a list into text, value and a space per item, so one comparison checks both content and
// order: items a/1 and b/2 give "a1 b2 ". An item without a value shows as its text alone.
std::wstring Texts(const CXEKListControl& list)
{
    std::wstring out;
    for (int i = 0; i < list.GetItemCount(); ++i)
        out += list.GetItemAt(i)->itemText.GetString() + std::wstring(list.GetItemAt(i)->itemValue.GetString()) + L" ";
    return out;
}

class ControlEditorsTest : public ::testing::Test {
protected:
    // A fixture member outlives the locals of a test body, so a control attached to it never holds
    // a context that is already destroyed.
    CXEKDocContext context{L"/tmp/"};
};

TEST_F(ControlEditorsTest, ListItemsAreAddedInsertedMovedAndRemoved)
{
    CXEKListBox list;
    CXEKFormControlElement* editor = list.EnsureElement();
    // Starts outside the valid positions, so the 0 expected below must have been stored by
    // AddItem.
    int index = -1;
    ASSERT_EQ(editor->AddItem(&index, L"a", L"1"), 0);
    EXPECT_EQ(index, 0);
    ASSERT_NE(list.items, nullptr);
    EXPECT_EQ(list.items->itemHeight, 0.0);
    EXPECT_EQ(editor->AddItem(&index, L"b", L"2"), 0);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(editor->InsertItem(0, L"c", L"3"), 0);
    // Position 9 lies past the three items and is taken as an append, not refused. The null value
    // reads back as empty.
    EXPECT_EQ(editor->InsertItem(9, L"d", nullptr), 0);
    EXPECT_EQ(Texts(list), L"c3 a1 b2 d ");
    EXPECT_EQ(editor->SetItem(3, L"e", L"5"), 0);
    // Setting is stricter than inserting: with four items, index 4 is one past the end and is
    // refused.
    EXPECT_EQ(editor->SetItem(4, L"x", L"x"), 5);

    // The rows share one list, and each starts from the order the previous one left. The target
    // counts after the item is taken out: moving 0 to 3 turns c a b e into a b e c, and 3 to 0
    // undoes it. Equal positions are refused like ones out of range, and a refusal leaves the
    // order alone.
    const struct {
        int from;
        int to;
        int result;
        const wchar_t* items;
    } moves[] = {
        {2, 2, 5, L"c3 a1 b2 e5 "}, {0, 3, 0, L"a1 b2 e5 c3 "}, {3, 0, 0, L"c3 a1 b2 e5 "},
        {4, 0, 5, L"c3 a1 b2 e5 "}, {-1, 0, 5, L"c3 a1 b2 e5 "},
    };
    for (const auto& m : moves) {
        EXPECT_EQ(editor->MoveItem(m.from, m.to), m.result) << m.from << "->" << m.to;
        EXPECT_EQ(Texts(list), m.items);
    }
    EXPECT_EQ(editor->RemoveItem(4), 5);
    EXPECT_EQ(editor->RemoveItem(1), 0);
    EXPECT_EQ(Texts(list), L"c3 b2 e5 ");
    EXPECT_EQ(editor->RemoveAllItems(), 0);
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(editor->RemoveAllItems(), 0);
    // The height belongs to the items record and not to an item, so it can be set while the list
    // is empty.
    EXPECT_EQ(editor->SetItemHeight(4.5), 0);
    EXPECT_EQ(list.GetItemHeight(), 4.5);

    // Two codes tell apart what is missing: the items record itself, or the list of items inside a
    // record that is still new.
    CXEKListBox bare;
    EXPECT_EQ(bare.EnsureElement()->MoveItem(0, 1), 20351098);
    bare.items = new CXEKListItems();
    EXPECT_EQ(bare.EnsureElement()->MoveItem(0, 1), 20351099);
    // Moving is the list box's alone.
    CXEKDropdownList dropdown;
    EXPECT_EQ(dropdown.EnsureElement()->AddItem(nullptr, L"a", L"1"), 0);
    EXPECT_EQ(dropdown.EnsureElement()->MoveItem(0, 0), 5);
}

TEST_F(ControlEditorsTest, RadiosTakeNewIdsAndMove)
{
    // Unit IDs continue from this maximum, so the first new radio gets 41.
    context.SetMaxUnitID(40);
    CXEKRadioGroup group;
    group.SetContext(&context);
    CXEKFormControlElement* editor = group.EnsureElement();
    // Inserting needs a list; adding makes one.
    EXPECT_EQ(editor->InsertRadio(0), nullptr);
    CXEKRadio* first = editor->AddRadio();
    ASSERT_NE(first, nullptr);
    CXEKRadio* second = editor->AddRadio();
    CXEKRadio* front = editor->InsertRadio(0);
    ASSERT_NE(front, nullptr);
    // IDs follow the order of the calls and not the position: the radio inserted at the front came
    // last and has 43.
    EXPECT_EQ(first->id, 41);
    EXPECT_EQ(second->id, 42);
    EXPECT_EQ(front->id, 43);
    EXPECT_EQ(first->GetParent(), &group);
    EXPECT_EQ(first->mark, 3);
    EXPECT_EQ(group.GetRadio(0), front);
    // The order goes from front, first, second to first, second, front. Removing index 0 further
    // down then takes first away and leaves second in its place.
    EXPECT_EQ(editor->MoveRadio(0, 2), 0);
    EXPECT_EQ(group.GetRadio(2), front);
    EXPECT_EQ(editor->MoveRadio(1, 1), 5);
    EXPECT_EQ(editor->RemoveRadio(3), 5);
    EXPECT_EQ(editor->RemoveRadio(0), 0);
    EXPECT_EQ(group.GetRadio(0), second);
    CXEKRadioGroup empty;
    EXPECT_EQ(empty.EnsureElement()->MoveRadio(0, 1), 20350524);
}

// Colours are limited channel by channel and written as ARGB.
TEST_F(ControlEditorsTest, BackgroundColoursAreClamped)
{
    CXEKCheckBox box;
    CXEKFormControlElement* editor = box.EnsureElement();
    // The channels are alpha, red, green and blue. 300 is cut to 255 and -5 is raised to 0, while
    // 0 and 128 stay.
    const XEKARGBValue color{300, -5, 0, 128};
    editor->SetUIBackgroundColor(&color);
    ASSERT_NE(box.uiBackground, nullptr);
    EXPECT_EQ(box.uiBackground->color.index, -1);
    XEKARGBValue back;
    ASSERT_EQ(box.GetUIBackgroundColor(&back), 0);
    EXPECT_EQ(back.alpha, 255);
    EXPECT_EQ(back.red, 0);
    EXPECT_EQ(back.blue, 128);
    // A colour set by the editor keeps the four-channel AR form even when its alpha is 255.
    EXPECT_EQ(VelmWrittenXml(L"C", [&](CXMLWriter* w) { return XEKWriteControlBackground(L"UIBackground", box.uiBackground, w); }),
              "<C><UIBackground><Color Value=\"[AR 255 0 0 128]\"/></UIBackground></C>");

    CXEKDropdownList list;
    EXPECT_EQ(list.EnsureElement()->SetInputFieldBackgroundColor(&color), 0);
    ASSERT_EQ(list.GetInputFieldBackgroundColor(&back), 0);
    EXPECT_EQ(back.alpha, 255);
    // A kind without an input area changes nothing.
    CXEKButton button;
    button.EnsureElement()->SetUIBackgroundColor(&color);
    EXPECT_EQ(button.EnsureElement()->SetInputFieldBackgroundColor(&color), 5);
}

TEST_F(ControlEditorsTest, BordersAreMadeOnceAndClearedForGood)
{
    CXEKTextField field;
    CXEKFormControlElement* editor = field.EnsureElement();
    CXEKTextAppearance* border = editor->EnsureUIBorder();
    ASSERT_NE(border, nullptr);
    // A repeated call must hand out the same object, or settings made through the first pointer
    // would be lost.
    EXPECT_EQ(editor->EnsureUIBorder(), border);
    border->lineWidth = 3;
    editor->ClearUIBorder();
    EXPECT_EQ(field.uiBorder, nullptr);
    editor->ClearUIBorder();
    // The pointer has to be fetched again after clearing. The new border starts from its defaults,
    // so the width of 3 set earlier does not come back.
    border = editor->EnsureUIBorder();
    EXPECT_EQ(border->lineWidth, 0.0);
    EXPECT_EQ(border->appearance, 0);

    CXEKListBox list;
    ASSERT_NE(list.EnsureElement()->EnsureInputFieldBorder(), nullptr);
    EXPECT_EQ(list.EnsureElement()->ClearInputFieldBorder(), 0);
    EXPECT_EQ(list.inputFieldBorder, nullptr);
    CXEKButton button;
    // A button has no such border to make, so callers must expect null here.
    EXPECT_EQ(button.EnsureElement()->EnsureUIBorder(), nullptr);
}

// Each setter reaches its kind's field; other kinds answer 5.
TEST_F(ControlEditorsTest, KindSettersReachTheirFields)
{
    CXEKTextField field;
    CXEKFormControlElement* text = field.EnsureElement();
    EXPECT_EQ(text->SetEchoChar(true), 0);
    EXPECT_EQ(text->SetReadOnly(true), 0);
    EXPECT_EQ(text->SetMaxChars(12), 0);
    EXPECT_EQ(text->SetLineSpacing(1.5), 0);
    const CDoubleRect box(1, 2, 3, 4);
    EXPECT_EQ(text->SetUIBoundary(&box), 0);
    EXPECT_TRUE(field.echoChar && field.readOnly);
    EXPECT_EQ(field.maxChars, 12);
    EXPECT_EQ(field.uiBoundary, box);
    XEKTextStyleInfo info;
    info.hAlign = 2;
    info.font = L"Serif";
    // 7.25 has an exact binary form, so the comparison with a float needs no tolerance.
    info.size = 7.25;
    info.color = {255, 1, 2, 300};
    EXPECT_EQ(text->SetTextStyle(&info), 0);
    ASSERT_NE(field.textStyle, nullptr);
    EXPECT_EQ(field.textStyle->font, L"Serif");
    EXPECT_EQ(field.textStyle->size, 7.25f);
    // The blue of 300 is limited to 255, which gives FF, 01, 02, FF from alpha to blue.
    EXPECT_EQ(field.textStyle->color.GetColorWord(), 0xFF0102FFu);
    text->SetWidth(30);
    // Index 2 of the bounds is the width, after the two coordinates of the origin.
    EXPECT_EQ(field.GetBounds()[2], 30.0);

    CXEKCheckBox check;
    CXEKFormControlElement* editor = check.EnsureElement();
    EXPECT_EQ(editor->SetShape(0), 0);
    // Null is accepted as a way to empty the text.
    EXPECT_EQ(editor->SetOnValue(nullptr), 0);
    EXPECT_EQ(check.shape, 0);
    EXPECT_TRUE(check.onValue.IsEmpty());
    EXPECT_EQ(editor->SetEchoChar(true), 5);
    EXPECT_EQ(editor->SetTextStyle(&info), 5);
    EXPECT_EQ(editor->SetMultipleSelection(true), 5);
    CXEKRadio radio;
    const CDoubleVector pos(5, 6);
    EXPECT_EQ(radio.EnsureElement()->SetPos(&pos), 0);
    EXPECT_EQ(radio.EnsureElement()->SetMark(1), 0);
    EXPECT_EQ(radio.pos.x, 5.0);
    EXPECT_EQ(radio.mark, 1);
    CXEKButton button;
    EXPECT_EQ(button.EnsureElement()->SetHighlighting(0), 0);
    EXPECT_EQ(button.highlighting, 0);
    EXPECT_EQ(button.EnsureElement()->SetUIBoundary(&box), 5);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
