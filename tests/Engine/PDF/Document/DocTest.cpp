/*
 * Checks CDPKDoc from the header bytes of a file up to glyph images. The header and XMP tests call
 * static functions on plain bytes or values and run without starting the engine, while the DocTest
 * fixture puts DPKInit and DPKDestroy around each test. Tests that need an open document build its
 * catalog in an in-memory double and hand it over as a DPKParsedFile through OpenParsed, so no
 * file is parsed. The double is a fixture member and the documents are locals of the test bodies,
 * so it outlives the documents that read from it.
 */
#include "Engine/PDF/Document/Doc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Document/Page.h"
#include "Engine/PDF/Font/FontResource.h"
#include "Engine/PDF/Resource/ResourceCache.h"
#include "Engine/Render/Font/GlyphRequest.h"
#include "support/common/ScratchFolder.h"
#include "support/fonts/TestFonts.h"
#include "support/pdf/PdfPageTreeBuilder.h"
#include "support/pdf/PdfValueBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

// One header text and the expected answer. The numbers are compared only when ok is true, so the
// zeros in failing rows are fillers and say nothing about what CheckHeader leaves in its outputs.
struct HeaderCase {
    const char* name;
    std::string bytes;
    bool ok;
    int major;
    int minor;
    int offset;
};

TEST(DocHeaderTest, VersionsAndPlaces)
{
    // The two rows with long blanks pin the end of the search window. After 1018 blanks "%PDF-1"
    // ends exactly at byte 1024, so the ".3" is out of reach and the result is 1.0, just as for
    // the lone major. After 1020 blanks only "%PDF" fits and the check fails. A missing minor
    // after a dot fails too, whereas a missing dot means minor 0.
    const HeaderCase cases[] = {
        {"1.4", "%PDF-1.4\n%\xE2\xE3\n", true, 1, 4, 0},
        {"1.0", "%PDF-1.0\r\n", true, 1, 0, 0},
        {"2.0 then space", "%PDF-2.0 junk\n", true, 2, 0, 0},
        {"lone major", "%PDF-1\n", true, 1, 0, 0},
        {"minor 10", "%PDF-1.10\n", true, 1, 10, 0},
        {"x.4", "%PDF-x.4\n", false, 0, 0, 0},
        {"1.a", "%PDF-1.a\n", false, 0, 0, 0},
        {"0.9", "%PDF-0.9\n", false, 0, 0, 0},
        {"1. (empty minor)", "%PDF-1.\n", false, 0, 0, 0},
        {"no header", "%!PS-Adobe-3.0\n", false, 0, 0, 0},
        {"junk before", std::string(100, 'j') + "%PDF-1.7\n", true, 1, 7, 100},
        {"last place in the window", std::string(1018, ' ') + "%PDF-1.3\n", true, 1, 0, 1018},
        {"beyond the window", std::string(1020, ' ') + "%PDF-1.3\n", false, 0, 0, 0},
        {"short file", "%PDF-1.6", true, 1, 6, 0},
        {"mark cut short", "%PDF", false, 0, 0, 0},
        {"empty", "", false, 0, 0, 0},
    };
    for (const HeaderCase& c : cases) {
        // The outputs start at -1, a value no row expects, so an output that CheckHeader leaves
        // unset on success shows up as a mismatch.
        int major = -1;
        int minor = -1;
        int32_t offset = -1;
        const auto* bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
        EXPECT_EQ(CDPKDoc::CheckHeader(bytes, static_cast<int32_t>(c.bytes.size()), &major, &minor, &offset), c.ok)
            << c.name;
        if (c.ok) {
            EXPECT_EQ(major, c.major) << c.name;
            EXPECT_EQ(minor, c.minor) << c.name;
            EXPECT_EQ(offset, c.offset) << c.name;
        }
    }
}

