/*
 * Loads resource parts, generated or written inline, through CXEKResourcePart and checks what
 * reaches the model and the diagnostic log. Load writes the body, sets the version and returns the
 * log text of that one load; Item then fetches a bound resource by cluster index and item index.
 * The tests go from one complete part through version gates, single faults, value order and
 * defaults to loads that fail. The table-driven tests compare logs as whole strings, so the order
 * of entries counts as well as their content.
 */
#include <gtest/gtest.h>

#include <string>

#include "Engine/VELM/Interactive/Actions.h"
#include "Engine/VELM/Interactive/FormControl.h"
#include "Engine/VELM/PageContent/DrawParam.h"
#include "Engine/VELM/PageContent/Expressions/Function.h"
#include "Engine/VELM/PageContent/Expressions/Script.h"
#include "Engine/VELM/PageContent/Fonts/Font.h"
#include "Engine/VELM/PageContent/Resources/ColorSpace.h"
#include "Engine/VELM/PageContent/Resources/PatternUnit.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "Engine/VELM/PageContent/Resources/Shading.h"
#include "Engine/VELM/PageContent/Units/CompositeUnit.h"
#include "Engine/VELM/PageContent/Units/ImageUnit.h"
#include "Engine/VELM/PageContent/Units/MediaUnit.h"
#include "Engine/VELM/PageContent/Units/PathUnit.h"
#include "Engine/VELM/PageContent/Units/TableUnit.h"
#include "Engine/VELM/PageContent/Units/TextUnit.h"
#include "support/velm/VelmBookFixture.h"
#include "tools/gen/books/VelmResPart.h"

namespace ORVIA_UNITY_ID {

namespace {

// The folder of this path, /Doc_0, is the base for relative locations: "Res" becomes /Doc_0/Res/.
const wchar_t kPath[] = L"/Doc_0/DocumentRes.xml";

// The caller owns the part and must construct it with kPath, because that is where Load writes the
// body. Repeated loads in one test share m_context and its growing log.
class ResSchemaTest : public VelmBookTest {
protected:
    // Writes the part and loads it as the document model does.
    std::wstring Load(int32_t version, const std::string& body, CXEKResourcePart& part, int* result = nullptr)
    {
        // The body holds only the clusters; the helper puts the Res root around them, which is why
        // paths in the log begin with /Res.
        Write(kPath, VelmResPartXml(body));
        m_context.SetFormat(version, 16);
        // Must come before Load: a part without a context refuses to load, as PartLoadFailures
        // shows.
        part.SetContext(&m_context);
        // Marks where this load's entries begin, so that a loop over many cases never sees the log
        // of an earlier one.
        const int before = m_context.GetDiagLog().GetCount();
        const int loaded = part.Load();
        if (result != nullptr)
            *result = loaded;
        // Returns the log and not the load result, since most cases differ only in their
        // diagnostics. Callers that need the result pass a pointer for it.
        return DescribeFrom(before);
    }

    // Gives null when the cluster or item does not exist or has another type, so a single null
    // check in a test covers both presence and kind. The tests only borrow the returned pointer
    // and do not delete it.
    template <class T>
    static T* Item(const CXEKResourcePart& part, int cluster, int item = 0)
    {
        // Only the upper bounds are checked, so indices must not be negative.
        if (cluster >= part.GetClusterCount())
            return nullptr;
        const CXEKResourceCluster* c = (*part.cluster)[static_cast<size_t>(cluster)];
        // A cluster may have no item list at all, so the pointer is tested before its size.
        if (c->items == nullptr || static_cast<size_t>(item) >= c->items->size())
            return nullptr;
        // Tables, fonts, images and the rest are all reached through a common node pointer; the
        // dynamic_cast turns a wrong guess of type into null.
        return dynamic_cast<T*>((*c->items)[static_cast<size_t>(item)]);
    }
};

// One of every cluster, resource and graphic unit, bound with no diagnostics
// and found again by ID.
TEST_F(ResSchemaTest, EveryResourceOfAGeneratedPartBinds)
{
    CXEKResourcePart part(nullptr, kPath);
    int result = -1;
    EXPECT_EQ(Load(0x102, VelmResPartEveryResource(), part, &result), L"");
    ASSERT_EQ(result, 0);
    EXPECT_EQ(part.folder, L"/Doc_0/Res/");  // "Res" resolved against the part's folder
    // The Item calls below use fixed indices from 0 to 12, in the order in which the generator
    // writes its clusters. A cluster added in the middle shifts all the later indices.
    ASSERT_EQ(part.GetClusterCount(), 13);
    for (const CXEKResourceCluster* cluster : *part.cluster) {
        // The links must be right at each level: cluster to part, item to cluster, and the context
        // set on the part must have reached the items too.
        EXPECT_EQ(cluster->GetResourcePart(), &part);
        EXPECT_EQ(cluster->GetParent(), &part);
        EXPECT_FALSE(cluster->IsEmpty());
        for (const CXEKNode* item : *cluster->items) {
            EXPECT_EQ(item->GetParent(), cluster);
            EXPECT_EQ(item->GetContext(), &m_context);
        }
    }

    const auto* space = Item<CXEKColorSpace>(part, 0);
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->id, 1);
    EXPECT_EQ(space->type, 2);
    EXPECT_EQ(space->bitsPerComponent, 8);
    ASSERT_NE(space->profile, nullptr);
    // This location stays relative, while the font, image and audio locations further down come
    // out absolute. Code that opens the file has to know which of the two it holds.
    EXPECT_EQ(space->profile->GetPath(), L"Res/icc.bin");
    EXPECT_EQ(space->palette.count, 2);
    ASSERT_NE(space->palette.cv, nullptr);
    ASSERT_EQ(space->palette.cv->size(), 2u);
    // The second palette colour has the components 4, 5 and 6, which fill the lower three bytes
    // below a top byte of FF.
    EXPECT_EQ((*space->palette.cv)[1]->GetColorWord(), 0xFF040506u);

