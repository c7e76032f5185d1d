#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/Stream/DynamicMemoryStream.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Document/ResourceSet.h"
#include "Engine/VELM/Interactive/ControlMaker.h"
#include "Engine/VELM/Interactive/FormControl.h"
#include "Engine/VELM/PageContent/Expressions/Function.h"
#include "Engine/VELM/PageContent/Fonts/Font.h"
#include "Engine/VELM/PageContent/Resources/PatternUnit.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "Engine/VELM/PageContent/Units/CompositeUnit.h"
#include "Engine/VELM/PageContent/Units/MediaUnit.h"
#include "support/bytes/StreamFixtures.h"
#include "support/common/XmlTextCompare.h"
#include "support/velm/VelmBookFixture.h"
#include "support/velm/VelmModelDoubles.h"
#include "tools/gen/books/VelmResPart.h"

namespace ORVIA_UNITY_ID {

namespace {

// Adds a test resource of the kind and ID to the part; the part owns it.
CXEKIdObject* Add(CXEKResourcePart& part, int kind, int32_t id, int type = 0)
{
    auto* resource = new CTestResource(kind, id, type);
    EXPECT_EQ(part.EnsureElement()->AddResource(resource, 1, nullptr), 0);
    return resource;
}

// A resource that keeps a file part of its own.
class CFileResource final : public CXEKIdObject {
public:
    CFileResource(int32_t unitId, const wchar_t* file) : m_file(file) { id = unitId; }
    int GetResourceKind() const override { return kXEKKindAudio; }
    CXEKElement* GetElement() override { return EnsureCompanion<CXEKIdObjectElement>(); }
    void CollectFilePaths(std::vector<CWideString>& paths) const override { paths.push_back(m_file); }

private:
    CWideString m_file;
};

std::string ResText(CXEKResourcePart& part, int32_t profile, int32_t version, int* result)
{
    CEosDynamicMemoryStream stream;
    *result = part.EnsureElement()->WriteRes(&stream, profile, version);
    const Bytes bytes = ContentOf(&stream);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

// The chain: a page's set, then the document's; within a set the first
// part in order; kind 0 any kind, kinds above 26 nothing.
TEST(ResourceSetTest, LookupsFollowPartsThenTheChain)
{
    CXEKResourceSet document(nullptr, L"/Doc_0/", nullptr);
    CXEKResourceSet page(nullptr, L"/Doc_0/Pages/Page_0/", &document);
    auto* docPart = new CXEKResourcePart(nullptr, L"/Doc_0/DocumentRes.xml", &document);
    document.parts.push_back(docPart);
    auto* first = new CXEKResourcePart(nullptr, L"/Doc_0/Pages/Page_0/Res_0.xml", &page);
    auto* second = new CXEKResourcePart(nullptr, L"/Doc_0/Pages/Page_0/Res_1.xml", &page);
    page.parts = {first, second};

    CXEKIdObject* docPath = Add(*docPart, kXEKKindPath, 5);
    CXEKIdObject* docOnly = Add(*docPart, kXEKKindDrawParam, 9);
    CXEKIdObject* pagePath = Add(*first, kXEKKindPath, 5);
    CXEKIdObject* firstImage = Add(*first, kXEKKindImage, 7);
    Add(*second, kXEKKindImage, 7);
    CXEKIdObject* secondText = Add(*second, kXEKKindText, 8);

    struct Case {
        const CXEKResourceContainer* from;
        int32_t id;
        int kind;
        const CXEKIdObject* expected;
    };
    const Case cases[] = {
        {&page, 5, kXEKKindPath, pagePath},         // the page's own before the document's
        {&document, 5, kXEKKindPath, docPath},      // the document's from the document
        {&page, 7, kXEKKindImage, firstImage},      // the first part in order
        {&page, 7, kXEKKindNone, firstImage},       // kind 0: any kind
        {&page, 8, kXEKKindNone, secondText},       // on to the second part
        {&page, 9, kXEKKindDrawParam, docOnly},     // up the chain
        {&page, 8, kXEKKindPath, nullptr},          // another kind
        {&page, 8, kXEKKindFont, nullptr},         // a kind whose map was never made
        {&page, 8, 27, nullptr},                    // above 26
        {&page, 8, -1, nullptr},
        {first, 9, kXEKKindDrawParam, docOnly},     // a part's chain goes on through its set
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << "/" << c.kind);
        EXPECT_EQ(FindResourceInChain(c.from, c.id, c.kind), c.expected);
    }
    EXPECT_EQ(page.FindContainerOf(9, kXEKKindDrawParam), docPart);
    EXPECT_EQ(page.FindContainerOf(8, kXEKKindText), second);
    EXPECT_EQ(page.FindContainerOf(99, kXEKKindNone), nullptr);
    EXPECT_TRUE(page.ContainsId(9));
    EXPECT_FALSE(document.ContainsId(8));
    EXPECT_TRUE(page.ContainsResource(secondText));
    EXPECT_FALSE(page.ContainsResource(nullptr));
    EXPECT_EQ(FindFontFileInChain(&page, 5), nullptr);

    EXPECT_EQ(page.GetResourceCount(), 4);
    EXPECT_EQ(page.GetResourceAt(3), secondText);
    EXPECT_EQ(page.GetResourceAt(4), nullptr);
    EXPECT_EQ(page.GetPartAt(2), nullptr);
}

TEST(ResourceSetTest, FunctionsAreFoundByNameIgnoringCase)
{
    CXEKResourcePart part(nullptr, L"/Doc_0/DocumentRes.xml");
    auto* ramp = new CXEKFunction();
    ramp->id = 3;
    ramp->name = L"Ramp";
    ASSERT_EQ(part.EnsureElement()->AddResource(ramp, 1, nullptr), 0);
    EXPECT_EQ(FindFunctionInChain(&part, L"rAMP"), ramp);
    EXPECT_EQ(FindFunctionInChain(&part, L"Ramp2"), nullptr);
    EXPECT_EQ(FindFunctionInChain(&part, L""), nullptr);
    EXPECT_EQ(FindFunctionInChain(&part, nullptr), nullptr);
}

// A second resource with a taken ID joins its cluster, but lookups keep the
// first; resources not read from the part are recorded as added.
TEST(ResourceSetTest, AddingKeepsTheFirstOfAnIdAndRecordsNewResources)
{
    CXEKResourcePart part(nullptr, L"/Doc_0/Res.xml");
    CXEKIdObject* first = Add(part, kXEKKindPath, 4);
    auto* again = new CTestResource(kXEKKindPath, 4);
    CXEKResourcePart* holder = nullptr;
    ASSERT_EQ(part.EnsureElement()->AddResource(again, 0, &holder), 0);
    EXPECT_EQ(holder, &part);
    EXPECT_EQ(part.GetClusterCount(), 1);
    EXPECT_EQ(part.GetResourceCount(), 2);
    EXPECT_EQ(part.FindResource(4, kXEKKindPath), first);
    ASSERT_EQ(part.EnsureElement()->GetModifiedResources().size(), 1u);
    EXPECT_EQ(part.EnsureElement()->GetModifiedResources()[0], again);

    EXPECT_EQ(part.EnsureElement()->AddResource(nullptr, 0, nullptr), EngineResult::kOutOfMemory);
    CTestResource tooLarge(27, 1);
    EXPECT_EQ(part.EnsureElement()->AddResource(&tooLarge, 0, nullptr), CXEKResourcePartElement::kAddKindTooLarge);

    EXPECT_EQ(part.EnsureElement()->RemoveResourceEx(kXEKKindPath, 4, 1, 1), 1);
    EXPECT_EQ(part.FindResource(4, kXEKKindNone), nullptr);
    EXPECT_EQ(part.EnsureElement()->RemoveResourceEx(kXEKKindImage, 4, 1, 1), 0);
}

// Clusters are written in their fixed order whatever the order resources
// arrived in, after "BaseLoc" relative to the part's folder.
TEST(ResourceSetTest, ResPartIsWrittenInClusterOrderWithItsBaseLoc)
{
    CXEKResourcePart part(nullptr, L"/Doc_0/Pages/Page_0/Res.xml");
    part.SetFolder(L"Res");
    Add(part, kXEKKindTable, 30);
    Add(part, kXEKKindPath, 10);
    Add(part, kXEKKindDrawParam, 2);
    Add(part, kXEKKindText, 11);
    Add(part, kXEKKindColorSpace, 1);
    Add(part, kXEKKindPath, 12);
    Add(part, kXEKKindShading, 20, 1);
    int result = -1;
    std::string xml = ResText(part, 16, 0x102, &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(XmlTextDifference("<Res BaseLoc='Res'><ColorSpaces><ColorSpace ID='1'/></ColorSpaces>"
                                "<DrawParams><DrawParam ID='2'/></DrawParams>"
                                "<Paths><Path ID='10'/><Path ID='12'/></Paths>"
                                "<Shadings><RadialShd ID='20'/></Shadings>"
                                "<Texts><Text ID='11'/></Texts><Tables><Table ID='30'/></Tables></Res>",
                                xml),
              "");

    // Once resolved, the folder is written relative to the part's folder;
    // a folder equal to the part's own stays whole, without its '/'.
    EXPECT_EQ(part.GetPartFolder(), L"/Doc_0/Pages/Page_0/Res/");
    xml = ResText(part, 16, 0x102, &result);
    EXPECT_NE(xml.find("BaseLoc=\"Res\""), std::string::npos) << xml;
    CXEKResourcePart same(nullptr, L"/Doc_0/Res.xml");
    same.SetFolder(L".");
    EXPECT_EQ(same.GetPartFolder(), L"/Doc_0/");
    xml = ResText(same, 16, 0x102, &result);
    EXPECT_EQ(XmlTextDifference("<Res BaseLoc='/Doc_0'/>", xml), "");
}

class ResourceSetBookTest : public VelmBookTest {};

// Parts load in order and stay in the set when they fail; the written part
// binds again to the same resources.
TEST_F(ResourceSetBookTest, PartsLoadInOrderAndAFailedPartStays)
{
    Write(L"/Doc_0/Res_0.xml", VelmResPartXml("<DrawParams><DrawParam ID='5'/></DrawParams>"));
    Write(L"/Doc_0/Res_1.xml", "<Res BaseLoc='Res'><Texts><Text");
    m_context.SetFormat(0x102, 16);
    CXEKResourceSet set(nullptr, L"/Doc_0/", nullptr);
    set.SetContext(&m_context);
    const std::vector<CWideString> paths = {L"/Doc_0/Res_0.xml", L"/Doc_0/Res_1.xml", L"/Doc_0/Missing.xml"};
    const int before = m_context.GetDiagLog().GetCount();
    ASSERT_EQ(set.LoadParts(&paths), 0);
    EXPECT_EQ(set.LoadParts(nullptr), EngineResult::kInvalidArgument);
    ASSERT_EQ(set.GetPartCount(), 3);
    EXPECT_NE(set.FindResource(5, kXEKKindDrawParam), nullptr);
    EXPECT_EQ(set.GetPartAt(0)->GetPartFolder(), L"/Doc_0/Res/");
    EXPECT_NE(DescribeFrom(before).find(L":1170:"), std::wstring::npos);
    std::vector<CWideString> names;
    set.CollectPartPaths(names);
    EXPECT_EQ(names, paths);
}

TEST_F(ResourceSetBookTest, NewPartsAreNamedInTheSetFolder)
{
    CXEKResourceSet set(nullptr, L"/Doc_0/", nullptr);
    set.SetContext(&m_context);
    CXEKResourceSetElement* element = set.EnsureElement();
    CXEKResourcePart* made = nullptr;
    ASSERT_EQ(element->NewPart(99, &made), 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(set.GetPartAt(0), made);
    EXPECT_EQ(made->folder, L"Res");
    EXPECT_EQ(made->parentContainer, &set);
    CXEKResourcePart* front = nullptr;
    ASSERT_EQ(element->NewPart(0, &front), 0);
    EXPECT_EQ(set.GetPartAt(0), front);
    EXPECT_NE(front->GetPartName(), made->GetPartName());
    EXPECT_EQ(element->RemovePart(2), EngineResult::kInvalidArgument);
    EXPECT_EQ(element->RemovePart(0), 0);
    EXPECT_EQ(set.GetPartCount(), 1);

    CTestResource* resource = new CTestResource(kXEKKindPath, 3);
    CXEKResourcePart* holder = nullptr;
    EXPECT_EQ(element->AddResource(resource, 0, &holder), 0);
    EXPECT_EQ(holder, made);
    EXPECT_EQ(element->AddResource(nullptr, 0, nullptr), EngineResult::kInvalidArgument);

    CXEKResourceSet noFolder(nullptr, L"", nullptr);
    noFolder.SetContext(&m_context);
    EXPECT_EQ(noFolder.EnsureElement()->NewPart(0, nullptr), CXEKResourceSetElement::kNewPartNoFolder);
}

// A save that writes every part copies the file parts of the resources; a
// file that cannot be read fails the part instead of leaving it out.
TEST_F(ResourceSetBookTest, WriteAllFailsOnAFilePartItCannotRead)
{
    CXEKResourcePart part(nullptr, L"/Doc_0/Res.xml");
    part.SetContext(&m_context);
    ASSERT_EQ(part.EnsureElement()->AddResource(new CFileResource(14, L"/Doc_0/Res/a.mp3"), 1, nullptr), 0);
    m_context.SetTargetPackage(m_package.get());
    m_context.SetWriteAll(1);
    EXPECT_EQ(part.EnsureElement()->WritePart(1, 0x102), CXEKResourcePartElement::kFileUnreadable);

    Write(L"/Doc_0/Res/a.mp3", "ID3 sound");
    EXPECT_EQ(part.EnsureElement()->WritePart(1, 0x102), 0);
    std::vector<CWideString> files;
    part.CollectFilePaths(files);
    EXPECT_EQ(files, (std::vector<CWideString>{L"/Doc_0/Res/a.mp3", L"/Doc_0/Res.xml"}));
    m_context.SetWriteAll(0);
    m_context.SetTargetPackage(nullptr);
}

// Resources, units and controls made by kind take new unit IDs and join the
// container as added resources; kinds without a class make nothing.
TEST_F(ResourceSetBookTest, FactoriesMakeResourcesByKind)
{
    m_context.AttachMaxUnitID(100);
    CXEKResourceSet set(nullptr, L"/Doc_0/", nullptr);
    set.SetContext(&m_context);
    auto* factory = static_cast<CXEKResourceFactoryElement*>(set.QueryInterface(142));
    ASSERT_NE(factory, nullptr);
    // Controls are made by the maker a document registers in its context.
    EXPECT_EQ(factory->CreateControl(CXEKFormControl::kButton), nullptr);
    m_context.controlMaker = XEKFormControlMaker();

    struct Case {
        int which; // 0 resource, 1 graphic unit, 2 control
        int kind;
        int madeKind; // 0: nothing is made
    };
    const Case cases[] = {
        {0, kXEKKindColorSpace, kXEKKindColorSpace}, {0, kXEKKindDrawParam, kXEKKindDrawParam},
        {0, kXEKKindFont, kXEKKindFont},             {0, kXEKKindScript, kXEKKindScript},
        {0, kXEKKindFunction, kXEKKindFunction},     {0, kXEKKindFontFile, 0},
        {0, kXEKKindText, 0},                        {1, kXEKKindText, kXEKKindText},
        {1, kXEKKindPath, kXEKKindPath},             {1, kXEKKindImage, kXEKKindImage},
        {1, kXEKKindAudio, kXEKKindAudio},           {1, kXEKKindVideo, kXEKKindVideo},
        {1, kXEKKindComposite, kXEKKindComposite},   {1, kXEKKindAxialShading, kXEKKindShading},
        {1, kXEKKindRadialShading, kXEKKindShading}, {1, kXEKKindTriangleShading, kXEKKindShading},
        {1, kXEKKindPattern, kXEKKindPattern},       {1, kXEKKindImageFile, 0},
        {1, kXEKKindShading, 0},                     {1, kXEKKindTable, 0},
        {2, CXEKFormControl::kButton, kXEKKindFormControl}, {2, CXEKFormControl::kListBox, kXEKKindFormControl},
        {2, CXEKFormControl::kRadio, 0},             {2, CXEKFormControl::kRichTextField, 0},
        {2, 0, 0},                                   {2, 10, 0},
    };
    int32_t lastId = 100;
    int madeCount = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.which << "/" << c.kind);
        CXEKIdObject* made = c.which == 0   ? factory->CreateResource(c.kind)
                             : c.which == 1 ? static_cast<CXEKIdObject*>(factory->CreateGraphicUnit(c.kind))
                                            : factory->CreateControl(c.kind);
        if (c.madeKind == 0) {
            EXPECT_EQ(made, nullptr);
            continue;
        }
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetKind(), c.madeKind);
        EXPECT_EQ(made->id, ++lastId);
        EXPECT_EQ(set.FindResource(made->id, c.madeKind), made);
        ++madeCount;
        // A new pattern's cell holds its first page block, which takes the
        // next ID.
        if (c.madeKind == kXEKKindPattern)
            ++lastId;
    }
    ASSERT_EQ(set.GetPartCount(), 1);
    CXEKResourcePartElement* part = set.GetPartAt(0)->EnsureElement();
    EXPECT_EQ(part->GetModifiedResources().size(), static_cast<size_t>(madeCount));
    // A made composite or pattern can take page blocks at once.
    auto* composite = dynamic_cast<CXEKCompositeUnit*>(factory->CreateGraphicUnit(kXEKKindComposite));
    ASSERT_NE(composite, nullptr);
    EXPECT_NE(composite->content, nullptr);
    auto* pattern = dynamic_cast<CXEKPatternUnit*>(factory->CreateGraphicUnit(kXEKKindPattern));
    ASSERT_NE(pattern, nullptr);
    EXPECT_NE(pattern->cellContent, nullptr);