// The header check of a short file reads no byte past the file's end: the
// bytes are copied to a buffer of exactly their size.
TEST(DocHeaderTest, ShortFileIsSearchedOnlyOverItsBytes)
{
    // The mark alone is not enough: "%PDF-" fails for want of a major number. "x%PDF-1" ends right
    // after its major, so looking for a dot there would already read past the buffer.
    for (const std::string text : {"%PDF-", "x%PDF-1", "%PDF-1.5"}) {
        std::vector<uint8_t> exact(text.begin(), text.end());
        int major = 0;
        int minor = 0;
        // The offset output is optional; this call passes null for it.
        const bool ok = CDPKDoc::CheckHeader(exact.data(), static_cast<int32_t>(exact.size()), &major, &minor, nullptr);
        EXPECT_EQ(ok, text != "%PDF-") << text;
    }
}

// Feeds XMP packets to ReadXmpInfo through a catalog built in memory. ReadXmpInfo is static, so no
// CDPKDoc is opened here.
class DocXmpTest : public testing::Test {
protected:
    // A catalog whose Metadata stream holds packet (Length its size unless
    // given).
    CDPKValue Root(const std::string& packet, int length = -1)
    {
        // A negative length means the true packet size. Passing another value makes Length
        // disagree with the data, which the mismatch test relies on.
        CDPKValue dict = doc.Dict({{"Type", doc.NameValue("Metadata")},
                                   {"Length", PdfInteger(length >= 0 ? length : static_cast<int>(packet.size()))}});
        return doc.Dict({{"Type", doc.NameValue("Catalog")}, {"Metadata", PdfStreamOf(dict, packet)}});
    }
    // Turns a missing text into the visible marker "(null)", because a std::wstring must not be
    // built from a null pointer. Expected values in the tables use the same marker, so one
    // comparison serves both present and absent fields.
    static std::wstring Field(const std::unique_ptr<DPKDocInfo>& info, DPKDocInfo::Slot field)
    {
        const wchar_t* text = info->texts[field];
        return text != nullptr ? text : L"(null)";
    }

    CPdfDocumentDouble doc;
    PdfStreamAccessScope streams;
};

