// Any bytes read as an OPDS catalogue page and as a Shucang page (against a
// page address, so relative links resolve) and as a catalogue's
// description, each with a recording delegate: every run ends the page
// exactly once, every entry's link is empty or an http or https address,
// and every entry kind is one the readers know.
#include <cstdint>
#include <string_view>

#include "Classes/BookStore/Parsers/OPDSXMLParse.h"
#include "Classes/BookStore/Parsers/ShucangXMLParse.h"
#include "Platform/Foundation/Log.h"
#include "fuzz/FuzzTarget.h"
#include "support/store/FeedRecorder.h"

namespace ORVIA_UNITY_ID {

namespace {

// The answer log line of every run would be most of the run's time.
[[maybe_unused]] const bool kQuietLog = (pf::SetLogSink([](pf::ELogLevel, std::string_view) {}), true);

constexpr const char* kPage = "https://cat.invalid:8443/opds/a/page.xml?from=x/y";

bool WebOrEmpty(const StoreText& url)
{
    if (!url || url->empty())
        return true;
    return FeedXMLParseElement::isWebAddress(pf::ToUTF8(*url));
}

void CheckEntries(const FeedEvents& events)
{
    FUZZ_CHECK(events.ends == 1);
    for (const auto& item : events.items) {
        FUZZ_CHECK(item != nullptr);
        FUZZ_CHECK(item->itemtype >= 0 && item->itemtype <= 6);
        FUZZ_CHECK(WebOrEmpty(item->strUrl) && WebOrEmpty(item->strImageUrl) && WebOrEmpty(item->strCoverUrl));
        for (const auto& link : item->arrayLinks)
            FUZZ_CHECK(WebOrEmpty(link->strUrl));
        FUZZ_CHECK(!item->strIdentifier || item->strIdentifier->find(u'/') == std::u16string::npos);
    }
    if (!events.items.empty())
        FuzzGatePassed();
}

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    {
        OPDSRecorder recorder;
        OPDSXMLParse parse;
        parse.setDelegate(&recorder);
        parse.parseBookList(XMLAnswer(bytes, kPage));
        CheckEntries(recorder);
        for (const std::string& pages : recorder.Of("pages"))
            FUZZ_CHECK(!pages.empty() && pages[0] != '-');
    }
    {
        ShucangRecorder recorder;
        ShucangXMLParse parse;
        parse.setDelegate(&recorder);
        parse.parseBookList(XMLAnswer(bytes, kPage));
        CheckEntries(recorder);
    }
    {
        OPDSRecorder recorder;
        OPDSXMLParse parse;
        parse.setDelegate(&recorder);
        parse.parseShopEntry(XMLAnswer(bytes, kPage), u"https://cat.invalid/opds");
        FUZZ_CHECK(recorder.ends == 1);
        FUZZ_CHECK(recorder.shops.size() + recorder.Of("shopFailed").size() >= 1);
        FUZZ_CHECK(recorder.shops.size() <= 1);
    }
    return 0;
}

} // namespace

} // namespace ORVIA_UNITY_ID
