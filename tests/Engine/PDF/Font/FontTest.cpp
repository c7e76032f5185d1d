/*
 * Checks what CDPKFont makes of a font dictionary: its class and kind, names, descriptor values,
 * embedded program and entry in the font cache. The tests put objects into an in-memory document,
 * load a font through the fixture and read the results back. Loading for metrics only reads no
 * program and registers no face, which keeps the descriptor tests apart from those on sharing and
 * name resolution. Those need UseFontCache before the first load, and they share the fixture's
 * program map, where font data is kept by object number.
 */
#include "Engine/PDF/Font/Font.h"

#include <gtest/gtest.h>

#include "Engine/PDF/Font/CIDFont.h"
#include "Engine/PDF/Font/SimpleFont.h"
#include "support/fonts/TrueTypeFontBuilder.h"
#include "tests/Engine/PDF/Font/FontTestDocument.h"

namespace ORVIA_UNITY_ID {

namespace {

class FontTest : public FontTestBase {
protected:
    // Builds a small real TrueType program with a box as the glyph for A, because registering a
    // face needs data that parses as a font.
    std::vector<uint8_t> TrueTypeProgram()
    {
        TrueTypeFontBuilder builder;
        builder.AddBox('A', 600);
        return builder.Build();
    }
};

TEST_F(FontTest, SubsetTagRule)
{
    struct Case {
        const char* name;
        bool tagged;
    };
    // A tag is exactly six characters followed by a plus sign. The accepted range is one wider
    // than A to Z at both ends, taking "@" and "[" but not the backslash after them. Five or seven
    // letters, lower case or a missing plus make it part of the name.
    for (const Case& c : {Case{"ABCDEF+Arial", true}, Case{"@[AAAA+X", true}, Case{"ABCDE+Arial", false},
                          Case{"abcdef+Arial", false}, Case{"ABCDEFG+Arial", false}, Case{"ABC\\EF+Arial", false},
                          Case{"ABCDEF", false}, Case{"", false}}) {
        EXPECT_EQ(CDPKFont::HasSubsetTag(c.name), c.tagged) << c.name;
        std::string name = c.name;
        CDPKFont::RemoveSubsetTag(name);
        // Removing the tag drops seven characters, the six and the plus sign. An untagged name
        // stays unchanged.
        EXPECT_EQ(name, c.tagged ? std::string(c.name).substr(7) : std::string(c.name));
    }
}

TEST_F(FontTest, ClassAndKindBySubtype)
{
    struct Case {
        const char* subtype; // null: no Subtype
        DPKFontKind kind;
        bool cid;
    };
    // Type0 is the one CID case, and its kind is Other, so the kind alone does not tell a
    // composite font from an unknown subtype. It has no DescendantFonts here and still has to
    // load.
    const Case cases[] = {
        {"Type1", kDPKFontType1, false},     {"MMType1", kDPKFontType1, false}, {"Type1C", kDPKFontType1C, false},
        {"TrueType", kDPKFontTrueType, false}, {"Type3", kDPKFontType3, false},  {"Other", kDPKFontOther, false},
        {nullptr, kDPKFontOther, false},      {"Type0", kDPKFontOther, true},
    };
    // Ids are handed out by the font cache, so it has to be in place before the first load. The
    // numbering starts at 1.
    UseFontCache();
    int previousId = 0;
    for (const Case& c : cases) {
        CDPKValue dict = doc.Dict({{"BaseFont", Name("Foo")}});
        if (c.subtype != nullptr)
            dict.GetDict()->Set(DPKNames::Subtype, Name(c.subtype));
        CDPKFont* font = Load(dict);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->GetKind(), c.kind) << (c.subtype ? c.subtype : "none");
        EXPECT_EQ(font->IsCID(), c.cid ? 1 : 0);
        EXPECT_EQ(font->GetResourceName(), "F1");
        // Each font takes the next id of the document's font cache.
        EXPECT_EQ(font->GetFontId(), previousId + 1);
        previousId = font->GetFontId();
    }
    // A BaseFont that is not a name gives empty names.
    CDPKFont* unnamed = Load(doc.Dict({{"Subtype", Name("Type1")}, {"BaseFont", PdfInteger(3)}}));
    EXPECT_EQ(unnamed->GetLookupName(), "");
    EXPECT_EQ(unnamed->GetDisplayName(), "");
}

TEST_F(FontTest, DescriptorEntries)
{
    CDPKValue fontFile2 = Stream({}, "not a font");
    // Object 20 holds the same stream that one case below puts directly into the descriptor. That
    // shows a program counts only when it is given by reference.
    doc.Put(20, 0, fontFile2);
    doc.Put(21, 0, Stream({{"Subtype", Name("Type1C")}}, "cff"));
    doc.Put(22, 0, Stream({{"Subtype", Name("OpenType")}}, "otf"));
    doc.Put(23, 0, Stream({{"Subtype", Name("OpenType")}}, "OTTO"));
    // A programObject of -1 means that the font ends up with no embedded program.
    struct Case {
        const char* subtype;
        const char* baseFont;
        CDPKValue descriptor;
        DPKFontKind kind;
        const char* lookupName; // metrics-only, so no binding changes it
        int programObject;
    };
    // FontName replaces BaseFont only when it is the same name with a subset tag: "XYZABC+Foo"
    // wins over "Foo", but "Bar" does not. Type1 ignores a FontFile2 entry. Object 22 does not
    // begin with "OTTO" and gives the TrueType kind, while object 23 does and gives Type1C,
    // whatever the Subtype of the font says. Object 99 does not exist, so that font counts as not
    // embedded.
    const Case cases[] = {
        {"Type1", "ABCDEF+Arial", doc.Dict({{"FontName", Name("ABCDEF+Arial")}}), kDPKFontType1, "ABCDEF+Arial", -1},
        {"Type1", "Foo", doc.Dict({{"FontName", Name("XYZABC+Foo")}}), kDPKFontType1, "XYZABC+Foo", -1},
        {"Type1", "Foo", doc.Dict({{"FontName", Name("Bar")}}), kDPKFontType1, "Foo", -1},
        {"Type1", "Foo", doc.Dict({{"FontFile2", PdfRef(20, 0)}}), kDPKFontType1, "Foo", -1},
        {"Type1", "Foo", doc.Dict({{"FontFile3", PdfRef(21, 0)}}), kDPKFontType1C, "Foo", 21},
        {"Type1", "Foo", doc.Dict({{"FontFile", PdfRef(20, 0)}}), kDPKFontType1, "Foo", 20},
        {"Type1", "Foo", doc.Dict({{"FontFile", fontFile2}}), kDPKFontType1, "Foo", -1}, // direct: not a reference
        {"TrueType", "Foo", doc.Dict({{"FontFile2", PdfRef(20, 0)}}), kDPKFontTrueType, "Foo", 20},
        // An OpenType program: its first bytes say whether its outlines
        // are compact, and the kind follows them.
        {"TrueType", "Foo", doc.Dict({{"FontFile3", PdfRef(22, 0)}}), kDPKFontTrueType, "Foo", 22},
        {"Type1", "Foo", doc.Dict({{"FontFile3", PdfRef(22, 0)}}), kDPKFontTrueType, "Foo", 22},
        {"TrueType", "Foo", doc.Dict({{"FontFile3", PdfRef(23, 0)}}), kDPKFontType1C, "Foo", 23},
        {"Type1", "Foo", doc.Dict({{"FontFile3", PdfRef(23, 0)}}), kDPKFontType1C, "Foo", 23},
        {"TrueType", "Foo", doc.Dict({{"FontFile3", PdfRef(99, 0)}}), kDPKFontTrueType, "Foo", -1},
    };
    for (const Case& c : cases) {
        CDPKFont* font = Load(
            doc.Dict({{"Subtype", Name(c.subtype)}, {"BaseFont", Name(c.baseFont)}, {"FontDescriptor", c.descriptor}}),
            "F1", 1);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->GetKind(), c.kind) << c.baseFont;
        EXPECT_EQ(font->GetLookupName(), c.lookupName) << c.baseFont;
        EXPECT_EQ(font->GetProgramObject(), c.programObject) << c.baseFont;
        // The embedded flag follows from the program reference alone, since these metrics-only
        // loads never read the data.
        EXPECT_EQ(font->IsEmbedded(), c.programObject >= 0);
    }