    // Removing through the factory takes the resource out of the set.
    EXPECT_EQ(factory->RemoveResource(kXEKKindDrawParam, 102), 1);
    EXPECT_EQ(set.FindResource(102, kXEKKindNone), nullptr);
    EXPECT_EQ(factory->RemoveResource(kXEKKindDrawParam, 102), 0);
    auto* partFactory = static_cast<CXEKResourceFactoryElement*>(set.GetPartAt(0)->QueryInterface(142));
    ASSERT_NE(partFactory, nullptr);
    CXEKIdObject* space = partFactory->CreateResource(kXEKKindColorSpace);
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(set.GetPartAt(0)->FindResource(space->id, kXEKKindColorSpace), space);
}

// Parts moved into another set are renamed in its folder with a resource
// folder of their own, found through it, and forgotten by their old set.
TEST_F(ResourceSetBookTest, MovedPartsAreRenamedIntoTheTargetSet)
{
    CXEKResourceSet source(nullptr, L"/Doc_0/Pages/Page_0/", nullptr);
    source.SetContext(&m_context);
    CXEKResourcePart* first = nullptr;
    CXEKResourcePart* second = nullptr;
    ASSERT_EQ(source.EnsureElement()->AppendPart(&first), 0);
    ASSERT_EQ(source.EnsureElement()->AppendPart(&second), 0);
    CXEKIdObject* path = Add(*first, kXEKKindPath, 4);
    CXEKIdObject* text = Add(*second, kXEKKindText, 5);

    // The target document renumbers what joins it.
    CXEKDocContext targetContext(L"/tmp");
    ASSERT_EQ(targetContext.SetPackage(m_package.get()), 0);
    targetContext.AttachMaxUnitID(100);
    CXEKResourceSet target(nullptr, L"/Doc_1/Pages/Page_3/", nullptr);
    target.SetContext(&targetContext);
    CXEKResourcePart* existing = nullptr;
    ASSERT_EQ(target.EnsureElement()->AppendPart(&existing), 0);
    EXPECT_EQ(target.EnsureElement()->MovePartsFrom(nullptr, &targetContext, 0), EngineResult::kInvalidArgument);
    CXEKDocContext noNamer(L"/tmp");
    EXPECT_EQ(target.EnsureElement()->MovePartsFrom(&source, &noNamer, 0), CXEKResourceSetElement::kMoveNoNamer);
    EXPECT_EQ(source.GetPartCount(), 2);

    ASSERT_EQ(target.EnsureElement()->MovePartsFrom(&source, &targetContext, 7), 0);
    EXPECT_EQ(source.GetPartCount(), 0);
    EXPECT_FALSE(source.ownsParts);
    ASSERT_EQ(target.GetPartCount(), 3);
    EXPECT_EQ(target.GetPartAt(1), first);
    EXPECT_EQ(target.GetPartAt(2), second);
    std::vector<CWideString> names;
    target.CollectPartPaths(names);
    for (const CWideString& name : names)
        EXPECT_EQ(std::wstring(name.GetString()).rfind(L"/Doc_1/Pages/Page_3/Res_", 0), 0u) << name.GetString();
    EXPECT_NE(names[0], names[1]);
    EXPECT_NE(names[1], names[2]);
    EXPECT_EQ(std::wstring(first->folder.GetString()).rfind(L"/Doc_1/Pages/Page_3/Res", 0), 0u);
    EXPECT_NE(first->folder, second->folder);
    EXPECT_EQ(first->targetSegment, 7);
    EXPECT_EQ(first->parentContainer, &target);
    EXPECT_EQ(first->GetContext(), &targetContext);
    EXPECT_GT(path->id, 100);
    EXPECT_EQ(FindResourceInChain(&target, path->id, kXEKKindPath), path);
    EXPECT_EQ(FindResourceInChain(&target, text->id, kXEKKindNone), text);
    EXPECT_EQ(FindResourceInChain(&target, 4, kXEKKindPath), nullptr);
    EXPECT_EQ(source.FindResource(path->id, kXEKKindNone), nullptr);
}

// The font list: one entry per font of every part, the embedded ones
// without a system file.
TEST(ResourceSetTest, FontListHasEveryFontOfEveryPart)
{
    CXEKResourceSet set(nullptr, L"/Doc_0/", nullptr);
    XEKFontListEntry* entries = reinterpret_cast<XEKFontListEntry*>(&set);
    int count = -1;
    ASSERT_EQ(set.GetFontInfoList(&entries, &count), 0);
    EXPECT_EQ(entries, nullptr);
    EXPECT_EQ(count, 0);
    FreeFontInfoList(nullptr, 0);

    auto* first = new CXEKResourcePart(nullptr, L"/Doc_0/Res_0.xml", &set);
    auto* second = new CXEKResourcePart(nullptr, L"/Doc_0/Res_1.xml", &set);
    set.parts = {first, second};
    const auto addFont = [](CXEKResourcePart* part, int32_t id, const wchar_t* name, bool embedded, int encoding) {
        auto* font = new CXEKFont();
        font->id = id;
        font->fontName = name;
        font->encoding = encoding;
        if (embedded)
            font->embeddedFont = new XEKFontNameRecord();
        ASSERT_EQ(part->EnsureElement()->AddResource(font, 1, nullptr), 0);
    };
    addFont(first, 9, L"Second", false, 3);
    addFont(first, 2, L"First", true, 1);
    addFont(second, 1, L"Third", true, 5);
    ASSERT_EQ(set.GetFontInfoList(&entries, &count), 0);
    ASSERT_EQ(count, 3);
    const struct {
        const wchar_t* name;
        uint8_t embedded;
        int32_t flags;
    } expected[] = {{L"First", 1, 1}, {L"Second", 0, 3}, {L"Third", 1, 5}};
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::wstring(entries[i].name), expected[i].name);
        EXPECT_EQ(entries[i].embedded, expected[i].embedded);
        EXPECT_EQ(entries[i].flags, expected[i].flags);
        if (expected[i].embedded != 0) {
            EXPECT_EQ(entries[i].filePath, nullptr);
        }
    }
    FreeFontInfoList(entries, count);
}

