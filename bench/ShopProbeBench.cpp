// ShopProbe: 100 OPDS catalogues added one after another, each probed on
// 127.0.0.1 (the platform's HTTP server on a thread of its own): the feed
// fetched and read for its id, title, description and thumbnail link, the
// thumbnail fetched, and the shop stored. Ours: the store list's addShop
// (its client, the feed reader, the logo fetched off the main thread, the
// shop added to "CustomOnlineShop.plist", the list reloaded) driven on a
// main run loop until its waiting overlay is gone. Ref: libcurl's easy
// interface (one handle) fetching the same feed and thumbnail, libxml2's
// reader taking the same fields, and libplist writing the same shop list
// after each add (a version record, then every shop so far with the
// catalogue picture of the bundle, which an OPDS shop shows in place of its
// thumbnail). Both count the shops stored, the feed and logo bytes fetched
// and the fields read; the reference's last file must read back as ours.
#include <benchmark/benchmark.h>

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookStore/Screens/BookstoreListViewController.h"
#include "Classes/Settings/SettingCustomOnlineShop.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/PlistCodec.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/Views/Alert.h"
#include "bench/BenchHttpServer.h"
#include "tests/support/common/ScratchFolder.h"

#include <curl/curl.h>
#include <libxml/xmlreader.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#if ORVIA_HAVE_LIBPLIST
#include "bench/BenchShopList.h"
#endif

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kProbedShops = 100;
constexpr size_t kProbeLogoBytes = 24 * 1024;
constexpr int kProbeFeedEntries = 20;

// A catalogue's first page: its description, then a page of entries.
std::string ProbeFeed(int shop, const std::string& logoUrl)
{
    const std::string n = std::to_string(shop);
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\" "
                      "xmlns:opds=\"http://opds-spec.org/2010/catalog\"><id>urn:uuid:shop-" +
                      n + "</id><title>Catalogue " + n + " of free books</title><content>Public domain books, " +
                      "sorted by author and subject, catalogue " + n + "</content><updated>2026-12-01T10:00:00Z" +
                      "</updated><link rel=\"thumbnail\" href=\"" + logoUrl +
                      "\" type=\"image/png\"/><link rel=\"search\" href=\"/search{?searchTerms}\" "
                      "type=\"application/atom+xml\"/>";
    for (int e = 0; e < kProbeFeedEntries; ++e) {
        const std::string m = std::to_string(e);
        xml += "<entry><title>Book " + m + "</title><id>urn:book:" + n + "-" + m + "</id><author><name>Author " + m +
               "</name></author><content type=\"text\">A book of the catalogue, " + "number " + m +
               ".</content><link rel=\"http://opds-spec.org/acquisition\" href=\"/books/" + m +
               ".epub\" type=\"application/epub+zip\"/></entry>";
    }
    return xml + "</feed>\n";
}

// The served catalogues and thumbnails, and a container of our own.
struct ProbeSite {
    ScratchFolder files;
    ScratchFolder home;
    std::unique_ptr<CBenchHttpServer> server;
    std::vector<std::string> feeds;
    ProbeSite()
    {
        server = std::make_unique<CBenchHttpServer>(files.Path());
        uint32_t seed = 4711;
        for (int i = 0; i < kProbedShops; ++i) {
            const std::string folder = "shop" + std::to_string(i);
            std::filesystem::create_directories(files.Join(folder));
            std::string logo(kProbeLogoBytes, '\0');
            for (char& c : logo) {
                seed = seed * 1103515245u + 12345u;
                c = char(seed >> 16);
            }
            files.WriteFile(folder + "/logo.png", logo);
            files.WriteFile(folder + "/root.xml", ProbeFeed(i, server->Url("/" + folder + "/logo.png")));
            feeds.push_back(server->Url("/" + folder + "/root.xml"));
        }
    }
    std::string File() const { return ORGloble::getUserSettingDataPath() + "/" + SettingCustomOnlineShop::kFileName; }
};

