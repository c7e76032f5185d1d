// Writes the sample EPUB of `make run`: the bundled sample story as a book of
// two chapters (one per story, a paragraph a line of the text file), our own
// style sheet with a bordered title and a shaded note, and a picture drawn
// here with Cairo, zipped by the EPUB book builder of gen/books.
//
// Usage: orvia_sample_epub STORY.txt OUT.epub
#include <cairo.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/gen/books/EpubBookBuilder.h"

namespace {

std::string Escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// A lighthouse against a dusk sky, 240 x 160 px.
std::string Picture()
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 240, 160);
    cairo_t* cr = cairo_create(surface);
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, 160);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.16, 0.22, 0.45);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.95, 0.70, 0.45);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);
    cairo_set_source_rgb(cr, 0.15, 0.30, 0.40);
    cairo_rectangle(cr, 0, 120, 240, 40);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.95, 0.95, 0.92);
    cairo_move_to(cr, 150, 120);
    cairo_line_to(cr, 160, 50);
    cairo_line_to(cr, 176, 50);
    cairo_line_to(cr, 186, 120);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1.0, 0.9, 0.4);
    cairo_arc(cr, 168, 44, 7, 0, 6.2832);
    cairo_fill(cr);
    cairo_destroy(cr);
    std::string png;
    cairo_surface_write_to_png_stream(surface, Append, &png);
    cairo_surface_destroy(surface);
    return png;
}

std::string Chapter(const std::string& title, const std::vector<std::string>& paragraphs, bool picture)
{
    std::string body = "<h1>" + Escaped(title) + "</h1>";
    if (picture)
        body += "<p class=\"picture\"><img src=\"../images/point.png\" alt=\"The Point at dusk\"/></p>";
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        body += i == 1 ? "<p class=\"note\">" : "<p>";
        body += Escaped(paragraphs[i]) + "</p>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>" +
           Escaped(title) + "</title><link rel=\"stylesheet\" type=\"text/css\" href=\"../style.css\"/></head><body>" +
           body + "</body></html>\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: orvia_sample_epub STORY.txt OUT.epub\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }
    // Stories: a title line (short, without a full stop), then paragraphs,
    // each on a line; blank lines between.
    std::vector<std::pair<std::string, std::vector<std::string>>> stories;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        const bool stop = line.back() == '.' || line.find("\xE3\x80\x82") != std::string::npos;
        if (stories.empty() || (line.size() < 60 && !stop))
            stories.push_back({line, {}});
        else
            stories.back().second.push_back(line);
    }
    CEpubBookBuilder book = CEpubBookBuilder::SmallBook();
    book.Set("OEBPS/style.css", "body { margin: 1em }\n"
                                "h1 { border-bottom: 3px double #335577; color: #223355; padding-bottom: 0.2em }\n"
                                "p { text-indent: 1.5em; margin: 0 0 0.4em 0 }\n"
                                "p.note { background-color: #eef2f8; border: 1px solid #99aabb; padding: 0.4em }\n"
                                "p.picture { text-align: center; text-indent: 0 }\n");
    book.Set("OEBPS/images/point.png", Picture(), false);
    for (size_t i = 0; i < 3; ++i) {
        const auto& story = stories.size() > i ? stories[i] : stories.back();
        book.Set("OEBPS/text/ch" + std::to_string(i + 1) + ".xhtml", Chapter(story.first, story.second, i == 0));
    }
    if (!book.WriteTo(argv[2])) {
        std::cerr << "orvia_sample_epub: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
