#include <gtest/gtest.h>

#include <string>

#include "Engine/VELM/Binding/PartNamer.h"
#include "support/velm/VelmBookFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

class PartNamerTest : public VelmBookTest {
protected:
    CXEKPartNamer& Namer() { return *m_context.GetPartNamer(); }

    // Each call's result and name, "code:name".
    template <class Call>
    std::wstring Named(Call call)
    {
        CWideString out(L"(unchanged)");
        const int result = call(Namer(), out);
        return std::to_wstring(result) + L":" + out.GetString();
    }
};

TEST_F(PartNamerTest, TemplatesOfEveryKind)
{
    Write(L"/Page_3/Content.xml", "<Page/>");
    Write(L"/Doc_1/Page_2/Res/a.xml", "<Res/>");
    const CWideString doc(L"/Doc_1/");
    const struct {
        std::function<int(CXEKPartNamer&, CWideString&)> call;
        const wchar_t* expected;
    } cases[] = {
        {[&](CXEKPartNamer& n, CWideString& o) { return n.NewResPartName(doc, o); }, L"0:/Doc_1/Res_1.xml"},
        {[&](CXEKPartNamer& n, CWideString& o) { return n.NewResPartName(doc, o); }, L"0:/Doc_1/Res_2.xml"},
        {[&](CXEKPartNamer& n, CWideString& o) { return n.NewResPartName(doc, o); }, L"0:/Doc_1/Res_3.xml"},
        {[](CXEKPartNamer& n, CWideString& o) { return n.NewPagePartName(3, o); }, L"0:Page_3(2)/Content.xml"},
        {[](CXEKPartNamer& n, CWideString& o) { return n.NewDocumentPartName(0, o); }, L"0:/Doc_1/Document.xml"},
        {[](CXEKPartNamer& n, CWideString& o) { return n.NewDocumentPartName(1, o); }, L"0:/Doc_2/Document.xml"},
        // A part lies under /Doc_1/Page_2/Res/.
        {[](CXEKPartNamer& n, CWideString& o) { return n.NewResFolderName(CWideString(L"/Doc_1/Page_2/Res_1.xml"), o); },
         L"0:Res_(2)"},
        {[](CXEKPartNamer& n, CWideString& o) { return n.NewResFolderName(CWideString(L"/Doc_1/Page_2/Res_1.xml"), o); },
         L"0:Res_(3)"},
        {[](CXEKPartNamer& n, CWideString& o) { return n.NewResFolderName(CWideString(L"/Doc_1/Page_9/Res_1.xml"), o); },
         L"0:Res"},
        {[&](CXEKPartNamer& n, CWideString& o) { return n.NewStyleTablePartName(doc, o); },
         L"0:/Doc_1/StyleTable.xml"},
        // Not unique: the same name again.
        {[&](CXEKPartNamer& n, CWideString& o) { return n.NewStyleTablePartName(doc, o); },
         L"0:/Doc_1/StyleTable.xml"},
        {[&](CXEKPartNamer& n, CWideString& o) { return n.NewStructureRootPartName(doc, o); },
         L"0:/Doc_1/StructureRoot.xml"},
        {[&](CXEKPartNamer& n, CWideString& o) { return n.NewFormsPartName(doc, o); }, L"0:/Doc_1/Forms.xml"},
        {[&](CXEKPartNamer& n, CWideString& o) { return n.NewSecurityPartName(doc, o); }, L"0:/Doc_1/Sec.xml"},
        {[&](CXEKPartNamer& n, CWideString& o) { return n.NewEmbeddedFontClusterName(doc, CWideString(L"7"), o); },
         L"0:/Doc_1/EmbeddedFontCluster_7.efc"},
        {[&](CXEKPartNamer& n, CWideString& o) { return n.NewFontPartName(doc, CWideString(), CWideString(L"4"), o); },
         L"0:/Doc_1/Font_4"},
        {[&](CXEKPartNamer& n, CWideString& o) {
             return n.NewFontPartName(doc, CWideString(L"ttf"), CWideString(L"4"), o);
         },
         L"0:/Doc_1/Font_4.ttf"},
        {[&](CXEKPartNamer& n, CWideString& o) {
             return n.NewMediaPartName(doc, CWideString(L"mp3"), CWideString(L"5"), o);
         },
         L"0:/Doc_1/Media_5.mp3"},
        {[&](CXEKPartNamer& n, CWideString& o) {
             return n.NewImagePartName(doc, CWideString(L"png"), CWideString(L"6"), CWideString(L"s"), o);
         },
         L"0:/Doc_1/Image_6_s.png"},
        {[&](CXEKPartNamer& n, CWideString& o) {
             return n.NewImagePartName(doc, CWideString(), CWideString(L"6"), CWideString(), o);
         },
         L"0:/Doc_1/Image_6"},
        {[&](CXEKPartNamer& n, CWideString& o) { return n.NewCGUFolder(doc, CWideString(L"8"), o); },
         L"0:/Doc_1/CGU_8/"},
        {[](CXEKPartNamer& n, CWideString& o) { return n.NewCoverPartName(CWideString(L"/"), CWideString(L"jpg"), o); },
         L"0:/DocInfo/Cover.jpg"},
        {[](CXEKPartNamer& n, CWideString& o) { return n.NewCoverPartName(CWideString(L"/"), CWideString(L"jpg"), o); },
         L"0:/DocInfo/Cover(2).jpg"},
        {[](CXEKPartNamer& n, CWideString& o) { return n.NewSignaturePartName(-3, o); },
         L"0:Signature/Signature_-3.xml"},
        {[](CXEKPartNamer& n, CWideString& o) { return n.NewFormDataPartName(CWideString(L"F"), 1, o); },
         L"0:F_DefaultData.xml"},
        {[](CXEKPartNamer& n, CWideString& o) { return n.NewFormDataPartName(CWideString(L"F"), 0, o); },
         L"0:F_Data.xml"},
        {[](CXEKPartNamer& n, CWideString& o) { return n.NewExtensionPartName(CWideString(L"x"), o); },
         L"0:Extension/x.dat"},
        {[](CXEKPartNamer& n, CWideString& o) { return n.NewExtensionPartName(CWideString(L"X"), o); },
         L"0:Extension/X(2).dat"},
        {[](CXEKPartNamer& n, CWideString& o) { return n.NewLaunchFilePartName(CWideString(), o); },
         L"0:LaunchAction/File"},
        {[](CXEKPartNamer& n, CWideString& o) { return n.NewLaunchFilePartName(CWideString(L"exe"), o); },
         L"0:LaunchAction/File.exe"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Named(c.call), c.expected);
}

TEST_F(PartNamerTest, PrefixAndTakenNames)
{
    Write(L"/Page_3/Content.xml", "<Page/>");
    Namer().SetPrefix(CWideString(L"/"));
    EXPECT_EQ(Named([](CXEKPartNamer& n, CWideString& o) { return n.NewPagePartName(3, o); }),
              L"0:/Page_3(2)/Content.xml");
    // Letter case does not make a name new.
    ASSERT_EQ(Namer().AddName(CWideString(L"/PAGE_4/content.XML")), 0);
    EXPECT_EQ(Named([](CXEKPartNamer& n, CWideString& o) { return n.NewPagePartName(4, o); }),
              L"0:/Page_4(2)/Content.xml");
    EXPECT_EQ(Named([](CXEKPartNamer& n, CWideString& o) { return n.NewTemplatePagePartName(1, o); }),
              L"0:/TemplatePage_1/Content.xml");
    Namer().Clear();
    EXPECT_EQ(Named([](CXEKPartNamer& n, CWideString& o) { return n.NewPagePartName(4, o); }),
              L"0:/Page_4/Content.xml");
}

TEST_F(PartNamerTest, EveryRetryTakenAnswersOne)
{
    const CWideString folder(L"/D/");
    ASSERT_EQ(Namer().AddName(CWideString(L"/D/Res_1.xml")), 0);
    for (int i = 2; i <= 9999; ++i)
        ASSERT_EQ(Namer().AddName(folder + L"Res_" + CWideString(std::to_wstring(i).c_str()) + L".xml"), 0);
    EXPECT_EQ(Named([&](CXEKPartNamer& n, CWideString& o) { return n.NewResPartName(folder, o); }),
              L"1:(unchanged)");
    // Retry 10000 is never tried; freeing 9999 gives it.
    CXEKPartNamer fresh(nullptr);
    for (int i = 1; i <= 9998; ++i)
        ASSERT_EQ(fresh.AddName(folder + L"Res_" + CWideString(std::to_wstring(i).c_str()) + L".xml"), 0);
    CWideString out;
    EXPECT_EQ(fresh.NewResPartName(folder, out), 0);
    EXPECT_EQ(out, L"/D/Res_9999.xml");
}

} // namespace

}  // namespace ORVIA_UNITY_ID
