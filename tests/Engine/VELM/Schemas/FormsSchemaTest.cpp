/*
 * Checks how interactive controls, forms and control styles are read from parts that the tests
 * write. Control XML goes through BindControls, which builds a schema for a Controls root and
 * binds the units into a ControlCluster; forms XML goes through LoadForms, which lets CXEKForms
 * load its own part. Both return the log text of that one read, so a test can compare it with the
 * expected entries. The cases inside one test share m_context, while the cluster or forms object
 * is made anew for each case.
 */
#include <gtest/gtest.h>

#include <string>

#include "Engine/VELM/Interactive/Forms.h"
#include "Engine/VELM/Schemas/SchemaBuilders.h"
#include "support/velm/VelmBookFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

// A cluster of controls as a resource part holds one: one list of units.
class ControlCluster final : public CXEKNode {
public:
    int GetTypeCode() const override { return 7; }
    // The list and its nodes belong to the cluster. units starts as null, and the tests below
    // allow for it staying so when no control is kept.
    ~ControlCluster() override { XEKDeleteOwnedList(units); }
    std::vector<CXEKNode*>* units = nullptr;
};

const wchar_t kControls[] = L"/Doc_0/Res/Controls.xml";
const wchar_t kForms[] = L"/Doc_0/Forms.xml";

class FormsSchemaTest : public VelmBookTest {
protected:
    // Binds body as the children of a Controls root and returns the log of that bind. The caller
    // reads the bound units from cluster afterwards.
    std::wstring BindControls(int32_t version, const std::string& body, ControlCluster& cluster, int* result)
    {
        // The format must be set first, because GetSchemaSet on the next line gives the set for
        // the version and profile in force.
        m_context.SetFormat(version, 16);
        CXEKSchemaSet* set = m_context.GetSchemaSet();
        // The member pointer tells the builder where the bound controls go: into the units list of
        // the ControlCluster that is passed to Bind.
        CXEKElementDesc* root =
            XEKAddControlElements(set, XEKElement(set, L"Controls", kXEKUseRequired), &ControlCluster::units);
        root->AddRef();
        Write(kControls, "<Controls>" + body + "</Controls>");
        cluster.SetContext(&m_context);
        const std::wstring log = Bind(kControls, root, &cluster, result);
        // The reference taken above covers the whole bind and is given back only once Bind has
        // returned.
        root->Release();
        return log;
    }

    // Unlike in BindControls, no schema is chosen here: LoadPart reads the part whose path was
    // given when forms was constructed. So forms must be built with kForms, where the body is
    // written.
    std::wstring LoadForms(int32_t version, const std::string& body, CXEKForms& forms, int* result)
    {
        Write(kForms, "<?xml version='1.0' encoding='UTF-8'?><Forms>" + body + "</Forms>");
        // The outcome of LoadPart depends on this version: a body that loads at 0x101 can fail at
        // 0x100.
        m_context.SetFormat(version, 16);
        forms.SetContext(&m_context);
        // The context's log keeps entries from earlier cases, so the count taken here marks where
        // the entries of this load begin.
        const int before = m_context.GetDiagLog().GetCount();
        *result = forms.LoadPart();
        return DescribeFrom(before);
    }

    template <class Kind>
    static const Kind& At(const ControlCluster& cluster, size_t index)
    {
        // units must be set and index must lie inside it. The same entry can be asked for as
        // CXEKFormControl or as its exact class, and a wrong kind is reported with its index.
        const auto* control = dynamic_cast<const Kind*>((*cluster.units)[index]);
        EXPECT_NE(control, nullptr) << index;
        return *control;
    }
};

// Caption is a required child of a control, so Control() puts this one first in whatever it
// builds. Its BaseRef 91 is what the test below looks for to see that a caption was bound.
const char kCaption[] = "<Caption><TextObj ID='90' BaseRef='91' Boundary='0 0 5 5'/></Caption>";

std::string Control(const std::string& name, const std::string& attributes, const std::string& children = "")
{
    return "<" + name + " " + attributes + ">" + kCaption + children + "</" + name + ">";
}

