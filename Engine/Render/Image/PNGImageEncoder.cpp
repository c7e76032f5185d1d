#include "Engine/Render/Image/PNGImageEncoder.h"

#include "Engine/Base/Thread.h"

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <png.h>
#include <zlib.h>

namespace {

// The largest side written, as libpng's default limits had it.
constexpr int64_t kPngLargestSide = 1000000;
// The image data is deflated in bands of about this many bytes, each on
// whichever thread is free, and the bands are joined into one zlib stream.
// A band starts from the 32 KiB before it as its dictionary, so the join
// costs next to nothing in size; the split depends on the image alone, so
// the file is the same whatever the number of cores.
constexpr int64_t kPngBandBytes = 128 * 1024;
constexpr size_t kPngWindowBytes = 32 * 1024;
// The scanlines are converted and deflated in pieces of about this size.
constexpr size_t kPngPieceBytes = 16 * 1024;
// Threads beyond the caller's that encode bands.
constexpr unsigned kPngMostHelpers = 7;

uint8_t Unpremultiply(uint32_t channel, uint32_t alpha)
{
    return alpha == 0 ? 0 : static_cast<uint8_t>(std::min<uint32_t>(255, (channel * 255 + alpha / 2) / alpha));
}

void ConvertRow(const uint8_t* src, int width, bool alpha, uint8_t* dst)
{
    if (!alpha) {
        // The opaque case, most pages: each pixel's colour bytes alone, in a
        // loop without the alpha tests.
        for (int x = 0; x < width; ++x, src += 4, dst += 3) {
            uint32_t word;
            std::memcpy(&word, src, 4);
            dst[0] = static_cast<uint8_t>(word >> 16);
            dst[1] = static_cast<uint8_t>(word >> 8);
            dst[2] = static_cast<uint8_t>(word);
        }
        return;
    }
    for (int x = 0; x < width; ++x, src += 4) {
        uint32_t word;
        std::memcpy(&word, src, 4);
        const uint32_t a = word >> 24;
        const uint32_t r = (word >> 16) & 0xFF;
        const uint32_t g = (word >> 8) & 0xFF;
        const uint32_t b = word & 0xFF;
        if (a == 255) {
            *dst++ = static_cast<uint8_t>(r);
            *dst++ = static_cast<uint8_t>(g);
            *dst++ = static_cast<uint8_t>(b);
            *dst++ = 255;
        } else {
            *dst++ = Unpremultiply(r, a);
            *dst++ = Unpremultiply(g, a);
            *dst++ = Unpremultiply(b, a);
            *dst++ = static_cast<uint8_t>(a);
        }
    }
}

// True when every pixel's alpha byte in rows [first, end) is 255. The
// words of a row are ANDed together and the row checked once: a branch
// per pixel cost more than the test.
bool PngRowsOpaque(const uint8_t* pixels, int width, int first, int end, int stride)
{
    for (int y = first; y < end; ++y) {
        const uint8_t* src = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
        uint32_t all = 0xFFFFFFFFu;
        for (int x = 0; x < width; ++x, src += 4) {
            uint32_t word;
            std::memcpy(&word, src, 4);
            all &= word;
        }
        if (all >> 24 != 255)
            return false;
    }
    return true;
}

// One thread's part of RunPngBands: the jobs it takes with its Worker.
template <typename Worker, typename Job>
struct PngBandsShare {
    Job* job;
    Worker* worker;
    std::atomic<int>* next;
    int count;