    CDPKFont* metrics = Load(doc.Dict({{"Subtype", Name("Type1")},
                                       {"BaseFont", Name("Foo")},
                                       {"FontDescriptor", doc.Dict({{"FontName", Name("ABCDEF+Foo")},
                                                                    {"FontFamily", PdfStringOf("Foo Family")},
                                                                    {"Flags", PdfInteger(32)},
                                                                    {"MissingWidth", PdfReal(250.5)},
                                                                    {"Ascent", PdfInteger(0)},
                                                                    {"Descent", PdfInteger(-250)},
                                                                    {"FontBBox", doc.Array({PdfInteger(-100),
                                                                                            Name("x"), PdfInteger(900),
                                                                                            PdfInteger(800)})}})}}));
    // The embedded name has its subset tag removed, unlike the lookup name in the cases above.
    EXPECT_EQ(metrics->GetEmbeddedName(), "Foo");
    EXPECT_EQ(metrics->GetFontFamily(), "Foo Family");
    EXPECT_EQ(metrics->GetFlags(), 32u);
    // MissingWidth is kept in the units of the file, while ascent, descent and box are divided by
    // 1000: -250 becomes -0.25.
    EXPECT_DOUBLE_EQ(metrics->GetMissingWidth(), 250.5);
    EXPECT_DOUBLE_EQ(metrics->GetAscent(), 0.95); // a zero Ascent keeps the default
    EXPECT_DOUBLE_EQ(metrics->GetDescent(), -0.25);
    EXPECT_DOUBLE_EQ(metrics->GetBBox()[0], -0.1);
    // The second box entry is a name and not a number. It counts as 0 and the other entries are
    // still read.
    EXPECT_DOUBLE_EQ(metrics->GetBBox()[1], 0);
    EXPECT_DOUBLE_EQ(metrics->GetBBox()[3], 0.8);
}

