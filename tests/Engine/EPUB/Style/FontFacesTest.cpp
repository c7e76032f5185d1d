#include "Engine/EPUB/Style/FontFaces.h"

#include <gtest/gtest.h>

#include "Engine/EPUB/Style/RuleStore.h"
#include "StyleFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

class FontFacesTest : public StyleTest {
protected:
    // A package over a book holding the font files a.ttf, ai.ttf and b.ttf
    // under OEBPS/fonts/, with the sheet parsed as OEBPS/style.css.
    std::unique_ptr<CEPKPackage> WithSheet(const std::wstring& css)
    {
        CEpubBookBuilder book = CEpubBookBuilder::SmallBook();
        for (const char* name : {"a.ttf", "ai.ttf", "b.ttf"})
            book.Set(std::string("OEBPS/fonts/") + name, "font");
        int status = -1;
        auto package = Open(book, &status);
        EXPECT_EQ(status, 0);
        const CWideString name(L"OEBPS/style.css");
        package->CssParser()->ParseText(CWideString(css.c_str()), &name, 7, package.get());
        return package;
    }
    // The faces of the rule record filed under a class key: "family/style/
    // weight[sources]" each.
    static std::string FacesOf(const CEPKPackage& package, const wchar_t* key)
    {
        const EPKKeyBucket* bucket = package.RuleStore().FindKeyBucket(CWideString(key));
        if (bucket == nullptr || bucket->Entries.IsEmpty() || bucket->Entries.Entries()[0].Style->Font == nullptr)
            return "(none)";
        return Describe(bucket->Entries.Entries()[0].Style->Font->Faces);
    }
    static std::string Describe(const std::vector<EPKFontFace*>& faces)
    {
        std::string out;
        for (const EPKFontFace* face : faces) {
            out += (out.empty() ? "" : " ") + StyleText::Narrow(CWideString(face->FamilyName)) + "/" +
                   std::to_string(face->FontStyle) + "/" + std::to_string(face->Weight) + "[";
            for (size_t i = 0; i < face->Sources.size(); ++i)
                out += (i ? "," : "") + StyleText::Narrow(face->Sources[i]->href);
            out += "]";
            if (face->Generic != 0)
                out += "g" + std::to_string(face->Generic);
        }
        return out;
    }
};

TEST_F(FontFacesTest, ItalicFacesAndTheirFiles)
{
    auto package = WithSheet(L"@font-face { font-family: A; src: url(fonts/a.ttf) format('truetype') }"
                             L"@font-face { font-family: \"A\"; font-style: italic; src: url(\"fonts/ai.ttf\") }"
                             L".i { font-family: A; font-style: italic } .n { font-family: A }");
    EXPECT_EQ(FacesOf(*package, L".i"), "A/2/0[OEBPS/fonts/ai.ttf]");
    EXPECT_EQ(FacesOf(*package, L".n"), "A/0/0[OEBPS/fonts/a.ttf]");
}

TEST_F(FontFacesTest, WeightsAndBorrowing)
{
    auto package = WithSheet(L"@font-face { font-family: A; src: url(fonts/a.ttf) }"
                             L".b { font-family: A; font-weight: bold } .it { font-family: A; font-style: italic }"
                             L".w400 { font-family: A; font-weight: 400 } .none { font-family: serif, A, monospace }");
    // No face of A lies above 600: the bold face stays without sources.
    EXPECT_EQ(FacesOf(*package, L".b"), "A/0/700[]");
    // The italic face borrows the normal face's file.
    EXPECT_EQ(FacesOf(*package, L".it"), "A/2/0[OEBPS/fonts/a.ttf]");
    // An unset weight and 400 select the same face.
    EXPECT_EQ(FacesOf(*package, L".w400"), "A/0/0[OEBPS/fonts/a.ttf]");
    EXPECT_EQ(FacesOf(*package, L".none"), "serif/0/0[]g1 A/0/0[OEBPS/fonts/a.ttf] monospace/0/0[]g5");
}

