// Generated VELM pages with a PDF twin: every page is written once as the
// parts of a VELM book (through the book builder) and drawn once through
// Cairo's PDF surface with the same geometry, colours, images and glyphs, so
// a rendering of the book can be held against a rendering of the PDF.
// Coordinates are millimetres on both sides (the book's DefaultUnit is 1).
// Used by the page benchmarks, the page check and the sample book.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tools/gen/books/VelmBook.h"

class CVelmTwinPages {
public:
    // pdfPath empty: the VELM side only.
    CVelmTwinPages(const std::string& pdfPath, double width, double height);
    ~CVelmTwinPages();
    CVelmTwinPages(const CVelmTwinPages&) = delete;
    CVelmTwinPages& operator=(const CVelmTwinPages&) = delete;

    // The PDF side; null when it is not written.
    cairo_t* Cairo() const { return m_cr; }
    double Width() const { return m_width; }
    double Height() const { return m_height; }
    int NewID() { return m_nextID++; }

    void BeginPage();
    void EndPage();
    // The current page names these template IDs ("3 4").
    void UseTemplates(const std::string& ids) { m_pageTemplates = ids; }
    // What is placed between BeginTemplate and EndTemplate becomes a
    // template page of the book, on the VELM side only (Cairo() is null
    // meanwhile): its ID. The caller draws its twin on each PDF page.
    void BeginTemplate();
    int EndTemplate(bool foreground);

    // Resource elements of the current page by cluster ("Paths", "Shadings"
    // and so on); the clusters are written in the order the format wants.
    std::string& Res(const std::string& cluster);
    // A DrawParam of the current page: its ID. Empty colours are left out;
    // dash lengths in pairs.
    // Join and cap are the file's codes (1 round, 2 bevel or square); round
    // sets both to 1.
    int AddDrawParam(const std::string& fill, const std::string& stroke, double width = 0, bool round = false,
                     const std::vector<double>& dash = {}, int join = 0, int cap = 0);
    // A page object of the current page's one block.
    void Place(int unit, int drawParam = 0, double x = 0, double y = 0, int clipPath = 0);
    // A page object's XML without adding it (cell and table contents).
    std::string PlacementXml(int unit, int drawParam = 0, double x = 0, double y = 0, int clipPath = 0);
    // A page object clipped to the union of the path units' outlines (one
    // clip list of several areas).
    void PlaceClipped(int unit, int drawParam, const std::vector<int>& areaPaths);
    // A binary part of the current page beside its resource part: the path
    // its resource elements name (<name>, under the part's "Res" base folder).
    std::string AddPageFile(const std::string& name, std::vector<uint8_t> data);

    VelmBookContent& Content() { return m_content; }
    // Ends the PDF and writes the book: 0, or the book builder's code (1
    // when the PDF failed).
    int Finish(const std::string& velmPath, VelmBookDoc doc = VelmBookDoc());

private:
    void FinishPdf();
    // The current page's objects and resource clusters as a page.
    VelmBookPage TakePage();

    double m_width;
    double m_height;
    cairo_surface_t* m_surface = nullptr;
    cairo_t* m_cr = nullptr;
    bool m_pdfFailed = false;
    int m_nextID = 1;
    VelmBookContent m_content;
    cairo_t* m_heldCr = nullptr;
    std::string m_pageTemplates;
    std::string m_objects;
    std::vector<std::pair<std::string, std::string>> m_clusters;
};

// Numbers as the generated XML writes them: three decimals at most.
std::string VelmNumber(double value);
// "R r g b" of a 0xRRGGBB colour; the Cairo source of the same colour.
std::string VelmColor(uint32_t rgb);
void VelmSetCairoColor(cairo_t* cr, uint32_t rgb);

// A page of vector art: paths of lines, curves, arcs and dashes, an
// even-odd star, axial and radial gradients in clips, and by variant (0 to
// 3) a mirrored pattern, a table, a PNG or a JPEG picture.
void AddVelmVectorPage(CVelmTwinPages& pages, std::mt19937& random, int variant);

// A page with one masked composite unit: a square of kVelmCompositeSize
// units at (kVelmCompositeX, kVelmCompositeY), red on its left half and
// blue on its right, under an 8-bit alpha array of kVelmCompositeCells
// squared cells whose cell k (row by row) covers k * 17 / 255.
constexpr double kVelmCompositeSize = 100;
constexpr double kVelmCompositeX = 24;
constexpr double kVelmCompositeY = 40;
constexpr int kVelmCompositeCells = 4;
void AddVelmCompositePage(CVelmTwinPages& pages);

// Writes the vector book and its PDF twin: 0 or the builder's code.
int WriteVelmVectorBook(const std::string& velmPath, const std::string& pdfPath, int pageCount, uint32_t seed);

