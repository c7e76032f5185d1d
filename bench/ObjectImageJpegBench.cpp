// ObjectImageJpeg: the reflow HTML's pictures of page objects. Ours: the
// structure document's ExportObjectImage of the 200 page objects of one
// generated page (100 JPEG pictures of 48 x 36 pixels and 100 filled and
// stroked vector figures, each about 12 x 9 units of a 1 mm book) at scale 2,
// each drawn on white and encoded as a baseline JPEG of quality 80. Ref: the
// same pictures and figures drawn by Cairo into image surfaces of the same
// pixel sizes and encoded by libjpeg-turbo at quality 80. The reference
// holds its decoded pictures across iterations; ours decodes a picture
// again for each export.
#include <benchmark/benchmark.h>

#include <cairo.h>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchFile.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/VELMFile.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/Structure/StructureDoc.h"
#include "support/common/ScratchFolder.h"
#include "support/images/ImageSamples.h"
#include "tools/gen/books/VelmBook.h"
#include "tools/gen/books/VelmTwinPages.h"

namespace ORVIA_UNITY_ID {

namespace {

// Builds one book page of pictures and vector figures, then times two ways of turning each object
// into a JPEG. Page makes the book, opens it and records every object's ID, colours, position and
// box; TestPage hands the same instance to both benchmarks. ObjectImageJpeg_ours exports by object
// ID from the opened page, while ObjectImageJpeg_ref redraws from the recorded Figure data and
// passes each surface to EncodeSurface. Both benchmarks stop early if Page's ok flag is false, and
// both report the bytes of one pass, so the output sizes can be compared.
constexpr int kObjects = 200;
constexpr double kScale = 2.0;
constexpr double kUnitMM = 1.0;
constexpr int kPictureWidth = 48;
constexpr int kPictureHeight = 36;
constexpr int kQuality = 80;

struct Figure {
    int32_t objectID = 0;
    bool picture = false;
    ImageSamples::Bytes rgb; // a picture's pixels
    // Held as 0xRRGGBB for vector figures; both colours stay 0 for a picture, where neither side
    // reads them.
    uint32_t fill = 0;
    uint32_t stroke = 0;
    // Read back from the opened page, not computed here, so the reference sizes its surfaces from
    // the box the engine reports.
    CDoubleRect box;   // the object's box on the page
    // Can differ from the box's corner, since a box may reach past the figure's origin; the
    // reference shifts its drawing by that difference.
    double x = 0;      // where the figure is placed
    double y = 0;
};

// Fills 48 x 36 x 3 = 5184 bytes with a pattern that depends on position, channel and seed. With
// seed 0, pixel (1, 0) is 10, 15, 20 and pixel (0, 1) is 28, 21, 14. The mask wraps larger sums
// into a byte. The seed adds a multiple of 31, which is odd, so the seeds 0 to 198 used here each
// give a different picture.
std::vector<uint8_t> PicturePixels(int seed)
{
    std::vector<uint8_t> rgb(size_t(kPictureWidth) * kPictureHeight * 3);
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x)
            for (int c = 0; c < 3; ++c)
                rgb[(size_t(y) * kPictureWidth + x) * 3 + c] = uint8_t((x * (c + 2) * 5 + y * (4 - c) * 7 + seed * 31) & 0xFF);
    return rgb;
}

// The figure of the vector objects, in its own units.
constexpr const char* kFigure = "S 0 0 L 12 0 L 12 6 B 9 9 3 9 0 6 C";

// Repeats the points of kFigure in the same order, so a change to one must be made to the other or
// the two sides draw different shapes. The curve starts at (12, 6) and ends at (0, 6); its control
// points at y = 9 pull it down to y = 8.25 in the middle.
void TraceFigure(cairo_t* cr)
{
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, 12, 0);
    cairo_line_to(cr, 12, 6);
    cairo_curve_to(cr, 9, 9, 3, 9, 0, 6);
    cairo_close_path(cr);
}

// Member order matters on destruction: members go in reverse, so velm is destroyed before the
// scratch folder it was given and before the held book file.
struct Page {
    std::unique_ptr<BenchFile> held;
    ScratchFolder work;
    std::unique_ptr<CXEKVELMFile> velm;
    IXEKDoc* doc = nullptr;
    CXEKPage* page = nullptr;
    std::vector<Figure> figures;
    bool ok = false;