TEST_F(DocXmpTest, ElementAndAttributeForms)
{
    // The slots do not follow the XMP names one to one: pdf:Creator fills kAuthor, pdf:CreatorTool
    // fills kCreator and pdf:Description fills kSubject. The CreatorTool rows therefore guard
    // against matching a name by its prefix, which would put "TeX" in the author slot. An empty
    // value counts as absent, and an empty first element is not replaced by a later one of the
    // same name.
    struct Case {
        const char* name;
        std::string packet;
        DPKDocInfo::Slot field;
        const wchar_t* expected;
    } cases[] = {
        {"element", "<x><pdf:Title>Report</pdf:Title></x>", DPKDocInfo::kTitle, L"Report"},
        {"attribute in apostrophes", "<rdf:Description pdf:Producer='Tool'/>", DPKDocInfo::kProducer, L"Tool"},
        {"attribute in double quotes", "<rdf:Description pdf:Producer=\"Tool 2\"/>", DPKDocInfo::kProducer,
         L"Tool 2"},
        {"element with an attribute", "<pdf:Keywords xml:lang=\"en\">a, b</pdf:Keywords>", DPKDocInfo::kKeywords,
         L"a, b"},
        {"CreatorTool is not Creator", "<pdf:CreatorTool>TeX</pdf:CreatorTool>", DPKDocInfo::kAuthor, L"(null)"},
        {"CreatorTool", "<pdf:CreatorTool>TeX</pdf:CreatorTool>", DPKDocInfo::kCreator, L"TeX"},
        {"Creator after CreatorTool",
         "<x><pdf:CreatorTool>TeX</pdf:CreatorTool><pdf:Creator>Ann</pdf:Creator></x>", DPKDocInfo::kAuthor, L"Ann"},
        {"empty element", "<pdf:Title></pdf:Title>", DPKDocInfo::kTitle, L"(null)"},
        {"unclosed attribute", "<d pdf:Title='Open", DPKDocInfo::kTitle, L"(null)"},
        {"UTF-8", "<pdf:Title>\xE4\xB9\xA6</pdf:Title>", DPKDocInfo::kTitle, L"\u4E66"},
        // References are decoded, in element text and in attribute values.
        {"entity in an element", "<x><pdf:Title>R&amp;D &lt;notes&gt; &#x4E66;</pdf:Title></x>", DPKDocInfo::kTitle,
         L"R&D <notes> \u4E66"},
        {"entity in an attribute", "<d pdf:Producer='A &amp; B &quot;2&quot;'/>", DPKDocInfo::kProducer,
         L"A & B \"2\""},
        {"CDATA in an element", "<pdf:Title><![CDATA[a<b]]></pdf:Title>", DPKDocInfo::kTitle, L"a<b"},
        {"white space kept", "<pdf:Description> two  words </pdf:Description>", DPKDocInfo::kSubject,
         L" two  words "},
        {"text up to the first child", "<pdf:Keywords>a<rdf:li>b</rdf:li></pdf:Keywords>", DPKDocInfo::kKeywords,
         L"a"},
        {"the first place decides", "<x><pdf:Title/><pdf:Title>Late</pdf:Title></x>", DPKDocInfo::kTitle,
         L"(null)"},
        {"element text cut off by the end", "<x><pdf:Title>Open", DPKDocInfo::kTitle, L"(null)"},
        {"values before an error stay", "<x pdf:Producer='Tool'><pdf:Title>T</pdf:Title><bad></x>",
         DPKDocInfo::kTitle, L"T"},
        {"undeclared entity", "<x><pdf:Title>a&nbsp;b</pdf:Title></x>", DPKDocInfo::kTitle, L"(null)"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<DPKDocInfo> info = CDPKDoc::ReadXmpInfo(Root(c.packet));
        // A readable stream gives an info object even when the wanted field is absent or the
        // markup is broken; only the slot is null then. Null for the whole object is kept for the
        // cases in LengthMismatchOrNoStreamGivesNothing.
        ASSERT_NE(info, nullptr) << c.name;
        EXPECT_EQ(Field(info, c.field), c.expected) << c.name;
    }
}

// Metadata nested deeper than any packet needs is not read on.
TEST_F(DocXmpTest, DeepNestingEndsTheRead)
{
    // The title lies inside x and depth d elements, so it is itself element level 202 or 302. The
    // first must still be read and the second must not, which places the limit between them
    // without fixing its exact value.
    for (const int depth : {200, 300}) {
        std::string packet = "<x pdf:Producer='Tool'>";
        for (int i = 0; i < depth; ++i)
            packet += "<d>";
        packet += "<pdf:Title>Deep</pdf:Title>";
        for (int i = 0; i < depth; ++i)
            packet += "</d>";
        packet += "</x>";
        std::unique_ptr<DPKDocInfo> info = CDPKDoc::ReadXmpInfo(Root(packet));
        ASSERT_NE(info, nullptr) << depth;
        // The producer is an attribute of the outermost element, met before the nesting grows, so
        // it must survive when the read ends early.
        EXPECT_EQ(Field(info, DPKDocInfo::kProducer), L"Tool") << depth;
        EXPECT_EQ(Field(info, DPKDocInfo::kTitle), depth == 200 ? L"Deep" : L"(null)") << depth;
    }
}

TEST_F(DocXmpTest, OnlyTitleGivesNullElsewhere)
{
    std::unique_ptr<DPKDocInfo> info = CDPKDoc::ReadXmpInfo(Root("<pdf:Title>Report</pdf:Title>"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(Field(info, DPKDocInfo::kTitle), L"Report");
    // Starts at kAuthor to leave out the title. The loop depends on kTitle coming before kAuthor
    // and on kSlotCount closing the enumeration.
    for (int f = DPKDocInfo::kAuthor; f < DPKDocInfo::kSlotCount; ++f)
        EXPECT_EQ(info->texts[f], nullptr) << f;
}

TEST_F(DocXmpTest, LengthMismatchOrNoStreamGivesNothing)
{
    const std::string packet = "<pdf:Title>Report</pdf:Title>";
    // Length must match the data exactly: one byte too many and one too few are both refused,
    // although the packet itself is well formed.
    EXPECT_EQ(CDPKDoc::ReadXmpInfo(Root(packet, static_cast<int>(packet.size()) + 1)), nullptr);
    EXPECT_EQ(CDPKDoc::ReadXmpInfo(Root(packet, static_cast<int>(packet.size()) - 1)), nullptr);
    // A Metadata entry that is no stream and a null catalog are ordinary inputs that give null.
    EXPECT_EQ(CDPKDoc::ReadXmpInfo(doc.Dict({{"Metadata", PdfInteger(3)}})), nullptr);
    EXPECT_EQ(CDPKDoc::ReadXmpInfo(CDPKValue::Null()), nullptr);
}

// Fixture for tests that need a running engine. Documents must be destroyed before TearDown ends
// the engine, which holds as long as they stay local to the test body.
class DocTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(DPKInit(nullptr), 0); }
    void TearDown() override { DPKDestroy(); }

    // An opened document over the double with pages pages (page i is
    // object 10 + i) and the catalog's extra entries.
    void OpenPages(CDPKDoc& document, int pages, CPdfPageTreeBuilder::Entries catalogEntries = {})
    {
        // Builds objects bottom up: the pages, then object 2 as their parent, then a catalog
        // pointing to 2. With pages = 3 the kids are objects 10, 11 and 12. Extra objects made by
        // a test must avoid these numbers, which is why the tests use 50 and 60. The helper has to
        // return void because ASSERT_EQ leaves it with a plain return.
        CPdfPageTreeBuilder tree(doc);
        CDPKValue kids = doc.Array({});
        for (int i = 0; i < pages; ++i) {
            tree.Page(10 + i);
            kids.GetArray()->Append(PdfRef(10 + i, 0));
        }
        doc.IndirectDict(2, 0, {{"Type", doc.NameValue("Pages")}, {"Count", PdfInteger(pages)}, {"Kids", kids}});
        DPKParsedFile file;
        file.root = tree.Catalog(2, std::move(catalogEntries));
        // Well above the object numbers used in these tests; the value is simply stated, not
        // counted from the double.
        file.objectCount = 1000;
        ASSERT_EQ(document.OpenParsed(&doc, std::move(file)), 1);
    }

    CPdfDocumentDouble doc;
};

TEST_F(DocTest, EntryFunctions)
{
    // Undoes SetUp's DPKInit to reach the state before the engine is started. The DPKInit further
    // down restores it, so that TearDown again has an engine to end.
    DPKDestroy();
    // A marker address that is never dereferenced. It shows that the refused call, which returns
    // 10, leaves the caller's pointer untouched instead of setting it to null.
    IDPKDoc* document = reinterpret_cast<IDPKDoc*>(0x1);
    EXPECT_EQ(DPKNewDocument(&document), 10);
    EXPECT_EQ(document, reinterpret_cast<IDPKDoc*>(0x1));
    ASSERT_EQ(DPKInit(nullptr), 0);
    ASSERT_EQ(DPKNewDocument(&document), 0);
    ASSERT_NE(document, nullptr);
    // Numbers 0 and 1 name the same interface and higher ones such as 2 give null.
    EXPECT_EQ(document->GetInterface(0), document->GetInterface(1));
    EXPECT_NE(document->GetInterface(0), nullptr);
    EXPECT_EQ(document->GetInterface(2), nullptr);
    // Deleting clears the caller's pointer, which makes a second delete through the same variable
    // harmless. These entry functions report success as 0, unlike document methods such as
    // OpenParsed, which return 1.
    EXPECT_EQ(DPKDeleteDocument(&document), 0);
    EXPECT_EQ(document, nullptr);
    EXPECT_EQ(DPKDeleteDocument(&document), 0);
    EXPECT_EQ(DPKDeleteDocument(nullptr), 0);
}

TEST_F(DocTest, PagesByNumber)
{
    CDPKDoc document;
    OpenPages(document, 3);
    EXPECT_EQ(document.GetPageCount(), 3);
    // Page numbers run from 1 to the page count, so 0 and 4 are both out of range for three pages.
    // The page's own Index is zero-based: number 3 has index 2.
    EXPECT_EQ(document.GetPage(0), nullptr);
    EXPECT_EQ(document.GetPage(4), nullptr);
    IDPKPage* page = document.GetPage(3);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(static_cast<CDPKPage*>(page->GetInterface(0))->Index(), 2);
    // Pages share the document's resource cache, made over its parser.
    ASSERT_NE(document.ResourceCache(), nullptr);
    EXPECT_EQ(document.ResourceCache()->GetDocument(), &doc);
    EXPECT_EQ(static_cast<CDPKPage*>(page->GetInterface(0))->SharedResources(), document.ResourceCache());
    // Flag 0 does not destroy the page, so asking for number 3 again must return the same object.
    document.ReleasePage(page, 0);
    EXPECT_EQ(document.GetPage(3), page);
}

TEST_F(DocTest, CacheLimit)
{
    CDPKDoc document;
    // The default of 1 lies outside what the setter takes: it accepts 2 to 100 and answers 0 for 1
    // and 101, leaving the limit as it was.
    EXPECT_EQ(document.CacheLimit(), 1);
    EXPECT_EQ(document.SetCacheLimit(1), 0);
    EXPECT_EQ(document.SetCacheLimit(101), 0);
    EXPECT_EQ(document.CacheLimit(), 1);
    EXPECT_EQ(document.SetCacheLimit(100), 1);
    EXPECT_EQ(document.SetCacheLimit(3), 1);
    EXPECT_EQ(document.CacheLimit(), 3);
}

// Four pages used with a limit of 3 and given back while in use: the first
// drops off the list and is released as asked; the others wait.
TEST_F(DocTest, PageUseListKeepsTheMostRecentPages)
{
    CDPKDoc document;
    OpenPages(document, 4);
    ASSERT_EQ(document.SetCacheLimit(3), 1);
    CDPKPage* pages[4];
    for (int i = 0; i < 4; ++i) {
        // GetPage creates the pages but does not list them; only MarkPageUsed does. The limit of 3
        // is therefore not yet exceeded with four pages alive.
        pages[i] = static_cast<CDPKPage*>(document.GetPage(i + 1));
        ASSERT_NE(pages[i], nullptr);
    }
    document.MarkPageUsed(pages[0]);
    // The page is listed, so the release is only noted on its entry: flag 1 becomes kRelease, and
    // flag 0 in the loop below becomes kClearCaches.
    document.ReleasePage(pages[0], 1);
    for (int i = 1; i < 3; ++i) {
        document.MarkPageUsed(pages[i]);
        document.ReleasePage(pages[i], 0);
    }
    // The list runs from most to least recently used. It now holds pages 3, 2, 1, so the back
    // entry is page 1, which still exists despite its pending release.
    EXPECT_EQ(document.PageUseList().back().pending, DPKPageUseEntry::kRelease);
    EXPECT_NE(document.Catalog()->PeekPage(0), nullptr);
    // The fourth entry pushes out the back one and its pending release is carried out. The list
    // becomes pages 4, 3, 2, and pages[0] must not be used from here on.
    document.MarkPageUsed(pages[3]);
    // Page 1 dropped off and was released: its slot is empty.
    EXPECT_EQ(document.Catalog()->PeekPage(0), nullptr);
    ASSERT_EQ(document.PageUseList().size(), 3u);
    EXPECT_EQ(document.PageUseList().front().page, pages[3]);
    EXPECT_EQ(document.PageUseList().back().page, pages[1]);
    EXPECT_EQ(document.PageUseList().back().pending, DPKPageUseEntry::kClearCaches);
    // Used again: to the front, nothing pending.
    document.MarkPageUsed(pages[1]);
    EXPECT_EQ(document.PageUseList().front().page, pages[1]);
    EXPECT_EQ(document.PageUseList().front().pending, DPKPageUseEntry::kKeep);
    // A smaller limit trims at once; a page destroyed while listed leaves
    // the list.
    ASSERT_EQ(document.SetCacheLimit(2), 1);
    // Page 3 was at the back and is cut off, leaving 2 and 4.
    ASSERT_EQ(document.PageUseList().size(), 2u);
    EXPECT_EQ(document.PageUseList().back().page, pages[3]);
    // Destroys page 4 directly instead of through the document. Both the catalog slot and the list
    // entry must go, or they would point to a dead page.
    EXPECT_EQ(pages[3]->Release(), 0);
    EXPECT_EQ(document.Catalog()->PeekPage(3), nullptr);
    ASSERT_EQ(document.PageUseList().size(), 1u);
    EXPECT_EQ(document.PageUseList().front().page, pages[1]);
}

// A page that is not in the list goes at once: released with flag 1.
TEST_F(DocTest, ReleasePageOutsideTheList)
{
    CDPKDoc document;
    OpenPages(document, 2);
    // Fetching a page does not list it, so there is no entry on which the release could wait.
    // PeekPage takes the zero-based index, so page 2 is looked up as 1, and it reports an empty
    // slot without creating a page.
    IDPKPage* page = document.GetPage(2);
    ASSERT_NE(page, nullptr);
    document.ReleasePage(page, 1);
    EXPECT_EQ(document.Catalog()->PeekPage(1), nullptr);
    // The slot can be filled again: GetPage makes a fresh page. The old pointer is no longer valid
    // and is not compared.
    EXPECT_NE(document.GetPage(2), nullptr);
}

TEST_F(DocTest, DocInfoFromXmpWithoutInfo)
{
    PdfStreamAccessScope streams;
    const std::string packet = "<pdf:Title>From XMP</pdf:Title>";
    // The stream carries just a Length, with no Type entry; the title is found all the same.
    CDPKValue metadata = PdfStreamOf(doc.Dict({{"Length", PdfInteger(static_cast<int>(packet.size()))}}), packet);
    {
        CDPKDoc document;
        // OpenPages gives the parsed file no Info dictionary, so the title can only come from the
        // catalog's Metadata. The returned info is not freed by the caller.
        OpenPages(document, 1, {{"Metadata", metadata}});
        const DPKDocInfo* info = nullptr;
        ASSERT_EQ(document.GetDocInfo(&info), 1);
        EXPECT_EQ(std::wstring(info->texts[DPKDocInfo::kTitle]), L"From XMP");
    }
    {
        CDPKDoc document;
        OpenPages(document, 1);
        const DPKDocInfo* info = nullptr;
        // With neither source the call answers 0 and the pointer stays null, so callers must check
        // the result before reading texts.
        EXPECT_EQ(document.GetDocInfo(&info), 0);
        EXPECT_EQ(info, nullptr);
    }
}

TEST_F(DocTest, OptionalContentIsReadAtOpen)
{
    doc.IndirectDict(50, 0, {{"Type", doc.NameValue("OCG")}, {"Name", PdfStringOf("Notes")}});
    // Group 50 is listed in OCGs and also in the default configuration's OFF array, so it must be
    // off as soon as the document is open.
    CDPKValue properties =
        doc.Dict({{"OCGs", doc.Array({PdfRef(50, 0)})}, {"D", doc.Dict({{"OFF", doc.Array({PdfRef(50, 0)})}})}});
    CDPKDoc document;
    OpenPages(document, 1, {{"OCProperties", properties}});
    ASSERT_EQ(document.OptionalContent().GetOCGroupCount(), 1);
    EXPECT_FALSE(document.OptionalContent().GroupAt(0)->on);

    // Malformed properties leave no groups and the open succeeds.
    CDPKDoc other;
    // The D entry is missing here, which makes reading the properties fail after the group was
    // already found. The document must drop that group again rather than keep a half-read list.
    OpenPages(other, 1, {{"OCProperties", doc.Dict({{"OCGs", doc.Array({PdfRef(50, 0)})}})}});
    EXPECT_EQ(other.OptionalContent().GetOCGroupCount(), 0);
    EXPECT_TRUE(other.IsOpened());
}

// The top-level fields' own FT entries become codes in Fields order; kids
// are not visited and the parent's FT is not inherited.
TEST_F(DocTest, FormFieldTypesAreReadAtOpen)
{
    // Object 60 checks that a field given by reference is resolved. Object 61 is never defined and
    // stands for a dangling reference.
    doc.IndirectDict(60, 0, {{"FT", doc.NameValue("Sig")}});
    const CDPKValue kid = doc.Dict({{"FT", doc.NameValue("Tx")}});
    const CDPKValue fields = doc.Array({
        doc.Dict({{"FT", doc.NameValue("Tx")}}),
        doc.Dict({{"FT", doc.NameValue("Btn")}, {"Ff", PdfInteger(65536)}}),
        PdfRef(60, 0),
        doc.Dict({{"FT", doc.NameValue("Ch")}}),
        doc.Dict({{"Kids", doc.Array({kid})}}),
        doc.Dict({{"FT", PdfStringOf("Tx")}}),
        doc.Dict({{"FT", doc.NameValue("Bogus")}}),
        PdfInteger(7),
        PdfRef(61, 0),
    });
    CDPKDoc document;
    OpenPages(document, 1, {{"AcroForm", doc.Dict({{"Fields", fields}})}});
    const CDPKPtrArray* types = document.FormFieldTypes();
    ASSERT_NE(types, nullptr);
    // The codes are Btn 1, Tx 2, Ch 3, Sig 4 and 5 for a field without a usable FT: one with only
    // Kids, one whose FT is a string, and one with an unknown name. The integer and the dangling
    // reference are no dictionaries and add nothing, so nine entries give seven codes.
    const int32_t expected[] = {2, 1, 4, 3, 5, 5, 5};
    ASSERT_EQ(types->Count(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(*types->At(i), expected[i]) << i;

    CDPKDoc noFields;
    OpenPages(noFields, 1, {{"AcroForm", doc.Dict({})}});
    // A form without Fields gives an empty list, while a catalog without AcroForm gives null.
    // Callers can thus tell an empty form from no form.
    ASSERT_NE(noFields.FormFieldTypes(), nullptr);
    EXPECT_EQ(noFields.FormFieldTypes()->Count(), 0);

    CDPKDoc noForm;
    OpenPages(noForm, 1);
    EXPECT_EQ(noForm.FormFieldTypes(), nullptr);

    CDPKPtrArray direct;
    EXPECT_FALSE(CDPKDoc::ReadFormFields(direct, CDPKValue::Null()));
    EXPECT_EQ(direct.Count(), 0);
}

TEST_F(DocTest, ParserStringsAndPasswordEntries)
{
    CDPKDoc document;
    // Before a file is opened there are no strings to copy, and the call answers 0 without needing
    // an output pointer.
    EXPECT_EQ(document.CopyParserString(nullptr, nullptr, nullptr, nullptr), 0);
    DPKParsedFile file;
    CPdfPageTreeBuilder tree(doc);
    // An empty page tree is enough here, since only values held in the parsed file are asked for.
    tree.Pages(2, 0, {});
    file.root = tree.Catalog(2);
    file.objectCount = 10;
    file.hasId = true;
    file.id[0] = {1, 2, 3};
    file.id[1] = {4, 5};
    file.encrypted = true;
    file.hasOwnerEntry = true;
    ASSERT_EQ(document.OpenParsed(&doc, std::move(file)), 1);
    int a = 0;
    int b = 0;
    // The strings are fetched in two steps: first the lengths with null buffers, then the bytes
    // into buffers of those sizes. Each output can be left out by passing null.
    EXPECT_EQ(document.CopyParserString(nullptr, &a, nullptr, &b), 1);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 2);
    uint8_t first[3] = {};
    uint8_t second[2] = {};
    EXPECT_EQ(document.CopyParserString(first, nullptr, second, nullptr), 1);
    // Checking the last byte of each part shows that both were copied in full, 3 bytes and 2
    // bytes.
    EXPECT_EQ(first[2], 3);
    EXPECT_EQ(second[1], 5);
    EXPECT_EQ(document.IsPasswordProtected(), 1);
    // The user and owner entries are reported separately from the encrypted flag: only the owner
    // entry was set above, so this one stays 0.
    EXPECT_EQ(document.HasUserPasswordEntry(), 0);
    EXPECT_EQ(document.HasOwnerPasswordEntry(), 1);
    // The next free object number is the parsed file's objectCount, because numbers start at 0 and
    // 10 objects take up 0 to 9.
    EXPECT_EQ(document.NextObjectNumber(), 10);
}

TEST_F(DocTest, OpenOfAMissingFileFails)
{
    CDPKDoc document;
    EXPECT_EQ(document.Open(L"/nonexistent/book.pdf", nullptr, 0), 0);
    EXPECT_EQ(document.IsPasswordProtected(), 0);
    // A failed open still counts as an open, so Close is needed even after Open returned 0; only
    // then does the document report itself closed.
    EXPECT_EQ(document.OpenCount(), 1);
    document.Close();
    EXPECT_TRUE(document.IsClosed());
}

// Glyphs of a font registered through DPKSetSetting are answered through the
// document's font cache.
TEST_F(DocTest, GlyphsThroughTheFontCache)
{
    // Declared before the document so that the folder with the font file is removed only after the
    // document is gone.
    ScratchFolder folder;
    folder.WriteFile("latin.ttf", testfonts::LatinFont("Latin"));
    EXPECT_EQ(DPKSetSetting(L"Latin", folder.WideJoin("latin.ttf").c_str()), 0);
    CDPKDoc document;
    // The name must be known: the face registered above is accepted, and an unregistered one is
    // refused with 0.
    EXPECT_EQ(document.SetDefaultFont(L"Latin", 0), 1);
    EXPECT_EQ(document.SetDefaultFont(L"Nowhere", 134), 0);

    DPKGlyphRequest request;
    request.fontName = L"Latin";
    request.fontId = 1;
    request.sizeX = 20;
    request.sizeY = 20;
    request.translation[0] = 100;
    request.translation[1] = 50;
    DPKGlyphRecord glyph;
    glyph.code = 'A';
    glyph.unicode[0] = 'A';
    uint8_t* header = nullptr;
    uint8_t* pixels = nullptr;
    double x = 0;
    double y = 0;
    ASSERT_TRUE(document.GetGlyphImage(request, glyph, 1, &header, &pixels, &x, &y));
    EXPECT_NE(header, nullptr);
    // The position is the request's translation plus the glyph's own offset: (100, 50) plus (1,
    // -14) gives (101, 36). The offset belongs to this glyph at size 20, so another size or test
    // font would need new numbers.
    EXPECT_EQ(x, 101);
    EXPECT_EQ(y, 36);
    // The caller owns the header and the pixels and hands both back in one call.
    EXPECT_EQ(document.FreeGlyphImage(header, pixels), 1);

    DPKGlyphRecord run;
    // For a run the text is set instead of a single code. The call hangs a linked list on
    // run.glyphs with one node for each character, two for "AB", and the caller must give it back
    // through FreeGlyphList, which also clears the pointer.
    run.text = L"AB";
    EXPECT_EQ(document.GetTextGlyphs(request, &run, 0), 1);
    int glyphs = 0;
    for (const GlyphRunNode* node = run.glyphs; node != nullptr; node = node->next)
        ++glyphs;
    EXPECT_EQ(glyphs, 2);
    EXPECT_EQ(document.FreeGlyphList(&run), 1);
    EXPECT_EQ(run.glyphs, nullptr);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
