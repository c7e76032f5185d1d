// CoverFetch: 500 store book rows laid out and filled: each row's cover, a
// 150 x 200 JPEG of about 20 KiB served on loopback by the platform's HTTP
// server (on a run loop of its own thread), fetched, decoded and drawn into
// its 75 x 100 place. Ours: the rows (OPDS book bodies on a phone) made and
// laid out, the main run loop run until every cover has arrived, then each
// cover view drawn. Ref: libcurl's multi interface fetching the same 500
// addresses, libjpeg decoding each answer and Cairo scaling it into a
// 75 x 100 surface. Both count the covers decoded and the bytes received,
// and fail when a cover is missing. Rows are filled 25 at a time on both
// sides, as a list fills the rows that scroll into view (the loopback
// server takes 32 connections at once).
#include <benchmark/benchmark.h>

#include "Classes/BookStore/Screens/BookStoreOPDSBookListBody.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/Views/Controls/ActivityIndicatorView.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Snapshot.h"
#include "bench/BenchHttpServer.h"

#include <cairo.h>
#include <curl/curl.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <unistd.h>

namespace ORVIA_UNITY_ID {

namespace {

// Measures the whole way of a cover from request to drawn pixels, 500 covers per iteration.
// CCoverSite generates the JPEG files and serves them; each side has its own site and builds its
// addresses before timing starts. Our side makes list rows and runs the main loop until their
// waiting views are hidden, while the reference drives curl, CoverDecode and Cairo by hand. Both
// work through 20 batches of 25 and finish one batch before starting the next. The checks after
// the loops look at the last iteration.
constexpr int kCovers = 500;
constexpr int kCoverWidth = 150, kCoverHeight = 200;
constexpr int kDrawWidth = 75, kDrawHeight = 100;
constexpr int kBatch = 25;

// A cover: a gradient with noise, so that it does not compress to nothing.
std::string CoverJpeg(uint32_t seed)
{
    std::vector<unsigned char> rgb(size_t(kCoverWidth) * kCoverHeight * 3);
    for (int y = 0; y < kCoverHeight; ++y) {
        for (int x = 0; x < kCoverWidth; ++x) {
            // A linear congruential step that wraps at 32 bits, so a seed gives the same picture
            // each time. Only bits 16 and up are used, since the low bits of such a generator
            // repeat quickly.
            seed = seed * 1103515245u + 12345u;
            unsigned char* p = &rgb[(size_t(y) * kCoverWidth + x) * 3];
            // The noise cannot overflow a byte: red is at most 149 + 15 = 164 and green at most
            // 199 + 7 = 206. Blue is noise alone, from 0 to 63.
            p[0] = static_cast<unsigned char>(x + (seed >> 28));
            p[1] = static_cast<unsigned char>(y + (seed >> 27 & 7));
            p[2] = static_cast<unsigned char>((seed >> 16) & 0x3F);
        }
    }
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // The error handler has to be in place before jpeg_create_compress, which may already report
    // through it.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With a null buffer libjpeg allocates the memory and enlarges it as needed. Pointer and size
    // are final only after jpeg_finish_compress, and the caller frees the buffer once it is
    // copied.
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = kCoverWidth;
    c.image_height = kCoverHeight;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // Picks its defaults from the input colour space, so that is set before this call, and the
    // quality after it, as it would be overwritten otherwise.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = &rgb[size_t(c.next_scanline) * kCoverWidth * 3];
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    std::free(out);
    return bytes;
}

class CCoverSite {
public:
    CCoverSite()
    {
        static int made = 0;
        // The process id and the running number keep apart the folders of two processes and of the
        // two sites within one process.
        m_folder = std::filesystem::temp_directory_path() /
                   ("orvia-cover-bench-" + std::to_string(getpid()) + "-" + std::to_string(made++));
        std::filesystem::create_directories(m_folder / "c");
        for (int i = 0; i < kCovers; ++i) {
            // The multiplier is odd, so 500 different indexes give 500 different seeds even after
            // the product wraps: 7 for index 0, 2654435768 for index 1.
            const std::string jpeg = CoverJpeg(uint32_t(i) * 2654435761u + 7);
            m_bytes += jpeg.size();
            // The temporary stream closes at the end of the statement, so each file is complete
            // before the server starts.
            std::ofstream(m_folder / "c" / (std::to_string(i) + ".jpg"), std::ios::binary) << jpeg;
        }
        m_server = std::make_unique<CBenchHttpServer>(m_folder.string());
    }
    ~CCoverSite()
    {
        // Stops the server before its files go. The removal reports into an error code, so the
        // destructor does not throw when a file cannot be deleted.
        m_server.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    std::string Url(int i) const { return m_server->Url("/c/" + std::to_string(i) + ".jpg"); }
    size_t Bytes() const { return m_bytes; }

private:
    std::filesystem::path m_folder;
    std::unique_ptr<CBenchHttpServer> m_server;
    size_t m_bytes = 0;
};

// One site per side: the connections one side keeps open must not count
// against the other's at the server.
CCoverSite& Covers(int side)
{
    // The first call builds both sites, 1,000 files in all. It comes before either timed loop, and
    // the folders are removed at program exit.
    static CCoverSite sites[2];
    return sites[side];
}

void BM_CoverFetch_ours(benchmark::State& state)
{
    CCoverSite& site = Covers(0);
    pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kPhone));
    pf::CSystemClock clock;
    pf::CRunLoop loop(clock);
    // The loop is a local that the platform now points to; it is taken back at the end of the
    // function, before the loop is destroyed.
    pf::SetMainRunLoop(&loop);
    pf::CHttpClientConfig config;
    config.loopbackOnly = true;
    pf::CHttpClient::SetSharedConfig(config);
    std::vector<std::u16string> urls;
    for (int i = 0; i < kCovers; ++i)
        urls.push_back(pf::FromUTF8(site.Url(i)));
    int decoded = 0;
    for (auto _ : state) {
        decoded = 0;
        for (int first = 0; first < kCovers; first += kBatch) {
            std::vector<std::shared_ptr<BookStoreOPDSBookListBody>> rows;
            for (int i = first; i < first + kBatch && i < kCovers; ++i) {
                auto item = std::make_shared<CustomStoreItemInformation>();
                item->strIdentifier = u"b" + pf::FromUTF8(std::to_string(i));
                item->strTitle = u"Book";
                item->strImageUrl = urls[size_t(i)];
                item->itemtype = 5;
                auto row = BookStoreOPDSBookListBody::Create(pf::MakeRect(0, 0, 320, 128));
                row->iphoneBody = true;
                // The row gets its kind and its book before initLayout is called; keep this order.
                row->setBookInfo(item);
                row->initLayout();
                rows.push_back(std::move(row));
            }
            // Kept outside the condition, so rows already found finished are not looked at again
            // each time the loop asks. The wait ends when the count reaches the batch size, in
            // whatever order the covers arrive.
            size_t next = 0;
            loop.RunUntil(
                [&] {
                    while (next < rows.size() && rows[next]->waittingView()->IsHidden())
                        ++next;
                    return next == rows.size();
                },
                60);
            for (const auto& row : rows) {
                const pf::CImage drawn = pf::SnapshotView(*row->bookCover(), 1);
                benchmark::DoNotOptimize(drawn.PixelWidth());
                // A hidden waiting view only ends the wait; a cover counts when its image is
                // really there.
                decoded += row->bookInfo()->imageCover != nullptr;
            }
        }
    }
    pf::SetMainRunLoop(nullptr);
    state.counters["covers"] = decoded;
    state.counters["bytes"] = double(site.Bytes());
    if (decoded != kCovers)
        state.SkipWithError("a cover did not arrive");
}

// Curl may deliver one body in many pieces, so each is appended. Returning fewer bytes than were
// handed over would make curl abort the transfer.
size_t CoverFetchAppend(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// The libjpeg manager must stay the first member: CoverJpegFail gets a pointer to it and casts
// that to the whole struct to reach the jump buffer.
struct CoverJpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// The library expects error_exit not to return, and its default ends the process. This one jumps
// back to the setjmp in CoverDecode instead, which then returns null.
void CoverJpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<CoverJpegError*>(info->err)->jump, 1); }