TEST_F(FontTest, SharedProgramIsReadOnceAndRegistered)
{
    UseFontCache();
    doc.Put(30, 0, Stream({}, TrueTypeProgram()));
    auto trueType = [&](const char* name) {
        return doc.Dict({{"Subtype", Name("TrueType")},
                         {"BaseFont", Name(name)},
                         {"FontDescriptor", doc.Dict({{"FontFile2", PdfRef(30, 0)}})}});
    };
    // Two separate font dictionaries refer to program object 30. The program map is keyed by that
    // number, so the second load finds the data of the first.
    CDPKFont* first = Load(trueType("ABCDEF+One"), "F1");
    CDPKFont* second = Load(trueType("ABCDEF+One"), "F2");
    // One opening of the stream and one map entry serve both fonts, and both point at the same
    // bytes. Neither font may therefore free the data itself.
    EXPECT_EQ(access.opened, 1);
    EXPECT_EQ(programs.Count(), 1u);
    EXPECT_EQ(first->GetProgramData(), second->GetProgramData());
    EXPECT_GT(first->GetProgramLength(), 0);
    // The embedded font keeps its tag at the font cache, and both ids find a face.
    EXPECT_EQ(first->GetLookupName(), "ABCDEF+One");
    EXPECT_NE(cache->FindFaceEntry(first->GetFontId()), nullptr);
    EXPECT_NE(cache->FindFaceEntry(second->GetFontId()), nullptr);

    // A program reference that is no stream: the map records no data, the
    // font is neither registered nor resolved by name.
    doc.Put(31, 0, PdfInteger(5));
    CDPKFont* broken = Load(doc.Dict({{"Subtype", Name("TrueType")},
                                      {"BaseFont", Name("Broken")},
                                      {"FontDescriptor", doc.Dict({{"FontFile2", PdfRef(31, 0)}})}}));
    EXPECT_FALSE(broken->IsEmbedded());
    // The failed read leaves an empty entry in the map, so an entry being present does not mean
    // there is data. The size has to be checked as well.
    ASSERT_NE(programs.Find(31), nullptr);
    EXPECT_EQ(programs.Find(31)->Size(), 0u);
    EXPECT_EQ(broken->GetProgramData(), nullptr);
    EXPECT_EQ(cache->FindFaceEntry(broken->GetFontId()), nullptr);

    // Metrics only: nothing read, nothing registered.
    doc.Put(32, 0, Stream({}, TrueTypeProgram()));
    CDPKFont* metrics = Load(doc.Dict({{"Subtype", Name("TrueType")},
                                       {"BaseFont", Name("Two")},
                                       {"FontDescriptor", doc.Dict({{"FontFile2", PdfRef(32, 0)}})}}),
                             "F3", 1);
    // A font can name a program and still have no map entry, because a metrics-only load does not
    // touch the map.
    EXPECT_EQ(programs.Find(32), nullptr);
    EXPECT_EQ(cache->FindFaceEntry(metrics->GetFontId()), nullptr);
}

