// Pango, the platform's UI text, loaded on first use.
//
// Pango comes only as shared objects, and with it some forty more (GLib,
// HarfBuzz, X11 through Cairo's shared copy, the mount and SELinux libraries
// through GIO); mapping and relocating them was most of the start of a
// program that links the kit. Programs that draw no UI text (a page read
// headless, a cover) never need it, so the text layout and the UI fonts
// reach Pango through this table, filled when the first text is laid out.
// A program that links the Debian libraries' archives exports its Cairo,
// fontconfig and FreeType (cmake/PangoShared.list), so that the Pango loaded
// here draws with those copies, as it did when linked at start.
#pragma once

#include <pango/pangocairo.h>

namespace pf {

#define ORVIA_PANGO_FUNCTIONS(X)                                                                                       \
    X(g_object_unref)                                                                                                  \
    X(pango_attr_font_desc_new)                                                                                        \
    X(pango_attr_foreground_alpha_new)                                                                                 \
    X(pango_attr_foreground_new)                                                                                       \
    X(pango_attr_insert_hyphens_new)                                                                                   \
    X(pango_attr_list_insert)                                                                                          \
    X(pango_attr_list_new)                                                                                             \
    X(pango_attr_list_unref)                                                                                           \
    X(pango_cairo_context_set_font_options)                                                                            \
    X(pango_cairo_font_map_get_default)                                                                                \
    X(pango_cairo_show_layout_line)                                                                                    \
    X(pango_cairo_update_context)                                                                                      \
    X(pango_font_description_free)                                                                                     \
    X(pango_font_description_new)                                                                                      \
    X(pango_font_description_set_absolute_size)                                                                        \
    X(pango_font_description_set_family)                                                                               \
    X(pango_font_description_set_style)                                                                                \
    X(pango_font_description_set_weight)                                                                               \
    X(pango_font_map_create_context)                                                                                   \
    X(pango_layout_get_extents)                                                                                        \
    X(pango_layout_get_iter)                                                                                           \
    X(pango_layout_get_line_count)                                                                                     \
    X(pango_layout_is_ellipsized)                                                                                      \
    X(pango_layout_iter_free)                                                                                          \
    X(pango_layout_iter_get_baseline)                                                                                  \
    X(pango_layout_iter_get_line_extents)                                                                              \
    X(pango_layout_iter_get_line_readonly)                                                                             \
    X(pango_layout_iter_next_line)                                                                                     \
    X(pango_layout_new)                                                                                                \
    X(pango_layout_set_alignment)                                                                                      \
    X(pango_layout_set_attributes)                                                                                     \
    X(pango_layout_set_ellipsize)                                                                                      \
    X(pango_layout_set_font_description)                                                                               \
    X(pango_layout_set_height)                                                                                         \
    X(pango_layout_set_text)                                                                                           \
    X(pango_layout_set_width)                                                                                          \
    X(pango_layout_set_wrap)

// The functions the platform calls, each typed as Pango declares it.
struct CPangoLibrary {
#define ORVIA_PANGO_MEMBER(name) decltype(&::name) name = nullptr;
    ORVIA_PANGO_FUNCTIONS(ORVIA_PANGO_MEMBER)
#undef ORVIA_PANGO_MEMBER
};

// The table, Pango loaded by the first call (from any thread). A system
// without Pango's shared objects ends the program with the loader's
// message, as it did when they were linked at start.
const CPangoLibrary& PangoLibrary();

// True once Pango is loaded in this process (for tests of what loads it).
bool IsPangoLoaded();

} // namespace pf
