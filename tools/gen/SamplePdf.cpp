// Writes the sample PDF that `make run` draws: two A5 pages made with
// Cairo's PDF surface from the bundled sample story (a title, wrapped
// paragraphs), a few shapes (filled, stroked, dashed, curved, translucent)
// and a generated image.
//   orvia_sample_pdf SAMPLE.txt OUT.pdf
#include <cairo-pdf.h>
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One unit of the PDF surface is a point. The text column is 420 - 2 * 48 = 324 wide.
constexpr double kPageWidth = 420; // A5 in points
constexpr double kPageHeight = 595;
constexpr double kMargin = 48;
constexpr double kFontSize = 11;
constexpr double kLineHeight = 15;

// Each non-empty line becomes a paragraph, the first serving as the title. A file that can't be
// opened gives an empty list, which both pages accept.
std::vector<std::string> Paragraphs(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> paragraphs;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty())
            paragraphs.push_back(line);
    return paragraphs;
}

// Draws the words of text from y down, wrapped at the width; the y after it.
double Paragraph(cairo_t* cr, const std::string& text, double x, double y, double width, int maxLines)
{
    // Splitting on whitespace turns each run of spaces into the single one put back between words.
    std::istringstream words(text);
    std::string word;
    std::string line;
    int lines = 0;
    // Works on the enclosing y, line and lines by reference. y is the baseline of the line about
    // to be drawn, not its top.
    auto flush = [&] {
        cairo_move_to(cr, x, y);
        cairo_show_text(cr, line.c_str());
        y += kLineHeight;
        ++lines;
        line.clear();
    };
    while (words >> word && lines < maxLines) {
        const std::string longer = line.empty() ? word : line + " " + word;
        cairo_text_extents_t extents;
        cairo_text_extents(cr, longer.c_str(), &extents);
        // A word wider than the column still gets a line of its own and runs over the edge; the
        // empty check keeps a blank line from being drawn before it.
        if (extents.x_advance > width && !line.empty()) {
            flush();
            line = word;
        } else {
            line = longer;
        }
    }
    // When the loop stopped at maxLines, line still holds words that have no room, and they are
    // dropped.
    if (!line.empty() && lines < maxLines)
        flush();
    // Half a line of space parts the paragraphs: two lines from y = 100 return 137.5.
    return y + kLineHeight / 2;
}

// A 64 x 48 picture: a sky-to-sea gradient with a sun.
cairo_surface_t* Picture()
{
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 64, 48);
    // Cairo wants a flush before the pixels are touched directly, and the mark_dirty after it.
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < 48; ++y) {
        // The stride is in bytes and may exceed 64 * 4, so the row is found from it before the
        // cast.
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < 64; ++x) {
            const bool sea = y > 30;
            const double dx = x - 44, dy = y - 16;
            // A disc of radius 7 about (44, 16); it ends above row 31, where the sea starts.
            const bool sun = dx * dx + dy * dy < 49;
            // Sky rows stop at 30, so red peaks at 210 and green at 220. Each channel must stay
            // within 255 or it would spill into its neighbour in the shifts below.
            const uint32_t r = sun ? 250 : sea ? 20 : static_cast<uint32_t>(120 + y * 3);
            const uint32_t g = sun ? 200 : sea ? static_cast<uint32_t>(60 + x) : static_cast<uint32_t>(160 + y * 2);
            const uint32_t b = sun ? 40 : sea ? 140 : 230;
            row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(image);
    // The caller owns the surface and must destroy it.
    return image;
}

