// CloudAnswers: 10,000 answers of each kind the Cloud store gives (sign-in,
// a list of 18 books, categories, a search, a detail, an order, the site
// list, the shop entry). Ours: CloudXMLParse reading each into the records
// its delegate keeps. Ref: libxml2's xmlReadMemory building the document and
// XPath queries selecting the same elements, whose text is taken into plain
// structs. Both count answers, records and filled fields, which must agree.
#include <benchmark/benchmark.h>

#include "Classes/BookStore/Parsers/CloudXMLParse.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Log.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// An iteration runs this many rounds, and a round reads one answer of each of the eight kinds, so
// one iteration reads 80,000 answers.
constexpr int kRounds = 10000;
constexpr int kListBooks = 18;
constexpr int kCategories = 12;
constexpr int kSites = 6;
// Has to end in "/": the reference takes sizeof minus 2 characters of it, which drops the
// terminating zero and that slash. Of the 19 bytes 17 are left, and a logo path that brings its
// own "/" is appended to them.
const char kShopBase[] = "http://cloud.test/";

// A detail reads the first nine: neither the user's copy nor the purchase
// flag.
const char* const kBookFields[] = {"Identifier", "Title",    "Creator", "Publisher",  "ISBN",       "PublishDate",
                                   "Abstract",   "CoverUrl", "Price",   "UserBookId", "HasPurchase"};
constexpr int kBookFieldCount = 11;
// A detail takes a prefix of kBookFields, so the order of that table matters: the two fields a
// detail leaves out have to stay last.
constexpr int kDetailFieldCount = 9;

// No field is left empty, so the expected field count is a plain multiplication. The day i % 9 + 1
// stays one digit behind the written "0": book 7 gets day 08, book 17 day 09. The elements need
// not follow the order of kBookFields, because the reference matches them by name.
std::string CloudBookRecord(int i)
{
    const std::string n = std::to_string(i);
    return "<Record><Identifier>cloud-" + n + "</Identifier><Title>A book of the cloud number " + n +
           "</Title><Creator>Author " + n + "</Creator><Publisher>Publisher house</Publisher><ISBN>97871110" + n +
           "</ISBN><PublishDate>2024-05-0" + std::to_string(i % 9 + 1) +
           "</PublishDate><Abstract>An abstract of some length that tells what the book holds, chapter by chapter, "
           "as a store writes it for its list.</Abstract><CoverUrl>http://cloud.test/covers/" +
           n + ".jpg</CoverUrl><UserBookId>u" + n + "</UserBookId><Price>" + std::to_string(i % 50) +
           ".5</Price><HasPurchase>" + (i % 2 ? "1" : "0") + "</HasPurchase></Record>";
}

// kKinds stands last and so equals the number of kinds; it sizes the text array and scales the
// answer totals. A new kind goes before it and needs a text, its share of the expected counts and
// a read on both sides.
enum EKind { kLogin, kList, kClasses, kSearch, kDetail, kOrder, kSites_, kShop, kKinds };

struct Answers {
    std::string text[kKinds];
    // Records and filled fields of one round of all kinds.
    int records = 0;
    int fields = 0;
};

