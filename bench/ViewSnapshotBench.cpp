// ViewSnapshot: a 768 x 1024 bookshelf of 20 rows with 5 covers each, as the
// library screen builds it (stretchable shelf backgrounds, cover image
// views, titles with shadows, buttons on stretchable backgrounds, badges:
// about 420 views) rendered into pixels through the view tree, against the
// same picture drawn by Cairo and PangoCairo from a flat list of drawing
// steps prepared beforehand. Both lay out every title inside the timed loop.
#include "Platform/Foundation/Text.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Graphics/TextLayout.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/View.h"

#include <benchmark/benchmark.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// Draws the same bookshelf picture in two ways and times both. Sizes, positions, titles, pictures
// and fonts come from helpers that both sides call, so the two cannot drift apart in content. One
// side builds a tree of views and renders it into an image context. The other flattens the shelf
// into image and text steps and replays them through Cairo and Pango. Building the tree and the
// list happens before the timed loops, which repaint one bitmap over and over.
constexpr int kWidth = 768;
constexpr int kHeight = 1024;
constexpr int kRows = 20;
constexpr int kCovers = 5;
// 1024 / 20 is 51.2, so the division is done in double. In integers a row would be 51 high, and 20
// rows would leave 4 points bare at the bottom.
constexpr double kRowHeight = double(kHeight) / kRows;

pf::CImage Picture(int w, int h, const pf::CColor& from, const pf::CColor& to)
{
    auto context = pf::CGraphicsContext::CreateBitmap(nullptr, w, h, 0, pf::EPixelFormat::kPremultipliedARGB);
    context->DrawLinearGradient({{0, from}, {1, to}}, pf::MakePoint(0, 0), pf::MakePoint(w, h),
                                pf::kGradientDrawsBeforeStart | pf::kGradientDrawsAfterEnd);
    return context->MakeImage();
}

struct Pictures {
    // The caps of 16 and 8 are the left and top borders that keep their size when the picture is
    // stretched. AddImage reads them back through LeftCap and TopCap.
    pf::CImage shelf = Picture(64, 24, pf::MakeColor255(150, 100, 60), pf::MakeColor255(90, 60, 30)).Stretchable(16, 8);
    pf::CImage button = Picture(20, 20, pf::MakeColor255(80, 80, 80), pf::MakeColor255(30, 30, 30)).Stretchable(6, 6);
    pf::CImage badge = Picture(12, 12, pf::MakeColor255(230, 40, 40), pf::MakeColor255(160, 0, 0));
    std::vector<pf::CImage> covers;
    pf::CFont titleFont = pf::CFont::SystemFont(12);
    pf::CFont buttonFont = pf::CFont::BoldSystemFont(11);

    Pictures()
    {
        for (int i = 0; i < 8; ++i) {
            // With i from 0 to 7 the red of the first colour runs from 0 to 0.7 and its blue from
            // 0.9 down to 0.2, so the components stay within 0 to 1.
            covers.push_back(Picture(60, 80, pf::MakeColor(0.1 * i, 0.3, 0.9 - 0.1 * i), pf::MakeColor(0.9, 0.1 * i, 0.2)));
        }
    }
};

// Built on the first call, which both benchmarks make before their loops. The flat list keeps bare
// surface and font description pointers taken from these pictures and fonts, so they must outlive
// it; the static object does.
const Pictures& ThePictures()
{
    static const Pictures pictures;
    return pictures;
}

// Picks one of four names and appends the cover's running number with a space before each digit.
// Row 2, cover 3 gives name 5 % 4 = 1 and number 13, so the title ends in " 1 3". The number makes
// all 100 titles differ.
std::u16string TitleOf(int row, int cover)
{
    static const char16_t* names[] = {u"The Long Voyage Home", u"海边的书店", u"Notes", u"A Field Guide to Clouds"};
    std::u16string title = names[(row + cover) % 4];
    for (char c : std::to_string(row * kCovers + cover)) {
        title.push_back(u' ');
        title.push_back(static_cast<char16_t>(c));
    }
    return title;
}

