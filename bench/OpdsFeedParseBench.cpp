// OpdsFeedParse: a generated OPDS acquisition page of 10,000 entries (id,
// title, two authors, a summary, four links with relative hrefs: a
// thumbnail, an EPUB, a PDF and an alternate web page) with OpenSearch
// counts, about 12 MB. Ours: OPDSXMLParse::parseBookList into entry records
// a delegate keeps. Ref: libxml2's xmlTextReader walking the same elements,
// gathering the same fields into plain structs, choosing the entry's link by
// the same ranking and resolving every link with xmlBuildURI against the
// page's address. Before the timing both sides' chosen links must agree;
// both count entries and resolved links.
#include <benchmark/benchmark.h>

#include "Classes/BookStore/Parsers/OPDSXMLParse.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"

#include <libxml/uri.h>
#include <libxml/xmlreader.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// Generates one large catalogue page in memory and times two readers of it. Page builds the text
// once; the first benchmark feeds it to OPDSXMLParse with a Keeper collecting the records, and the
// second runs ReadRef, which fills PlainEntry structs with the help of RankOf and Resolve. Before
// its timed loop the reference benchmark runs both readers and compares their results entry by
// entry. Each benchmark then checks the entry, link and page counts, so a reader that stops early
// is reported as an error and not as a fast result.
constexpr int kEntries = 10000;
// Base for every relative link. Its last segment is dropped on resolving, so files/7.pdf ends up
// under /opds/new/files/, ../files/7.epub under /opds/files/ and ../../books/7.html under /books/.
constexpr const char* kRoot = "http://127.0.0.1:8080/opds/new/page.xml";

const std::string& Page()
{
    // Built on the first call and kept, and both benchmarks fetch it before their loops, so
    // generating the text is not timed.
    static const std::string page = [] {
        // The totals of 200000 results at 10000 a page give the 20 pages that both benchmarks
        // check for; change these numbers and those checks together.
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\" "
                          "xmlns:opensearch=\"http://a9.com/-/spec/opensearch/1.1/\">\n<id>urn:bench:new</id>"
                          "<title>New books</title><opensearch:totalResults>200000</opensearch:totalResults>"
                          "<opensearch:itemsPerPage>10000</opensearch:itemsPerPage>\n"
                          "<link rel=\"next\" type=\"application/atom+xml\" href=\"page.xml?p=2\"/>\n";
        std::string summary;
        for (int i = 0; i < 12; ++i)
            summary += "A story of rivers and the towns along them, told in letters. ";
        for (int n = 0; n < kEntries; ++n) {
            const std::string id = std::to_string(n);
            // The EPUB link comes before the PDF link, so a reader that simply kept the last
            // acquisition link would choose wrongly. The alternate web page comes last and must
            // not replace either.
            xml += "<entry><id>urn:bench:book:" + id + "</id><title>Book number " + id +
                   "</title><author><name>First Author " + id +
                   "</name></author><author><name>Second Author</name>"
                   "</author><updated>2026-12-17T10:00:00Z</updated><content type=\"text\">" +
                   summary +
                   "</content>"
                   "<link rel=\"http://opds-spec.org/image/thumbnail\" type=\"image/png\" href=\"/covers/t" +
                   id +
                   ".png\"/>"
                   "<link rel=\"http://opds-spec.org/acquisition\" type=\"application/epub+zip\" href=\"../files/" +
                   id +
                   ".epub\"/>"
                   "<link rel=\"http://opds-spec.org/acquisition\" type=\"application/pdf\" href=\"files/" +
                   id + ".pdf\"/><link rel=\"alternate\" type=\"text/html\" href=\"../../books/" + id +
                   ".html\"/></entry>\n";
        }
        xml += "</feed>\n";
        return xml;
    }();
    return page;
}

class Keeper final : public OPDSXMLParseDelegate {
public:
    uint32_t answeredCallbacks() const override
    {
        return kDidParseBookList | kDidParseNextRequest | kTotalPages | kParseXmlEnd;
    }
    void didParseBookList(XMLParseElement&, const std::shared_ptr<CustomStoreItemInformation>& item) override
    {
        // Shares ownership of the record, so it outlives the parse and can be counted or compared
        // afterwards.
        items.push_back(item);
    }
    void totalPages(XMLParseElement&, int64_t count) override { pages = count; }
    void parseXmlEnd(XMLParseElement&, bool error) override { ended = !error; }
    std::vector<std::shared_ptr<CustomStoreItemInformation>> items;
    int64_t pages = 0;
    // Starts false and turns true only on an end callback without an error, so a parse that never
    // reports its end counts as failed too.
    bool ended = false;
};

// Links a record ended up with (the chosen one and the thumbnail).
size_t ResolvedLinks(const CustomStoreItemInformation& item)
{
    // Gives 0, 1 or 2. A missing string and an empty one both count as no link; a full page should
    // add up to 20000.
    return size_t(item.strUrl && !item.strUrl->empty()) + size_t(item.strImageUrl && !item.strImageUrl->empty());
}

