/*
 * Lays text out with Pango and draws the lines with cairo. MeasureText and DrawText both go
 * through Layout, which turns a style and a size into a Laid: a Pango layout with the count,
 * extent and truncation of the lines to show. MetricsOf rounds that for the caller and ShowLines
 * draws it. The Pango contexts are kept per thread, and DrawText has to bring the drawing one in
 * line with the cairo target before it calls Layout. ShrunkToFit measures repeatedly and reads
 * only the truncation flag.
 */
#include "Platform/Graphics/TextLayout.h"

#include "Platform/Foundation/Text.h"
#include "Platform/Graphics/ExclusiveUse.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Graphics/PangoLibrary.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace pf {

namespace {

// Layout in user units, free of the device: no hinting of metrics, so
// sizes do not depend on the transform.
cairo_font_options_t* LayoutOptions()
{
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    return options;
}

PangoContext* NewContext()
{
    PangoContext* context =
        PangoLibrary().pango_font_map_create_context(PangoLibrary().pango_cairo_font_map_get_default());
    cairo_font_options_t* options = LayoutOptions();
    PangoLibrary().pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    return context;
}

// Pango's font maps belong to one thread; so do these contexts.
struct ThreadPango {
    // Not updated from a cairo target, so a measurement does not depend on what was drawn before
    // it on this thread.
    PangoContext* measure = NewContext();
    PangoContext* draw = NewContext();
    // Lines broken inside a word get no hyphen, as on the platform.
    PangoAttrList* attributes = NoHyphens();
    // What the drawing context was last brought up to date with.
    cairo_surface_t* target = nullptr;
    cairo_matrix_t matrix{};
    ~ThreadPango()
    {
        PangoLibrary().g_object_unref(measure);
        PangoLibrary().g_object_unref(draw);
        PangoLibrary().pango_attr_list_unref(attributes);
    }

    // A new list whose one attribute spans the whole text, since a fresh Pango attribute covers
    // everything until its indices are set. The caller holds the reference: ThreadPango keeps one
    // list for its lifetime, RunAttributes builds on another.
    static PangoAttrList* NoHyphens()
    {
        PangoAttrList* list = PangoLibrary().pango_attr_list_new();
        PangoLibrary().pango_attr_list_insert(list, PangoLibrary().pango_attr_insert_hyphens_new(FALSE));
        return list;
    }
};

ThreadPango& Pango()
{
    thread_local ThreadPango pango;
    return pango;
}

// Owns one reference to the layout, hence no copies: two would unref it twice. Layout needs a
// fresh one for each call, because it overwrites the pointer and grows the width from zero.
struct Laid {
    PangoLayout* layout = nullptr;
    int shown = 0;     // lines drawn
    int total = 0;     // lines of the layout
    double width = 0;  // of the lines shown
    double height = 0; // of the lines shown
    bool truncated = false;

