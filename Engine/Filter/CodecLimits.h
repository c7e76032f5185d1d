// Bounds that keep hostile parameter records and streams from driving the
// codecs into huge allocations.
#pragma once

#include <cstddef>
#include <cstdint>

namespace CodecLimits {

// One image row of a predictor or a fax unit. Far above any real page width,
// small enough that a tiny stream cannot demand gigabytes.
constexpr uint64_t kMaxRowBytes = 16u << 20;

// Fax rows keep two arrays of changing elements per column.
constexpr int kMaxFaxColumns = 1 << 20;

// Decoders that read their whole input before decoding (JBIG2, JPX).
constexpr size_t kMaxWholeInput = size_t(1) << 30;

// Decoded samples a JPEG 2000 image may hold (the library keeps 32 bits each).
constexpr uint64_t kMaxJpxSamples = uint64_t(1) << 28;

// Entries of the tables that map the image grid onto each component: one
// per column and row of the image for every component. Heavily subsampled
// planes have few samples but full-size tables, so they get a budget of
// their own, far above what real images need.
constexpr uint64_t kMaxJpxLayoutEntries = uint64_t(1) << 24;

// Tiles of a JPEG 2000 image. The library keeps kilobytes of state for
// every tile of the grid, coded or not, so a header naming a tiny tile over
// a wide image costs hundreds of megabytes and seconds before any sample is
// read. Real images use one tile or a few thousand.
constexpr uint64_t kMaxJpxTiles = uint64_t(1) << 14;

// Working memory the JPEG library decoder may take.
constexpr size_t kMaxLibraryMemory = size_t(1) << 30;

// Working memory of the JBIG2 decoder: its page is one bit per pixel, so
// this holds a 2-gigapixel page with its dictionaries, far beyond a scan of
// any paper size, while a page header of a few bytes can no longer make it
// clear most of a gigabyte.
constexpr size_t kMaxJbig2Memory = size_t(256) << 20;

} // namespace CodecLimits
