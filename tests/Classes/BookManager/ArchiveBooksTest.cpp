// The books of handed-in ZIP and RAR archives unpacked into a folder: which
// entries come out under which names, and what is refused.
#include "Classes/BookManager/ArchiveBooks.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Text.h"
#include "support/bytes/FileBytes.h"
#include "tests/support/bytes/RarWriter.h"
#include "tests/support/common/ScratchFolder.h"
#include "tools/gen/books/ZipWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// The repeated fill byte lets a test tell from a placed file's contents which entry it came from:
// the 'b' found in "inner 2.pdf" can only be the second inner.pdf's. The default size-only form
// serves where just the length or the name matters.
std::vector<unsigned char> Bytes(size_t size, unsigned char fill = 'x')
{
    return std::vector<unsigned char>(size, fill);
}

// The filter handed to CArchiveBooks::Unpack. It lower-cases what follows the last dot, so
// "CAPS.PDF" passes and "picture.png" does not. A name without a dot is refused before substr,
// because npos + 1 would wrap to 0 and take the whole name as the extension.
bool IsBook(const std::u16string& name)
{
    const size_t dot = name.find_last_of(u'.');
    if (dot == std::u16string::npos)
        return false;
    const std::u16string ext = pf::ToLower(name.substr(dot + 1));
    return ext == u"epub" || ext == u"pdf" || ext == u"txt" || ext == u"velm";
}

// The GB18030 bytes of a name (no UTF-8 flag in the archive).
std::string Gb(const std::u16string& text)
{
    // A failed encoding marks the test as failed but does not stop it, so value_or supplies an
    // empty string instead of reading an empty optional.
    const auto bytes = pf::Encode(text, pf::kEncodingGB18030);
    EXPECT_TRUE(bytes.has_value());
    return bytes.value_or("");
}

// Archives are written to the scratch folder itself and unpacked into its Documents subfolder.
// Listed() therefore sees only what was placed there, never the archive, and a file put beside
// Documents can be told from one put inside.
class ArchiveBooksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        documents = folder.Join("Documents");
        pf::CFileManager::MakeFolder(documents, true);
    }
    // The limits are set through a static call and outlive the test object. Putting the defaults
    // back here keeps the low caps of the bomb test from refusing books in whichever test runs
    // next.
    void TearDown() override { CArchiveBooks::SetLimits(CArchiveLimits{}); }

    // Expects Unpack to return true, which it does even for an archive cut short, as long as it is
    // one. A test that expects false must call CArchiveBooks::Unpack itself. The returned names
    // are in archive order and are the final ones, with any number already added.
    std::vector<std::string> Unpack(const std::vector<unsigned char>& archive, const std::string& name = "in.zip")
    {
        const std::string path = folder.Join(name);
        WriteFileBytes(path, archive);
        std::vector<std::string> placed;
        // Cleared first so that Skipped() speaks of this call alone.
        skipped.clear();
        EXPECT_TRUE(CArchiveBooks::Unpack(path, documents, IsBook, placed, &skipped));
        return placed;
    }
    // What the last Unpack left out, "name: reason" each.
    std::vector<std::string> Skipped() const
    {
        std::vector<std::string> lines;
        for (const CArchiveSkip& skip : skipped)
            lines.push_back(skip.name + ": " + skip.reason);
        return lines;
    }
    std::vector<std::string> Listed() const
    {
        std::vector<std::string> names;
        pf::CFileManager::List(documents, names);
        // Sorted because the order of a folder listing is not something to compare against. The
        // order is by byte: "CAPS.PDF" comes before "escape.txt", and "inner 2.pdf" before
        // "inner.pdf", as a space is lower than a dot.
        std::sort(names.begin(), names.end());
        return names;
    }

    ScratchFolder folder;
    std::string documents;
    std::vector<CArchiveSkip> skipped;
};

