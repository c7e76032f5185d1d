// StoreAnswerParse: a 16 MiB store answer of 40,000 "Record" elements with
// twelve fields each. Ours: the answer framework's reader turning it into
// Cloud book records handed to a delegate that keeps them. Ref: libxml2's
// SAX2 parser (xmlSAXUserParseMemory) gathering the same twelve fields'
// text into plain structs it keeps. Both count records and filled fields.
#include <benchmark/benchmark.h>

#include "Platform/Foundation/Log.h"
#include "support/store/StoreRecordReader.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>

#include <charconv>
#include <cstring>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kRecords = 40000;
constexpr size_t kAnswerBytes = size_t(16) << 20;

// The order matters: Answer() picks the special texts for Price, HasPurchase and BookPath by their
// positions 9, 10 and 11, and EndElementNs matches the same spellings.
const char* const kFields[] = {"Title",    "Identifier", "ISBN",       "Creator", "Publisher",   "PublishDate",
                               "Abstract", "CoverUrl",   "UserBookId", "Price",   "HasPurchase", "BookPath"};
// Must equal the length of kFields and the most FilledFields can return, because both benchmarks
// demand exactly kRecords * kFieldCount = 480,000 filled fields.
constexpr int kFieldCount = 12;

// Field texts of a fixed length each, so that the whole is 16 MiB.
const std::string& Answer()
{
    // Built once, on the first call, and shared by both benchmarks, so building it stays outside
    // their timed loops.
    static const std::string answer = [] {
        // The 40000 here is a literal, so it has to be changed together with kRecords.
        std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<List><TotalCount>40000</TotalCount>";
        std::string tail = "</List>\n";
        size_t tags = 0;
        // Each field costs its name twice plus the five characters of "<", ">", "</" and ">". The
        // names sum to 96 characters, so this gives 2 * 96 + 12 * 5 = 252, and the Record pair
        // brings it to 269.
        for (const char* field : kFields)
            tags += 2 * std::strlen(field) + 5;
        tags += std::strlen("<Record></Record>");
        // The division rounds down: (16777216 - 75 - 8) / 40000 = 419 bytes. The finished text is
        // therefore 40000 * 419 + 83 = 16,760,083 bytes, just under kAnswerBytes, and the reserve
        // below suffices.
        const size_t perRecord = (kAnswerBytes - head.size() - tail.size()) / kRecords;
        // 419 - 269 = 150 bytes of text. The subtraction is unsigned, so longer names or more
        // records must still leave perRecord above tags.
        const size_t textPerRecord = perRecord - tags;
        std::string xml = head;
        xml.reserve(kAnswerBytes);
        for (int r = 0; r < kRecords; ++r) {
            xml += "<Record>";
            size_t left = textPerRecord;
            for (int f = 0; f < kFieldCount; ++f) {
                std::string text;
                if (f == 9)
                    text = std::to_string(r % 100) + ".5";
                else if (f == 10)
                    text = r % 2 ? "1" : "0";
                else if (f == 11)
                    text = "/b/" + std::to_string(r);
                else
                    text = std::string(kFields[f]) + " " + std::to_string(r) + " ";
                // The clamp keeps the unsigned remainder from wrapping. The longest texts, those
                // of record 39999, take 148 of the 150 bytes and leave 2; record 0 takes 107 and
                // leaves 43.
                left -= std::min(left, text.size());
                xml += "<" + std::string(kFields[f]) + ">" + text + "</" + kFields[f] + ">";
            }
            // Pad the abstract so the record comes to its share.
            const size_t at = xml.rfind("</Abstract>");
            // A space at every 41st character breaks the padding into words. Record 0 has 43
            // characters of it and gets one space, at index 40.
            std::string pad(left, 'a');
            for (size_t i = 40; i < pad.size(); i += 41)
                pad[i] = ' ';
            // The search from the back finds the abstract of the record just appended, so only its
            // few later fields move.
            xml.insert(at, pad);
            xml += "</Record>";
        }
        xml += tail;
        return xml;
    }();
    return answer;
}

// Holds shared pointers, so the records stay alive after the callback returns. The flag ended
// starts false and turns true only on an end without error, so a parse that never reports its end
// counts as failed.
class CKeeper final : public CloudXMLParseDelegate {
public:
    uint32_t answeredCallbacks() const override { return kDidParseCloudBookList | kTotalCount | kParseXmlEnd; }
    void didParseCloudBookList(XMLParseElement&, const std::shared_ptr<CloudBookInformation>& record) override
    {
        records.push_back(record);
    }
    void parseXmlEnd(XMLParseElement&, bool error) override { ended = !error; }
    std::vector<std::shared_ptr<CloudBookInformation>> records;
    bool ended = false;
};

// Returns 12 for a complete record: ten texts that are present and not empty, the price, and one
// for the flag.
int FilledFields(const CloudBookInformation& r)
{
    int n = 0;
    for (const StoreText* t : {&r.strTitle, &r.strIdentifier, &r.strISBN, &r.strCreator, &r.strPublisher,
                               &r.strPublishDate, &r.strAbstract, &r.strCoverUrl, &r.strBookId, &r.strBookPath})
        n += t->has_value() && !t->value().empty();
    n += r.price.has_value();
    n += 1; // HasPurchase: a flag, always set from its element
    return n;
}