// Where the files of a container lie in the package: names the package does
// not hold are left out.
TEST_F(ResourceSetBookTest, PartInfoListPlacesTheFilesInThePackage)
{
    VpkTestPackage book;
    book.sections.resize(1);
    book.sections[0].entries = {VpkPart("/Doc_0/Res.xml", "<Res/>"), VpkPart("/Doc_0/Res/a.mp3", "ID3 sound")};
    const VpkTestLayout layout = BuildVpk(book);
    int opened = -1;
    VpkPackagePtr package = OpenBytes(layout.bytes, &opened);
    ASSERT_EQ(opened, 0);
    CXEKDocContext context(L"/tmp");
    ASSERT_EQ(context.SetPackage(package.get()), 0);

    CXEKResourcePart part(nullptr, L"/Doc_0/Res.xml");
    part.SetContext(&context);
    ASSERT_EQ(part.EnsureElement()->AddResource(new CFileResource(14, L"/Doc_0/Res/a.mp3"), 1, nullptr), 0);
    ASSERT_EQ(part.EnsureElement()->AddResource(new CFileResource(15, L"/Doc_0/Res/gone.mp3"), 1, nullptr), 0);
    XEKPartInfoEntry* entries = nullptr;
    int count = 0;
    ASSERT_EQ(part.GetPartInfoList(&entries, &count), 0);
    ASSERT_NE(entries, nullptr);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(static_cast<size_t>(entries[0].offset), layout.sections[0].blocks[1]);
    EXPECT_EQ(entries[0].length, 9);
    EXPECT_EQ(static_cast<size_t>(entries[1].offset), layout.sections[0].blocks[0]);
    EXPECT_EQ(entries[1].length, 6);
    CXEKResourceContainer::FreePartInfoList(entries);

    CXEKResourcePart detached(nullptr, L"/Doc_0/Res.xml");
    EXPECT_EQ(detached.GetPartInfoList(&entries, &count), CXEKResourcePart::kNoPartInfo);
    EXPECT_EQ(entries, nullptr);
}

