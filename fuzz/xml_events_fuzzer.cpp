// The platform's XML event parser over any bytes: start and end events must
// pair up, a failure must leave an error code, and a stop from a callback
// must end the events at once.
#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/Net/XmlEventReader.h"
#include "fuzz/FuzzTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

// Keeps a running tally of the parser's callbacks: checks that concern one event run inside its
// callback, while the public fields hold what the entry function can judge only after Parse
// returns.
class CBalance final : public pf::IXmlEventDelegate {
public:
    explicit CBalance(size_t stopAfter) : m_stopAfter(stopAfter) {}
    pf::CXmlEventParser* parser = nullptr;
    int depth = 0;
    size_t events = 0;
    bool stopped = false;
    bool afterStop = false;
    bool ended = false;
    int errors = 0;

    void DidStartElement(const std::string& local, const std::string&, const std::string&,
                         const pf::XmlAttributes&) override
    {
        FUZZ_CHECK(local.find('\x01') == std::string::npos);
        ++depth;
        Count();
    }
    void DidEndElement(const std::string&, const std::string&, const std::string&) override
    {
        --depth;
        // Tested at every end event, because an end before its start, depth 0 to -1 to 0, would
        // still finish balanced.
        FUZZ_CHECK(depth >= 0);
        Count();
    }
    void FoundCharacters(std::string_view text) override
    {
        FUZZ_CHECK(!text.empty());
        Count();
    }
    void FoundCDATA(std::string_view) override { Count(); }
    void ParseErrorOccurred(int code, int) override
    {
        FUZZ_CHECK(code != 0);
        ++errors;
    }
    void DidEndDocument() override { ended = true; }

private:
    void Count()
    {
        // Looked at before the stop is set below, so the event that calls Abort is not itself
        // taken for a late one.
        if (stopped)
            afterStop = true;
        if (++events == m_stopAfter) {
            stopped = true;
            parser->Abort();
        }
    }
    size_t m_stopAfter;
};

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // A first byte of 3 stops at the third counted event; 0 becomes SIZE_MAX, in effect no stop.
    CBalance delegate(data[0] ? data[0] : SIZE_MAX);
    pf::CXmlEventParser parser(delegate);
    // Must be set before Parse, since Count calls Abort through it.
    delegate.parser = &parser;
    const bool ok = parser.Parse(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    FUZZ_CHECK(!delegate.afterStop);
    if (ok) {
        FUZZ_CHECK(delegate.depth == 0 && delegate.ended && parser.ErrorCode() == 0);
        FuzzGatePassed();
    } else {
        FUZZ_CHECK(parser.ErrorCode() != 0 && !delegate.ended);
        // A stop counts as failure with an error code but no error callback; other failures report
        // exactly once.
        FUZZ_CHECK(delegate.errors == (delegate.stopped ? 0 : 1));
    }
    return 0;
}

}  // namespace ORVIA_UNITY_ID