// A page of shapes over the book's background template: stars, rounded
// boxes, circles and zigzags, dashed or not, with every join and cap; a
// fifth of them translucent, some clipped to the union of a box and a disc.
// The template's twin is drawn first on the PDF side.
void AddVelmShapePage(CVelmTwinPages& pages, std::mt19937& random, int templateId);

// The shape pages' background template added to the book: its ID.
int AddVelmShapeTemplate(CVelmTwinPages& pages);

// Writes the shape book (one background template, then the pages) and its
// PDF twin: 0 or the builder's code.
int WriteVelmShapeBook(const std::string& velmPath, const std::string& pdfPath, int pageCount, uint32_t seed);

// Runs of text on twin pages: DejaVu Sans and WenQuanYi Zen Hei, subset to
// the characters the texts use and embedded as one font cluster of the
// public resources; the PDF side shows the same glyphs of the system fonts
// at the same positions. Words are runs of their own with their x, some
// with Kerning or glyph transforms (the fi ligature, an advance
// adjustment); Chinese lines are runs at a character distance of one em.
class CVelmTwinText {
public:
    explicit CVelmTwinText(CVelmTwinPages& pages);
    ~CVelmTwinText();
    CVelmTwinText(const CVelmTwinText&) = delete;
    CVelmTwinText& operator=(const CVelmTwinText&) = delete;

    // 0, or 1 when a font is missing or could not be subset.
    int Embed(const std::vector<std::wstring>& texts);
    // Lays out paragraphs (Chinese when the flag is set) from the top of the
    // page at sizes of 9 to 14 points; a paragraph that does not fit is cut.
    // Call between BeginPage and EndPage.
    void AddParagraphs(std::mt19937& random, const std::vector<std::pair<bool, std::wstring>>& paragraphs,
                       double top = 14);
    // True when a glyph transform named a glyph the embedded subset lacks
    // (it would have been written as glyph 0, the character's own glyph).
    bool NamedGlyphOutsideSubset() const { return m_outsideSubset; }
    // Whether words get the twin pages' variety of kerning and glyph
    // adjustments (they do unless told); without it every glyph stands at
    // its font's advance, as a book written for reading is set.
    void SetVaried(bool varied) { m_varied = varied; }
    // A word always set at its font's advances, varied or not: the word the
    // search benchmarks look for. Kerned apart, a PDF reader that finds words
    // by the gaps between glyphs reads it as two and the sides' hits differ.
    void SetPlainWord(const std::wstring& word) { m_plainWord = word; }
    // The resource ID of the embedded English (DejaVu Sans) or Chinese font
    // for units written by hand; 0 before Embed.
    int FontId(bool chinese) const;

private:
    struct Font;
    void AddLine(std::mt19937& random, Font& font, const std::vector<std::wstring>& words, double x, double y,
                 double size, bool chinese, uint32_t color);
    CVelmTwinPages& m_pages;
    std::vector<std::unique_ptr<Font>> m_fonts;
    void* m_library = nullptr;
    bool m_outsideSubset = false;
    bool m_varied = true;
    std::wstring m_plainWord;
};

// Texts of our own for the text pages and the sample book.
const std::wstring& VelmEnglishText();
const std::wstring& VelmChineseText();

// The page size and density of a generated text book; a planted word, when
// given, stands as the fifth word of the first English paragraph of every
// page (planted once a page).
struct VelmTextBookShape {
    double width = 148;
    double height = 210;
    int paragraphs = 6;
    std::wstring planted;
};

// Writes the text book and its PDF twin: 0, 1 without the fonts, 2 when a
// glyph transform named a glyph outside the embedded subset, or the
// builder's code.
int WriteVelmTextBook(const std::string& velmPath, const std::string& pdfPath, int pageCount, uint32_t seed,
                      const VelmTextBookShape& shape = VelmTextBookShape());

// Writes a book of text, vector and shape pages in turn (148 x 210) and
// its PDF twin, the planted word (when given) once on every text page: 0,
// 1 without the fonts, 2 as WriteVelmTextBook, or the builder's code.
int WriteVelmMixedBook(const std::string& velmPath, const std::string& pdfPath, int pageCount, uint32_t seed,
                       const std::wstring& planted = std::wstring());

// Writes the application's help book: a few pages of our own text on
// getting books into the library and reading them, English in DejaVu Sans
// embedded, set at the font's advances. 0, or the builder's code.
int WriteVelmHelpBook(const std::string& velmPath);

// The generated books of the page benchmarks and the page check.
constexpr int kVelmVectorPages = 20;
constexpr uint32_t kVelmVectorSeed = 50;
constexpr int kVelmShapePages = 20;
constexpr uint32_t kVelmShapeSeed = 48;
constexpr int kVelmTextPages = 50;
constexpr uint32_t kVelmTextSeed = 53;
// The book of the page text benchmarks and the text agreement check: 200
// pages of 240 x 340 mm filled with paragraphs, about 2,500 characters each,
// with a planted word.
constexpr int kVelmTextBookPages = 200;
VelmTextBookShape VelmDenseTextShape();
