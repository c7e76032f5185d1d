// A store answer of any bytes read by the answer framework's reader into
// records, reported to a recording delegate: every run ends in the end of
// the document or in one failure, never both and never neither, and every
// record handed over is whole.
#include <cstdint>
#include <string_view>

#include "Platform/Foundation/Log.h"
#include "fuzz/FuzzTarget.h"
#include "support/store/StoreRecordReader.h"

namespace ORVIA_UNITY_ID {

namespace {

// The answer log line of every run would be most of the run's time.
[[maybe_unused]] const bool kQuietLog = (pf::SetLogSink([](pf::ELogLevel, std::string_view) {}), true);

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
    return 0;
}

} // namespace

}  // namespace ORVIA_UNITY_ID