void FirstPage(cairo_t* cr, const std::vector<std::string>& paragraphs)
{
    cairo_select_font_face(cr, "DejaVu Serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 20);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.3);
    cairo_move_to(cr, kMargin, kMargin + 14);
    cairo_show_text(cr, paragraphs.empty() ? "Sample" : paragraphs[0].c_str());
    // A rule under the title and a translucent band.
    cairo_set_line_width(cr, 2);
    cairo_move_to(cr, kMargin, kMargin + 24);
    cairo_line_to(cr, kPageWidth - kMargin, kMargin + 24);
    cairo_stroke(cr);
    cairo_set_source_rgba(cr, 0.9, 0.6, 0.1, 0.4);
    cairo_rectangle(cr, kMargin, kMargin + 30, kPageWidth - 2 * kMargin, 8);
    cairo_fill(cr);

    cairo_surface_t* picture = Picture();
    // The save and restore keep the doubled scale away from the text. At 2x the picture is 128 x
    // 96, flush with the right margin, and ends at y = 192, above the first text baseline at 208.
    cairo_save(cr);
    cairo_translate(cr, kPageWidth - kMargin - 128, kMargin + 48);
    cairo_scale(cr, 2, 2);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(picture);

    cairo_select_font_face(cr, "DejaVu Serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, kFontSize);
    cairo_set_source_rgb(cr, 0, 0, 0);
    double y = kMargin + 160;
    // A paragraph starts only while y is below 595 - 48 - 60 = 487, so it has room for at least 4
    // lines. At y = 208 the limit is 339 / 15, cut to 22 lines; longer text is cut off.
    for (size_t i = 1; i < paragraphs.size() && y < kPageHeight - kMargin - 4 * kLineHeight; ++i)
        y = Paragraph(cr, paragraphs[i], kMargin, y, kPageWidth - 2 * kMargin,
                      static_cast<int>((kPageHeight - kMargin - y) / kLineHeight));
}

void SecondPage(cairo_t* cr, const std::vector<std::string>& paragraphs)
{
    // A lighthouse of shapes: a striped tower, a lamp with its beam, waves.
    cairo_set_source_rgb(cr, 0.95, 0.95, 0.9);
    cairo_move_to(cr, 170, 420);
    cairo_line_to(cr, 250, 420);
    cairo_line_to(cr, 232, 230);
    cairo_line_to(cr, 188, 230);
    cairo_close_path(cr);
    // The path is kept so that the outline below can stroke it.
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    // Red bands, clipped to the tower.
    cairo_save(cr);
    // The stroke used up the tower's path, so it is built again for the clip.
    cairo_move_to(cr, 170, 420);
    cairo_line_to(cr, 250, 420);
    cairo_line_to(cr, 232, 230);
    cairo_line_to(cr, 188, 230);
    cairo_close_path(cr);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0.8, 0.1, 0.1);
    // Bands at 260, 320 and 380, wider than the tower at its base; the clip trims them to its
    // slanted sides.
    for (double y = 260; y < 420; y += 60)
        cairo_rectangle(cr, 160, y, 100, 20);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_new_path(cr);
    cairo_set_source_rgb(cr, 1.0, 0.8, 0.1);
    // An arc is joined by a line to the current point if there is one, so the path has to be empty
    // here.
    cairo_arc(cr, 210, 212, 16, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 1.0, 0.85, 0.2, 0.35);
    cairo_move_to(cr, 210, 212);
    cairo_line_to(cr, kPageWidth - 20, 150);
    cairo_line_to(cr, kPageWidth - 20, 270);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.1, 0.3, 0.7);
    cairo_set_line_width(cr, 3);
    const double dashes[] = {12, 6};
    for (int wave = 0; wave < 3; ++wave) {
        const double y = 445 + wave * 18;
        // A dash count of 0 means a solid line; only the third wave is dashed.
        cairo_set_dash(cr, dashes, wave == 2 ? 2 : 0, 0);
        cairo_move_to(cr, kMargin, y);
        // Nine curves, each 40 wide and starting where the last ended. The final one starts at x =
        // 368 and ends at 408, past the margin but still on the page.
        for (double x = kMargin; x < kPageWidth - kMargin; x += 40)
            cairo_curve_to(cr, x + 10, y - 10, x + 30, y + 10, x + 40, y);
        cairo_stroke(cr);
    }
    cairo_set_dash(cr, nullptr, 0, 0);

    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_ITALIC, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, kFontSize);
    cairo_set_source_rgb(cr, 0, 0, 0);
    // At most 10 lines from y = 58 put the last baseline at 193, above the lamp.
    if (paragraphs.size() > 4)
        Paragraph(cr, paragraphs[4], kMargin, kMargin + 10, kPageWidth - 2 * kMargin, 10);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: orvia_sample_pdf SAMPLE.txt OUT.pdf\n");
        return 2;
    }
    const std::vector<std::string> paragraphs = Paragraphs(argv[1]);
    cairo_surface_t* surface = cairo_pdf_surface_create(argv[2], kPageWidth, kPageHeight);
    cairo_t* cr = cairo_create(surface);
    FirstPage(cr, paragraphs);
    cairo_show_page(cr);
    SecondPage(cr, paragraphs);
    cairo_show_page(cr);
    cairo_destroy(cr);
    // Finishing writes out the rest of the PDF, so the status is read after it, and before the
    // surface is destroyed. A file that could not be opened shows up here too.
    cairo_surface_finish(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "orvia_sample_pdf: %s\n", cairo_status_to_string(status));
        return 1;
    }
    return 0;
}