void BM_StoreAnswerParse_ours(benchmark::State& state)
{
    const std::string& answer = Answer();
    const pf::LogSink previous = pf::SetLogSink([](pf::ELogLevel, std::string_view) {});
    size_t records = 0;
    size_t fields = 0;
    bool ended = true;
    for (auto _ : state) {
        CKeeper keeper;
        keeper.records.reserve(kRecords);
        // The constructor does the whole parse, calling back into keeper, which is why the results
        // are read straight after it. The keeper is declared first so that it outlives the reader.
        StoreRecordReader reader(answer, keeper);
        // A failure in one iteration sticks, while the two counts below are overwritten and
        // describe the last iteration alone.
        ended &= keeper.ended;
        records = keeper.records.size();
        fields = 0;
        for (const auto& r : keeper.records)
            fields += size_t(FilledFields(*r));
        benchmark::DoNotOptimize(keeper.records.data());
    }
    pf::SetLogSink(previous);
    if (!ended || records != size_t(kRecords) || fields != size_t(kRecords) * kFieldCount)
        state.SkipWithError("the answer was not read whole");
    state.counters["records"] = double(records);
    state.counters["fields"] = double(fields);
    state.SetBytesProcessed(int64_t(state.iterations() * answer.size()));
}

// The plain struct of the reference side, filled from the same elements.
struct PlainRecord {
    std::string title, identifier, isbn, creator, publisher, publishDate, abstract, coverUrl, userBookId, bookPath;
    double price = 0;
    // Tells a price that was read from the default 0, since record 0 and others have low prices of
    // their own.
    bool hasPrice = false;
    bool hasPurchase = false;
};

// The text buffer is shared by all elements: a start tag empties it, Characters adds to it, and
// the end tag copies it into the last record.
struct SaxState {
    std::vector<PlainRecord> records;
    std::string text;
    bool inRecord = false;
};

void StartElementNs(void* user, const xmlChar* localname, const xmlChar*, const xmlChar*, int, const xmlChar**, int,
                    int, const xmlChar**)
{
    auto* s = static_cast<SaxState*>(user);
    s->text.clear();
    if (std::strcmp(reinterpret_cast<const char*>(localname), "Record") == 0) {
        s->records.emplace_back();
        s->inRecord = true;
    }
}

void EndElementNs(void* user, const xmlChar* localname, const xmlChar*, const xmlChar*)
{
    auto* s = static_cast<SaxState*>(user);
    // TotalCount closes before the first Record opens, when records is still empty and back()
    // would be undefined.
    if (!s->inRecord)
        return;
    const char* name = reinterpret_cast<const char*>(localname);
    PlainRecord& r = s->records.back();
    // The end of a Record only closes it; the buffer still holds the last field's text then, which
    // is ignored. A price that does not parse leaves hasPrice false, so the field total falls
    // short and the run is reported as an error.
    if (std::strcmp(name, "Record") == 0)
        s->inRecord = false;
    else if (std::strcmp(name, "Title") == 0)
        r.title = s->text;
    else if (std::strcmp(name, "Identifier") == 0)
        r.identifier = s->text;
    else if (std::strcmp(name, "ISBN") == 0)
        r.isbn = s->text;
    else if (std::strcmp(name, "Creator") == 0)
        r.creator = s->text;
    else if (std::strcmp(name, "Publisher") == 0)
        r.publisher = s->text;
    else if (std::strcmp(name, "PublishDate") == 0)
        r.publishDate = s->text;
    else if (std::strcmp(name, "Abstract") == 0)
        r.abstract = s->text;
    else if (std::strcmp(name, "CoverUrl") == 0)
        r.coverUrl = s->text;
    else if (std::strcmp(name, "UserBookId") == 0)
        r.userBookId = s->text;
    else if (std::strcmp(name, "BookPath") == 0)
        r.bookPath = s->text;
    else if (std::strcmp(name, "Price") == 0)
        r.hasPrice = std::from_chars(s->text.data(), s->text.data() + s->text.size(), r.price).ec == std::errc();
    else if (std::strcmp(name, "HasPurchase") == 0)
        r.hasPurchase = s->text == "1";
}

// Appends rather than assigns, because libxml2 may deliver one element's text in several calls.
void Characters(void* user, const xmlChar* text, int length)
{
    static_cast<SaxState*>(user)->text.append(reinterpret_cast<const char*>(text), size_t(length));
}

void BM_StoreAnswerParse_ref(benchmark::State& state)
{
    const std::string& answer = Answer();
    xmlSAXHandler handler{};
    // Without this magic number libxml2 does not call the namespace-aware element callbacks set
    // below.
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = StartElementNs;
    handler.endElementNs = EndElementNs;
    handler.characters = Characters;
    // CDATA sections arrive through a callback of the same signature, so their text joins the same
    // buffer.
    handler.cdataBlock = Characters;
    size_t records = 0;
    size_t fields = 0;
    bool ok = true;
    for (auto _ : state) {
        SaxState s;
        s.records.reserve(kRecords);
        ok &= xmlSAXUserParseMemory(&handler, &s, answer.data(), int(answer.size())) == 0;
        records = s.records.size();
        fields = 0;
        for (const PlainRecord& r : s.records) {
            for (const std::string* t : {&r.title, &r.identifier, &r.isbn, &r.creator, &r.publisher, &r.publishDate,
                                         &r.abstract, &r.coverUrl, &r.userBookId, &r.bookPath})
                fields += !t->empty();
            fields += r.hasPrice;
            // Counts HasPurchase without a test, as FilledFields does, so both sides reach the
            // same total of 12 per record.
            fields += 1;
        }
        benchmark::DoNotOptimize(s.records.data());
    }
    if (!ok || records != size_t(kRecords) || fields != size_t(kRecords) * kFieldCount)
        state.SkipWithError("the answer was not read whole");
    state.counters["records"] = double(records);
    state.counters["fields"] = double(fields);
    state.SetBytesProcessed(int64_t(state.iterations() * answer.size()));
}

} // namespace

BENCHMARK(BM_StoreAnswerParse_ours)->Name("StoreAnswerParse/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreAnswerParse_ref)->Name("StoreAnswerParse/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
