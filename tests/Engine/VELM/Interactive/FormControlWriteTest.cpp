/*
 * Checks the XML that form controls write, mostly by comparing whole strings byte for byte.
 * Controls are bound from generated resources, their captions are resolved, and the Controls
 * cluster is cut out of the written part; many tests then bind that text again and expect the same
 * bytes a second time. Other tests build controls by hand to reach values that the writer must
 * refuse, or let the XML writer fail at one call after another. The value left in loadCheck
 * decides whether a bad control is refused or written as it is.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Interactive/FormControl.h"
#include "Engine/VELM/Interactive/FormControlWrite.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "support/velm/VelmControlsPart.h"
#include "support/velm/VelmFailingXmlWriter.h"
#include "support/velm/VelmResRoundTrip.h"
#include "support/velm/VelmXmlOut.h"

namespace ORVIA_UNITY_ID {

namespace {

namespace W = XEKFormControlWrite;
namespace R = XEKControlRecordsWrite;

// Finds the first cluster of form controls. Null stands both for a part without clusters and for
// one that has no controls.
const CXEKResourceCluster* ControlsOf(const CXEKResourcePart& part)
{
    if (part.cluster != nullptr)
        for (const CXEKResourceCluster* cluster : *part.cluster)
            if (cluster->GetKind() == kXEKKindFormControl)
                return cluster;
    return nullptr;
}

// Collects the controls in cluster order without taking ownership, so the part must outlive the
// result. A node that is not a control would become a null entry and not be skipped, which keeps
// positions and the count equal to those of the cluster.
std::vector<CXEKFormControl*> Controls(const CXEKResourcePart& part)
{
    std::vector<CXEKFormControl*> out;
    if (const CXEKResourceCluster* cluster = ControlsOf(part); cluster != nullptr && cluster->items != nullptr)
        for (CXEKNode* node : *cluster->items)
            out.push_back(dynamic_cast<CXEKFormControl*>(node));
    return out;
}

// Caption objects find their Text units, as a page object placing the
// control has them do before the control is written.
void ResolveCaptions(CXEKResourcePart& part)
{
    // The radios of a group are not in the cluster themselves, so each group is widened to itself
    // plus its radios. Without that their caption objects would stay unresolved.
    for (CXEKFormControl* control : Controls(part)) {
        std::vector<CXEKFormControl*> all{control};
        if (auto* group = dynamic_cast<CXEKRadioGroup*>(control); group != nullptr && group->radio != nullptr)
            all.insert(all.end(), group->radio->begin(), group->radio->end());
        for (CXEKFormControl* each : all)
            if (each->caption.textObj != nullptr)
                for (CXEKPageObject* object : *each->caption.textObj)
                    object->ResolveBaseRef(&part, 0);
    }
}

// Treats a missing list like an empty one, so a caption that lost its list compares equal to one
// that never had objects.
size_t CaptionCount(const CXEKFormControl& control)
{
    return control.caption.textObj != nullptr ? control.caption.textObj->size() : 0;
}

// Cuts out the first stretch from the opening text to the closing text, both included: from
// "x<A>1</A>y" with <A> and </A> it gives "<A>1</A>". When either is missing the result is empty.
std::string Between(const std::string& text, const std::string& open, const std::string& close)
{
    const size_t begin = text.find(open);
    // The closing text is looked for only after the opening one, so an earlier match cannot end
    // the stretch too soon.
    const size_t end = text.find(close, begin == std::string::npos ? 0 : begin);
    if (begin == std::string::npos || end == std::string::npos)
        return "";
    return text.substr(begin, end + close.size() - begin);
}

class FormControlWriteTest : public VelmResRoundTripTest {
protected:
    // The part bound from the resources and the controls, its captions
    // resolved.
    std::unique_ptr<CXEKResourcePart> Load(const std::string& controls, int32_t version = 0x102,
                                           const wchar_t* path = L"/Doc_0/Res.xml")
    {
        auto part = LoadPart(VelmResPartXml(VelmControlsResources() + controls), version, 16, nullptr, path);
        // Has to come before any write, because the caption objects need their Text units by then.
        ResolveCaptions(*part);
        return part;
    }

    // Returns the cluster alone, so that differences in the other resources do not disturb a
    // comparison. The profile is fixed at 16, and the result is empty when no controls were
    // written.
    std::string WrittenControls(CXEKResourcePart& part, int32_t version = 0x102)
    {
        return Between(Written(part, 16, version), "<Controls>", "</Controls>");
    }
};

// Each kind with every attribute and child it writes, and again with what
// it leaves out; the written XML binds again to the same bytes.
TEST_F(FormControlWriteTest, EachKindWritesItsElementAndBindsBackToTheSameBytes)
{
    // Most kinds have one row with their attributes set and one that gives default values, which
    // shows where the writer leaves something out. A reference that finds nothing also disappears:
    // Image 77 and a bare colour Index leave an empty Background.
    const struct {
        const char* what;
        // Words may be spelled loosely here: push and star are read, and come back as Push and
        // Star. Numbers, references and escapes such as &amp; are given in valid form.
        const char* in;
        // The exact bytes expected. What counts as a default depends on the kind: a check box
        // leaves out SolidSquare and Check, a radio SolidCircle and Circle. A drop-down list
        // writes ReadOnly when it is false, a text field when it is true. LineSpacing 1.00005 is
        // close enough to 1 to be dropped, and MaxChars is written at 0 but not at -1. A border
        // names its LineWidth and Color even when the input gave neither.
        const char* out;
        // What binding the written element again logs; it binds all the
        // same (a text style without font keeps its other settings).
        const char* log = "";
    } cases[] = {
        {"button, all written",
         "<Button ID='1' Name='b' Width='20.5' Height='8' Disabled='true' StyleName='s' PromptText='p &amp; q' "
         "Highlighting='push'><Caption><TextObj ID='90' BaseRef='5'/></Caption>"
         "<Border Appearance='Sunken' LineWidth='1.5' Color='[R 1 2 3]' Type='Dash'><Top LineWidth='0' "
         "Color='[R 0 0 0]'/><Right LineWidth='2' Color='[AR 9 8 7 6]' Type='None'/></Border>"
         "<Background><Color Value='[AR 128 1 2 3]'/><Image>8</Image><Shading>9</Shading></Background></Button>",
         "<Button ID=\"1\" Name=\"b\" Width=\"20.5\" Height=\"8\" Disabled=\"true\" StyleName=\"s\" "
         "PromptText=\"p &amp; q\" Highlighting=\"Push\"><Caption><TextObj ID=\"90\" BaseRef=\"5\"/></Caption>"
         "<Border Appearance=\"Sunken\" LineWidth=\"1.5\" Color=\"[R 1 2 3]\" Type=\"Dash\"><Top LineWidth=\"0\" "
         "Color=\"[R 0 0 0]\"/><Right LineWidth=\"2\" Color=\"[AR 9 8 7 6]\" Type=\"None\"/></Border>"
         "<Background><Color Value=\"[AR 128 1 2 3]\"/><Image>8</Image><Shading>9</Shading></Background></Button>"},
        {"button, defaults left out; an unknown word reads as Inverted",
         "<Button ID='2' Width='20' Height='8' Disabled='false' Highlighting='Sideways'><Caption/>"
         "<Border Appearance='Raised' Type='Solid'/><Background><Color Index='2'/><Image>77</Image></Background>"
         "</Button>",
         "<Button ID=\"2\" Width=\"20\" Height=\"8\"><Caption/><Border LineWidth=\"0\" Color=\"[R 0 0 0]\"/>"
         "<Background/></Button>"},
        {"image field",
         "<ImageField ID='3' Width='30' Height='20' Binding='f:img' UIBoundary='1 2 10 5' ScaleToFit='true' "
         "Anisotropic='true'><Caption/><UIBorder Appearance='Flat' LineWidth='2' Color='[R 0 0 0]'/>"
         "<UIBackground><Shading>9</Shading></UIBackground></ImageField>",
         "<ImageField ID=\"3\" Width=\"30\" Height=\"20\" Binding=\"f:img\" UIBoundary=\"1 2 10 5\" "
         "ScaleToFit=\"true\" Anisotropic=\"true\"><Caption/><UIBorder Appearance=\"Flat\" LineWidth=\"2\" "
         "Color=\"[R 0 0 0]\"/><UIBackground><Shading>9</Shading></UIBackground></ImageField>"},
        {"image field, defaults",
         "<ImageField ID='3' Width='30' Height='20' Binding='f:img' UIBoundary='0 0 30 20' ScaleToFit='false'>"
         "<Caption/></ImageField>",
         "<ImageField ID=\"3\" Width=\"30\" Height=\"20\" Binding=\"f:img\" UIBoundary=\"0 0 30 20\"><Caption/>"
         "</ImageField>"},
        {"check box",
         "<CheckBox ID='4' Width='10' Height='10' Binding='f:ok' UIBoundary='0 0 10 10' Shape='SunkenCircle' "
         "Mark='star' AllowNeutral='true' OnValue='Yes' OffValue='False' NeutralValue='Neutral'><Caption/>"
         "</CheckBox>",
         "<CheckBox ID=\"4\" Width=\"10\" Height=\"10\" Binding=\"f:ok\" UIBoundary=\"0 0 10 10\" "
         "Shape=\"SunkenCircle\" Mark=\"Star\" AllowNeutral=\"true\" OnValue=\"Yes\"><Caption/></CheckBox>"},
        {"check box, defaults",
         "<CheckBox ID='4' Width='10' Height='10' Binding='f:ok' UIBoundary='0 0 10 10' Shape='SolidSquare' "
         "Mark='Check' OnValue='True' OffValue='' NeutralValue='Maybe'><Caption/></CheckBox>",
         "<CheckBox ID=\"4\" Width=\"10\" Height=\"10\" Binding=\"f:ok\" UIBoundary=\"0 0 10 10\" "
         "NeutralValue=\"Maybe\"><Caption/></CheckBox>"},
        {"radio group and its radios",
         "<RadioGroup ID='10' Width='50' Height='20' Binding='f:choice'><Caption/>"
         "<Radio ID='11' Width='10' Height='10' UIBoundary='0 0 10 10' Pos='1 2' Value='a' Shape='SolidSquare' "
         "Mark='Check'><Caption><TextObj ID='91' BaseRef='5'/></Caption></Radio>"
         "<Radio ID='12' Width='10' Height='10' UIBoundary='0 0 10 10' Pos='3.5 4' Value='b' Shape='SolidCircle' "
         "Mark='Circle'><Caption/><UIBackground><Color Value='[R 9 9 9]'/></UIBackground></Radio></RadioGroup>",
         "<RadioGroup ID=\"10\" Width=\"50\" Height=\"20\" Binding=\"f:choice\"><Caption/>"
         "<Radio ID=\"11\" Width=\"10\" Height=\"10\" UIBoundary=\"0 0 10 10\" Pos=\"1 2\" Value=\"a\" "
         "Shape=\"SolidSquare\" Mark=\"Check\"><Caption><TextObj ID=\"91\" BaseRef=\"5\"/></Caption></Radio>"
         "<Radio ID=\"12\" Width=\"10\" Height=\"10\" UIBoundary=\"0 0 10 10\" Pos=\"3.5 4\" Value=\"b\"><Caption/>"
         "<UIBackground><Color Value=\"[R 9 9 9]\"/></UIBackground></Radio></RadioGroup>"},
        {"text field",
         "<TextField ID='20' Width='80' Height='12' Binding='f:name' UIBoundary='0 0 80 12' EchoChar='true' "
         "ReadOnly='true' NumberOnly='true' MultipleLine='true' Vertical='true' RightToLeft='true' LineSpacing='1.5' "
         "MaxChars='0'><Caption/><UIBorder LineWidth='1' Color='[R 1 1 1]'/><TextStyle HAlign='Justify' "
         "VAlign='Bottom' Font='Sans' Size='12' Color='[R 1 1 1]'/></TextField>",
         "<TextField ID=\"20\" Width=\"80\" Height=\"12\" Binding=\"f:name\" UIBoundary=\"0 0 80 12\" "
         "EchoChar=\"true\" ReadOnly=\"true\" NumberOnly=\"true\" MultipleLine=\"true\" Vertical=\"true\" "
         "RightToLeft=\"true\" LineSpacing=\"1.5\" MaxChars=\"0\"><Caption/><UIBorder LineWidth=\"1\" "
         "Color=\"[R 1 1 1]\"/><TextStyle HAlign=\"Justify\" VAlign=\"Bottom\" Font=\"Sans\" Size=\"12\" "
         "Color=\"[R 1 1 1]\"/></TextField>"},
        {"text field, defaults; a style without font",
         "<TextField ID='20' Width='80' Height='12' Binding='f:name' UIBoundary='0 0 80 12' LineSpacing='1.00005' "
         "MaxChars='-1'><Caption/><TextStyle HAlign='Left' VAlign='Middle' Font='' Size='10'/></TextField>",
         "<TextField ID=\"20\" Width=\"80\" Height=\"12\" Binding=\"f:name\" UIBoundary=\"0 0 80 12\"><Caption/>"
         "<TextStyle Size=\"10\" Color=\"[R 0 0 0]\"/></TextField>",
         "2:1009:Font@/Res/Controls/TextField/TextStyle"},
        {"rich text field",
         "<RichTextField ID='30' Width='80' Height='40' Binding='f:bio' UIBoundary='0 0 80 40' ContentType='XHTML' "
         "ReadOnly='true' MultipleLine='true'><Caption/></RichTextField>",
         "<RichTextField ID=\"30\" Width=\"80\" Height=\"40\" Binding=\"f:bio\" UIBoundary=\"0 0 80 40\" "
         "ReadOnly=\"true\" MultipleLine=\"true\"><Caption/></RichTextField>"},
        {"drop-down list; an item without value takes its position",
         "<DropdownList ID='40' Width='60' Height='12' Binding='f:pick' UIBoundary='0 0 60 12' ReadOnly='false'>"
         "<Caption/><Items ItemHeight='12.25'><Item ItemText='One' ItemValue='1st'/><Item ItemText='Two'/></Items>"
         "<InputFieldBorder LineWidth='1' Color='[R 5 5 5]'/><InputFieldBackground><Image>8</Image>"
         "</InputFieldBackground><TextStyle Font='Serif' Size='8'/></DropdownList>",
         "<DropdownList ID=\"40\" Width=\"60\" Height=\"12\" Binding=\"f:pick\" UIBoundary=\"0 0 60 12\" "
         "ReadOnly=\"false\"><Caption/><Items ItemHeight=\"12.25\"><Item ItemText=\"One\" ItemValue=\"1st\"/>"
         "<Item ItemText=\"Two\" ItemValue=\"2\"/></Items><InputFieldBorder LineWidth=\"1\" Color=\"[R 5 5 5]\"/>"
         "<InputFieldBackground><Image>8</Image></InputFieldBackground><TextStyle Font=\"Serif\" Size=\"8\" "
         "Color=\"[R 0 0 0]\"/></DropdownList>"},
        {"drop-down list, read-only",
         "<DropdownList ID='40' Width='60' Height='12' Binding='f:pick' UIBoundary='0 0 60 12' ReadOnly='true'>"
         "<Caption/><Items ItemHeight='0'><Item ItemText=''/></Items></DropdownList>",
         "<DropdownList ID=\"40\" Width=\"60\" Height=\"12\" Binding=\"f:pick\" UIBoundary=\"0 0 60 12\"><Caption/>"
         "<Items ItemHeight=\"0\"><Item ItemText=\"\" ItemValue=\"1\"/></Items></DropdownList>"},
        {"list box",
         "<ListBox ID='50' Width='60' Height='40' Binding='f:many' UIBoundary='0 0 60 40' MultipleSelection='true'>"
         "<Caption/><Items ItemHeight='10'><Item ItemText='A' ItemValue='a'/></Items></ListBox>",
         "<ListBox ID=\"50\" Width=\"60\" Height=\"40\" Binding=\"f:many\" UIBoundary=\"0 0 60 40\" "
         "MultipleSelection=\"true\"><Caption/><Items ItemHeight=\"10\"><Item ItemText=\"A\" ItemValue=\"a\"/>"
         "</Items></ListBox>"},
        {"list box, single selection",
         "<ListBox ID='50' Width='60' Height='40' Binding='f:many' UIBoundary='0 0 60 40' MultipleSelection='false'>"
         "<Caption/><Items ItemHeight='10'><Item ItemText='A' ItemValue='a'/></Items></ListBox>",
         "<ListBox ID=\"50\" Width=\"60\" Height=\"40\" Binding=\"f:many\" UIBoundary=\"0 0 60 40\"><Caption/>"
         "<Items ItemHeight=\"10\"><Item ItemText=\"A\" ItemValue=\"a\"/></Items></ListBox>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row gets a fresh part, so IDs used by several rows cannot collide.
        auto part = Load(std::string("<Controls>") + c.in + "</Controls>");
        const std::string first = WrittenControls(*part);
        EXPECT_EQ(first, std::string("<Controls>") + c.out + "</Controls>");
        std::wstring log;
        // The written text is bound together with the same resources, since its captions, images
        // and shadings refer to them by ID. A second path keeps this part apart from the first.
        auto again = LoadPart(VelmResPartXml(VelmControlsResources() + first), 0x102, 16, &log, L"/Doc_0/Res2.xml");
        ResolveCaptions(*again);
        // Compared with the first output and not with the input: the input may hold defaults and
        // loose spellings, but once written the text must not change again.
        EXPECT_EQ(WrittenControls(*again), first);
        // A row without an expected entry makes no statement about the log, so an unexpected entry
        // would not fail it.
        if (*c.log != 0) {
            // Widens the expected text one character at a time, which works because these entries
            // are plain ASCII.
            EXPECT_NE(log.find(std::wstring(c.log, c.log + std::char_traits<char>::length(c.log))), std::wstring::npos)
                << std::string(log.begin(), log.end());
        }
    }
}

// The failures a write reports, before or while it writes the element.
TEST_F(FormControlWriteTest, InvalidControlsAndRecordsFailTheWrite)
{
    // Gives a control a valid size, ID and binding, so that the defect added by a row is the one
    // reported. It returns the base type, which is why rows that need a kind's own fields cast the
    // result back.
    auto sized = [](CXEKFormControl* control) {
        control->id = 7;
        control->width = 10;
        control->height = 10;
        control->binding = L"f:x";
        return control;
    };
    // Attaches an items record with the given height and number of blank items. A count of 0 gives
    // a list that exists but is empty, which is a different state from having no record.
    auto items = [](CXEKListControl* list, double height, int count) {
        list->items = new CXEKListItems();
        list->items->itemHeight = height;
        list->items->item = new std::vector<CXEKListItem*>();
        for (int i = 0; i < count; ++i)
            list->items->item->push_back(new CXEKListItem());
        return list;
    };
    // A row holds a function and not a control, so each control is made only when its row runs and
    // has exactly one owner. The functions refer to the two helpers above, which live until the
    // test ends.
    const struct {
        const char* what;
        std::function<CXEKFormControl*()> make;
        // A code may cover more than its name says: kListBoxWithoutItems also answers a height of
        // -1 in a list that does have an item.
        int result;
    } cases[] = {
        {"width 0", [&] { auto* c = sized(new CXEKButton()); c->width = 0; return c; }, W::kBadSize},
        {"height below 0", [&] { auto* c = sized(new CXEKButton()); c->height = -1; return c; }, W::kBadSize},
        {"no binding", [&] { auto* c = sized(new CXEKTextField()); c->binding = L""; return c; }, W::kNoBinding},
        {"group without radios", [&] { return sized(new CXEKRadioGroup()); }, W::kRadioGroupWithoutRadio},
        {"radio without value", [&] { return sized(new CXEKRadio()); }, W::kRadioWithoutValue},
        {"drop-down without items", [&] { return sized(new CXEKDropdownList()); }, W::kDropdownWithoutItems},
        {"drop-down with an empty list", [&] { return items(static_cast<CXEKListControl*>(sized(new CXEKDropdownList())), 1, 0); },
         W::kDropdownWithoutItems},
        {"list box with ItemHeight -1", [&] { return items(static_cast<CXEKListControl*>(sized(new CXEKListBox())), -1, 1); },
         W::kListBoxWithoutItems},
        {"border appearance 3",
         [&] {
             auto* c = sized(new CXEKButton());
             c->border = new CXEKTextAppearance();
             // The rest of the border keeps its defaults, so the appearance is the one thing that
             // can be refused.
             c->border->appearance = 3;
             return c;
         },
         R::kBadAppearance},
        {"border type 5",
         [&] {
             auto* c = sized(new CXEKButton());
             c->border = new CXEKTextAppearance();
             c->border->type = 5;
             return c;
         },
         R::kBadType},
        {"side type -1",
         [&] {
             auto* c = static_cast<CXEKFieldControl*>(sized(new CXEKImageField()));
             c->uiBorder = new CXEKTextAppearance();
             // A side is checked separately from the border around it. The border's own type is
             // left at its default, so the answer is kBadSideType and not kBadType.
             c->uiBorder->left = new XEKBorderSide();
             c->uiBorder->left->type = -1;
             return c;
         },
         R::kBadSideType},
        {"HAlign 4",
         [&] {
             auto* c = static_cast<CXEKTextField*>(sized(new CXEKTextField()));
             c->textStyle = new CXEKControlTextStyle();
             c->textStyle->hAlign = 4;
             return c;
         },
         R::kBadHAlign},
        {"VAlign 3",
         [&] {
             auto* c = static_cast<CXEKTextField*>(sized(new CXEKTextField()));
             c->textStyle = new CXEKControlTextStyle();
             // The two alignments are checked one by one with a code each, so the horizontal one
             // keeps its default here.
             c->textStyle->vAlign = 3;
             return c;
         },
         R::kBadVAlign},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows leave loadCheck alone, and so WriteContent applies its checks. With a value in
        // it, the same kinds of faults are written out, as the test of kept controls shows.
        std::unique_ptr<CXEKFormControl> control(c.make());
        // Receives what the callback returned. The text written up to the failure is not looked
        // at.
        int result = 0;
        VelmWrittenXml(L"X", [&](CXMLWriter* writer) { return control->EnsureElement()->WriteContent(writer, 16, 0x102); },
                       &result);
        EXPECT_EQ(result, c.result);
    }
    CXEKButton button;
    EXPECT_EQ(button.EnsureElement()->WriteContent(nullptr, 16, 0x102), EngineResult::kInvalidArgument);
    CXEKTextAppearance border;
    int result = 0;
    // The first three calls are checked inside the callback, since just one result can leave it;
    // the last call's result is returned and checked outside. The writer is valid here, so each
    // refusal comes from the null name or the null record.
    VelmWrittenXml(L"X", [&](CXMLWriter* writer) {
        EXPECT_EQ(XEKWriteControlBorder(nullptr, &border, writer), EngineResult::kInvalidArgument);
        EXPECT_EQ(XEKWriteBorderSide(L"Top", nullptr, writer), EngineResult::kInvalidArgument);
        EXPECT_EQ(XEKWriteControlBackground(L"Background", nullptr, writer), EngineResult::kInvalidArgument);
        return XEKWriteControlTextStyle(L"TextStyle", nullptr, writer);
    }, &result);
    EXPECT_EQ(result, EngineResult::kInvalidArgument);
    // The reverse case: name and border are good and only the writer is null.
    EXPECT_EQ(XEKWriteControlBorder(L"Border", &border, nullptr), EngineResult::kInvalidArgument);
}

// A control kept after failing its checks is written as it was read, so a
// save keeps it.
TEST_F(FormControlWriteTest, KeptControlsAreWrittenAsRead)
{
    CXEKRadioGroup group;
    group.id = 3;
    // Set by hand in place of a load that failed. The group has no radios, no binding and a height
    // of 0, each of which would otherwise stop the write, and one nonzero value lets all of them
    // through.
    group.loadCheck = W::kRadioGroupWithoutRadio;
    group.width = 10;
    group.height = 0;
    CXEKDropdownList list;
    list.id = 4;
    list.width = 10;
    list.height = 10;
    // The code that loading gives a drop-down list without items, which is the state of this one.
    list.loadCheck = 1162;
    // Neither success nor one of the expected codes, so the 0 below must come from the callback.
    int result = -1;
    const std::string xml = VelmWrittenXml(L"X", [&](CXMLWriter* writer) {
        // WriteContent adds attributes and children to an element that is already open, so the
        // caller starts and ends each element itself. The chain stops at the first step that
        // fails, because going on would put the second control into an unfinished element.
        if (writer->StartElement(L"RadioGroup") != 0 || group.EnsureElement()->WriteContent(writer, 16, 0x102) != 0 ||
            writer->EndElement(L"RadioGroup") != 0 || writer->StartElement(L"DropdownList") != 0)
            return -1;
        const int written = list.EnsureElement()->WriteContent(writer, 16, 0x102);
        return written != 0 ? written : writer->EndElement(L"DropdownList");
    }, &result);
    EXPECT_EQ(result, 0);
    // Missing values are written as empty ones: Binding stays as an empty attribute and the
    // boundary as four zeros. Radios and Items do not appear, as there is nothing to write for
    // them.
    EXPECT_EQ(xml, "<X><RadioGroup ID=\"3\" Width=\"10\" Height=\"0\" Binding=\"\"><Caption/></RadioGroup>"
                   "<DropdownList ID=\"4\" Width=\"10\" Height=\"10\" Binding=\"\" UIBoundary=\"0 0 0 0\"><Caption/>"
                   "</DropdownList></X>");
}

// Controls that fail their checks after loading stay in the book: read,
// logged, written back as they were read, and read again the same.
TEST_F(FormControlWriteTest, ControlsFailingTheirChecksSurviveLoadAndSave)
{
    // The text field fails by its width of 0 and the list box by its ItemHeight of -1. Everything
    // else in them is valid, so each adds one known code to the log.
    const std::string controls =
        "<Controls><TextField ID='40' Width='0' Height='10' Binding='f:name' UIBoundary='0 0 0 10'><Caption/>"
        "</TextField><ListBox ID='41' Width='60' Height='40' Binding='f:many' UIBoundary='0 0 60 40'><Caption/>"
        "<Items ItemHeight='-1'><Item ItemText='A' ItemValue='a'/></Items></ListBox></Controls>";
    std::wstring log;
    // Uses LoadPart directly because the log is wanted. Skipping ResolveCaptions is possible here,
    // as both captions are empty.
    auto part = LoadPart(VelmResPartXml(VelmControlsResources() + controls), 0x102, 16, &log);
    // The colons on both sides make this match a whole code and not digits inside another number.
    EXPECT_NE(log.find(L":1165:"), std::wstring::npos) << std::string(log.begin(), log.end());
    EXPECT_NE(log.find(L":1167:"), std::wstring::npos) << std::string(log.begin(), log.end());
    // Kept in their cluster, though not entered under their IDs: nothing
    // may draw them.
    const auto kept = [](const CXEKResourcePart& from, int32_t id) -> CXEKFormControl* {
        // Walks the resources by position, because a lookup by ID does not find controls that
        // failed their checks. The walk also meets resources of other types, which the cast
        // filters out.
        for (int i = 0; i < from.GetResourceCount(); ++i)
            if (auto* control = dynamic_cast<CXEKFormControl*>(from.GetResourceAt(i)); control && control->id == id)
                return control;
        return nullptr;
    };
    CXEKFormControl* field = kept(*part, 40);
    CXEKFormControl* list = kept(*part, 41);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(part->FindResource(40, kXEKKindFormControl), nullptr);
    EXPECT_NE(field->loadCheck, 0);
    EXPECT_NE(list->loadCheck, 0);
    const std::string first = WrittenControls(*part);
    // The width goes out as the 0 that was read and is not corrected to something valid.
    EXPECT_NE(first.find("<TextField ID=\"40\" Width=\"0\""), std::string::npos) << first;
    EXPECT_NE(first.find("<ListBox ID=\"41\""), std::string::npos) << first;
    // The written text fails the same checks again on this second load, so the controls have to
    // survive it as well.
    auto again = LoadPart(VelmResPartXml(VelmControlsResources() + first), 0x102, 16, nullptr, L"/Doc_0/Res2.xml");
    EXPECT_NE(kept(*again, 40), nullptr);
    EXPECT_NE(kept(*again, 41), nullptr);
    EXPECT_EQ(WrittenControls(*again), first);
}

// Every writer step that fails reports its own location, and what was
// streamed before it stays.
TEST_F(FormControlWriteTest, WriterFailuresReportTheFailingStep)
{
    // Each control is written from the start once for every writer call it makes, so the work
    // grows with the square of that number. A larger cluster would slow this test quickly.
    auto part = Load(VelmControlsCluster(8, 100, 2));
    std::vector<CXEKFormControl*> controls = Controls(*part);
    ASSERT_EQ(controls.size(), 8u);
    // Call 1 opens C, then each later call fails in turn (-1: none fails).
    auto run = [](CXEKFormControl* control, int failAt, int* calls) {
        // Each run gets a stream of its own, so output from an earlier failure cannot reach the
        // next one.
        IEosStream* stream = nullptr;
        EXPECT_EQ(CreateStream(&stream, 3, nullptr, 0), 0);
        int result = -1;
        {
            // The writer lives in an inner block so that it is destroyed before the stream it
            // writes to is released.
            CFailingXMLWriter writer(stream, failAt);
            writer.WriteDeclaration(nullptr);
            writer.StartElement(L"C");
            result = control->EnsureElement()->WriteContent(&writer, 16, 0x102);
            *calls = writer.Calls();
        }
        ReleaseStream(&stream);
        return result;
    };
    for (CXEKFormControl* control : controls) {
        SCOPED_TRACE(control->GetControlType());
        int calls = 0;
        // A first run without a failure has to succeed. It also counts the writer calls, which
        // sets the end of the loop below.
        ASSERT_EQ(run(control, -1, &calls), 0);
        for (int failAt = 1; failAt < calls; ++failAt) {
            int ignored = 0;
            const int result = run(control, failAt, &ignored);
            // An error from any single call must come out of WriteContent; a step that dropped it
            // would answer 0 here.
            EXPECT_NE(result, 0) << failAt;
            // The general failure code is not enough, because it would not tell which step went
            // wrong.
            EXPECT_NE(result, EngineResult::kFailed) << failAt;
        }
    }
}

// Background images and shadings are looked up when the controls are read;
// one naming nothing is dropped, so it is not written.
TEST_F(FormControlWriteTest, BackgroundResourcesAreResolvedAfterLoading)
{
    // The background has a good image and a shading ID that does not exist. The UI background
    // names ID 9 twice, which is right for the shading and wrong for the image.
    auto part = Load("<Controls><TextField ID='20' Width='80' Height='12' Binding='f:name' UIBoundary='0 0 80 12'>"
                     "<Caption/><Background><Image>8</Image><Shading>77</Shading></Background>"
                     "<UIBackground><Image>9</Image><Shading>9</Shading></UIBackground></TextField></Controls>");
    std::vector<CXEKFormControl*> controls = Controls(*part);
    ASSERT_EQ(controls.size(), 1u);
    auto* field = dynamic_cast<CXEKTextField*>(controls[0]);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->background, nullptr);
    // Compares with the part's own lookup, so the control must point at the resource in the part
    // and not at a copy.
    EXPECT_EQ(field->background->imageObject, part->FindResource(kVelmControlsImage, kXEKKindImage));
    // Needed beside the comparison above, which would also hold if both sides were null.
    EXPECT_NE(field->background->imageObject, nullptr);
    EXPECT_EQ(field->background->shadingObject, nullptr);
    ASSERT_NE(field->uiBackground, nullptr);
    // ID 9 is a shading, not an image.
    EXPECT_EQ(field->uiBackground->imageObject, nullptr);
    // The same ID is accepted here and refused for the image, so the lookup goes by kind as well
    // as by number.
    EXPECT_EQ(field->uiBackground->shadingObject, part->FindResource(kVelmControlsShading, kXEKKindShading));
    // The two dropped references are gone, but both surrounding elements remain because each still
    // has one reference that was found.
    EXPECT_EQ(WrittenControls(*part),
              "<Controls><TextField ID=\"20\" Width=\"80\" Height=\"12\" Binding=\"f:name\" UIBoundary=\"0 0 80 12\">"
              "<Caption/><Background><Image>8</Image></Background><UIBackground><Shading>9</Shading></UIBackground>"
              "</TextField></Controls>");
}

// Controls are read from 1.0 on but written only into full-profile packages
// of 1.1 and later.
TEST_F(FormControlWriteTest, ControlsAreReadFromTheFirstVersionAndWrittenFromTheSecond)
{
    const std::string controls = "<Controls><Button ID='1' Width='20' Height='8'><Caption/></Button></Controls>";
    // Read once as version 1.0 and then written for every row, so the rows depend on the target of
    // the write and not on the version that was read.
    auto old = Load(controls, 0x100);
    EXPECT_EQ(Controls(*old).size(), 1u);
    // Both conditions have to hold. Profile 16 with 0x100 fails on the version, profile 8 with
    // 0x102 on the profile, and 0x101 is the first version that passes.
    const struct {
        int32_t profile;
        int32_t version;
        bool written;
    } cases[] = {{16, 0x100, false}, {16, 0x101, true}, {16, 0x102, true}, {8, 0x102, false}, {2, 0x101, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        SCOPED_TRACE(c.profile);
        // Writing without the controls must not remove them from the part, since the row after it
        // expects them in the output again.
        const std::string text = Written(*old, c.profile, c.version);
        EXPECT_EQ(text.find("<Controls>") != std::string::npos, c.written);
    }
}

// A generated part of every kind is written and bound again with the same
// controls, their background resources included.
TEST_F(FormControlWriteTest, GeneratedPartOfEveryKindRoundTrips)
{
    auto part = Load(VelmControlsCluster(16));
    const std::vector<CXEKFormControl*> before = Controls(*part);
    // Stops here when the number is wrong, so the comparisons below cannot pass on a cluster that
    // is too small.
    ASSERT_EQ(before.size(), 16u);
    const std::string first = WrittenControls(*part);
    // An absent cluster gives an empty string, and binding that again would compare nothing with
    // nothing.
    ASSERT_FALSE(first.empty());
    // Goes through Load and not LoadPart, so the captions are resolved again before the second
    // write.
    auto again = Load(first, 0x102, L"/Doc_0/Res2.xml");
    const std::vector<CXEKFormControl*> after = Controls(*again);
    // Has to stop the test on a difference, because the loop uses one index for both lists.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i]->GetControlType(), before[i]->GetControlType());
        EXPECT_EQ(after[i]->id, before[i]->id);
        EXPECT_EQ(after[i]->binding, before[i]->binding);
        EXPECT_EQ(CaptionCount(*after[i]), CaptionCount(*before[i]));
        // The pointer is followed on the next lines, so a null has to end the test here.
        ASSERT_NE(after[i]->background, nullptr);
        // Asks only for an object: the second part has resources of its own, so its pointers
        // differ from those of the first.
        EXPECT_NE(after[i]->background->imageObject, nullptr);
        EXPECT_NE(after[i]->background->shadingObject, nullptr);
        // The casts choose the extra checks by base class, so a control may pass through more than
        // one of these blocks and a kind with none of these parts passes through none.
        if (auto* field = dynamic_cast<CXEKFieldControl*>(after[i])) {
            EXPECT_NE(field->uiBackground->imageObject, nullptr);
        }
        if (auto* list = dynamic_cast<CXEKListControl*>(after[i])) {
            EXPECT_NE(list->inputFieldBackground->imageObject, nullptr);
            ASSERT_NE(list->items, nullptr);
            ASSERT_NE(list->items->item, nullptr);
            // The generator gives each list 20 items, so a smaller number means that some were
            // lost in writing or reading.
            EXPECT_EQ(list->items->item->size(), 20u);
        }
        if (auto* group = dynamic_cast<CXEKRadioGroup*>(after[i])) {
            // A missing list counts as 0, so a group that lost its radios fails the comparison and
            // does not crash the test.
            EXPECT_EQ(group->radio != nullptr ? group->radio->size() : 0u, 2u);
        }
    }
    // Catches differences in the attributes and children that the loop does not look at.
    EXPECT_EQ(WrittenControls(*again), first);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
