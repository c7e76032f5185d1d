/*
 * Draws each generated figure twice from the same numbers: as units of a VELM book and, when a PDF
 * path is given, on a Cairo PDF surface measured in millimetres. A page is opened, figures add
 * their units to named resource clusters and their placements to an object list, and closing the
 * page turns both into a book page. Templates pass through the same buffers with the Cairo side
 * switched off. Random values are drawn outside the PDF branches, so the book does not depend on
 * whether a PDF is made. Finishing closes the PDF first and then writes the book.
 */
#include "tools/gen/books/VelmTwinPages.h"

#include <cairo-pdf.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Engine/Render/Image/JPEGImageEncoder.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// A point is 1/72 inch and an inch is 25.4 mm, so a page 148 mm wide becomes about 419.5 points.
constexpr double kPointsPerMm = 72.0 / 25.4;

// The order in which a resource part holds its clusters.
const char* const kClusterOrder[] = {"ColorSpaces", "DrawParams", "Fonts",    "Texts",  "Paths",
                                     "Images",      "Shadings",   "Patterns", "Tables", "CompositeGraphicUnits"};

} // namespace

// Prints three decimals and drops what says nothing: 2.500 becomes "2.5", and 3.000 first "3." and
// then "3". The zeros of 100 survive because trimming stops at the decimal point. A tiny negative
// such as -0.0001 ends as "-0", which is turned into "0".
std::string VelmNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    std::string out = text;
    out.erase(out.find_last_not_of('0') + 1);
    if (out.back() == '.')
        out.pop_back();
    return out == "-0" ? "0" : out;
}

// Takes 0xRRGGBB and ignores the top byte: 0xF4E9D0 gives "R 244 233 208".
std::string VelmColor(uint32_t rgb)
{
    return "R " + std::to_string((rgb >> 16) & 0xFF) + " " + std::to_string((rgb >> 8) & 0xFF) + " " +
           std::to_string(rgb & 0xFF);
}

