/*
 * Checks how the OPF package file becomes the records of a book: metadata, manifest items, spine,
 * guide and cover. Tests write an OPF, usually by replacing single parts of OpfText, open it with
 * OpenWithOpf and read the package back. Records refer to each other by pointer, so spine entries,
 * guide targets and covers are compared with the manifest items they should share. Spine positions
 * count from 1, and 0 on an item means it is not in the spine.
 */
#include "Engine/EPUB/OpfReader.h"

#include <gtest/gtest.h>

#include "Engine/EPUB/EPKResult.h"
#include "EpubFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

using OpfReader = EpubBookTest;

// Being a plain char pointer, it can't be joined to a literal with plus; the uses below wrap the
// first part in std::string for that.
constexpr const char* kDcNamespace = "http://purl.org/dc/elements/1.1/";

// An OPF of the parts given; the manifest and spine of the small book when
// not.
struct OpfText {
    // What stands inside the package tag after its name. Tests replace it to change namespaces or
    // the version.
    std::string packageAttributes = "xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\"";
    // Declares the dc prefix itself, so replacing packageAttributes does not unbind it.
    std::string metadata = "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>T</dc:title></metadata>";
    std::string manifest = "<manifest><item id=\"ch1\" href=\"text/ch1.xhtml\" media-type=\"application/xhtml+xml\"/>"
                           "<item id=\"ch2\" href=\"text/ch2.xhtml\" media-type=\"application/xhtml+xml\"/>"
                           "<item id=\"ch3\" href=\"text/ch3.xhtml\" media-type=\"application/xhtml+xml\"/>"
                           "</manifest>";
    // Names the ids of the default manifest; a test that replaces one of the two usually has to
    // replace the other, since an itemref with an unknown id is skipped.
    std::string spine = "<spine><itemref idref=\"ch1\"/><itemref idref=\"ch2\"/><itemref idref=\"ch3\"/></spine>";
    std::string guide;

    std::string Text() const
    {
        // The encoding in the declaration is the first "UTF-8" in the text. The encoding tests
        // rely on that when they search for it and replace it.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<package " + packageAttributes + ">" + metadata + manifest +
               spine + guide + "</package>";
    }
};

TEST_F(OpfReader, TheSmallBook)
{
    int status = -1;
    auto package = Open(CEpubBookBuilder::SmallBook(), &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(package->SpineCount(), 3);
    for (int n = 1; n <= 3; ++n) {
        const EPKSpineEntry* entry = package->SpineEntry(n);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(Text(entry->item->href.GetString()), L"OEBPS/text/ch" + std::to_wstring(n) + L".xhtml");
        // Being named in the spine sets the position and also turns the kind of an XHTML item into
        // kSpineDocument. Opening parses no chapter, so the status is still kNeverParsed.
        EXPECT_EQ(entry->item->spineIndex, n);
        EXPECT_EQ(entry->item->mediaKind, EPKMediaKind::kSpineDocument);
        EXPECT_EQ(entry->status, EPKChapterStatus::kNeverParsed);
    }
    // Positions run from 1 to SpineCount; just outside on either side the answer is null.
    EXPECT_EQ(package->SpineEntry(0), nullptr);
    EXPECT_EQ(package->SpineEntry(4), nullptr);

    const EPKMetadataRecord* record = package->MetadataRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Text(record->values[EPKMetadataRecord::kTitle]), L"A Small Book");
    // The creator of the small book is filed as author, and the creator slot stays null. A slot
    // without a value holds null, not an empty string, so readers of values have to test it.
    EXPECT_EQ(Text(record->values[EPKMetadataRecord::kAuthor]), L"Alice Author");
    EXPECT_EQ(record->values[EPKMetadataRecord::kCreator], nullptr);
    EXPECT_EQ(Text(record->values[EPKMetadataRecord::kLanguage]), L"en");
    EXPECT_EQ(Text(record->values[EPKMetadataRecord::kIdentifier]), L"urn:uuid:0f1e2d3c");
    EXPECT_EQ(Text(record->values[EPKMetadataRecord::kPublisher]), L"Orvia Press");
    EXPECT_EQ(Text(record->values[EPKMetadataRecord::kDate]), L"2024-01-02");
    EXPECT_EQ(record->values[7], nullptr);
    EXPECT_EQ(record->values[8], nullptr);

    const EPKManifestItem* ncx = package->NcxItem();
    ASSERT_NE(ncx, nullptr);
    EXPECT_EQ(Text(ncx->href.GetString()), L"OEBPS/toc.ncx");
    EXPECT_EQ(ncx->mediaKind, EPKMediaKind::kNcx);
    EXPECT_EQ(package->FindItemById(L"css")->mediaKind, EPKMediaKind::kStyleSheet);
    const EPKManifestItem* cover = package->CoverImageItem();
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(Text(cover->href.GetString()), L"OEBPS/images/cover.png");
    EXPECT_EQ(cover->mediaKind, EPKMediaKind::kImage);
    // A book can have a cover image without a cover page; the two are looked up separately.
    EXPECT_EQ(package->CoverPageItem(), nullptr);
    ASSERT_EQ(package->GuideReferences().size(), 1u);
    EXPECT_EQ(package->GuideReferences()[0]->kind, EPKGuideKind::kText);
}