// Built on the first call and shared from then on. Both benchmarks call it ahead of their loops,
// so building the texts is not timed.
const Answers& TheAnswers()
{
    static const Answers answers = [] {
        Answers a;
        const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        a.text[kLogin] = head + "<Login><Return Code=\"0\"></Return><token>5f2c9a0e71d84b3fa6c1e0d9b7a43e21</token>"
                                "</Login>";
        // The list and the search carry the same 18 records, hence the factor 2 in the expected
        // counts.
        std::string books;
        for (int i = 0; i < kListBooks; ++i)
            books += CloudBookRecord(i);
        // The 360 is not compared with the 18 records that follow; a total counts as one filled
        // field whatever its number.
        a.text[kList] = head + "<List><Return Code=\"0\"></Return><TotalCount>360</TotalCount>" + books + "</List>";
        a.text[kSearch] = head + "<List><Return Code=\"0\"></Return><TotalCount>18</TotalCount>" + books + "</List>";
        // The record holds all eleven elements, but both sides count nine of them for a detail.
        a.text[kDetail] = head + "<Detail><Return Code=\"0\"></Return>" + CloudBookRecord(7) + "</Detail>";
        std::string classes = head + "<List><Return Code=\"0\"></Return>";
        for (int i = 0; i < kCategories; ++i)
            classes += "<Record><Identifier>K" + std::to_string(i) + "</Identifier><Name>Category " +
                       std::to_string(i) + "</Name><DocNumber>" + std::to_string(100 + i) + "</DocNumber></Record>";
        a.text[kClasses] = classes + "</List>";
        // The ampersand has to be escaped for the XML to be well formed; a parser hands it back as
        // a plain "&".
        a.text[kOrder] = head + "<Order><Return Code=\"0\"></Return><PayUrl>http://cloud.test/pay?order=88412&amp;"
                                "sign=ab12</PayUrl></Order>";
        std::string sites = head + "<Sites><Return Code=\"0\"></Return>";
        for (int i = 0; i < kSites; ++i)
            sites += "<Record><ID>" + std::to_string(i) + "</ID><Title>Site " + std::to_string(i) +
                     "</Title><Type>library</Type><Version>2.1</Version><WebAPIURI>http://site" + std::to_string(i) +
                     ".test/</WebAPIURI></Record>";
        a.text[kSites_] = sites + "</Sites>";
        // Three languages are offered and one is counted, so the shop adds one record and four
        // fields, not three records.
        a.text[kShop] = head +
                        "<Entry><Return Code=\"0\"></Return><ShopId>41</ShopId>"
                        "<Language Name=\"CN\"><Title>Shop zh</Title><Note>zh</Note><ImgUrl>/logo-cn.png</ImgUrl>"
                        "</Language><Language Name=\"US\"><Title>Cloud Shop</Title><Note>Books of the cloud"
                        "</Note><ImgUrl>/logo-us.png</ImgUrl></Language><Language Name=\"JAP\"><Title>Shop ja"
                        "</Title><Note>ja</Note><ImgUrl>/logo-ja.png</ImgUrl></Language></Entry>";
        // login 1; list 18 + search 18 books; a detail; categories; an
        // order's pay page; sites; the shop's id, title, note and logo.
        a.records = 1 + 2 * kListBooks + 1 + kCategories + 1 + kSites + 1;
        // The terms follow the order login, list total, books, search total, detail, categories,
        // order, sites, shop: 1 + 1 + 396 + 1 + 9 + 36 + 1 + 30 + 4 = 479 fields, against 58
        // records. A change to any text above has to be carried into both sums.
        a.fields =
            1 + 1 + 2 * kListBooks * kBookFieldCount + 1 + kDetailFieldCount + 3 * kCategories + 1 + 5 * kSites + 4;
        return a;
    }();
    return answers;
}

// A text that is absent and one that is present but empty both count 0, which matches the
// reference, where a missing element leaves an empty string.
int Filled(const StoreText& text) { return text && !text->empty() ? 1 : 0; }

// Eight texts and the price give the 9 of kDetailFieldCount; outside a detail the book id and the
// purchase flag bring it to the 11 of kBookFieldCount.
int CloudBookFields(const CloudBookInformation& b, bool detail)
{
    int n = 0;
    for (const StoreText* t : {&b.strIdentifier, &b.strTitle, &b.strCreator, &b.strPublisher, &b.strISBN,
                               &b.strPublishDate, &b.strAbstract, &b.strCoverUrl})
        n += Filled(*t);
    // Presence is counted, not the amount, so a price of 0 would still be a filled field.
    n += b.price.has_value();
    if (!detail)
        n += Filled(b.strBookId) + 1; // the purchase flag is set from its element
    return n;
}