// Cairo wants channels from 0 to 1, hence the division by 255.
void VelmSetCairoColor(cairo_t* cr, uint32_t rgb)
{
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

CVelmTwinPages::CVelmTwinPages(const std::string& pdfPath, double width, double height)
    : m_width(width), m_height(height)
{
    m_content.width = width;
    m_content.height = height;
    // The shadings below refer to this colour space by the literal ID 1, so this has to stay the
    // first ID taken.
    m_content.publicRes =
        "<ColorSpaces><ColorSpace ID='" + std::to_string(NewID()) + "' Type='RGB' BitsPerComponent='8'/></ColorSpaces>";
    // Without a PDF both Cairo pointers are left as they are, and the drawing code tests the
    // context before using it.
    if (pdfPath.empty())
        return;
    m_surface = cairo_pdf_surface_create(pdfPath.c_str(), width * kPointsPerMm, height * kPointsPerMm);
    m_cr = cairo_create(m_surface);
    // From here on the context's units are millimetres, the same as the numbers written to the
    // book.
    cairo_scale(m_cr, kPointsPerMm, kPointsPerMm);
}

// Covers the case in which Finish was not called; after Finish this does nothing, because the
// context is already gone.
CVelmTwinPages::~CVelmTwinPages() { FinishPdf(); }

void CVelmTwinPages::FinishPdf()
{
    // Makes a second call harmless, which both Finish and the destructor count on.
    if (m_cr == nullptr)
        return;
    cairo_destroy(m_cr);
    m_cr = nullptr;
    // Finishing writes out what is left of the PDF, so an output error may show only now. The
    // status has to be read after this and before the surface is destroyed.
    cairo_surface_finish(m_surface);
    m_pdfFailed = cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(m_surface);
    m_surface = nullptr;
}

// Whatever was added since the last page ended is dropped, so add units only after this call.
void CVelmTwinPages::BeginPage()
{
    m_objects.clear();
    m_clusters.clear();
}

// Empties the buffers into a page with a single layer and a single block. It is shared by pages
// and templates, which differ just in where the result goes.
VelmBookPage CVelmTwinPages::TakePage()
{
    VelmBookPage page;
    page.content = "<Layer><PageBlock ID='" + std::to_string(NewID()) + "'>" + m_objects + "</PageBlock></Layer>";
    // Clusters come out in the fixed order, whatever order the figures asked for them in. A
    // cluster whose name is not in that list is not written, so a new kind of unit needs its name
    // added there.
    for (const char* name : kClusterOrder) {
        for (const auto& [cluster, body] : m_clusters)
            if (cluster == name)
                page.res += "<" + cluster + ">" + body + "</" + cluster + ">";
    }
    m_objects.clear();
    m_clusters.clear();
    return page;
}

void CVelmTwinPages::EndPage()
{
    VelmBookPage page = TakePage();
    // The template list applies to one page and is cleared at once; each page that wants templates
    // has to name them again.
    page.templates = m_pageTemplates;
    m_pageTemplates.clear();
    m_content.pages.push_back(std::move(page));
    // Ends the PDF page and starts the next one, which keeps the PDF's pages in step with the
    // book's.
    if (m_cr != nullptr)
        cairo_show_page(m_cr);
}

// Sets the Cairo context aside, so figures drawn until EndTemplate go to the book alone. Each page
// that uses the template has to paint it on its own PDF page. Calls do not nest, since there is
// one place to hold the context.
void CVelmTwinPages::BeginTemplate()
{
    BeginPage();
    m_heldCr = m_cr;
    m_cr = nullptr;
}

// Returns the ID that pages use to name the template. It also gives the Cairo context back, so
// leaving out this call would leave the following pages blank in the PDF.
int CVelmTwinPages::EndTemplate(bool foreground)
{
    const int id = NewID();
    VelmBookPage page = TakePage();
    VelmBookTemplate tpl;
    tpl.id = id;
    tpl.foreground = foreground;
    tpl.content = std::move(page.content);
    tpl.res = std::move(page.res);
    m_content.templates.push_back(std::move(tpl));
    m_cr = m_heldCr;
    m_heldCr = nullptr;
    return id;
}

// Finds the cluster's text or starts an empty one. The reference points into m_clusters, and
// adding another cluster may move it, so append in the same statement and do not keep it.
std::string& CVelmTwinPages::Res(const std::string& cluster)
{
    for (auto& [name, body] : m_clusters)
        if (name == cluster)
            return body;
    m_clusters.emplace_back(cluster, std::string());
    return m_clusters.back().second;
}

// Writes just what differs from the defaults: an empty colour, a zero width, join 0, cap 0 and an
// empty dash leave no element. A dash of 4 and 2 is written as "[0 [4 2]]".
int CVelmTwinPages::AddDrawParam(const std::string& fill, const std::string& stroke, double width, bool round,
                                 const std::vector<double>& dash, int join, int cap)
{
    // Round wins over both codes passed in.
    if (round)
        join = cap = 1;
    const int id = NewID();
    std::string xml = "<DrawParam ID='" + std::to_string(id) + "'>";
    if (!fill.empty())
        xml += "<FillColor Value='" + fill + "'/>";
    if (!stroke.empty())
        xml += "<StrokeColor Value='" + stroke + "'/>";
    if (width > 0)
        xml += "<Width>" + VelmNumber(width) + "</Width>";
    if (join != 0)
        xml += "<Join>" + std::to_string(join) + "</Join>";
    if (!dash.empty()) {
        xml += "<Dash>[0 [";
        for (size_t i = 0; i < dash.size(); ++i)
            xml += (i > 0 ? " " : "") + VelmNumber(dash[i]);
        xml += "]]</Dash>";
    }
    if (cap != 0)
        xml += "<Cap>" + std::to_string(cap) + "</Cap>";
    Res("DrawParams") += xml + "</DrawParam>";
    return id;
}

// Returns the object's XML without adding it to the page, so that patterns, tables and composite
// units can put it in their own content. The matrix is left out at the origin, and 0 for drawParam
// or clipPath means none.
std::string CVelmTwinPages::PlacementXml(int unit, int drawParam, double x, double y, int clipPath)
{
    std::string xml = "<PageObject ID='" + std::to_string(NewID()) + "' BaseRef='" + std::to_string(unit) + "'";
    if (x != 0 || y != 0)
        xml += " CTM='1 0 0 1 " + VelmNumber(x) + " " + VelmNumber(y) + "'";
    if (drawParam != 0)
        xml += " DrawParam='" + std::to_string(drawParam) + "'";
    // PlaceClipped cuts off this two-character ending to add its own clips, so the form without a
    // clip has to go on ending in "/>".
    if (clipPath == 0)
        return xml + "/>";
    return xml + "><Clips><Area PageObject='" + std::to_string(clipPath) + "'/></Clips></PageObject>";
}

void CVelmTwinPages::Place(int unit, int drawParam, double x, double y, int clipPath)
{
    m_objects += PlacementXml(unit, drawParam, x, y, clipPath);
}

// All the areas go into one Clips element, where they act together as a union. An empty list
// places the object without a clip.
void CVelmTwinPages::PlaceClipped(int unit, int drawParam, const std::vector<int>& areaPaths)
{
    std::string xml = PlacementXml(unit, drawParam);
    if (areaPaths.empty()) {
        m_objects += xml;
        return;
    }
    // Removes "/>" to open the element again; no clip path was passed above, so that ending is
    // certain.
    xml.erase(xml.size() - 2);
    xml += "><Clips>";
    for (const int area : areaPaths)
        xml += "<Area PageObject='" + std::to_string(area) + "'/>";
    m_objects += xml + "</Clips></PageObject>";
}

std::string CVelmTwinPages::AddPageFile(const std::string& name, std::vector<uint8_t> data)
{
    // The number of finished pages is the index of the page being built, so call this between
    // BeginPage and EndPage. On the first page "a.png" is stored as "Pages/Page_0/Res/a.png".
    const std::string page = "Pages/Page_" + std::to_string(m_content.pages.size()) + "/Res/" + name;
    // Widens the name byte by byte, which is right for ASCII names only.
    m_content.files.push_back({std::wstring(page.begin(), page.end()), std::move(data)});
    // The page's resource part names "Res" as its base folder: the files it
    // refers to are named relative to that folder.
    return name;
}

// The PDF is closed first, and if that failed the result is 1 and no book is written. Any content
// already in doc is replaced by the pages collected here.
int CVelmTwinPages::Finish(const std::string& velmPath, VelmBookDoc doc)
{
    FinishPdf();
    if (m_pdfFailed)
        return 1;
    doc.content = m_content;
    VelmBookSpec spec;
    spec.documents[0] = std::move(doc);
    return WriteVelmBook(spec, velmPath);
}

namespace {

// A path kept as operations, written as AbbreviatedData and replayed on
// Cairo, so both sides draw the same figure.
class CTwinPath {
public:
    // Each operation is kept as a letter and its numbers. The current point is tracked beside
    // them, because Arc has to know whether a joining line is needed.
    void Start(double x, double y)
    {
        m_ops.push_back({'S', {x, y}});
        m_x = x;
        m_y = y;
    }
    void Line(double x, double y)
    {
        m_ops.push_back({'L', {x, y}});
        m_x = x;
        m_y = y;
    }
    void Quad(double cx, double cy, double x, double y)
    {
        m_ops.push_back({'Q', {cx, cy, x, y}});
        m_x = x;
        m_y = y;
    }
    void Cubic(double x1, double y1, double x2, double y2, double x, double y)
    {
        m_ops.push_back({'B', {x1, y1, x2, y2, x, y}});
        m_x = x;
        m_y = y;
    }
    // An arc of the ellipse at (cx, cy) with radii rx, ry turned by rotation
    // degrees, from angle a0 over sweep degrees (positive: increasing
    // angles); a line joins the current point to its start.
    void Arc(double cx, double cy, double rx, double ry, double rotation, double a0, double sweep)
    {
        // The two end points are worked out from the centre form, since the book's arc is given by
        // its end point while Cairo's is given by centre and angles.
        double sx, sy, ex, ey;
        PointOn(cx, cy, rx, ry, rotation, a0, sx, sy);
        PointOn(cx, cy, rx, ry, rotation, a0 + sweep, ex, ey);
        // A gap of up to 0.001 counts as touching. This keeps rounding in the cosines from adding
        // tiny lines between an edge and its arc.
        if (std::hypot(sx - m_x, sy - m_y) > 1e-3)
            Line(sx, sy);
        // The first flag says whether the arc is longer than a half turn, the second which way it
        // runs. A full turn would end where it began and leave the end-point form without a
        // direction, so circles are made of two half turns.
        m_ops.push_back({'A', {rx, ry, rotation, std::fabs(sweep) > 180 ? 1.0 : 0.0, sweep > 0 ? 1.0 : 0.0, ex, ey}});
        // The entries match the 'A' operations one for one and in order; Replay depends on that to
        // find each arc's centre.
        m_arcs.push_back({cx, cy, rx, ry, rotation, a0, sweep});
        m_x = ex;
        m_y = ey;
    }
    // The tracked point is not moved back to the figure's start, so begin whatever follows with
    // Start or Rect.
    void Close() { m_ops.push_back({'C', {}}); }
    void Rect(double x, double y, double w, double h)
    {
        m_ops.push_back({'R', {x, y, w, h}});
        m_x = x;
        m_y = y;
    }

    // Start(0, 18) followed by Line(100, 18) gives "S 0 18 L 100 18". Numbers are rounded to three
    // decimals here while Cairo gets them in full, so the two sides can differ by up to 0.0005 mm.
    std::string Abbreviated() const
    {
        std::string out;
        for (const Op& op : m_ops) {
            out += (out.empty() ? "" : " ") + std::string(1, op.letter);
            for (double v : op.values)
                out += " " + VelmNumber(v);
        }
        return out;
    }

    // fresh: the figure starts a new Cairo path, else it joins the current one.
    void Replay(cairo_t* cr, bool fresh = true) const
    {
        if (cr == nullptr)
            return;
        if (fresh)
            cairo_new_path(cr);
        // Counts the arcs met so far, and x and y follow the current point, which the quadratic
        // case needs.
        size_t arc = 0;
        double x = 0, y = 0;
        for (const Op& op : m_ops) {
            const std::vector<double>& v = op.values;
            switch (op.letter) {
            case 'S':
                cairo_move_to(cr, v[0], v[1]);
                break;
            case 'L':
                cairo_line_to(cr, v[0], v[1]);
                break;
            case 'Q':
                // Cairo has no quadratic curve, so it is raised to the equal cubic: each control
                // point lies two thirds of the way from an end to the quadratic's own. From (0, 0)
                // by (3, 3) to (6, 0), that gives (2, 2) and (4, 2).
                cairo_curve_to(cr, x + 2.0 / 3 * (v[0] - x), y + 2.0 / 3 * (v[1] - y), v[2] + 2.0 / 3 * (v[0] - v[2]),
                               v[3] + 2.0 / 3 * (v[1] - v[3]), v[2], v[3]);
                break;
            case 'B':
                cairo_curve_to(cr, v[0], v[1], v[2], v[3], v[4], v[5]);
                break;
            case 'A': {
                // Draws part of a unit circle under a matrix that shifts, turns and stretches it
                // into the ellipse. The old matrix is put back straight away: the path keeps its
                // points, and a later stroke is not stretched with the ellipse.
                const ArcShape& a = m_arcs[arc++];
                cairo_matrix_t saved;
                cairo_get_matrix(cr, &saved);
                cairo_translate(cr, a.cx, a.cy);
                cairo_rotate(cr, a.rotation * kPi / 180);
                cairo_scale(cr, a.rx, a.ry);
                const double from = a.a0 * kPi / 180;
                const double to = (a.a0 + a.sweep) * kPi / 180;
                // The sign of the sweep picks the function, since cairo_arc runs towards larger
                // angles and cairo_arc_negative towards smaller ones.
                if (a.sweep > 0)
                    cairo_arc(cr, 0, 0, 1, from, to);
                else
                    cairo_arc_negative(cr, 0, 0, 1, from, to);
                cairo_set_matrix(cr, &saved);
                break;
            }
            case 'C':
                cairo_close_path(cr);
                break;
            case 'R':
                cairo_rectangle(cr, v[0], v[1], v[2], v[3]);
                break;
            }
            // Takes the operation's end point: the second pair for a quadratic, the first pair for
            // a line, start or rectangle, and the last pair for cubics and arcs. Closing leaves it
            // unchanged.
            if (op.letter == 'Q' || op.letter == 'L' || op.letter == 'S' || op.letter == 'R') {
                x = v[op.letter == 'Q' ? 2 : 0];
                y = v[op.letter == 'Q' ? 3 : 1];
            } else if (op.letter == 'B' || op.letter == 'A') {
                x = v[v.size() - 2];
                y = v[v.size() - 1];
            }
        }
    }

private:
    struct Op {
        char letter;
        std::vector<double> values;
    };
    struct ArcShape {
        double cx, cy, rx, ry, rotation, a0, sweep;
    };
    // The angle belongs to the ellipse before it is turned, the same meaning it has in Replay.
    // With radii 10 and 6, rotation 30 and angle 0, the point lies 8.66 right of the centre and 5
    // further along y.
    static void PointOn(double cx, double cy, double rx, double ry, double rotation, double angle, double& x, double& y)
    {
        const double t = angle * kPi / 180;
        const double r = rotation * kPi / 180;
        const double ux = rx * std::cos(t);
        const double uy = ry * std::sin(t);
        x = cx + ux * std::cos(r) - uy * std::sin(r);
        y = cy + ux * std::sin(r) + uy * std::cos(r);
    }

    std::vector<Op> m_ops;
    std::vector<ArcShape> m_arcs;
    double m_x = 0;
    double m_y = 0;
};

// Describes a figure's look once for both sides: AddStyleParam and AddPathUnit write it to the
// book, and PaintPath sets it on Cairo.
struct Style {
    uint32_t fill = 0;
    bool filled = false;
    uint32_t stroke = 0;
    bool stroked = false;
    double width = 0;
    bool round = false;
    bool evenOdd = false;
    std::vector<double> dash;
    // The file's codes: 1 round, 2 bevel (join) or square (cap).
    int join = 0;
    int cap = 0;
    // The unit's opacity.
    double alpha = 1;
};

// Round overrides the separate code here and in CapOf, the same rule that AddDrawParam applies.
int JoinOf(const Style& style) { return style.round ? 1 : style.join; }
int CapOf(const Style& style) { return style.round ? 1 : style.cap; }

void SetCairoColor(cairo_t* cr, uint32_t rgb, double alpha)
{
    if (alpha >= 1) {
        VelmSetCairoColor(cr, rgb);
        return;
    }
    cairo_set_source_rgba(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha);
}

// A path unit of the current page (its ID).
int AddPathUnit(CVelmTwinPages& pages, const CTwinPath& path, const Style& style)
{
    const int id = pages.NewID();
    // Writes only departures from a path that is stroked, unfilled and opaque. Colours and widths
    // are not here: they sit in the draw parameter that the placement names.
    pages.Res("Paths") += "<Path ID='" + std::to_string(id) + "'" + (style.stroked ? "" : " Stroke='false'") +
                          (style.filled ? " Fill='true'" : "") + (style.evenOdd ? " Rule='Even-Odd'" : "") +
                          (style.alpha < 1 ? " Alpha='" + VelmNumber(style.alpha) + "'" : std::string()) +
                          "><AbbreviatedData>" + path.Abbreviated() + "</AbbreviatedData></Path>";
    return id;
}

int AddStyleParam(CVelmTwinPages& pages, const Style& style)
{
    return pages.AddDrawParam(style.filled ? VelmColor(style.fill) : "", style.stroked ? VelmColor(style.stroke) : "",
                              style.width, style.round, style.dash, JoinOf(style), CapOf(style));
}

// The Cairo side of a styled path, at an offset: fill, then stroke.
void PaintPath(cairo_t* cr, const CTwinPath& path, const Style& style, double x = 0, double y = 0)
{
    if (cr == nullptr)
        return;
    // The save and restore keep colour, dash, width and offset from reaching the next figure.
    cairo_save(cr);
    cairo_translate(cr, x, y);
    path.Replay(cr);
    if (style.filled) {
        cairo_set_fill_rule(cr, style.evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        SetCairoColor(cr, style.fill, style.alpha);
        // Keeps the path, so the stroke below can use it without a second replay.
        cairo_fill_preserve(cr);
    }
    if (style.stroked) {
        // The tables are in the order of the style's codes: 0 miter or butt, 1 round, 2 bevel or
        // square.
        static const cairo_line_join_t kJoins[] = {CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_JOIN_BEVEL};
        static const cairo_line_cap_t kCaps[] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_CAP_SQUARE};
        SetCairoColor(cr, style.stroke, style.alpha);
        cairo_set_line_width(cr, style.width);
        cairo_set_line_join(cr, kJoins[JoinOf(style) % 3]);
        cairo_set_line_cap(cr, kCaps[CapOf(style) % 3]);
        // A count of 0 turns dashing off, so a solid line does not take over an earlier pattern.
        cairo_set_dash(cr, style.dash.data(), static_cast<int>(style.dash.size()), 0);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

// Both sides of a styled path placed on the page.
void DrawPath(CVelmTwinPages& pages, const CTwinPath& path, const Style& style)
{
    // The order of the two inner calls is left to the compiler, so which of them gets the lower ID
    // is not fixed. Each lands in its own cluster, and the placement names both by the IDs
    // returned.
    pages.Place(AddPathUnit(pages, path, style), AddStyleParam(pages, style));
    PaintPath(pages.Cairo(), path, style);
}

uint32_t RandomColor(std::mt19937& random)
{
    // Channels stay between 20 and 230, so drawn colours are neither pure black nor pure white.
    std::uniform_int_distribution<uint32_t> channel(20, 230);
    return channel(random) << 16 | channel(random) << 8 | channel(random);
}

// Goes round from the top edge, and each arc begins where the line before it ended, so Arc adds no
// joining lines. For a box at (12, 140), 50 wide with radius 6, the top line ends at (56, 140) and
// the first arc at (62, 146). The radius must not exceed half the shorter side.
CTwinPath RoundedRect(double x, double y, double w, double h, double r)
{
    CTwinPath path;
    path.Start(x + r, y);
    path.Line(x + w - r, y);
    path.Arc(x + w - r, y + r, r, r, 0, -90, 90);
    path.Line(x + w, y + h - r);
    path.Arc(x + w - r, y + h - r, r, r, 0, 0, 90);
    path.Line(x + r, y + h);
    path.Arc(x + r, y + h - r, r, r, 0, 90, 90);
    path.Line(x, y + r);
    path.Arc(x + r, y + r, r, r, 0, 180, 90);
    path.Close();
    return path;
}

// For 5 points the corners are visited in the order 0, 2, 4, 1, 3. The number has to be odd: with
// 6, the steps would run twice round the same triangle. The turn is in radians.
CTwinPath Star(double cx, double cy, double outer, int points, double turn)
{
    CTwinPath path;
    for (int i = 0; i < points; ++i) {
        // Every second outer point: a pentagram whose middle even-odd leaves open.
        const double a = turn + (i * 2 % points) * 2 * kPi / points;
        const double x = cx + outer * std::cos(a);
        const double y = cy + outer * std::sin(a);
        i == 0 ? path.Start(x, y) : path.Line(x, y);
    }
    path.Close();
    return path;
}

// A shading in a clip: the clip path unit and the page object.
void PlaceShading(CVelmTwinPages& pages, int shading, const CTwinPath& clip, cairo_pattern_t* twin)
{
    // The clip is an ordinary path unit that is not placed on the page itself; the shading's
    // object refers to it.
    const int clipID = pages.NewID();
    pages.Res("Paths") += "<Path ID='" + std::to_string(clipID) + "' Stroke='false' Fill='true'><AbbreviatedData>" +
                          clip.Abbreviated() + "</AbbreviatedData></Path>";
    pages.Place(shading, 0, 0, 0, clipID);
    cairo_t* cr = pages.Cairo();
    if (cr != nullptr) {
        cairo_save(cr);
        clip.Replay(cr);
        cairo_clip(cr);
        // Padding carries the end colours on past the gradient's ends, so the whole clip is
        // covered.
        cairo_pattern_set_extend(twin, CAIRO_EXTEND_PAD);
        cairo_set_source(cr, twin);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    // Takes over the caller's pattern and releases it even when no PDF is made, because the
    // callers create it in either case.
    cairo_pattern_destroy(twin);
}

// The axis falls slightly, from the top left corner to 0.3 of the height at the right edge. The
// same two points are written to the book and given to Cairo, and the corner radius is a fifth of
// the shorter side.
void AddAxial(CVelmTwinPages& pages, double x, double y, double w, double h, uint32_t from, uint32_t to)
{
    const int id = pages.NewID();
    pages.Res("Shadings") += "<AxialShd ID='" + std::to_string(id) + "' Extend='3' StartPoint='" + VelmNumber(x) + " " +
                             VelmNumber(y) + "' EndPoint='" + VelmNumber(x + w) + " " + VelmNumber(y + h * 0.3) +
                             "'><ColorSpace>1</ColorSpace><StartColor Value='" + VelmColor(from) +
                             "'/><EndColor Value='" + VelmColor(to) + "'/></AxialShd>";
    cairo_pattern_t* twin = cairo_pattern_create_linear(x, y, x + w, y + h * 0.3);
    cairo_pattern_add_color_stop_rgb(twin, 0, ((from >> 16) & 0xFF) / 255.0, ((from >> 8) & 0xFF) / 255.0,
                                     (from & 0xFF) / 255.0);
    cairo_pattern_add_color_stop_rgb(twin, 1, ((to >> 16) & 0xFF) / 255.0, ((to >> 8) & 0xFF) / 255.0,
                                     (to & 0xFF) / 255.0);
    PlaceShading(pages, id, RoundedRect(x, y, w, h, std::min(w, h) * 0.2), twin);
}

void AddRadial(CVelmTwinPages& pages, double cx, double cy, double r, uint32_t inner, uint32_t outer)
{
    const int id = pages.NewID();
    // The small circle sits up and left of the centre by 0.3 r each way, about 0.42 r in all. With
    // its own radius of 0.1 r it stays inside the large circle, so the gradient covers the disc
    // without gaps.
    const double fx = cx - r * 0.3;
    const double fy = cy - r * 0.3;
    pages.Res("Shadings") += "<RadialShd ID='" + std::to_string(id) + "'><ColorSpace>1</ColorSpace><Ellipse Center='" +
                             VelmNumber(fx) + " " + VelmNumber(fy) + "' Radius='" + VelmNumber(r * 0.1) +
                             "' Extend='true'><Color Value='" + VelmColor(inner) + "'/></Ellipse><Ellipse Center='" +
                             VelmNumber(cx) + " " + VelmNumber(cy) + "' Radius='" + VelmNumber(r) +
                             "' Extend='true'><Color Value='" + VelmColor(outer) + "'/></Ellipse></RadialShd>";
    cairo_pattern_t* twin = cairo_pattern_create_radial(fx, fy, r * 0.1, cx, cy, r);
    cairo_pattern_add_color_stop_rgb(twin, 0, ((inner >> 16) & 0xFF) / 255.0, ((inner >> 8) & 0xFF) / 255.0,
                                     (inner & 0xFF) / 255.0);
    cairo_pattern_add_color_stop_rgb(twin, 1, ((outer >> 16) & 0xFF) / 255.0, ((outer >> 8) & 0xFF) / 255.0,
                                     (outer & 0xFF) / 255.0);
    CTwinPath circle;
    circle.Start(cx + r, cy);
    circle.Arc(cx, cy, r, r, 0, 0, 180);
    circle.Arc(cx, cy, r, r, 0, 180, 180);
    circle.Close();
    PlaceShading(pages, id, circle, twin);
}

// One pixel at 150 dpi is 25.4 / 150 mm: cells and their origins fall on
// whole pixels there, so the cell bitmap and the PDF's copies line up.
constexpr double kPixel150 = 25.4 / 150;

void AddPattern(CVelmTwinPages& pages, std::mt19937& random, double x, double y)
{
    // A cell is 60 by 40 pixels at 150 dpi, or 10.16 by about 6.77 mm, and the pattern covers
    // exactly 7 by 5 cells.
    const double cw = 60 * kPixel150;
    const double ch = 40 * kPixel150;
    const double w = cw * 7;
    const double h = ch * 5;
    CTwinPath back;
    back.Rect(0, 0, cw, ch);
    CTwinPath wedge;
    wedge.Start(0.1 * cw, 0.15 * ch);
    wedge.Line(0.8 * cw, 0.3 * ch);
    wedge.Cubic(0.6 * cw, 0.5 * ch, 0.5 * cw, 0.6 * ch, 0.3 * cw, 0.9 * ch);
    wedge.Close();
    Style backStyle;
    backStyle.filled = true;
    backStyle.fill = 0xF4E9D0;
    Style wedgeStyle;
    wedgeStyle.filled = true;
    wedgeStyle.fill = RandomColor(random);
    const int backID = AddPathUnit(pages, back, backStyle);
    const int wedgeID = AddPathUnit(pages, wedge, wedgeStyle);
    // The placements are built as text because they belong to the cell's content. Place would put
    // the two figures on the page as well.
    const std::string cell = pages.PlacementXml(backID, AddStyleParam(pages, backStyle)) +
                             pages.PlacementXml(wedgeID, AddStyleParam(pages, wedgeStyle));
    const int id = pages.NewID();
    pages.Res("Patterns") += "<Pattern ID='" + std::to_string(id) + "' Width='" + VelmNumber(w) + "' Height='" +
                             VelmNumber(h) + "' ReflectMethod='RowAndColumn'><CellContent CellWidth='" +
                             VelmNumber(cw) + "' CellHeight='" + VelmNumber(ch) + "'><Layer><PageBlock ID='" +
                             std::to_string(pages.NewID()) + "'>" + cell +
                             "</PageBlock></Layer></CellContent></Pattern>";
    pages.Place(id, 0, x, y);
    cairo_t* cr = pages.Cairo();
    if (cr == nullptr)
        return;
    // Copies in odd columns are mirrored left to right, in odd rows top to bottom.
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    // Both loops stop at the first copy that starts at or beyond the edge: 5 rows and 7 columns
    // here.
    for (int row = 0; row * ch < h; ++row) {
        for (int column = 0; column * cw < w; ++column) {
            cairo_save(cr);
            cairo_translate(cr, x + column * cw, y + row * ch);
            // Mirrors the copy within its own cell: the shift by cw and the flip together send x
            // to cw - x. Rows do the same with ch.
            if (column % 2 == 1) {
                cairo_translate(cr, cw, 0);
                cairo_scale(cr, -1, 1);
            }
            if (row % 2 == 1) {
                cairo_translate(cr, 0, ch);
                cairo_scale(cr, 1, -1);
            }
            PaintPath(cr, back, backStyle);
            PaintPath(cr, wedge, wedgeStyle);
            cairo_restore(cr);
        }
    }
    cairo_restore(cr);
}

void AddTable(CVelmTwinPages& pages, std::mt19937& random, double x, double y)
{
    const double w = 100;
    const double h = 36;
    // Column weights 1, 2, 1 and two equal rows.
    const double columns[] = {0, 25, 75};
    const double widths[] = {25, 50, 25};
    const double rows[] = {0, 18};
    CTwinPath grid;
    grid.Rect(0, 0, w, h);
    grid.Start(0, 18);
    grid.Line(w, 18);
    grid.Start(25, 0);
    grid.Line(25, h);
    grid.Start(75, 0);
    grid.Line(75, h);
    Style gridStyle;
    gridStyle.stroked = true;
    gridStyle.stroke = 0x303030;
    gridStyle.width = 0.5;
    const int gridID = AddPathUnit(pages, grid, gridStyle);
    const int gridParam = AddStyleParam(pages, gridStyle);
    const int tableID = pages.NewID();
    // The table's own content holds the grid, and the cells follow it. The PDF side below paints
    // in the same order, with the marks over the grid.
    std::string xml = "<Table ID='" + std::to_string(tableID) + "' Width='" + VelmNumber(w) + "' Height='" +
                      VelmNumber(h) + "' GridV='3' GridH='2' GridVGroup='[1 2 1]' GridHGroup='[1 1]'>" +
                      "<Content><Layer><PageBlock ID='" + std::to_string(pages.NewID()) + "'>" +
                      pages.PlacementXml(gridID, gridParam) + "</PageBlock></Layer></Content>";
    std::vector<std::pair<CTwinPath, Style>> twins;
    std::vector<std::pair<double, double>> at;
    for (int r = 0; r < 2; ++r) {
        xml += "<Row StartGridH='" + std::to_string(r) + "'>";
        for (int c = 0; c < 3; ++c) {
            CTwinPath mark;
            // Given in the cell's own coordinates. In the middle column, 50 wide, the mark is 46
            // wide and starts at 25 + 2 = 27 from the table's edge.
            mark.Rect(2, 3, widths[c] - 4, 12);
            Style style;
            style.filled = true;
            style.fill = RandomColor(random);
            const int markID = AddPathUnit(pages, mark, style);
            xml += "<Cell StartGridV='" + std::to_string(c) + "'><Content><Layer><PageBlock ID='" +
                   std::to_string(pages.NewID()) + "'>" + pages.PlacementXml(markID, AddStyleParam(pages, style)) +
                   "</PageBlock></Layer></Content></Cell>";
            // Keeps each mark with its cell's origin for the PDF side, which reuses the figure and
            // colour instead of drawing new random ones. The two lists run in step.
            twins.emplace_back(mark, style);
            at.emplace_back(columns[c], rows[r]);
        }
        xml += "</Row>";
    }
    pages.Res("Tables") += xml + "</Table>";
    pages.Place(tableID, 0, x, y);
    cairo_t* cr = pages.Cairo();
    if (cr == nullptr)
        return;
    cairo_save(cr);
    // Clips to the table's box, which cuts off the outer half of the grid's 0.5 wide border.
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    PaintPath(cr, grid, gridStyle, x, y);
    for (size_t i = 0; i < twins.size(); ++i)
        PaintPath(cr, twins[i].first, twins[i].second, x + at[i].first, y + at[i].second);
    cairo_restore(cr);
}

// A picture of our own: soft bands of colour with a disc, RGB.
std::vector<uint8_t> PicturePixels(int w, int h, uint32_t tint)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double dx = x - w * 0.6;
            const double dy = y - h * 0.45;
            // The disc's radius is 0.3 of the height, squared to avoid a root. For 160 by 120
            // pixels that is 36 around the point (96, 54).
            const bool disc = dx * dx + dy * dy < h * h * 0.09;
            uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = static_cast<uint8_t>(disc ? 250 : 60 + 150 * x / w);
            // Of the tint only the green byte is used, scaled from top to bottom; red and blue
            // follow fixed ramps.
            p[1] = static_cast<uint8_t>(disc ? 210 : ((tint >> 8) & 0xFF) * y / h);
            p[2] = static_cast<uint8_t>(disc ? 90 : 120 + 100 * (h - y) / h);
        }
    }
    return rgb;
}

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length)
{
    // Cairo hands over the PNG in pieces, so each call appends to the vector behind closure.
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

void AddPicture(CVelmTwinPages& pages, bool jpeg, uint32_t tint, double x, double y, double w, double h)
{
    const int pw = 160;
    const int ph = 120;
    const std::vector<uint8_t> rgb = PicturePixels(pw, ph, tint);
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pw, ph);
    // Cairo asks for a flush before its pixels are written directly and for mark_dirty afterwards;
    // without them it may work from stale data.
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int row = 0; row < ph; ++row) {
        for (int col = 0; col < pw; ++col) {
            const uint8_t* p = &rgb[(static_cast<size_t>(row) * pw + col) * 3];
            // The format is one 32-bit word per pixel in the machine's byte order, with red above
            // green above blue. Building the word and copying it works on either byte order, and
            // the row step is Cairo's stride rather than four times the width.
            const uint32_t word = 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            std::memcpy(data + row * stride + col * 4, &word, 4);
        }
    }
    cairo_surface_mark_dirty(image);
    std::vector<uint8_t> file;
    if (jpeg) {
        unsigned char* encoded = nullptr;
        size_t size = 0;
        if (EncodeJPEG(rgb.data(), pw, ph, 3, 92, false, &encoded, &size)) {
            file.assign(encoded, encoded + size);
            // The encoder's buffer belongs to the caller and is released with free once its bytes
            // are copied.
            std::free(encoded);
        }
    } else {
        cairo_surface_write_to_png_stream(image, AppendBytes, &file);
    }
    // The unit's ID is also part of the file name, so pictures on one page do not overwrite each
    // other.
    const int id = pages.NewID();
    const std::string name = "picture_" + std::to_string(id) + (jpeg ? ".jpg" : ".png");
    const std::string path = pages.AddPageFile(name, file);
    pages.Res("Images") += "<Image ID='" + std::to_string(id) + "' Width='" + std::to_string(pw) + "' Height='" +
                           std::to_string(ph) + "' UnitWidth='" + VelmNumber(w) + "' UnitHeight='" + VelmNumber(h) +
                           "'><Data><ImageFile>" + path + "</ImageFile></Data></Image>";
    pages.Place(id, 0, x, y);
    cairo_t* cr = pages.Cairo();
    if (cr != nullptr) {
        if (jpeg) {
            // The PDF carries the same JPEG bytes, decoded by its reader.
            auto* kept = new std::vector<uint8_t>(file);
            cairo_surface_set_mime_data(
                image, CAIRO_MIME_TYPE_JPEG, kept->data(), kept->size(),
                [](void* bytes) { delete static_cast<std::vector<uint8_t>*>(bytes); }, kept);
        }
        cairo_save(cr);
        cairo_translate(cr, x, y);
        // Maps pixels to millimetres: for a picture 60 mm wide, one pixel is 60 / 160 = 0.375 mm.
        cairo_scale(cr, w / pw, h / ph);
        cairo_set_source_surface(cr, image, 0, 0);
        // Without padding, samples at the border would mix with the transparency outside and
        // soften the edges.
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_rectangle(cr, 0, 0, pw, ph);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    // Drops this function's reference only; the PDF surface holds what it still needs.
    cairo_surface_destroy(image);
}

} // namespace