// The names lsar lists for a RAR file, or none when lsar is not installed.
std::vector<std::string> LsarNames(const std::string& path, bool& ran)
{
    ran = false;
    // The unique_ptr closes the pipe on every way out. popen starts a shell, so it can succeed
    // even when lsar is missing. The shell's complaint then goes to /dev/null and no line arrives,
    // which is why the output, not the pipe, decides whether lsar ran.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("lsar '" + path + "' 2>/dev/null").c_str(), "r"), pclose);
    if (!pipe)
        return {};
    std::vector<std::string> lines;
    char line[4096];
    // fgets keeps the line end and reads at most 4095 characters at a time, so the line end is
    // stripped below before the names are compared.
    while (std::fgets(line, sizeof line, pipe.get())) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        lines.push_back(text);
    }
    // Must be taken before the heading line is erased: an archive listed with a heading and no
    // entries has run, although the result is empty.
    ran = !lines.empty();
    // The first line names the archive and its format.
    if (!lines.empty())
        lines.erase(lines.begin());
    return lines;
}

} // namespace

// One archive covers the naming rules. "novel.epub" meets a file already on disk, the two
// inner.pdf entries meet each other once their folders are dropped, and 200 against 201 bytes pins
// the size limit from both sides. The path "../../escape.txt" keeps only its last part and lands
// in Documents like any other book.
TEST_F(ArchiveBooksTest, ZipEntriesComeOutByTheirLastNameWithoutReplacingAnything)
{
    // Written before unpacking, so that the first entry finds its name taken and becomes "novel
    // 2.epub".
    folder.WriteFile("Documents/novel.epub", "the reader's own copy");
    CZipWriter zip;
    zip.AddDeflated("novel.epub", Bytes(300, 'n'));
    zip.AddDeflated("a/inner.pdf", Bytes(400, 'a'));
    zip.AddDeflated("b/inner.pdf", Bytes(500, 'b'));
    zip.AddDeflated("small.txt", Bytes(150));
    zip.AddDeflated("edge.txt", Bytes(200));
    zip.AddDeflated("just.txt", Bytes(201));
    zip.AddDeflated("../../escape.txt", Bytes(300));
    zip.AddDeflated("picture.png", Bytes(300));
    zip.AddDeflated("CAPS.PDF", Bytes(300));
    const std::vector<std::string> placed = Unpack(zip.Finish());

    EXPECT_EQ(placed, (std::vector<std::string>{"novel 2.epub", "inner.pdf", "inner 2.pdf", "just.txt",
                                                "escape.txt", "CAPS.PDF"}));
    EXPECT_EQ(ScratchFolder::ReadFile(documents + "/novel.epub"), "the reader's own copy");
    // The contents show which entry got the number: the first in the archive keeps "inner.pdf" and
    // the later one is renamed.
    EXPECT_EQ(ScratchFolder::ReadFile(documents + "/inner 2.pdf"), std::string(500, 'b'));
    EXPECT_EQ(ScratchFolder::ReadFile(documents + "/just.txt").size(), 201u);
    EXPECT_FALSE(pf::CFileManager::Exists(folder.Path() + "/escape.txt"));
    // Nothing temporary is left behind.
    EXPECT_EQ(Listed(), (std::vector<std::string>{"CAPS.PDF", "escape.txt", "inner 2.pdf", "inner.pdf", "just.txt",
                                                  "novel 2.epub", "novel.epub"}));
    EXPECT_EQ(Skipped(), (std::vector<std::string>{"small.txt: not a book (200 bytes or fewer)",
                                                   "edge.txt: not a book (200 bytes or fewer)",
                                                   "picture.png: not a book"}));
}