TEST_F(FontFacesTest, FamilyNamesCollapseTheirSpacing)
{
    auto package = NewPackage();
    EPKFontGroup group;
    group.Families = {CWideString(L"Foo  Bar"), CWideString(L"Foo Bar"), CWideString(L"Foo\tBar"),
                      CWideString(L"foo bar"), CWideString(L" Foo Bar")};
    ResolveFontFaces(package.get(), &group, nullptr, false);
    ASSERT_EQ(group.Faces.size(), 5u);
    for (size_t i : {1, 2, 4})
        EXPECT_EQ(group.Faces[i], group.Faces[0]) << i;
    EXPECT_NE(group.Faces[3], group.Faces[0]); // case counts
    EXPECT_EQ(package->FontFamilies().size(), 2u);
    EXPECT_EQ(StyleText::Narrow(CWideString(group.Faces[0]->FamilyName)), "Foo Bar");
}

TEST_F(FontFacesTest, MissingFilesAndLaterSources)
{
    auto package = WithSheet(L"@font-face { font-family: B; src: url(fonts/missing.ttf) }"
                             L"@font-face { font-family: B; font-style: italic; src: url(fonts/b.ttf) }"
                             L"@font-face { ; font-family: C; src: url(fonts/a.ttf) }"
                             L"@font-face { font-family: D }");
    const auto& families = package->FontFamilies();
    std::string names;
    for (const auto& entry : families)
        names += StyleText::Narrow(entry.first) + ";";
    // C and D register nothing; the default sheet names monospace.
    ASSERT_EQ(names, "B;monospace;");
    const EPKFontFamily& b = *families.at(CWideString(L"B"));
    ASSERT_EQ(b.Faces.size(), 2u);
    EXPECT_FALSE(b.Faces[0]->HasSources);
    EXPECT_TRUE(b.Faces[0]->Sources.empty());
    EXPECT_TRUE(b.Faces[1]->HasSources);
    // A later resolution without sources lends the file of the sibling.
    EPKFontGroup group;
    group.Families = {CWideString(L"B")};
    ResolveFontFaces(package.get(), &group, nullptr, false);
    ASSERT_EQ(group.Faces.size(), 1u);
    EXPECT_EQ(group.Faces[0], b.Faces[0].get());
    EXPECT_EQ(Describe(group.Faces), "B/0/0[OEBPS/fonts/b.ttf]");
    EXPECT_TRUE(b.Faces[0]->HasSources);
}

TEST_F(FontFacesTest, PutInFront)
{
    auto package = NewPackage();
    EPKFontGroup first;
    first.Families = {CWideString(L"X"), CWideString(L"Y")};
    ResolveFontFaces(package.get(), &first, nullptr, false);
    EPKFontGroup group;
    group.Families = {CWideString(L"Y")};
    group.Faces = first.Faces;
    ResolveFontFaces(package.get(), &group, nullptr, true);
    // The face found goes in front; it then stands in the list twice.
    EXPECT_EQ(Describe(group.Faces), "Y/0/0[] X/0/0[] Y/0/0[]");
}

// Names written in a sheet reach the registry with their spacing as written;
// a tab inside a quoted name still finds the face declared with one space.
TEST_F(FontFacesTest, SheetNamesWithTabsFindTheirFace)
{
    auto package = WithSheet(L"@font-face { font-family: 'Foo\tBar'; src: url(fonts/a.ttf) }"
                             L".x { font-family: Foo Bar } .y { font: 12px \"Foo\t Bar\", serif }");
    EXPECT_EQ(FacesOf(*package, L".x"), "Foo Bar/0/0[OEBPS/fonts/a.ttf]");
    EXPECT_EQ(FacesOf(*package, L".y"), "Foo Bar/0/0[OEBPS/fonts/a.ttf] serif/0/0[]g1");
}

} // namespace

}  // namespace ORVIA_UNITY_ID