// Draws one page of fixed kinds of figure at random places, then one special figure chosen by
// variant. Every random value comes from the one generator in order, so an extra draw changes all
// that follows, later pages included.
void AddVelmVectorPage(CVelmTwinPages& pages, std::mt19937& random, int variant)
{
    pages.BeginPage();
    const double W = pages.Width();
    std::uniform_real_distribution<double> unit(0, 1);
    auto between = [&](double a, double b) { return a + (b - a) * unit(random); };

    // Gradients first, beneath the strokes.
    AddAxial(pages, 10, 10, W * 0.5 - 15, 40, RandomColor(random), RandomColor(random));
    AddRadial(pages, W * 0.75, 30, 20, 0xFFFFFF, RandomColor(random));

    // Dashed polylines and quadratic curves.
    for (int i = 0; i < 4; ++i) {
        CTwinPath line;
        line.Start(between(10, 40), between(60, 75) + i * 6);
        line.Line(between(50, 80), between(60, 80) + i * 6);
        // Starts where the line ended, so the figure has a corner between a straight and a curved
        // part.
        line.Quad(between(80, 100), between(55, 90), between(100, W - 10), between(60, 85) + i * 4);
        Style style;
        style.stroked = true;
        style.stroke = RandomColor(random);
        style.width = between(0.3, 1.2);
        style.round = i % 2 == 0;
        if (i != 3)
            style.dash = {between(1, 4), between(1, 3)};
        DrawPath(pages, line, style);
    }

    // A filled and stroked blob of cubic curves.
    {
        const double cx = between(30, 45);
        const double cy = between(110, 120);
        CTwinPath blob;
        blob.Start(cx - 20, cy);
        blob.Cubic(cx - 20, cy - 18, cx + 5, cy - 25, cx + 20, cy - 8);
        blob.Cubic(cx + 30, cy + 5, cx + 10, cy + 22, cx - 5, cy + 18);
        // Ends on the starting point, so closing adds no visible edge.
        blob.Cubic(cx - 15, cy + 15, cx - 25, cy + 10, cx - 20, cy);
        blob.Close();
        Style style;
        style.filled = true;
        style.fill = RandomColor(random);
        style.stroked = true;
        style.stroke = 0x202020;
        style.width = 0.6;
        DrawPath(pages, blob, style);
    }

    // An even-odd star with an open middle.
    {
        Style style;
        style.filled = true;
        style.evenOdd = true;
        style.fill = RandomColor(random);
        DrawPath(pages, Star(between(95, 110), 112, 22, 5, between(0, 1)), style);
    }

    // A rounded rectangle (arcs joined into one figure) and elliptical arcs.
    {
        Style style;
        style.filled = true;
        style.fill = RandomColor(random);
        style.stroked = true;
        style.stroke = RandomColor(random);
        style.width = 1;
        style.round = true;
        DrawPath(pages, RoundedRect(12, 140, 50, 22, 6), style);
        for (int i = 0; i < 3; ++i) {
            CTwinPath arc;
            const double cx = 95 + i * 12;
            // This is where the arc would begin without rotation. Once turned, its start lies
            // elsewhere, and Arc bridges the gap with a line: at 30 degrees it begins at (cx +
            // 8.66, 155).
            arc.Start(cx + 10, 150);
            // Sweeps from 120 to 300 degrees can fall on either side of a half turn, and the
            // middle arc runs backwards, so both arc flags can vary.
            arc.Arc(cx, 150, 10, 6, between(-30, 30), 0, between(120, 300) * (i == 1 ? -1 : 1));
            Style s;
            s.stroked = true;
            s.stroke = RandomColor(random);
            s.width = 0.8;
            DrawPath(pages, arc, s);
        }
    }

    switch (variant % 4) {
    case 0:
        // The left edge is 75 pixels at 150 dpi, or 12.7 mm, a whole number of pixels.
        AddPattern(pages, random, 25 * kPixel150 * 3, 172);
        break;
    case 1:
        AddTable(pages, random, 20, 170);
        break;
    case 2:
        AddPicture(pages, false, RandomColor(random), 20, 168, 60, 35);
        break;
    default:
        AddPicture(pages, true, RandomColor(random), 60, 168, 60, 35);
        break;
    }
    pages.EndPage();
}