    const auto* param = Item<CXEKDrawParam>(part, 1);
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->relative, 9);
    ASSERT_NE(param->colorSpace, nullptr);
    EXPECT_EQ(*param->colorSpace, 1);
    ASSERT_NE(param->fillColor, nullptr);
    ASSERT_NE(param->fillColor->value, nullptr);
    EXPECT_EQ(param->fillColor->value->GetColorWord(), 0xFF0A0B0Cu);
    ASSERT_NE(param->strokeColor, nullptr);
    // The two colours show the two forms an entry can take. The fill colour has a value of its
    // own; the stroke colour refers to index 3 and leaves value null, so readers must test value
    // before using it.
    EXPECT_EQ(param->strokeColor->value, nullptr);
    EXPECT_EQ(param->strokeColor->index, 3);
    // Width, dash, join, cap and miter limit are pointers so that a parameter left out differs
    // from one set to zero. RecordsStartFromTheirDefaults checks the null case for the width.
    ASSERT_NE(param->width, nullptr);
    EXPECT_DOUBLE_EQ(*param->width, 0.5);
    ASSERT_NE(param->dash, nullptr);
    EXPECT_EQ(param->dash->values.size(), 2u);
    ASSERT_NE(param->join, nullptr);
    ASSERT_NE(param->cap, nullptr);
    ASSERT_NE(param->miterLimit, nullptr);
    EXPECT_DOUBLE_EQ(*param->miterLimit, 4.0);

