// LibraryStorePages: 500 pages of 18 books from the library store, fetched
// one after another from the test store site (the platform's HTTP server on
// 127.0.0.1, on a run loop of its own thread) and read into book records.
// Ours: the library store client's getRecommendBookList: (query built and
// escaped, a store connection, the answer delivered on the main run loop)
// and OrviaXMLParse turning each answer into records its delegate keeps.
// Ref: libcurl's easy interface, one handle for every page, fetching the
// same queries, and libxml2's SAX2 parser taking the same eight fields and
// the total into plain structs. Both count pages, records, fields and bytes.
#include <benchmark/benchmark.h>

#include "Classes/BookStore/Clients/BookStoreOrviaProtocol.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Text.h"
#include "bench/BenchStoreSite.h"
#include "support/store/StoreSite.h"

#include <curl/curl.h>
#include <libxml/SAX2.h>
#include <libxml/parser.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

// 500 pages of 18 books give 9000 records, the number LibraryPage writes as its TotalCount. That
// total is a literal and does not follow a change made here.
constexpr int kPages = 500;
constexpr int kPageBooks = 18;
// The position of a name is also its index in PlainLibraryBook::field, so index 2 is the title.
// Price is in the page but not listed here, so neither side counts it.
const char* const kLibraryFields[] = {"Identifier", "ISBN",        "Title",    "Creator",
                                      "Publisher",  "PublishDate", "Abstract", "CoverUrl"};
// Must equal the number of names above: it sizes the record, bounds the search in LibraryEnd and
// enters the field count Report expects.
constexpr int kLibraryFieldCount = 8;

std::string LibraryPage()
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<List><Return Code=\"0\" Message=\"\"/>"
                      "<TotalCount>9000</TotalCount>";
    for (int i = 0; i < kPageBooks; ++i) {
        const std::string n = std::to_string(i);
        // The month is i % 9 + 1, which stays a single digit after the written 0: book 17 gives 17
        // % 9 + 1 = 9, so 2019-09.
        xml += "<Record><Identifier>m" + n + "-4411</Identifier><ISBN>97875" + n +
               "00110</ISBN><Title>A title of "
               "the library store, volume " +
               n + "</Title><Creator>Author " + n +
               "</Creator><Publisher>University "
               "press</Publisher><PublishDate>2019-0" +
               std::to_string(i % 9 + 1) +
               "</PublishDate><Abstract>The abstract of a book as the library store writes it for its recommended "
               "list, one or two sentences long.</Abstract><CoverUrl>http://library.test/cover/" +
               n + ".jpg</CoverUrl><Price>0</Price></Record>";
    }
    return xml + "</List>";
}

// Every page asked for gets the same answer.
CBenchStoreSite& Site()
{
    // Made on the first call and then used by both benchmarks, which ask for its origin ahead of
    // their timed loops.
    static CBenchStoreSite site(
        [](StoreSite& site) { site.SetApiAnswer("/store/mobile.mvc", "commendlist", LibraryPage()); });
    return site;
}

// Takes totals over all iterations and turns a short count into an error, so a run that lost a
// page does not pass as a fast one. Bytes are reported but not checked.
void Report(benchmark::State& state, size_t pages, size_t records, size_t fields, size_t bytes, bool failed)
{
    const size_t want = size_t(kPages) * state.iterations();
    // A page owes 18 * 8 + 1 = 145 fields, the one being its total; an iteration owes 9000 records
    // and 72,500 fields.
    if (failed || Site().Origin().empty() || pages != want || records != want * kPageBooks ||
        fields != want * (kPageBooks * kLibraryFieldCount + 1))
        state.SkipWithError("a page was not fetched and read whole");
    state.counters["pages"] = double(pages) / double(state.iterations());
    state.counters["records"] = double(records) / double(state.iterations());
    state.counters["fields"] = double(fields) / double(state.iterations());
    state.counters["bytes"] = double(bytes) / double(state.iterations());
}

// An unset text and an empty one both count as 0, in step with the reference, which skips empty
// text.
int Filled(const StoreText& text) { return text && !text->empty() ? 1 : 0; }