// Where the parts of a cover go in its row.
struct CoverPlace {
    pf::CRect cover, badge, title, button;
};

// Coordinates are relative to the row. The last cover starts at x = 12 + 4 * 151 = 616 and its
// title ends at 756, inside the 768 points. The lowest edge is the cover's at 47, inside the row's
// 51.2. The badge begins at x + 28 while the cover ends at x + 34, so they overlap by 6 points and
// the badge has to come later in drawing order.
CoverPlace PlaceOf(int cover)
{
    const double x = 12 + cover * 151.0;
    return {pf::MakeRect(x, 3, 34, 44), pf::MakeRect(x + 28, 1, 12, 12), pf::MakeRect(x + 40, 4, 100, 18),
            pf::MakeRect(x + 40, 26, 70, 20)};
}

// Makes the root, 20 rows and 4 views for each of the 100 covers, 421 in all before whatever a
// button adds for itself. Cover, badge, title and button are added in the order in which
// BuildFlatList lists them; change both together or the pictures differ.
pf::ViewPtr BuildShelf()
{
    const Pictures& p = ThePictures();
    auto root = pf::CView::Create(pf::MakeRect(0, 0, kWidth, kHeight));
    root->SetBackgroundColor(pf::WhiteColor());
    for (int r = 0; r < kRows; ++r) {
        auto row = std::make_shared<pf::CImageView>(pf::MakeRect(0, r * kRowHeight, kWidth, kRowHeight));
        row->SetImage(p.shelf);
        root->AddSubview(row);
        for (int c = 0; c < kCovers; ++c) {
            const CoverPlace place = PlaceOf(c);
            auto cover = std::make_shared<pf::CImageView>(place.cover);
            cover->SetImage(p.covers[size_t((r + c) % 8)]);
            row->AddSubview(cover);
            auto badge = std::make_shared<pf::CImageView>(place.badge);
            badge->SetImage(p.badge);
            row->AddSubview(badge);
            auto title = pf::CLabel::Create(place.title);
            // No background, so the shelf picture of the row stays visible behind the title.
            title->SetBackgroundColor(std::nullopt);
            title->SetText(TitleOf(r, c));
            title->SetFont(p.titleFont);
            title->SetTextColor(pf::WhiteColor());
            title->SetNumberOfLines(1);
            title->SetShadow(pf::MakeColor(0, 0, 0, 0.8), pf::MakeSize(0, 1));
            row->AddSubview(title);
            auto button = pf::CButton::Create(place.button);
            button->SetBackgroundImage(p.button, pf::kControlStateNormal);
            button->SetTitle(u"Read", pf::kControlStateNormal);
            button->SetFont(p.buttonFont);
            row->AddSubview(button);
        }
    }
    // Layout of the tree is settled here, so the first timed pass does not pay for it.
    root->LayoutIfNeeded();
    return root;
}

void ViewSnapshotOurs(benchmark::State& state)
{
    const pf::ViewPtr shelf = BuildShelf();
    pf::BeginImageContext(pf::MakeSize(kWidth, kHeight), true, 1);
    // The reference is taken after BeginImageContext and used until EndImageContext, so the loop
    // has to stay between these two calls.
    pf::CGraphicsContext& context = *pf::CurrentContext();
    for (auto _ : state) {
        shelf->RenderInContext(context);
        benchmark::DoNotOptimize(context.Data());
    }
    pf::EndImageContext();
}

// ---- the flat list ----

struct ImageStep {
    cairo_surface_t* surface;
    double sx, sy, sw, sh; // source pixels
    double dx, dy, dw, dh; // target points
};

struct TextStep {
    std::string utf8;
    double x, y, w, h;
    const PangoFontDescription* font;
    pf::CColor color, shadow;
    bool hasShadow;
};

