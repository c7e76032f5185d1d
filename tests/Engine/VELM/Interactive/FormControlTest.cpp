/*
 * Covers how form controls are checked after loading, read, edited and tied to form fields. One
 * half writes a resources part as XML, loads it through the binding and compares the diagnostics
 * of that load with what stayed in the Controls cluster. The other half builds controls by hand,
 * for states that are easier to set up directly, and calls the checks, getters and editor on them.
 * A control needs its context before it is checked or asks the forms for a value. Failed checks
 * are reported by code, while the control itself is kept.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Interactive/Actions.h"
#include "Engine/VELM/Interactive/FormControl.h"
#include "Engine/VELM/Interactive/Forms.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "support/velm/VelmBookFixture.h"
#include "support/velm/VelmFormFields.h"
#include "tools/gen/books/VelmResPart.h"

namespace ORVIA_UNITY_ID {

namespace {

const wchar_t kPath[] = L"/Doc_0/DocumentRes.xml";

// Every resource of the generated part (Text 5, Path 6 among them), then a
// Controls cluster.
class FormControlTest : public VelmBookTest {
protected:
    // Writes the part, loads it and hands it to the caller through the second argument. The return
    // value holds just the log entries this load added, joined by "; ", and is empty when nothing
    // was logged.
    std::wstring Load(const std::string& controls, std::unique_ptr<CXEKResourcePart>& part)
    {
        Write(kPath, VelmResPartXml(VelmResPartEveryResource() + "<Controls>" + controls + "</Controls>"));
        // The format is set before binding, so the part is read as version 1.2 in profile 16.
        m_context.SetFormat(0x102, 16);
        part = std::make_unique<CXEKResourcePart>(nullptr, kPath);
        part->SetContext(&m_context);
        // Tests load several parts with the same context, so the count taken here keeps entries of
        // earlier loads out of the result.
        const int before = m_context.GetDiagLog().GetCount();
        EXPECT_EQ(part->Load(), 0);
        return DescribeFrom(before);
    }

    // Finds the first cluster of form controls, or null when there is none. The part must be
    // loaded and have clusters, since the list is dereferenced without a test; the generated
    // resources in Load provide them.
    static const CXEKResourceCluster* Controls(const CXEKResourcePart& part)
    {
        for (const CXEKResourceCluster* cluster : *part.cluster)
            if (cluster->GetKind() == kXEKKindFormControl)
                return cluster;
        return nullptr;
    }

    // Gives null for a missing cluster, an index past the end and a control of another kind alike,
    // so one null check in the test covers all three. The pointer belongs to the part and is valid
    // only as long as the part is.
    template <class Kind>
    static Kind* ControlAt(const CXEKResourcePart& part, size_t index)
    {
        const CXEKResourceCluster* cluster = Controls(part);
        if (cluster == nullptr || cluster->items == nullptr || index >= cluster->items->size())
            return nullptr;
        return dynamic_cast<Kind*>((*cluster->items)[index]);
    }
};

// The extra text is placed straight after the last attribute, so it has to begin with a space.
std::string TextObj(int id, int baseRef, const std::string& extra = "")
{
    return "<TextObj ID='" + std::to_string(id) + "' BaseRef='" + std::to_string(baseRef) + "' Boundary='0 0 5 5'" +
           extra + "/>";
}

// With no objects this still gives a Caption element, which is not the same as a control without
// one.
std::string Caption(const std::string& objects) { return "<Caption>" + objects + "</Caption>"; }

// Attributes that pass the size and binding checks, so a list using them can fail only because of
// its items.
const char kField[] = "Width='20' Height='8' Binding='f:a' UIBoundary='0 0 20 8'";

} // namespace

// A control that fails a check is logged with its ID and stays in its
// cluster (so the book keeps it), without joining the table of unit IDs.
TEST_F(FormControlTest, ChecksAfterLoadingLogAndKeepTheControl)
{
    // Places the generated Text 5, so the caption resolves and adds no entry of its own to the
    // expected logs.
    const std::string caption = Caption(TextObj(90, 5));
    // Each failing row breaks one rule: 1165 answers a width or height that is not above 0, 1164
    // an empty Binding, and 1167 or 1166 a negative ItemHeight in a list box or a drop-down list.
    // An ItemHeight of exactly 0 passes, as the last row shows.
    const struct {
        std::string control;
        const wchar_t* log;
        bool registered;
    } cases[] = {
        {"<Button ID='100' Width='0' Height='8'>" + caption + "</Button>", L"2:1165:@", false},
        {"<Button ID='100' Width='3' Height='-2'>" + caption + "</Button>", L"2:1165:@", false},
        {"<Button ID='100' Width='3' Height='2'>" + caption + "</Button>", L"", true},
        {"<TextField ID='100' Width='20' Height='8' Binding='' UIBoundary='0 0 1 1'>" + caption + "</TextField>",
         L"2:1164:@", false},
        {"<CheckBox ID='100' Width='20' Height='8' Binding='' UIBoundary='0 0 1 1'>" + caption + "</CheckBox>",
         L"2:1164:@", false},
        {"<ListBox ID='100' " + std::string(kField) + ">" + caption +
             "<Items ItemHeight='-1'><Item ItemText='a'/><Item ItemText='b'/></Items></ListBox>",
         L"2:1167:@", false},
        {"<DropdownList ID='100' " + std::string(kField) + ">" + caption +
             "<Items ItemHeight='-0.5'><Item ItemText='a'/></Items></DropdownList>",
         L"2:1166:@", false},
        {"<ListBox ID='100' " + std::string(kField) + ">" + caption +
             "<Items ItemHeight='0'><Item ItemText='a'/></Items></ListBox>",
         L"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        std::unique_ptr<CXEKResourcePart> part;
        EXPECT_EQ(Load(c.control, part), c.log);
        auto* control = ControlAt<CXEKFormControl>(*part, 0);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->id, 100);
        // Being in the cluster and being found by ID are separate: a failed control is still
        // reached by position above but not by this lookup.
        EXPECT_EQ(part->FindResource(100, kXEKKindFormControl) != nullptr, c.registered);
        // The writer puts a kept control back as it was read.
        EXPECT_EQ(control->loadCheck != 0, !c.registered);
    }
    // A list that failed its check keeps its items.
    std::unique_ptr<CXEKResourcePart> part;
    // The log is not compared again, because the loop has already checked it for this same
    // control.
    Load("<ListBox ID='100' " + std::string(kField) + ">" + caption +
             "<Items ItemHeight='-1'><Item ItemText='a'/><Item ItemText='b'/></Items></ListBox>",
         part);
    EXPECT_EQ(ControlAt<CXEKListBox>(*part, 0)->GetItemCount(), 2);
}

// Caption objects must place Text units: the others (a Path, an ID that
// finds nothing, the control itself) are removed and each logged once with
// the control's ID; the kept ones lose their anchor name and clips.
TEST_F(FormControlTest, CaptionKeepsOnlyTextObjects)
{
    // Places a valid Text unit, so the object itself stays while its anchor name and its clip are
    // taken away.
    const std::string clipped = "<TextObj ID='93' BaseRef='5' Boundary='0 0 5 5' AnchorName='x'>"
                                "<Clips><Area PageObject='4'/></Clips></TextObj>";
    // The kept IDs are in caption order. In the third row 77 finds nothing and 6 is a Path, so two
    // objects go, two entries are logged and only 92 is left.
    const struct {
        std::string objects;
        const wchar_t* log;
        std::vector<int> kept;
    } cases[] = {
        {TextObj(91, 6) + TextObj(92, 5), L"2:1160:@", {92}},
        {TextObj(91, 6), L"2:1160:@", {}},
        {TextObj(91, 77) + TextObj(92, 5) + TextObj(94, 6), L"2:1160:@; 2:1160:@", {92}},
        // A caption naming its own control is dropped, not followed.
        {TextObj(91, 100) + TextObj(92, 5), L"2:1160:@", {92}},
        // The clip names no page object: logged as it is resolved, then
        // dropped with the object's other clips.
        {TextObj(92, 5) + clipped, L"2:1132:@", {92, 93}},
        {"", L"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.objects);
        std::unique_ptr<CXEKResourcePart> part;
        EXPECT_EQ(Load("<Button ID='100' Width='4' Height='4'>" + Caption(c.objects) + "</Button>", part), c.log);
        const auto* button = ControlAt<CXEKButton>(*part, 0);
        ASSERT_NE(button, nullptr);
        ASSERT_EQ(button->GetCaptionCount(), static_cast<int>(c.kept.size()));
        // When no object is left the list itself is null and not merely empty, so code that walks
        // a caption has to test the pointer first.
        EXPECT_EQ(button->caption.textObj == nullptr, c.kept.empty());
        for (size_t i = 0; i < c.kept.size(); ++i) {
            const CXEKPageObject* object = button->GetCaption(static_cast<int>(i));
            EXPECT_EQ(object->id, c.kept[i]);
            // The unit is reached through the resolved BaseRef, so this also shows that the kept
            // object was linked and not just spared.
            EXPECT_EQ(object->GetUnit()->GetKind(), kXEKKindText);
            EXPECT_EQ(object->anchorName, nullptr);
            EXPECT_EQ(object->clips, nullptr);
        }
        // Positions just past either end give null, so callers may probe without checking the
        // count.
        EXPECT_EQ(button->GetCaption(static_cast<int>(c.kept.size())), nullptr);
        EXPECT_EQ(button->GetCaption(-1), nullptr);
    }
}

// The radios of a group resolve their captions with the group, and the
// items of a list that have no value take their position.
TEST_F(FormControlTest, GroupAndListChecksAfterLoading)
{
    std::unique_ptr<CXEKResourcePart> part;
    // The caption has one object on the Path and one on the Text. The group's own caption is
    // empty, so the single entry expected in the log must come from the radio.
    const std::string radio = "<Radio ID='300' Width='1' Height='1' UIBoundary='0 0 1 1' Pos='0 0' Value='x'>"
                              "<Actions><Action Event='Click'><URI URI='http://example.org/'/></Action></Actions>" +
                              Caption(TextObj(95, 6) + TextObj(96, 5)) + "</Radio>";
    // Only the address matters here, as a mark that can be recognised in the action later. It is
    // put on the context before loading so that the actions bound by the load can receive it.
    int registration = 0;
    m_context.actionRegistration = &registration;
    EXPECT_EQ(Load("<RadioGroup ID='100' Width='4' Height='4' Binding='f:r'>" + Caption("") + radio +
                       "</RadioGroup><DropdownList ID='101' " + kField + ">" + Caption("") +
                       "<Items ItemHeight='0'><Item ItemText='a'/><Item ItemText='b' ItemValue='B'/><Item ItemText='c'/></Items>"
                       "</DropdownList>",
                   part),
              L"2:1160:@");
    const auto* group = ControlAt<CXEKRadioGroup>(*part, 0);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetRadioCount(), 1);
    EXPECT_EQ(group->GetRadio(1), nullptr);
    const CXEKRadio* first = group->GetRadio(0);
    ASSERT_EQ(first->GetCaptionCount(), 1);
    EXPECT_EQ(first->GetCaption(0)->id, 96);
    // Radios hand the document's registration to their actions as every
    // unit does, but stay out of the part's table.
    ASSERT_NE(first->GetActions(), nullptr);
    EXPECT_EQ(first->GetActions()->action->front()->operations->front()->registration, &registration);
    // The marker is a local variable and the context belongs to the fixture, so the pointer is
    // taken back before it could dangle.
    m_context.actionRegistration = nullptr;
    EXPECT_EQ(part->FindResource(300, kXEKKindNone), nullptr);
    EXPECT_EQ(part->FindResource(100, kXEKKindFormControl), group);

    const auto* list = ControlAt<CXEKDropdownList>(*part, 1);
    ASSERT_NE(list, nullptr);
    // Positions count from 1 and include items that have a value: the third item gets 3 although
    // only two items lacked one.
    const wchar_t* values[] = {L"1", L"B", L"3"};
    for (int i = 0; i < 3; ++i) {
        const wchar_t* text = nullptr;
        const wchar_t* value = nullptr;
        list->GetItem(i, &text, &value);
        EXPECT_STREQ(value, values[i]) << i;
    }
    // Filled with a marker first, so the nulls below prove that an index past the end clears both
    // outputs and does not leave them as they were.
    const wchar_t* text = L"?";
    const wchar_t* value = L"?";
    list->GetItem(3, &text, &value);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(value, nullptr);
}

// The checks a group or a list runs before the common ones, on models the
// binding cannot make.
TEST(FormControlModelTest, GroupAndListChecksWithoutEntries)
{
    CXEKDocContext context(L"/tmp");
    context.GetDiagLog().enabled = true;
    CXEKRadioGroup group;
    group.SetContext(&context);
    // Size and binding are valid from the start, so the codes below can come only from the radios.
    group.width = group.height = 4;
    group.binding = L"f:r";
    EXPECT_EQ(group.FinishLoad(nullptr), 1161);
    // A list with a null entry is not treated like a missing list: it gets its own code in place
    // of 1161.
    group.radio = new std::vector<CXEKRadio*>{nullptr};
    EXPECT_EQ(group.FinishLoad(nullptr), 20340339);
    (*group.radio)[0] = new CXEKRadio();
    // A radio with nothing filled in is enough for the group to pass. Its missing value is not
    // noticed here, though writing a radio without one fails.
    EXPECT_EQ(group.FinishLoad(nullptr), 0);

    CXEKListBox list;
    CXEKDropdownList dropdown;
    // The casts give both pointers one type, which the braced list needs before the loop can
    // deduce it.
    for (CXEKListControl* control : {static_cast<CXEKListControl*>(&list), static_cast<CXEKListControl*>(&dropdown)}) {
        control->SetContext(&context);
        control->width = control->height = 4;
        control->binding = L"f:l";
        // The same fault has a different code in each of the two kinds.
        const int none = control == &list ? 1163 : 1162;
        // Three stages of emptiness give the same answer: no items record, a record without a
        // list, and a list with no entry. Code reading the items has to be ready for each of them.
        EXPECT_EQ(control->FinishLoad(nullptr), none);
        control->items = new CXEKListItems();
        EXPECT_EQ(control->FinishLoad(nullptr), none);
        control->items->item = new std::vector<CXEKListItem*>();
        EXPECT_EQ(control->FinishLoad(nullptr), none);
        control->items->item->push_back(new CXEKListItem());
        EXPECT_EQ(control->FinishLoad(nullptr), 0);
        // The check does more than test: it has filled in the missing value from the item's
        // position.
        EXPECT_EQ(control->GetItemAt(0)->itemValue, L"1");
        EXPECT_EQ(control->GetItemAt(1), nullptr);
    }
    group.SetContext(nullptr);
    list.SetContext(nullptr);
    dropdown.SetContext(nullptr);
}

// What a control reads: its box whatever the draw parameter, texts as null
// when empty, colours only when there is one, the value of its field
// through the forms, and its interfaces by id.
TEST(FormControlModelTest, ReadingInterface)
{
    CXEKDocContext context(L"/tmp");
    CXEKTextField field;
    field.SetContext(&context);
    field.width = 30;
    field.height = 12;
    // Values the result cannot contain, so the zeros of the origin must really have been written.
    double box[4] = {-1, -1, -1, -1};
    EXPECT_TRUE(field.ComputeBounds(nullptr, box));
    EXPECT_EQ(std::vector<double>(box, box + 4), (std::vector<double>{0, 0, 30, 12}));
    EXPECT_EQ(field.GetBinding(), nullptr);
    EXPECT_EQ(field.GetStyleName(), nullptr);
    EXPECT_EQ(field.GetPromptText(), nullptr);
    EXPECT_EQ(field.GetCaptionCount(), 0);
    EXPECT_EQ(field.GetCaption(0), nullptr);

    // Four different values, so that a getter touching the colour without having one to give would
    // show.
    XEKARGBValue color{1, 2, 3, 4};
    // Answers 1 without a background, and again below with a background that has no colour. In
    // both cases the caller's struct stays as it was.
    EXPECT_EQ(field.GetBackgroundColor(&color), 1);
    field.background = new CXEKControlAppearance();
    EXPECT_EQ(field.GetBackgroundColor(&color), 1);
    EXPECT_EQ(color.alpha, 1);
    field.background->color.value = new CColorValue();
    // Just three channels are given, and the alpha then reads as 255.
    field.background->color.value->SetRGB(10, 20, 30);
    EXPECT_EQ(field.GetBackgroundColor(&color), 0);
    EXPECT_EQ(std::vector<int>({color.alpha, color.red, color.green, color.blue}),
              (std::vector<int>{255, 10, 20, 30}));

    XEKTextStyleInfo style;
    // A marker to show that a control without a text style leaves the struct alone.
    style.size = -1;
    EXPECT_EQ(field.GetTextStyle(&style), 1);
    EXPECT_EQ(style.size, -1);
    // Only font and horizontal alignment are set below. The other values read back are the
    // defaults of a new style: vertical alignment 1, size 10 and an opaque colour.
    field.textStyle = new CXEKControlTextStyle();
    field.textStyle->font = L"Serif";
    field.textStyle->hAlign = 2;
    EXPECT_EQ(field.GetTextStyle(&style), 0);
    EXPECT_EQ(style.font, L"Serif");
    EXPECT_EQ(style.hAlign, 2);
    EXPECT_EQ(style.vAlign, 1);
    EXPECT_DOUBLE_EQ(style.size, 10.0);
    EXPECT_EQ(style.color.alpha, 255);

    // Without forms, or without a Binding, there is no value.
    const wchar_t* value = L"?";
    // The output is cleared on failure too, so a caller never goes on with the marker or with an
    // older value.
    EXPECT_EQ(field.GetBoundValue(&value), 20320092);
    EXPECT_EQ(value, nullptr);
    VelmFormFields forms;
    // Fields are keyed by the whole binding, form and field name joined by a colon.
    forms.values[L"order:qty"] = L"12";
    context.formFields = &forms;
    value = L"?";
    // The forms are there now but the binding is still empty, which gives the same code as having
    // no forms.
    EXPECT_EQ(field.GetBoundValue(&value), 20320092);
    EXPECT_EQ(value, nullptr);
    field.binding = L"order:qty";
    EXPECT_EQ(field.GetBoundValue(&value), 0);
    EXPECT_STREQ(value, L"12");
    // An error from the forms is passed on unchanged, and the value is null even though the field
    // still holds 12.
    forms.lookupResult = 20370001;
    EXPECT_EQ(field.GetBoundValue(&value), 20370001);
    EXPECT_EQ(value, nullptr);

    // The first four ids lead to the control, the next three to its editor, and the last two to
    // nothing. Pointers are compared as void*, so an interface at a different address inside the
    // object would fail here.
    const struct {
        int id;
        void* expected;
    } ids[] = {{30, &field}, {78, &field}, {22, &field}, {44, &field}, {110, field.EnsureElement()},
               {155, field.EnsureElement()}, {122, field.EnsureElement()}, {23, nullptr}, {103, nullptr}};
    for (const auto& i : ids)
        EXPECT_EQ(field.QueryInterface(i.id), i.expected) << i.id;
    CXEKFormControlElement* element = field.EnsureElement();
    // The editor answers for the control's ids as well, so a caller holding either object can
    // reach the other.
    EXPECT_EQ(element->QueryInterface(30), &field);
    EXPECT_EQ(element->QueryInterface(78), &field);
    EXPECT_EQ(element->QueryInterface(110), element);
    EXPECT_EQ(element->QueryInterface(155), element);
    field.SetContext(nullptr);
}

// The shared edits: each marks the resources part holding the control
// modified, so it is written again.
TEST_F(FormControlTest, EditsMarkThePartModified)
{
    std::unique_ptr<CXEKResourcePart> part;
    ASSERT_EQ(Load("<Button ID='100' Width='4' Height='4'>" + Caption("") + "</Button>", part), L"");
    CXEKButton* button = ControlAt<CXEKButton>(*part, 0);
    ASSERT_NE(button, nullptr);
    auto* editor = static_cast<CXEKFormControlElement*>(button->QueryInterface(110));
    ASSERT_NE(editor, nullptr);
    // Loading and asking for the editor are not edits, so the flag must still be clear at this
    // point.
    EXPECT_FALSE(part->IsModified());
    editor->SetPromptText(L"press");
    EXPECT_TRUE(part->IsModified());
    EXPECT_STREQ(button->GetPromptText(), L"press");
    // Null removes the text, and the getter then gives null and not an empty string.
    editor->SetPromptText(nullptr);
    EXPECT_EQ(button->GetPromptText(), nullptr);
    editor->SetStyleName(L"plain");
    EXPECT_STREQ(button->GetStyleName(), L"plain");

    // A new caption object has a fresh unit ID and no BaseRef; the next
    // check removes it until it is pointed at a Text unit.
    m_context.AttachMaxUnitID(500);
    CXEKPageObject* added = nullptr;
    // Takes the next ID above the 500 attached to the context, so the two objects added here get
    // 501 and 502.
    ASSERT_EQ(editor->AddCaptionText(&added), 0);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(button->GetCaptionCount(), 1);
    EXPECT_EQ(button->GetCaption(0), added);
    EXPECT_EQ(added->id, 501);
    EXPECT_EQ(added->baseRef, 0);
    EXPECT_EQ(added->GetParent(), button);
    CXEKPageObject* second = nullptr;
    ASSERT_EQ(editor->AddCaptionText(&second), 0);
    EXPECT_EQ(second->id, 502);
    // Points the second object at the generated Text, while the first still has a BaseRef of 0.
    second->baseRef = 5;
    // Looks up each BaseRef in the given part and drops what does not place a Text unit. The
    // pointer to the first object must not be used after this.
    button->ResolveCaption(part.get());
    ASSERT_EQ(button->GetCaptionCount(), 1);
    EXPECT_EQ(button->GetCaption(0), second);
}

TEST(FormControlModelTest, BorderAndBackground)
{
    CXEKCheckBox box;
    CXEKFormControlElement* editor = box.EnsureElement();
    CXEKTextAppearance* border = editor->EnsureBorder();
    ASSERT_NE(border, nullptr);
    EXPECT_EQ(editor->EnsureBorder(), border);
    EXPECT_EQ(box.GetBorder(), border);
    EXPECT_EQ(border->GetParent(), &box);
    // Each starting value differs from the expected one, so all four outputs must have been
    // written to pass.
    int a = 0, r = -1, g = -1, b = -1;
    border->GetColor(&a, &r, &g, &b);
    EXPECT_EQ(std::vector<int>({a, r, g, b}), (std::vector<int>{255, 0, 0, 0}));
    EXPECT_EQ(border->GetAppearance(), 0);
    EXPECT_EQ(border->GetType(), 1);
    EXPECT_EQ(border->GetLineWidth(), 0.0);
    editor->ClearBorder();
    EXPECT_EQ(box.GetBorder(), nullptr);
    // Clearing when there is no border is allowed and does nothing.
    editor->ClearBorder();

    // A new background is an RGB colour value with Index -1 and nothing
    // to write until it gets a colour; a second call changes the colour only.
    CXEKControlAppearance* background = editor->EnsureBackground();
    ASSERT_NE(background, nullptr);
    ASSERT_NE(background->color.value, nullptr);
    EXPECT_EQ(background->color.value->GetKind(), CColorValue::kRGB);
    EXPECT_EQ(background->color.value->GetCount(), 0);
    EXPECT_EQ(background->color.index, -1);
    CWideString written;
    background->color.value->ToString(written);
    EXPECT_TRUE(written.IsEmpty());
    // Each channel is limited to 0 through 255: 300 becomes 255 and -5 becomes 0, while 128 and 7
    // are kept.
    editor->SetBackgroundColor({128, 300, -5, 7});
    EXPECT_EQ(box.background, background);
    XEKARGBValue color;
    ASSERT_EQ(box.GetBackgroundColor(&color), 0);
    EXPECT_EQ(std::vector<int>({color.alpha, color.red, color.green, color.blue}),
              (std::vector<int>{128, 255, 0, 7}));
    background->color.value->ToString(written);
    EXPECT_EQ(written, L"[AR 128 255 0 7]");
    editor->SetBackgroundColor({255, 1, 2, 3});
    // The object is changed in place, so a pointer to the background taken earlier remains good.
    EXPECT_EQ(box.background, background);
    ASSERT_EQ(box.GetBackgroundColor(&color), 0);
    EXPECT_EQ(color.red, 1);
    // A background read without a colour gets one.
    delete background->color.value;
    // Without this the background would keep the address of the deleted colour, and the call below
    // could not tell that a new one is needed.
    background->color.value = nullptr;
    EXPECT_EQ(editor->EnsureBackground(), background);
    EXPECT_NE(background->color.value, nullptr);
}

TEST(FormControlModelTest, BindingIsSetAndRenamed)
{
    CXEKForm order;
    order.name = L"Order";
    CXEKTextField field;
    CXEKFormControlElement* editor = field.EnsureElement();
    // A null form, a null field name and an empty field name are each ignored, so a half-made
    // binding is never stored.
    editor->SetBinding(nullptr, L"qty");
    editor->SetBinding(&order, nullptr);
    editor->SetBinding(&order, L"");
    EXPECT_TRUE(field.binding.IsEmpty());
    editor->SetBinding(&order, L"qty");
    EXPECT_EQ(field.binding, L"Order:qty");

    XEKFormRename rename;
    rename.names[L"Order"] = L"Order-1";
    rename.names[L"a"] = L"b";
    // Just the text before the first colon is looked up, and its case has to match, so order:qty
    // is left alone. The rest is copied as it is: Order:x:y becomes Order-1:x:y. An empty binding
    // counts as done, but one without a colon, a form or a field name is refused and stays
    // unchanged.
    const struct {
        const wchar_t* binding;
        int result;
        const wchar_t* after;
    } cases[] = {
        {L"Order:qty", 0, L"Order-1:qty"},
        {L"Order:x:y", 0, L"Order-1:x:y"},
        {L"order:qty", 0, L"order:qty"},
        {L"Other:qty", 0, L"Other:qty"},
        {L"", 0, L""},
        {L":qty", 20330077, L":qty"},
        {L"Order:", 20330077, L"Order:"},
        {L"Order", 20330077, L"Order"},
        {L"a:b", 0, L"b:b"},
    };
    for (const auto& c : cases) {
        field.binding = c.binding;
        EXPECT_EQ(editor->RenameBinding(&rename), c.result) << c.binding;
        EXPECT_EQ(field.binding, c.after) << c.binding;
    }

    // A copy into another document that renamed forms carries the map.
    CXEKDocContext target(L"/tmp");
    field.binding = L"Order:qty";
    XEKPartCopyInfo copy;
    copy.forms = &rename;
    // Moving the control to the new context applies the rename map in the same call, so no
    // separate RenameBinding is needed.
    editor->SetContext(&target, &copy);
    EXPECT_EQ(field.binding, L"Order-1:qty");
    EXPECT_EQ(field.GetContext(), &target);
    // The target context is declared after the field and is therefore destroyed first, so the
    // field has to let go of it here.
    field.SetContext(nullptr);
}

TEST(FormControlModelTest, BoundValueIsWrittenThroughTheForms)
{
    CXEKDocContext context(L"/tmp");
    VelmFormFields forms;
    CXEKTextField field;
    CXEKButton button;
    CXEKRadio radio;
    for (CXEKFormControl* control : {static_cast<CXEKFormControl*>(&field), static_cast<CXEKFormControl*>(&button),
                                     static_cast<CXEKFormControl*>(&radio)})
        control->SetContext(&context);
    // The button is bound on purpose: if it did write its value, a field f:b would turn up in the
    // forms.
    button.binding = L"f:b";
    // Buttons and radios write nothing back.
    EXPECT_EQ(button.EnsureElement()->SetBoundValue(L"x"), 0);
    EXPECT_EQ(radio.EnsureElement()->SetBoundValue(L"x"), 0);
    CXEKFormControlElement* editor = field.EnsureElement();
    // Missing forms are answered first and a missing binding next, both with the same code.
    EXPECT_EQ(editor->SetBoundValue(L"x"), 20330267);
    context.formFields = &forms;
    EXPECT_EQ(editor->SetBoundValue(L"x"), 20330267);
    field.binding = L"f:a";
    EXPECT_EQ(editor->SetBoundValue(L"hello"), 0);
    EXPECT_EQ(forms.values[L"f:a"], L"hello");
    EXPECT_TRUE(forms.values.count(L"f:b") == 0);
    // The answer 1 from the forms is turned into a code of the control, while other failures are
    // passed on as they came.
    const struct {
        int answer;
        int result;
    } refusals[] = {{1, 20330269}, {8, 8}, {20370002, 20370002}};
    for (const auto& r : refusals) {
        forms.setResult = r.answer;
        EXPECT_EQ(editor->SetBoundValue(L"again"), r.result) << r.answer;
    }
    for (CXEKFormControl* control : {static_cast<CXEKFormControl*>(&field), static_cast<CXEKFormControl*>(&button),
                                     static_cast<CXEKFormControl*>(&radio)})
        control->SetContext(nullptr);
}

}  // namespace ORVIA_UNITY_ID
