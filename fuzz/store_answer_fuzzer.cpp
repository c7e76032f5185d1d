// A store answer of any bytes read by the answer framework's reader into
// records, reported to a recording delegate: every run ends in the end of
// the document or in one failure, never both and never neither, and every
// record handed over is whole. The same bytes then go through every reader
// of the library store's and the Cloud store's parsers: each ends at most
// once, hands over no empty record, and keeps no address elsewhere than the
// web.
#include <cstdint>
#include <functional>
#include <string_view>

#include "Classes/BookStore/Parsers/CloudXMLParse.h"
#include "Classes/BookStore/Parsers/FeedXMLParseElement.h"
#include "Classes/BookStore/Parsers/OrviaXMLParse.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Views/Alert.h"
#include "fuzz/FuzzTarget.h"
#include "support/store/StoreRecordReader.h"

namespace ORVIA_UNITY_ID {

namespace {

// The answer log line of every run would be most of the run's time.
[[maybe_unused]] const bool kQuietLog = (pf::SetLogSink([](pf::ELogLevel, std::string_view) {}), true);

// Counts ends and checks what every callback hands over.
class OrviaCounter final : public OrviaXMLParseDelegate {
public:
    int ends = 0;
    uint32_t answeredCallbacks() const override { return ~0u; }
    void parseXmlEnd(XMLParseElement&, bool) override { ++ends; }
    void didParseOrviaBookList(XMLParseElement&, const std::shared_ptr<OrviaBookInformation>& b) override { Check(b); }
    void didParseBookInformation(XMLParseElement&, const std::shared_ptr<OrviaBookInformation>& b) override
    {
        Check(b);
    }
    void didParseSearchBook(XMLParseElement&, const std::shared_ptr<OrviaBookInformation>& b) override { Check(b); }
    void didParseTopicBookList(XMLParseElement&, const std::shared_ptr<OrviaBookInformation>& b) override { Check(b); }
    void didParseClasses(XMLParseElement&, const std::shared_ptr<ClassInformation>& c) override { FUZZ_CHECK(c); }
    void didParseShopEntry(XMLParseElement&, const std::shared_ptr<ShopInformation>& s) override { CheckShop(s); }

    static void Check(const std::shared_ptr<OrviaBookInformation>& b) { FUZZ_CHECK(b && b->strTitle); }
    static void CheckShop(const std::shared_ptr<ShopInformation>& s)
    {
        FUZZ_CHECK(s != nullptr);
        if (s->image) {
            const std::string image = pf::ToUTF8(*s->image);
            FUZZ_CHECK(image.find("://") == std::string::npos || FeedXMLParseElement::isWebAddress(image));
        }
    }
};

class CloudCounter final : public CloudXMLParseDelegate {
public:
    int ends = 0;
    uint32_t answeredCallbacks() const override { return ~0u; }
    void parseXmlEnd(XMLParseElement&, bool) override { ++ends; }
    void didParseCloudBookList(XMLParseElement&, const std::shared_ptr<CloudBookInformation>& b) override { Check(b); }
    void didParseBookInformation(XMLParseElement&, const std::shared_ptr<CloudBookInformation>& b) override
    {
        Check(b);
    }
    void didParseSearchBook(XMLParseElement&, const std::shared_ptr<CloudBookInformation>& b) override { Check(b); }
    void didParseClasses(XMLParseElement&, const std::shared_ptr<ClassInformation>& c) override { FUZZ_CHECK(c); }
    void didParseSiteList(XMLParseElement&, const std::shared_ptr<SiteInformation>& s) override { FUZZ_CHECK(s); }
    void didParseShopEntry(XMLParseElement&, const std::shared_ptr<ShopInformation>& s) override
    {
        OrviaCounter::CheckShop(s);
    }
    void didParseDownloadBook(XMLParseElement&, const StoreText& url, const StoreText&) override
    {
        FUZZ_CHECK(url && FeedXMLParseElement::isWebAddress(pf::ToUTF8(*url)));
    }

    static void Check(const std::shared_ptr<CloudBookInformation>& b) { FUZZ_CHECK(b && b->strTitle && b->strBookId); }
};

void EveryReader(std::string_view answer)
{
    const XMLAnswer bytes(answer, "http://store.invalid/s/bookstore/api.do?api=x&token=y");
    const std::function<void(OrviaXMLParse&)> orvia[] = {
        [&](OrviaXMLParse& p) { p.parseBookList(bytes); },
        [&](OrviaXMLParse& p) { p.parseBookClasses(bytes); },
        [&](OrviaXMLParse& p) { p.parseLogin(bytes); },
        [&](OrviaXMLParse& p) { p.parseBookInformation(bytes); },
        [&](OrviaXMLParse& p) { p.parseSearchBook(bytes); },
        [&](OrviaXMLParse& p) { p.parseTopicList(bytes); },
        [&](OrviaXMLParse& p) { p.parseTopicBookList(bytes); },
        [&](OrviaXMLParse& p) { p.parseSrcLibList(bytes); },
        [&](OrviaXMLParse& p) { p.parseShopEntry(bytes, u"http://store.invalid/"); },
    };
    for (const auto& parse : orvia) {
        OrviaCounter counter;
        OrviaXMLParse parser;
        parser.setDelegate(&counter);
        parse(parser);
        FUZZ_CHECK(counter.ends <= 1);
    }
    const std::function<void(CloudXMLParse&)> cloud[] = {
        [&](CloudXMLParse& p) { p.parseLogin(bytes); },
        [&](CloudXMLParse& p) { p.parseBookList(bytes); },
        [&](CloudXMLParse& p) { p.parseBookClasses(bytes); },
        [&](CloudXMLParse& p) { p.parseSearchBook(bytes); },
        [&](CloudXMLParse& p) { p.parseBookInformation(bytes); },
        [&](CloudXMLParse& p) { p.parseOrderBook(bytes); },
        [&](CloudXMLParse& p) { p.parseDownloadBook(bytes); },
        [&](CloudXMLParse& p) { p.parseSiteList(bytes); },
        [&](CloudXMLParse& p) { p.parseShopEntry(bytes, u"http://store.invalid/s/"); },
    };
    for (const auto& parse : cloud) {
        CloudCounter counter;
        CloudXMLParse parser;
        parser.setDelegate(&counter);
        parse(parser);
        FUZZ_CHECK(counter.ends <= 1);
    }
    // The readers' alerts would pile up over a run.
    for (const auto& alert : pf::CAlertView::VisibleAlerts())
        alert->Dismiss(0);
}

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view answer(reinterpret_cast<const char*>(data), size);
    RecordingStoreDelegate delegate;
    const StoreRecordReader reader(XMLAnswer(answer, "http://store.invalid/list?token=x"), delegate);
    const bool ended = delegate.ends.size() == 1;
    const bool failedToParse = !delegate.failures.empty() && reader.error();
    // A "Return" failure answer reports a failure and still ends.
    FUZZ_CHECK(ended || failedToParse);
    FUZZ_CHECK(delegate.ends.size() <= 1);
    if (ended)
        FUZZ_CHECK(delegate.ends[0] == reader.error());
    for (const auto& record : delegate.records) {
        FUZZ_CHECK(record != nullptr);
        FUZZ_CHECK(record->strTitle.has_value() && record->strISBN.has_value());
    }
    if (!delegate.records.empty())
        FuzzGatePassed();
    EveryReader(answer);
    return 0;
}

} // namespace

} // namespace ORVIA_UNITY_ID