struct FlatList {
    std::vector<ImageStep> images; // in drawing order, each before the texts over it
    // The first number of a pair counts the images drawn before the text. BuildFlatList appends in
    // drawing order, so these numbers never fall, and the replay loop depends on that.
    std::vector<std::pair<size_t, TextStep>> texts; // drawn after images[0, first)
};

// The nine parts of a stretchable picture, or the whole one.
void AddImage(FlatList& list, const pf::CImage& image, const pf::CRect& to)
{
    const double pw = image.PixelWidth(), ph = image.PixelHeight();
    // Splits one axis into near cap, a middle of one pixel and far cap, writing four source edges
    // to s and four target edges to t. The shelf's 64 pixels with cap 16, drawn 768 wide, give
    // source edges 0, 16, 17, 64 and target edges 0, 16, 721, 768: the caps keep their size and
    // the one pixel is stretched over 705 points.
    auto spans = [](double pixels, int cap, double from, double size, double* s, double* t) {
        const double c = std::min<double>(cap, pixels);
        // Without a cap the whole axis is the middle and both outer spans are empty, so a plain
        // picture such as a cover ends up as a single step.
        const double middle = cap == 0 ? pixels : std::min(1.0, pixels - c);
        double nearPts = c, farPts = pixels - c - middle;
        // Caps that do not fit are shrunk in proportion. A 20 pixel axis with cap 6 has caps of 6
        // and 13; in 9.5 points they become 3 and 6.5, and nothing is left for the middle.
        if (nearPts + farPts > size) {
            const double shrink = size / (nearPts + farPts);
            nearPts *= shrink;
            farPts *= shrink;
        }
        s[0] = 0, s[1] = c, s[2] = c + middle, s[3] = pixels;
        t[0] = from, t[1] = from + nearPts, t[2] = from + size - farPts, t[3] = from + size;
    };
    double sx[4], tx[4], sy[4], ty[4];
    spans(pw, image.LeftCap(), to.origin.x, to.size.width, sx, tx);
    spans(ph, image.TopCap(), to.origin.y, to.size.height, sy, ty);
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            // Empty pieces are dropped. The replay divides by the target width and height, so a
            // piece of zero size must not reach the list.
            if (sx[i + 1] - sx[i] <= 0 || sy[j + 1] - sy[j] <= 0 || tx[i + 1] - tx[i] <= 0 || ty[j + 1] - ty[j] <= 0) {
                continue;
            }
            list.images.push_back({image.Surface(), sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j], tx[i], ty[j],
                                   tx[i + 1] - tx[i], ty[j + 1] - ty[j]});
        }
    }
}

FlatList BuildFlatList()
{
    const Pictures& p = ThePictures();
    FlatList list;
    for (int r = 0; r < kRows; ++r) {
        const double top = r * kRowHeight;
        AddImage(list, p.shelf, pf::MakeRect(0, top, kWidth, kRowHeight));
        for (int c = 0; c < kCovers; ++c) {
            const CoverPlace place = PlaceOf(c);
            auto at = [top](const pf::CRect& r) { return pf::Offset(r, 0, top); };
            AddImage(list, p.covers[size_t((r + c) % 8)], at(place.cover));
            AddImage(list, p.badge, at(place.badge));
            const pf::CRect t = at(place.title);
            // The image count is taken here, after the badge and before the button. In the first
            // row the shelf gives 9 pieces, cover and badge one each, so the first title is due
            // after 11 images, and the first "Read" after the button's 9 pieces, at 20.
            list.texts.push_back({list.images.size(),
                                  {pf::ToUTF8(TitleOf(r, c)), t.origin.x, t.origin.y, t.size.width, t.size.height,
                                   p.titleFont.Description(), pf::WhiteColor(), pf::MakeColor(0, 0, 0, 0.8), true}});
            AddImage(list, p.button, at(place.button));
            const pf::CRect b = at(place.button);
            list.texts.push_back({list.images.size(),
                                  {"Read", b.origin.x, b.origin.y, b.size.width, b.size.height,
                                   p.buttonFont.Description(), pf::WhiteColor(), pf::CColor{}, false}});
        }
    }
    return list;
}