// The records of the pages, kept as a list screen keeps them.
class CListKeeper final : public OrviaXMLParseDelegate {
public:
    // The bits name the three callbacks overridden below; keep the two in step.
    uint32_t answeredCallbacks() const override { return kDidParseOrviaBookList | kTotalCount | kParseXmlEnd; }
    void didParseOrviaBookList(XMLParseElement&, const std::shared_ptr<OrviaBookInformation>& b) override
    {
        for (const StoreText* t : {&b->strIdentifier, &b->strISBN, &b->strTitle, &b->strCreator, &b->strPublisher,
                                   &b->strPublishDate, &b->strAbstract, &b->strCoverUrl})
            fields += size_t(Filled(*t));
        // Sharing ownership keeps the record alive until the screen goes at the end of the
        // iteration, so freeing the records is timed too.
        books.push_back(b);
    }
    void totalCount(XMLParseElement&, const StoreNumber& n) override { fields += n.has_value(); }
    // Or-ing keeps an error from one page through the good pages after it.
    void parseXmlEnd(XMLParseElement&, bool error) override { failed |= error; }

    std::vector<std::shared_ptr<OrviaBookInformation>> books;
    size_t fields = 0;
    bool failed = false;
};

// The screen of the recommended list: each answer to the parser.
class CListScreen final : public RequestSessionDelegate {
public:
    explicit CListScreen(BookStoreOrviaProtocol& client) : m_client(client) {}
    uint32_t answeredCallbacks() const override { return kDownloadDidFinish | kDidFailWithError; }
    void downloadDidFinish(CHttpRequest& request) override
    {
        bytes += request.ResponseBody().size();
        ++pages;
        m_client.orviaParse().setDelegate(&keeper);
        m_client.orviaParse().parseBookList(XMLAnswer(request));
        // Set last, because it ends the benchmark's wait and lets the next page be asked for.
        done = true;
    }
    void didFailWithError(NetConnection&, const CHttpError&) override
    {
        failed = true;
        // A failure also counts as done, so the wait ends at once and does not run to its limit.
        done = true;
    }

    CListKeeper keeper;
    size_t pages = 0, bytes = 0;
    bool done = false;
    bool failed = false;

private:
    BookStoreOrviaProtocol& m_client;
};

void BM_LibraryStorePages_ours(benchmark::State& state)
{
    const std::string& origin = Site().Origin();
    CBenchStoreMain main;
    CRunLoop& loop = main.loop;
    size_t pages = 0, records = 0, fields = 0, bytes = 0;
    bool failed = origin.empty();
    for (auto _ : state) {
        BookStoreOrviaProtocol client(FromUTF8(origin + "/store"));
        CListScreen screen(client);
        client.setDelegate(&screen);
        screen.keeper.books.reserve(size_t(kPages) * kPageBooks);
        for (int page = 1; page <= kPages && !screen.failed; ++page) {
            // Cleared before the request: the true left by the page before would end the wait
            // before this answer came.
            screen.done = false;
            client.getRecommendBookList(page);
            if (!loop.RunUntil([&] { return screen.done; }, 30))
                screen.failed = true;
        }
        // The screen is declared after the client and so is destroyed first; detaching it leaves
        // the client no pointer to a dead delegate.
        client.setDelegate(nullptr);
        pages += screen.pages;
        records += screen.keeper.books.size();
        fields += screen.keeper.fields;
        bytes += screen.bytes;
        failed |= screen.failed || screen.keeper.failed;
    }
    Report(state, pages, records, fields, bytes, failed);
}

// The reference's plain records, filled by SAX2 events.
struct PlainLibraryBook {
    std::string field[kLibraryFieldCount];
};
struct LibrarySax {
    std::vector<PlainLibraryBook> books;
    // Characters gathered since the last start or end tag.
    std::string text;
    double total = 0;
    size_t fields = 0;
    bool inRecord = false;
    bool failed = false;
};

