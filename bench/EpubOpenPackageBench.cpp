// EpubOpenPackage: opening the packages of two real EPUB books (the Ubuntu
// packaging guide and the English live-systems manual, from Debian's
// ubuntu-packaging-guide-epub and live-manual-epub, fetched by
// scripts/fetch-corpus.sh).
// Ours opens the package (ZIP index, encryption, container, OPF, NCX) and
// builds the outline; the reference reads the same members with libzip and
// parses each with Expat and empty handlers. Both skip when the books are
// not there.
#include <benchmark/benchmark.h>

#include <expat.h>
#include <zip.h>

#include <string>
#include <vector>

#include "Engine/Base/Zip/ZipArchive.h"
#include "Engine/EPUB/ContainerReader.h"
#include "Engine/EPUB/EngineEntry.h"
#include "Engine/EPUB/Keywords.h"
#include "Engine/EPUB/Outline.h"
#include "Engine/EPUB/Package.h"
#include "support/common/Corpus.h"

namespace ORVIA_UNITY_ID {

namespace {

// Times opening whole EPUB packages against merely unzipping and parsing their XML members. The
// book list is prepared once, outside the timing, by opening each book with the engine and noting
// which members matter. Both benchmarks then walk that same list, one through the engine and the
// other through libzip and Expat. An empty list is the signal that the books cannot be used, and
// both sides check it before their loops.
struct Book {
    std::string path;
    // The same path widened byte by byte for the engine, while libzip takes the narrow one.
    std::wstring widePath;
    std::vector<std::string> members; // the package files the open reads
};

// Keeps only the low byte of each character, so it suits plain ASCII member names. Anything wider
// would come out as a different name.
std::string Narrow(const CWideString& text)
{
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i)
        out += static_cast<char>(text[static_cast<uint32_t>(i)]);
    return out;
}

// The two books, with the members our open reads; empty when either is
// missing or does not open.
const std::vector<Book>& Books()
{
    // Runs once, on the first call, whichever benchmark makes it. A failure is remembered too, so
    // the setup is not tried again within the process.
    static const std::vector<Book> books = [] {
        std::vector<Book> found;
        if (InitEPKEngine(L"" ORVIA_RESOURCE_DIR "/../", L"/tmp/", nullptr) != 0)
            return found;
        for (const char* name : {"ubuntu-packaging-guide.epub", "live-manual.en.epub"}) {
            Book book;
            book.path = CorpusDocument(name);
            // Returns a new empty list and not the one being filled, so a failure on the second
            // book also drops the first and the two sides never time a partial set.
            if (book.path.empty())
                return std::vector<Book>();
            book.widePath.assign(book.path.begin(), book.path.end());
            CEPKPackage package(book.widePath.c_str(), L"/tmp/");
            if (package.OpenPackage(nullptr) != 0)
                return std::vector<Book>();
            // Listed only when the package reports encryption entries, since the reference treats
            // a member it cannot open as an error.
            if (!package.EncryptionEntries().empty())
                book.members.push_back(Narrow(EPKKeywords::kEncryptionFile));
            book.members.push_back(Narrow(EPKKeywords::kContainerFile));
            // The archive is opened a second time, apart from the package, to learn the name of
            // the OPF from the container.
            CZipArchive archive(ZipArchiveParam{L"/tmp/", 0});
            std::vector<CWideString> rootfiles;
            CEPKContainerReader container;
            if (archive.Open(book.widePath.c_str()) != 0 || container.Read(&archive, &rootfiles) != 0)
                return std::vector<Book>();
            // Only the first root file is listed, so the reference parses one OPF per book.
            book.members.push_back(Narrow(rootfiles.front()));
            // The NCX is optional. Its href is used unchanged as the member name, so it has to be
            // the full path inside the archive.
            if (package.NcxItem() != nullptr)
                book.members.push_back(Narrow(package.NcxItem()->href));
            found.push_back(book);
        }
        return found;
    }();
    return books;
}

void EpubOpenPackage_ours(benchmark::State& state)
{
    const std::vector<Book>& books = Books();
    if (books.empty()) {
        state.SkipWithError("the corpus books are missing: run scripts/fetch-corpus.sh");
        return;
    }
    for (auto _ : state) {
        size_t entries = 0;
        for (const Book& book : books) {
            // A new package in every iteration, so nothing parsed in one pass is carried over to
            // the next.
            CEPKPackage package(book.widePath.c_str(), L"/tmp/");
            if (package.OpenPackage(nullptr) != 0) {
                state.SkipWithError("open");
                return;
            }
            // The outline is given a pointer to the package. Declared after it, the outline is
            // destroyed first.
            CEPKOutline outline(&package);
            outline.BuildOutline();
            entries += outline.Count();
        }
        // Keeps the compiler from dropping the outline count as unused.
        benchmark::DoNotOptimize(entries);
    }
}

// Having handlers makes Expat report each element and text run, but nothing is stored, so the
// reference pays for parsing without building a tree.
void XMLCALL NoStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL NoEnd(void*, const XML_Char*) {}
void XMLCALL NoText(void*, const XML_Char*, int) {}

void EpubOpenPackage_ref(benchmark::State& state)
{
    const std::vector<Book>& books = Books();
    if (books.empty()) {
        state.SkipWithError("the corpus books are missing: run scripts/fetch-corpus.sh");
        return;
    }
    std::vector<char> buffer(1024);
    for (auto _ : state) {
        for (const Book& book : books) {
            int error = 0;
            zip_t* archive = zip_open(book.path.c_str(), ZIP_RDONLY, &error);
            if (archive == nullptr) {
                state.SkipWithError("zip_open");
                return;
            }
            for (const std::string& member : book.members) {
                zip_file_t* file = zip_fopen(archive, member.c_str(), 0);
                if (file == nullptr) {
                    state.SkipWithError("zip_fopen");
                    // The early return would otherwise leave the archive open.
                    zip_close(archive);
                    return;
                }
                // An Expat parser handles one document, so each member gets its own. The null
                // encoding lets Expat take it from the document itself.
                XML_Parser parser = XML_ParserCreate(nullptr);
                XML_SetElementHandler(parser, NoStart, NoEnd);
                XML_SetCharacterDataHandler(parser, NoText);
                for (;;) {
                    // Returns 0 at the end of the member and -1 on a read error, and both end the
                    // loop.
                    const zip_int64_t got = zip_fread(file, buffer.data(), buffer.size());
                    if (got <= 0)
                        break;
                    if (XML_Parse(parser, buffer.data(), static_cast<int>(got), XML_FALSE) == XML_STATUS_ERROR)
                        break;
                }
                // An empty final chunk tells Expat that the document is complete, as the pieces
                // above were all passed as not final.
                XML_Parse(parser, nullptr, 0, XML_TRUE);
                XML_ParserFree(parser);
                zip_fclose(file);
            }
            zip_close(archive);
        }
    }
}

} // namespace

BENCHMARK(EpubOpenPackage_ours)->Name("EpubOpenPackage/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(EpubOpenPackage_ref)->Name("EpubOpenPackage/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