    Laid() = default;
    Laid(const Laid&) = delete;
    Laid& operator=(const Laid&) = delete;
    ~Laid()
    {
        if (layout != nullptr) {
            PangoLibrary().g_object_unref(layout);
        }
    }
};

PangoEllipsizeMode EllipsizeOf(ELineBreakMode mode)
{
    switch (mode) {
    case ELineBreakMode::kTruncateHead:
        return PANGO_ELLIPSIZE_START;
    case ELineBreakMode::kTruncateMiddle:
        return PANGO_ELLIPSIZE_MIDDLE;
    case ELineBreakMode::kTruncateTail:
        return PANGO_ELLIPSIZE_END;
    default:
        return PANGO_ELLIPSIZE_NONE;
    }
}

// How many lines from the top fit in the height (at least one).
int LinesInHeight(PangoLayout* layout, double height)
{
    const int count = PangoLibrary().pango_layout_get_line_count(layout);
    if (height <= 0) {
        return count;
    }
    PangoLayoutIter* iter = PangoLibrary().pango_layout_get_iter(layout);
    int fit = 0;
    do {
        PangoRectangle logical;
        PangoLibrary().pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        if ((logical.y + logical.height) / double(PANGO_SCALE) > height + 1e-3) {
            break;
        }
        ++fit;
    } while (PangoLibrary().pango_layout_iter_next_line(iter));
    PangoLibrary().pango_layout_iter_free(iter);
    return std::max(fit, 1);
}

// The UTF-8 offset where the UTF-16 index falls: an index inside a
// surrogate pair, or past the text, goes to the character's end or the
// text's end.
size_t Utf8Offset(std::u16string_view text, size_t index)
{
    // Adds up the bytes of each character before the index. For the units of a, U+1F600 and b,
    // index 3 gives 1 + 4 = 5. The offsets match the layout's text only while ToUTF8 writes as
    // many bytes as are counted here, three for a lone surrogate included.
    size_t bytes = 0;
    for (size_t i = 0; i < text.size() && i < index; ++i) {
        const char16_t c = text[i];
        const bool pair =
            c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        if (pair) {
            bytes += 4;
            ++i;
        } else {
            bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        }
    }
    return bytes;
}

// The no-hyphens list with the runs' fonts (and colours, unless left out)
// over their stretches; the caller unrefs it.
PangoAttrList* RunAttributes(std::u16string_view text, const CTextStyle& style, bool withColors, double alpha)
{
    const CPangoLibrary& pango = PangoLibrary();
    PangoAttrList* list = ThreadPango::NoHyphens();
    for (const CTextRun& run : style.runs) {
        // The length is cut against what is left after start, so start + length cannot overflow:
        // in a text of 10 units, start 8 and length 5 give 8 to 10.
        const size_t start = std::min(run.start, text.size());
        const size_t end = start + std::min(run.length, text.size() - start);
        const auto from = static_cast<guint>(Utf8Offset(text, start));
        const auto to = static_cast<guint>(Utf8Offset(text, end));
        if (from >= to)
            continue;
        // Pango wants byte offsets into the UTF-8 text, and the list takes over the attribute.
        const auto add = [&](PangoAttribute* attribute) {
            attribute->start_index = from;
            attribute->end_index = to;
            pango.pango_attr_list_insert(list, attribute);
        };
        if (run.font && run.font->Description() != nullptr)
            add(pango.pango_attr_font_desc_new(run.font->Description()));
        if (run.color && withColors) {
            const auto channel = [](double v) {
                return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535));
            };
            add(pango.pango_attr_foreground_new(channel(run.color->red), channel(run.color->green),
                                                channel(run.color->blue)));
            // A run's colour replaces the context's source, so the
            // context's alpha goes into it here.
            add(pango.pango_attr_foreground_alpha_new(channel(run.color->alpha * alpha)));
        }
    }
    return list;
}

