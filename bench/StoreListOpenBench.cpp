// StoreListOpen: the store list of 200 stored shops, each with a PNG logo
// of about 32 KiB, opened on a tablet and drawn at 768 x 1024: the shop
// file read, the list's view built and laid out, the rows in view made and
// the whole screen drawn. Ref: libplist reading the same file, then the
// same rows drawn by direct Cairo and PangoCairo calls (the screen's
// background, each row's card, its logo decoded from the stored bytes and
// scaled into the logo's place, its centred title). Both count the shops
// read and the rows drawn; the reference draws as many rows as the list
// showed, and fails when it read another number of shops.
#include <benchmark/benchmark.h>

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookStore/Screens/BookstoreListViewController.h"
#include "Classes/Settings/SettingCustomOnlineShop.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Views/Snapshot.h"
#include "tests/support/common/ScratchFolder.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if ORVIA_HAVE_LIBPLIST
#include <plist/plist.h>
#endif

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kListShops = 200;
constexpr int kListWidth = 768, kListHeight = 1024;

cairo_status_t AppendPng(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// A 128 x 85 logo of noise in every channel: PNG cannot pack it, so it is
// about 32 KiB, the size of the logos shops send.
std::string NoisyLogo(uint32_t seed)
{
    constexpr int kWidth = 128, kHeight = 85;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            seed = seed * 1103515245u + 12345u;
            const uint32_t high = seed >> 16;
            seed = seed * 1103515245u + 12345u;
            uint32_t* p = reinterpret_cast<uint32_t*>(pixels + y * stride) + x;
            *p = ((high << 8) | (seed >> 24)) & 0xFFFFFF;
        }
    }
    cairo_surface_mark_dirty(surface);
    std::string png;
    cairo_surface_write_to_png_stream(surface, AppendPng, &png);
    cairo_surface_destroy(surface);
    return png;
}

struct ListBench {
    ScratchFolder home;
    size_t logoBytes = 0;
    ListBench()
    {
        ORGloble::setContainerHome(home.Path());
        SettingCustomOnlineShop::releaseSharedInstance();
        for (int i = 0; i < kListShops; ++i) {
            const std::string logo = NoisyLogo(uint32_t(i) * 7919u + 1);
            logoBytes += logo.size();
            SettingCustomOnlineShop::addShop(SettingCustomOnlineShop::makeShop(
                2, pf::FromUTF8("http://shop" + std::to_string(i) + ".test/opds"), u"urn:shop", u"", u"",
                pf::FromUTF8("Shop " + std::to_string(i)), pf::CData(logo.begin(), logo.end()), u"Books"));
        }
        SettingCustomOnlineShop::releaseSharedInstance();
    }
    std::string File() const { return ORGloble::getUserSettingDataPath() + "/" + SettingCustomOnlineShop::kFileName; }
};

ListBench& TheList()
{
    static ListBench bench;
    ORGloble::setContainerHome(bench.home.Path());
    return bench;
}

// Rows the list drew in the last opening: the reference draws as many.
int g_rowsShown = 0;

void BM_StoreListOpen_ours(benchmark::State& state)
{
    ListBench& bench = TheList();
    pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kTablet));
    int shops = 0, rows = 0;
    for (auto _ : state) {
        SettingCustomOnlineShop::releaseSharedInstance();
        auto list = BookstoreListViewController::init();
        const pf::ViewPtr& view = list->View();
        view->SetFrame(pf::MakeRect(0, 0, kListWidth, kListHeight));
        const pf::CImage shot = pf::SnapshotView(*view, 1);
        benchmark::DoNotOptimize(shot.PixelWidth());
        shops = SettingCustomOnlineShop::getShopCount();
        rows = int(list->bookstoresTableview()->VisibleCells().size());
    }
    if (shops != kListShops || rows == 0)
        state.SkipWithError("the list did not show the shops");
    g_rowsShown = rows;
    state.counters["shops"] = shops;
    state.counters["rows"] = rows;
    state.counters["logoKiB"] = double(bench.logoBytes) / kListShops / 1024;
    pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kPhone));
}

#if ORVIA_HAVE_LIBPLIST

struct PngReader {
    const char* data;
    size_t size, at = 0;
};

cairo_status_t ReadPng(void* closure, unsigned char* out, unsigned int length)
{
    auto* r = static_cast<PngReader*>(closure);
    if (r->size - r->at < length)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, r->data + r->at, length);
    r->at += length;
    return CAIRO_STATUS_SUCCESS;
}

void BM_StoreListOpen_ref(benchmark::State& state)
{
    ListBench& bench = TheList();
    const int rowsShown = g_rowsShown > 0 ? g_rowsShown : 13;
    std::vector<uint32_t> page(size_t(kListWidth) * kListHeight);
    int shops = 0, rows = 0;
    for (auto _ : state) {
        const std::string bytes = ScratchFolder::ReadFile(bench.File());
        plist_t root = nullptr;
        plist_from_xml(bytes.data(), uint32_t(bytes.size()), &root);
        shops = root ? int(plist_array_get_size(root)) - 1 : 0;
        cairo_surface_t* surface =
            cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(page.data()), CAIRO_FORMAT_ARGB32,
                                                kListWidth, kListHeight, kListWidth * 4);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 0.9765, 0.9608, 0.949);
        cairo_paint(cr);
        PangoLayout* layout = pango_cairo_create_layout(cr);
        PangoFontDescription* font = pango_font_description_from_string("Sans Bold 20");
        pango_layout_set_font_description(layout, font);
        pango_layout_set_width(layout, 200 * PANGO_SCALE);
        pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
        rows = 0;
        for (int r = 0; r < rowsShown && r < shops; ++r) {
            plist_t shop = plist_array_get_item(root, uint32_t(shops - r));
            const double top = 90 + 10 + r * 80.0;
            cairo_rectangle(cr, 138, top, 492, 80);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_fill(cr);
            char* image = nullptr;
            uint64_t size = 0;
            plist_get_data_val(plist_dict_get_item(shop, "image"), &image, &size);
            PngReader reader{image, size_t(size)};
            cairo_surface_t* logo = cairo_image_surface_create_from_png_stream(ReadPng, &reader);
            if (cairo_surface_status(logo) == CAIRO_STATUS_SUCCESS) {
                cairo_save(cr);
                cairo_translate(cr, 138 + 20, top + 15);
                cairo_scale(cr, 120.0 / cairo_image_surface_get_width(logo),
                            60.0 / cairo_image_surface_get_height(logo));
                cairo_set_source_surface(cr, logo, 0, 0);
                cairo_paint(cr);
                cairo_restore(cr);
            }
            cairo_surface_destroy(logo);
            std::free(image);
            char* title = nullptr;
            plist_get_string_val(plist_dict_get_item(shop, "title"), &title);
            pango_layout_set_text(layout, title ? title : "", -1);
            std::free(title);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_move_to(cr, 138 + 130, top + 20);
            pango_cairo_show_layout(cr, layout);
            ++rows;
        }
        pango_font_description_free(font);
        g_object_unref(layout);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        plist_free(root);
        benchmark::DoNotOptimize(page.data());
    }
    if (shops != kListShops)
        state.SkipWithError("the reference read another number of shops");
    state.counters["shops"] = shops;
    state.counters["rows"] = rows;
}

#endif

} // namespace

BENCHMARK(BM_StoreListOpen_ours)->Name("StoreListOpen/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
#if ORVIA_HAVE_LIBPLIST
BENCHMARK(BM_StoreListOpen_ref)->Name("StoreListOpen/ref")->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

} // namespace ORVIA_UNITY_ID