// The controls come in a fixed order and the test below reads them by position, so one added in
// the middle shifts the indices and the list of expected kinds.
std::string Everything()
{
    // The first and third items have no ItemValue, which lets the test see the value filled in
    // from the position.
    const std::string items = "<Items ItemHeight='12'><Item ItemText='one'/><Item ItemText='two' ItemValue='II'/>"
                              "<Item ItemText='three'/></Items>";
    const std::string style = "<TextStyle HAlign='Justify' VAlign='Bottom' Font='Serif' Size='9' Color='[R 1 2 3]'/>";
    return Control("Button", "ID='1' Width='20' Height='8' Highlighting='Push'",
                   "<Border Type='None'/><Background><Color Index='2'/></Background>") +
           Control("ImageField",
                   "ID='2' Width='30' Height='30' Binding='f:img' UIBoundary='1 1 28 28' ScaleToFit='true'",
                   "<UIBorder LineWidth='1'/><UIBackground><Image>40</Image></UIBackground>") +
           Control("CheckBox",
                   "ID='3' Width='10' Height='10' Binding='f:agree' UIBoundary='0 0 10 10' Shape='SunkenCircle' "
                   "Mark='Star' AllowNeutral='true' OnValue='yes' OffValue='no' NeutralValue='maybe'") +
           "<RadioGroup ID='4' Width='50' Height='20' Binding='f:choice'>" + kCaption +
           Control("Radio", "ID='41' Width='10' Height='10' UIBoundary='0 0 10 10' Pos='0 0' Value='a'") +
           Control("Radio", "ID='42' Width='10' Height='10' UIBoundary='0 0 10 10' Pos='20 0' Value='b' "
                            "Shape='SolidSquare' Mark='Cross'") +
           "</RadioGroup>" +
           Control("TextField",
                   "ID='5' Width='80' Height='14' Binding='f:name' UIBoundary='1 1 78 12' EchoChar='true' "
                   "ReadOnly='true' NumberOnly='true' MultipleLine='true' Vertical='true' RightToLeft='true' "
                   "LineSpacing='1.5' MaxChars='20'",
                   style) +
           Control("RichTextField",
                   "ID='6' Width='80' Height='40' Binding='f:text' UIBoundary='0 0 80 40' ContentType='html' "
                   "ReadOnly='true' MultipleLine='true'") +
           Control("DropdownList",
                   "ID='7' Width='60' Height='14' Binding='f:pick' UIBoundary='0 0 60 14' ReadOnly='false'",
                   items + "<InputFieldBorder Appearance='Flat'/><InputFieldBackground/>" + style) +
           Control("ListBox",
                   "ID='8' Width='60' Height='50' Binding='f:many' UIBoundary='0 0 60 50' "
                   "MultipleSelection='true'",
                   items);
}