// withColors: the runs' colours are drawn (not for a shadow, which takes
// its own colour throughout).
void Layout(PangoContext* context, std::u16string_view text, const CTextStyle& style, CSize constraint, Laid& out,
            bool withColors = true, double alpha = 1)
{
    NoteExclusiveUse(context);
    const std::string utf8 = ToUTF8(text);
    out.layout = PangoLibrary().pango_layout_new(context);
    PangoLayout* layout = out.layout;
    PangoLibrary().pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
    PangoLibrary().pango_layout_set_font_description(layout, style.font.Description());
    if (style.runs.empty()) {
        PangoLibrary().pango_layout_set_attributes(layout, Pango().attributes);
    } else {
        PangoAttrList* runs = RunAttributes(text, style, withColors, alpha);
        PangoLibrary().pango_layout_set_attributes(layout, runs);
        PangoLibrary().pango_attr_list_unref(runs);
    }
    // Pango counts in 32-bit units of 1/1024: wider than that is no limit.
    const bool hasWidth =
        std::isfinite(constraint.width) && constraint.width > 0 && constraint.width < double(INT_MAX / 2) / PANGO_SCALE;
    const bool singleLine = style.numberOfLines == 1 && style.lineBreak != ELineBreakMode::kWordWrap &&
                            style.lineBreak != ELineBreakMode::kCharWrap;
    // A single clipped line gets no width, since Pango would wrap it there; it runs on, and the
    // check at the end cuts the reported width instead.
    if (hasWidth && !(singleLine && style.lineBreak == ELineBreakMode::kClip)) {
        PangoLibrary().pango_layout_set_width(layout, static_cast<int>(std::lround(constraint.width * PANGO_SCALE)));
    }
    PangoLibrary().pango_layout_set_wrap(layout, style.lineBreak == ELineBreakMode::kCharWrap ? PANGO_WRAP_CHAR
                                                                                              : PANGO_WRAP_WORD);
    PangoLibrary().pango_layout_set_alignment(layout, style.alignment == ETextAlignment::kCenter  ? PANGO_ALIGN_CENTER
                                                      : style.alignment == ETextAlignment::kRight ? PANGO_ALIGN_RIGHT
                                                                                                  : PANGO_ALIGN_LEFT);
    const double height = std::isfinite(constraint.height) ? constraint.height : 0;
    // One line needs no look at the heights: at least one is always shown.
    int limit = style.numberOfLines == 1 ? 1 : LinesInHeight(layout, height);
    if (style.numberOfLines > 0) {
        limit = std::min(limit, style.numberOfLines);
    }
    const PangoEllipsizeMode ellipsize = EllipsizeOf(style.lineBreak);
    if (ellipsize != PANGO_ELLIPSIZE_NONE && hasWidth) {
        PangoLibrary().pango_layout_set_ellipsize(layout, ellipsize);
        // A negative height is a number of lines for each paragraph, not a distance. A text of
        // several paragraphs can therefore still have more lines than limit, and the min below
        // cuts those off.
        PangoLibrary().pango_layout_set_height(layout, singleLine ? -1 : -limit);
        out.truncated = PangoLibrary().pango_layout_is_ellipsized(layout);
    }
    out.total = PangoLibrary().pango_layout_get_line_count(layout);
    out.shown = std::min(out.total, limit);
    out.truncated = out.truncated || out.shown < out.total;
    if (out.shown == out.total) {
        PangoRectangle logical;
        PangoLibrary().pango_layout_get_extents(layout, nullptr, &logical);
        out.width = logical.width / double(PANGO_SCALE);
        out.height = (logical.y + logical.height) / double(PANGO_SCALE);
    } else {
        PangoLayoutIter* iter = PangoLibrary().pango_layout_get_iter(layout);
        int line = 0;
        do {
            PangoRectangle logical;
            PangoLibrary().pango_layout_iter_get_line_extents(iter, nullptr, &logical);
            out.width = std::max(out.width, logical.width / double(PANGO_SCALE));
            out.height = (logical.y + logical.height) / double(PANGO_SCALE);
        } while (++line < out.shown && PangoLibrary().pango_layout_iter_next_line(iter));
        PangoLibrary().pango_layout_iter_free(iter);
    }
    // Reached by a clipped single line or by a word too long to break. A line of 180 in a width of
    // 120 reports 120 and counts as truncated, which ShrunkToFit relies on.
    if (out.width > constraint.width && hasWidth) {
        // A clipped line is as wide as the rectangle shows.
        out.width = constraint.width;
        out.truncated = true;
    }
}

CTextMetrics MetricsOf(const Laid& laid)
{
    CTextMetrics metrics;
    // Rounds up to whole points with a little slack for noise in a width taken from the
    // constraint: 100.00001 gives 100. Pango's own sizes are multiples of 1/1024, so one unit over
    // 100 still gives 101.
    metrics.size = MakeSize(std::ceil(laid.width - 1e-4), std::ceil(laid.height - 1e-4));
    metrics.lineCount = laid.shown;
    metrics.truncated = laid.truncated;
    return metrics;
}

// Draws the lines counted in shown, with (x, y) as the layout's top left corner. The caller sets
// the source colour first; runs with a colour attribute override it.
void ShowLines(cairo_t* cr, const Laid& laid, double x, double y)
{
    PangoLayoutIter* iter = PangoLibrary().pango_layout_get_iter(laid.layout);
    int line = 0;
    do {
        PangoRectangle logical;
        PangoLibrary().pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        const int baseline = PangoLibrary().pango_layout_iter_get_baseline(iter);
        // Pango draws a line from its left end on the baseline, so the current point is moved
        // there; logical.x carries the shift of a centred or right-aligned line.
        cairo_move_to(cr, x + logical.x / double(PANGO_SCALE), y + baseline / double(PANGO_SCALE));
        PangoLibrary().pango_cairo_show_layout_line(cr, PangoLibrary().pango_layout_iter_get_line_readonly(iter));
    } while (++line < laid.shown && PangoLibrary().pango_layout_iter_next_line(iter));
    PangoLibrary().pango_layout_iter_free(iter);
}

} // namespace