TEST_F(OpfReader, PrefixesAndNamespaces)
{
    const struct Case {
        const char* name;
        std::string package;
        std::string metadata;
        const wchar_t* title; // null: no metadata recorded
        int spine;
    } cases[] = {
        {"dc declared on package", std::string("xmlns:dc=\"") + kDcNamespace + "\"",
         "<metadata><dc:title>On Package</dc:title></metadata>", L"On Package", 3},
        {"another dc prefix", std::string("xmlns:dc=\"") + kDcNamespace + "\"",
         "<metadata><dcterms:title>Other</dcterms:title></metadata>", nullptr, 3},
        {"dc prefix not bound to dc", "xmlns:dc=\"http://example.org/dc\"",
         "<metadata><dc:title>Unbound</dc:title></metadata>", nullptr, 3},
        {"title in the default namespace", "", "<metadata><title>Plain</title></metadata>", nullptr, 3},
        {"dc-metadata of old packages", "",
         std::string("<metadata><dc-metadata xmlns:dc=\"") + kDcNamespace +
             "\"><dc:title>Old Style</dc:title></dc-metadata></metadata>",
         L"Old Style", 3},
        // The prefix is declared on the metadata element itself.
        {"metadata declaring its own prefix", "xmlns=\"http://www.idpf.org/2007/opf\"",
         std::string("<opf:metadata xmlns:opf=\"http://www.idpf.org/2007/opf\" xmlns:dc=\"") + kDcNamespace +
             "\"><dc:title>Own Prefix</dc:title></opf:metadata>",
         L"Own Prefix", 3},
        {"metadata with a prefix of another namespace", "",
         std::string("<x:metadata xmlns:x=\"http://example.org/\" xmlns:dc=\"") + kDcNamespace +
             "\"><dc:title>Other</dc:title></x:metadata>",
         nullptr, 3},
        {"a bare web scheme as namespace", "xmlns:w=\"http://\"", "<metadata><w:title>Web</w:title></metadata>", L"Web",
         3},
    };
    for (const Case& c : cases) {
        OpfText opf;
        // Replaces the default attributes completely, so most cases have no OPF namespace at all
        // and the elements must still be recognized by their plain names.
        opf.packageAttributes = "version=\"2.0\" " + c.package;
        opf.metadata = c.metadata;
        int status = -1;
        auto package = OpenWithOpf(opf.Text(), &status);
        ASSERT_EQ(status, 0) << c.name;
        // The record exists even when no title was taken, so only the slot is compared. Text
        // accepts null on both sides.
        EXPECT_EQ(Text(package->MetadataRecord()->values[0]), Text(c.title)) << c.name;
        EXPECT_EQ(package->SpineCount(), c.spine) << c.name;
    }

    // Every element and attribute with the OPF prefix.
    const std::string prefixed =
        std::string("<?xml version=\"1.0\"?><opf:package xmlns:opf=\"http://www.idpf.org/2007/opf\" xmlns:dc=\"") +
        kDcNamespace +
        "\"><opf:metadata><dc:title>Prefixed</dc:title><dc:creator opf:role=\"aut\">A</dc:creator>"
        "<opf:meta name=\"cover\" content=\"img\"/></opf:metadata>"
        "<opf:manifest><opf:item opf:id=\"c1\" opf:href=\"text/ch1.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<opf:item id=\"img\" href=\"images/cover.png\" opf:media-type=\"image/png\"/></opf:manifest>"
        "<opf:spine><opf:itemref opf:idref=\"c1\"/></opf:spine></opf:package>";
    int status = -1;
    auto package = OpenWithOpf(prefixed, &status);
    ASSERT_EQ(status, 0);
    // The itemref finds its item through opf:idref and opf:id, so both the prefixed attributes
    // have to be read. The manifest mixes prefixed and plain forms of media-type for the same
    // reason.
    EXPECT_EQ(package->SpineCount(), 1);
    EXPECT_EQ(Text(package->MetadataRecord()->values[EPKMetadataRecord::kTitle]), L"Prefixed");
    EXPECT_EQ(Text(package->MetadataRecord()->values[EPKMetadataRecord::kAuthor]), L"A");
    ASSERT_NE(package->CoverImageItem(), nullptr);
    EXPECT_EQ(Text(package->CoverImageItem()->href.GetString()), L"OEBPS/images/cover.png");
}