// The answer decoded into an RGB24 surface; null when it is no JPEG.
cairo_surface_t* CoverDecode(const std::string& bytes)
{
    jpeg_decompress_struct d;
    CoverJpegError err;
    d.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = CoverJpegFail;
    cairo_surface_t* surface = nullptr;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&d);
        if (surface)
            cairo_surface_destroy(surface);
        return nullptr;
    }
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&d, TRUE);
    // Set after the header is read, which fills in the defaults, and before decompression starts.
    // It guarantees three bytes per pixel, which the row buffer and the packing below rely on.
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(d.output_width), int(d.output_height));
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::vector<unsigned char> row(size_t(d.output_width) * 3);
    while (d.output_scanline < d.output_height) {
        // Taken before the read, because jpeg_read_scanlines advances output_scanline.
        const int y = int(d.output_scanline);
        JSAMPROW line = row.data();
        jpeg_read_scanlines(&d, &line, 1);
        // An RGB24 pixel is a 32-bit word with the top byte unused, so red 0x12, green 0x34, blue
        // 0x56 becomes 0x00123456. Rows are found through the stride, which Cairo chooses.
        auto* out = reinterpret_cast<uint32_t*>(pixels + size_t(y) * stride);
        for (size_t x = 0; x < d.output_width; ++x)
            out[x] = uint32_t(row[x * 3]) << 16 | uint32_t(row[x * 3 + 1]) << 8 | row[x * 3 + 2];
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    // The pixels were written behind Cairo's back, so it must be told before the surface is used
    // as a source.
    cairo_surface_mark_dirty(surface);
    return surface;
}