// Keeps each record it is handed, so that storing them is part of the timed work, and counts
// filled fields as they arrive. One keeper serves the eight answers of a round, and its sums are
// read after the last of them.
class CKeeper final : public CloudXMLParseDelegate {
public:
    uint32_t answeredCallbacks() const override
    {
        // One flag for each of the ten overrides below; the two have to be kept in step.
        return kDidParseCloudBookList | kDidParseBookInformation | kTotalCount | kParseXmlEnd | kDidLogin |
               kDidParseShopEntry | kDidParseClasses | kDidParseSearchBook | kDidParseOrderBook | kDidParseSiteList;
    }
    void didParseCloudBookList(XMLParseElement&, const std::shared_ptr<CloudBookInformation>& b) override
    {
        fields += CloudBookFields(*b, false);
        books.push_back(b);
    }
    void didParseSearchBook(XMLParseElement&, const std::shared_ptr<CloudBookInformation>& b) override
    {
        fields += CloudBookFields(*b, false);
        books.push_back(b);
    }
    void didParseBookInformation(XMLParseElement&, const std::shared_ptr<CloudBookInformation>& b) override
    {
        fields += CloudBookFields(*b, true);
        books.push_back(b);
    }
    // A total adds a field but no record, so it is not stored.
    void totalCount(XMLParseElement&, const StoreNumber& n) override { fields += n.has_value(); }
    // The error is or-ed in, so a later good answer cannot hide an earlier failed one.
    void parseXmlEnd(XMLParseElement&, bool error) override { failed |= error; }
    void didLogin(XMLParseElement&, const StoreText& token) override
    {
        fields += Filled(token);
        // Stored even when empty: the record count tells that the callback came, the field count
        // that it brought text.
        tokens.push_back(token);
    }
    void didParseShopEntry(XMLParseElement&, const std::shared_ptr<ShopInformation>& s) override
    {
        fields += Filled(s->serverid) + Filled(s->title) + Filled(s->description) + Filled(s->image);
        shops.push_back(s);
    }
    void didParseClasses(XMLParseElement&, const std::shared_ptr<ClassInformation>& c) override
    {
        fields += Filled(c->strName) + Filled(c->strCode) + Filled(c->strCount);
        classes.push_back(c);
    }
    void didParseOrderBook(XMLParseElement&, const StoreText& payUrl) override
    {
        fields += Filled(payUrl);
        // Shares the list with the sign-in token, so a full round leaves two entries there.
        tokens.push_back(payUrl);
    }
    void didParseSiteList(XMLParseElement&, const std::shared_ptr<SiteInformation>& s) override
    {
        fields += Filled(s->siteid) + Filled(s->title) + Filled(s->type) + Filled(s->version) + Filled(s->url);
        sites.push_back(s);
    }
    // For a full round 37 books, 2 texts, 1 shop, 12 categories and 6 sites, 58 in all.
    size_t Records() const { return books.size() + tokens.size() + shops.size() + classes.size() + sites.size(); }

    std::vector<std::shared_ptr<CloudBookInformation>> books;
    std::vector<StoreText> tokens;
    std::vector<std::shared_ptr<ShopInformation>> shops;
    std::vector<std::shared_ptr<ClassInformation>> classes;
    std::vector<std::shared_ptr<SiteInformation>> sites;
    size_t fields = 0;
    bool failed = false;
};

// Compares what a side has read with the expected counts times the rounds run, and turns any
// difference into an error in place of a time. It is called after the loop, when the iteration
// count is final. With one iteration it wants 80,000 answers, 580,000 records and 4,790,000
// fields.
void Report(benchmark::State& state, size_t answers, size_t records, size_t fields, bool failed)
{
    const Answers& a = TheAnswers();
    const size_t rounds = size_t(kRounds) * state.iterations();
    if (failed || answers != rounds * kKinds || records != rounds * size_t(a.records) ||
        fields != rounds * size_t(a.fields))
        state.SkipWithError("the answers were not read whole");
    state.counters["answers"] = double(answers) / double(state.iterations());
    state.counters["records"] = double(records) / double(state.iterations());
    state.counters["fields"] = double(fields) / double(state.iterations());
}