void DrawTextStep(cairo_t* cr, PangoContext* pango, const TextStep& t, bool centred)
{
    PangoLayout* layout = pango_layout_new(pango);
    pango_layout_set_text(layout, t.utf8.data(), static_cast<int>(t.utf8.size()));
    pango_layout_set_font_description(layout, t.font);
    // Pango measures in units of 1/PANGO_SCALE, so the width in points is scaled up. Ellipsis and
    // alignment both work against this width.
    pango_layout_set_width(layout, static_cast<int>(std::lround(t.w * PANGO_SCALE)));
    pango_layout_set_ellipsize(layout, centred ? PANGO_ELLIPSIZE_MIDDLE : PANGO_ELLIPSIZE_END);
    pango_layout_set_alignment(layout, centred ? PANGO_ALIGN_CENTER : PANGO_ALIGN_LEFT);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    // Centres the text vertically by its logical extents: a text 14 high in a box of 18 starts 2
    // below the box's top.
    const double y = t.y + (t.h - (logical.y + logical.height) / double(PANGO_SCALE)) / 2;
    if (t.hasShadow) {
        cairo_set_source_rgba(cr, t.shadow.red, t.shadow.green, t.shadow.blue, t.shadow.alpha);
        // The shadow goes first so the text covers it. Its offset of 1 downwards repeats the size
        // given to SetShadow in BuildShelf.
        cairo_move_to(cr, t.x, y + 1);
        pango_cairo_show_layout(cr, layout);
    }
    cairo_set_source_rgba(cr, t.color.red, t.color.green, t.color.blue, t.color.alpha);
    cairo_move_to(cr, t.x, y);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

void ViewSnapshotRef(benchmark::State& state)
{
    const FlatList list = BuildFlatList();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    PangoContext* pango = pango_font_map_create_context(pango_cairo_font_map_get_default());
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(pango, options);
    cairo_font_options_destroy(options);
    // Fits the Pango context to the transformation and surface of cr. Once is enough, as the loop
    // changes pattern matrices but never that of cr.
    pango_cairo_update_context(cr, pango);
    for (auto _ : state) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        size_t text = 0;
        // Runs one step past the last image, because the last "Read" is due after all images and
        // would otherwise not be drawn.
        for (size_t i = 0; i <= list.images.size(); ++i) {
            while (text < list.texts.size() && list.texts[text].first == i) {
                // The shadow flag also tells the two kinds of text apart: titles have one and are
                // aligned left, button texts have none and are centred.
                DrawTextStep(cr, pango, list.texts[text].second, !list.texts[text].second.hasShadow);
                ++text;
            }
            if (i == list.images.size()) {
                break;
            }
            const ImageStep& s = list.images[i];
            cairo_pattern_t* pattern = cairo_pattern_create_for_surface(s.surface);
            cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
            cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
            cairo_matrix_t m;
            // A pattern matrix maps target to source, the reverse of a drawing transformation. For
            // the shelf's middle piece, source 16 to 17 and target 16 to 721, x = 16 maps to 16
            // and x = 721 to 17.
            cairo_matrix_init(&m, s.sw / s.dw, 0, 0, s.sh / s.dh, s.sx - s.dx * s.sw / s.dw, s.sy - s.dy * s.sh / s.dh);
            cairo_pattern_set_matrix(pattern, &m);
            cairo_set_source(cr, pattern);
            cairo_rectangle(cr, s.dx, s.dy, s.dw, s.dh);
            cairo_fill(cr);
            cairo_pattern_destroy(pattern);
        }
        // Cairo requires a flush before the pixels of an image surface are read directly.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    g_object_unref(pango);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

} // namespace

BENCHMARK(ViewSnapshotOurs)->Name("ViewSnapshot/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ViewSnapshotRef)->Name("ViewSnapshot/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
