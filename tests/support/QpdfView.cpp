#include "support/QpdfView.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

#include "support/Corpus.h"

namespace fs = std::filesystem;

namespace {

// The cache file for one view of document; made by running command with
// its output into a temporary file that is renamed into place, so tests
// running side by side never see half a file.
std::string CachedOutput(const std::string& document, const std::string& view, const std::string& arguments)
{
    std::error_code error;
    const uintmax_t size = fs::file_size(document, error);
    if (error)
        return {};
    const fs::path folder = fs::path(CorpusFolder()).parent_path() / "qpdf";
    fs::create_directories(folder, error);
    const fs::path cached =
        folder / (fs::path(document).filename().string() + "-" + std::to_string(size) + "." + view);
    if (fs::is_regular_file(cached, error) && fs::file_size(cached, error) > 0)
        return cached.string();
    const fs::path temporary = cached.string() + ".tmp" + std::to_string(getpid());
    const std::string command =
        "qpdf " + arguments + " '" + document + "' > '" + temporary.string() + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    // qpdf exits 3 when it warns (a repaired file); its output stands.
    const bool ran = status != -1 && WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 3);
    if (!ran || fs::file_size(temporary, error) == 0) {
        fs::remove(temporary, error);
        return {};
    }
    fs::rename(temporary, cached, error);
    return error ? std::string() : cached.string();
}

} // namespace

namespace {

std::vector<QpdfXrefEntry> ReadXref(const std::string& path)
{
    std::vector<QpdfXrefEntry> entries;
    std::ifstream in(path);
    std::string line;
    // "12/0: uncompressed; offset = 3456"
    while (std::getline(in, line)) {
        QpdfXrefEntry entry{};
        long long offset = 0;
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
    return ReadXref(CachedOutput(document, "xref", "--show-xref"));
}

std::vector<QpdfXrefEntry> QpdfUncompressedObjectsNow(const std::string& path)
{
    const std::string listing = path + ".xref";
    const int status = std::system(("qpdf --show-xref '" + path + "' > '" + listing + "' 2>/dev/null").c_str());
    std::vector<QpdfXrefEntry> entries;
    if (status != -1)
        entries = ReadXref(listing);
    std::remove(listing.c_str());
    return entries;
}

std::string QpdfJsonPath(const std::string& document)
{
    return CachedOutput(document, "json",
                        "--json=2 --json-key=qpdf --json-stream-data=inline --decode-level=generalized");
}