void BM_OpdsFeedParse_ours(benchmark::State& state)
{
    const std::string& page = Page();
    // Replaces the log sink with one that discards messages, so that writing logs does not disturb
    // the timing; the earlier sink is put back after the loop.
    const pf::LogSink previous = pf::SetLogSink([](pf::ELogLevel, std::string_view) {});
    size_t entries = 0, links = 0;
    bool ended = true;
    for (auto _ : state) {
        // Declared before the parser, which gets a pointer to it, so the keeper is destroyed after
        // the parser. A fresh one for each pass means that freeing the records is timed as well.
        Keeper keeper;
        keeper.items.reserve(kEntries);
        OPDSXMLParse parse;
        parse.setDelegate(&keeper);
        parse.parseBookList(XMLAnswer(page, kRoot));
        // Gathers over all passes, so one bad pass fails the run, while the entry and link counts
        // are overwritten and describe the last pass.
        ended &= keeper.ended && keeper.pages == 20;
        entries = keeper.items.size();
        links = 0;
        for (const auto& item : keeper.items)
            links += ResolvedLinks(*item);
        benchmark::DoNotOptimize(keeper.items.data());
    }
    pf::SetLogSink(previous);
    if (!ended || entries != size_t(kEntries) || links != 2 * size_t(kEntries))
        state.SkipWithError("the page was not read whole");
    state.counters["entries"] = double(entries);
    state.counters["links"] = double(links);
    state.SetBytesProcessed(int64_t(state.iterations() * page.size()));
}

// The reference side's entry.
struct PlainEntry {
    std::string id, title, author, content, url, image;
    // Rank of the link now in url, as given by RankOf; 0 means that none has been chosen yet.
    int type = 0;
};

// Copies the result into a string before releasing libxml2's buffer. A link that cannot be
// resolved becomes an empty string, which the link count then leaves out.
std::string Resolve(const xmlChar* href)
{
    xmlChar* uri = xmlBuildURI(href, reinterpret_cast<const xmlChar*>(kRoot));
    std::string resolved = uri ? reinterpret_cast<const char*>(uri) : "";
    xmlFree(uri);
    return resolved;
}

// Higher wins and 0 means the link is not to be chosen. The numbers are compared directly with the
// parser's itemtype before timing, so they must stay equal to its values and not merely keep the
// same order.
int RankOf(const char* type, const char* rel)
{
    if (!type)
        return 0;
    if (std::strcmp(type, "application/x-velm") == 0)
        return 6;
    if (std::strcmp(type, "application/epub+zip") == 0)
        return 5;
    if (std::strcmp(type, "application/pdf") == 0)
        return 4;
    // A web page ranks 3 unless its rel is alternate or related, which rules it out; a missing rel
    // still gives 3.
    if (std::strcmp(type, "text/html") == 0)
        return rel && (std::strcmp(rel, "alternate") == 0 || std::strcmp(rel, "related") == 0) ? 0 : 3;
    // Searches within the type where the other cases compare it whole, because Atom types often
    // carry parameters after the name.
    if (std::strstr(type, "application/atom+xml"))
        return 2;
    if (std::strcmp(type, "application/x-mobipocket-ebook") == 0)
        return 1;
    return 0;
}