TEST_F(OpfReader, RepeatedMetadataKeepsEveryValue)
{
    OpfText opf;
    // Creators with the role "aut", also in the form "marc:aut" and without the opf prefix, are
    // collected as authors; the others, such as the illustrator, stay creators. The creator of two
    // spaces must add neither a name nor a separator.
    opf.metadata = std::string("<metadata xmlns:dc=\"") + kDcNamespace +
                   "\" xmlns:opf=\"http://www.idpf.org/2007/opf\">"
                   "<dc:creator>Alice</dc:creator><dc:creator>Bob</dc:creator>"
                   "<dc:creator opf:role=\"aut\">Carol</dc:creator><dc:creator role=\"marc:aut\">Dan</dc:creator>"
                   "<dc:creator opf:role=\"ill\">Eve</dc:creator><dc:creator>  </dc:creator>"
                   "<dc:subject>One &amp; <b>ignored</b>Two</dc:subject><dc:title>\n  Spread\n</dc:title></metadata>";
    int status = -1;
    auto package = OpenWithOpf(opf.Text(), &status);
    ASSERT_EQ(status, 0);
    const EPKMetadataRecord& record = *package->MetadataRecord();
    // Values of one slot are joined with "; " in document order.
    EXPECT_EQ(Text(record.values[EPKMetadataRecord::kCreator]), L"Alice; Bob; Eve");
    EXPECT_EQ(Text(record.values[EPKMetadataRecord::kAuthor]), L"Carol; Dan");
    // Text inside a nested element is dropped, while the text before and after it is joined.
    // Labels of the NCX differ: there the nested text is kept.
    EXPECT_EQ(Text(record.values[EPKMetadataRecord::kSubject]), L"One & Two");
    // White space around a value is kept as written; it matters only for deciding whether the
    // value is blank.
    EXPECT_EQ(Text(record.values[EPKMetadataRecord::kTitle]), L"\n  Spread\n");
    // MetadataValue takes the number of a slot and answers with a string, not a pointer. For 8 and
    // 21, which have nothing to give, the string is empty.
    EXPECT_EQ(package->MetadataValue(5), CWideString(L"Carol; Dan"));
    EXPECT_TRUE(package->MetadataValue(8).IsEmpty());
    EXPECT_TRUE(package->MetadataValue(21).IsEmpty());
}