// A font file added since the last save gets a placeholder part under its
// name, which the fonts that fill it replace later. Written into another
// package (a save-as), the resource stays pending for the book's own save.
TEST_F(ResourceSetBookTest, AddedFontFilesGetAPlaceholderPart)
{
    CXEKResourcePart part(nullptr, L"/Doc_0/Res.xml");
    part.SetContext(&m_context);
    auto* fontFile = new CXEKFontFile();
    fontFile->id = 3;
    fontFile->baseLoc = L"/Doc_0/Res/font_3.efc";
    ASSERT_EQ(part.EnsureElement()->AddResource(fontFile, 0, nullptr), 0);
    m_context.SetTargetPackage(m_package.get());
    ASSERT_EQ(part.EnsureElement()->WritePart(1, 0x102), 0);
    m_context.SetTargetPackage(nullptr);
    EXPECT_EQ(ReadText(*m_package, L"/Doc_0/Res/font_3.efc").size(), 1u);
    EXPECT_NE(ReadText(*m_package, L"/Doc_0/Res.xml").find("<Res"), std::string::npos);
    EXPECT_EQ(part.EnsureElement()->GetModifiedResources().size(), 1u);
    ASSERT_EQ(part.EnsureElement()->WritePart(1, 0x102), 0);
    EXPECT_TRUE(part.EnsureElement()->GetModifiedResources().empty());
}