TEST_F(FontTest, NamedFontResolvesThroughTheRegistry)
{
    UseFontCache();
    // The comma separates family and style in the PDF name. After loading, the lookup name has a
    // space in its place and the style is 1 for bold.
    CDPKFont* font = Load(doc.Dict({{"Subtype", Name("TrueType")}, {"BaseFont", Name("DejaVuSans,Bold")}}));
    EXPECT_EQ(font->GetLookupName(), "DejaVuSans Bold");
    EXPECT_EQ(font->GetStyle(), 1);
    // A name that does not convert falls back to the resource name: nothing
    // is asked for an empty name.
    CDPKFont* unnamed = Load(doc.Dict({{"Subtype", Name("Type1")}}), "R7");
    EXPECT_EQ(unnamed->GetLookupName(), "");
}

TEST_F(FontTest, ReferenceCounting)
{
    // Calls Load directly to see the count as the loader leaves it. A new font starts at 0, so
    // whoever keeps it has to add the first reference.
    CDPKFont* font = CDPKFont::Load(&doc, "F1", &programs, 1, CDPKValue(), doc.Dict({{"Subtype", Name("Type1")}}));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetRefCount(), 0);
    EXPECT_EQ(font->AddRef(), 1);
    EXPECT_EQ(font->AddRef(), 2);
    EXPECT_EQ(font->Release(), 1);
    // AddRef and Release return the new count. The pointer is not used again once it has come back
    // to 0.
    EXPECT_EQ(font->Release(), 0);
}

TEST_F(FontTest, CIDSystemInfo)
{
    // Starts with old text so that the checks can tell an overwritten or cleared string from an
    // untouched one.
    std::string text = "stale";
    EXPECT_TRUE(CDPKFont::GetCIDSystemInfo(
        doc.Dict({{"CIDSystemInfo", doc.Dict({{"Registry", PdfStringOf("Adobe")}, {"Ordering", PdfStringOf("GB1")}})}}),
        text));
    EXPECT_EQ(text, "Adobe-GB1");
    // Registry is a name here and not a string, which fails the whole lookup. The result is
    // cleared, so no earlier collection and no half such as "-GB1" remains.
    EXPECT_FALSE(CDPKFont::GetCIDSystemInfo(
        doc.Dict({{"CIDSystemInfo", doc.Dict({{"Registry", Name("Adobe")}, {"Ordering", PdfStringOf("GB1")}})}}), text));
    EXPECT_EQ(text, "");
    // A dictionary without CIDSystemInfo fails in the same way.
    EXPECT_FALSE(CDPKFont::GetCIDSystemInfo(doc.Dict({}), text));
}

} // namespace

}  // namespace ORVIA_UNITY_ID