void BM_CloudAnswers_ours(benchmark::State& state)
{
    const Answers& a = TheAnswers();
    // The device facts and the log sink are shared by the whole process, so both are saved here
    // and put back before the report; otherwise benchmarks that run later would inherit them.
    const pf::CDeviceFacts saved = pf::CurrentDevice();
    pf::CDeviceFacts facts = saved;
    facts.languages = {"en"};
    pf::SetCurrentDevice(facts);
    // An empty sink keeps the cost of writing log lines out of the timing.
    const pf::LogSink previous = pf::SetLogSink([](pf::ELogLevel, std::string_view) {});
    const StoreText base = std::u16string(u"http://cloud.test/");
    size_t answers = 0, records = 0, fields = 0;
    bool failed = false;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            // Declared before the parser and so destroyed after it, which keeps the raw delegate
            // pointer valid for the parser's whole life. Both are new in each round, and releasing
            // the records is timed too, as it is for the reference.
            CKeeper keeper;
            CloudXMLParse parse;
            parse.setDelegate(&keeper);
            parse.parseLogin(a.text[kLogin]);
            parse.parseBookList(a.text[kList]);
            parse.parseBookClasses(a.text[kClasses]);
            parse.parseSearchBook(a.text[kSearch]);
            parse.parseBookInformation(a.text[kDetail]);
            parse.parseOrderBook(a.text[kOrder]);
            parse.parseSiteList(a.text[kSites_]);
            parse.parseShopEntry(a.text[kShop], base);
            answers += kKinds;
            // Added up here because the keeper ends with the round.
            records += keeper.Records();
            fields += keeper.fields;
            failed |= keeper.failed;
            benchmark::DoNotOptimize(keeper.books.data());
        }
    }
    pf::SetLogSink(previous);
    pf::SetCurrentDevice(saved);
    Report(state, answers, records, fields, failed);
}

// The reference's records: plain strings taken from the document.
struct PlainBook {
    // Slot f holds the element named kBookFields[f]; for a detail the last two slots stay empty.
    std::string field[kBookFieldCount];
};
struct PlainRecords {
    std::vector<PlainBook> books;
    std::vector<std::vector<std::string>> rows; // categories, sites, shop
    std::vector<std::string> texts;             // token, total, pay page
    size_t fields = 0;
};

// libxml2 returns an allocated copy of the content, so it is copied into the string first and then
// freed. A null content gives an empty string.
std::string NodeText(xmlNode* node)
{
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

// The nodes of one XPath query, handed one by one.
void EachNode(xmlXPathContext* context, const char* path, const std::function<void(xmlNode*)>& take)
{
    // A failed evaluation gives null and an empty result may have no node set; in both cases take
    // is not called. The nodes belong to the document, so take has to copy what it wants to keep.
    xmlXPathObject* found = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(path), context);
    if (found && found->nodesetval)
        for (int i = 0; i < found->nodesetval->nodeNr; ++i)
            take(found->nodesetval->nodeTab[i]);
    xmlXPathFreeObject(found);
}

// The child elements of a record whose names are given, their text into
// the slots of the same index.
int TakeChildren(xmlNode* record, const char* const* names, int count, std::string* slots)
{
    // Looks at direct children only and returns how many gave non-empty text. A name outside the
    // given ones is passed over, which is how a detail with count 9 ignores the last two fields.
    int filled = 0;
    for (xmlNode* child = record->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        for (int f = 0; f < count; ++f) {
            if (std::strcmp(reinterpret_cast<const char*>(child->name), names[f]) == 0) {
                slots[f] = NodeText(child);
                filled += !slots[f].empty();
                break;
            }
        }
    }
    return filled;
}