TEST_F(ArchiveBooksTest, ZipEntriesThatAreNoFilesOrUnreadableAreSkipped)
{
    CZipWriter zip;
    ZipTestMember folderEntry;
    // Without its slash this name would pass for a book, so the entry has to be recognised as a
    // folder and not by its extension.
    folderEntry.name = "shelf.epub/";
    // The upper 16 bits hold the Unix mode: octal 040000 marks a directory and 0755 is its
    // permissions.
    folderEntry.externalAttributes = 040755u << 16;
    zip.Add(folderEntry);
    ZipTestMember link;
    link.name = "link.epub";
    link.data.assign(300, 'l');
    // Octal 0120000 is the mode of a symbolic link. Its 300 bytes and its extension would
    // otherwise let it through as a book.
    link.externalAttributes = 0120777u << 16;
    zip.Add(link);
    ZipTestMember damaged;
    damaged.name = "damaged.pdf";
    damaged.data = Bytes(300);
    // Method 8 is deflate. The checksum covers the whole unpacked data, so a mismatch shows only
    // once everything has been read. The check of Listed() below therefore also proves that no
    // partly or fully written file stays behind.
    damaged.method = 8;
    damaged.wrongCrc = true;
    zip.Add(damaged);
    // The hex escape ends at the dot, which is no hex digit, so the name holds the single control
    // character 7. That makes it unsafe, and the report shows a question mark in its place.
    zip.AddDeflated(std::string("bell\x07.txt"), Bytes(300));
    // The last part of this path is "..", which is no file name. The report gives the entry's full
    // name, not that last part.
    zip.AddDeflated("dir/..", Bytes(300));
    zip.AddDeflated("good.txt", Bytes(300));
    EXPECT_EQ(Unpack(zip.Finish()), (std::vector<std::string>{"good.txt"}));
    EXPECT_EQ(Listed(), (std::vector<std::string>{"good.txt"}));
    // Folders and links go unmentioned; the files are named.
    EXPECT_EQ(Skipped(), (std::vector<std::string>{"damaged.pdf: damaged member", "bell?.txt: unsafe name",
                                                   "dir/..: unsafe name"}));
}

TEST_F(ArchiveBooksTest, AnArchiveCutShortNamesTheMemberItEndsIn)
{
    CZipWriter zip;
    zip.AddDeflated("first.pdf", Bytes(300, 'f'));
    // Stored, not deflated, so its data takes 3000 bytes in the archive and the place of the cut
    // can be worked out. Deflated, a run of equal bytes would shrink to almost nothing.
    zip.AddStored("second.pdf", std::string(3000, 's'));
    zip.AddDeflated("third.pdf", Bytes(300, 't'));
    // In all 1800 bytes are cut from the end. The third member is small once deflated and goes
    // with them. The second loses at most 1800 of its 3000 bytes, so its header and at least 1200
    // bytes of data remain and it can still be named in the report.
    std::vector<unsigned char> bytes = zip.Finish(false);
    // The cut falls inside the second member's data.
    bytes.resize(bytes.size() - 300 - 1500);
    EXPECT_EQ(Unpack(bytes), (std::vector<std::string>{"first.pdf"}));
    // The line with an empty name speaks of the archive as a whole. Reading ends there, so
    // third.pdf gets no line of its own.
    EXPECT_EQ(Skipped(),
              (std::vector<std::string>{"second.pdf: damaged member", ": damaged archive, the rest not read"}));
    EXPECT_EQ(Listed(), (std::vector<std::string>{"first.pdf"}));
}

TEST_F(ArchiveBooksTest, NamesAreUtf8OrElseGb18030)
{
    CZipWriter zip;
    ZipTestMember flagged;
    flagged.name = pf::ToUTF8(u"书.epub");
    // The flag tells the reader that the name is UTF-8. The entry added next has no such flag and
    // is recognised by its bytes alone.
    flagged.utf8Name = true;
    flagged.data = Bytes(300);
    zip.Add(flagged);
    // In GB18030 these two characters are D6 D0 CE C4. D6 would open a two-byte UTF-8 sequence,
    // but D0 cannot continue one, so the name fails as UTF-8 and is read as GB18030.
    zip.AddDeflated(Gb(u"中文.txt"), Bytes(300));
    // Bytes that are neither: no name, no file.
    zip.AddDeflated("\xff\xff.txt", Bytes(300));
    const std::vector<std::string> placed = Unpack(zip.Finish());
    EXPECT_EQ(placed, (std::vector<std::string>{pf::ToUTF8(u"书.epub"), pf::ToUTF8(u"中文.txt")}));
    EXPECT_EQ(CArchiveBooks::DecodeName(Gb(u"中文.txt")), u"中文.txt");
    // FF occurs in neither encoding. An empty result is the sign of a name that cannot be read.
    EXPECT_EQ(CArchiveBooks::DecodeName("\xff\xff"), u"");
}

