// The reference side of the SubsetCjk pair as a whole process, called as
// orvia_subset_probe is: hb_subset_probe <font> <UTF-8 text file> <output
// font>. HarfBuzz's subsetter (libharfbuzz-subset0) cuts the first face of
// the font to the text's characters and writes the tables our subsetter
// writes, no others: OS/2, glyf, head, hhea, hmtx, loca, maxp, name (every
// Windows name, as ours keeps them), post (no glyph names, as ours), and
// the hinting tables cvt, fpgm and prep.
#include <hb-subset.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr hb_tag_t kKept[] = {HB_TAG('O', 'S', '/', '2'), HB_TAG('g', 'l', 'y', 'f'), HB_TAG('h', 'e', 'a', 'd'),
                              HB_TAG('h', 'h', 'e', 'a'), HB_TAG('h', 'm', 't', 'x'), HB_TAG('l', 'o', 'c', 'a'),
                              HB_TAG('m', 'a', 'x', 'p'), HB_TAG('n', 'a', 'm', 'e'), HB_TAG('p', 'o', 's', 't'),
                              HB_TAG('c', 'v', 't', ' '), HB_TAG('f', 'p', 'g', 'm'), HB_TAG('p', 'r', 'e', 'p')};

bool Kept(hb_tag_t tag)
{
    for (hb_tag_t kept : kKept)
        if (kept == tag)
            return true;
    return false;
}

// The code points of UTF-8 text (malformed bytes are skipped).
void AddText(const std::string& utf8, hb_set_t* unicodes)
{
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const int extra = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
        if (extra < 0 || i + static_cast<size_t>(extra) >= utf8.size()) {
            ++i;
            continue;
        }
        uint32_t c = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]) & 0x3F);
        hb_set_add(unicodes, c);
        i += 1 + static_cast<size_t>(extra);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: hb_subset_probe <font> <text file> <output>\n");
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    const std::string utf8((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(argv[1]);
    if (blob == nullptr)
        return 1;
    hb_face_t* face = hb_face_create(blob, 0);
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (input == nullptr)
        return 1;
    AddText(utf8, hb_subset_input_unicode_set(input));
    hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    hb_set_clear(drop);
    std::vector<hb_tag_t> tags(hb_face_get_table_tags(face, 0, nullptr, nullptr));
    unsigned count = static_cast<unsigned>(tags.size());
    hb_face_get_table_tags(face, 0, &count, tags.data());
    for (unsigned i = 0; i < count; ++i)
        if (!Kept(tags[i]))
            hb_set_add(drop, tags[i]);
    // Every name and language, as ours keeps every Windows name.
    for (hb_subset_sets_t which : {HB_SUBSET_SETS_NAME_ID, HB_SUBSET_SETS_NAME_LANG_ID}) {
        hb_set_t* set = hb_subset_input_set(input, which);
        hb_set_clear(set);
        hb_set_invert(set);
    }
    hb_face_t* subset = hb_subset_or_fail(face, input);
    int status = 1;
    if (subset != nullptr) {
        hb_blob_t* out = hb_face_reference_blob(subset);
        unsigned length = 0;
        const char* data = hb_blob_get_data(out, &length);
        if (std::FILE* file = std::fopen(argv[3], "wb")) {
            status = length > 0 && std::fwrite(data, 1, length, file) == length ? 0 : 1;
            status = std::fclose(file) == 0 ? status : 1;
        }
        hb_blob_destroy(out);
        hb_face_destroy(subset);
    }
    hb_subset_input_destroy(input);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return status;
}
