// ShopListSave: 200 shops, each with a 32 KiB logo, added one by one
// through SettingCustomOnlineShop::addShop into "CustomOnlineShop.plist" of
// a scratch container; every add rewrites the whole file (the version
// record and every shop so far). Ref: libplist building the same arrays the
// same way (a version dictionary, then one eight-key dictionary per shop
// with the logo as data), writing each with plist_to_xml and putting it in
// place by the same write-aside-and-rename. Before the timing the
// reference's last file must read back as ours; both count the shops and
// bytes of their last file.
#include <benchmark/benchmark.h>

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/Settings/SettingCustomOnlineShop.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/FoundationResult.h"
#include "Platform/Foundation/PlistCodec.h"
#include "Platform/Foundation/Text.h"
#include "tests/support/common/ScratchFolder.h"

#include <string>
#include <vector>

#if ORVIA_HAVE_LIBPLIST
#include "bench/BenchShopList.h"
#endif

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kShops = 200;
constexpr size_t kLogoBytes = 32 * 1024;

struct Shop {
    int64_t type;
    std::string url, server, user, password, title, description;
    pf::CData image;
};

const std::vector<Shop>& Shops()
{
    static const std::vector<Shop> shops = [] {
        std::vector<Shop> out;
        uint32_t seed = 12345;
        for (int i = 0; i < kShops; ++i) {
            Shop shop;
            shop.type = i % 3;
            shop.url = "http://shop" + std::to_string(i) + ".test/opds";
            shop.server = "urn:shop:" + std::to_string(i);
            shop.user = i % 2 ? "reader" + std::to_string(i) : "";
            shop.password = i % 2 ? "cGFzc3dvcmQ=" : "";
            shop.title = "Shop " + std::to_string(i) + " \xE4\xB9\xA6\xE5\xBA\x97";
            shop.description = "Books of every kind, shop " + std::to_string(i);
            shop.image.resize(kLogoBytes);
            for (uint8_t& byte : shop.image) {
                seed = seed * 1103515245u + 12345u;
                byte = uint8_t(seed >> 16);
            }
            out.push_back(std::move(shop));
        }
        return out;
    }();
    return shops;
}

struct ShopBench {
    ScratchFolder home;
    ShopBench() { ORGloble::setContainerHome(home.Path()); }
    std::string File() const { return ORGloble::getUserSettingDataPath() + "/" + SettingCustomOnlineShop::kFileName; }
};

ShopBench& Bench()
{
    static ShopBench bench;
    ORGloble::setContainerHome(bench.home.Path());
    return bench;
}

pf::CValue OurShop(const Shop& shop)
{
    return SettingCustomOnlineShop::makeShop(shop.type, pf::FromUTF8(shop.url), pf::FromUTF8(shop.server),
                                             pf::FromUTF8(shop.user), pf::FromUTF8(shop.password),
                                             pf::FromUTF8(shop.title), shop.image, pf::FromUTF8(shop.description));
}

void BM_ShopListSave_ours(benchmark::State& state)
{
    ShopBench& bench = Bench();
    const std::vector<Shop>& shops = Shops();
    std::vector<pf::CValue> entries;
    for (const Shop& shop : shops)
        entries.push_back(OurShop(shop));
    for (auto _ : state) {
        state.PauseTiming();
        std::remove(bench.File().c_str());
        SettingCustomOnlineShop::releaseSharedInstance();
        state.ResumeTiming();
        for (const pf::CValue& entry : entries)
            SettingCustomOnlineShop::addShop(entry);
    }
    const pf::CValue file = pf::ReadPlistFile(bench.File());
    if (file.Count() != size_t(kShops) + 1 || SettingCustomOnlineShop::getShopCount() != kShops)
        state.SkipWithError("the shops were not all saved");
    state.counters["shops"] = double(file.Count() - 1);
    state.counters["bytes"] = double(ScratchFolder::ReadFile(bench.File()).size());
    SettingCustomOnlineShop::releaseSharedInstance();
}

#if ORVIA_HAVE_LIBPLIST

// Every add: the whole array of the shops so far built and written.
int SaveAllRef(const std::vector<Shop>& shops, const std::string& path)
{
    std::vector<plist_t> kept;
    for (const Shop& shop : shops) {
        RefShopFields fields;
        fields.type = uint64_t(shop.type);
        fields.url = shop.url.c_str();
        fields.server = shop.server.c_str();
        fields.user = shop.user.c_str();
        fields.password = shop.password.c_str();
        fields.title = shop.title.c_str();
        fields.description = shop.description.c_str();
        fields.image = std::string_view(reinterpret_cast<const char*>(shop.image.data()), shop.image.size());
        kept.push_back(RefShopEntry(fields));
        if (const int result = WriteRefShopList(kept, path); result != 0)
            return result;
    }
    for (plist_t entry : kept)
        plist_free(entry);
    return 0;
}

void BM_ShopListSave_ref(benchmark::State& state)
{
    ShopBench& bench = Bench();
    const std::vector<Shop>& shops = Shops();
    const std::string path = bench.home.Join("ref.plist");
    if (SaveAllRef(shops, path) != 0) {
        state.SkipWithError("the reference could not save");
        return;
    }
    // The reference's file reads as the same shops as ours.
    SettingCustomOnlineShop::releaseSharedInstance();
    std::remove(bench.File().c_str());
    for (const Shop& shop : shops)
        SettingCustomOnlineShop::addShop(OurShop(shop));
    SettingCustomOnlineShop::releaseSharedInstance();
    const pf::CValue ours = pf::ReadPlistFile(bench.File());
    const pf::CValue ref = pf::ReadPlistFile(path);
    if (ref.Count() != ours.Count() || ref.At(kShops).Get(u"image") != ours.At(kShops).Get(u"image") ||
        ref.At(kShops).Get(u"title") != ours.At(kShops).Get(u"title") || ref.At(0).Get(u"Version").AsInteger() != 1) {
        state.SkipWithError("the reference's file differs from ours");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::remove(path.c_str());
        state.ResumeTiming();
        if (SaveAllRef(shops, path) != 0) {
            state.SkipWithError("the reference could not save");
            return;
        }
    }
    state.counters["shops"] = double(pf::ReadPlistFile(path).Count() - 1);
    state.counters["bytes"] = double(ScratchFolder::ReadFile(path).size());
}

#endif

} // namespace

BENCHMARK(BM_ShopListSave_ours)->Name("ShopListSave/ours")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
#if ORVIA_HAVE_LIBPLIST
BENCHMARK(BM_ShopListSave_ref)->Name("ShopListSave/ref")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
#endif

} // namespace ORVIA_UNITY_ID