    void Work()
    {
        for (int i = next->fetch_add(1); i < count; i = next->fetch_add(1))
            (*job)(*worker, i);
    }
    static void* Run(void* share)
    {
        static_cast<PngBandsShare*>(share)->Work();
        return nullptr;
    }
};

// Runs job(worker, i) for every i below count, on the calling thread and
// on as many helper threads as the machine has cores for; each thread has a
// Worker of its own for the jobs it takes. The Workers are made and
// prepared (prepare(worker)) here, before any helper starts, and the
// helpers are plain threads: a thread that neither allocates nor frees gets
// no heap arena of its own, whose first page (a whole huge page, where the
// program's heap takes them) would cost more than its share of the bands.
// A helper that cannot be started leaves its share to the others; false
// when the Workers cannot be made.
template <typename Worker, typename Job, typename Prepare>
bool RunPngBands(int count, Job&& job, Prepare&& prepare)
{
    using Share = PngBandsShare<Worker, std::remove_reference_t<Job>>;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned helpers = std::min({kPngMostHelpers, cores - 1, static_cast<unsigned>(std::max(count - 1, 0))});
    std::unique_ptr<Worker[]> workers(new (std::nothrow) Worker[helpers + 1]);
    if (workers == nullptr)
        return false;
    for (unsigned t = 0; t <= helpers; ++t) {
        if (!prepare(workers[t]))
            return false;
    }
    std::atomic<int> next{0};
    Share shares[kPngMostHelpers + 1];
    ThreadHandle threads[kPngMostHelpers] = {};
    for (unsigned t = 0; t <= helpers; ++t)
        shares[t] = Share{&job, &workers[t], &next, count};
    for (unsigned t = 1; t <= helpers; ++t)
        threads[t - 1] = ThreadCreate(&Share::Run, &shares[t]);
    shares[0].Work();
    for (unsigned t = 0; t < helpers; ++t)
        ThreadJoin(threads[t]);
    return true;
}

struct CPngNoWorker {};

// The image's rows as PNG scanlines (filter byte 0, then the samples).
struct PngScanlines {
    const uint8_t* pixels;
    int width;
    int height;
    int stride;
    bool alpha;
    size_t rowBytes;

