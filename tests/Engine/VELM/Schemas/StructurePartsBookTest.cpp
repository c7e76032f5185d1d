/*
 * A small but complete book is written part by part and then loaded in the order in which one part
 * leads to the next: package root, document, resources, forms, structure, style table, security.
 * Apart from the resource part, paths are taken from the objects already loaded, so the links
 * between parts are tested along with their schemas. WriteBook has to run before the first load,
 * and the document object has to be bound before the parts that take it as their parent. One log
 * position taken at the start is compared at the end, so a diagnostic from any part fails the
 * test.
 */
#include <gtest/gtest.h>

#include <string>

#include "Engine/Base/FilePath.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/PackageRoot.h"
#include "Engine/VELM/Interactive/FormControl.h"
#include "Engine/VELM/Interactive/Forms.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "Engine/VELM/Security/SecurityPart.h"
#include "Engine/VELM/Security/Signature.h"
#include "Engine/VELM/Structure/Story.h"
#include "Engine/VELM/Structure/StructureDoc.h"
#include "Engine/VELM/Structure/StyleTable.h"
#include "support/velm/VelmBookFixture.h"
#include "tools/gen/books/VelmMiniBook.h"
#include "tools/gen/books/VelmResPart.h"

namespace ORVIA_UNITY_ID {

namespace {

// A 1.2 book with the parts beside its pages: a Res part with every kind of
// form control, the Forms part and story its document names, the style
// table its story names, and the Security part its entry names with two
// signature parts.
class StructurePartsBookTest : public VelmBookTest {
protected:
    // The controls use the IDs 700 to 708 once each, with 704 nested in the radio group, and the
    // lookup loop in the test relies on that range. The Binding prefixes order and survey match
    // the form names in Forms.xml, and the button's StyleName matches the ControlStyle there.
    static std::string Controls()
    {
        // Each control repeats this caption. Its object refers to Text 901, which in turn uses
        // Font 902, so WriteBook has to put both into the same resource part.
        const std::string caption = "<Caption><TextObj ID='900' BaseRef='901' Boundary='0 0 5 5'/></Caption>";
        const std::string items = "<Items ItemHeight='12'><Item ItemText='a'/><Item ItemText='b'/></Items>";
        // The caption comes first and the extra children, such as a text style or an item list,
        // follow it. The radio group below is spelled out by hand in the same order.
        const auto control = [&](const std::string& name, const std::string& attributes,
                                 const std::string& children = "") {
            return "<" + name + " " + attributes + ">" + caption + children + "</" + name + ">";
        };
        return "<Controls>" + control("Button", "ID='700' Width='20' Height='8' StyleName='plain'") +
               control("ImageField", "ID='701' Width='9' Height='9' Binding='order:img' UIBoundary='0 0 9 9'") +
               control("CheckBox", "ID='702' Width='9' Height='9' Binding='order:ok' UIBoundary='0 0 9 9'") +
               "<RadioGroup ID='703' Width='30' Height='9' Binding='survey:pick'>" + caption +
               control("Radio", "ID='704' Width='9' Height='9' UIBoundary='0 0 9 9' Pos='0 0' Value='x'") +
               "</RadioGroup>" +
               control("TextField", "ID='705' Width='40' Height='9' Binding='order:name' UIBoundary='0 0 40 9'",
                       "<TextStyle Font='Sans' Size='10'/>") +
               control("RichTextField", "ID='706' Width='40' Height='30' Binding='order:note' UIBoundary='0 0 40 30'") +
               control("DropdownList", "ID='707' Width='40' Height='9' Binding='order:size' UIBoundary='0 0 40 9'",
                       items) +
               control("ListBox", "ID='708' Width='40' Height='30' Binding='order:tags' UIBoundary='0 0 40 30'",
                       items) +
               "</Controls>";
    }