    // An early return leaves ok false but still counts as a finished construction, so the
    // destructor runs and closes whatever was opened up to that point.
    Page()
    {
        CVelmTwinPages pages("", 200, 200);
        pages.BeginPage();
        for (int i = 0; i < kObjects; ++i) {
            Figure figure;
            // Even indexes become pictures and odd ones vector figures, which gives 100 of each,
            // interleaved on the page.
            figure.picture = i % 2 == 0;
            // Fourteen columns 14 units apart and rows 12 units apart keep figures of 12 x 9 units
            // from touching. The last, i = 199, sits in column 3 of row 14, at (42, 168).
            figure.x = (i % 14) * 14.0;
            figure.y = (i / 14) * 12.0;
            int unit = 0;
            int drawParam = 0;
            if (figure.picture) {
                figure.rgb = PicturePixels(i);
                unit = pages.NewID();
                const std::string path = pages.AddPageFile(
                    "p" + std::to_string(unit) + ".jpg",
                    ImageSamples::MakeJpeg(figure.rgb, kPictureWidth, kPictureHeight, 3, 92, false));
                pages.Res("Images") += "<Image ID='" + std::to_string(unit) + "' Width='" +
                                       std::to_string(kPictureWidth) + "' Height='" + std::to_string(kPictureHeight) +
                                       "' UnitWidth='12' UnitHeight='9'><Data><ImageFile>" + path +
                                       "</ImageFile></Data></Image>";
            } else {
                // Each figure gets its own fill: i = 1 gives 0x214385. The largest index, 199,
                // still stays within 24 bits; carries between channels do no harm because both
                // sides use the same stored number.
                figure.fill = 0x204080u + uint32_t(i) * 0x010305u;
                figure.stroke = 0x802010u;
                drawParam = pages.AddDrawParam(VelmColor(figure.fill), VelmColor(figure.stroke), 0.5);
                unit = pages.NewID();
                pages.Res("Paths") += "<Path ID='" + std::to_string(unit) +
                                      "' Stroke='true' Fill='true'><AbbreviatedData>" + kFigure +
                                      "</AbbreviatedData></Path>";
            }
            // Place takes the next ID for the object.
            figure.objectID = pages.NewID() + 1;
            pages.Place(unit, drawParam, figure.x, figure.y);
            figures.push_back(std::move(figure));
        }
        pages.EndPage();
        VelmBookSpec spec;
        spec.documents[0].content = pages.Content();
        std::vector<uint8_t> bytes;
        if (BuildVelmBook(spec, bytes) != 0)
            return;
        held = std::make_unique<BenchFile>("object-image", bytes);
        const std::wstring workPath = std::wstring(work.Path().begin(), work.Path().end()) + L"/";
        velm = std::make_unique<CXEKVELMFile>(CWideString(L"/tmp/"), CWideString(workPath.c_str()), CWideString());
        if (!held->ok || velm->Open(held->wide.c_str(), 0) != 0 || velm->OpenDocument(&doc, 0, nullptr) != 0 ||
            doc == nullptr)
            return;
        page = static_cast<CXEKPage*>(doc->GetPage(1));
        if (page == nullptr)
            return;
        // Proves that every recorded ID names an object on the page before any timing starts; one
        // missing object leaves ok false and both benchmarks skip.
        for (Figure& figure : figures) {
            CXEKPageObject* object = page->GetObjectById(figure.objectID);
            if (object == nullptr)
                return;
            figure.box = object->GetBoundary();
        }
        ok = true;
    }
    // Undoes the opening in reverse: page, then document, then file. The null checks cover a
    // constructor that gave up partway.
    ~Page()
    {
        if (page != nullptr)
            doc->ReleasePage(page);
        if (doc != nullptr)
            velm->CloseDocument(doc);
        if (velm != nullptr)
            velm->Close();
    }
};

Page& TestPage()
{
    // Built on the first call and reused afterwards. Both benchmarks call this ahead of their
    // timed loops, so making the book is not measured, whichever of them runs first.
    static Page page;
    return page;
}

