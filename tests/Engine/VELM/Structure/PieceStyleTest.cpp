// Piece styles: the PieceStyle element per format version, the readers'
// defaults, the effective copy that reflow works on, and the changes that
// reach the document.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Engine/Base/ColorValue.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/Structure/PieceStyle.h"
#include "support/velm/VelmFailingXmlWriter.h"
#include "support/velm/VelmXmlOut.h"

namespace ORVIA_UNITY_ID {

namespace {

// Runs the style's own element through an XML writer and returns the text. The part path handed
// over last matters for image references: the part lies in /Doc_0, so an image at
// /Doc_0/Res/bg.png comes out as Res/bg.png. The code that Write answers goes to result when the
// caller passes one.
std::string Written(CXEKPieceStyle& style, int32_t version, int* result = nullptr)
{
    return VelmWrittenXml(
        L"PieceStyle", [&](CXMLWriter* writer) { return style.EnsureElement()->Write(writer, 16, version); }, result,
        L"/Doc_0/StyleTable.xml");
}

// Gives a colour of the ARGB kind. It is not interchangeable with an RGB colour of the same
// components, since the comparison with the reference values looks at the kind too.
CColorValue Argb(int a, int r, int g, int b)
{
    CColorValue color;
    color.SetARGB(a, r, g, b);
    return color;
}

// The last two arguments are numbers, not flags of a bool type: 1 gives the words Italic and Bold
// in the XML, 0 leaves the element out.
XEKStyleFont* Font(const wchar_t* name, double size, const wchar_t* encoding, int italic, int bold)
{
    auto* font = new XEKStyleFont;
    font->name = name;
    font->size = size;
    font->encoding = encoding;
    font->style = italic;
    font->weight = bold;
    return font;
}

// One row of the table below: make fills a fresh style whose ID is already 7, and xml is the
// complete element expected at that version, compared character by character.
struct WriteCase {
    const char* name;
    std::function<void(CXEKPieceStyle&)> make;
    int32_t version;
    std::string xml;
};

// Covers both directions of the rule: a value equal to the reference vanishes, and a record in
// which nothing is left to write takes its parent element with it. The Type attribute and the
// empty Encoding depend on the version as well.
TEST(PieceStyleTest, WritesOnlyWhatDiffersFromTheReferenceValues)
{
    const std::vector<WriteCase> cases = {
        {"bare", [](CXEKPieceStyle&) {}, 0x102, "<PieceStyle ID=\"7\"/>"},
        {"name and base",
         [](CXEKPieceStyle& s) {
             // The style keeps its name as a pointer, so no name and an empty name are different
             // states in memory, yet both are written without a Name attribute.
             s.name = new CWideString(L"Body");
             s.base = 3;
         },
         0x102, "<PieceStyle ID=\"7\" Name=\"Body\" Base=\"3\"/>"},
        {"empty name", [](CXEKPieceStyle& s) { s.name = new CWideString(L""); }, 0x102, "<PieceStyle ID=\"7\"/>"},
        {"type kept for 1.1", [](CXEKPieceStyle& s) { s.type = 8; }, 0x101,
         "<PieceStyle ID=\"7\" Type=\"FootNote\"/>"},
        {"no type at 1.2", [](CXEKPieceStyle& s) { s.type = 8; }, 0x102, "<PieceStyle ID=\"7\"/>"},
        {"heading has no type word", [](CXEKPieceStyle& s) { s.type = 5; }, 0x101, "<PieceStyle ID=\"7\"/>"},
        {"superscript has no type word", [](CXEKPieceStyle& s) { s.type = 14; }, 0x101, "<PieceStyle ID=\"7\"/>"},
        {"ruby type", [](CXEKPieceStyle& s) { s.type = 17; }, 0x100, "<PieceStyle ID=\"7\" Type=\"Ruby\"/>"},
        {"default text with ARGB black",
         [](CXEKPieceStyle& s) {
             // A new text record starts with RGB black, while the reference is ARGB black. Without
             // the assignment below the colour would count as different and be written, as the
             // next case shows.
             s.text = new XEKStyleText;
             s.text->color = Argb(255, 0, 0, 0);
         },
         0x102, "<PieceStyle ID=\"7\"/>"},
        {"default text with RGB black", [](CXEKPieceStyle& s) { s.text = new XEKStyleText; }, 0x102,
         "<PieceStyle ID=\"7\"><Text><Color>[R 0 0 0]</Color></Text></PieceStyle>"},
        {"text values",
         [](CXEKPieceStyle& s) {
             s.text = new XEKStyleText;
             s.text->color = Argb(255, 0, 0, 0);
             s.text->align = 3;
             // Zero is written because the reference indent is 2, not 0.
             s.text->indent = 0;
             // The distance from the reference 1.0 is 0.00005, so no LineGap element appears.
             s.text->lineGap = 1.00005; // within the tolerance
             s.text->paraSpacing = 0.5;
         },
         0x102,
         "<PieceStyle ID=\"7\"><Text><Align>Justify</Align><Indent>0</Indent><ParaSpacing>0.5</ParaSpacing></Text>"
         "</PieceStyle>"},
        {"fonts per version",
         [](CXEKPieceStyle& s) {
             // Two of the four fonts survive: the one without a name and the one of size 0 are
             // skipped. Serif keeps its empty Encoding element because this is version 0x101; at
             // 0x102 it would be left out.
             s.font = new std::vector<XEKStyleFont*>{Font(L"Serif", 10.5, L"", 1, 1), Font(L"", 9, L"GB", 0, 0),
                                                     Font(L"Zero", 0, L"GB", 0, 0), Font(L"Sans", 12, L"GB", 0, 0)};
         },
         0x101,
         "<PieceStyle ID=\"7\"><Font><Name>Serif</Name><Size>10.5</Size><Encoding></Encoding><Style>Italic</Style>"
         "<Weight>Bold</Weight></Font><Font><Name>Sans</Name><Size>12</Size><Encoding>GB</Encoding></Font>"
         "</PieceStyle>"},
        {"empty encoding left out at 1.2",
         [](CXEKPieceStyle& s) { s.font = new std::vector<XEKStyleFont*>{Font(L"Serif", 10, L"", 0, 0)}; }, 0x102,
         "<PieceStyle ID=\"7\"><Font><Name>Serif</Name><Size>10</Size></Font></PieceStyle>"},
        {"white background without image", [](CXEKPieceStyle& s) {
             // Opaque ARGB white is the reference background. With no image beside it, the whole
             // Background element is dropped.
             s.background = new XEKStyleBackground;
             s.background->bgColor = Argb(255, 255, 255, 255);
         },
         0x102, "<PieceStyle ID=\"7\"/>"},
        {"background image",
         [](CXEKPieceStyle& s) {
             s.background = new XEKStyleBackground;
             s.background->bgColor = Argb(255, 255, 255, 255);
             s.background->bgImage.SetPath(L"/Doc_0/Res/bg.png");
         },
         0x102, "<PieceStyle ID=\"7\"><Background><BgImage>Res/bg.png</BgImage></Background></PieceStyle>"},
        {"background colour",
         [](CXEKPieceStyle& s) {
             s.background = new XEKStyleBackground;
             // Alpha comes first in the written value, so 128 precedes the three colour
             // components.
             s.background->bgColor = Argb(128, 1, 2, 3);
         },
         0x102, "<PieceStyle ID=\"7\"><Background><BgColor>[AR 128 1 2 3]</BgColor></Background></PieceStyle>"},
        {"zero margin", [](CXEKPieceStyle& s) { s.margin = new XEKStyleMargin; }, 0x102, "<PieceStyle ID=\"7\"/>"},
        {"negative margin writes an empty element",
         [](CXEKPieceStyle& s) {
             s.margin = new XEKStyleMargin;
             // Whether the element is opened and whether a side is written are decided separately:
             // -3 is not zero, so Margin appears, but it is not positive either, so Left does not.
             s.margin->left = -3;
         },
         0x102, "<PieceStyle ID=\"7\"><Margin/></PieceStyle>"},
        {"margin left only",
         [](CXEKPieceStyle& s) {
             s.margin = new XEKStyleMargin;
             s.margin->left = 3;
         },
         0x102, "<PieceStyle ID=\"7\"><Margin><Left>3</Left></Margin></PieceStyle>"},
        {"margin sides",
         [](CXEKPieceStyle& s) {
             // The fields go by position: the second is the right side and the fourth the bottom.
             // The two zero sides are left out.
             s.margin = new XEKStyleMargin{0, 1.5, 0, 2};
         },
         0x102, "<PieceStyle ID=\"7\"><Margin><Right>1.5</Right><Bottom>2</Bottom></Margin></PieceStyle>"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        CXEKPieceStyle style;
        style.id = 7;
        c.make(style);
        // Starts at a value other than success, so that the check for 0 below also proves that the
        // writer's answer was passed back.
        int result = -1;
        EXPECT_EQ(Written(style, c.version, &result), c.xml);
        EXPECT_EQ(result, 0);
    }
}

// Write makes many writer calls, and each can fail. The test lets them fail one after the other
// and checks that the answer names the step that was under way, in the order in which the steps
// run.
TEST(PieceStyleTest, EveryFailingWriterCallAnswersItsLocation)
{
    // Every part is filled so that each step has something to write; a step without writer calls
    // would be missing from the list of locations. The type shows up only because the version used
    // below is 0x101, which still writes it.
    CXEKPieceStyle style;
    style.id = 7;
    style.name = new CWideString(L"n");
    style.type = 1;
    style.base = 2;
    style.text = new XEKStyleText;
    style.font = new std::vector<XEKStyleFont*>{Font(L"Serif", 10, L"", 0, 0)};
    style.background = new XEKStyleBackground;
    style.background->bgImage.SetPath(L"/a.png");
    style.margin = new XEKStyleMargin{1, 0, 0, 0};
    IEosStream* stream = nullptr;
    ASSERT_EQ(CreateStream(&stream, 3, nullptr, 0), 0);
    XMLWriterSettings settings;
    settings.noDeclaration = 1;
    settings.noByteOrderMark = 1;
    int calls = 0;
    {
        // With -1 no call fails, so this run just counts them. The same declaration and start of
        // element come before Write here and in the loop, which keeps the call numbers comparable.
        CFailingXMLWriter counting(stream, -1);
        ASSERT_EQ(counting.WriteDeclaration(&settings), 0);
        counting.StartElement(L"PieceStyle");
        ASSERT_EQ(style.EnsureElement()->Write(&counting, 16, 0x101), 0);
        calls = counting.Calls();
    }
    // The ID attribute answers the ID object's own location.
    const std::vector<int> locations = {
        CXEKPieceStyleElement::kWriteName,       CXEKPieceStyleElement::kWriteType,
        CXEKPieceStyleElement::kWriteBase, CXEKPieceStyleElement::kWriteText,       CXEKPieceStyleElement::kWriteFont,
        CXEKPieceStyleElement::kWriteBackground, CXEKPieceStyleElement::kWriteMargin};
    // Holds the distinct answers in the order they turn up.
    std::vector<int> seen;
    for (int failAt = 1; failAt < calls; ++failAt) {
        CFailingXMLWriter writer(stream, failAt);
        ASSERT_EQ(writer.WriteDeclaration(&settings), 0);
        writer.StartElement(L"PieceStyle");
        const int result = style.EnsureElement()->Write(&writer, 16, 0x101);
        ASSERT_NE(result, 0) << failAt;
        // A step with several writer calls answers the same location for each of them, so
        // neighbouring repeats are folded into one entry. A location that came back later would
        // still be added and break the comparison.
        if (seen.empty() || seen.back() != result)
            seen.push_back(result);
    }
    ASSERT_FALSE(seen.empty());
    EXPECT_NE(seen.front(), 0);
    // The first entry belongs to the ID attribute and is not in the list, so the comparison starts
    // at the second. The assertion that the list is not empty is what allows begin() + 1.
    EXPECT_EQ(std::vector<int>(seen.begin() + 1, seen.end()), locations);
    EXPECT_EQ(style.EnsureElement()->Write(nullptr, 16, 0x101), 5);
    // All the writers share this stream, so it is released only after the last of them is gone.
    ReleaseStream(&stream);
}

// A style without records still answers every question: getters of single values give the
// reference value, while getters that fill a whole record answer 1. InitDefaults then creates the
// records themselves.
TEST(PieceStyleTest, ReadersFallBackToTheDefaultsWithoutRecords)
{
    CXEKPieceStyle style;
    EXPECT_EQ(style.GetKind(), 4);
    EXPECT_EQ(style.GetTypeCode(), 6);
    // The same reference values decide what Write leaves out, so a value missing from the XML
    // reads back as the one meant.
    EXPECT_DOUBLE_EQ(style.GetIndent(), 2.0);
    EXPECT_DOUBLE_EQ(style.GetLineGap(), 1.0);
    EXPECT_DOUBLE_EQ(style.GetParaSpacing(), 0.0);
    EXPECT_EQ(style.GetAlign(), 0);
    EXPECT_EQ(style.GetTextColor(), 0xFF000000u);
    EXPECT_EQ(style.GetFontName(0), nullptr);
    EXPECT_EQ(style.GetName(), nullptr);
    XEKPieceStyleText text;
    EXPECT_EQ(style.GetText(&text), 1);
    XEKStyleMargin margin;
    EXPECT_EQ(style.GetMargin(&margin), 1);
    XEKPieceStyleFont font;
    EXPECT_EQ(style.GetFont(0, &font), 1);
    // SetFont replaces an entry that exists and does not append, so it is refused while the list
    // is empty; AddFont is the way to make the first one.
    EXPECT_EQ(style.SetFont(0, font), 1);
    // The casts pick the base subobject that each interface number stands for. With several bases
    // its address can differ from that of the style. Number 136 is answered by the companion
    // element, which in turn passes 58 back to the style.
    EXPECT_EQ(style.QueryInterface(58), static_cast<IXEKPieceStyle*>(&style));
    EXPECT_EQ(style.QueryInterface(22), static_cast<CXEKIdObject*>(&style));
    EXPECT_EQ(style.QueryInterface(136), static_cast<IXEKPieceStyleEditor*>(style.EnsureElement()));
    EXPECT_EQ(style.EnsureElement()->QueryInterface(58), style.QueryInterface(58));

    // Creates the text record, one font with an empty name and size 10, and a white background. In
    // the XML below the font is skipped for its empty name and the background for being the
    // reference, so only the RGB black text colour remains.
    ASSERT_EQ(style.InitDefaults(), 0);
    ASSERT_EQ(style.GetFontCount(), 1);
    EXPECT_TRUE(style.GetFontName(0)->IsEmpty());
    EXPECT_DOUBLE_EQ(style.GetFontEntry(0)->size, 10.0);
    ASSERT_NE(style.background, nullptr);
    EXPECT_TRUE(IsSameColorValue(style.background->bgColor, Argb(255, 255, 255, 255)));
    // A new style carries nothing a reader of the part does not assume.
    EXPECT_EQ(Written(style, 0x102), "<PieceStyle ID=\"0\"><Text><Color>[R 0 0 0]</Color></Text></PieceStyle>");
}

TEST(PieceStyleTest, ChangesReachTheEffectiveCopyButNotTheOtherWay)
{
    CXEKPieceStyle style;
    style.id = 9;
    style.base = 4;
    style.name = new CWideString(L"Body");
    ASSERT_EQ(style.InitDefaults(), 0);
    // The copy is made at the first request and kept, so a second request gives the same pointer.
    // A copy has no effective copy of its own, which ends the chain after one level.
    CXEKPieceStyle* copy = style.GetEffectiveStyle();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(style.GetEffectiveStyle(), copy);
    EXPECT_EQ(copy->GetEffectiveStyle(), nullptr);
    EXPECT_TRUE(copy->IsEffectiveCopy());
    EXPECT_EQ(copy->id, 9);
    EXPECT_EQ(copy->base, 4);
    EXPECT_STREQ(copy->GetName(), L"Body");

    // All changes come after the copy was made, so finding them there proves that each setter
    // passes its value on, not that the copy was filled late.
    XEKPieceStyleText text;
    text.red = 200;
    text.align = 2;
    text.indent = 0.5;
    style.SetText(text);
    XEKStyleMargin margin{1, 2, 3, 4};
    style.SetMargin(margin);
    ASSERT_EQ(style.AddFont(XEKPieceStyleFont{L"Serif", 12, L"GB", 1, 0}), 0);
    style.SetName(nullptr);
    style.SetType(12);
    // Both objects must show the same state. Red 200 is 0xC8, hence 0xFFC80000 with full alpha.
    // The added font is at index 1, behind the one from InitDefaults.
    for (const CXEKPieceStyle* s : {static_cast<const CXEKPieceStyle*>(&style), static_cast<const CXEKPieceStyle*>(copy)}) {
        EXPECT_EQ(s->GetTextColor(), 0xFFC80000u);
        EXPECT_EQ(s->GetAlign(), 2);
        EXPECT_DOUBLE_EQ(s->GetIndent(), 0.5);
        ASSERT_EQ(s->GetFontCount(), 2);
        EXPECT_EQ(*s->GetFontName(1), L"Serif");
        EXPECT_DOUBLE_EQ(s->margin->bottom, 4);
        EXPECT_EQ(s->GetName(), nullptr);
        EXPECT_EQ(s->type, 12);
    }

    // Reflow's own overrides stay on the copy.
    copy->SetFont(1, XEKPieceStyleFont{L"Mono", 8, L"", 0, 1});
    copy->SetMargin(XEKStyleMargin{});
    EXPECT_EQ(*style.GetFontName(1), L"Serif");
    EXPECT_DOUBLE_EQ(style.margin->bottom, 4);
    // Editing the copy does not create an element for it, unlike an edit of the style itself.
    EXPECT_FALSE(copy->HasElement());

    // The old pointer must not be used from here on. The next request builds a new copy from the
    // style, so Serif is back and the Mono override is gone.
    style.DropEffectiveStyle();
    CXEKPieceStyle* fresh = style.GetEffectiveStyle();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(*fresh->GetFontName(1), L"Serif");
}

// The element is created on demand, and its presence is the sign of a change: reading leaves a
// style without one, the first setter gives it one.
TEST(PieceStyleTest, ChangesMarkTheStyleModified)
{
    CXEKPieceStyle style;
    EXPECT_FALSE(style.HasElement());
    style.SetMargin(XEKStyleMargin{1, 0, 0, 0});
    EXPECT_TRUE(style.HasElement());
    auto* element = style.EnsureElement();
    element->SetName(L"Note");
    element->SetType(8);
    EXPECT_STREQ(style.GetName(), L"Note");
    EXPECT_EQ(style.GetType(), 8);
}

// The kit's interfaces change the style as its own operations do, and the
// companion numbers the style's ID anew in the document it joins.
TEST(PieceStyleTest, InterfacesEditTheStyleAndTheIdIsRegistered)
{
    // No InitDefaults here, so the font list does not exist yet. AddFont has to create it, and the
    // font lands at index 0.
    CXEKPieceStyle style;
    auto* shown = static_cast<IXEKPieceStyle*>(style.QueryInterface(58));
    auto* editor = static_cast<IXEKPieceStyleEditor*>(style.QueryInterface(136));
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->QueryInterface(58), shown);
    XEKPieceStyleFont font;
    font.name = L"Serif";
    font.size = 12;
    EXPECT_EQ(shown->AddFont(font), 0);
    shown->SetMargin(XEKStyleMargin{1, 2, 3, 4});
    editor->SetName(L"Quote");
    editor->SetType(3);
    EXPECT_STREQ(style.GetName(), L"Quote");
    EXPECT_EQ(shown->GetType(), 3);
    ASSERT_EQ(shown->GetFontCount(), 1);
    EXPECT_EQ(*style.GetFontName(0), L"Serif");
    XEKStyleMargin margin;
    ASSERT_EQ(style.GetMargin(&margin), 0);
    EXPECT_DOUBLE_EQ(margin.bottom, 4);

    CXEKDocContext context(L"/tmp");
    // New IDs are drawn after the highest one in use, here 10, so the first is 11.
    CXEKIDMap* map = context.AttachMaxUnitID(10);
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->HasMap());
    style.id = 7;
    // Joining the context renumbers the style at once. The map also records the pair, so a later
    // reference to 7 can be translated to 11.
    style.EnsureElement()->SetContext(&context, nullptr);
    EXPECT_EQ(style.id, 11);
    EXPECT_EQ(map->Translate(7), 11);
}

// The base is remapped first, so the map knows its new ID when the style's reference to 5 is
// translated.
TEST(PieceStyleTest, RemapRenumbersTheStyleAndTranslatesItsBase)
{
    CXEKDocContext context(L"/tmp");
    CXEKIDMap* map = context.AttachMaxUnitID(100);
    ASSERT_NE(map, nullptr);
    CXEKPieceStyle base;
    base.id = 5;
    base.RemapReferences(map);
    CXEKPieceStyle style;
    style.id = 6;
    style.base = 5;
    style.RemapReferences(map);
    EXPECT_NE(base.id, 5);
    EXPECT_EQ(style.base, base.id);
    EXPECT_NE(style.id, 6);
    EXPECT_NE(style.id, base.id);

    // Zero stands for no ID and no base: it is neither renumbered nor translated.
    CXEKPieceStyle loose;
    loose.base = 0;
    loose.RemapReferences(map);
    EXPECT_EQ(loose.id, 0);
    EXPECT_EQ(loose.base, 0);
}

TEST(PieceStyleTest, BackgroundImagePathIsCollected)
{
    CXEKPieceStyle style;
    std::vector<CWideString> paths;
    // A style without a background adds nothing and leaves the list as it was.
    style.CollectPartPaths(paths);
    EXPECT_TRUE(paths.empty());
    style.SetBackground(Argb(255, 255, 255, 255), L"/Doc_0/Res/bg.png");
    style.CollectPartPaths(paths);
    ASSERT_EQ(paths.size(), 1u);
    // The collected path is the absolute one, not the relative form that goes into the XML.
    EXPECT_EQ(paths[0], L"/Doc_0/Res/bg.png");
    EXPECT_EQ(style.background->bgImage.GetParent(), &style);
}

TEST(PieceStyleTest, SameColourNeedsSameKindAndComponents)
{
    CColorValue rgb;
    rgb.SetRGB(1, 2, 3);
    CColorValue rgb2;
    rgb2.SetRGB(1, 2, 3);
    CColorValue other;
    other.SetRGB(1, 2, 4);
    CColorValue none;
    EXPECT_TRUE(IsSameColorValue(rgb, rgb2));
    EXPECT_FALSE(IsSameColorValue(rgb, other));
    EXPECT_FALSE(IsSameColorValue(rgb, Argb(255, 1, 2, 3)));
    // A colour that was never set equals nothing, not even itself, so two unset colours count as
    // different.
    EXPECT_FALSE(IsSameColorValue(none, none));
    CColorValue cmyk;
    ASSERT_EQ(cmyk.Parse(L"[C 0.1 0.2 0.3 0.4]"), 0);
    CColorValue cmyk2;
    ASSERT_EQ(cmyk2.Parse(L"[C 0.1 0.2 0.3 0.4]"), 0);
    // Differs from the first in the fourth component alone, so a comparison that stopped after
    // three would miss it.
    CColorValue cmyk3;
    ASSERT_EQ(cmyk3.Parse(L"[C 0.1 0.2 0.3 0.5]"), 0);
    EXPECT_TRUE(IsSameColorValue(cmyk, cmyk2));
    EXPECT_FALSE(IsSameColorValue(cmyk, cmyk3));
}

} // namespace

}  // namespace ORVIA_UNITY_ID