TEST_F(FormsSchemaTest, EveryControlKindBindsIntoTheCluster)
{
    ControlCluster cluster;
    int result = -1;
    EXPECT_EQ(BindControls(0x102, Everything(), cluster, &result), L"");
    ASSERT_EQ(result, 0);
    ASSERT_NE(cluster.units, nullptr);
    // The loop and the typed reads below index up to 7, so the test stops here if the count is
    // wrong.
    ASSERT_EQ(cluster.units->size(), 8u);
    // Expected GetControlType values in cluster order. The value 5 does not occur among them; the
    // two radios hang under their group and are not units of the cluster.
    const int kinds[] = {1, 2, 3, 4, 6, 7, 8, 9};
    for (size_t i = 0; i < 8; ++i) {
        const auto& control = At<CXEKFormControl>(cluster, i);
        EXPECT_EQ(control.GetControlType(), kinds[i]);
        EXPECT_EQ(control.GetParent(), &cluster);
        ASSERT_NE(control.caption.textObj, nullptr);
        EXPECT_EQ(control.caption.textObj->front()->baseRef, 91);
    }

    const auto& button = At<CXEKButton>(cluster, 0);
    EXPECT_EQ(button.highlighting, 0);
    EXPECT_EQ(button.border->type, 0);
    EXPECT_EQ(button.background->color.index, 2);
    // A Color with only an Index leaves the colour value null.
    EXPECT_EQ(button.background->color.value, nullptr);

    const auto& image = At<CXEKImageField>(cluster, 1);
    EXPECT_EQ(image.binding, L"f:img");
    // UIBoundary gives x, y, width and height, while the box stores edges: 1 + 28 is 29.
    EXPECT_DOUBLE_EQ(image.uiBoundary.right, 29.0);
    EXPECT_TRUE(image.scaleToFit);
    // Not given in the XML, so it stays false.
    EXPECT_FALSE(image.anisotropic);
    EXPECT_DOUBLE_EQ(image.uiBorder->lineWidth, 1.0);
    EXPECT_EQ(image.uiBackground->image, 40);

    const auto& check = At<CXEKCheckBox>(cluster, 2);
    EXPECT_EQ(check.shape, 2);
    EXPECT_EQ(check.mark, 2);
    EXPECT_TRUE(check.allowNeutral);
    EXPECT_EQ(check.onValue, L"yes");
    EXPECT_EQ(check.offValue, L"no");
    EXPECT_EQ(check.neutralValue, L"maybe");

    const auto& group = At<CXEKRadioGroup>(cluster, 3);
    EXPECT_EQ(group.binding, L"f:choice");
    ASSERT_EQ(group.radio->size(), 2u);
    // The second radio is the one to look at closely, as it sets Shape and Mark, which the first
    // leaves out.
    const CXEKRadio& second = *(*group.radio)[1];
    EXPECT_EQ(second.GetParent(), &group);
    EXPECT_EQ(second.id, 42);
    EXPECT_EQ(second.value, L"b");
    EXPECT_DOUBLE_EQ(second.pos.x, 20.0);
    EXPECT_EQ(second.shape, 1);
    EXPECT_EQ(second.mark, 1);
    EXPECT_EQ(group.radio->front()->value, L"a");

    const auto& field = At<CXEKTextField>(cluster, 4);
    EXPECT_TRUE(field.echoChar && field.readOnly && field.numberOnly && field.multipleLine && field.vertical &&
                field.rightToLeft);
    EXPECT_DOUBLE_EQ(field.lineSpacing, 1.5);
    EXPECT_EQ(field.maxChars, 20);
    ASSERT_NE(field.textStyle, nullptr);
    EXPECT_EQ(field.textStyle->hAlign, 3);
    EXPECT_EQ(field.textStyle->vAlign, 2);
    EXPECT_EQ(field.textStyle->font, L"Serif");
    EXPECT_FLOAT_EQ(field.textStyle->size, 9.0f);
    // 1, 2 and 3 become the low three bytes, under a full alpha of FF.
    EXPECT_EQ(field.textStyle->color.GetColorWord(), 0xFF010203u);

    const auto& rich = At<CXEKRichTextField>(cluster, 5);
    EXPECT_EQ(rich.contentType, 0); // every word means XHTML
    EXPECT_TRUE(rich.readOnly && rich.multipleLine);

    // Items without a value get their position once the list is checked.
    const auto& dropdown = At<CXEKDropdownList>(cluster, 6);
    EXPECT_FALSE(dropdown.readOnly);
    ASSERT_NE(dropdown.items, nullptr);
    EXPECT_DOUBLE_EQ(dropdown.items->itemHeight, 12.0);
    ASSERT_EQ(dropdown.items->item->size(), 3u);
    // Positions count from 1, and a given value is left alone: the second item stays II instead of
    // becoming 2.
    const wchar_t* values[] = {L"1", L"II", L"3"};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ((*dropdown.items->item)[i]->itemValue, values[i]);
    EXPECT_EQ(dropdown.inputFieldBorder->appearance, 2);
    ASSERT_NE(dropdown.inputFieldBackground, nullptr);
    ASSERT_NE(dropdown.textStyle, nullptr);

    const auto& list = At<CXEKListBox>(cluster, 7);
    EXPECT_TRUE(list.multipleSelection);
    // The list box was written without a TextStyle, and the empty log above shows that this is
    // allowed.
    EXPECT_EQ(list.textStyle, nullptr);
}