int WriteVelmVectorBook(const std::string& velmPath, const std::string& pdfPath, int pageCount, uint32_t seed)
{
    std::mt19937 random(seed);
    CVelmTwinPages pages(pdfPath, 148, 210);
    // The page number serves as the variant, so any four pages in a row show the pattern, the
    // table, the PNG and the JPEG picture.
    for (int p = 0; p < pageCount; ++p)
        AddVelmVectorPage(pages, random, p);
    VelmBookDoc doc;
    doc.title = L"Vector pages";
    return pages.Finish(velmPath, doc);
}

namespace {

// The background template of the shape book: a header band, a dashed
// frame and a disc in each corner.
struct ShapeTemplate {
    // One list feeds both AddTo and Paint, so a figure added in the constructor appears in the
    // book's template and in the PDF alike.
    std::vector<std::pair<CTwinPath, Style>> figures;

    ShapeTemplate(double w, double h)
    {
        CTwinPath band;
        band.Rect(0, 0, w, 18);
        Style bandStyle;
        bandStyle.filled = true;
        bandStyle.fill = 0xDDE6F0;
        figures.emplace_back(band, bandStyle);
        CTwinPath frame;
        // On a page of 148 by 210 the frame runs from (6, 22) to (142, 204), the same four corners
        // at which the discs are centred.
        frame.Rect(6, 22, w - 12, h - 28);
        Style frameStyle;
        frameStyle.stroked = true;
        frameStyle.stroke = 0x5A6B7C;
        frameStyle.width = 0.8;
        frameStyle.dash = {4, 2};
        frameStyle.join = 2;
        figures.emplace_back(frame, frameStyle);
        for (const double x : {6.0, w - 6})
            for (const double y : {22.0, h - 6}) {
                CTwinPath disc;
                disc.Start(x + 3, y);
                disc.Arc(x, y, 3, 3, 0, 0, 180);
                disc.Arc(x, y, 3, 3, 0, 180, 180);
                disc.Close();
                Style discStyle;
                discStyle.filled = true;
                discStyle.fill = 0x8090A0;
                figures.emplace_back(disc, discStyle);
            }
    }