TEST_F(OpfReader, SpineVariants)
{
    OpfText noSpine;
    noSpine.spine.clear();
    int status = -1;
    auto package = OpenWithOpf(noSpine.Text(), &status);
    // A missing spine element fails the opening, and FailedPart names the OPF as the culprit. The
    // package is returned all the same, which is why it can be asked. An empty spine, checked
    // next, is accepted and gives a book of no chapters.
    EXPECT_EQ(status, EPKResult::kNoSpine);
    EXPECT_STREQ(package->FailedPart().GetString(), L"OEBPS/content.opf");

    OpfText emptySpine;
    emptySpine.spine = "<spine/>";
    package = OpenWithOpf(emptySpine.Text(), &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(package->SpineCount(), 0);

    // An itemref listed twice: the same entry twice, the item keeps its last
    // place; an unknown idref is skipped.
    OpfText twice;
    twice.spine = "<spine><itemref idref=\"ch1\"/><itemref idref=\"nothing\"/><itemref idref=\"ch2\"/>"
                  "<itemref idref=\"ch1\"/></spine>";
    package = OpenWithOpf(twice.Text(), &status);
    ASSERT_EQ(status, 0);
    // Four itemrefs, less the unknown one, leave three entries, and the skipped one leaves no gap:
    // ch2 is at 2 and the second ch1 at 3.
    ASSERT_EQ(package->SpineCount(), 3);
    // The pointers are equal, so state kept in the entry, such as its status, is shared by both
    // places.
    EXPECT_EQ(package->SpineEntry(1), package->SpineEntry(3));
    EXPECT_EQ(package->SpineEntry(1)->item->spineIndex, 3);
    EXPECT_EQ(package->SpineEntry(2)->item->spineIndex, 2);
    // An item that the spine doesn't name keeps position 0 and the plain kind kXhtml.
    EXPECT_EQ(package->FindItemById(L"ch3")->spineIndex, 0);
    EXPECT_EQ(package->FindItemById(L"ch3")->mediaKind, EPKMediaKind::kXhtml);
}

// Pictures named in the spine are read through their XHTML fallbacks, the
// pages that show them; fallback chains are followed, loops end.
TEST_F(OpfReader, SpinePicturesReadTheirFallbackPages)
{
    OpfText opf;
    // p1 reaches its page in one step and p2 in two, through another picture. loop and loop2 name
    // each other, so following the chain without a stop would never end.
    opf.manifest = "<manifest>"
                   "<item id=\"p1\" href=\"p1.png\" media-type=\"image/png\" fallback=\"page1\"/>"
                   "<item id=\"page1\" href=\"page1.xhtml\" media-type=\"application/xhtml+xml\"/>"
                   "<item id=\"p2\" href=\"p2.jpeg\" media-type=\"image/jpeg\" fallback=\"p2b\"/>"
                   "<item id=\"p2b\" href=\"p2.gif\" media-type=\"image/gif\" fallback=\"page2\"/>"
                   "<item id=\"page2\" href=\"page2.xhtml\" media-type=\"application/xhtml+xml\"/>"
                   "<item id=\"loop\" href=\"l.png\" media-type=\"image/png\" fallback=\"loop2\"/>"
                   "<item id=\"loop2\" href=\"l2.png\" media-type=\"image/png\" fallback=\"loop\"/>"
                   "</manifest>";
    opf.spine = "<spine><itemref idref=\"p1\"/><itemref idref=\"p2\"/><itemref idref=\"loop\"/></spine>";
    int status = -1;
    auto package = OpenWithOpf(opf.Text(), &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(package->SpineCount(), 3);
    EXPECT_STREQ(package->SpineEntry(1)->item->href.GetString(), L"OEBPS/page1.xhtml");
    EXPECT_STREQ(package->SpineEntry(2)->item->href.GetString(), L"OEBPS/page2.xhtml");
    // No page at the end of the chain: the picture stays the entry.
    EXPECT_STREQ(package->SpineEntry(3)->item->href.GetString(), L"OEBPS/l.png");
    // The fallback page takes the place in the spine. The picture keeps its kind and the position
    // 0, as if the spine had not named it.
    EXPECT_EQ(package->FindItemById(L"p1")->mediaKind, EPKMediaKind::kImage);
    EXPECT_EQ(package->FindItemById(L"p1")->spineIndex, 0);
    EXPECT_EQ(package->FindItemById(L"page1")->mediaKind, EPKMediaKind::kSpineDocument);
    // The pages standing in for pictures are pages of a picture book.
    EXPECT_TRUE(package->SpineEntry(1)->picturePage);
    EXPECT_TRUE(package->SpineEntry(2)->picturePage);
    // The entry that stayed a picture is not marked, since no page stands in for it.
    EXPECT_FALSE(package->SpineEntry(3)->picturePage);
}

// Pages of a picture book: every page of a package laid out in fixed pages,
// unless its spine item says it is reflowed; one item laid out so in a
// reflowed package; none in a plain one. A layout property of another
// value, or a meta of another property, makes no picture book.
TEST_F(OpfReader, FixedLayoutMarksPicturePages)
{
    // LAYOUT and VALUE are placeholders. The value stands between line breaks and spaces, so it
    // has to be trimmed before it is compared.
    const std::string layout = "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>T</dc:title>"
                               "<meta property=\"LAYOUT\">\n VALUE \n</meta></metadata>";
    // The property is put in first and the value second; the search for each placeholder takes its
    // first occurrence, so a property containing "VALUE" would break this.
    const auto metadata = [&layout](const std::string& property, const std::string& value) {
        std::string m = layout;
        m.replace(m.find("LAYOUT"), 6, property);
        m.replace(m.find("VALUE"), 5, value);
        return m;
    };
    // The same spine serves each case: ch1 says nothing and follows the package, ch2 asks to be
    // reflowed, ch3 asks for fixed pages. The property of ch2 is the second word in its list, so
    // the list has to be split at spaces.
    const std::string spine = "<spine><itemref idref=\"ch1\"/><itemref idref=\"ch2\" "
                              "properties=\"page-spread-left rendition:layout-reflowable\"/>"
                              "<itemref idref=\"ch3\" properties=\"rendition:layout-pre-paginated\"/></spine>";
    // ch1 changes with the package layout: it is marked in the "fixed" case and in no other. ch2
    // is never marked and ch3 is marked in each case, since the property of a spine item goes
    // before that of the package.
    const struct {
        const char* name;
        std::string metadata;
        bool pages[3];
    } cases[] = {
        {"fixed", metadata("rendition:layout", "pre-paginated"), {true, false, true}},
        {"reflowed", metadata("rendition:layout", "reflowable"), {false, false, true}},
        {"other property", metadata("rendition:spread", "pre-paginated"), {false, false, true}},
        {"plain", OpfText().metadata, {false, false, true}},
    };
    for (const auto& c : cases) {
        // Adds the case name to failures inside the loop, which otherwise show just the chapter
        // number.
        SCOPED_TRACE(c.name);
        OpfText opf;
        opf.packageAttributes = "xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"";
        opf.metadata = c.metadata;
        opf.spine = spine;
        int status = -1;
        auto package = OpenWithOpf(opf.Text(), &status);
        ASSERT_EQ(status, 0);
        ASSERT_EQ(package->SpineCount(), 3);
        for (int chapter = 1; chapter <= 3; ++chapter)
            EXPECT_EQ(package->SpineEntry(chapter)->picturePage, c.pages[chapter - 1]) << chapter;
    }
}

TEST_F(OpfReader, ManifestVariants)
{
    OpfText opf;
    // first, second and third all lead to OEBPS/text/ch1.xhtml once "./" is removed, and the type
    // differs or is missing among them. The id "first" then comes a second time with another path,
    // which tests that an id keeps its earlier item.
    opf.manifest = "<manifest>"
                   "<item id=\"nohref\" media-type=\"application/xhtml+xml\"/>"
                   "<item id=\"first\" href=\"text/ch1.xhtml\" media-type=\"text/plain\"/>"
                   "<item id=\"second\" href=\"./text/ch1.xhtml\" media-type=\"application/xhtml+xml\"/>"
                   "<item id=\"third\" href=\"././text/ch1.xhtml\"/>"
                   "<item id=\"first\" href=\"text/ch2.xhtml\" media-type=\"application/xhtml+xml\"/>"
                   "<item id=\"pic\" href=\"../images/p.jpeg\" media-type=\"image/jpeg\"/>"
                   "<item id=\"font\" href=\"fonts/f.otf\" media-type=\"application/vnd.ms-opentype\"/>"
                   "<item id=\"bare\" href=\"x.bin\"/>"
                   "</manifest>";
    opf.spine = "<spine><itemref idref=\"nohref\"/><itemref idref=\"second\"/></spine>";
    int status = -1;
    auto package = OpenWithOpf(opf.Text(), &status);
    ASSERT_EQ(status, 0);
    // The item without href is ignored even though the spine names it.
    EXPECT_EQ(package->FindItemById(L"nohref"), nullptr);
    // Two itemrefs, but the one for the item without href finds nothing.
    ASSERT_EQ(package->SpineCount(), 1);
    // Three items of one path merge: every id finds it, also after the ids
    // grew, and the first item keeps the id "first".
    const EPKManifestItem* merged = package->FindItemById(L"second");
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(package->FindItemById(L"first"), merged);
    EXPECT_EQ(package->FindItemById(L"third"), merged);
    EXPECT_EQ(package->FindItemByHref(L"OEBPS/text/ch1.xhtml"), merged);
    // Ids are kept in the order in which the manifest gave them. The list grows with each merge,
    // so a lookup table must not rely on the strings staying where they were.
    ASSERT_EQ(merged->ids.size(), 3u);
    EXPECT_STREQ(merged->ids[0].GetString(), L"first");
    EXPECT_STREQ(merged->ids[1].GetString(), L"second");
    EXPECT_STREQ(merged->ids[2].GetString(), L"third");
    // The first of the merged items is declared text/plain, yet the merged item is a document of
    // the spine, because the spine names it as "second".
    EXPECT_EQ(merged->mediaKind, EPKMediaKind::kSpineDocument);
    // The item of ch2 has its one id, "first", but a search for that id gives the earlier item;
    // this one is reached by its path.
    EXPECT_EQ(package->FindItemByHref(L"OEBPS/text/ch2.xhtml")->ids.size(), 1u);
    EXPECT_EQ(package->FindItemByHref(L"OEBPS/text/ch2.xhtml")->mediaKind, EPKMediaKind::kXhtml);
    EXPECT_EQ(package->FindItemById(L"pic")->mediaKind, EPKMediaKind::kImage);
    // The path is relative to the OPF in OEBPS, so ".." leads to the root of the archive.
    EXPECT_STREQ(package->FindItemById(L"pic")->href.GetString(), L"images/p.jpeg");
    EXPECT_EQ(package->FindItemById(L"font")->mediaKind, EPKMediaKind::kOther);
    EXPECT_EQ(package->FindItemById(L"bare")->mediaKind, EPKMediaKind::kOther);
    // Eight item elements: one has no href and three share a path, which leaves ch1, ch2, pic,
    // font and bare.
    EXPECT_EQ(package->ManifestCount(), 5u);
    // A manifest without an NCX gives null here and does not fail the opening.
    EXPECT_EQ(package->NcxItem(), nullptr);
}

TEST_F(OpfReader, CoverCandidates)
{
    // For the image a cover meta goes before the ids in the manifest, and the last such meta
    // counts. If it names something other than an image, the search goes on with the ids. The page
    // comes from the id "cover-page" or from a guide reference of type cover, whose anchor is
    // dropped. In the cover-page case the added item has the path of ch1, so it merges with that
    // item and is in the spine under the other id.
    const struct Case {
        const char* name;
        std::string items;
        std::string metadata;
        std::string guide;
        const wchar_t* image; // the cover image's path, or null
        const wchar_t* page;  // the cover page's path, or null
    } cases[] = {
        {"cover id", "<item id=\"cover\" href=\"c.png\" media-type=\"image/png\"/>", "", "", L"OEBPS/c.png", nullptr},
        {"coverimage id", "<item id=\"coverimage\" href=\"c.png\" media-type=\"image/png\"/>", "", "", L"OEBPS/c.png",
         nullptr},
        {"cover-image id in capitals", "<item id=\"COver-image\" href=\"c.png\" media-type=\"image/png\"/>", "", "",
         L"OEBPS/c.png", nullptr},
        {"Cover id is not looked at", "<item id=\"Cover\" href=\"c.png\" media-type=\"image/png\"/>", "", "", nullptr,
         nullptr},
        {"COVER compares exactly after CO", "<item id=\"COVER\" href=\"c.png\" media-type=\"image/png\"/>", "", "",
         nullptr, nullptr},
        {"cover id of no image", "<item id=\"cover\" href=\"c.xhtml\" media-type=\"application/xhtml+xml\"/>", "", "",
         nullptr, nullptr},
        {"cover-page id", "<item id=\"cover-page\" href=\"text/ch1.xhtml\" media-type=\"application/xhtml+xml\"/>", "",
         "", nullptr, L"OEBPS/text/ch1.xhtml"},
        {"meta names a non-image", "<item id=\"cp\" href=\"cp.xhtml\" media-type=\"application/xhtml+xml\"/>",
         "<meta name=\"cover\" content=\"cp\"/>", "", nullptr, nullptr},
        {"meta names a non-image, the manifest an image",
         "<item id=\"cover\" href=\"c.png\" media-type=\"image/png\"/><item id=\"cp\" href=\"cp.xhtml\" "
         "media-type=\"application/xhtml+xml\"/>",
         "<meta name=\"cover\" content=\"cp\"/>", "", L"OEBPS/c.png", nullptr},
        {"meta before the manifest cover",
         "<item id=\"cover\" href=\"c.png\" media-type=\"image/png\"/><item id=\"m\" href=\"m.gif\" "
         "media-type=\"image/gif\"/>",
         "<meta name=\"cover\" content=\"m\"/>", "", L"OEBPS/m.gif", nullptr},
        {"last cover meta wins",
         "<item id=\"a\" href=\"a.png\" media-type=\"image/png\"/><item id=\"b\" href=\"b.png\" "
         "media-type=\"image/png\"/>",
         "<meta name=\"cover\" content=\"a\"/><meta name=\"cover\" content=\"b\"/>", "", L"OEBPS/b.png", nullptr},
        {"guide cover image and page", "<item id=\"g\" href=\"g.jpg\" media-type=\"image/jpeg\"/>", "",
         "<guide><reference type=\"other.ms-coverimage-standard\" href=\"g.jpg\" title=\"img\"/>"
         "<reference type=\"cover\" href=\"text/ch2.xhtml#top\" title=\"Cover\"/></guide>",
         L"OEBPS/g.jpg", L"OEBPS/text/ch2.xhtml"},
        {"guide cover page outside the spine", "<item id=\"x\" href=\"x.xhtml\" media-type=\"application/xhtml+xml\"/>",
         "", "<guide><reference type=\"cover\" href=\"x.xhtml\" title=\"Cover\"/></guide>", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        OpfText opf;
        // ch1 and ch2 are there in each case, so that a guide or an id can point to a page of the
        // spine; the items of the case come after them.
        opf.manifest = "<manifest><item id=\"ch1\" href=\"text/ch1.xhtml\" media-type=\"application/xhtml+xml\"/>"
                       "<item id=\"ch2\" href=\"text/ch2.xhtml\" media-type=\"application/xhtml+xml\"/>" +
                       c.items + "</manifest>";
        // No title is needed: metadata with nothing but meta elements, or with nothing at all,
        // still opens.
        opf.metadata = "<metadata>" + c.metadata + "</metadata>";
        opf.spine = "<spine><itemref idref=\"ch1\"/><itemref idref=\"ch2\"/></spine>";
        opf.guide = c.guide;
        int status = -1;
        auto package = OpenWithOpf(opf.Text(), &status);
        ASSERT_EQ(status, 0) << c.name;
        const EPKManifestItem* image = package->CoverImageItem();
        const EPKManifestItem* page = package->CoverPageItem();
        // A missing item is passed to Text as null, so null expected and null found compare equal
        // without a separate branch.
        EXPECT_EQ(Text(image != nullptr ? image->href.GetString() : nullptr), Text(c.image)) << c.name;
        EXPECT_EQ(Text(page != nullptr ? page->href.GetString() : nullptr), Text(c.page)) << c.name;
    }
}

TEST_F(OpfReader, GuideReferencesAndTargets)
{
    OpfText opf;
    // Three references in the guide and a site in a tour end up in one list, in document order.
    // The types also stand before and after the title here, so attributes are found by name.
    opf.guide = "<guide><reference type=\"cover\" title=\"Cover\" href=\"text/ch1.xhtml\"/>"
                "<reference type=\"toc\" title=\"Contents\" href=\"text/ch2.xhtml#toc\"/>"
                "<reference type=\"text\" title=\"Outside\" href=\"../else.xhtml#x\"/></guide>"
                "<tour><site title=\"Tour stop\" href=\"text/ch3.xhtml\"/></tour>";
    int status = -1;
    auto package = OpenWithOpf(opf.Text(), &status);
    ASSERT_EQ(status, 0);
    const auto& references = package->GuideReferences();
    ASSERT_EQ(references.size(), 4u);
    EXPECT_EQ(references[0]->kind, EPKGuideKind::kCover);
    EXPECT_EQ(references[0]->target.item, package->SpineEntry(1)->item);
    EXPECT_TRUE(references[0]->target.anchor.IsEmpty());
    // toc has no kind of its own in this list and is filed as kOther.
    EXPECT_EQ(references[1]->kind, EPKGuideKind::kOther);
    EXPECT_STREQ(references[1]->target.href.GetString(), L"OEBPS/text/ch2.xhtml#toc");
    EXPECT_STREQ(references[1]->target.anchor.GetString(), L"toc");
    EXPECT_EQ(references[1]->target.item, package->SpineEntry(2)->item);
    // The path leaves OEBPS for a document that the manifest does not have. The reference is kept
    // without an item, so users of a target have to test the pointer.
    EXPECT_EQ(references[2]->target.item, nullptr);
    EXPECT_STREQ(references[2]->target.anchor.GetString(), L"x");
    EXPECT_STREQ(references[3]->title.GetString(), L"Tour stop");
    EXPECT_EQ(references[3]->target.item, package->SpineEntry(3)->item);

    // Called directly, ResolveTarget takes href as already resolved against the package. With an
    // anchor alone there is no path to look up, and no item is guessed.
    EPKLinkTarget target;
    target.href = L"#only";
    ResolveTarget(*package, target);
    EXPECT_EQ(target.item, nullptr);
    EXPECT_STREQ(target.anchor.GetString(), L"only");
    // target is used again on purpose: the anchor "only" of the call before must be cleared, not
    // left behind.
    target.href = L"OEBPS/text/CH1.xhtml";
    ResolveTarget(*package, target);
    EXPECT_EQ(target.item, nullptr); // exact, case-sensitive
    EXPECT_TRUE(target.anchor.IsEmpty());
}

TEST_F(OpfReader, PackageFilesInOtherEncodings)
{
    // UTF-16, little-endian with a byte-order mark: "丁" (U+4E01, whose low
    // byte is 0x01) must survive the control-character scrub.
    OpfText wide;
    wide.metadata = "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>T\xE4\xB8\x81</dc:title>"
                    "</metadata>";
    // Built as UTF-8 first and converted below, so that the same OpfText can be used.
    std::string utf8 = wide.Text();
    utf8.replace(utf8.find("UTF-8"), 5, "UTF-16");
    std::u16string units;
    for (size_t i = 0; i < utf8.size(); ++i) {
        // char may be signed, and then the byte 0xE4 would be negative and never equal to the
        // constant.
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c == 0xE4) { // the one three-byte character
            units += u'\u4E01';
            // Skips the second and third byte of the character; the loop adds the step past the
            // first.
            i += 2;
        } else {
            // Correct for ASCII only, which is what the rest of the text consists of. Another
            // character in the OPF above would need its own branch.
            units += static_cast<char16_t>(c);
        }
    }
    // FF before FE announces the low byte first, and the loop below writes the units in that
    // order: U+4E01 becomes 01 4E. A scrub working on bytes before decoding would take the 01 for
    // a control character.
    std::string utf16 = "\xFF\xFE";
    for (char16_t unit : units) {
        utf16 += static_cast<char>(unit & 0xFF);
        utf16 += static_cast<char>(unit >> 8);
    }
    int status = -1;
    auto package = OpenWithOpf(utf16, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Text(package->MetadataRecord()->values[0]), L"T\u4E01");
    EXPECT_EQ(package->SpineCount(), 3);

    // Declared GBK and Big5: "中文".
    for (const auto& [encoding, bytes] : {std::pair<std::string, std::string>{"GBK", "\xD6\xD0\xCE\xC4"},
                                          std::pair<std::string, std::string>{"big5", "\xA4\xA4\xA4\xE5"}}) {
        OpfText chinese;
        chinese.metadata =
            "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>" + bytes + "</dc:title></metadata>";
        std::string text = chinese.Text();
        // Only the declaration changes; the title is already in the bytes of that encoding. The
        // tags are ASCII, which has the same bytes in GBK and Big5.
        text.replace(text.find("UTF-8"), 5, encoding);
        package = OpenWithOpf(text, &status);
        ASSERT_EQ(status, 0) << encoding;
        // Two characters of two bytes each in both encodings, and the same two characters must
        // come out, whatever the case of the encoding name.
        EXPECT_EQ(Text(package->MetadataRecord()->values[0]), L"\u4E2D\u6587") << encoding;
        EXPECT_EQ(package->SpineCount(), 3) << encoding;
    }
}

TEST_F(OpfReader, NamesAndValuesBeyondAscii)
{
    // A prefix, an id, paths, a title and an anchor of several-byte
    // characters reach the records as the same characters.
    const std::string e = "\xC3\xA9";                  // U+00E9
    // Kept apart from the text around it because a \x escape takes in any hex digits that follow:
    // directly before a letter such as "c" it would run on into it.
    const std::string zh = "\xE4\xB8\xAD\xE6\x96\x87"; // U+4E2D U+6587
    // The prefix stands on the elements and on one id attribute and is bound to the OPF namespace,
    // so it has to be compared in the same encoding in which it was declared. There is no metadata
    // element, and the package must open without it.
    const std::string opf = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + e + ":package xmlns:" + e +
                            "=\"http://www.idpf.org/2007/opf\"><" + e + ":manifest><" + e + ":item " + e + ":id=\"c" +
                            e + "\" href=\"text/" + zh + ".xhtml\" media-type=\"application/xhtml+xml\"/>" +
                            "<item id=\"pic\" href=\"images/" + zh + ".png\" media-type=\"image/png\"/></" + e +
                            ":manifest><" + e + ":spine><" + e + ":itemref idref=\"c" + e + "\"/></" + e + ":spine><" +
                            e + ":guide><" + e + ":reference type=\"text\" title=\"" + zh + "\" href=\"text/" + zh +
                            ".xhtml#" + e + "\"/></" + e + ":guide></" + e + ":package>";
    int status = -1;
    auto package = OpenWithOpf(opf, &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(package->SpineCount(), 1);
    const EPKManifestItem* chapter = package->SpineEntry(1)->item;
    EXPECT_EQ(Text(chapter->href.GetString()), L"OEBPS/text/\u4E2D\u6587.xhtml");
    // Counts characters, not bytes: 11 for "OEBPS/text/", 2 for the name and 6 for ".xhtml".
    // Unconverted UTF-8 would give 23.
    EXPECT_EQ(chapter->href.GetLength(), 19);
    EXPECT_EQ(package->FindItemById(L"c\u00E9"), chapter);
    ASSERT_NE(package->FindItemByHref(L"OEBPS/images/\u4E2D\u6587.png"), nullptr);
    EXPECT_EQ(package->FindItemByHref(L"OEBPS/images/\u4E2D\u6587.png")->mediaKind, EPKMediaKind::kImage);
    ASSERT_EQ(package->GuideReferences().size(), 1u);
    const EPKGuideReference& reference = *package->GuideReferences()[0];
    EXPECT_EQ(Text(reference.title.GetString()), L"\u4E2D\u6587");
    EXPECT_EQ(reference.title.GetLength(), 2);
    // The path in the guide and the one in the manifest are converted the same way, so the exact
    // comparison still finds the item, and the anchor is split off intact.
    EXPECT_EQ(reference.target.item, chapter);
    EXPECT_EQ(Text(reference.target.anchor.GetString()), L"\u00E9");
}

TEST_F(OpfReader, NeedsAPackage)
{
    CEPKOpfReader reader;
    // The path is given but the package to be filled is null; the reader answers with the argument
    // error instead of reading.
    EXPECT_EQ(reader.ReadOpf(nullptr, L"a.opf", nullptr), EPKResult::kPartArguments);
}

} // namespace

} // namespace ORVIA_UNITY_ID
