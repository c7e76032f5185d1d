// Codec throughput against the libraries used directly on the same input.
#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include "Engine/Filter/CodecFactory.h"
#include "Engine/Filter/FaxCodec.h"
#include "Engine/Filter/FlateCodec.h"

namespace ORVIA_UNITY_ID {

namespace {

using Bytes = std::vector<uint8_t>;

// A cursor over an input buffer it does not own. position stays at or below data->size(), because
// ReadMemory clamps each step to what is left.
struct Memory {
    const Bytes* data;
    size_t position;
};

// Copies the smaller of the room offered and the bytes left. The last chunk arrives together with
// the result 0, not in a separate empty call: for 10 bytes read 4 at a time the results are 1, 1,
// 0 with 4, 4 and 2 bytes delivered.
int ReadMemory(intptr_t context, unsigned char* buffer, unsigned int capacity, unsigned int* delivered)
{
    auto* m = reinterpret_cast<Memory*>(context);
    size_t n = std::min<size_t>(capacity, m->data->size() - m->position);
    std::memcpy(buffer, m->data->data() + m->position, n);
    m->position += n;
    *delivered = unsigned(n);
    return m->position < m->data->size() ? 1 : 0;
}

// Decodes input through decoder id into out, asking for the whole room.
size_t RunDecoder(int id, const Bytes& input, const void* params, Bytes& out)
{
    CDecoder* d = CreateDecoder(id);
    // The decoder holds only the address of this local as an integer, so m has to live until
    // ReleaseDecoder below has run.
    Memory m{&input, 0};
    d->SetInput(reinterpret_cast<intptr_t>(&m), ReadMemory);
    d->SetParameters(params);
    size_t placed = 0;
    for (;;) {
        // out.size() is a size_t while the decoder takes an unsigned int, so one request is capped
        // at 0x7FFFFFFF bytes and the loop goes round again for larger buffers.
        unsigned int count = unsigned(std::min<size_t>(out.size() - placed, 0x7FFFFFFF));
        int r = d->Decode(out.data() + placed, count);
        // A negative result leaves before that call's count is added, so a failure reaches the
        // caller as a total short of out.size(), which is what the benchmarks test.
        if (r < 0)
            break;
        placed += count;
        if (r == 0 || placed == out.size())
            break;
    }
    ReleaseDecoder(d);
    return placed;
}

// A xorshift generator whose whole state is x, advanced in place. The fixed seeds give the same
// sample data on every run, which keeps timings comparable. A seed must not be zero, since zero
// maps to itself. From x = 1 the first result is 270369.
uint32_t Next(uint32_t& x)
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// ---- Flate over text ----

struct TextSample {
    Bytes plain;
    Bytes packed;
    TextSample()
    {
        static const char* words[] = {"the ", "reader ",    "opens ", "a ",      "book ",
                                      "and ", "turns ",     "its ",   "pages, ", "chapter ",
                                      "by ",  "chapter.\n", "Light ", "falls ",  "on "};
        plain.reserve(64u << 20);
        uint32_t x = 7;
        // Words are appended whole, so the loop can pass 64 MiB (67,108,864 bytes) by part of a
        // word. The resize after it cuts the text to the exact length.
        while (plain.size() < (64u << 20)) {
            // The 15 must match the number of entries in words; a larger divisor would index past
            // the table.
            const char* w = words[Next(x) % 15];
            plain.insert(plain.end(), w, w + std::strlen(w));
        }
        plain.resize(64u << 20);
        // compressBound gives the worst-case size for the buffer. compress2 then overwrites size
        // with the length really produced, and the second resize trims packed to it.
        uLongf size = compressBound(uLong(plain.size()));
        packed.resize(size);
        compress2(packed.data(), &size, plain.data(), uLong(plain.size()), 6);
        packed.resize(size);
    }
};

// Builds the sample on the first call and shares it after that. The benchmarks call it ahead of
// their timing loops, so generating and compressing the text is not measured.
const TextSample& Text()
{
    static const TextSample sample;
    return sample;
}

void FlateDecode_ours(benchmark::State& state)
{
    const TextSample& s = Text();
    Bytes out(s.plain.size());
    for (auto _ : state) {
        // Creating and releasing the decoder falls inside the timed loop, as inflateInit and
        // inflateEnd do in the reference.
        size_t n = RunDecoder(5, s.packed, nullptr, out);
        if (n != s.plain.size())
            state.SkipWithError("short output");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.plain.size()));
}

void FlateDecode_ref(benchmark::State& state)
{
    const TextSample& s = Text();
    Bytes out(s.plain.size());
    for (auto _ : state) {
        z_stream z{};
        // The zeroed z_stream selects zlib's default allocators. Input and output are attached
        // after this call, before inflate first needs them.
        inflateInit(&z);
        z.next_in = const_cast<Bytef*>(s.packed.data());
        z.avail_in = uInt(s.packed.size());
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        // With all the input present and room for exactly the plain size, a single Z_FINISH call
        // has to reach the end of the stream. Any other result, including Z_OK, means the decode
        // is incomplete.
        if (inflate(&z, Z_FINISH) != Z_STREAM_END)
            state.SkipWithError("inflate failed");
        inflateEnd(&z);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.plain.size()));
}