TEST_F(FormsSchemaTest, ControlChecks)
{
    const std::string items = "<Items ItemHeight='1'><Item ItemText='a'/></Items>";
    // The limits differ by attribute. An ItemHeight of 0 passes and -1 is reported, as 1167 for a
    // list box and 1166 for a dropdown list, while a Width of 0 is already reported.
    const struct {
        std::string control;
        // Expected log text, empty when the case should raise nothing. An entry has two numbers, a
        // name that may be empty, and a path after the @.
        const wchar_t* log;
        // How many controls end up in the cluster. A failed value check, such as a zero Width,
        // keeps the control, while a missing required attribute or child drops it.
        size_t kept;
    } cases[] = {
        // A control that fails a check is logged and kept.
        {Control("Button", "ID='1' Width='0' Height='5'"), L"2:1165:@", 1},
        {Control("Button", "ID='1' Width='4' Height='-1'"), L"2:1165:@", 1},
        // Only a button and a radio may go without a Binding.
        {Control("TextField", "ID='1' Width='4' Height='4' Binding='' UIBoundary='0 0 1 1'"),
         L"2:1164:@", 1},
        {Control("TextField", "ID='1' Width='4' Height='4' UIBoundary='0 0 1 1'"),
         L"2:1009:Binding@/Controls/TextField", 0},
        {Control("ListBox", "ID='1' Width='4' Height='4' Binding='b' UIBoundary='0 0 1 1'",
                 "<Items ItemHeight='-1'><Item ItemText='a'/></Items>"),
         L"2:1167:@", 1},
        {Control("DropdownList", "ID='1' Width='4' Height='4' Binding='b' UIBoundary='0 0 1 1'",
                 "<Items ItemHeight='-1'><Item ItemText='a'/></Items>"),
         L"2:1166:@", 1},
        {Control("ListBox", "ID='1' Width='4' Height='4' Binding='b' UIBoundary='0 0 1 1'",
                 "<Items ItemHeight='0'><Item ItemText='a'/></Items>"),
         L"", 1},
        {Control("ListBox", "ID='1' Width='4' Height='4' Binding='b' UIBoundary='0 0 1 1'"),
         L"2:1010:Items@/Controls/ListBox", 0},
        {Control("RadioGroup", "ID='1' Width='4' Height='4' Binding='b'"), L"2:1010:Radio@/Controls/RadioGroup", 0},
        // A repeated unit ID is reported and both controls stay.
        {Control("Button", "ID='7' Width='4' Height='4'") + Control("Button", "ID='7' Width='4' Height='4'"),
         L"2:1171:@", 2},
        // Two radios of a group may share an ID: radios stay out of the table.
        {"<RadioGroup ID='100' Width='4' Height='4' Binding='b'>" + std::string(kCaption) +
             Control("Radio", "ID='2' Width='1' Height='1' UIBoundary='0 0 1 1' Pos='0 0' Value='x'") +
             Control("Radio", "ID='2' Width='1' Height='1' UIBoundary='0 0 1 1' Pos='0 0' Value='y'") + "</RadioGroup>",
         L"", 1},
    };
    // The cases share one document, so its table of unit IDs: each case
    // uses IDs of its own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        // A new cluster for each case stops the number of kept controls from adding up over the
        // cases.
        ControlCluster cluster;
        int result = -1;
        EXPECT_EQ(BindControls(0x102, c.control, cluster, &result), c.log);
        // A dropped control does not fail the part, so the result is 0 in all the cases.
        EXPECT_EQ(result, 0);
        EXPECT_EQ(cluster.units != nullptr ? cluster.units->size() : 0, c.kept);
    }
}

