// Seeds of kit_pdf_book: small text books of the kit's tests, with an
// outline, crop boxes, a rotated page, and a copy qpdf encrypts with the
// user password "user".
#include "fuzz/seeds/SeedFolder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "support/kit/KitPdfBooks.h"
#include "support/pdf/QpdfFixture.h"

// Builds small PDF books from page content strings and adds them as seeds, one of them also in
// encrypted form. The encryption needs files, so the book is written to a temporary folder, passed
// through qpdf and read back, and the folder is then removed. If qpdf does not return 0, that seed
// is left out and the others remain.
void KitPdfBookSeeds(SeedFolder& seeds)
{
    PdfTestPage text("BT /F1 10 Tf 10 80 Td (Hello world, again) Tj 0 -14 Td [(ab) -400 (cd)] TJ ET");
    PdfTestPage cropped("BT /F1 12 Tf 20 300 Td (cat and cat) Tj ET");
    cropped.mediaBox = "0 0 300 400";
    cropped.entries = "/CropBox[10 20 210 320]";
    PdfTestPage turned("BT /F1 10 Tf 10 50 Td (turned page) Tj ET");
    turned.entries = "/Rotate 90";
    // Outline entries count pages from 1, so "None" with 0 leads to no page.
    const std::string book = KitPdfBook({text, cropped, turned},
                                        {{"One", 1, {{"One.a", 2, {}}}}, {"Three", 3, {}}, {"None", 0, {}}},
                                        "/Title(Seed)/Author(Kit)");
    seeds.Add("text-outline", Text(book));
    PdfTestPage empty;
    empty.mediaBox = "0 0 0 0";
    seeds.Add("empty-page", Text(KitPdfBook({empty, text})));

    // The process number keeps runs at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("orvia-kit-pdf-seeds-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string in = (folder / "plain.pdf").string();
    const std::string out = (folder / "locked.pdf").string();
    // The unnamed stream closes at the end of this statement, so the file is complete before qpdf
    // reads it.
    std::ofstream(in, std::ios::binary) << book;
    if (RunQpdf({"--encrypt", "user", "owner", "128", "--use-aes=y", "--", in, out}) == 0) {
        std::ifstream file(out, std::ios::binary);
        seeds.Add("encrypted", Text(std::string(std::istreambuf_iterator<char>(file), {})));
    }
    std::filesystem::remove_all(folder);
}