ProbeSite& Probes()
{
    static ProbeSite site;
    ORGloble::setContainerHome(site.home.Path());
    return site;
}

std::string CataloguePicturePath()
{
    return pf::CBundle::Main().PathForResource(pf::CurrentDevice().IsTablet() ? "opds_iPad" : "opds_iPhone", "png");
}

void ProbeCounters(benchmark::State& state, const std::string& file, int shops, size_t fields, bool failed)
{
    const pf::CValue saved = pf::ReadPlistFile(file);
    if (failed || shops != kProbedShops || saved.Count() != size_t(kProbedShops) + 1)
        state.SkipWithError("a shop was not probed and stored");
    state.counters["shops"] = double(saved.Count() ? saved.Count() - 1 : 0);
    state.counters["fields"] = double(fields);
    state.counters["bytes"] = double(ScratchFolder::ReadFile(file).size());
}

// The fields a stored shop took from its feed.
size_t FilledShopFields(const pf::CValue& shop)
{
    size_t n = 0;
    for (std::u16string_view key :
         {SettingCustomOnlineShop::kServer, SettingCustomOnlineShop::kTitle, SettingCustomOnlineShop::kDescription})
        n += !shop.Get(key).AsText().empty();
    return n;
}

void BM_ShopProbe_ours(benchmark::State& state)
{
    ProbeSite& site = Probes();
    const pf::LogSink previous = pf::SetLogSink([](pf::ELogLevel, std::string_view) {});
    pf::CSystemClock clock;
    pf::CRunLoop loop(clock);
    pf::SetMainRunLoop(&loop);
    pf::CHttpClientConfig config;
    config.loopbackOnly = true;
    pf::CHttpClient::SetSharedConfig(config);
    bool failed = CataloguePicturePath().empty();
    int shops = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::remove(site.File().c_str());
        SettingCustomOnlineShop::releaseSharedInstance();
        auto list = BookstoreListViewController::init();
        list->View();
        state.ResumeTiming();
        for (const std::string& feed : site.feeds) {
            list->addShop(pf::FromUTF8(feed), kStoreKindOPDS);
            failed |= !loop.RunUntil([&] { return !list->baseAlert(); }, 30);
        }
        shops = SettingCustomOnlineShop::getShopCount();
    }
    size_t fields = 0;
    const pf::CValue saved = pf::ReadPlistFile(site.File());
    for (size_t i = 1; i < saved.Count(); ++i)
        fields += FilledShopFields(saved.At(i));
    // The probe's alerts are failures here.
    failed |= !pf::CAlertView::VisibleAlerts().empty();
    ProbeCounters(state, site.File(), shops, fields, failed);
    SettingCustomOnlineShop::releaseSharedInstance();
    pf::SetMainRunLoop(nullptr);
    pf::SetLogSink(previous);
}

#if ORVIA_HAVE_LIBPLIST

struct ProbedShop {
    std::string url, id, title, description, thumbnail;
};