// A word outside the shape list gives a check box and a radio different
// shapes, as each converter keeps its own default.
TEST_F(FormsSchemaTest, UnknownShapeWordsTakeEachKindsDefault)
{
    ControlCluster cluster;
    int result = -1;
    const std::string body =
        Control("CheckBox",
                "ID='1' Width='4' Height='4' Binding='b' UIBoundary='0 0 1 1' Shape='Hexagon' Mark='Tick'") +
        "<RadioGroup ID='2' Width='4' Height='4' Binding='b'>" + kCaption +
        Control("Radio", "ID='3' Width='1' Height='1' UIBoundary='0 0 1 1' Pos='0 0' Value='x' Shape='Hexagon' "
                         "Mark='Tick'") +
        "</RadioGroup>";
    // The log stays empty: a shape word outside the list is not reported, so only the stored
    // number shows the fallback.
    EXPECT_EQ(BindControls(0x102, body, cluster, &result), L"");
    const auto& check = At<CXEKCheckBox>(cluster, 0);
    const CXEKRadio& radio = *At<CXEKRadioGroup>(cluster, 1).radio->front();
    EXPECT_EQ(check.shape, 1);
    EXPECT_EQ(radio.shape, 0);
    // The word Tick also ends as different numbers: 0 in the check box and 3 in the radio.
    EXPECT_EQ(check.mark, 0);
    EXPECT_EQ(radio.mark, 3);
}

// Two forms and one style. The first form has both data files and an inline schema, the second has
// only the default data, and the style carries the five children that a ControlStyle needs.
const char kFormsBody[] =
    "<Form ID='1' Name='order'><DataSchema><xs:schema><xs:element name='a'/></xs:schema></DataSchema>"
    "<DefaultFormData>order_DefaultData.xml</DefaultFormData><FormData>order_Data.xml</FormData></Form>"
    "<Form ID='2' Name='survey'><DefaultFormData>survey_DefaultData.xml</DefaultFormData></Form>"
    "<ControlStyle Name='plain'><Border LineWidth='1'><Left Type='Dash'/></Border><Background><Color "
    "Value='[R 9 9 9]'/></Background><UIBorder/><UIBackground><Shading>5</Shading></UIBackground>"
    "<TextStyle Font='Sans' Size='11'/></ControlStyle>";

TEST_F(FormsSchemaTest, FormsPartLoadsFormsAndStyles)
{
    for (const wchar_t* part : {L"/Doc_0/order_DefaultData.xml", L"/Doc_0/order_Data.xml",
                                L"/Doc_0/survey_DefaultData.xml"})
        Write(part, "<?xml version='1.0'?><data/>");
    CXEKForms forms(nullptr, kForms);
    int result = -1;
    // The style's Shading names no resource here: it is kept, but not by
    // name.
    EXPECT_EQ(LoadForms(0x102, kFormsBody, forms, &result), L"2:1151:plain@");
    ASSERT_EQ(result, 0);
    ASSERT_EQ(forms.GetFormCount(), 2);
    const CXEKForm& order = *forms.form->front();
    EXPECT_EQ(order.GetParent(), &forms);
    EXPECT_EQ(order.id, 1);
    // Data part paths are resolved against the Forms part's folder.
    EXPECT_EQ(order.defaultFormData.GetPath(), L"/Doc_0/order_DefaultData.xml");
    EXPECT_EQ(order.formData.GetPath(), L"/Doc_0/order_Data.xml");
    // The schema is written inline and its content is not read, so no path results even though the
    // element is present.
    EXPECT_TRUE(order.dataSchema.GetPath().IsEmpty());
    EXPECT_TRUE((*forms.form)[1]->formData.GetPath().IsEmpty());
    EXPECT_EQ(forms.FindFormByName(L"survey"), (*forms.form)[1]);
    // The lookup is exact in case, and an empty name finds no form.
    EXPECT_EQ(forms.FindFormByName(L"Survey"), nullptr);
    EXPECT_EQ(forms.FindFormByName(L""), nullptr);

    ASSERT_EQ(forms.GetControlStyleCount(), 1);
    const CXEKControlStyle& style = *forms.controlStyle->front();
    // The lookup gives null while the count above is 1, so the style's fields have to be reached
    // through the list, as done here with front().
    EXPECT_EQ(forms.FindControlStyle(L"plain"), nullptr);
    EXPECT_EQ(style.border->GetParent(), &style);
    EXPECT_EQ(style.border->left->type, 2);
    // 9 in each channel gives 09 09 09 under an alpha of FF.
    EXPECT_EQ(style.background->color.value->GetColorWord(), 0xFF090909u);
    EXPECT_EQ(style.uiBackground->shading, 5);
    EXPECT_EQ(style.textStyle->font, L"Sans");
    // Loaded once: a second call keeps what the first read.
    EXPECT_EQ(forms.LoadPart(), 0);
    // Still 2 and not 4: the second call did not append the same forms again.
    EXPECT_EQ(forms.GetFormCount(), 2);
}