// The page read with xmlTextReader; false when it does not read whole.
bool ReadRef(const std::string& page, std::vector<PlainEntry>& entries, int64_t& pages)
{
    // The last argument sets no parser options, and kRoot is given as the document's address.
    xmlTextReaderPtr reader = xmlReaderForMemory(page.data(), int(page.size()), kRoot, "UTF-8", 0);
    if (!reader)
        return false;
    bool inEntry = false, inAuthor = false;
    std::string text;
    double total = -1, perPage = -1;
    int status = 0;
    while ((status = xmlTextReaderRead(reader)) == 1) {
        const int kind = xmlTextReaderNodeType(reader);
        if (kind == XML_READER_TYPE_TEXT || kind == XML_READER_TYPE_CDATA) {
            // Appends, since the text of one element can arrive as several text and CDATA nodes.
            text += reinterpret_cast<const char*>(xmlTextReaderConstValue(reader));
            continue;
        }
        // The local name leaves out the prefix, so opensearch:totalResults is matched as
        // totalResults.
        const char* name = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader));
        if (kind == XML_READER_TYPE_ELEMENT) {
            // Each start tag empties the buffer, so at an end tag it holds the text read since the
            // latest start tag. That suits the fields gathered here, which have no child elements.
            text.clear();
            if (std::strcmp(name, "entry") == 0) {
                entries.emplace_back();
                inEntry = true;
            } else if (inEntry && std::strcmp(name, "author") == 0) {
                inAuthor = true;
            } else if (inEntry && std::strcmp(name, "link") == 0) {
                // Links are handled at their start tag because the reader reports no end tag for
                // an empty element such as <link/>. The three attribute strings are copies owned
                // by this code, hence the xmlFree calls below; any of them may be null.
                xmlChar* href = xmlTextReaderGetAttribute(reader, BAD_CAST "href");
                xmlChar* type = xmlTextReaderGetAttribute(reader, BAD_CAST "type");
                xmlChar* rel = xmlTextReaderGetAttribute(reader, BAD_CAST "rel");
                PlainEntry& entry = entries.back();
                const std::string url = Resolve(href ? href : BAD_CAST "");
                if (rel && std::strstr(reinterpret_cast<const char*>(rel), "thumbnail")) {
                    entry.image = url;
                } else {
                    const int rank = RankOf(reinterpret_cast<const char*>(type), reinterpret_cast<const char*>(rel));
                    // An equal rank lets a later link replace an earlier one. For a generated
                    // entry the EPUB sets 5, then the PDF with 4 is refused and the alternate page
                    // with 0 is ruled out.
                    if (rank > 0 && rank >= entry.type) {
                        entry.type = rank;
                        entry.url = url;
                    }
                }
                xmlFree(href);
                xmlFree(type);
                xmlFree(rel);
            }
        } else if (kind == XML_READER_TYPE_END_ELEMENT) {
            // The feed has an id and a title of its own; as they lie outside any entry, they are
            // passed over here.
            if (inEntry) {
                PlainEntry& entry = entries.back();
                if (std::strcmp(name, "entry") == 0)
                    inEntry = false;
                else if (std::strcmp(name, "title") == 0)
                    entry.title = text;
                else if (std::strcmp(name, "content") == 0)
                    entry.content = text;
                else if (std::strcmp(name, "id") == 0)
                    entry.id = text.substr(text.rfind(':') + 1);
                else if (std::strcmp(name, "author") == 0)
                    inAuthor = false;
                else if (inAuthor && std::strcmp(name, "name") == 0)
                    entry.author += (entry.author.empty() ? "" : "; ") + text;
            } else if (std::strcmp(name, "totalResults") == 0) {
                total = std::stod(text);
            } else if (std::strcmp(name, "itemsPerPage") == 0) {
                perPage = std::stod(text);
            }
        }
    }
    xmlFreeTextReader(reader);
    // Rounds up: (200000 + 9999) / 10000 is 20.9999 and truncates to 20, while 200001 results
    // would give 21. A page size that is missing or below 1 gives 0 and avoids the division.
    pages = perPage >= 1 ? int64_t((total + perPage - 1) / perPage) : 0;
    // The reader returns 1 for each node, 0 at the end and a negative value on an error, so only 0
    // means the page was read to its end. After an error the entries gathered so far stay in the
    // list.
    return status == 0;
}

void BM_OpdsFeedParse_ref(benchmark::State& state)
{
    const std::string& page = Page();
    // Both sides choose and resolve alike.
    {
        std::vector<PlainEntry> entries;
        int64_t pages = 0;
        Keeper keeper;
        OPDSXMLParse parse;
        parse.setDelegate(&keeper);
        const pf::LogSink previous = pf::SetLogSink([](pf::ELogLevel, std::string_view) {});
        parse.parseBookList(XMLAnswer(page, kRoot));
        pf::SetLogSink(previous);
        // Equal counts are required first, since the loop below uses one index for both lists.
        if (!ReadRef(page, entries, pages) || entries.size() != keeper.items.size()) {
            state.SkipWithError("the sides read different entries");
            return;
        }
        for (size_t i = 0; i < entries.size(); ++i) {
            const CustomStoreItemInformation& ours = *keeper.items[i];
            if (entries[i].url != pf::ToUTF8(*ours.strUrl) || entries[i].image != pf::ToUTF8(*ours.strImageUrl) ||
                entries[i].type != ours.itemtype || entries[i].author != pf::ToUTF8(*ours.strAuthor) ||
                pages != keeper.pages) {
                state.SkipWithError(("the sides differ at entry " + std::to_string(i)).c_str());
                return;
            }
        }
    }
    size_t entries = 0, links = 0;
    bool ok = true;
    for (auto _ : state) {
        // Built and destroyed within each pass, as the keeper is on the other side, so both
        // timings include freeing the records.
        std::vector<PlainEntry> read;
        read.reserve(kEntries);
        int64_t pages = 0;
        ok &= ReadRef(page, read, pages) && pages == 20;
        entries = read.size();
        links = 0;
        for (const PlainEntry& entry : read)
            links += size_t(!entry.url.empty()) + size_t(!entry.image.empty());
        benchmark::DoNotOptimize(read.data());
    }
    if (!ok || entries != size_t(kEntries) || links != 2 * size_t(kEntries))
        state.SkipWithError("the page was not read whole");
    state.counters["entries"] = double(entries);
    state.counters["links"] = double(links);
    state.SetBytesProcessed(int64_t(state.iterations() * page.size()));
}

} // namespace

// Both are measured by wall-clock time, so their times and byte rates rest on the same clock.
BENCHMARK(BM_OpdsFeedParse_ours)->Name("OpdsFeedParse/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpdsFeedParse_ref)->Name("OpdsFeedParse/ref")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace ORVIA_UNITY_ID
