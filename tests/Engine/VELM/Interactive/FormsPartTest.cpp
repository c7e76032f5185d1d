/*
 * Exercises a Forms part from loading to saving: named forms with their initial and current XML
 * data, plus the control styles stored beside them. A test writes raw XML into a package, loads a
 * part through the shared context, edits it through the part or the object from EnsureElement,
 * saves, and usually loads a second part to check what was really stored. Lookups, edits and
 * merges work on the loaded part in memory, so the package shows changed field values only after
 * SavePart. Expected result codes and log entries are written out as literals, so changing a code
 * in the part means changing it here too.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Interactive/FormControl.h"
#include "Engine/VELM/Interactive/Forms.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "support/velm/VelmBookFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

// Data part names inside this part are relative to its folder: order_Data.xml is loaded as
// /Doc_0/order_Data.xml.
const wchar_t kForms[] = L"/Doc_0/Forms.xml";

// An empty data argument leaves out the FormData element altogether, giving a form with initial
// data only, while an empty defaultData still writes an empty DefaultFormData element. The
// arguments are inserted unescaped, so they must not contain quotes or markup.
std::string Form(int id, const std::string& name, const std::string& defaultData, const std::string& data = "")
{
    return "<Form ID='" + std::to_string(id) + "' Name='" + name + "'><DefaultFormData>" + defaultData +
           "</DefaultFormData>" + (data.empty() ? "" : "<FormData>" + data + "</FormData>") + "</Form>";
}

// All five children are present and the font is named, so a style with this body adds no log entry
// for its contents. The size 12 is read back in the style tests.
const char kStyleBody[] = "<Border/><Background/><UIBorder/><UIBackground/><TextStyle Font='Sans' Size='12'/>";

// Forms parts and their data parts written into a fresh package, loaded and
// saved through the part's own operations.
class FormsPartTest : public VelmBookTest {
protected:
    void SetUp() override
    {
        // The same two numbers go to SavePart in the opposite order, as SavePart(16, 0x102); other
        // pairs are refused there.
        VelmBookTest::SetUp();
        m_context.SetFormat(0x102, 16);
    }

    void WriteForms(const std::string& body)
    {
        // Writing again replaces the stored part, which lets one test load several versions of it
        // in turn.
        Write(kForms, "<?xml version='1.0' encoding='UTF-8'?><Forms>" + body + "</Forms>");
    }

    // A Forms part loaded from the package; its log entries in *log.
    std::unique_ptr<CXEKForms> Load(int* result = nullptr, std::wstring* log = nullptr)
    {
        auto forms = std::make_unique<CXEKForms>(nullptr, kForms);
        forms->SetContext(&m_context);
        // The log belongs to the context and grows across loads, so the count taken here limits
        // the description to entries added by this load.
        const int before = m_context.GetDiagLog().GetCount();
        const int loaded = forms->LoadPart();
        // A caller that passes no result expects a clean return code. The check is EXPECT because
        // the ASSERT macros return without a value and cannot be used in a function that returns
        // one.
        if (result != nullptr)
            *result = loaded;
        else
            EXPECT_EQ(loaded, 0);
        if (log != nullptr)
            *log = DescribeFrom(before);
        return forms;
    }

    std::string Part(const wchar_t* path)
    {
        uint8_t* bytes = nullptr;
        int64_t size = 0;
        // The bytes come back in an array that the caller frees with delete[]. Any nonzero code
        // reads as "<missing>", so a part that exists but fails to read looks the same as an
        // absent one.
        if (m_context.ReadPartData(path, CXEKPartKey(), &bytes, &size, 1) != 0)
            return "<missing>";
        // Built from pointer and size, not as a C string, because a data part stored as UTF-16
        // contains zero bytes.
        std::string out(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
        delete[] bytes;
        return out;
    }

    bool Exists(const wchar_t* path) { return m_package->GetPathKind(CWideString(path)) == 2; }

    // Folds both outcomes into one comparable string: the text on success, or "#" and the code on
    // failure, such as "#20620296". The text is copied at once, since the part reuses its buffer
    // on the next lookup.
    static std::wstring Field(CXEKForms& forms, const wchar_t* name)
    {
        const wchar_t* text = nullptr;
        const int result = forms.GetFieldText(name, &text);
        if (result != 0)
            return L"#" + std::to_wstring(result);
        return text != nullptr ? text : L"";
    }

    // The standard book: form "order" with both data parts, form "survey"
    // with initial data only.
    void WriteOrderBook()
    {
        WriteForms(Form(1, "order", "order_DefaultData.xml", "order_Data.xml") +
                   Form(2, "survey", "survey_DefaultData.xml"));
        // The initial name "none" differs from the current name "Ann", so a lookup reveals which
        // of the two data parts it read.
        Write(L"/Doc_0/order_DefaultData.xml", "<?xml version='1.0'?><data><name>none</name></data>");
        Write(L"/Doc_0/order_Data.xml",
              "<?xml version='1.0'?><data><name>Ann</name><items><item>a</item><item>b</item></items></data>");
        // The comment and the bare declaration make a rewritten copy likely to differ from these
        // bytes, which the save test compares exactly.
        Write(L"/Doc_0/survey_DefaultData.xml", "<?xml version='1.0'?><!-- kept --><s><q>yes</q></s>");
    }
};

TEST_F(FormsPartTest, FieldsAreFoundByQualifiedNames)
{
    WriteOrderBook();
    std::wstring log;
    auto forms = Load(nullptr, &log);
    EXPECT_EQ(log, L"");
    ASSERT_EQ(forms->GetFormCount(), 2);
    EXPECT_EQ(forms->GetForm(0)->formData.GetPath(), L"/Doc_0/order_Data.xml");
    EXPECT_NE(forms->GetForm(0)->GetDefaultFormData(), nullptr);
    EXPECT_EQ(forms->GetForm(1)->GetFormData(), nullptr);
    // Loading also registers the part in the context as its form fields.
    EXPECT_EQ(m_context.formFields, forms.get());

    // A qualified name splits at its first colon, so "order:a:b" gives form "order" and field
    // "a:b". The field is filled in even when the form is unknown, as with "other:x", but stays
    // empty when the colon is missing or the form name is empty. An empty field fails even for a
    // known form.
    const struct {
        const wchar_t* name;
        const wchar_t* field;
        bool found;
    } lookups[] = {
        {L"order:/data/name", L"/data/name", true}, {L":b", L"", false},       {L"order:", L"", false},
        {L"orderb", L"", false},                    {L"other:x", L"x", false}, {L"order:a:b", L"a:b", true},
    };
    for (const auto& c : lookups) {
        SCOPED_TRACE(c.name);
        CWideString field;
        EXPECT_EQ(forms->FindForm(c.name, &field) != nullptr, c.found);
        EXPECT_EQ(field, c.field);
    }

    EXPECT_EQ(Field(*forms, L"order:/data/name"), L"Ann");
    // Positions count from 1 as in XPath, so item[2] among "a" and "b" is "b".
    EXPECT_EQ(Field(*forms, L"order:/data/items/item[2]"), L"b");
    // Current data only: the survey has none, a missing path resolves to
    // nothing, and both are one code.
    EXPECT_EQ(Field(*forms, L"survey:/s/q"), L"#20620296");
    EXPECT_EQ(Field(*forms, L"order:/data/missing"), L"#20620296");
    EXPECT_EQ(Field(*forms, L"nobody:/x"), L"#20620296");

    // The text handed out is the part's one buffer: the next lookup
    // replaces it, so only the latest pointer may be read.
    const wchar_t* first = nullptr;
    const wchar_t* second = nullptr;
    ASSERT_EQ(forms->GetFieldText(L"order:/data/name", &first), 0);
    // Shows that the first text was something else, so the "a" below can only come from the second
    // lookup.
    EXPECT_STRNE(first, L"a");
    ASSERT_EQ(forms->GetFieldText(L"order:/data/items/item[1]", &second), 0);
    EXPECT_STREQ(second, L"a");
}

TEST_F(FormsPartTest, LoadReportsEachFault)
{
    // A negative result stands for any code above 10000; other results must match exactly. Only
    // the form dropped for its empty name fails the load. The remaining faults are logged and the
    // form stays: a form whose initial data is gone.xml loads with 0, logs 1145 and still counts
    // as one form.
    const struct {
        std::string body;
        int result;
        const wchar_t* log;
        int forms;
    } cases[] = {
        // The one form is dropped for its empty Name: the part does not
        // bind (the binding's code).
        {Form(1, "", "a.xml"), -1, L"2:1141:@; 2:1023:Form@/Forms/Form; 2:1010:Form@; 3:1001:@", 0},
        {Form(1, "a", "") + Form(2, "b", "b.xml"), 0, L"2:1143:@", 2},
        {Form(1, "a", "a.xml", "gone.xml"), 0, L"2:1144:@", 1},
        {Form(1, "a", "gone.xml"), 0, L"2:1145:@", 1},
        {Form(1, "a", "a.xml") + Form(2, "a", "b.xml"), 0, L"2:1146:@", 2},
        {Form(1, "a", "bad.xml"), 0, L"2:1145:@", 1},
        // A Name with a separator is kept for the book's sake.
        {Form(1, "x/y", "a.xml"), 0, L"", 1},
    };
    Write(L"/Doc_0/a.xml", "<?xml version='1.0'?><a/>");
    Write(L"/Doc_0/b.xml", "<?xml version='1.0'?><b/>");
    // Malformed on purpose, with b still open when a closes. The part gone.xml is left unwritten,
    // and as initial data both give the same entry, 1145.
    Write(L"/Doc_0/bad.xml", "<a><b></a>");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        WriteForms(c.body);
        int result = -1;
        std::wstring log;
        auto forms = Load(&result, &log);
        if (c.result < 0)
            EXPECT_GT(result, 10000);
        else
            EXPECT_EQ(result, c.result);
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(forms->GetFormCount(), c.forms);
    }
    // The second form of a name keeps no data.
    WriteForms(Form(1, "a", "a.xml") + Form(2, "a", "b.xml"));
    auto twins = Load(nullptr);
    // Lookup by name returns the first form in part order. The second stays reachable by index,
    // but b.xml is not attached to it although that part exists.
    EXPECT_EQ(twins->FindFormByName(L"a"), twins->GetForm(0));
    EXPECT_NE(twins->GetForm(0)->GetDefaultFormData(), nullptr);
    EXPECT_EQ(twins->GetForm(1)->GetDefaultFormData(), nullptr);

    // The context is set, so the empty path is what this refusal is about.
    CXEKForms unnamed(nullptr, L"");
    unnamed.SetContext(&m_context);
    EXPECT_EQ(unnamed.LoadPart(), 20620085);
}

TEST_F(FormsPartTest, SaveWritesChangedDataAndKeepsTheRest)
{
    WriteOrderBook();
    // Taken before the first load, so it holds the bytes exactly as the fixture wrote them.
    const std::string survey = Part(L"/Doc_0/survey_DefaultData.xml");
    {
        // The block destroys this part before the reopening below, so the later values have to
        // come from the package.
        auto forms = Load();
        // Data given whole, with a character outside the BMP, goes through
        // the UTF-16 data part.
        const std::string data = "<?xml version='1.0' encoding='UTF-8'?><data><name>Bo \xF0\x9F\x98\x80</name>"
                                 "<items><item>a</item><item>b</item></items></data>";
        ASSERT_EQ(forms->GetForm(0)->EnsureElement()->SetFormData(reinterpret_cast<const uint8_t*>(data.data()),
                                                                  int(data.size())),
                  0);
        // Elements missing along the path are created: city gets one new element under data, and
        // extra/deep gets two.
        ASSERT_EQ(forms->SetFieldValue(L"order:/data/city", L"Łódź"), 0);
        ASSERT_EQ(forms->SetFieldValue(L"order:/data/extra/deep", L"new"), 0);
        // A value set with a character above U+FFFF keeps it, as loaded data does.
        ASSERT_EQ(forms->SetFieldValue(L"order:/data/clef", L"\U0001D11E clef"), 0);
        const wchar_t* clef = nullptr;
        ASSERT_EQ(forms->GetFieldText(L"order:/data/clef", &clef), 0);
        EXPECT_STREQ(clef, L"\U0001D11E clef");
        // The survey gets current data, and a part name for it.
        ASSERT_EQ(forms->SetFieldValue(L"survey:/s/q", L"no"), 0);
        // The part name is formed from the form name plus "_Data.xml" in the folder of the Forms
        // part, and it is assigned when the value is set, before any save.
        EXPECT_EQ(forms->GetForm(1)->formData.GetPath(), L"/Doc_0/survey_Data.xml");
        // An unknown form gives 1 here, whereas reading from one gives 20620296.
        EXPECT_EQ(forms->SetFieldValue(L"nobody:/x", L"1"), 1);
        EXPECT_TRUE(forms->EnsureElement()->IsModified());
        ASSERT_EQ(forms->SavePart(16, 0x102), 0);
        EXPECT_FALSE(forms->EnsureElement()->IsModified());
    }
    // Setting current data must leave the initial data alone, so its part stays identical byte for
    // byte.
    EXPECT_EQ(Part(L"/Doc_0/survey_DefaultData.xml"), survey);
    const std::string xml = Part(kForms);
    // The saved reference is the bare part name without its folder, matching the form in which it
    // is read.
    EXPECT_NE(xml.find("<Form ID=\"2\" Name=\"survey\"><DefaultFormData>survey_DefaultData.xml</DefaultFormData>"
                       "<FormData>survey_Data.xml</FormData></Form>"),
              std::string::npos)
        << xml;

    auto reopened = Load();
    EXPECT_EQ(Field(*reopened, L"order:/data/name"), L"Bo \U0001F600");
    EXPECT_EQ(Field(*reopened, L"order:/data/extra/deep"), L"new");
    EXPECT_EQ(Field(*reopened, L"order:/data/clef"), L"\U0001D11E clef");
    EXPECT_EQ(Field(*reopened, L"order:/data/city"), L"Łódź");
    EXPECT_EQ(Field(*reopened, L"order:/data/items/item[2]"), L"b");
    EXPECT_EQ(Field(*reopened, L"survey:/s/q"), L"no");
}

TEST_F(FormsPartTest, SaveRefusals)
{
    WriteForms(Form(1, "a/b", "a.xml"));
    Write(L"/Doc_0/a.xml", "<?xml version='1.0'?><a/>");
    auto forms = Load();
    const std::string before = Part(kForms);
    // The first argument is refused with 23 and the second with 22. Both are tried before the part
    // is marked modified, so these checks do not depend on pending changes.
    EXPECT_EQ(forms->SavePart(1, 0x102), 23);
    EXPECT_EQ(forms->SavePart(16, 0x100), 22);
    forms->EnsureElement()->SetModified();
    // The name "a/b" loads without a log entry, yet a modified part holding it cannot be saved.
    EXPECT_EQ(forms->SavePart(16, 0x102), 1147);
    ASSERT_EQ(forms->EnsureElement()->RemoveForm(0), 0);
    // Removing the only form leaves the part empty, and a part without forms is refused with its
    // own code.
    EXPECT_EQ(forms->SavePart(16, 0x102), 20630336);
    // None of the refused saves, nor the removal in between, may have touched the stored Forms
    // part.
    EXPECT_EQ(Part(kForms), before);
    CXEKForms unnamed(nullptr, L"");
    EXPECT_EQ(unnamed.SavePart(16, 0x102), 20630303);
}

TEST_F(FormsPartTest, AddedFormsWriteEmptyDataAndRemovedOnesTakeTheirParts)
{
    WriteOrderBook();
    auto forms = Load();
    CXEKFormsElement* element = forms->EnsureElement();
    // A taken name and an empty name are both answered with null instead of a new form.
    EXPECT_EQ(element->AddForm(L"order"), nullptr);
    EXPECT_EQ(element->AddForm(L""), nullptr);
    // New forms take the ID after the context's highest one, so a maximum of 40 yields 41.
    m_context.SetMaxUnitID(40);
    CXEKForm* added = element->AddForm(L"fresh");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->id, 41);
    EXPECT_EQ(forms->FindFormByName(L"fresh"), added);
    EXPECT_EQ(forms->IndexOfForm(added), 2);
    ASSERT_EQ(forms->SavePart(16, 0x102), 0);
    // A form that was given no data still gets an initial data part, holding the XML declaration
    // alone. No current data part is named for it in the Forms part.
    EXPECT_EQ(Part(L"/Doc_0/fresh_DefaultData.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>");
    const std::string xml = Part(kForms);
    EXPECT_NE(xml.find("Name=\"fresh\"><DefaultFormData>fresh_DefaultData.xml</DefaultFormData></Form>"),
              std::string::npos)
        << xml;

    ASSERT_TRUE(Exists(L"/Doc_0/order_Data.xml"));
    EXPECT_EQ(element->RemoveFormByName(L"order"), 0);
    // The second removal finds no such form and returns 1, the same answer as an index past the
    // end.
    EXPECT_EQ(element->RemoveFormByName(L"order"), 1);
    EXPECT_EQ(element->RemoveForm(5), 1);
    // The data parts leave the package at the removal itself, ahead of the save below. Until that
    // save, the stored Forms part still names them.
    EXPECT_FALSE(Exists(L"/Doc_0/order_Data.xml"));
    EXPECT_FALSE(Exists(L"/Doc_0/order_DefaultData.xml"));
    EXPECT_EQ(forms->FindFormByName(L"order"), nullptr);
    ASSERT_EQ(forms->SavePart(16, 0x102), 0);
    auto reopened = Load();
    // The two left are "survey" and "fresh".
    EXPECT_EQ(reopened->GetFormCount(), 2);
    EXPECT_EQ(reopened->FindFormByName(L"order"), nullptr);
}

TEST_F(FormsPartTest, MergeRenamesTakenNamesAndCopiesTheData)
{
    WriteOrderBook();
    // Loaded before the next line overwrites the same path, so this object keeps the order book
    // while the package holds the second book.
    auto other = Load();
    // With both "order" and "order-1" taken here, the incoming "order" has to move on to
    // "order-2".
    WriteForms(Form(1, "order", "t1.xml") + Form(2, "order-1", "t2.xml") + "<ControlStyle Name='plain'>" +
               kStyleBody + "</ControlStyle>");
    Write(L"/Doc_0/t1.xml", "<?xml version='1.0'?><t/>");
    Write(L"/Doc_0/t2.xml", "<?xml version='1.0'?><t/>");
    // The other part's styles: one whose name is taken here.
    CXEKControlStyle* moved = other->EnsureElement()->AddControlStyle(L"plain");
    ASSERT_NE(moved, nullptr);
    // A new style has no font name, and a style without one logs a missing attribute when read
    // back.
    moved->textStyle->font = L"Sans";
    auto forms = Load();

    XEKFormRename rename;
    ASSERT_EQ(forms->MergeFrom(other.get(), &rename), 0);
    // Two own forms come first and the merged ones follow in their old order, at indexes 2 and 3.
    ASSERT_EQ(forms->GetFormCount(), 4);
    EXPECT_EQ(forms->GetForm(2)->name, L"order-2");
    EXPECT_EQ(forms->GetForm(3)->name, L"survey");
    // Only names that had to change are recorded; "survey" was free and has no entry.
    EXPECT_EQ(rename.names.size(), 1u);
    EXPECT_EQ(rename.names[L"order"], L"order-2");
    EXPECT_EQ(rename.styles[L"plain"], L"plain-1");
    // The style object itself changes hands instead of being copied, so the earlier pointer stays
    // valid, and the other part must give up its ownership for the style to be freed only once.
    EXPECT_EQ(forms->FindControlStyle(L"plain-1"), moved);
    EXPECT_FALSE(other->OwnsStyles());
    EXPECT_EQ(Field(*forms, L"order-2:/data/name"), L"Ann");
    EXPECT_EQ(forms->GetForm(3)->GetFormData(), nullptr);
    EXPECT_TRUE(forms->EnsureElement()->IsModified());

    // A control copied with the merge follows its form's new name.
    CXEKTextField field;
    field.binding = L"order:/data/name";
    EXPECT_EQ(field.EnsureElement()->RenameBinding(&rename), 0);
    // Only the form name before the colon is replaced; the path after it stays.
    EXPECT_EQ(field.binding, L"order-2:/data/name");

    ASSERT_EQ(forms->SavePart(16, 0x102), 0);
    auto reopened = Load();
    EXPECT_EQ(Field(*reopened, L"order-2:/data/name"), L"Ann");
    EXPECT_NE(reopened->FindControlStyle(L"plain-1"), nullptr);
}

// The other part belongs to another document: its own package and context,
// closed after the merge. What it stored travels, styles keep working, and
// this document's saved part reads back with the data.
TEST_F(FormsPartTest, MergeFromAnotherDocumentKeepsTheData)
{
    VpkPackagePtr otherPackage = MakePackage();
    ASSERT_EQ(otherPackage->Create(CWideString(), 16, 0x102, 4, 0), 0);
    auto otherContext = std::make_unique<CXEKDocContext>(L"/tmp");
    ASSERT_EQ(otherContext->SetPackage(otherPackage.get()), 0);
    otherContext->SetFormat(0x102, 16);
    // The fixture's Write serves this test's own package, so the other document needs its own
    // writer. A failing ASSERT in here leaves only the lambda, not the test.
    const auto writeOther = [&](const wchar_t* path, const std::string& xml) {
        ASSERT_EQ(otherContext->WritePartFromBuffer(path, xml.data(), static_cast<int64_t>(xml.size()), CXEKPartKey(),
                                                    kXEKFilterDeflate),
                  0);
    };
    writeOther(kForms, "<?xml version='1.0' encoding='UTF-8'?><Forms>" +
                           Form(1, "order", "order_DefaultData.xml", "order_Data.xml") +
                           "<ControlStyle Name='plain'>" + kStyleBody + "</ControlStyle></Forms>");
    writeOther(L"/Doc_0/order_DefaultData.xml", "<?xml version='1.0'?><data><name>none</name></data>");
    writeOther(L"/Doc_0/order_Data.xml", "<?xml version='1.0'?><data><name>Ann \xF0\x9D\x84\x9E</name></data>");
    auto other = std::make_unique<CXEKForms>(nullptr, kForms);
    other->SetContext(otherContext.get());
    ASSERT_EQ(other->LoadPart(), 0);
    // An edit saved there: the data part, with its character beyond the
    // 16-bit range, is stored again as UTF-16.
    ASSERT_EQ(other->SetFieldValue(L"order:/data/city", L"Łódź"), 0);
    ASSERT_EQ(other->SavePart(16, 0x102), 0);

    // The form name is taken and its data differs, with "Bo" against "Ann", so mixed-up data would
    // show. One part serves as both initial and current data.
    WriteForms(Form(1, "order", "mine.xml", "mine.xml"));
    Write(L"/Doc_0/mine.xml", "<?xml version='1.0'?><data><name>Bo</name></data>");
    auto forms = Load();
    XEKFormRename rename;
    ASSERT_EQ(forms->MergeFrom(other.get(), &rename), 0);
    EXPECT_EQ(rename.names[L"order"], L"order-1");
    // The part goes before the context it points to. From here on, the merged forms and styles can
    // use nothing that belonged to either object.
    other.reset();
    otherContext.reset();

    CXEKControlStyle* style = forms->FindControlStyle(L"plain");
    ASSERT_NE(style, nullptr);
    // The merge has to move the style to this document's context, as its old one no longer exists.
    EXPECT_EQ(style->GetContext(), &m_context);
    EXPECT_EQ(Field(*forms, L"order-1:/data/name"), L"Ann \U0001D11E");
    ASSERT_EQ(forms->SavePart(16, 0x102), 0);
    // The data is stored under a part name built from the new form name, not the old one.
    EXPECT_NE(Part(L"/Doc_0/order-1_Data.xml"), "<missing>");
    std::wstring log;
    auto reopened = Load(nullptr, &log);
    EXPECT_EQ(log, L"");
    EXPECT_EQ(Field(*reopened, L"order:/data/name"), L"Bo");
    EXPECT_EQ(Field(*reopened, L"order-1:/data/name"), L"Ann \U0001D11E");
    EXPECT_EQ(Field(*reopened, L"order-1:/data/city"), L"Łódź");
    const CXEKForm* merged = reopened->FindFormByName(L"order-1");
    ASSERT_NE(merged, nullptr);
    ASSERT_NE(merged->GetDefaultFormData(), nullptr);
    CWideString initial;
    // The initial data travels as well, and stays separate from the current data: "none" here,
    // "Ann" with the added character above.
    EXPECT_EQ(merged->GetDefaultFormData()->GetValue(L"/data/name", initial), 0);
    EXPECT_EQ(initial, L"none");
    EXPECT_NE(reopened->FindControlStyle(L"plain"), nullptr);
}

TEST_F(FormsPartTest, StylesLoadWithChecks)
{
    // Five styles in order: two named "A", "pic" with an image reference, "ui" with a shading
    // reference, and one with an empty name. Nothing here defines 77 or 78, so both references
    // stay unresolved.
    WriteForms(Form(1, "a", "a.xml") + "<ControlStyle Name='A'>" + kStyleBody + "</ControlStyle><ControlStyle Name='A'>" +
               kStyleBody + "</ControlStyle><ControlStyle Name='pic'><Border/><Background><Image>77</Image>"
               "</Background><UIBorder/><UIBackground/><TextStyle Font='Sans' Size='9'/></ControlStyle><ControlStyle Name='ui'>"
               "<Border/><Background/><UIBorder/><UIBackground><Shading>78</Shading></UIBackground>"
               "<TextStyle Font='Sans' Size='9'/></ControlStyle><ControlStyle Name=''>" + kStyleBody + "</ControlStyle>");
    Write(L"/Doc_0/a.xml", "<?xml version='1.0'?><a/>");
    std::wstring log;
    auto forms = Load(nullptr, &log);
    EXPECT_EQ(log, L"2:1152:A@; 2:1151:pic@; 2:1151:ui@; 2:1150:@");
    // Faulty styles are logged but kept, so the count is still five.
    ASSERT_EQ(forms->GetControlStyleCount(), 5);
    EXPECT_EQ(forms->FindControlStyle(L"A"), forms->GetControlStyle(0));
    // A style with an unresolved background is hidden from lookup by name, although it can still
    // be reached by index.
    EXPECT_EQ(forms->FindControlStyle(L"pic"), nullptr);
    EXPECT_EQ(forms->GetControlStyle(2)->ResolveBackgrounds(nullptr), CXEKControlStyle::kBackgroundUnresolved);
    EXPECT_EQ(forms->GetControlStyle(3)->ResolveBackgrounds(nullptr), CXEKControlStyle::kUIBackgroundUnresolved);

    XEKTextStyleInfo info;
    // The second "A" is shadowed in lookup by name, but its contents are loaded in full.
    ASSERT_EQ(forms->GetControlStyle(1)->GetTextStyle(&info), 0);
    EXPECT_EQ(info.size, 12.0);
    // Filled with distinct values beforehand, so the unchanged alpha shows that a style without a
    // background colour returns 1 and leaves it alone.
    XEKARGBValue color{1, 2, 3, 4};
    EXPECT_EQ(forms->GetControlStyle(1)->GetBackgroundColor(&color), 1);
    EXPECT_EQ(color.alpha, 1);
    CXEKControlStyle bare;
    EXPECT_EQ(bare.GetTextStyle(&info), 1);
    EXPECT_EQ(bare.GetName(), nullptr);

    // The unnamed style cannot be written; the others, twins included, are.
    forms->EnsureElement()->SetModified();
    EXPECT_EQ(forms->SavePart(16, 0x102), 1150);
    // Naming the last style is enough for the save to go through; the duplicate "A" does not block
    // it.
    forms->GetControlStyle(4)->EnsureElement()->SetName(L"named");
    ASSERT_EQ(forms->SavePart(16, 0x102), 0);
    const std::string xml = Part(kForms);
    size_t count = 0;
    // Searching from at + 1 steps past the current match, so each one is counted once.
    for (size_t at = xml.find("<ControlStyle Name=\"A\""); at != std::string::npos;
         at = xml.find("<ControlStyle Name=\"A\"", at + 1))
        ++count;
    EXPECT_EQ(count, 2u);
}

TEST_F(FormsPartTest, NewStylesCarryTheDefaultsAndScaleWithCopies)
{
    WriteForms(Form(1, "a", "a.xml"));
    Write(L"/Doc_0/a.xml", "<?xml version='1.0'?><a/>");
    auto forms = Load();
    CXEKFormsElement* element = forms->EnsureElement();
    CXEKControlStyle* style = element->AddControlStyle(L"S");
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(element->AddControlStyle(L"S"), nullptr);
    // Number 31 yields the style itself and 111 its element object; a number the style does not
    // answer, such as 40, yields null.
    EXPECT_EQ(style->QueryInterface(31), style);
    EXPECT_EQ(style->QueryInterface(111), style->EnsureElement());
    EXPECT_EQ(style->QueryInterface(40), nullptr);
    ASSERT_EQ(forms->SavePart(16, 0x102), 0);
    const std::string xml = Part(kForms);
    const size_t at = xml.find("<ControlStyle Name=\"S\">");
    ASSERT_NE(at, std::string::npos) << xml;
    // The slice stops before the closing tag. It fixes the defaults of a new style: zero line
    // widths, text size 10 and no Font attribute.
    EXPECT_EQ(xml.substr(at, xml.find("</ControlStyle>", at) - at),
              "<ControlStyle Name=\"S\"><Border LineWidth=\"0\" Color=\"[R 0 0 0]\"/><Background/>"
              "<UIBorder LineWidth=\"0\" Color=\"[R 0 0 0]\"/><UIBackground/>"
              "<TextStyle Size=\"10\" Color=\"[R 0 0 0]\"/>");
    // Read back, the style without a font name logs the missing attribute
    // and keeps its text style, so it is found and written as before.
    std::wstring log;
    auto reopened = Load(nullptr, &log);
    EXPECT_EQ(log, L"2:1009:Font@/Forms/ControlStyle/TextStyle");
    CXEKControlStyle* reread = reopened->FindControlStyle(L"S");
    ASSERT_NE(reread, nullptr);
    ASSERT_NE(reread->textStyle, nullptr);
    EXPECT_EQ(reread->textStyle->font, L"");
    EXPECT_FLOAT_EQ(reread->textStyle->size, 10.0f);
    reopened->EnsureElement()->SetModified();
    ASSERT_EQ(reopened->SavePart(16, 0x102), 0);
    // Loading and saving again must give the same bytes, so the missing font is not filled in
    // along the way.
    EXPECT_EQ(Part(kForms), xml);

    XEKPartCopyInfo copy;
    // The scale divides sizes: the default text size 10 with a scale of 2 becomes 5.
    copy.scale = 2.0;
    style->EnsureElement()->SetContext(&m_context, &copy);
    EXPECT_FLOAT_EQ(style->textStyle->size, 5.0f);

    EXPECT_EQ(element->RemoveControlStyleByName(L"S"), 0);
    // The only style is already gone, so index 0 is out of range and gives 1.
    EXPECT_EQ(element->RemoveControlStyle(0), 1);
    EXPECT_EQ(forms->FindControlStyle(L"S"), nullptr);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