TEST_F(FormsSchemaTest, FormsPartFaults)
{
    // The rows wrap this in std::string where a join begins, because + on two plain character
    // arrays does not compile.
    const char kDefault[] = "<DefaultFormData>d.xml</DefaultFormData>";
    // In the row without DefaultFormData one fault climbs: the form is dropped, the Forms root
    // then lacks its required Form, and the part fails with 3:1001. Where another form survives,
    // as in the row with the empty Name, the load still succeeds.
    const struct {
        std::string body;
        // The last two rows hold the same body: version 0x100 refuses it and 0x101 loads it.
        int32_t version;
        // When one element raises several entries in a row, the path stands on the last of them,
        // as for the empty ControlStyle with its five missing children.
        const wchar_t* log;
        int forms;
        int styles;
    } cases[] = {
        // What a data schema holds is not read; stray text in it is reported.
        {"<Form ID='1' Name='a'><DataSchema>text<x/></DataSchema>" + std::string(kDefault) + "</Form>", 0x102,
         L"2:1004:@/Forms/Form/DataSchema", 1, 0},
        {"<Form ID='1' Name='a'>" + std::string(kDefault) + "</Form><ControlStyle Name='s'/>", 0x102,
         L"2:1010:Border@; 2:1010:Background@; 2:1010:UIBorder@; 2:1010:UIBackground@; "
         "2:1010:TextStyle@/Forms/ControlStyle",
         1, 0},
        {"<Form ID='1' Name=''>" + std::string(kDefault) + "</Form><Form ID='2' Name='b'>" + kDefault + "</Form>",
         0x102, L"2:1141:@; 2:1023:Form@/Forms/Form", 1, 0},
        // A Name with a separator is read and kept; only a save refuses it.
        {"<Form ID='1' Name='a/b'>" + std::string(kDefault) + "</Form><Form ID='2' Name='b'>" + kDefault + "</Form>",
         0x102, L"", 2, 0},
        {"<Form ID='1' Name='a'>" + std::string(kDefault) + "</Form><Form ID='2' Name='a'>" + kDefault + "</Form>",
         0x102, L"2:1146:@", 2, 0},
        {"<Form ID='1' Name='a'/>", 0x102, L"2:1010:DefaultFormData@/Forms/Form; 2:1010:Form@; 3:1001:@", 0, 0},
        {"<Form ID='1' Name='a'>" + std::string(kDefault) + "</Form>", 0x100, L"3:1021:@; 3:1001:@", 0, 0},
        {"<Form ID='1' Name='a'>" + std::string(kDefault) + "</Form>", 0x101, L"", 1, 0},
    };
    // kDefault names d.xml, which resolves to this path beside the Forms part, so one file written
    // beforehand serves all the cases.
    Write(L"/Doc_0/d.xml", "<?xml version='1.0'?><d/>");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        CXEKForms forms(nullptr, kForms);
        int result = -1;
        EXPECT_EQ(LoadForms(c.version, c.body, forms, &result), c.log);
        // No case expects a loaded part without forms, so success and a form count above 0 must
        // agree.
        EXPECT_EQ(result == 0, c.forms > 0);
        EXPECT_EQ(forms.GetFormCount(), c.forms);
        EXPECT_EQ(forms.GetControlStyleCount(), c.styles);
    }
    CXEKForms unnamed(nullptr, L"");
    unnamed.SetContext(&m_context);
    // The context still has version 0x101 from the last case, which loads, so it is the empty path
    // that makes LoadPart return this code in place of 0.
    EXPECT_EQ(unnamed.LoadPart(), 20620085);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