// ---- Flate with PNG Paeth rows ----

struct PngSample {
    static constexpr int kSize = 4000;
    Bytes png;
    Bytes zlibStream; // the concatenated IDAT data
    size_t rowBytes = kSize * 3;

    // libpng hands back the pointer given to png_set_write_fn, here the png member, and each piece
    // of output is appended to it.
    static void WritePng(png_structp p, png_bytep data, png_size_t n)
    {
        auto* out = static_cast<Bytes*>(png_get_io_ptr(p));
        out->insert(out->end(), data, data + n);
    }

    PngSample()
    {
        Bytes pixels(rowBytes * kSize);
        uint32_t x = 99;
        // Diagonal bands 16 pixels wide, an offset of 40 per channel and noise of 0 to 7. For
        // pixel 32 of row 0, channel 1, that is 32 / 16 * 9 + 40 = 58 plus the noise, so 58 to 65.
        // Larger sums wrap in the cast to uint8_t.
        for (int y = 0; y < kSize; ++y)
            for (int i = 0; i < kSize * 3; ++i)
                pixels[size_t(y) * rowBytes + i] = uint8_t((i / 3 + y) / 16 * 9 + (i % 3) * 40 + (Next(x) & 7));
        png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(p);
        png_set_write_fn(p, &png, WritePng, nullptr);
        png_set_IHDR(p, info, kSize, kSize, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        // Restricts the encoder to the Paeth filter instead of letting it choose one per row, so
        // the benchmark exercises that predictor.
        png_set_filter(p, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
        png_write_info(p, info);
        for (int y = 0; y < kSize; ++y)
            png_write_row(p, pixels.data() + size_t(y) * rowBytes);
        png_write_end(p, info);
        png_destroy_write_struct(&p, &info);
        // Chunks after the 8-byte signature: length, type, data, CRC.
        size_t at = 8;
        // Twelve bytes is the smallest chunk, one with no data: 4 of length, 4 of type and 4 of
        // CRC. The test keeps the header reads below inside the buffer.
        while (at + 12 <= png.size()) {
            uint32_t length =
                uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
            // The encoder may split one zlib stream over several IDAT chunks, so their data is
            // joined in file order without headers or CRCs.
            if (std::memcmp(png.data() + at + 4, "IDAT", 4) == 0)
                zlibStream.insert(zlibStream.end(), png.begin() + long(at + 8), png.begin() + long(at + 8 + length));
            // The length field counts the data alone. IHDR at offset 8 has 13 bytes of data, so
            // the next chunk starts at 8 + 12 + 13 = 33.
            at += 12 + length;
        }
    }
};

const PngSample& Png()
{
    static const PngSample sample;
    return sample;
}

void FlatePngPredictor_ours(benchmark::State& state)
{
    const PngSample& s = Png();
    // These values have to describe the rows WritePng stored: 4000 pixels of 3 samples at 8 bits.
    // Inflated, each row is 12,001 bytes, a filter type byte followed by 12,000 of pixels, while
    // out has room for the pixels only.
    FlateParams params;
    params.predictor = 15;
    params.columns = PngSample::kSize;
    params.colors = 3;
    params.bitsPerComponent = 8;
    Bytes out(s.rowBytes * PngSample::kSize);
    for (auto _ : state) {
        if (RunDecoder(5, s.zlibStream, &params, out) != out.size())
            state.SkipWithError("short output");
        benchmark::DoNotOptimize(out.data());
    }
}

struct PngReader {
    const Bytes* data;
    size_t position;
    static void Read(png_structp p, png_bytep out, png_size_t n)
    {
        auto* r = static_cast<PngReader*>(png_get_io_ptr(p));
        std::memcpy(out, r->data->data() + r->position, n);
        r->position += n;
    }
};

void FlatePngPredictor_ref(benchmark::State& state)
{
    const PngSample& s = Png();
    Bytes out(s.rowBytes * PngSample::kSize);
    for (auto _ : state) {
        // A fresh reader each time starts again at the PNG signature. It is used through its
        // address, so it must outlive the read struct destroyed at the end of the iteration.
        // libpng needs the whole file here, not the bare zlibStream.
        PngReader reader{&s.png, 0};
        png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(p);
        png_set_read_fn(p, &reader, PngReader::Read);
        png_read_info(p, info);
        for (int y = 0; y < PngSample::kSize; ++y)
            png_read_row(p, out.data() + size_t(y) * s.rowBytes, nullptr);
        png_destroy_read_struct(&p, &info, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
}

// ---- DCT ----

struct JpegSample {
    static constexpr int kWidth = 4000;
    static constexpr int kHeight = 3000;
    Bytes jpeg;
    JpegSample()
    {
        Bytes row(kWidth * 3);
        jpeg_compress_struct c;
        jpeg_error_mgr err;
        c.err = jpeg_std_error(&err);
        jpeg_create_compress(&c);
        // A null pointer and zero size make jpeg_mem_dest allocate the buffer itself and enlarge
        // it as needed. mem and size are final only after jpeg_finish_compress, and
        // jpeg_destroy_compress does not release the buffer, hence the separate free.
        unsigned char* mem = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&c, &mem, &size);
        c.image_width = kWidth;
        c.image_height = kHeight;
        c.input_components = 3;
        c.in_color_space = JCS_RGB;
        // The defaults depend on the input colour space, so they follow it. They also set the
        // quality, so jpeg_set_quality comes after them.
        jpeg_set_defaults(&c);
        jpeg_set_quality(&c, 90, TRUE);
        jpeg_start_compress(&c, TRUE);
        uint32_t x = 5;
        while (c.next_scanline < c.image_height) {
            int y = int(c.next_scanline);
            // A gradient across and down with noise of 0 to 15. At x = 2000, y = 1200, channel 1,
            // it is 127 + 100 + 60 = 287 plus noise, which the mask wraps to 31 to 46.
            for (int i = 0; i < kWidth * 3; ++i)
                row[size_t(i)] = uint8_t((i / 3 * 255 / kWidth + y / 12 + (i % 3) * 60 + (Next(x) & 15)) & 0xFF);
            JSAMPROW r = row.data();
            jpeg_write_scanlines(&c, &r, 1);
        }
        jpeg_finish_compress(&c);
        jpeg.assign(mem, mem + size);
        jpeg_destroy_compress(&c);
        free(mem);
    }
};

const JpegSample& Jpeg()
{
    static const JpegSample sample;
    return sample;
}

void DctDecode_ours(benchmark::State& state)
{
    const JpegSample& s = Jpeg();
    Bytes out(size_t(JpegSample::kWidth) * 3 * JpegSample::kHeight);
    for (auto _ : state) {
        if (RunDecoder(1, s.jpeg, nullptr, out) != out.size())
            state.SkipWithError("short output");
        benchmark::DoNotOptimize(out.data());
    }
}

void DctDecode_ref(benchmark::State& state)
{
    const JpegSample& s = Jpeg();
    Bytes out(size_t(JpegSample::kWidth) * 3 * JpegSample::kHeight);
    for (auto _ : state) {
        jpeg_decompress_struct d;
        jpeg_error_mgr err;
        d.err = jpeg_std_error(&err);
        jpeg_create_decompress(&d);
        jpeg_mem_src(&d, s.jpeg.data(), (unsigned long)s.jpeg.size());
        jpeg_read_header(&d, TRUE);
        jpeg_start_decompress(&d);
        size_t row = size_t(d.output_width) * d.output_components;
        while (d.output_scanline < d.output_height) {
            JSAMPROW rows[16];
            // Up to 16 rows are requested, but libjpeg may deliver fewer. Row pointers and the
            // loop test are both taken from output_scanline again on each pass, so a short
            // delivery neither skips nor repeats a row.
            JDIMENSION want = std::min<JDIMENSION>(16, d.output_height - d.output_scanline);
            for (JDIMENSION i = 0; i < want; ++i)
                rows[i] = out.data() + row * (d.output_scanline + i);
            jpeg_read_scanlines(&d, rows, want);
        }
        jpeg_finish_decompress(&d);
        jpeg_destroy_decompress(&d);
        benchmark::DoNotOptimize(out.data());
    }
}

// ---- Group 4 fax ----

struct MemoryTiff {
    // Serves as an in-memory file for libtiff, with data as its content and position as the file
    // offset shared by the callbacks.
    Bytes data;
    size_t position = 0;
    static tsize_t Read(thandle_t h, tdata_t buf, tsize_t n)
    {
        auto* m = static_cast<MemoryTiff*>(h);
        // Seek can leave position beyond the end. The inner min stops the subtraction from
        // wrapping: with 100 bytes and position 120 it gives 0 bytes to copy.
        size_t k = std::min<size_t>(size_t(n), m->data.size() - std::min(m->position, m->data.size()));
        std::memcpy(buf, m->data.data() + m->position, k);
        m->position += k;
        return tsize_t(k);
    }
    static tsize_t Write(thandle_t h, tdata_t buf, tsize_t n)
    {
        auto* m = static_cast<MemoryTiff*>(h);
        // Grows the data only when the write runs past its end, so a write after seeking back
        // overwrites bytes in place without truncating the rest.
        if (m->data.size() < m->position + size_t(n))
            m->data.resize(m->position + size_t(n));
        std::memcpy(m->data.data() + m->position, buf, size_t(n));
        m->position += size_t(n);
        return n;
    }
    static toff_t Seek(thandle_t h, toff_t off, int whence)
    {
        auto* m = static_cast<MemoryTiff*>(h);
        if (whence == SEEK_SET)
            m->position = size_t(off);
        else if (whence == SEEK_CUR)
            m->position += size_t(off);
        else
            m->position = m->data.size() + size_t(off);
        return m->position;
    }
    // Closing leaves the bytes alone, which lets FaxSample write the page, close it and open the
    // same object for reading.
    static int Close(thandle_t) { return 0; }
    static toff_t Size(thandle_t h) { return static_cast<MemoryTiff*>(h)->data.size(); }
    // Returning 0 says that no mapping is available, so libtiff goes through Read instead.
    static int Map(thandle_t, tdata_t*, toff_t*) { return 0; }
    static void Unmap(thandle_t, tdata_t, toff_t) {}
    // libtiff keeps this as its handle, so the object must not move or die while the TIFF is open.
    TIFF* Open(const char* mode)
    {
        position = 0;
        return TIFFClientOpen("page", mode, this, Read, Write, Seek, Close, Size, Map, Unmap);
    }
};

struct FaxSample {
    static constexpr int kWidth = 2480;
    static constexpr int kHeight = 3508;
    MemoryTiff file;
    TIFF* reader = nullptr;
    Bytes strip;
    size_t rowBytes = (kWidth + 7) / 8;

    FaxSample()
    {
        // A text page: lines of glyph-sized blobs with margins.
        Bytes page(rowBytes * kHeight, 0);
        uint32_t x = 3;
        // Blobs are 8 to 19 pixels wide and 20 to 35 high. That fits the 30 and 40 kept free in
        // the loop conditions, so no pixel falls outside the page, and the step of at least 22
        // keeps neighbours apart.
        for (int line = 200; line + 40 < kHeight - 200; line += 50)
            for (int cx = 200; cx + 30 < kWidth - 200; cx += 22 + int(Next(x) % 8)) {
                if (Next(x) % 9 == 0)
                    continue;
                int w = 8 + int(Next(x) % 12), h = 20 + int(Next(x) % 16);
                for (int yy = 0; yy < h; ++yy)
                    for (int xx = 0; xx < w; ++xx)
                        if (((xx * 3 + yy) % 7) < 4 || yy < 3 || xx < 2) {
                            int px = cx + xx, py = line + yy;
                            // The leftmost pixel is the highest bit. Pixel 205 is in byte 25 of
                            // its row, with mask 0x80 >> 5 = 0x04.
                            page[size_t(py) * rowBytes + size_t(px >> 3)] |= uint8_t(0x80 >> (px & 7));
                        }
            }
        TIFF* w = file.Open("w");
        TIFFSetField(w, TIFFTAG_IMAGEWIDTH, kWidth);
        TIFFSetField(w, TIFFTAG_IMAGELENGTH, kHeight);
        TIFFSetField(w, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(w, TIFFTAG_SAMPLESPERPIXEL, 1);
        // One strip holds all the rows, so strip 0 is the complete page for both benchmarks.
        TIFFSetField(w, TIFFTAG_ROWSPERSTRIP, kHeight);
        TIFFSetField(w, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField(w, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFWriteEncodedStrip(w, 0, page.data(), tsize_t(page.size()));
        // Closing writes out the directory, so it must come before the file is opened for reading.
        TIFFClose(w);
        reader = file.Open("r");
        uint64_t* counts = nullptr;
        // counts is set to an array that belongs to libtiff and must not be freed here. Its first
        // entry is the compressed size of the single strip.
        TIFFGetField(reader, TIFFTAG_STRIPBYTECOUNTS, &counts);
        strip.resize(counts[0]);
        TIFFReadRawStrip(reader, 0, strip.data(), tsize_t(strip.size()));
    }
};

FaxSample& Fax()
{
    static FaxSample sample;
    return sample;
}

void FaxG4Decode_ours(benchmark::State& state)
{
    FaxSample& s = Fax();
    // The raw strip carries no header, so the width and polarity must be given here. blackIs1
    // agrees with the MINISWHITE page, in which set bits are ink.
    FaxParams params;
    params.k = -1;
    params.columns = FaxSample::kWidth;
    params.blackIs1 = 1;
    Bytes out(s.rowBytes * FaxSample::kHeight);
    for (auto _ : state) {
        if (RunDecoder(3, s.strip, &params, out) != out.size())
            state.SkipWithError("short output");
        benchmark::DoNotOptimize(out.data());
    }
}

void FaxG4Decode_ref(benchmark::State& state)
{
    FaxSample& s = Fax();
    Bytes out(s.rowBytes * FaxSample::kHeight);
    for (auto _ : state) {
        // The reader was opened while the sample was built, so parsing the TIFF directory stays
        // out of the timing. libtiff reports failure with a negative count.
        if (TIFFReadEncodedStrip(s.reader, 0, out.data(), tsize_t(out.size())) < 0)
            state.SkipWithError("libtiff failed");
        benchmark::DoNotOptimize(out.data());
    }
}

} // namespace

// Each pair shares a name up to the slash, so a benchmark filter such as FlateDecode runs both
// sides.
BENCHMARK(FlateDecode_ours)->Name("FlateDecode/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(FlateDecode_ref)->Name("FlateDecode/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(FlatePngPredictor_ours)->Name("FlatePngPredictor/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(FlatePngPredictor_ref)->Name("FlatePngPredictor/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(DctDecode_ours)->Name("DctDecode/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(DctDecode_ref)->Name("DctDecode/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(FaxG4Decode_ours)->Name("FaxG4Decode/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(FaxG4Decode_ref)->Name("FaxG4Decode/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