TEST_F(ArchiveBooksTest, CapsStopABombWithoutWritingIt)
{
    CArchiveLimits limits;
    // The caps are 1 << 20 = 1048576 bytes for one entry and 7 << 19 = 3670016 bytes, or 3.5 MiB,
    // for the whole archive. Both figures return in the reasons checked below.
    limits.entryBytes = 1 << 20;
    limits.totalBytes = 7 << 19;
    CArchiveBooks::SetLimits(limits);
    CZipWriter zip;
    zip.AddDeflated("bomb.txt", Bytes(8 << 20, 0));
    // Each of these is 921600 bytes. With the bomb's 1048576, one and two bring the total to
    // 2891776, and three would make it 3813376, above 3670016. Were the refused bomb not counted,
    // three books would come to 2764800 and three.txt would be placed, so the result shows that it
    // is. Reading stops at three.txt, so four.txt is not mentioned.
    zip.AddDeflated("one.txt", Bytes(900 << 10));
    zip.AddDeflated("two.txt", Bytes(900 << 10));
    zip.AddDeflated("three.txt", Bytes(900 << 10));
    zip.AddDeflated("four.txt", Bytes(900 << 10));
    // The bomb counts its 1 MiB against the total, so the third book crosses it.
    EXPECT_EQ(Unpack(zip.Finish()), (std::vector<std::string>{"one.txt", "two.txt"}));
    EXPECT_EQ(Listed(), (std::vector<std::string>{"one.txt", "two.txt"}));
    EXPECT_EQ(Skipped(), (std::vector<std::string>{"bomb.txt: larger than 1048576 bytes",
                                                   "three.txt: the archive unpacks to more than 3670016 bytes, the "
                                                   "rest not read"}));
}

TEST_F(ArchiveBooksTest, RarStoredEntriesComeOutAsZipOnesDo)
{
    CRarWriter rar;
    rar.AddStored("books/novel.epub", std::string(300, 'e'));
    rar.AddStored("note.txt", std::string(150, 't'));
    RarTestEntry unicode;
    // This name is marked as Unicode, while the next entry carries bare GB18030 bytes, so both
    // ways of reading a name are tried for RAR as well.
    unicode.name = pf::ToUTF8(u"书/故事.txt");
    unicode.unicodeName = true;
    unicode.data = Bytes(250);
    rar.Add(unicode);
    RarTestEntry raw;
    raw.name = Gb(u"中文.pdf");
    raw.data = Bytes(250);
    rar.Add(raw);
    RarTestEntry folderEntry;
    folderEntry.name = "dir.pdf";
    folderEntry.folder = true;
    rar.Add(folderEntry);
    RarTestEntry link;
    link.name = "link.txt";
    link.link = true;
    link.data.assign(250, 'l');
    rar.Add(link);
    // Cut short inside its data: the entry cannot be read to its end.
    rar.AddStored("cut.txt", std::string(3000, 'c'));
    // The cut takes 1007 bytes from the end, fewer than the 3000 of the last entry's data. The
    // entries before it stay whole, and only cut.txt is damaged.
    std::vector<unsigned char> bytes = rar.Finish();
    bytes.resize(bytes.size() - 7 - 1000);

    // A separate copy for lsar. Unpack writes its own file as in.rar.
    const std::string path = folder.Join("check.rar");
    WriteFileBytes(path, bytes);
    bool ran = false;
    const std::vector<std::string> listed = LsarNames(path, ran);
    // Without lsar the check is passed over and the test still stands on the unpacking below.
    // Seven lines are expected because the folder, the link and the shortened entry are listed
    // too, though none of them is unpacked.
    if (ran) {
        // Our writer's archive is one that another reader lists in full.
        EXPECT_EQ(listed.size(), 7u) << ::testing::PrintToString(listed);
        EXPECT_NE(std::find(listed.begin(), listed.end(), "books/novel.epub"), listed.end());
        EXPECT_NE(std::find(listed.begin(), listed.end(), pf::ToUTF8(u"书/故事.txt")), listed.end());
    }
    EXPECT_EQ(Unpack(bytes, "in.rar"), (std::vector<std::string>{"novel.epub", pf::ToUTF8(u"故事.txt"),
                                                                  pf::ToUTF8(u"中文.pdf")}));
    EXPECT_EQ(ScratchFolder::ReadFile(documents + "/novel.epub"), std::string(300, 'e'));
    EXPECT_EQ(Skipped(), (std::vector<std::string>{"note.txt: not a book (200 bytes or fewer)",
                                                   "cut.txt: damaged member", ": damaged archive, the rest not read"}));
}