void BM_CoverFetch_ref(benchmark::State& state)
{
    CCoverSite& site = Covers(1);
    std::vector<std::string> urls;
    for (int i = 0; i < kCovers; ++i)
        urls.push_back(site.Url(i));
    int decoded = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        decoded = 0;
        bytes = 0;
        // Made anew for each iteration: connections are reused from batch to batch within a pass
        // but not carried into the next one.
        CURLM* multi = curl_multi_init();
        // Sized once and never grown, because each transfer holds a pointer to its string until it
        // ends.
        std::vector<std::string> bodies(kCovers);
        cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kDrawWidth, kDrawHeight);
        for (int first = 0; first < kCovers; first += kBatch) {
            std::vector<CURL*> handles;
            for (int i = first; i < first + kBatch && i < kCovers; ++i) {
                CURL* easy = curl_easy_init();
                curl_easy_setopt(easy, CURLOPT_URL, urls[size_t(i)].c_str());
                // Bypasses any proxy set in the environment, so the requests go straight to the
                // loopback server.
                curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
                curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, CoverFetchAppend);
                curl_easy_setopt(easy, CURLOPT_WRITEDATA, &bodies[size_t(i)]);
                // Carries the cover's index through curl as a pointer-sized value, since transfers
                // finish in any order and the message has to lead back to its body.
                curl_easy_setopt(easy, CURLOPT_PRIVATE, reinterpret_cast<char*>(intptr_t(i)));
                curl_multi_add_handle(multi, easy);
                handles.push_back(easy);
            }
            int running = 0;
            do {
                curl_multi_perform(multi, &running);
                int left = 0;
                // Drained after each perform, including the one that brings running down to 0, so
                // the last transfers of a batch are handled before the loop ends.
                while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                    if (message->msg != CURLMSG_DONE || message->data.result != CURLE_OK)
                        continue;
                    char* which = nullptr;
                    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &which);
                    const std::string& body = bodies[size_t(reinterpret_cast<intptr_t>(which))];
                    // Counted before decoding, so an error page sent as an ordinary answer also
                    // adds its size. It then fails to decode, and the check at the end sees it in
                    // both figures.
                    bytes += body.size();
                    cairo_surface_t* cover = CoverDecode(body);
                    if (!cover)
                        continue;
                    // Drawn into its place as the row draws it.
                    cairo_t* cr = cairo_create(target);
                    // Set before the source, so the cover is scaled along with the drawing: 75 /
                    // 150 and 100 / 200 both give 0.5. A new context per cover keeps the scales
                    // from multiplying.
                    cairo_scale(cr, double(kDrawWidth) / cairo_image_surface_get_width(cover),
                                double(kDrawHeight) / cairo_image_surface_get_height(cover));
                    cairo_set_source_surface(cr, cover, 0, 0);
                    cairo_paint(cr);
                    cairo_destroy(cr);
                    cairo_surface_destroy(cover);
                    ++decoded;
                }
                if (running)
                    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
            } while (running);
            for (CURL* easy : handles) {
                // An easy handle has to leave the multi handle before it is cleaned up, and the
                // multi handle itself goes last.
                curl_multi_remove_handle(multi, easy);
                curl_easy_cleanup(easy);
            }
        }
        benchmark::DoNotOptimize(cairo_image_surface_get_data(target));
        cairo_surface_destroy(target);
        curl_multi_cleanup(multi);
    }
    state.counters["covers"] = decoded;
    state.counters["bytes"] = double(bytes);
    if (decoded != kCovers || bytes != site.Bytes())
        state.SkipWithError("a cover did not arrive");
}

} // namespace

// Wall-clock time, because much of the work is waiting or runs on other threads, which the CPU
// time of the benchmark thread would miss.
BENCHMARK(BM_CoverFetch_ours)->Name("CoverFetch/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CoverFetch_ref)->Name("CoverFetch/ref")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace ORVIA_UNITY_ID
