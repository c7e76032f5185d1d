/*
 * Checks how a structure document is parsed in steps, queried, edited, cut and merged by pages,
 * and written back as XML. Story XML comes mostly from a spec and reaches the document by two
 * routes: StoryBook opens a whole book around it, while the parts fixture writes single parts and
 * loads a document that has no owner. Edits go through the element that EnsureElement returns, and
 * their effect is read back from the document as section names, paragraph counts or written text.
 * The table-driven tests load a new document for each case, so one edit cannot affect the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Structure/Story.h"
#include "Engine/VELM/Structure/StructureDoc.h"
#include "Engine/VELM/Structure/StyleTable.h"
#include "support/velm/VelmBookFixture.h"
#include "support/velm/VelmOpenedBook.h"
#include "support/velm/VelmStoryBuilder.h"
#include "support/velm/VelmXmlOut.h"

namespace ORVIA_UNITY_ID {

namespace {

// Keeps only the low byte of each character, which is enough for the ASCII names used here. A null
// pointer gives an empty string, so an unnamed section can be compared with "".
std::string Narrow(const wchar_t* text)
{
    std::string out;
    for (; text != nullptr && *text != 0; ++text)
        out += static_cast<char>(*text);
    return out;
}

// The pages are value-initialised; only their number matters to these tests.
std::vector<VelmBookPage> BlankPages(int count) { return std::vector<VelmBookPage>(static_cast<size_t>(count)); }

// Section s of the story lies on page s + 1 of a book of `pages` pages.
VelmStorySpec OnePagePerSection(int pages, const std::string& prefix = "story")
{
    // This content is needed only to work out the page IDs. The book built later has to have the
    // same number of blank pages, or the IDs in the story would not match its pages.
    VelmBookContent content;
    content.pages = BlankPages(pages);
    VelmStorySpec spec;
    spec.sections = pages;
    spec.prefix = prefix;
    for (int p = 0; p < pages; ++p)
        spec.pageIDs.push_back(VelmBookPageID(content, p));
    return spec;
}

// Gives the book a style table part under the name StyleTable.xml, with its text copied byte for
// byte.
std::vector<VelmBookFile> StyleFiles(int styles = 2)
{
    const std::string xml = VelmStyleTableXml(styles, 40);
    return {{L"StyleTable.xml", std::vector<uint8_t>(xml.begin(), xml.end())}};
}

// A book whose story is the spec's.
struct StoryBook {
    explicit StoryBook(const VelmStorySpec& spec, int pages) : StoryBook(VelmStructureRootXml(spec), pages) {}
    // The string form takes hand-written or damaged XML as it is; the spec form above delegates to
    // it after generating the XML.
    StoryBook(const std::string& structureRoot, int pages)
        : book(BlankPages(pages), StyleFiles(), 200, 200, structureRoot)
    {
    }
    CXEKDoc* Doc() const { return dynamic_cast<CXEKDoc*>(book.Doc()); }
    // Builds a second structure document over the same part as the book's own one. A test can edit
    // it and then call Own again for an unedited one. It is not loaded yet, so the caller calls
    // Load first. It is given a pointer to the book's Doc, so the StoryBook has to outlive it.
    std::unique_ptr<CXEKStructureDoc> Own() const
    {
        return std::make_unique<CXEKStructureDoc>(Doc(), 0, Doc()->structureRoot.GetString());
    }
    VelmOpenedBook book;
};

// Names come in document order, so comparing the whole vector checks count and order together.
std::vector<std::string> SectionNames(CXEKStructureDoc& doc)
{
    std::vector<std::string> names;
    for (int i = 0, n = doc.GetSectionCount(); i < n; ++i)
        names.push_back(Narrow(doc.GetSection(static_cast<unsigned>(i))->name.GetString()));
    return names;
}

// Serialises through the element, as a real save would. The checks are EXPECT because a gtest
// ASSERT cannot be used in a function that returns a value. The text is copied out before the
// stream is released.
std::string WrittenStory(CXEKStructureDoc& doc)
{
    IEosStream* stream = nullptr;
    EXPECT_EQ(CreateStream(&stream, 3, nullptr, 0), 0);
    EXPECT_EQ(doc.EnsureElement()->WriteXML(stream, kXEKProfileFull, kXEKFormat12), 0);
    const std::string text = VelmStreamText(stream);
    ReleaseStream(&stream);
    return text;
}

TEST(StructureDocTest, BookStoryLoadsWithTreeStylesAndInterfaces)
{
    // Three pages give three sections, so index 3 is the first one out of range and has to give
    // null.
    const VelmStorySpec spec = OnePagePerSection(3);
    StoryBook book(spec, 3);
    ASSERT_NE(book.Doc(), nullptr);
    CXEKStructureDoc* doc = book.Doc()->GetStructureDocObject();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->IsEmpty(), 0);
    EXPECT_EQ(doc->GetParagraphCount(), static_cast<uint32_t>(VelmStoryParagraphCount(spec)));
    ASSERT_NE(doc->GetStyleTable(), nullptr);
    EXPECT_EQ(doc->GetStyleTable()->GetStyleCount(), 2);
    EXPECT_EQ(doc->GetSectionCount(), 3);
    EXPECT_EQ(doc->GetSection(3), nullptr);

    // The tree is handed out as an array that goes back to the same document through
    // FreeSectionTree once the names have been compared.
    __EK_FLOWSECTIONENTRY* entries = nullptr;
    int count = 0;
    ASSERT_EQ(doc->GetSectionTree(&entries, &count), 0);
    const std::vector<std::string> expected = VelmStoryTreeNames(spec);
    ASSERT_EQ(count, static_cast<int>(expected.size()));
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(entries[i].index, i);
        // Top-level entries have kind 0, and deeper ones have kind 1 whatever their depth.
        EXPECT_EQ(entries[i].kind, entries[i].depth == 0 ? 0 : 1);
        // The expected names carry two blanks per level, so an entry at depth 2 is compared with
        // four blanks before its name. One string thus checks both depth and name.
        EXPECT_EQ(std::string(static_cast<size_t>(entries[i].depth) * 2, ' ') + Narrow(entries[i].name), expected[i]);
    }
    doc->FreeSectionTree(entries);

    // The casts matter: with several base classes the address of each base can differ, and
    // QueryInterface has to return the one that belongs to the requested interface.
    EXPECT_EQ(doc->QueryInterface(kXEKInterfaceObject), static_cast<CXEKNode*>(doc));
    EXPECT_EQ(doc->QueryInterface(73), static_cast<IXEKStructureDoc*>(doc));
    void* editor = doc->QueryInterface(150);
    EXPECT_NE(editor, nullptr);
    // Asking again gives the same editor, so callers can compare or keep the pointer.
    EXPECT_EQ(doc->QueryInterface(150), editor);
    // 74 is the number the style table answers to; the structure document does not pass it on.
    EXPECT_EQ(doc->QueryInterface(74), nullptr);
    EXPECT_EQ(doc->EnsureElement()->QueryInterface(73), static_cast<IXEKStructureDoc*>(doc));

    // Pages hold paragraphs: invalidating one answers 0, a page that is not
    // there the location code.
    EXPECT_EQ(doc->InvalidatePage(2), 0);
    EXPECT_EQ(doc->InvalidatePage(9), CXEKStructureDoc::kNoPageID);
    // The answer is a status and not the earlier flag: the second call would otherwise return the
    // 1 that was just set.
    EXPECT_EQ(doc->SetReflowFlag(1), 0);
    EXPECT_EQ(doc->SetReflowFlag(0), 0);
    EXPECT_EQ(doc->GetReflowFlag(), 0);
}

TEST(StructureDocTest, StoryWithoutParagraphsIsEmpty)
{
    VelmStorySpec spec = OnePagePerSection(1);
    // The section stays but holds no paragraphs, so IsEmpty has to go by paragraphs: it answers 1
    // while the section count is still 1.
    spec.paragraphsPerGroup = 0;
    StoryBook book(spec, 1);
    CXEKStructureDoc* doc = book.Doc()->GetStructureDocObject();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->IsEmpty(), 1);
    EXPECT_EQ(doc->GetParagraphCount(), 0u);
    EXPECT_EQ(doc->GetSectionCount(), 1);
}

TEST(StructureDocTest, ServesParagraphBeforeTheParseEnds)
{
    VelmStorySpec spec = OnePagePerSection(3);
    // The story has to be long enough that paragraph 250 is reached well before the end; with a
    // short one the checks for an unfinished parse would fail.
    spec.paragraphsPerGroup = 100;
    spec.depth = 1;
    const uint32_t total = static_cast<uint32_t>(VelmStoryParagraphCount(spec));
    StoryBook book(spec, 3);
    auto doc = book.Own();
    ASSERT_EQ(doc->Load(), 0);
    CXEKStorySource* content = doc->GetContent();
    // Load waits for the first paragraph only.
    EXPECT_EQ(content->GetCount(), 1u);
    EXPECT_FALSE(content->IsDone());

    // Indexes start at 0, so this drives the parse until at least 251 paragraphs are there, and
    // then it stops again.
    EXPECT_EQ(content->EnsureParagraph(250, nullptr), 0);
    ASSERT_NE(content->GetParagraph(250), nullptr);
    EXPECT_EQ(Narrow(content->GetStoryItem(250)->name->GetString()), "p250");
    EXPECT_LT(content->GetCount(), total);
    EXPECT_FALSE(content->IsDone());
    // GetParagraph only looks at what has been read. It gives null for a paragraph that exists
    // further on, so callers need EnsureParagraph first.
    EXPECT_EQ(content->GetParagraph(total - 1), nullptr);

    // Reading the last paragraph succeeds as usual. Asking for one more answers kPastTheEnd, and
    // after that the source is done and its count is final.
    EXPECT_EQ(content->EnsureParagraph(total - 1, nullptr), 0);
    EXPECT_EQ(content->EnsureParagraph(total, nullptr), CXEKStoryLoader::kPastTheEnd);
    EXPECT_TRUE(content->IsDone());
    EXPECT_EQ(content->GetCount(), total);
    EXPECT_EQ(doc->EnsureLoaded(), 0);
    // Walks the whole list to show that no paragraph was lost, doubled or reordered where the
    // parse paused and resumed.
    for (uint32_t i = 0; i < total; ++i)
        ASSERT_EQ(Narrow(content->GetStoryItem(i)->name->GetString()), "p" + std::to_string(i));
}

TEST(StructureDocTest, BrokenPartKeepsTheParagraphsRead)
{
    const VelmStorySpec spec = OnePagePerSection(2);
    std::string xml = VelmStructureRootXml(spec);
    // The searched text is 20 characters long, so the cut falls 10 characters after the name p5.
    // Paragraphs p0 to p4 are complete, and p5 is broken off.
    xml.resize(xml.find("<Paragraph Name='p5'") + 30);
    VelmOpenedBook opened(BlankPages(2), StyleFiles(), 200, 200, xml);
    auto* owner = dynamic_cast<CXEKDoc*>(opened.Doc());
    ASSERT_NE(owner, nullptr);
    CXEKStructureDoc* doc = owner->GetStructureDocObject();
    ASSERT_NE(doc, nullptr);
    // Only the five complete paragraphs count, and the damage does not make the load of the book's
    // document fail.
    EXPECT_EQ(doc->GetParagraphCount(), 5u);
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(Narrow(doc->GetContent()->GetStoryItem(i)->name->GetString()), "p" + std::to_string(i));
    EXPECT_EQ(doc->GetSectionCount(), 1);

    // Broken before the first paragraph: there is no structure document.
    VelmOpenedBook broken(BlankPages(1), StyleFiles(), 200, 200, "<?xml version='1.0'?><StructureRoot><Story");
    EXPECT_EQ(dynamic_cast<CXEKDoc*>(broken.Doc())->GetStructureDocObject(), nullptr);
}

class StructureDocPartsTest : public VelmBookTest {
protected:
    // Loads a document without an owning Doc, so the context has to be supplied by hand. Format
    // and profile are set on it, and it is attached, before Load runs.
    std::unique_ptr<CXEKStructureDoc> Load(const wchar_t* path)
    {
        m_context.SetFormat(kXEKFormat12, kXEKProfileFull);
        auto doc = std::make_unique<CXEKStructureDoc>(nullptr, 0, path);
        doc->SetContext(&m_context);
        EXPECT_EQ(doc->Load(), 0);
        return doc;
    }
};

TEST_F(StructureDocPartsTest, WrittenPartsReloadEqual)
{
    const VelmStorySpec spec = OnePagePerSection(3);
    Write(L"/Doc_0/StructureRoot.xml", VelmStructureRootXml(spec));
    Write(L"/Doc_0/StyleTable.xml", VelmStyleTableXml(3, 40));
    auto doc = Load(L"/Doc_0/StructureRoot.xml");
    CXEKStructureDocElement* element = doc->EnsureElement();
    // An edit before saving makes the document modified and gives the sections an order that
    // differs from the part on disk, so the reload shows that the new text was really written.
    ASSERT_EQ(element->MoveSection(0, 2), 0);
    const std::string before = WrittenStory(*doc);
    EXPECT_NE(before.find("<Styles>StyleTable.xml</Styles>"), std::string::npos) << before;

    // An unsupported format answers 22 and an unsupported profile 23. The accepted pair comes
    // last, and its success clears the modified flag.
    EXPECT_EQ(element->WriteParts(kXEKProfileFull, kXEKFormat10), 22);
    EXPECT_EQ(element->WriteParts(kXEKProfileA, kXEKFormat12), 23);
    ASSERT_EQ(element->WriteParts(kXEKProfileFull, kXEKFormat12), 0);
    EXPECT_FALSE(element->IsModified());
    // The first document is destroyed before the reload, so what is compared next comes from the
    // written parts.
    doc.reset();

    auto again = Load(L"/Doc_0/StructureRoot.xml");
    EXPECT_EQ(WrittenStory(*again), before);
    EXPECT_EQ((SectionNames(*again)), (std::vector<std::string>{"story1", "story2", "story0"}));
    EXPECT_EQ(again->GetParagraphCount(), static_cast<uint32_t>(VelmStoryParagraphCount(spec)));
    ASSERT_NE(again->GetStyleTable(), nullptr);
    EXPECT_EQ(again->GetStyleTable()->GetStyleCount(), 3);
}

TEST_F(StructureDocPartsTest, WithoutStylesNoStylesElement)
{
    VelmStorySpec spec = OnePagePerSection(1);
    spec.styles = false;
    Write(L"/Doc_0/StructureRoot.xml", VelmStructureRootXml(spec));
    auto doc = Load(L"/Doc_0/StructureRoot.xml");
    // Searching for the bare word catches an opening, closing or empty Styles element alike.
    EXPECT_EQ(WrittenStory(*doc).find("Styles"), std::string::npos);
    // The removed table leaves none to write either.
    EXPECT_EQ(doc->EnsureElement()->RemoveStyleTable(), 0);
    EXPECT_EQ(doc->GetStyleTable(), nullptr);
    EXPECT_EQ(WrittenStory(*doc).find("Styles"), std::string::npos);
}

TEST_F(StructureDocPartsTest, SectionEditsAsATable)
{
    const VelmStorySpec spec = OnePagePerSection(3);
    Write(L"/Doc_0/StructureRoot.xml", VelmStructureRootXml(spec));
    // For a move, a is the old index and b the index after the move: 0 to 2 turns story0, story1,
    // story2 into story1, story2, story0. The other edits use only a. A move onto itself or past
    // the end is refused with 5, as is removing index 3 of three. Adding is more lenient: index 9
    // means the end.
    const struct {
        const char* edit;
        int a;
        int b;
        int result;
        std::vector<std::string> names;
    } cases[] = {
        {"move", 0, 2, 0, {"story1", "story2", "story0"}},
        {"move", 2, 0, 0, {"story2", "story0", "story1"}},
        {"move", 2, 2, 5, {"story0", "story1", "story2"}},
        {"move", 0, 3, 5, {"story0", "story1", "story2"}},
        {"remove", 1, 0, 0, {"story0", "story2"}},
        {"remove", 3, 0, 5, {"story0", "story1", "story2"}},
        {"add", 1, 0, 0, {"story0", "", "story1", "story2"}},
        {"add", 9, 0, 0, {"story0", "story1", "story2", ""}},
    };
    for (const auto& c : cases) {
        // The edits stay in memory and the part is written once, so loading again restores story0,
        // story1, story2.
        auto doc = Load(L"/Doc_0/StructureRoot.xml");
        CXEKStructureDocElement* element = doc->EnsureElement();
        // Starts at a value that no case expects.
        int result = -1;
        const std::string edit = c.edit;
        if (edit == "move") {
            result = element->MoveSection(c.a, c.b);
        } else if (edit == "remove") {
            result = element->RemoveSection(c.a);
        } else {
            CXEKSection* added = nullptr;
            result = element->AddSection(c.a, &added);
            EXPECT_NE(added, nullptr);
        }
        EXPECT_EQ(result, c.result) << edit << " " << c.a << " " << c.b;
        EXPECT_EQ(SectionNames(*doc), c.names) << edit << " " << c.a << " " << c.b;
        // The paragraph list follows the sections.
        const uint32_t perSection = static_cast<uint32_t>(VelmStoryParagraphCount(spec) / 3);
        // An added section has no name and no paragraphs, so only named sections count. Adding at
        // index 1 gives four names but still three sections' worth of paragraphs.
        size_t filled = 0;
        for (const std::string& name : c.names)
            filled += name.empty() ? 0 : 1;
        EXPECT_EQ(doc->GetParagraphCount(), perSection * filled) << edit;
        // A refused edit has to leave the document unmodified, or it would be written again for
        // nothing.
        EXPECT_EQ(element->IsModified(), c.result == 0) << edit;
    }
}

// The story part as read, written back as the writer quotes it and without
// the piece type that is the default.
std::string AsWritten(std::string xml)
{
    // Quotes are changed first because the search below looks for the attribute in double quotes.
    std::replace(xml.begin(), xml.end(), '\'', '"');
    // The attribute with its leading blank is 12 characters long, which is the length erased.
    for (size_t at = xml.find(" Type=\"Text\""); at != std::string::npos; at = xml.find(" Type=\"Text\""))
        xml.erase(at, 12);
    return xml.substr(xml.find("<StructureRoot>"));
}

std::string StoryBody(CXEKStructureDoc& doc)
{
    const std::string text = WrittenStory(doc);
    // If the tag is not there, find returns npos; taking the smaller of that and the size gives an
    // empty string where substr would throw.
    return text.substr(std::min(text.find("<StructureRoot>"), text.size()));
}

TEST_F(StructureDocPartsTest, StoryWithFragmentsWritesBackAsRead)
{
    const VelmStorySpec spec = OnePagePerSection(2);
    Write(L"/Doc_0/StructureRoot.xml", VelmStructureRootXml(spec));
    Write(L"/Doc_0/StyleTable.xml", VelmStyleTableXml(3, 40));
    auto doc = Load(L"/Doc_0/StructureRoot.xml");
    const std::string written = StoryBody(*doc);
    EXPECT_EQ(written, AsWritten(VelmStructureRootXml(spec)));
    // Makes sure the story really contained markers, so the equality above also covers fragment
    // contents.
    ASSERT_NE(written.find("<Marker Type=\"NewParagraph\" Value=\"1\"/>"), std::string::npos);
}

// A paragraph on three pages and one on the last, in a book of three pages.
std::string SpreadStory(const std::vector<int>& pageIDs)
{
    // Fragment i lies on pageIDs[i] and holds two children, a piece with the block list [i+1] and
    // a Space marker. The bracketed number shows later which fragment was copied. Paragraph q has
    // a single child on the third page. At least three IDs are needed.
    std::string fragments;
    for (size_t i = 0; i < 3; ++i)
        fragments += "<Fragment PageID='" + std::to_string(pageIDs[i]) + "'><Piece><ReferenceBlockList>[" +
                     std::to_string(i + 1) + "]</ReferenceBlockList></Piece><Marker Type='Space' Value='1'/></Fragment>";
    return "<?xml version='1.0' encoding='UTF-8'?><StructureRoot><Story Name='s'><Section Name='g'><Paragraph Name='p'>" +
           fragments + "</Paragraph><Paragraph Name='q'><Fragment PageID='" + std::to_string(pageIDs[2]) +
           "'><Marker Type='NewLine' Value='1'/></Fragment></Paragraph></Section></Story></StructureRoot>";
}

// Renders paragraphs as name:children@pageID, with commas between fragments and blanks between
// paragraphs. With page IDs 7 and 8, for example, "p:2@7,2@8 q:1@8" means that p has two children
// on each page and q has one on the second.
std::string PagesOfParagraphs(CXEKStructureDoc& doc)
{
    std::string out;
    for (uint32_t i = 0; i < doc.GetParagraphCount(); ++i) {
        const CXEKStructItem* item = doc.GetContent()->GetStoryItem(i);
        out += (i ? " " : "") + Narrow(item->GetName()) + ":";
        for (int n = 0; n < item->GetFragmentCount(); ++n)
            out += std::to_string(item->GetFragment(n)->GetChildCount()) + "@" +
                   std::to_string(item->GetFragment(n)->GetPageID()) + (n + 1 < item->GetFragmentCount() ? "," : "");
    }
    return out;
}

// Page removals and insertions reach into paragraphs: a paragraph keeps its
// fragments on the pages that stay, and a copy takes only the fragments of
// the pages it covers, with their pieces and markers.
TEST(StructureDocTest, PagesCutAndCopyFragmentsWithinParagraphs)
{
    VelmBookContent content;
    content.pages = BlankPages(3);
    std::vector<int> ids;
    for (int p = 0; p < 3; ++p)
        ids.push_back(VelmBookPageID(content, p));
    const std::string a = std::to_string(ids[0]), b = std::to_string(ids[1]), c = std::to_string(ids[2]);
    StoryBook book(SpreadStory(ids), 3);
    // Pages count from 1 and end is not included, so {1, 3} removes pages 1 and 2. Cutting page 3
    // takes the only fragment of q, and q disappears with it, while p keeps its other two.
    // Removing pages 1 to 3 leaves nothing and answers 1.
    const struct {
        int32_t first;
        int32_t end;
        int result;
        std::string paragraphs;
    } cuts[] = {
        {1, 3, 0, "p:2@" + c + " q:1@" + c},
        {3, 4, 0, "p:2@" + a + ",2@" + b},
        {2, 3, 0, "p:2@" + a + ",2@" + c + " q:1@" + c},
        {1, 4, 1, ""},
    };
    for (const auto& cut : cuts) {
        auto doc = book.Own();
        ASSERT_EQ(doc->Load(), 0);
        EXPECT_EQ(doc->EnsureElement()->RemoveMatchingSections(cut.first, cut.end), cut.result) << cut.first;
        EXPECT_EQ(PagesOfParagraphs(*doc), cut.paragraphs) << cut.first << "-" << cut.end;
    }

    // Pages 2 and 3 of the spread book go after page 1 of a one-page book.
    const VelmStorySpec ours = OnePagePerSection(1);
    StoryBook target(ours, 1);
    auto doc = target.Own();
    auto other = book.Own();
    ASSERT_EQ(doc->Load(), 0);
    ASSERT_EQ(other->Load(), 0);
    // The arguments are the page to insert before and then the source range, again without its
    // end: before page 2, take pages 2 and 3.
    ASSERT_EQ(doc->EnsureElement()->UpdateSections(other.get(), 2, 2, 4), 0);
    ASSERT_EQ(SectionNames(*doc), (std::vector<std::string>{"story0", "s"}));
    const std::string written = StoryBody(*doc);
    const std::string copied = written.substr(written.find("<Story Name=\"s\">"));
    // Fragment [1] is left out because page 1 was not copied. The copied fragments keep the page
    // IDs of the source book, and the Story and Section around them come along.
    EXPECT_EQ(copied, "<Story Name=\"s\"><Section Name=\"g\"><Paragraph Name=\"p\"><Fragment PageID=\"" + b +
                          "\"><Piece><ReferenceBlockList>[2]</ReferenceBlockList></Piece>"
                          "<Marker Type=\"Space\" Value=\"1\"/></Fragment><Fragment PageID=\"" + c +
                          "\"><Piece><ReferenceBlockList>[3]</ReferenceBlockList></Piece>"
                          "<Marker Type=\"Space\" Value=\"1\"/></Fragment></Paragraph><Paragraph Name=\"q\">"
                          "<Fragment PageID=\"" + c + "\"><Marker Type=\"NewLine\" Value=\"1\"/></Fragment>"
                          "</Paragraph></Section></Story></StructureRoot>");
}

TEST(StructureDocTest, RemoveMatchingSectionsByPages)
{
    const VelmStorySpec spec = OnePagePerSection(3);
    StoryBook book(spec, 3);
    const uint32_t perSection = static_cast<uint32_t>(VelmStoryParagraphCount(spec) / 3);
    // An end past the last page is cut off there: {3, 9} removes only page 3. A range wholly
    // outside the book changes nothing and still answers 0, whereas removing the whole book
    // answers 1.
    const struct {
        int32_t first;
        int32_t end;
        int result;
        std::vector<std::string> names;
    } cases[] = {
        {2, 3, 0, {"story0", "story2"}},
        {1, 3, 0, {"story2"}},
        {3, 9, 0, {"story0", "story1"}},
        {1, 4, 1, {}},
        {5, 6, 0, {"story0", "story1", "story2"}},
    };
    for (const auto& c : cases) {
        auto doc = book.Own();
        ASSERT_EQ(doc->Load(), 0);
        EXPECT_EQ(doc->EnsureElement()->RemoveMatchingSections(c.first, c.end), c.result) << c.first << "-" << c.end;
        EXPECT_EQ(SectionNames(*doc), c.names) << c.first << "-" << c.end;
        EXPECT_EQ(doc->GetParagraphCount(), perSection * c.names.size());
        // A paragraph that stays has to keep a fragment; one left without any would belong to no
        // page.
        for (uint32_t i = 0; i < doc->GetParagraphCount(); ++i)
            EXPECT_NE(doc->GetContent()->GetStoryItem(i)->fragment, nullptr);
    }
}

TEST(StructureDocTest, UpdateSectionsTakesAnotherBooksPages)
{
    const VelmStorySpec ours = OnePagePerSection(3);
    const VelmStorySpec theirs = OnePagePerSection(2, "other");
    StoryBook a(ours, 3);
    StoryBook b(theirs, 2);
    // Used for both books, which works because the two specs differ only in page count and name
    // prefix, so their sections have equally many paragraphs.
    const uint32_t perSection = static_cast<uint32_t>(VelmStoryParagraphCount(ours) / 3);
    // Insert 2 puts the copy before page 2, 0 at the front and 9 at the end. The source range {0,
    // 2} covers page 1 only, and {2, 99} stops at the last page. An empty range, or one starting
    // after the source's two pages, is refused with 5 and leaves the document unmodified.
    const struct {
        int32_t insert;
        int32_t from;
        int32_t end;
        int result;
        std::vector<std::string> names;
    } cases[] = {
        {2, 1, 3, 0, {"story0", "other0", "other1", "story1", "story2"}},
        {0, 0, 2, 0, {"other0", "story0", "story1", "story2"}},
        {9, 2, 99, 0, {"story0", "story1", "story2", "other1"}},
        {2, 2, 2, 5, {"story0", "story1", "story2"}},
        {2, 3, 9, 5, {"story0", "story1", "story2"}},
    };
    for (const auto& c : cases) {
        auto doc = a.Own();
        auto other = b.Own();
        ASSERT_EQ(doc->Load(), 0);
        ASSERT_EQ(other->Load(), 0);
        CXEKStructureDocElement* element = doc->EnsureElement();
        EXPECT_EQ(element->UpdateSections(other.get(), c.insert, c.from, c.end), c.result) << c.insert << c.from;
        EXPECT_EQ(SectionNames(*doc), c.names) << c.insert << " " << c.from << " " << c.end;
        EXPECT_EQ(doc->GetParagraphCount(), perSection * c.names.size());
        EXPECT_EQ(element->IsModified(), c.result == 0);
    }
    auto doc = a.Own();
    ASSERT_EQ(doc->Load(), 0);
    EXPECT_EQ(doc->EnsureElement()->UpdateSections(nullptr, 1, 1, 2), 5);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