    // Rows [first, end) into out, which holds (end - first) x rowBytes.
    void Convert(int first, int end, uint8_t* out) const
    {
        for (int y = first; y < end; ++y, out += rowBytes) {
            out[0] = 0;
            ConvertRow(pixels + static_cast<size_t>(y) * static_cast<size_t>(stride), width, alpha, out + 1);
        }
    }
};

struct PngBand {
    int first = 0;
    int end = 0;
    // Raw deflate data that the next band continues: the last band finishes
    // the stream, the others end on a byte boundary.
    std::unique_ptr<uint8_t[]> deflated;
    size_t room = 0;
    size_t deflatedSize = 0;
    uLong adler = 0;
    size_t size = 0;
    bool ok = false;
};

// One thread's deflate state and buffers, kept from band to band and made
// (Prepare) on the thread that starts the helpers: fresh memory is the
// dearer part of a small band.
class CBandDeflater {
public:
    CBandDeflater()
    {
        m_ready = deflateInit2(&m_z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~CBandDeflater()
    {
        if (m_ready)
            deflateEnd(&m_z);
    }
    CBandDeflater(const CBandDeflater&) = delete;
    CBandDeflater& operator=(const CBandDeflater&) = delete;

    // The scanline buffers for the lines; false when the deflate state or
    // a buffer could not be made.
    bool Prepare(const PngScanlines& lines)
    {
        if (!m_ready)
            return false;
        m_pieceRows = static_cast<int>(std::max<size_t>(1, kPngPieceBytes / lines.rowBytes));
        m_windowRows = (kPngWindowBytes + lines.rowBytes - 1) / lines.rowBytes;
        m_raw.reset(new (std::nothrow) uint8_t[static_cast<size_t>(m_pieceRows) * lines.rowBytes]);
        m_window.reset(new (std::nothrow) uint8_t[m_windowRows * lines.rowBytes]);
        return m_raw != nullptr && m_window != nullptr;
    }

    // The output room a band of size bytes may need, whatever it holds.
    size_t Bound(size_t size) { return deflateBound(&m_z, static_cast<uLong>(size)) + 16; }

    // The band into its output room (band.deflated, band.room).
    bool Deflate(const PngScanlines& lines, bool last, PngBand& band)
    {
        if (!m_ready || band.deflated == nullptr || deflateReset(&m_z) != Z_OK)
            return false;
        if (band.first > 0 && !SetWindow(lines, band.first))
            return false;
        const size_t size = static_cast<size_t>(band.end - band.first) * lines.rowBytes;
        band.size = size;
        band.adler = adler32(0, nullptr, 0);
        // Left uninitialised: only the pages the output reaches are touched.
        m_z.next_out = band.deflated.get();
        m_z.avail_out = static_cast<uInt>(band.room);
        // The rows go in a few at a time through one small buffer: fresh
        // memory for a whole band would cost more than converting it.
        uint8_t* raw = m_raw.get();
        int result = Z_OK;
        for (int y = band.first; y < band.end && result == Z_OK; y += m_pieceRows) {
            const int end = std::min(band.end, y + m_pieceRows);
            const size_t bytes = static_cast<size_t>(end - y) * lines.rowBytes;
            lines.Convert(y, end, raw);
            band.adler = adler32(band.adler, raw, static_cast<uInt>(bytes));
            m_z.next_in = raw;
            m_z.avail_in = static_cast<uInt>(bytes);
            result = deflate(&m_z, end < band.end ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH);
            if (m_z.avail_in != 0)
                return false;
        }
        band.deflatedSize = band.room - m_z.avail_out;
        return last ? result == Z_STREAM_END : result == Z_OK;
    }

private:
    // The rows just before the band as the dictionary: what a single stream
    // would still have in its window there.
    bool SetWindow(const PngScanlines& lines, int first)
    {
        const size_t rows = std::min<size_t>(static_cast<size_t>(first), m_windowRows);
        const size_t size = rows * lines.rowBytes;
        uint8_t* window = m_window.get();
        lines.Convert(first - static_cast<int>(rows), first, window);
        const size_t keep = std::min(size, kPngWindowBytes);
        return deflateSetDictionary(&m_z, window + size - keep, static_cast<uInt>(keep)) == Z_OK;
    }

    z_stream m_z{};
    bool m_ready = false;
    int m_pieceRows = 1;
    size_t m_windowRows = 0;
    std::unique_ptr<uint8_t[]> m_raw;
    std::unique_ptr<uint8_t[]> m_window;
};

struct PngWriter {
    PngWriteFunction write;
    void* context;
    char message[256];
};

void OnPngError(png_structp png, png_const_charp message)
{
    auto* writer = static_cast<PngWriter*>(png_get_error_ptr(png));
    std::snprintf(writer->message, sizeof writer->message, "%s", message);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void OnPngWrite(png_structp png, png_bytep bytes, png_size_t size)
{
    auto* writer = static_cast<PngWriter*>(png_get_io_ptr(png));
    if (!writer->write(writer->context, bytes, size)) {
        png_error(png, "write failed");
    }
}

void OnPngFlush(png_structp) {}

// The file around the deflated bands, written by libpng: the signature and
// header, one IDAT a band (the zlib stream's header, the default level's,
// leads the first; the Adler-32 of all the scanlines ends the last), the
// end. Everything between setjmp and a possible longjmp lives in plain C
// objects or in objects made before setjmp.
bool WritePngFile(PngWriter* writer, int width, int height, bool alpha, const std::vector<PngBand>& bands,
                  const uint8_t trailer[4])
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, writer, OnPngError, OnPngWarning);
    if (png == nullptr) {
        std::snprintf(writer->message, sizeof writer->message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        // The error handler has said why, unless the header could not be made.
        if (info == nullptr) {
            std::snprintf(writer->message, sizeof writer->message, "out of memory");
        }
        png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, writer, OnPngWrite, OnPngFlush);
    // Every row is written unfiltered (its filter byte says "none"): rendered
    // pages (flat paper, text, line art) deflate smaller so than with the
    // per-row choice among all filters, which also costs more than the
    // compression itself.
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    static const png_byte kIdat[5] = {'I', 'D', 'A', 'T', 0};
    static const png_byte kIend[5] = {'I', 'E', 'N', 'D', 0};
    static const png_byte kZlibHeader[2] = {0x78, 0x9C};
    for (size_t i = 0; i < bands.size(); ++i) {
        const bool first = i == 0, last = i + 1 == bands.size();
        const size_t length = bands[i].deflatedSize + (first ? sizeof kZlibHeader : 0) + (last ? 4 : 0);
        png_write_chunk_start(png, kIdat, static_cast<png_uint_32>(length));
        if (first)
            png_write_chunk_data(png, kZlibHeader, sizeof kZlibHeader);
        png_write_chunk_data(png, bands[i].deflated.get(), bands[i].deflatedSize);
        if (last)
            png_write_chunk_data(png, trailer, 4);
        png_write_chunk_end(png);
    }
    png_write_chunk(png, kIend, nullptr, 0);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool EncodePNG(const uint8_t* pixels, int width, int height, int stride, bool alpha, PngWriteFunction write,
               void* context, std::string* error)
{
    auto fail = [&](const char* why) {
        if (error != nullptr) {
            *error = why;
        }
        return false;
    };
    if (pixels == nullptr || write == nullptr || width <= 0 || height <= 0 ||
        static_cast<int64_t>(stride) < static_cast<int64_t>(width) * 4) {
        return fail("invalid pixel buffer");
    }
    if (width > kPngLargestSide || height > kPngLargestSide) {
        return fail("image too large for PNG");
    }
    const size_t rowBytes = 1 + static_cast<size_t>(width) * (alpha ? 4 : 3);
    const int rowsPerBand =
        static_cast<int>(std::clamp<int64_t>(kPngBandBytes / static_cast<int64_t>(rowBytes), 1, height));
    const int bandCount = (height + rowsPerBand - 1) / rowsPerBand;
    std::vector<PngBand> bands;
    try {
        bands.resize(static_cast<size_t>(bandCount));
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    }
    for (int i = 0; i < bandCount; ++i) {
        bands[i].first = i * rowsPerBand;
        bands[i].end = std::min(height, (i + 1) * rowsPerBand);
    }
    // An image with alpha whose pixels are all opaque is written as RGB:
    // the same picture in three quarters of the bytes.
    if (alpha) {
        std::atomic<bool> opaque{true};
        const bool ran = RunPngBands<CPngNoWorker>(
            bandCount,
            [&](CPngNoWorker&, int i) {
                if (opaque.load(std::memory_order_relaxed) &&
                    !PngRowsOpaque(pixels, width, bands[i].first, bands[i].end, stride))
                    opaque.store(false, std::memory_order_relaxed);
            },
            [](CPngNoWorker&) { return true; });
        if (!ran)
            return fail("out of memory");
        alpha = !opaque.load();
    }
    const PngScanlines lines{pixels, width, height, stride, alpha, 1 + static_cast<size_t>(width) * (alpha ? 4 : 3)};
    bool roomMade = false;
    const bool ran = RunPngBands<CBandDeflater>(
        bandCount,
        [&](CBandDeflater& deflater, int i) { bands[i].ok = deflater.Deflate(lines, i == bandCount - 1, bands[i]); },
        [&](CBandDeflater& deflater) {
            if (!deflater.Prepare(lines))
                return false;
            if (roomMade)
                return true;
            // Each band's output room, made once before any helper starts.
            for (PngBand& band : bands) {
                band.room = deflater.Bound(static_cast<size_t>(band.end - band.first) * lines.rowBytes);
                band.deflated.reset(new (std::nothrow) uint8_t[band.room]);
                if (band.deflated == nullptr)
                    return false;
            }
            roomMade = true;
            return true;
        });
    if (!ran)
        return fail("out of memory");
    uLong adler = adler32(0, nullptr, 0);
    for (const PngBand& band : bands) {
        if (!band.ok)
            return fail("out of memory");
        adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.size));
    }

    const uint8_t trailer[4] = {static_cast<uint8_t>(adler >> 24), static_cast<uint8_t>(adler >> 16),
                                static_cast<uint8_t>(adler >> 8), static_cast<uint8_t>(adler)};
    PngWriter writer{write, context, {}};
    if (!WritePngFile(&writer, width, height, alpha, bands, trailer)) {
        return fail(writer.message);
    }
    return true;
}
