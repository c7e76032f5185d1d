/*
 * Runs qpdf on a document and hands back either the path of a saved view or the object offsets
 * parsed from its cross-reference listing. The functions that take a corpus document go through
 * CachedOutput, which runs qpdf once and then reuses the saved file. QpdfUncompressedObjectsNow
 * skips that cache and runs qpdf on every call. Failures come back as an empty string or an empty
 * list.
 */
#include "support/QpdfView.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "support/Corpus.h"
#include "support/QpdfFixture.h"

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

// The cache file for one view of document, made once: written to a
// temporary file that is renamed into place, so tests running side by side
// never see half a file.
std::string CachedOutput(const std::string& document, const std::string& view, std::vector<std::string> args,
                         const std::vector<std::string>& after = {})
{
    std::error_code error;
    const uintmax_t size = fs::file_size(document, error);
    if (error)
        return {};
    const fs::path folder = fs::path(CorpusFolder()).parent_path() / "qpdf";
    fs::create_directories(folder, error);
    // The size keeps a document that grew or shrank from reusing an older view: a 1200-byte a.pdf
    // gives a.pdf-1200.xref for the view xref.
    const fs::path cached = folder / (fs::path(document).filename().string() + "-" + std::to_string(size) + "." + view);
    // An empty cache file counts as absent and is made again.
    if (fs::is_regular_file(cached, error) && fs::file_size(cached, error) > 0)
        return cached.string();
    args.push_back(document);
    // qpdf takes the output name after the input, so arguments such as "-" (standard output) must
    // follow the document.
    args.insert(args.end(), after.begin(), after.end());
    const std::string output = QpdfOutput(args);
    if (output.empty())
        return {};
    const fs::path temporary = cached.string() + ".tmp" + std::to_string(getpid());
    {
        // The enclosing block closes the stream, and so flushes it, before the rename.
        std::ofstream out(temporary, std::ios::binary);
        out.write(output.data(), std::streamsize(output.size()));
        if (!out)
            return {};
    }
    fs::rename(temporary, cached, error);
    return error ? std::string() : cached.string();
}

std::vector<QpdfXrefEntry> ParseXref(std::istream& in)
{
    std::vector<QpdfXrefEntry> entries;
    std::string line;
    // "12/0: uncompressed; offset = 3456"
    while (std::getline(in, line)) {
        QpdfXrefEntry entry{};
        long long offset = 0;
        // Lines that do not yield all three values, such as those for compressed objects, are
        // skipped.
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
    // When no view could be made the path is empty, the stream does not open, and the list comes
    // out empty.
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

std::string QpdfFlatDocumentPath(const std::string& document)
{
    return CachedOutput(document, "flat.pdf", {"--object-streams=disable", "--stream-data=preserve"}, {"-"});
}
