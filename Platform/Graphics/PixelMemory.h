// Memory for large pixel buffers. A page or a window's picture is some
// megabytes drawn once from top to bottom; taken in pages of 4 KiB each,
// the first touch of every page costs the kernel a fault, which made up most
// of the time a page read spent filling fresh buffers. Buffers of 2 MiB and
// more are therefore aligned to and asked for in the kernel's huge pages
// (on a kernel that offers them on request; elsewhere nothing changes).
#pragma once

#include <cstddef>
#include <cstdint>

typedef struct _cairo_surface cairo_surface_t;

namespace pf {

// bytes of pixel memory, set to zero when asked; freed with std::free. Null
// for no bytes or when memory runs out.
uint8_t* AllocatePixelMemory(size_t bytes, bool zeroed);

// An image surface of width x height pixels (RGB24 when opaque, else
// ARGB32) over pixel memory of its own, set to zero, which goes with the
// surface. Null for a size the drawing library refuses or when memory runs
// out.
cairo_surface_t* CreatePixelSurface(int width, int height, bool opaque);

} // namespace pf