    // Font files and fonts share one cluster: the file is item 0 and the font that uses it is item
    // 1.
    const auto* fontFile = Item<CXEKFontFile>(part, 2, 0);
    ASSERT_NE(fontFile, nullptr);
    // Read relative to its part, kept absolute.
    EXPECT_EQ(fontFile->baseLoc, L"/Doc_0/Fonts");
    const auto* font = Item<CXEKFont>(part, 2, 1);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->fontName, L"Serif");
    EXPECT_EQ(font->weight, 700);
    EXPECT_TRUE(font->unicodeText);
    ASSERT_NE(font->embeddedFont, nullptr);
    EXPECT_EQ(font->embeddedFont->base.fontName, L"Serif");
    // 3 is the ID of the font file cluster above. A font whose embedded file names a cluster that
    // is not in the part is refused, as a row in FaultsOfOneResource shows.
    EXPECT_EQ(font->embeddedFont->fontFileEx.baseRef, 3);
    EXPECT_EQ(font->embeddedFont->fontFileEx.index, 1);
    ASSERT_NE(font->widthTable, nullptr);
    EXPECT_EQ(font->widthTable->GetParent(), font);
    EXPECT_EQ(font->widthTable->defaultWidth, 1000);
    ASSERT_NE(font->widthTable->widths, nullptr);
    // The widths are kept as the text of the element and not as numbers, so whoever uses them has
    // to parse them.
    EXPECT_EQ(*font->widthTable->widths, L"500 600");
    ASSERT_NE(font->fontDescriptor, nullptr);
    EXPECT_TRUE(font->fontDescriptor->serif);
    EXPECT_TRUE(font->fontDescriptor->italic);

    const auto* text = Item<CXEKTextUnit>(part, 3);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->font, 4);
    EXPECT_DOUBLE_EQ(text->size, 3.5);
    EXPECT_DOUBLE_EQ(text->hScale, 0.8);
    EXPECT_EQ(text->readDirection, 90);
    ASSERT_NE(text->name, nullptr);
    EXPECT_EQ(*text->name, L"Caption");
    // The glyph transform read before the first run belongs to that run.
    EXPECT_EQ(text->cgTransform, nullptr);
    ASSERT_NE(text->GetTextCode(0), nullptr);
    ASSERT_NE(text->GetTextCode(0)->transforms, nullptr);
    const CXEKCGTransform& transform = *text->GetTextCode(0)->transforms->front();
    EXPECT_EQ(transform.codePosition, 0);
    // Position 0 and a count of 2 cover exactly the two characters of the run "AB".
    EXPECT_EQ(transform.codeCount, 2);
    ASSERT_NE(transform.glyphs, nullptr);
    ASSERT_NE(transform.advancedPosition, nullptr);
    EXPECT_EQ(transform.advancedPosition->size(), 2u);
    ASSERT_EQ(text->GetTextCodeCount(), 2);
    EXPECT_EQ(text->GetTextCode(0)->text, L"AB");
    ASSERT_NE(text->GetTextCode(0)->charDistance, nullptr);
    EXPECT_DOUBLE_EQ(*text->GetTextCode(0)->charDistance, 1.25);

    const auto* path = Item<CXEKPathUnit>(part, 4);
    ASSERT_NE(path, nullptr);
    EXPECT_TRUE(path->fill);
    EXPECT_EQ(path->rule, 2);
    // The operation elements are prepared as the path ends: one code each,
    // in document order, and the elements are let go.
    EXPECT_TRUE(path->IsPrepared());
    EXPECT_EQ(path->operations, nullptr);
    // One opcode for each of the nine kinds of operation, in the order the generator writes them.
    // The whole vector is compared, so a missing or extra code fails too.
    const uint8_t codes[] = {kXEKPathOpStart,       kXEKPathOpCurrent, kXEKPathOpLine,
                             kXEKPathOpQuadraticBezier, kXEKPathOpCubicBezier, kXEKPathOpArc,
                             kXEKPathOpClose,       kXEKPathOpRect,    kXEKPathOpEllipse};
    EXPECT_EQ(path->GetOpcodes(), std::vector<uint8_t>(std::begin(codes), std::end(codes)));
    // Values lie in one flat array without separators. Start takes the first two numbers, so index
    // 2 is the x of the Current point that follows it.
    EXPECT_EQ(path->GetValues()[2], 1); // the Current point

    const auto* imageFiles = Item<CXEKImageFileCluster>(part, 5, 0);
    ASSERT_NE(imageFiles, nullptr);
    EXPECT_EQ(imageFiles->baseLoc, L"/Doc_0/Res/Images");
    const auto* image = Item<CXEKImageUnit>(part, 5, 1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 64);
    EXPECT_DOUBLE_EQ(image->unitHeight, 20.0);
    ASSERT_NE(image->substitution, nullptr);
    // data.file can hold either a plain image file or a record that points into an image file
    // cluster, and only the dynamic_cast tells them apart. This image uses a record: baseRef 7 is
    // the cluster read just above, and colour space 1 is the one in cluster 0.
    const auto* record = dynamic_cast<const CXEKImageRecord*>(image->data.file);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->baseRef, 7);
    EXPECT_EQ(record->colorSpace, 1);
    ASSERT_NE(image->actions, nullptr);
    ASSERT_NE(image->annot, nullptr);

    // Axial, radial and triangle shadings are different classes in one cluster. They are all
    // registered under the single kind kXEKKindShading, so a lookup by kind does not tell which
    // class it found.
    const auto* axial = Item<CXEKAxialShading>(part, 6, 0);
    ASSERT_NE(axial, nullptr);
    EXPECT_EQ(axial->colorSpace, 1);
    EXPECT_EQ(axial->mapType, 2);
    ASSERT_NE(axial->endColor, nullptr);
    const auto* radial = Item<CXEKRadialShading>(part, 6, 1);
    ASSERT_NE(radial, nullptr);
    ASSERT_NE(radial->ellipse, nullptr);
    // Two ellipses are the fewest a radial shading can have; with one it is refused, as a row in
    // FaultsOfOneResource shows.
    EXPECT_EQ(radial->ellipse->size(), 2u);
    EXPECT_DOUBLE_EQ(radial->eccentricity, 0.5);
    const auto* triangle = Item<CXEKTriangleShading>(part, 6, 2);
    ASSERT_NE(triangle, nullptr);
    ASSERT_NE(triangle->point, nullptr);
    EXPECT_EQ(triangle->point->size(), 3u);
    // 30 is the ID of the function in cluster 11, which comes after the shadings in the part. The
    // reference still loads without an entry in the log, so it may point forward.
    EXPECT_EQ(triangle->function, 30);

    const auto* pattern = Item<CXEKPatternUnit>(part, 7);
    ASSERT_NE(pattern, nullptr);
    ASSERT_NE(pattern->xStep, nullptr);
    // The steps are optional independently of each other: this pattern gives only xStep, and the
    // missing yStep stays null instead of copying it.
    EXPECT_EQ(pattern->yStep, nullptr);
    EXPECT_EQ(pattern->reflectMethod, 3);
    ASSERT_NE(pattern->cellContent, nullptr);
    EXPECT_DOUBLE_EQ(pattern->cellContent->cellWidth, 5.0);
    ASSERT_NE(pattern->cellContent->layer, nullptr);
    // Layers inside a cell have the cell content as their parent, not the pattern.
    EXPECT_EQ(pattern->cellContent->layer->front()->GetParent(), pattern->cellContent);

    const auto* audio = Item<CXEKAudioUnit>(part, 8, 0);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->type, L"MP3");
    EXPECT_EQ(audio->iconType, 2);
    // A media location is joined to the part's resource folder. With the folder /Doc_0/Res/, a
    // location that itself begins with Res/ yields the doubled Res/Res seen here.
    EXPECT_EQ(std::wstring(audio->file.GetPath().GetString()), L"/Doc_0/Res/Res/a.mp3");
    const auto* video = Item<CXEKVideoUnit>(part, 8, 1);
    ASSERT_NE(video, nullptr);
    ASSERT_NE(video->poster, nullptr);
    // 8 is the ID of the image in cluster 5. The poster is marked as not local here, whereas a
    // Poster without attributes starts out as local.
    EXPECT_EQ(video->poster->imageId, 8);
    EXPECT_EQ(video->GetPosterKind(), 2);
    EXPECT_FALSE(video->poster->local);
    ASSERT_NE(video->border, nullptr);
    // The end of the element turns the style and colour texts into the border.
    EXPECT_EQ(video->border->bs, nullptr);
    EXPECT_EQ(video->border->bc, nullptr);
    EXPECT_DOUBLE_EQ(video->border->numbers[2], 3.0);

    const auto* table = Item<CXEKTableUnit>(part, 9);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->gridV, 2);
    EXPECT_EQ(table->title, L"Prices");
    ASSERT_NE(table->tableInfo, nullptr);
    ASSERT_NE(table->tableInfo->header, nullptr);
    EXPECT_EQ(table->tableInfo->header->y, 4);
    // Header and footer are optional separately; this table has a header only, so the footer must
    // stay null.
    EXPECT_EQ(table->tableInfo->footer, nullptr);
    ASSERT_NE(table->content, nullptr);
    ASSERT_NE(table->row, nullptr);
    // Reads the first cell of the first row, through lists that hold at least one entry each in
    // the generated part.
    const CXEKTableCell& cell = *table->row->front()->cell->front();
    EXPECT_EQ(cell.cellClass, L"head");
    ASSERT_NE(cell.spans, nullptr);
    // A cell's spans come in two forms that can stand side by side: one span with its width, and a
    // list of further entries.
    EXPECT_EQ(cell.spans->span.width, 2);
    ASSERT_NE(cell.spans->spanEx, nullptr);
    EXPECT_EQ(cell.spans->spanEx->back().x, 1);
    ASSERT_NE(cell.content, nullptr);

    const auto* composite = Item<CXEKCompositeUnit>(part, 10);
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(composite->res, L"Res/inner.xml");
    ASSERT_NE(composite->mask, nullptr);
    ASSERT_NE(composite->mask->alphaArray, nullptr);
    EXPECT_EQ(composite->mask->alphaArray->bitsPerChannel, 8);
    EXPECT_EQ(composite->mask->alphaArray->data.GetPath(), L"Res/alpha.bin");
    ASSERT_NE(composite->thumbnail, nullptr);
    ASSERT_NE(composite->content, nullptr);

    const auto* function = Item<CXEKFunction>(part, 11);
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(function->name, L"ramp");
    ASSERT_NE(function->expression, nullptr);
    EXPECT_EQ(function->expression->size(), 2u);

    const auto* script = Item<CXEKScript>(part, 12, 1);
    ASSERT_NE(script, nullptr);
    ASSERT_NE(script->include, nullptr);
    // In FaultsOfOneResource, an Include that names a script the part does not have logs 1134.
    // Nothing is logged here for 40.
    EXPECT_EQ(script->include->front().refID, 40);
    EXPECT_EQ(script->code, L"go();");

    // Every resource is registered under its ID and kind.
    const struct {
        // The kinds and IDs of the objects fetched above. Pointers are compared, so a lookup must
        // return the very object held in the cluster and not a copy.
        int kind;
        int32_t id;
        const CXEKIdObject* object;
    } registered[] = {{kXEKKindColorSpace, 1, space},
                      {kXEKKindDrawParam, 2, param},
                      {kXEKKindFontFile, 3, fontFile},
                      {kXEKKindFont, 4, font},
                      {kXEKKindText, 5, text},
                      {kXEKKindPath, 6, path},
                      {kXEKKindImageFile, 7, imageFiles},
                      {kXEKKindImage, 8, image},
                      {kXEKKindShading, 9, axial},
                      {kXEKKindShading, 10, radial},
                      {kXEKKindShading, 11, triangle},
                      {kXEKKindPattern, 13, pattern},
                      {kXEKKindAudio, 14, audio},
                      {kXEKKindVideo, 15, video},
                      {kXEKKindTable, 16, table},
                      {kXEKKindComposite, 17, composite},
                      {kXEKKindFunction, 30, function},
                      {kXEKKindScript, 41, script}};
    for (const auto& r : registered) {
        SCOPED_TRACE(r.id);
        // kXEKKindNone puts no limit on the kind, so the ID alone decides the lookup.
        EXPECT_EQ(part.FindResource(r.id, kXEKKindNone), r.object);
        EXPECT_EQ(part.FindResource(r.id, r.kind), r.object);
        // A wrong kind must give null even though the ID exists. Font is the wrong kind for every
        // row except the font's own, which asks for a path instead.
        EXPECT_EQ(part.FindResource(r.id, r.kind == kXEKKindFont ? kXEKKindPath : kXEKKindFont), nullptr);
    }
    EXPECT_EQ(part.FindResource(99, kXEKKindNone), nullptr);
    // ID 1 is bound, as the colour space, so the null here comes from the kind alone.
    EXPECT_EQ(part.FindResource(1, kXEKKindSlots), nullptr);
}