// A Res part of real resources, bound and written again, gives back the
// text it was read from.
TEST_F(ResourceSetBookTest, ABoundResPartIsWrittenBackToTheSameText)
{
    const std::string body =
        "<Fonts><EmbeddedFontCluster ID='3' BaseLoc='Fonts.efc'/>"
        "<Font ID='4' FontName='Kai'><EmbeddedFont><Base FontName='Kai'/><FontFileEx BaseRef='3' Index='2'/>"
        "</EmbeddedFont></Font><Font ID='7' FontName='Sym' Encoding='Symbol'/></Fonts>";
    const wchar_t path[] = L"/Doc_0/Pages/Page_0/Res.xml";
    // The resource folder is the part's own, which a part writes whole.
    const std::string baseLoc = "/Doc_0/Pages/Page_0";
    Write(path, VelmResPartXml(body, baseLoc));
    m_context.SetFormat(0x102, 16);
    CXEKResourcePart part(nullptr, path);
    part.SetContext(&m_context);
    ASSERT_EQ(part.Load(), 0);
    ASSERT_EQ(part.GetResourceCount(), 3);
    int result = -1;
    const std::string xml = ResText(part, 16, 0x102, &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(XmlTextDifference(VelmResPartXml(body, baseLoc), xml), "");
}

}  // namespace ORVIA_UNITY_ID