size_t ProbeKeepBody(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// The feed's own id, title, content and thumbnail link, up to its first
// entry; the rest of the page is read through as well.
bool ReadProbeFeed(const std::string& body, ProbedShop& shop)
{
    xmlTextReaderPtr reader = xmlReaderForMemory(body.data(), int(body.size()), shop.url.c_str(), nullptr, 0);
    if (!reader)
        return false;
    int depth1 = 0;
    bool inEntry = false, sawFeed = false;
    std::string* into = nullptr;
    int ret = 0;
    while ((ret = xmlTextReaderRead(reader)) == 1) {
        const int type = xmlTextReaderNodeType(reader);
        const char* name = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader));
        if (type == XML_READER_TYPE_ELEMENT) {
            into = nullptr;
            if (std::strcmp(name, "feed") == 0) {
                sawFeed = true;
                depth1 = xmlTextReaderDepth(reader) + 1;
            } else if (std::strcmp(name, "entry") == 0) {
                inEntry = true;
            } else if (!inEntry && xmlTextReaderDepth(reader) == depth1) {
                if (std::strcmp(name, "id") == 0)
                    into = &shop.id;
                else if (std::strcmp(name, "title") == 0)
                    into = &shop.title;
                else if (std::strcmp(name, "content") == 0)
                    into = &shop.description;
                else if (std::strcmp(name, "link") == 0) {
                    xmlChar* rel = xmlTextReaderGetAttribute(reader, BAD_CAST "rel");
                    xmlChar* href = xmlTextReaderGetAttribute(reader, BAD_CAST "href");
                    if (rel && href && std::strcmp(reinterpret_cast<const char*>(rel), "thumbnail") == 0)
                        shop.thumbnail = reinterpret_cast<const char*>(href);
                    xmlFree(rel);
                    xmlFree(href);
                }
            }
        } else if ((type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA) && into) {
            into->append(reinterpret_cast<const char*>(xmlTextReaderConstValue(reader)));
        } else if (type == XML_READER_TYPE_END_ELEMENT) {
            into = nullptr;
        }
    }
    xmlFreeTextReader(reader);
    return ret == 0 && sawFeed;
}

void BM_ShopProbe_ref(benchmark::State& state)
{
    ProbeSite& site = Probes();
    const std::string path = site.home.Join("ref.plist");
    const std::string picturePath = CataloguePicturePath();
    bool failed = picturePath.empty();
    CURL* easy = curl_easy_init();
    std::string body;
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, ProbeKeepBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    const auto fetch = [&](const std::string& url) {
        body.clear();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        long status = 0;
        const bool ok = curl_easy_perform(easy) == CURLE_OK &&
                        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status / 100 == 2;
        return ok;
    };
    int shops = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::remove(path.c_str());
        state.ResumeTiming();
        std::vector<plist_t> kept;
        for (const std::string& feed : site.feeds) {
            ProbedShop shop;
            shop.url = feed;
            failed |= !fetch(feed) || !ReadProbeFeed(body, shop) || shop.thumbnail.empty();
            // The thumbnail is fetched, then the catalogue picture stored.
            failed |= !fetch(shop.thumbnail) || body.size() != kProbeLogoBytes;
            std::string picture;
            failed |= pf::ReadWholeFile(picturePath, 1 << 20, picture) != 0;
            RefShopFields fields;
            fields.type = kStoreKindOPDS;
            fields.url = shop.url.c_str();
            fields.server = shop.id.c_str();
            fields.title = shop.title.c_str();
            fields.description = shop.description.c_str();
            fields.image = picture;
            kept.push_back(RefShopEntry(fields));
            failed |= WriteRefShopList(kept, path) != 0;
        }
        shops = int(kept.size());
        for (plist_t entry : kept)
            plist_free(entry);
    }
    curl_easy_cleanup(easy);
    // The reference's file reads as the same shops as ours.
    const pf::CValue ref = pf::ReadPlistFile(path);
    size_t fields = 0;
    for (size_t i = 1; i < ref.Count(); ++i)
        fields += FilledShopFields(ref.At(i));
    const pf::CValue ours = pf::ReadPlistFile(site.File());
    if (ours.Count() == ref.Count()) {
        for (size_t i = 1; i < ref.Count(); ++i) {
            for (std::u16string_view key :
                 {SettingCustomOnlineShop::kUrl, SettingCustomOnlineShop::kServer, SettingCustomOnlineShop::kTitle,
                  SettingCustomOnlineShop::kDescription, SettingCustomOnlineShop::kImage})
                failed |= ref.At(i).Get(key) != ours.At(i).Get(key);
        }
    } else {
        failed = true;
    }
    ProbeCounters(state, path, shops, fields, failed);
}

#endif

} // namespace

BENCHMARK(BM_ShopProbe_ours)->Name("ShopProbe/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
#if ORVIA_HAVE_LIBPLIST
BENCHMARK(BM_ShopProbe_ref)->Name("ShopProbe/ref")->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

} // namespace ORVIA_UNITY_ID
