/*
 * Runs qpdf on a document and turns its text output into xref entries or page object numbers, or
 * stores a result in a file and returns its path. The cached views go through Cached, which looks
 * for a finished file first and calls its make function only when there is none; the uncached ones
 * parse the output of a fresh run. Failure travels as an empty string or path, so callers end up
 * with an empty list or an empty path.
 */
#include "support/pdf/QpdfView.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "support/common/Corpus.h"
#include "support/pdf/QpdfFixture.h"

namespace fs = std::filesystem;

namespace {

// qpdf's output for args, or "" when it fails. It exits 3 when it warns (a
// repaired file); its output stands.
std::string QpdfOutput(const std::vector<std::string>& args)
{
    std::string output;
    const int status = RunQpdf(args, &output);
    return status == 0 || status == 3 ? output : std::string();
}

// Where one view of document is cached: keyed by its name and size.
fs::path CachePath(const std::string& document, const std::string& view)
{
    std::error_code error;
    const uintmax_t size = fs::file_size(document, error);
    if (error)
        return {};
    const fs::path folder = fs::path(CorpusFolder()).parent_path() / "qpdf";
    fs::create_directories(folder, error);
    // The size in the name gives a document that grew or shrank a new cache file: a 1200-byte
    // a.pdf under the view xref becomes a.pdf-1200.xref.
    return folder / (fs::path(document).filename().string() + "-" + std::to_string(size) + "." + view);
}

// The cache file for one view of document, made once: written to a
// temporary file that is renamed into place, so tests running side by side
// never see half a file. make writes the temporary file; false when it
// fails.
template <typename Make>
std::string Cached(const std::string& document, const std::string& view, Make make)
{
    const fs::path cached = CachePath(document, view);
    if (cached.empty())
        return {};
    std::error_code error;
    // An empty file does not count as made and is built again.
    if (fs::is_regular_file(cached, error) && fs::file_size(cached, error) > 0)
        return cached.string();
    // The process id keeps two processes from writing the same temporary file, and staying in the
    // cache folder keeps the rename within one file system.
    const fs::path temporary = cached.string() + ".tmp" + std::to_string(getpid());
    if (!make(temporary.string()))
        return {};
    fs::rename(temporary, cached, error);
    return error ? std::string() : cached.string();
}

std::string CachedOutput(const std::string& document, const std::string& view, std::vector<std::string> args)
{
    return Cached(document, view, [&](const std::string& temporary) {
        args.push_back(document);
        const std::string output = QpdfOutput(args);
        // Empty output means there is nothing to keep; returning false here stops Cached before
        // the rename.
        if (output.empty())
            return false;
        std::ofstream out(temporary, std::ios::binary);
        out.write(output.data(), std::streamsize(output.size()));
        return bool(out);
    });
}

std::vector<QpdfXrefEntry> ParseXref(std::istream& in)
{
    std::vector<QpdfXrefEntry> entries;
    std::string line;
    // "12/0: uncompressed; offset = 3456"
    while (std::getline(in, line)) {
        QpdfXrefEntry entry{};
        long long offset = 0;
        // Only lines that yield all three numbers are kept: the sample gives number 12, generation
        // 0 and offset 3456. Lines of another form are skipped.
        if (std::sscanf(line.c_str(), "%d/%d: uncompressed; offset = %lld", &entry.number, &entry.generation,
                        &offset) == 3) {
            entry.offset = offset;
            entries.push_back(entry);
        }
    }
    return entries;
}

} // namespace

std::vector<QpdfXrefEntry> QpdfUncompressedObjects(const std::string& document)
{
    // With an empty path the stream fails to open, so ParseXref reads no line and returns an empty
    // list.
    std::ifstream in(CachedOutput(document, "xref", {"--show-xref"}));
    return ParseXref(in);
}

std::vector<QpdfXrefEntry> QpdfUncompressedObjectsNow(const std::string& path)
{
    std::istringstream in(QpdfOutput({"--show-xref", path}));
    return ParseXref(in);
}

std::string QpdfJsonPath(const std::string& document)
{
    return CachedOutput(document, "json",
                        {"--json=2", "--json-key=qpdf", "--json-stream-data=inline", "--decode-level=generalized"});
}

std::string QpdfJsonPath(const std::string& document, const std::string& password)
{
    return CachedOutput(document, "json-" + password,
                        {"--password=" + password, "--json=2", "--json-key=qpdf", "--json-stream-data=inline",
                         "--decode-level=generalized"});
}

std::string QpdfCachedCopy(const std::string& document, const std::string& label, const std::vector<std::string>& args)
{
    // qpdf writes the temporary file itself, named as its last argument. The cache key holds label
    // but not args, so each different set of options needs its own label.
    return Cached(document, label + ".pdf", [&](const std::string& temporary) {
        std::vector<std::string> all = args;
        all.push_back(document);
        all.push_back(temporary);
        const int status = RunQpdf(all);
        return status == 0 || status == 3;
    });
}

std::vector<int> QpdfPageObjects(const std::string& document)
{
    std::istringstream in(QpdfOutput({"--show-pages", document}));
    std::vector<int> pages;
    std::string line;
    // "page 1: 3 0 R"
    while (std::getline(in, line)) {
        int page = 0, number = 0, generation = 0;
        // Only the object number is kept, 3 in the sample; page and generation are parsed just to
        // check the form of the line.
        if (std::sscanf(line.c_str(), "page %d: %d %d R", &page, &number, &generation) == 3)
            pages.push_back(number);
    }
    return pages;
}