    int AddTo(CVelmTwinPages& pages) const
    {
        pages.BeginTemplate();
        // DrawPath finds no Cairo context while the template is open, so this writes units only.
        for (const auto& [path, style] : figures)
            DrawPath(pages, path, style);
        return pages.EndTemplate(false);
    }

    void Paint(cairo_t* cr) const
    {
        for (const auto& [path, style] : figures)
            PaintPath(cr, path, style);
    }
};

// Two half turns, since the book's arcs cannot express a full one.
CTwinPath Circle(double cx, double cy, double r)
{
    CTwinPath circle;
    circle.Start(cx + r, cy);
    circle.Arc(cx, cy, r, r, 0, 0, 180);
    circle.Arc(cx, cy, r, r, 0, 180, 180);
    circle.Close();
    return circle;
}

CTwinPath Zigzag(std::mt19937& random, double x, double y, double w, double h)
{
    std::uniform_real_distribution<double> unit(0, 1);
    CTwinPath path;
    path.Start(x, y + h * unit(random));
    // Gives 4 to 7 steps. Odd points fall between 0.72 and 0.9 of the height and even ones between
    // 0.08 and 0.1, so the line swings on every step.
    const int steps = 4 + static_cast<int>(unit(random) * 4);
    for (int i = 1; i <= steps; ++i)
        path.Line(x + w * i / steps, y + (i % 2 == 0 ? h * 0.1 : h * 0.9) * (0.8 + 0.2 * unit(random)));
    return path;
}

// A clip area path unit of the current page: its ID.
int AddClipArea(CVelmTwinPages& pages, const CTwinPath& area)
{
    const int id = pages.NewID();
    pages.Res("Paths") += "<Path ID='" + std::to_string(id) + "' Stroke='false' Fill='true'><AbbreviatedData>" +
                          area.Abbreviated() + "</AbbreviatedData></Path>";
    return id;
}

} // namespace