// What each version refuses: the newer item is unexpected, the rest binds.
TEST_F(ResSchemaTest, VersionGates)
{
    // Each body is loaded once per version and has one expected log for each. A refused cluster
    // leaves nothing behind, so Tables in a 1.0 part gives 0 clusters. A refused child leaves its
    // resource or at least the cluster, so MiterLimit in a 1.0 part still gives 1.
    const struct {
        const char* body;
        // A refusal can set off others. In 1.0, AbbreviatedData is unexpected and skipped (1003);
        // the path then has no data (1060) and is itself dropped (1023). Its cluster remains,
        // which is why that row still counts 1.
        const wchar_t* log10;
        const wchar_t* log11;
        const wchar_t* log12;
        int clusters10; // clusters bound in a 1.0 part
    } cases[] = {
        // Controls are read in every version (written from 1.1 on).
        {"<Controls/><Fonts><Font ID='1' FontName='A'/></Fonts>", L"", L"", L"", 2},
        {"<Tables><Table ID='1' Width='1' Height='1' GridV='1' GridH='1'><Content/><Row StartGridH='0'>"
         "<Cell StartGridV='0'><Content/></Cell></Row></Table></Tables>",
         L"2:1003:Tables@/Res", L"", L"", 0},
        {"<Scripts><Script ID='1' LanguageType='JavaScript'><Code>x</Code></Script></Scripts>", L"2:1003:Scripts@/Res",
         L"2:1003:Scripts@/Res", L"", 0},
        {"<DrawParams><DrawParam ID='1'><MiterLimit>3</MiterLimit></DrawParam></DrawParams>",
         L"2:1003:MiterLimit@/Res/DrawParams/DrawParam", L"2:1003:MiterLimit@/Res/DrawParams/DrawParam", L"", 1},
        {"<Paths><Path ID='1'><Start>0 0</Start><Rect>0 0 1 1</Rect><Ellipse Center='1 1' Radius='1'/></Path></Paths>",
         L"2:1003:Rect@/Res/Paths/Path; 2:1003:Ellipse@/Res/Paths/Path",
         L"2:1003:Rect@/Res/Paths/Path; 2:1003:Ellipse@/Res/Paths/Path", L"", 1},
        // The part holds no font 2: the text unit says so in every version.
        {"<Texts><Text ID='1' Font='2' Size='3'><TextCode>a<Kerning>20</Kerning>b</TextCode></Text></Texts>",
         L"2:1030:@", L"2:1030:@", L"2:1030:@", 1},
        {"<Fonts><Font ID='1' FontName='A'><FontDescriptor FixedPitch='false' Serif='true'/></Font></Fonts>",
         L"2:1003:FontDescriptor@/Res/Fonts/Font", L"", L"", 1},
        {"<Paths><Path ID='1'><AbbreviatedData>M 0 0 L 1 1</AbbreviatedData></Path></Paths>",
         L"2:1003:AbbreviatedData@/Res/Paths/Path; 2:1060:@; 2:1023:Path@/Res/Paths/Path", L"", L"", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const struct {
            int32_t version;
            const wchar_t* log;
        } versions[] = {{0x100, c.log10}, {0x101, c.log11}, {0x102, c.log12}};
        for (const auto& v : versions) {
            SCOPED_TRACE(v.version);
            // Made anew for each version, so clusters bound in one pass cannot count in the next.
            CXEKResourcePart part(nullptr, kPath);
            EXPECT_EQ(Load(v.version, c.body, part), v.log);
            // The table has a cluster count for 1.0 only; the other versions are judged by their
            // logs.
            if (v.version == 0x100) {
                EXPECT_EQ(part.GetClusterCount(), c.clusters10);
            }
        }
    }
}

// The store of an image's data keeps the later of ImageFile and ImageFileEx
// and destroys the earlier one (LeakSanitizer and valgrind see the rest).
TEST_F(ResSchemaTest, ImageDataKeepsTheLaterFormOnly)
{
    const char kFile[] = "<ImageFile>Res/a.png</ImageFile>";
    const char kRecord[] = "<ImageFileEx BaseRef='7' Index='2' ColorSpace='1'/>";
    // file and record tell which form the image holds in the end. With both false, the image
    // itself must be missing.
    const struct {
        std::string data;
        bool file;
        bool record;
        const wchar_t* log;
    } cases[] = {
        {std::string(kFile) + kRecord, false, true, L""},
        {std::string(kRecord) + kFile, true, false, L""},
        // A third form is a repeated element: refused, the second stays.
        {std::string(kFile) + kRecord + kFile, false, true, L"2:1008:ImageFile@/Res/Images/Image/Data"},
        // No picture at all: the image is refused.
        {"", false, false, L"2:1122:@; 2:1023:Image@/Res/Images/Image; 2:1010:Image@/Res/Images"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        CXEKResourcePart part(nullptr, kPath);
        // Colour space 1 and image file cluster 7 are declared so that the ColorSpace and BaseRef
        // of the record name resources that exist. The logs then show only what concerns the two
        // forms of data.
        EXPECT_EQ(Load(0x102,
                       "<ColorSpaces><ColorSpace ID='1' Type='GRAY' BitsPerComponent='8'/></ColorSpaces><Images>"
                       "<ImageFileCluster ID='7' BaseLoc='c.ifc'/><Image ID='8'><Data>" +
                           c.data + "</Data></Image></Images>",
                       part),
                  c.log);
        // ColorSpaces is cluster 0 and Images cluster 1. In the latter the image file cluster is
        // item 0, so the image is item 1.
        const auto* image = Item<CXEKImageUnit>(part, 1, 1);
        if (!c.file && !c.record) {
            // A refused image leaves only the image file cluster behind, so item 1 does not exist
            // and there is nothing further to read.
            EXPECT_EQ(image, nullptr);
            continue;
        }
        ASSERT_NE(image, nullptr);
        // At most one of the two casts in this loop can succeed; the other gives null, which is
        // how the test sees that only one form is held.
        const auto* file = dynamic_cast<const CXEKImageFile*>(image->data.file);
        EXPECT_EQ(file != nullptr, c.file);
        if (file != nullptr) {
            // "Res/a.png" joined to the resource folder /Doc_0/Res/ gives the doubled Res.
            EXPECT_EQ(file->path.GetPath(), L"/Doc_0/Res/Res/a.png");
        }
        EXPECT_EQ(dynamic_cast<const CXEKImageRecord*>(image->data.file) != nullptr, c.record);
        // The rows that get this far each hold exactly one form, so the pointer must be set.
        EXPECT_EQ(image->data.file == nullptr, !c.file && !c.record);
    }
}

// Faults of one resource: exactly the expected entries, and whether the
// resource stays in its cluster.
TEST_F(ResSchemaTest, FaultsOfOneResource)
{
    // Several rows stand on either side of a limit. A depth of 0 or none at all for an RGB colour
    // space is only remarked on (1211), while a depth of 3 refuses it (1210), and CMYK without a
    // depth logs nothing. One ellipse refuses a radial shading (1071), but a fourth point in a
    // triangle shading is merely reported (1072).
    const struct {
        const char* body;
        // A refused resource usually logs its own fault first, then 1023 with the name of the
        // dropped element. Images, ColorSpaces and Fonts add 1010, because the cluster is then
        // left without a required child; Shadings, Patterns, Paths, Media and Tables do not.
        // Entries that begin with 1 occur here only with resources that are kept, whereas those
        // that begin with 2 occur with both outcomes.
        const wchar_t* log;
        // Does not follow from the log alone: a radial shading with Eccentricity 2 logs 1073 and
        // stays, as does a draw parameter whose ID is used twice.
        bool kept;
    } cases[] = {
        {"<Images><Image ID='8'/></Images>", L"2:1010:Data@/Res/Images/Image; 2:1010:Image@/Res/Images", false},
        {"<Images><Image ID='8' Width='-1'><Data/></Image></Images>",
         L"2:1123:@; 2:1023:Image@/Res/Images/Image; 2:1010:Image@/Res/Images", false},
        {"<Images><Image ID='8' UnitWidth='0'><Data><ImageFile>a.png</ImageFile></Data></Image></Images>",
         L"1:1124:@", true},
        {"<Images><Image ID='8'><Data/></Image></Images>",
         L"2:1122:@; 2:1023:Image@/Res/Images/Image; 2:1010:Image@/Res/Images", false},
        {"<Images><Image ID='8'><Data><ImageFile></ImageFile></Data></Image></Images>",
         L"2:1122:@; 2:1023:Image@/Res/Images/Image; 2:1010:Image@/Res/Images", false},
        {"<ColorSpaces><ColorSpace ID='1' Type='RGB' BitsPerComponent='0'/></ColorSpaces>", L"1:1211:@", true},
        {"<ColorSpaces><ColorSpace ID='1' Type='RGB' BitsPerComponent='3'/></ColorSpaces>",
         L"2:1210:@; 2:1023:ColorSpace@/Res/ColorSpaces/ColorSpace; 2:1010:ColorSpace@/Res/ColorSpaces", false},
        {"<ColorSpaces><ColorSpace ID='1' Type='RGB'><Palette Count='3'><CV>1 2 3</CV></Palette></ColorSpace>"
         "</ColorSpaces>",
         L"1:1041:@; 1:1211:@", true},
        {"<ColorSpaces><ColorSpace ID='1' Type='GRAY'/></ColorSpaces>", L"1:1211:@", true},
        {"<ColorSpaces><ColorSpace ID='1' Type='CMYK'/></ColorSpaces>", L"", true},
        {"<Shadings><RadialShd ID='1'><ColorSpace>2</ColorSpace><Ellipse Center='0 0' Radius='1'><Color/></Ellipse>"
         "</RadialShd></Shadings>",
         L"2:1071:@; 2:1023:RadialShd@/Res/Shadings/RadialShd", false},
        {"<Shadings><RadialShd ID='1' Eccentricity='2'><ColorSpace>2</ColorSpace>"
         "<Ellipse Center='0 0' Radius='1'><Color/></Ellipse><Ellipse Center='0 0' Radius='2'><Color/></Ellipse>"
         "</RadialShd></Shadings>",
         L"2:1073:@", true},
        {"<Shadings><TriShd ID='1'><ColorSpace>2</ColorSpace><Point Pos='0 0'><Color/></Point>"
         "<Point Pos='1 0'><Color/></Point><Point Pos='0 1'><Color/></Point><Point Pos='1 1'><Color/></Point>"
         "</TriShd></Shadings>",
         L"2:1072:@", true},
        {"<Patterns><Pattern ID='1' Width='0' Height='1'><CellContent CellWidth='1' CellHeight='1'/></Pattern>"
         "</Patterns>",
         L"2:1080:@; 2:1023:Pattern@/Res/Patterns/Pattern", false},
        {"<Patterns><Pattern ID='1' Width='1' Height='1' YStep='-2'><CellContent CellWidth='1' CellHeight='1'/>"
         "</Pattern></Patterns>",
         L"2:1082:@; 2:1023:Pattern@/Res/Patterns/Pattern", false},
        {"<Fonts><Font ID='4' FontName='A'><EmbeddedFont><Base FontName='A'/><FontFileEx BaseRef='3' Index='0'/>"
         "</EmbeddedFont></Font></Fonts>",
         L"2:1052:@; 2:1023:Font@/Res/Fonts/Font; 2:1010:Font@/Res/Fonts", false},
        {"<Fonts><Font ID='4' FontName='A'><WidthTable DefaultWidth='0'><Widths>[1 [2]]</Widths></WidthTable></Font></Fonts>",
         L"2:1053:@; 2:1023:WidthTable@/Res/Fonts/Font/WidthTable", true},
        {"<Fonts><EmbeddedFontCluster ID='3' BaseLoc=''/><Font ID='4' FontName='A'/></Fonts>", L"2:1050:@", true},
        {"<Scripts><Script ID='1' LanguageType='JavaScript'><Include RefID='9'/><Code>x</Code></Script></Scripts>",
         L"2:1134:@", true},
        {"<Paths><Path ID='1'/></Paths>", L"2:1060:@; 2:1023:Path@/Res/Paths/Path", false},
        {"<Paths><Path ID='1'><Line>1 1</Line></Path></Paths>", L"2:1061:@; 2:1023:Path@/Res/Paths/Path", false},
        {"<Media><Audio ID='1' Type='MP3' IconType='Song'><File></File></Audio></Media>",
         L"2:1241:@; 2:1023:Audio@/Res/Media/Audio", false},
        {"<Media><Video ID='1' Type='MP4' UnitWidth='-1'><File>v.mp4</File></Video></Media>", L"1:1102:@", true},
        {"<Tables><Table ID='1' Width='1' Height='1' GridV='0' GridH='1'><Content/><Row StartGridH='0'>"
         "<Cell StartGridV='0'><Content/></Cell></Row></Table></Tables>",
         L"2:1201:@; 2:1023:Table@/Res/Tables/Table", false},
        {"<Tables><Table ID='1' Width='1' Height='1' GridV='1' GridH='1'><Content/><Row StartGridH='0'>"
         "<Cell StartGridV='0'/></Row></Table></Tables>",
         L"2:1010:Content@/Res/Tables/Table/Row/Cell; 2:1010:Cell@/Res/Tables/Table/Row; "
         L"2:1010:Row@/Res/Tables/Table",
         false},
        {"<DrawParams><DrawParam ID='2'/><DrawParam ID='2'/></DrawParams>", L"2:1171:@", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        CXEKResourcePart part(nullptr, kPath);
        EXPECT_EQ(Load(0x102, c.body, part), c.log);
        // Asks for the base type CXEKNode, since the rows hold different resources and only
        // presence matters. It looks at the first item of the first cluster; where a row has two
        // items, that is the earlier one.
        EXPECT_EQ(Item<CXEKNode>(part, 0) != nullptr, c.kept);
    }
}

// Edge cases of how values land in their members.
TEST_F(ResSchemaTest, ValuesLandInOrder)
{
    CXEKResourcePart part(nullptr, kPath);
    // The body mixes ordinary values with ones that are replaced on reading, such as ReadDirection
    // 45 and the language Lua. The empty log shows that these replacements are made without a
    // diagnostic.
    EXPECT_EQ(Load(0x102,
                   "<Fonts><Font ID='1' FontName='A'/></Fonts><Fonts><Font ID='2' FontName='B'/>"
                   "<Font ID='3' FontName='C'/></Fonts>"
                   "<Texts><Text ID='4' Font='1' Size='2' ReadDirection='45' CharDirection='270'>"
                   "<TextCode x='5' y='6'>ab<Kerning>-20</Kerning>cd</TextCode><TextCode y='9'>e</TextCode>"
                   "<TextCode>f</TextCode></Text></Texts>"
                   "<Paths><Path ID='5'><Start>0 0</Start><Line>1 1</Line>"
                   "<Arc EndPoint='2 2' EllipseSize='[1 1]' RotationAngle='0' LargeArc='false' SweepDirection='true'/>"
                   "<Close>true</Close></Path></Paths>"
                   "<Scripts><Script ID='6' LanguageType='Lua'><Code>x</Code></Script>"
                   "<Script ID='7' LanguageType='JavaScript'><Code>y</Code></Script></Scripts>",
                   part),
              L"");
    // Two Fonts elements stay two clusters and are not merged, so Fonts, Fonts, Texts, Paths and
    // Scripts make 5. The indices used below depend on it.
    ASSERT_EQ(part.GetClusterCount(), 5);
    EXPECT_EQ(Item<CXEKFont>(part, 0)->fontName, L"A");
    EXPECT_EQ(Item<CXEKFont>(part, 1, 0)->fontName, L"B");
    EXPECT_EQ(Item<CXEKFont>(part, 1, 1)->fontName, L"C");

    const CXEKTextUnit& text = *Item<CXEKTextUnit>(part, 2);
    // 45 is not taken over and the direction ends at 0, whereas the 270 of the character direction
    // is stored as given. A read direction of 90 is accepted in the generated part.
    EXPECT_EQ(text.readDirection, 0);
    EXPECT_EQ(text.charDirection, 270);
    ASSERT_EQ(text.GetTextCodeCount(), 3);
    const CXEKTextCode& first = *text.GetTextCode(0);
    // The content items, in order, became the text and the gap between
    // its pieces.
    EXPECT_EQ(first.items, nullptr);
    ASSERT_NE(first.positionEntries, nullptr);
    ASSERT_EQ(first.positionEntries->size(), 1u);
    // The kerning stands after "ab", so it applies at character index 2, counted in the joined
    // text "abcd" where the element itself leaves no trace.
    EXPECT_EQ(first.positionEntries->front().charIndex, 2);
    EXPECT_EQ(first.positionEntries->front().amount, -20);
    EXPECT_EQ(first.text, L"abcd");
    // A code without a position continues from the one before it.
    const struct {
        double x, y;
    } positions[] = {{5, 6}, {5, 9}, {5, 9}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(text.GetTextCode(int(i))->x, positions[i].x) << i;
        EXPECT_DOUBLE_EQ(text.GetTextCode(int(i))->y, positions[i].y) << i;
    }

    const CXEKPathUnit& path = *Item<CXEKPathUnit>(part, 3);
    // Start, Line, Arc and Close give one operation each. The count is asserted because opcodes 2
    // and 3 are read next.
    ASSERT_EQ(path.GetOpCount(), 4);
    EXPECT_EQ(path.GetOpcodes()[2], kXEKPathOpArc);
    // A Close whose text is true closes the figure.
    EXPECT_EQ(path.GetOpcodes()[3], kXEKPathOpClose);

    // A script marked Lua ends up with the same language value as one marked JavaScript, so the
    // original text cannot be recovered from this member.
    EXPECT_EQ(Item<CXEKScript>(part, 4, 0)->languageType, Item<CXEKScript>(part, 4, 1)->languageType);
}

// What a record holds for what its element leaves out.
TEST_F(ResSchemaTest, RecordsStartFromTheirDefaults)
{
    CXEKResourcePart part(nullptr, kPath);
    EXPECT_EQ(Load(0x102,
                   "<DrawParams><DrawParam ID='1'><FillColor/></DrawParam></DrawParams>"
                   "<Texts><Text ID='2' Font='1' Size='1'><CGTransform CodePosition='4'/><TextCode>a</TextCode>"
                   "</Text></Texts>"
                   "<Media><Video ID='3' Type='MP4'><File>v.mp4</File><Poster/><Border/></Video></Media>"
                   "<Images><Image ID='4'><Data><ImageFile>a.png</ImageFile></Data></Image></Images>"
                   "<ColorSpaces><ColorSpace ID='5' Type='GRAY'/></ColorSpaces>",
                   part),
              // The transform lies beyond the one character and Font names
              // a draw parameter; the colour space's depth left out is taken
              // as 8, which is said.
              L"2:1031:@; 2:1030:@; 1:1211:@");
    // These references follow the order of the clusters in the body above: DrawParams 0, Texts 1,
    // Media 2, Images 3, ColorSpaces 4. They are dereferenced without a null check, so each
    // resource must have been kept.
    const CXEKDrawParam& param = *Item<CXEKDrawParam>(part, 0);
    const CXEKTextCode& code = *Item<CXEKTextUnit>(part, 1)->GetTextCode(0);
    // CodePosition 4 lies past the single character "a", which is logged as 1031. The transform is
    // kept all the same, with its position unchanged, and so its other members can be checked
    // here.
    const CXEKCGTransform& transform = *code.transforms->front();
    const CXEKVideoUnit& video = *Item<CXEKVideoUnit>(part, 2);
    const CXEKImageUnit& image = *Item<CXEKImageUnit>(part, 3);
    const CXEKColorSpace& space = *Item<CXEKColorSpace>(part, 4);
    // Pointers are tested for null and cast to 0 or 1, so that optional members fit in the same
    // table as numbers. The values are read while the table is being filled, which is why the part
    // has to be loaded first.
    const struct {
        const char* what;
        double value;
        double expected;
    } numbers[] = {
        {"colour entry index", double(param.fillColor->index), -1},
        {"colour entry value", double(param.fillColor->value != nullptr), 0},
        {"unset width", double(param.width != nullptr), 0},
        {"glyph transform code count", double(transform.codeCount), 1},
        {"glyph transform glyph count", double(transform.glyphCount), 1},
        {"glyph transform position", double(transform.codePosition), 4},
        {"text code x", code.x, 0},
        {"text code char distance", double(code.charDistance != nullptr), 0},
        {"poster local", double(video.poster->local), 1},
        {"poster image", double(video.poster->imageId), 0},
        {"border colour", double(video.border->bc != nullptr), 0},
        {"video unit width", video.unitWidth, 1.0},
        {"image unit height", image.unitHeight, 1.0},
        {"colour space depth", double(space.bitsPerComponent), 8},
        {"palette count", double(space.palette.count), 0},
    };
    for (const auto& n : numbers) {
        SCOPED_TRACE(n.what);
        EXPECT_DOUBLE_EQ(n.value, n.expected);
    }
}

// A Controls cluster holds form controls as any cluster holds its units.
TEST_F(ResSchemaTest, ControlsClusterHoldsControls)
{
    // The text object refers to 91, an ID that nothing in this part has.
    const std::string caption = "<Caption><TextObj ID='90' BaseRef='91' Boundary='0 0 5 5'/></Caption>";
    const std::string body = "<Controls><Button ID='1' Width='20' Height='8'>" + caption +
                             "</Button><TextField ID='2' Width='20' Height='8' Binding='f:name' "
                             "UIBoundary='0 0 20 8'>" +
                             caption + "</TextField></Controls>";
    // 1.1 and 1.2 must give the same log and the same controls.
    for (int32_t version : {0x101, 0x102}) {
        SCOPED_TRACE(version);
        CXEKResourcePart part(nullptr, kPath);
        // The captions name no Text unit of the part: both lose them.
        EXPECT_EQ(Load(version, body, part), L"2:1160:@; 2:1160:@");
        ASSERT_EQ(part.GetClusterCount(), 1);
        const CXEKResourceCluster& cluster = *part.cluster->front();
        ASSERT_NE(cluster.items, nullptr);
        ASSERT_EQ(cluster.items->size(), 2u);
        // The concrete class follows the element name, and the items keep document order: the
        // button first, then the text field.
        EXPECT_NE(dynamic_cast<const CXEKButton*>((*cluster.items)[0]), nullptr);
        EXPECT_NE(dynamic_cast<const CXEKTextField*>((*cluster.items)[1]), nullptr);
        EXPECT_EQ((*cluster.items)[0]->GetParent(), &cluster);
        EXPECT_EQ(part.FindResource(2, kXEKKindNone), (*cluster.items)[1]);
        // A button is found under the general kind kXEKKindFormControl, so a caller that needs the
        // concrete class must cast the result.
        EXPECT_EQ(part.FindResource(1, kXEKKindFormControl), (*cluster.items)[0]);
    }
}

// Abbreviated data wins over the operations of the same path.
TEST_F(ResSchemaTest, AbbreviatedDataReplacesOperations)
{
    // Loaded as 1.1, the earliest version that accepts AbbreviatedData; a 1.0 part would refuse it
    // and use the Start alone.
    CXEKResourcePart part(nullptr, kPath);
    EXPECT_EQ(Load(0x101,
                   "<Paths><Path ID='5'><Start>0 0</Start><AbbreviatedData>M 0 0 L 1 1</AbbreviatedData>"
                   "</Path></Paths>",
                   part),
              L"");
    const CXEKPathUnit& path = *Item<CXEKPathUnit>(part, 0);
    // The text is kept exactly as written.
    EXPECT_EQ(path.abbreviatedData, "M 0 0 L 1 1");
    // The Start element was read as well, yet no operation remains beside the abbreviated data,
    // and nothing is logged about it.
    EXPECT_EQ(path.operations, nullptr);
}

TEST_F(ResSchemaTest, PartLoadFailures)
{
    // This part lacks a context too, yet the result is kEmptyPartName, so the name is checked
    // before the context.
    CXEKResourcePart noName(nullptr, L"");
    EXPECT_EQ(noName.Load(), CXEKResourcePart::kEmptyPartName);
    // Has a name but no context, so the load gets past the first check and stops at the second.
    CXEKResourcePart noContext(nullptr, kPath);
    EXPECT_EQ(noContext.Load(), CXEKResourcePart::kLoadNoContext);

    // A part that is not there fails with its own log entry after the
    // loader's.
    m_context.SetFormat(0x102, 16);
    // Nothing has been written to this path. The context is set, so the failure comes from reading
    // the part and not from the checks above.
    CXEKResourcePart missing(nullptr, L"/Doc_0/None.xml");
    missing.SetContext(&m_context);
    const int before = m_context.GetDiagLog().GetCount();
    EXPECT_NE(missing.Load(), 0);
    const std::wstring log = DescribeFrom(before);
    // Searches for the one entry instead of comparing the whole log, because the loader's own
    // entries come before it and are not fixed by this test.
    EXPECT_NE(log.find(L"2:1170:"), std::wstring::npos) << log;

    // Another root is refused.
    CXEKResourcePart other(nullptr, kPath);
    // Written directly, since the Load helper would wrap the text in a Res root. It must be in
    // place before Load reads kPath.
    Write(kPath, "<?xml version='1.0'?><Page/>");
    other.SetContext(&m_context);
    EXPECT_NE(other.Load(), 0);
    // The count can still be asked for after a failed load, and it is 0: nothing has been bound
    // from the foreign root.
    EXPECT_EQ(other.GetClusterCount(), 0);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