void ObjectImageJpeg_ours(benchmark::State& state)
{
    Page& page = TestPage();
    if (!page.ok) {
        state.SkipWithError("the generated page could not be made");
        return;
    }
    int64_t bytes = 0;
    for (auto _ : state) {
        // Reset on each pass, so the counter shows the size of one set of 200 images and does not
        // grow with the iteration count.
        bytes = 0;
        for (const Figure& figure : page.figures) {
            __EK_FLOWIMAGEDATA image{};
            const int result = CXEKStructureDoc::ExportObjectImage(page.page, figure.objectID, kUnitMM, kScale, &image);
            if (result != 0) {
                const std::string why = "the image of object " + std::to_string(figure.objectID) + " failed with " +
                                        std::to_string(result) + " box " + std::to_string(figure.box.left) + "," +
                                        std::to_string(figure.box.top) + "," + std::to_string(figure.box.right) +
                                        "," + std::to_string(figure.box.bottom) + (figure.picture ? " picture" : " path");
                state.SkipWithError(why.c_str());
                return;
            }
            bytes += image.size;
            // Every successful export is released before the next one, so the timing includes the
            // release and memory does not pile up over the iterations.
            CXEKStructureDoc::FreeImageData(&image);
        }
    }
    state.counters["jpeg_bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
}

// The surface's pixels as RGB rows, encoded by libjpeg at quality 80.
size_t EncodeSurface(cairo_surface_t* surface, std::vector<uint8_t>& rows)
{
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    // Rows are stepped by Cairo's stride, which is in bytes and need not follow from the width,
    // whereas the packed output rows are exactly width * 3 bytes.
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // The caller passes the same buffer for every surface, so its capacity is reused once it has
    // grown to the largest image.
    rows.resize(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        const auto* from = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
        uint8_t* to = rows.data() + size_t(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            // An RGB24 pixel is a native 32-bit word with red in bits 16 to 23, so shifting gives
            // the right channel on either byte order. The word 0xFF0A0F14 becomes 10, 15, 20.
            to[x * 3] = uint8_t(from[x] >> 16);
            to[x * 3 + 1] = uint8_t(from[x] >> 8);
            to[x * 3 + 2] = uint8_t(from[x]);
        }
    }
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    // The error handler must be in place before jpeg_create_compress, which may already report
    // through it. The standard one ends the process on a fatal error, so no failure path follows
    // here.
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // Starting from a null pointer and size 0 makes libjpeg allocate the buffer itself. Both
    // variables are final only after jpeg_finish_compress, and the buffer belongs to the caller,
    // hence the free below.
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Needs in_color_space set first, as the defaults depend on it, and must come before the
    // quality call, whose tables it would otherwise overwrite.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, kQuality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = rows.data() + size_t(cinfo.next_scanline) * width * 3;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return size;
}

void ObjectImageJpeg_ref(benchmark::State& state)
{
    Page& page = TestPage();
    if (!page.ok) {
        state.SkipWithError("the generated page could not be made");
        return;
    }
    // The decoded pictures, as the image units keep theirs.
    std::vector<cairo_surface_t*> pictures;
    for (const Figure& figure : page.figures) {
        if (!figure.picture) {
            // A null entry for each vector figure keeps this list in step with page.figures, so
            // the timed loop can use one index for both.
            pictures.push_back(nullptr);
            continue;
        }
        cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kPictureWidth, kPictureHeight);
        // Cairo asks for a flush before its pixels are touched directly and for mark_dirty
        // afterwards, so that it does not go on using stale contents.
        cairo_surface_flush(picture);
        unsigned char* data = cairo_image_surface_get_data(picture);
        const int stride = cairo_image_surface_get_stride(picture);
        for (int y = 0; y < kPictureHeight; ++y)
            for (int x = 0; x < kPictureWidth; ++x) {
                const uint8_t* p = &figure.rgb[(size_t(y) * kPictureWidth + x) * 3];
                const uint32_t word = 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
                std::memcpy(data + y * stride + x * 4, &word, 4);
            }
        cairo_surface_mark_dirty(picture);
        pictures.push_back(picture);
    }
    // Pixels per page unit: 1 mm * 2 * 96 / 25.4 is about 7.56.
    const double k = kUnitMM * kScale * 96 / 25.4;
    std::vector<uint8_t> rows;
    int64_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (size_t i = 0; i < page.figures.size(); ++i) {
            const Figure& figure = page.figures[i];
            // Truncates to whole pixels, but at least one: a box of 12 x 9 units gives 90 x 68
            // from 90.7 x 68.03.
            const int width = std::max(1, int(k * (figure.box.right - figure.box.left)));
            const int height = std::max(1, int(k * (figure.box.bottom - figure.box.top)));
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
            cairo_t* cr = cairo_create(surface);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_paint(cr);
            // Scales by the truncated size, not by k, so the box fills the surface exactly: 90 /
            // 12 = 7.5 across and 68 / 9 = 7.56 down. Cairo applies the later translate to points
            // first, so that shift is in page units.
            cairo_scale(cr, width / (figure.box.right - figure.box.left),
                        height / (figure.box.bottom - figure.box.top));
            cairo_translate(cr, figure.x - figure.box.left, figure.y - figure.box.top);
            if (figure.picture) {
                // Maps picture pixels to page units, 0.25 for each pixel both ways. It has to
                // precede cairo_set_source_surface, which fixes the source to the transform in
                // force at that moment.
                cairo_scale(cr, 12.0 / kPictureWidth, 9.0 / kPictureHeight);
                cairo_set_source_surface(cr, pictures[i], 0, 0);
                cairo_paint(cr);
            } else {
                TraceFigure(cr);
                VelmSetCairoColor(cr, figure.fill);
                // Keeps the path for the stroke that follows; a plain fill would clear it and
                // nothing would be outlined.
                cairo_fill_preserve(cr);
                VelmSetCairoColor(cr, figure.stroke);
                // The same 0.5 units as the draw parameter in the book; Cairo scales it with the
                // current transform.
                cairo_set_line_width(cr, 0.5);
                cairo_stroke(cr);
            }
            cairo_destroy(cr);
            cairo_surface_flush(surface);
            bytes += static_cast<int64_t>(EncodeSurface(surface, rows));
            cairo_surface_destroy(surface);
        }
    }
    for (cairo_surface_t* picture : pictures)
        if (picture != nullptr)
            cairo_surface_destroy(picture);
    state.counters["jpeg_bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
}

} // namespace

BENCHMARK(ObjectImageJpeg_ours)->Name("ObjectImageJpeg/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ObjectImageJpeg_ref)->Name("ObjectImageJpeg/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