// The template must have been made on the same pages object, as AddVelmShapeTemplate does, because
// its ID is looked up in this book.
void AddVelmShapePage(CVelmTwinPages& pages, std::mt19937& random, int templateId)
{
    pages.BeginPage();
    pages.UseTemplates(std::to_string(templateId));
    const ShapeTemplate background(pages.Width(), pages.Height());
    // The book draws the background through the template, but the PDF has no such notion, so it is
    // painted here first, beneath the shapes.
    background.Paint(pages.Cairo());
    std::uniform_real_distribution<double> unit(0, 1);
    auto between = [&](double a, double b) { return a + (b - a) * unit(random); };
    const double W = pages.Width();
    const double H = pages.Height();
    constexpr int kShapes = 40;
    for (int i = 0; i < kShapes; ++i) {
        // The margins leave room for the largest size: a shape starts at most at W - 40, and a
        // zigzag is at most 39 wide, so it still ends on the page.
        const double x = between(10, W - 40);
        const double y = between(26, H - 40);
        const double size = between(10, 30);
        Style style;
        CTwinPath path;
        switch (static_cast<int>(unit(random) * 4)) {
        case 0:
            path = Star(x + size / 2, y + size / 2, size / 2, 5, between(0, 1));
            style.filled = true;
            style.fill = RandomColor(random);
            break;
        case 1:
            path = RoundedRect(x, y, size, size * 0.7, size * 0.15);
            style.filled = true;
            style.fill = RandomColor(random);
            style.stroked = true;
            style.stroke = RandomColor(random);
            style.width = between(0.4, 1.5);
            break;
        case 2:
            path = Circle(x + size / 2, y + size / 2, size / 2);
            style.filled = true;
            style.fill = RandomColor(random);
            break;
        default:
            path = Zigzag(random, x, y, size * 1.3, size * 0.6);
            style.stroked = true;
            style.stroke = RandomColor(random);
            style.width = between(0.8, 2.5);
            break;
        }
        // Every join and cap; every third stroke dashed.
        style.join = i % 3;
        style.cap = (i / 3) % 3;
        if (style.stroked && i % 3 == 0)
            style.dash = {between(1.5, 4), between(1, 2.5)};
        // Shapes 2, 7, 12 and so on are half transparent and let what lies below show through.
        if (i % 5 == 2)
            style.alpha = 0.5;
        const int pathId = AddPathUnit(pages, path, style);
        const int param = AddStyleParam(pages, style);
        // Three shapes in four are finished here; shapes 1, 5, 9 up to 37, ten in all, go on to be
        // clipped.
        if (i % 4 != 1) {
            pages.Place(pathId, param);
            PaintPath(pages.Cairo(), path, style);
            continue;
        }
        // Clipped to the union of a box over the shape's left half and a
        // disc at its lower right.
        CTwinPath box;
        // Extends 2 beyond the shape at the left, top and bottom, and ends at 0.55 of its size.
        box.Rect(x - 2, y - 2, size * 0.55 + 2, size + 4);
        const CTwinPath disc = Circle(x + size * 0.75, y + size * 0.7, size * 0.35);
        pages.PlaceClipped(pathId, param, {AddClipArea(pages, box), AddClipArea(pages, disc)});
        cairo_t* cr = pages.Cairo();
        if (cr != nullptr) {
            cairo_save(cr);
            box.Replay(cr);
            // Adds the disc to the box's path instead of replacing it, so one clip covers both.
            disc.Replay(cr, false);
            // Box and disc run in the same direction, so where they overlap the winding count is 2
            // and still inside. Even-odd would cut a hole there.
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
            cairo_clip(cr);
            PaintPath(cr, path, style);
            cairo_restore(cr);
        }
    }
    pages.EndPage();
}