CTextMetrics MeasureText(std::u16string_view text, const CTextStyle& style, CSize constraint)
{
    Laid laid;
    Layout(Pango().measure, text, style, constraint, laid);
    return MetricsOf(laid);
}

CTextMetrics DrawText(CGraphicsContext& context, std::u16string_view text, const CRect& rect, const CTextStyle& style)
{
    cairo_t* cr = context.CairoForText();
    // Adding the four numbers tests them in one go: an infinity or a NaN in any of them makes the
    // sum non-finite.
    if (cr == nullptr || IsEmpty(rect) ||
        !std::isfinite(rect.origin.x + rect.origin.y + rect.size.width + rect.size.height)) {
        return {};
    }
    ThreadPango& threadPango = Pango();
    PangoContext* pango = threadPango.draw;
    // The context follows the target's transform; asked again only when the
    // target or its transform changed since the last label.
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    cairo_surface_t* target = cairo_get_target(cr);
    // A bitwise compare is enough: a mere difference between 0 and -0 costs one extra update. The
    // update has to come before Layout, which works from the context as it then stands.
    if (target != threadPango.target || std::memcmp(&matrix, &threadPango.matrix, sizeof matrix) != 0) {
        PangoLibrary().pango_cairo_update_context(cr, pango);
        threadPango.target = target;
        threadPango.matrix = matrix;
    }
    Laid laid;
    const CRect box = Standardize(rect);
    Layout(pango, text, style, box.size, laid, true, context.Alpha());
    const double x = box.origin.x;
    double y = box.origin.y;
    // A box 40 high with 16 of text moves it down by 12; text taller than the box moves up and
    // sticks out evenly at both ends.
    if (style.centerVertically) {
        y += (box.size.height - laid.height) / 2;
    }
    const bool clip = style.lineBreak == ELineBreakMode::kClip;
    if (clip) {
        cairo_save(cr);
        // A path left by the caller would otherwise be added to the clip rectangle.
        cairo_new_path(cr);
        cairo_rectangle(cr, box.origin.x, box.origin.y, box.size.width, box.size.height);
        cairo_clip(cr);
    }
    const double alpha = context.Alpha();
    if (style.shadowColor.alpha > 0) {
        const CColor& c = style.shadowColor;
        cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha * alpha);
        const bool runColors = std::any_of(style.runs.begin(), style.runs.end(),
                                           [](const CTextRun& run) { return run.color.has_value(); });
        // A run's colour attribute would win over the shadow's source colour, so such a text is
        // laid out a second time without colours; the same style and size give the same lines.
        // Otherwise the first layout serves for both.
        if (runColors) {
            // The same lines without the runs' colours.
            Laid shadow;
            Layout(pango, text, style, box.size, shadow, false);
            ShowLines(cr, shadow, x + style.shadowOffset.width, y + style.shadowOffset.height);
        } else {
            ShowLines(cr, laid, x + style.shadowOffset.width, y + style.shadowOffset.height);
        }
    }
    const CColor& c = style.color;
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha * alpha);
    ShowLines(cr, laid, x, y);
    if (clip) {
        cairo_restore(cr);
    }
    // The cairo_move_to calls leave a current point behind, and cairo_restore does not bring an
    // earlier path back.
    cairo_new_path(cr);
    return MetricsOf(laid);
}

CTextStyle ShrunkToFit(std::u16string_view text, const CTextStyle& style, double width, double minimumSize)
{
    const double size = style.font.PointSize();
    if (!(minimumSize > 0) || minimumSize >= size || text.empty())
        return style;
    CTextStyle fitted = style;
    fitted.numberOfLines = 1;
    // Stops at the first size that fits. From 17.3 down to a minimum of 12 the last size tried is
    // 12.3, and the font stays there if nothing fits. A text with a line break never fits, since
    // its second line is left out.
    for (double s = size; s >= minimumSize; s -= 0.5) {
        fitted.font = style.font.WithSize(s);
        if (!MeasureText(text, fitted, MakeSize(width, 0)).truncated)
            break;
    }
    fitted.numberOfLines = style.numberOfLines;
    return fitted;
}

} // namespace pf