TEST_F(ArchiveBooksTest, WhatIsNoArchiveUnpacksNothing)
{
    std::vector<std::string> placed;
    WriteFileBytes(folder.Join("fake.zip"), Bytes(1000, 'z'));
    // The extension alone does not make an archive: 1000 bytes of 'z' are refused under a .zip
    // name. False means that nothing could be opened as an archive, whereas a damaged one returns
    // true and reports its losses through the skipped list.
    EXPECT_FALSE(CArchiveBooks::Unpack(folder.Join("fake.zip"), documents, IsBook, placed));
    EXPECT_FALSE(CArchiveBooks::Unpack(folder.Join("missing.rar"), documents, IsBook, placed));
    EXPECT_TRUE(placed.empty());
    EXPECT_TRUE(Listed().empty());
}

TEST_F(ArchiveBooksTest, NumberedNamesGoBeforeTheLastDot)
{
    // The number goes before the last dot only, so "a.b.txt" gives "a.b 2.txt". A name without a
    // dot gets it at the end. In ".hidden" the last dot is the first character, so the part before
    // it is empty and the result starts with a space.
    const struct {
        const char* name;
        int n;
        const char* numbered;
    } cases[] = {{"novel.epub", 4, "novel 4.epub"}, {"a.b.txt", 2, "a.b 2.txt"}, {"README", 3, "README 3"},
                 {".hidden", 2, " 2.hidden"}};
    for (const auto& c : cases)
        EXPECT_EQ(CArchiveBooks::NumberedName(c.name, c.n), c.numbered) << c.name;
    // An empty leaf means that the entry must not be written. It comes from a path that ends in a
    // slash, from "." and "..", and from any name here with a control character, 7F included.
    const struct {
        const char16_t* entry;
        const char16_t* leaf;
    } leaves[] = {{u"a/b/c.txt", u"c.txt"}, {u"c.txt", u"c.txt"}, {u"a/", u""}, {u".", u""}, {u"x/..", u""},
                  {u"tab\t.txt", u""}, {u"del\x7f.txt", u""}, {u"", u""}};
    for (const auto& c : leaves)
        EXPECT_EQ(CArchiveBooks::SafeLeafName(c.entry), c.leaf) << pf::ToUTF8(c.entry);
}

TEST_F(ArchiveBooksTest, CopiesTakeTheFirstFreeNumber)
{
    const std::string source = folder.WriteFile("novel.epub", "new");
    for (const char* name : {"novel.epub", "novel 2.epub", "novel 3.epub"})
        folder.WriteFile(std::string("Documents/") + name, "old");
    std::string error;
    // The unnumbered name counts as the first, and 2 and 3 are taken, so 4 is the first free
    // number. The returned name is the one to use from here on, since it may differ from the one
    // asked for.
    EXPECT_EQ(CArchiveBooks::CopyInto(source, documents, "novel.epub", error), "novel 4.epub");
    EXPECT_EQ(ScratchFolder::ReadFile(documents + "/novel 4.epub"), "new");
    EXPECT_EQ(ScratchFolder::ReadFile(documents + "/novel.epub"), "old");
    // A source that does not exist gives an empty name and a message in error, so a caller has to
    // check the name before using it.
    EXPECT_EQ(CArchiveBooks::CopyInto(folder.Join("nothing.epub"), documents, "nothing.epub", error), "");
    EXPECT_FALSE(error.empty());
}

}  // namespace ORVIA_UNITY_ID