    void WriteBook()
    {
        // Both paths in this entry start at the package root and so include Doc_0. The signature
        // files named in Sec.xml leave it out, because they are relative to the folder of the
        // security part.
        Write(L"/__main.xml",
              VelmRootXml("1.2", "<DocBody><DocInfo><DocID>ID0</DocID></DocInfo><DocRoot>Doc_0/Document.xml</DocRoot>"
                                 "<SecDescription>Doc_0/Sec.xml</SecDescription></DocBody>"));
        // The generated document supplies the names that the test later reads as doc.forms and
        // doc.structureRoot. They have to lead to the Forms.xml and Story.xml written below, or
        // those loads fail.
        Write(L"/Doc_0/Document.xml", VelmDocumentXml("1.2", 1));
        // The controls' captions place this Text unit.
        const std::string text = "<Fonts><Font ID='902' FontName='Serif'/></Fonts>"
                                 "<Texts><Text ID='901' Font='902' Size='3'><TextCode>a</TextCode></Text></Texts>";
        Write(L"/Doc_0/PublicRes.xml", VelmResPartXml(text + Controls()));
        Write(L"/Doc_0/Forms.xml",
              "<?xml version='1.0' encoding='UTF-8'?><Forms><Form ID='600' Name='order'>"
              "<DefaultFormData>order_DefaultData.xml</DefaultFormData></Form><Form ID='601' Name='survey'>"
              "<DefaultFormData>survey_DefaultData.xml</DefaultFormData><FormData>survey_Data.xml</FormData></Form>"
              "<ControlStyle Name='plain'><Border/><Background/><UIBorder/><UIBackground/>"
              "<TextStyle Font='Sans' Size='10'/></ControlStyle></Forms>");
        // The forms' data parts, which the Forms part loads with it.
        for (const wchar_t* data : {L"/Doc_0/order_DefaultData.xml", L"/Doc_0/survey_DefaultData.xml",
                                    L"/Doc_0/survey_Data.xml"})
            Write(data, "<?xml version='1.0' encoding='UTF-8'?><data/>");
        // StyleID 40 must match a PieceStyle in StyleTable.xml, since the test looks it up through
        // the loaded paragraph. The two pieces cover both ways of referring to content, a
        // ReferenceBlockList and a ReferenceObjList.
        Write(L"/Doc_0/Story.xml",
              "<?xml version='1.0' encoding='UTF-8'?><StructureRoot><Styles>StyleTable.xml</Styles>"
              "<Story Name='main'><Section Name='body'><Paragraph StyleID='40'><Fragment PageID='100'>"
              "<Piece StyleID='40'><ReferenceBlockList>[1 2]</ReferenceBlockList></Piece>"
              "<Marker Type='NewLine' Value='1'/><RubyGroup><Ruby><GuideText><ReferenceObj RefIDList='[3]'/>"
              "</GuideText><Base><ReferenceObj RefIDList='[4]'/></Base></Ruby></RubyGroup>"
              "<Piece><ReferenceObjList><ReferenceObj RefIDList='[5]'/></ReferenceObjList></Piece>"
              "</Fragment></Paragraph><SubSection Name='notes'><Paragraph/></SubSection></Section></Story>"
              "</StructureRoot>");
        Write(L"/Doc_0/StyleTable.xml",
              "<?xml version='1.0' encoding='UTF-8'?><StyleTable><PieceStyle ID='40' Name='body'><Text>"
              "<Align>Justify</Align></Text></PieceStyle></StyleTable>");
        Write(L"/Doc_0/Sec.xml",
              "<?xml version='1.0' encoding='UTF-8'?><Security ID='1'><DigestMethod>SHA-256</DigestMethod>"
              "<EncryptMethod>AES-128-CTR</EncryptMethod><EncryptMode>1</EncryptMode><SegmentDescription>"
              "<SegmentMethod>PageRange</SegmentMethod><SegmentTable><Segment SegID='1' PageRange='[1]'>"
              "<Component>Pages/Page_0/Content.xml</Component></Segment></SegmentTable></SegmentDescription>"
              "<LocalSecurity><PwdMethod>PBKDF2</PwdMethod><AdminPassword>YQ==</AdminPassword><UserPassword>dQ=="
              "</UserPassword><RightsObject/><CKEncryptMethod>AES-128-CBC</CKEncryptMethod></LocalSecurity>"
              "<Signature ID='10' Type='Binary' RevisionNumber='1' TimeStamp='2024-01-01'><SignatureFile>"
              "Signs/Sign_0/Signature.xml</SignatureFile></Signature><Signature ID='11' Type='Binary' "
              "RevisionNumber='2' TimeStamp='2024-02-01'><SignatureFile>Signs/Sign_1/Signature.xml</SignatureFile>"
              "</Signature></Security>");
        // These two paths repeat the SignatureFile entries of Sec.xml with the folder in front, so
        // a change in one place needs the same change in the other.
        for (const wchar_t* path : {L"/Doc_0/Signs/Sign_0/Signature.xml", L"/Doc_0/Signs/Sign_1/Signature.xml"}) {
            Write(path, "<?xml version='1.0' encoding='UTF-8'?><BinarySignature ID='1'><DigestMethod>SHA-1"
                        "</DigestMethod><DigestValue>ZA==</DigestValue><SignatureMethod>ECDSA</SignatureMethod>"
                        "<SignatureValue>c2ln</SignatureValue><CertificationType>X509</CertificationType>"
                        "<CertificationData>Yw==</CertificationData></BinarySignature>");
        }
    }
};

CWideString InFolder(const CWideString& folder, const CWideString& name)
{
    // CombinePath writes its result into its first argument, so it is given a copy and the
    // caller's string, such as doc.forms, stays as it was.
    CWideString path = name;
    CombinePath(path, folder);
    return path;
}

TEST_F(StructurePartsBookTest, EveryPartLoadsWithoutDiagnostics)
{
    WriteBook();
    const int before = m_context.GetDiagLog().GetCount();
    // The package root is read twice because its full schema depends on the version stored inside
    // it. The header schema needs no schema set and yields the version and subset type; once these
    // have set the context's format, the main schema for that format is bound into a fresh object.
    CXEKPackageRoot header;
    Bind(L"/__main.xml", CXEKSchemaSet::GetMainHeaderSchema(), &header);
    m_context.SetFormat(header.version, header.subsetType);
    CXEKPackageRoot root;
    root.SetContext(&m_context);
    int result = -1;
    Bind(L"/__main.xml", m_context.GetSchemaSet()->GetMainSchema(), &root, &result);
    ASSERT_EQ(result, 0);
    const CXEKDocEntry& entry = *root.docBody->front();
    CXEKDoc doc;
    doc.SetContext(&m_context);
    Bind(entry.docRoot.GetString(), m_context.GetSchemaSet()->GetDocumentSchema(), &doc, &result);
    ASSERT_EQ(result, 0);
    // The document's own folder is the base for the part names that follow, since the document and
    // the structure part name their companions relative to it.
    CWideString folder;
    GetParentFolder(entry.docRoot, folder);

    // From here on the parts are given a parent instead of a context of their own. Locals are
    // destroyed in reverse order, so doc outlives the parts declared after it that point to it.
    CXEKResourcePart res(&doc, InFolder(folder, L"PublicRes.xml").GetString());
    EXPECT_EQ(res.Load(), 0);
    for (int32_t id = 700; id <= 708; ++id) {
        // The cast gives null both for an ID that is not found and for a resource that is no form
        // control, so one comparison covers either outcome.
        const auto* control = dynamic_cast<const CXEKFormControl*>(res.FindResource(id, kXEKKindNone));
        // Radios are reached through their group only.
        EXPECT_EQ(control != nullptr, id != 704) << id;
    }

    CXEKForms forms(&doc, InFolder(folder, doc.forms).GetString());
    EXPECT_EQ(forms.LoadPart(), 0);
    EXPECT_EQ(forms.GetFormCount(), 2);
    EXPECT_NE(forms.FindControlStyle(L"plain"), nullptr);

    CXEKStructureDoc structure;
    structure.SetParent(&doc);
    EXPECT_EQ(structure.LoadStory(InFolder(folder, doc.structureRoot).GetString()), 0);
    ASSERT_NE(structure.story, nullptr);
    const CXEKStructGroup& section = *structure.story->front()->section->front();
    // The section holds the paragraph and the sub-section, hence two items. The fragment's four
    // are piece, marker, ruby group and piece.
    ASSERT_EQ(section.items->size(), 2u);
    const auto& paragraph = *static_cast<const CXEKStructItem*>(section.items->front());
    EXPECT_EQ(paragraph.fragment->front()->items->size(), 4u);

    // The style table hangs on the structure document, not on doc, and gets its name from there.
    // Finding the paragraph's style in it closes the chain from story to table.
    CXEKStyleTable styles(&structure, InFolder(folder, structure.styles).GetString());
    EXPECT_EQ(styles.Load(), 0);
    EXPECT_NE(styles.FindStyle(paragraph.styleID), nullptr);

    CXEKSecurityPart security;
    security.SetParent(&doc);
    // This single call also reads the two signature parts, which is why each entry is expected to
    // have its data already.
    EXPECT_EQ(security.Load(entry.secDescription.GetString()), 0);
    ASSERT_NE(security.signature, nullptr);
    ASSERT_EQ(security.signature->size(), 2u);
    for (const CXEKSignatureEntry* signature : *security.signature) {
        ASSERT_NE(signature->data, nullptr);
        EXPECT_EQ(signature->data->signatureMethod, 6);
    }
    EXPECT_EQ(security.localSecurity->GetParent(), &security);
    EXPECT_EQ(DescribeFrom(before), L"");
}

} // namespace

}  // namespace ORVIA_UNITY_ID