// One answer: its document, the "Return" code checked, then the queries.
bool ReadAnswer(const std::string& xml, const std::function<void(xmlXPathContext*)>& queries)
{
    // Each answer gets its own document, as the parser on the other side also reads one answer per
    // call.
    xmlDoc* doc = xmlReadMemory(xml.data(), int(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
    if (!doc)
        return false;
    xmlXPathContext* context = xmlXPathNewContext(doc);
    bool ok = true;
    // The path selects the attribute node, whose content is the code's text; any value but "0"
    // makes the answer count as failed.
    EachNode(context, "/*/Return/@Code", [&](xmlNode* code) { ok &= NodeText(code) == "0"; });
    // Runs whatever the code was, so the result only marks the failure and the records are still
    // taken.
    queries(context);
    // The context refers to the document and is therefore freed first.
    xmlXPathFreeContext(context);
    xmlFreeDoc(doc);
    return ok;
}

void TakeBooks(xmlXPathContext* context, PlainRecords& out, int fieldCount)
{
    // The path names no root element, so it serves List and Detail alike.
    EachNode(context, "/*/Record", [&](xmlNode* record) {
        PlainBook book;
        out.fields += size_t(TakeChildren(record, kBookFields, fieldCount, book.field));
        out.books.push_back(std::move(book));
    });
}

void TakeText(xmlXPathContext* context, const char* path, PlainRecords& out)
{
    EachNode(context, path, [&](xmlNode* node) {
        out.texts.push_back(NodeText(node));
        out.fields += !out.texts.back().empty();
    });
}

void TakeRows(xmlXPathContext* context, const char* path, const char* const* names, int count, PlainRecords& out)
{
    EachNode(context, path, [&](xmlNode* record) {
        // Sized in advance, because TakeChildren writes into the slots by index and does not grow
        // the row.
        std::vector<std::string> row(static_cast<size_t>(count), std::string());
        out.fields += size_t(TakeChildren(record, names, count, row.data()));
        out.rows.push_back(std::move(row));
    });
}

// Does the same eight reads per round as our side, into plain records. The lambdas run before
// ReadAnswer returns, so their references to out stay valid.
void BM_CloudAnswers_ref(benchmark::State& state)
{
    const Answers& a = TheAnswers();
    static const char* const kClassFields[] = {"Identifier", "Name", "DocNumber"};
    static const char* const kSiteFields[] = {"ID", "Title", "Type", "Version", "WebAPIURI"};
    static const char* const kShopFields[] = {"Title", "Note", "ImgUrl"};
    size_t answers = 0, records = 0, fields = 0;
    bool failed = false;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            PlainRecords out;
            bool ok = true;
            ok &= ReadAnswer(a.text[kLogin], [&](xmlXPathContext* c) { TakeText(c, "//token", out); });
            ok &= ReadAnswer(a.text[kList], [&](xmlXPathContext* c) {
                TakeText(c, "/*/TotalCount", out);
                // TakeText has just put the total last; removing it leaves its field counted but
                // no record. Kept, the two totals would make 60 records of a round and the check
                // would fail.
                out.texts.pop_back();
                TakeBooks(c, out, kBookFieldCount);
            });
            ok &= ReadAnswer(a.text[kClasses],
                             [&](xmlXPathContext* c) { TakeRows(c, "/*/Record", kClassFields, 3, out); });
            ok &= ReadAnswer(a.text[kSearch], [&](xmlXPathContext* c) {
                TakeText(c, "/*/TotalCount", out);
                out.texts.pop_back();
                TakeBooks(c, out, kBookFieldCount);
            });
            ok &= ReadAnswer(a.text[kDetail], [&](xmlXPathContext* c) { TakeBooks(c, out, kDetailFieldCount); });
            ok &= ReadAnswer(a.text[kOrder], [&](xmlXPathContext* c) { TakeText(c, "//PayUrl", out); });
            ok &=
                ReadAnswer(a.text[kSites_], [&](xmlXPathContext* c) { TakeRows(c, "/*/Record", kSiteFields, 5, out); });
            ok &= ReadAnswer(a.text[kShop], [&](xmlXPathContext* c) {
                std::string shopId;
                EachNode(c, "/*/ShopId", [&](xmlNode* n) { shopId = NodeText(n); });
                // Picks one language by its attribute, so the other two add neither rows nor
                // fields.
                EachNode(c, "/*/Language[@Name='US']", [&](xmlNode* language) {
                    std::vector<std::string> row(4);
                    // kShopFields fills slots 0 to 2; the id stands outside the Language element
                    // and is put in the fourth by hand.
                    row[3] = shopId;
                    out.fields += size_t(TakeChildren(language, kShopFields, 3, row.data())) + !shopId.empty();
                    // A logo of the site is joined to the base with one "/".
                    if (!row[2].empty() && row[2][0] == '/')
                        row[2] = std::string(kShopBase, sizeof kShopBase - 2) + row[2];
                    out.rows.push_back(std::move(row));
                });
            });
            answers += kKinds;
            // The token and the pay page are records of their answers, as on
            // our side; the totals were counted as fields only.
            records += out.books.size() + out.rows.size() + out.texts.size();
            // Taken from the round's own PlainRecords, which starts at zero each time, so nothing
            // is counted twice.
            fields += out.fields;
            failed |= !ok;
            benchmark::DoNotOptimize(out.books.data());
        }
    }
    Report(state, answers, records, fields, failed);
}

} // namespace

BENCHMARK(BM_CloudAnswers_ours)->Name("CloudAnswers/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloudAnswers_ref)->Name("CloudAnswers/ref")->Unit(benchmark::kMillisecond);

} // namespace ORVIA_UNITY_ID
