// The packages of two real EPUB books from Debian (ubuntu-packaging-guide-epub
// and live-manual-epub, fetched by scripts/fetch-corpus.sh), checked against
// what their own OPF and NCX files hold.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <string>
#include <vector>

#include "Engine/EPUB/Chapter/ChapterFixture.h"
#include "Engine/EPUB/EpubFixture.h"
#include "Engine/EPUB/Outline.h"
#include "Engine/EPUB/Style/ContentRecords.h"
#include "Engine/EPUB/Style/Style.h"
#include "Engine/EPUB/XmlPart.h"
#include "support/common/Corpus.h"

namespace ORVIA_UNITY_ID {

namespace {

using EpubCorpus = EpubBookTest;

// The outline an entry a line: two spaces per level, title, chapter, anchor.
std::vector<std::wstring> OutlineLines(const CEPKPackage& package)
{
    CEPKOutline outline(&package);
    EXPECT_TRUE(outline.BuildOutline());
    std::vector<std::wstring> lines;
    ForEachOutlineEntry(outline, [&](IEPKOutlineElem* entry, int level) {
        const EPKOutlineTarget* target = entry->GetTarget();
        std::wstring title = entry->GetTitle();
        title.resize(static_cast<size_t>(CollapseWhiteSpace(title.data(), 0, nullptr)));
        lines.push_back(std::wstring(static_cast<size_t>(level) * 2, L' ') + title + L"|" +
                        std::to_wstring(target->chapter) +
                        (target->anchor ? L"#" + std::wstring(target->anchor) : L""));
    });
    return lines;
}

TEST_F(EpubCorpus, UbuntuPackagingGuide)
{
    ORVIA_CORPUS_DOCUMENT_OR_SKIP(path, "ubuntu-packaging-guide.epub");
    int status = -1;
    auto package = OpenFile(path, &status);
    ASSERT_EQ(status, 0);
    const EPKMetadataRecord& record = *package->MetadataRecord();
    EXPECT_EQ(Text(record.values[EPKMetadataRecord::kTitle]), L"Ubuntu Packaging Guide");
    EXPECT_EQ(Text(record.values[EPKMetadataRecord::kCreator]), L"Ubuntu Developers");
    EXPECT_EQ(Text(record.values[EPKMetadataRecord::kLanguage]), L"en");
    EXPECT_EQ(package->SpineCount(), 125);
    EXPECT_EQ(package->ManifestCount(), 197u);
    ASSERT_NE(package->NcxItem(), nullptr);
    EXPECT_STREQ(package->NcxItem()->href.GetString(), L"toc.ncx");
    const std::vector<std::wstring> lines = OutlineLines(*package);
    ASSERT_EQ(lines.size(), 139u);
    // The book's NCX names its pages without their folder: only the first
    // one is in the manifest.
    EXPECT_EQ(lines[0], L"Ubuntu Packaging Guide|1");
    EXPECT_EQ(lines[1], L"Introduction to Ubuntu Development|0");
    EXPECT_EQ(lines[5], L"    Install basic packaging software|0#install-basic-packaging-software");
    EXPECT_EQ(package->CoverImageItem(), nullptr);
}

TEST_F(EpubCorpus, LiveSystemsManual)
{
    ORVIA_CORPUS_DOCUMENT_OR_SKIP(path, "live-manual.en.epub");
    int status = -1;
    auto package = OpenFile(path, &status);
    ASSERT_EQ(status, 0);
    const EPKMetadataRecord& record = *package->MetadataRecord();
    // The metadata element declares the OPF prefix it is named with.
    EXPECT_EQ(Text(record.values[EPKMetadataRecord::kTitle]), L"Live Systems Manual");
    EXPECT_EQ(Text(record.values[EPKMetadataRecord::kAuthor]), L"Live Systems Project <debian-live@lists.debian.org>");
    EXPECT_EQ(Text(record.values[EPKMetadataRecord::kDate]), L"2015-09-22");
    EXPECT_EQ(package->SpineCount(), 190);
    const std::vector<std::wstring> lines = OutlineLines(*package);
    ASSERT_EQ(lines.size(), 190u);
    EXPECT_EQ(lines[0], L"Table of Contents|1");
    EXPECT_EQ(lines[1], L"Live Systems Manual|2");
    EXPECT_EQ(lines[5], L"      1.1 For the impatient|5#o8");
    // A label with markup in it keeps all of its text.
    bool found = false;
    for (const std::wstring& line : lines)
        found = found || line == L"        5.1.1 The lb config command|59#o310";
    EXPECT_TRUE(found);
}

// The books' own style sheets, linked as a chapter links them: every sheet
// and import loads, and the rules read what the text says.
TEST_F(EpubCorpus, StyleSheetsOfRealBooks)
{
    struct Book {
        const char* file;
        const wchar_t* sheet;
        size_t sheets;      // with imports
        const wchar_t* key; // of a rule to look at
        int tag;
        const char* color; // its colour
    };
    const Book books[] = {
        {"ubuntu-packaging-guide.epub", L"_static/nature.css", 2, L".documentwrapper", 27, nullptr},
        {"live-manual.en.epub", L"OEBPS/css/xhtml.css", 1, nullptr, 14, "#000000"},
    };
    for (const Book& book : books) {
        SCOPED_TRACE(book.file);
        ORVIA_CORPUS_DOCUMENT_OR_SKIP(path, book.file);
        int status = -1;
        auto package = OpenFile(path, &status);
        ASSERT_EQ(status, 0);
        const size_t defaultRules = package->RuleStore().StyleCount();
        bool made = false;
        std::vector<EPKStyleSheet*> pending{package->FindOrAddStyleSheet(CWideString(book.sheet), &made)};
        for (size_t i = 0; i < pending.size(); ++i)
            EXPECT_EQ(package->CssParser()->LoadSheet(package->Archive(), pending[i], package.get(), &pending), 0);
        EXPECT_EQ(pending.size(), book.sheets);
        EXPECT_GT(package->RuleStore().StyleCount(), defaultRules + 20);
        const CEPKRuleStore& store = package->RuleStore();
        if (book.key != nullptr) {
            const EPKKeyBucket* bucket = store.FindKeyBucket(CWideString(book.key));
            ASSERT_NE(bucket, nullptr);
            const CEPKRuleEntries& entries = bucket->ByTag.at(book.tag);
            ASSERT_FALSE(entries.IsEmpty());
            const CEPKStyle* style = entries.Entries()[0].Style;
            EXPECT_EQ(style->Box->Float, 7);
            EXPECT_EQ(style->Box->Width.Unit, EPKUnit::kPercent);
        }
        if (book.color != nullptr) {
            const CEPKRuleEntries* entries = store.FindTagBucket(book.tag);
            ASSERT_NE(entries, nullptr);
            const EPKRuleEntry& last = entries->Entries().back();
            EXPECT_EQ(last.SheetId, pending[0]->Id);
            const EPKColor& color = last.Style->Font->Color;
            char text[8];
            std::snprintf(text, sizeof text, "#%02x%02x%02x", color.Red, color.Green, color.Blue);
            EXPECT_STREQ(text, book.color);
        }
    }
}

// The book carries its three sheets byte for byte in seven folders, one
// holding an image url and one an import: every chapter reads as it does
// with each copy filing entries of its own.
TEST_F(EpubCorpus, SharedSheetsOfRealBooks)
{
    ORVIA_CORPUS_DOCUMENT_OR_SKIP(path, "ubuntu-packaging-guide.epub");
    int status = -1;
    auto unshared = OpenFile(path, &status);
    ASSERT_EQ(status, 0);
    auto shared = OpenFile(path, &status);
    ASSERT_EQ(status, 0);
    unshared->RuleStore().SetSheetSharing(false);
    for (int n = 1; n <= shared->SpineCount(); ++n) {
        const int parsed = unshared->EnsureChapterParsed(n);
        ASSERT_EQ(shared->EnsureChapterParsed(n), parsed) << "chapter " << n;
        ChapterText::ExpectSameItems(ChapterText::WithoutIds(ChapterText::ItemLines(*unshared, n)),
                                     ChapterText::WithoutIds(ChapterText::ItemLines(*shared, n)),
                                     "chapter " + std::to_string(n));
    }
    EXPECT_LT(shared->RuleStore().StyleCount(), unshared->RuleStore().StyleCount());
}

} // namespace

namespace {

// Every spine chapter of the books is read into items. The live manuals'
// spines also name places inside their chapters ("x.xhtml#o8"): those read
// the chapter's file.
TEST_F(EpubCorpus, ChaptersOfRealBooks)
{
    const struct {
        const char* book;
        const wchar_t* word; // found in some chapter's text
    } kBooks[] = {
        {"ubuntu-packaging-guide.epub", L"debhelper"},
        {"live-manual.en.epub", L"live-build"},
        {"live-manual.ja.epub", L"\u30a4\u30e1\u30fc\u30b8"}, // イメージ
    };
    for (const auto& c : kBooks) {
        ORVIA_CORPUS_DOCUMENT_OR_SKIP(path, c.book);
        int status = -1;
        auto package = OpenFile(path, &status);
        ASSERT_EQ(status, 0) << c.book;
        int read = 0;
        int fragments = 0;
        bool found = false;
        for (int n = 1; n <= package->SpineCount(); ++n) {
            const int parsed = package->EnsureChapterParsed(n);
            EXPECT_EQ(parsed, 0) << c.book << " chapter " << n;
            if (parsed != 0)
                continue;
            ++read;
            if (package->SpineEntry(n)->item->href.FindChar(L'#') >= 0) {
                ++fragments;
                EXPECT_FALSE(package->ChapterContent(n)->items.empty()) << c.book << " chapter " << n;
            }
            for (const auto& item : package->ChapterContent(n)->items) {
                if (item->type == EPKItemType::kTextRun &&
                    static_cast<const EPKTextData&>(*item->data).text.Find(c.word) >= 0)
                    found = true;
            }
            package->ReleaseParsedChapter(n);
        }
        EXPECT_GT(read, 10) << c.book;
        if (std::string(c.book).rfind("live-manual", 0) == 0) {
            EXPECT_GT(fragments, 0) << c.book;
        }
        EXPECT_TRUE(found) << c.book;
    }
}

// Every spine chapter of every corpus book reads into the same items and
// style records whether the reader shares the matches of element paths or
// matches every element. The reader keeps paths from chapter to chapter,
// so the chapters are read forward, and those of one book of each kind
// also backward and every other chapter then the rest.
TEST_F(EpubCorpus, SharedMatchesOfRealBooks)
{
    const char* const kBooks[] = {
        "ubuntu-packaging-guide.epub", "live-manual.ca.epub", "live-manual.de.epub",    "live-manual.en.epub",
        "live-manual.es.epub",         "live-manual.fr.epub", "live-manual.it.epub",    "live-manual.ja.epub",
        "live-manual.pl.epub",         "live-manual.pt_BR.epub", "live-manual.ro.epub",
    };
    const char* const kEveryOrder[] = {"ubuntu-packaging-guide.epub", "live-manual.en.epub", "live-manual.ja.epub"};
    enum { kForward, kBackward, kStride, kOrders };
    int books = 0;
    for (const char* book : kBooks) {
        const std::string path = CorpusDocument(book);
        if (path.empty())
            continue;
        ++books;
        const bool everyOrder = std::find_if(std::begin(kEveryOrder), std::end(kEveryOrder), [&](const char* name) {
                                    return std::string(name) == book;
                                }) != std::end(kEveryOrder);
        for (int order = kForward; order < (everyOrder ? kOrders : kBackward); ++order) {
            int status = -1;
            auto unshared = OpenFile(path, &status);
            ASSERT_EQ(status, 0) << book;
            auto shared = OpenFile(path, &status);
            ASSERT_EQ(status, 0) << book;
            unshared->RuleStore().SetElementSharing(false);
            ASSERT_EQ(shared->SpineCount(), unshared->SpineCount()) << book;
            const int count = shared->SpineCount();
            std::vector<int> chapters;
            for (int n = 1; n <= count; ++n)
                chapters.push_back(order == kBackward ? count + 1 - n : n);
            if (order == kStride)
                std::stable_partition(chapters.begin(), chapters.end(), [](int n) { return n % 2 == 1; });
            size_t items = 0;
            for (int n : chapters) {
                const std::string what = std::string(book) + " order " + std::to_string(order) + " chapter " +
                                         std::to_string(n);
                const int parsed = unshared->EnsureChapterParsed(n);
                ASSERT_EQ(shared->EnsureChapterParsed(n), parsed) << what;
                const std::vector<std::string> expected = ChapterText::ItemLines(*unshared, n);
                items += expected.size();
                ChapterText::ExpectSameItems(expected, ChapterText::ItemLines(*shared, n), what);
                unshared->ReleaseParsedChapter(n);
                shared->ReleaseParsedChapter(n);
            }
            EXPECT_GT(items, 1000u) << book;
        }
    }
    if (books == 0)
        GTEST_SKIP() << "no corpus book in " << CorpusFolder() << " (run scripts/fetch-corpus.sh with network)";
}

} // namespace

}  // namespace ORVIA_UNITY_ID
