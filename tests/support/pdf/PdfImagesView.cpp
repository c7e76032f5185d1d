/*
 * Runs pdfimages once per document, keeps its list and PNG files in a folder on disk, and parses
 * the list into entries that name those files. Later calls, from this process or another, find the
 * folder and skip the tool. ReadPngRgb then loads one such file for comparing pixels.
 */
#include "support/pdf/PdfImagesView.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <png.h>
#include <unistd.h>

#include "support/common/Corpus.h"
#include "support/pdf/QpdfFixture.h"

namespace fs = std::filesystem;

namespace {

// The folder of the document's view, made once: written into a temporary
// folder that is renamed into place, so tests running side by side never
// see half of it. "" when pdfimages fails.
std::string CachedFolder(const std::string& document)
{
    std::error_code error;
    const uintmax_t size = fs::file_size(document, error);
    if (error)
        return {};
    const fs::path base = fs::path(CorpusFolder()).parent_path() / "pdfimages";
    // With the size in the name, a document replaced by one of another size gets a new view.
    const fs::path folder = base / (fs::path(document).filename().string() + "-" + std::to_string(size));
    if (fs::is_regular_file(folder / "list.txt", error))
        return folder.string();
    // The process id keeps parallel runs apart, and the shared parent folder keeps the rename
    // within one directory.
    const fs::path temporary = folder.string() + ".tmp" + std::to_string(getpid());
    fs::remove_all(temporary, error);
    fs::create_directories(temporary, error);
    std::string list;
    if (error || RunTool("pdfimages", {"-list", document}, &list) != 0 ||
        RunTool("pdfimages", {"-png", document, (temporary / "img").string()}) != 0)
        return {};
    {
        std::ofstream out(temporary / "list.txt", std::ios::binary);
        out << list;
        if (!out)
            return {};
    }
    // Renaming onto a folder that already has files fails, so the first finished view stays.
    fs::rename(temporary, folder, error);
    if (error) {
        // Another run made it first.
        fs::remove_all(temporary, error);
        // The rename can fail for other reasons too, so the folder counts only if its list is
        // there.
        return fs::is_regular_file(folder / "list.txt", error) ? folder.string() : std::string();
    }
    return folder.string();
}

} // namespace

std::vector<PdfImagesEntry> PdfImagesOf(const std::string& document)
{
    std::vector<PdfImagesEntry> entries;
    const std::string folder = CachedFolder(document);
    if (folder.empty())
        return entries;
    std::ifstream in(fs::path(folder) / "list.txt");
    std::string line;
    // page num type width height color comp bpc enc interp object ID ...
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        PdfImagesEntry entry;
        std::string interp, object;
        // The heading and the dashed line below it fail on the first integer and are skipped.
        if (!(fields >> entry.page >> entry.number >> entry.type >> entry.width >> entry.height >> entry.color >>
              entry.components >> entry.bitsPerComponent >> entry.encoding >> interp >> object))
            continue;
        entry.object = object == "[inline]" ? -1 : std::atoi(object.c_str());
        char name[32];
        // Three digits are the minimum: image 7 is img-007.png, image 1000 is img-1000.png.
        std::snprintf(name, sizeof name, "img-%03d.png", entry.number);
        entry.png = (fs::path(folder) / name).string();
        entries.push_back(entry);
    }
    return entries;
}

bool ReadPngRgb(const std::string& path, PngRgb& out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // Set before PNG_IMAGE_SIZE, which depends on the format.
    image.format = PNG_FORMAT_RGB;
    out.width = int(image.width);
    out.height = int(image.height);
    // With no background colour given, libpng blends transparent pixels onto what the buffer
    // holds, so the zeros make them black.
    out.rgb.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}
