// Writes the seed corpora of the fuzz targets: small valid inputs made by the
// engine's own encoders and the test builders, each behind the header its
// target reads. Built by name and run from the build folder of the normal
// build:
//   cmake --build . --target orvia_fuzz_seeds
//   fuzz/orvia_fuzz_seeds <repository>/fuzz/corpus [target...]
// Each named target's "seed-*" files are replaced; other files in its corpus
// (reproducers of past crashes) stay.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fuzz/seeds/SeedFolder.h"

namespace fs = std::filesystem;

namespace {

// The key does two jobs: main matches it against the command-line argument and also uses it as the
// folder name below the corpus root, so renaming a key moves that target's seeds to another
// folder. One maker may stand under two keys, as with velm_book and kit_velm_book; each then gets
// its own folder. Lambdas fill in the extra argument where a maker serves several formats.
const std::map<std::string, std::function<void(SeedFolder&)>>& Makers()
{
    // Built on the first call and shared by later ones. main relies on this, because it compares
    // an iterator from one call with end() from another, which is valid only within one map. Keys
    // must differ: of two equal keys in the list the map keeps one entry and reports nothing.
    static const std::map<std::string, std::function<void(SeedFolder&)>> makers = {
        {"ascii85", Ascii85Seeds},
        {"bitmap_transform", BitmapTransformSeeds},
        {"bracket_list", BracketListSeeds},
        {"charset", CharsetSeeds},
        {"color_value", ColorValueSeeds},
        {"number_text", NumberTextSeeds},
        {"part_cipher", PartCipherSeeds},
        {"pdf_security", PdfSecuritySeeds},
        {"pdf_file", PdfFileSeeds},
        {"plist", PlistSeeds},
        {"settings_file", SettingsFileSeeds},
        {"asciihex", AsciiHexSeeds},
        {"dct", DctSeeds},
        {"deflate_stream", DeflateStreamSeeds},
        {"css", CssSeeds},
        {"epub_chapter", EpubChapterSeeds},
        {"epub_package", EpubPackageSeeds},
        {"efc_index", EfcIndexSeeds},
        {"embedded_font", EmbeddedFontSeeds},
        {"fax", FaxSeeds},
        {"flate", FlateSeeds},
        {"flate_predictor", FlatePredictorSeeds},
        {"gsub", GsubSeeds},
        {"hyphen", HyphenSeeds},
        {"ifc_block", IfcBlockSeeds},
        {"image_bmp", [](SeedFolder& s) { ImageSeeds(s, "bmp"); }},
        {"image_gif", [](SeedFolder& s) { ImageSeeds(s, "gif"); }},
        {"image_jpeg", [](SeedFolder& s) { ImageSeeds(s, "jpeg"); }},
        {"image_png", [](SeedFolder& s) { ImageSeeds(s, "png"); }},
        {"image_tiff", [](SeedFolder& s) { ImageSeeds(s, "tiff"); }},
        {"jbig2", Jbig2Seeds},
        {"jpx", JpxSeeds},
        {"language_data", LanguageDataSeeds},
        {"lzw", [](SeedFolder& s) { LzwSeeds(s, false); }},
        {"lzw_predictor", [](SeedFolder& s) { LzwSeeds(s, true); }},
        {"pdf_byte_stream", PdfByteStreamSeeds},
        {"pdf_document", PdfDocumentSeeds},
        {"pdf_navigation", PdfNavigationSeeds},
        {"pdf_render", PdfRenderSeeds},
        {"pdf_filter_chain", PdfFilterChainSeeds},
        {"pdf_annotations", PdfAnnotationSeeds},
        {"pdf_annot_edit", PdfAnnotEditSeeds},
        {"pdf_image", PdfImageSeeds},
        {"pdf_colorspace", PdfColorSpaceSeeds},
        {"pdf_function", PdfFunctionSeeds},
        {"pdf_cmap", PdfCMapSeeds},
        {"pdf_tounicode", PdfToUnicodeSeeds},
        {"pdf_font", PdfFontSeeds},
        {"pdf_text_string", PdfTextStringSeeds},
        {"pdf_lexer", PdfLexerSeeds},
        {"pdf_object", PdfObjectSeeds},
        {"pdf_path", PdfPathSeeds},
        {"pdf_shading", PdfShadingSeeds},
        {"pdf_content", PdfContentSeeds},
        {"runlength", RunLengthSeeds},
        {"subset", SubsetSeeds},
        {"sxc_decode", SxcDecodeSeeds},
        {"sxc_encode", SxcEncodeSeeds},
        {"sxc_schema", SxcSchemaSeeds},
        {"sxc_stream", SxcStreamSeeds},
        {"vpk_package", VpkPackageSeeds},
        {"zip", ZipSeeds},
        {"xml_dom", XmlDomSeeds},
        {"velm_bind", VelmBindSeeds},
        {"velm_part", VelmPartSeeds},
        {"velm_page_draw", VelmPageDrawSeeds},
        {"velm_security", VelmSecuritySeeds},
        {"velm_text_unit", VelmTextUnitSeeds},
        {"velm_font_data", VelmFontDataSeeds},
        {"velm_book", VelmBookSeeds},
        {"kit_velm_book", VelmBookSeeds},
        {"kit_pdf_book", KitPdfBookSeeds},
        {"velm_animation", VelmAnimationSeeds},
        {"velm_reflow_items", VelmReflowItemsSeeds},
        {"txt_render", TxtRenderSeeds},
        {"velm_story", VelmStorySeeds},
        {"zfont_name_table", ZFontNameTableSeeds},
    };
    return makers;
}

} // namespace

int main(int argc, char** argv)
{
    // Only the corpus root is required. A usage error and an unknown target both return 2.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus root> [target...]\n", argv[0]);
        return 2;
    }
    fs::path root(argv[1]);
    std::vector<std::string> names;
    for (int i = 2; i < argc; ++i)
        names.push_back(argv[i]);
    // With no target named, every key is taken, in the map's sorted order and not in the order of
    // the list above.
    if (names.empty())
        for (const auto& [name, maker] : Makers())
            names.push_back(name);

    // Names are looked up one at a time as the work goes on, not checked beforehand. With "zip
    // nosuch css", zip is already rewritten when nosuch returns 2, and css is not touched.
    for (const std::string& name : names) {
        auto it = Makers().find(name);
        if (it == Makers().end()) {
            std::fprintf(stderr, "%s: no seeds for this target\n", name.c_str());
            return 2;
        }
        fs::path folder = root / name;
        // An existing folder is no error here. A real failure throws, since no error_code is
        // passed, and nothing in main catches it.
        fs::create_directories(folder);
        // Clearing has to come before the maker runs; afterwards it would delete the new seeds as
        // well. Without it, seeds that a maker no longer produces would stay in the corpus. The
        // search from position 0 can match only at the start of the name, so "seed-a" is removed
        // and "old-seed-a" is kept.
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().rfind("seed-", 0) == 0)
                fs::remove(entry.path());
        // Made anew for each target, so that the maker writes into this target's folder and the
        // count printed below belongs to it.
        SeedFolder seeds(folder);
        it->second(seeds);
        std::printf("%-20s %d seeds\n", name.c_str(), seeds.Count());
    }
    return 0;
}