void LibraryStart(void* user, const xmlChar* localname, const xmlChar*, const xmlChar*, int, const xmlChar**,
                  int attributeCount, int, const xmlChar** attributes)
{
    auto* s = static_cast<LibrarySax*>(user);
    // Drops what stood before this tag, so a field holds only its own characters.
    s->text.clear();
    const char* name = reinterpret_cast<const char*>(localname);
    if (std::strcmp(name, "Record") == 0) {
        s->books.emplace_back();
        s->inRecord = true;
    } else if (std::strcmp(name, "Return") == 0) {
        // The library store judges an answer by its Code attribute.
        bool ok = false;
        for (int i = 0; i < attributeCount; ++i) {
            // SAX2 passes five pointers for each attribute: local name, prefix, URI, value start
            // and value end. The value is not null-terminated, so it is built from its two ends.
            const xmlChar* const* a = attributes + 5 * i;
            if (std::strcmp(reinterpret_cast<const char*>(a[0]), "Code") == 0)
                ok = std::string(reinterpret_cast<const char*>(a[3]), reinterpret_cast<const char*>(a[4])) == "0";
        }
        // A Return element without a Code attribute leaves ok false and fails as well.
        s->failed |= !ok;
    }
}

void LibraryEnd(void* user, const xmlChar* localname, const xmlChar*, const xmlChar*)
{
    auto* s = static_cast<LibrarySax*>(user);
    const char* name = reinterpret_cast<const char*>(localname);
    if (std::strcmp(name, "TotalCount") == 0) {
        char* end = nullptr;
        s->total = std::strtod(s->text.c_str(), &end);
        // strtod leaves end at the start when it finds no number, so an empty or wordy total adds
        // 0 and "9000" adds 1.
        s->fields += end != s->text.c_str();
    } else if (std::strcmp(name, "Record") == 0) {
        s->inRecord = false;
    } else if (s->inRecord) {
        for (int f = 0; f < kLibraryFieldCount; ++f) {
            if (std::strcmp(name, kLibraryFields[f]) == 0) {
                // back() is valid here because inRecord is set only after LibraryStart has
                // appended a record.
                s->books.back().field[f] = s->text;
                s->fields += !s->text.empty();
                break;
            }
        }
    }
    s->text.clear();
}

void LibraryCharacters(void* user, const xmlChar* text, int length)
{
    // The parser may hand over one text in several pieces, so they are appended until the end tag.
    static_cast<LibrarySax*>(user)->text.append(reinterpret_cast<const char*>(text), size_t(length));
}

size_t KeepBody(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    // Any other number would make libcurl abort the transfer with a write error.
    return size * count;
}

void BM_LibraryStorePages_ref(benchmark::State& state)
{
    const std::string& origin = Site().Origin();
    xmlSAXHandler sax{};
    // Without this mark libxml2 would not call the namespace-aware start and end handlers set
    // below. The handlers left null build no tree.
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = LibraryStart;
    sax.endElementNs = LibraryEnd;
    sax.characters = LibraryCharacters;
    // The tablet's page size, as our client sends on the tablet profile.
    const std::string head = origin + "/store/mobile.mvc?api=commendlist&page=";
    const std::string tail = "&pagesize=18&token=QXRT70859MW";
    size_t pages = 0, records = 0, fields = 0, bytes = 0;
    bool failed = origin.empty();
    CURL* easy = curl_easy_init();
    std::string body;
    // The star turns off every proxy, those from the environment included, so requests go straight
    // to the local site.
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, KeepBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    for (auto _ : state) {
        LibrarySax parsed;
        parsed.books.reserve(size_t(kPages) * kPageBooks);
        for (int page = 1; page <= kPages && !failed; ++page) {
            const std::string url = head + std::to_string(page) + tail;
            // KeepBody appends, so the previous answer would otherwise stand in front of this one.
            body.clear();
            curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
            long status = 0;
            failed |= curl_easy_perform(easy) != CURLE_OK;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            // curl_easy_perform reports success for an HTTP error status too, so the status is
            // checked by itself.
            failed |= status != 200;
            ++pages;
            bytes += body.size();
            failed |= xmlSAXUserParseMemory(&sax, &parsed, body.data(), int(body.size())) != 0;
        }
        records += parsed.books.size();
        fields += parsed.fields;
        failed |= parsed.failed;
        benchmark::DoNotOptimize(parsed.books.data());
    }
    curl_easy_cleanup(easy);
    Report(state, pages, records, fields, bytes, failed);
}

} // namespace

// Real time is used because much of a page is spent waiting for the site's thread, which this
// thread's CPU time would leave out.
BENCHMARK(BM_LibraryStorePages_ours)->Name("LibraryStorePages/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibraryStorePages_ref)->Name("LibraryStorePages/ref")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace ORVIA_UNITY_ID