// Call once per book and pass the ID to each AddVelmShapePage.
int AddVelmShapeTemplate(CVelmTwinPages& pages) { return ShapeTemplate(pages.Width(), pages.Height()).AddTo(pages); }

int WriteVelmShapeBook(const std::string& velmPath, const std::string& pdfPath, int pageCount, uint32_t seed)
{
    std::mt19937 random(seed);
    CVelmTwinPages pages(pdfPath, 148, 210);
    // The template comes before the first page, because the pages need its ID.
    const int templateId = ShapeTemplate(pages.Width(), pages.Height()).AddTo(pages);
    for (int p = 0; p < pageCount; ++p)
        AddVelmShapePage(pages, random, templateId);
    VelmBookDoc doc;
    doc.title = L"Shape pages";
    return pages.Finish(velmPath, doc);
}

// Places one composite unit: a red left half and a blue right half, both seen through a grid of
// opacity samples.
void AddVelmCompositePage(CVelmTwinPages& pages)
{
    pages.BeginPage();
    const int red = pages.AddDrawParam(VelmColor(0xFF0000), "");
    const int blue = pages.AddDrawParam(VelmColor(0x0000FF), "");
    const double half = kVelmCompositeSize / 2;
    std::string paths;
    int halves[2] = {};
    for (int side = 0; side < 2; ++side) {
        halves[side] = pages.NewID();
        const double left = side * half;
        // The halves are path units used only inside the composite unit's content; they are not
        // placed on the page.
        pages.Res("Paths") += "<Path ID='" + std::to_string(halves[side]) +
                              "' Stroke='false' Fill='true'><AbbreviatedData>S " + VelmNumber(left) + " 0 L " +
                              VelmNumber(left + half) + " 0 L " + VelmNumber(left + half) + " " +
                              VelmNumber(kVelmCompositeSize) + " L " + VelmNumber(left) + " " +
                              VelmNumber(kVelmCompositeSize) + " C</AbbreviatedData></Path>";
    }
    std::vector<uint8_t> samples;
    // Sample k is k * 17 cut to a byte: 0, 17, 34 and so on up to 255 at k = 15, after which the
    // values wrap round.
    for (int k = 0; k < kVelmCompositeCells * kVelmCompositeCells; ++k)
        samples.push_back(static_cast<uint8_t>(k * 17));
    // The file holds the rows one after another without padding, unlike the Cairo mask below,
    // whose rows are a stride apart.
    const std::string data = pages.AddPageFile("composite-mask.bin", samples);
    const int unit = pages.NewID();
    const std::string cells = std::to_string(kVelmCompositeCells);
    pages.Res("CompositeGraphicUnits") +=
        "<CompositeGraphicUnit ID='" + std::to_string(unit) + "' Width='" + VelmNumber(kVelmCompositeSize) +
        "' Height='" + VelmNumber(kVelmCompositeSize) + "'><Mask><AlphaArray Width='" + cells + "' Height='" + cells +
        "' BitsPerChannel='8' Data='" + data + "'/></Mask><Content><Layer><PageBlock ID='" +
        std::to_string(pages.NewID()) + "'>" + pages.PlacementXml(halves[0], red) +
        pages.PlacementXml(halves[1], blue) + "</PageBlock></Layer></Content></CompositeGraphicUnit>";
    pages.Place(unit, 0, kVelmCompositeX, kVelmCompositeY);
    if (cairo_t* cr = pages.Cairo()) {
        cairo_save(cr);
        cairo_translate(cr, kVelmCompositeX, kVelmCompositeY);
        // The halves are first drawn into a group, so that the mask acts once on the finished
        // picture.
        cairo_push_group(cr);
        for (int side = 0; side < 2; ++side) {
            VelmSetCairoColor(cr, side == 0 ? 0xFF0000 : 0x0000FF);
            cairo_rectangle(cr, side * half, 0, half, kVelmCompositeSize);
            cairo_fill(cr);
        }
        cairo_pop_group_to_source(cr);
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, kVelmCompositeCells, kVelmCompositeCells);
        cairo_surface_flush(mask);
        unsigned char* bytes = cairo_image_surface_get_data(mask);
        const int stride = cairo_image_surface_get_stride(mask);
        for (int y = 0; y < kVelmCompositeCells; ++y)
            for (int x = 0; x < kVelmCompositeCells; ++x)
                bytes[y * stride + x] = samples[static_cast<size_t>(y * kVelmCompositeCells + x)];
        cairo_surface_mark_dirty(mask);
        const double cell = kVelmCompositeSize / kVelmCompositeCells;
        // Makes one mask pixel as large as one cell. The group was set as the source before this,
        // so its size does not change.
        cairo_scale(cr, cell, cell);
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(mask);
        // Gives each cell a single opacity with hard edges; smoothing would blend neighbouring
        // cells.
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
        cairo_mask(cr, pattern);
        cairo_pattern_destroy(pattern);
        cairo_surface_destroy(mask);
        cairo_restore(cr);
    }
    pages.EndPage();
}
