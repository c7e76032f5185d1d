// Reading data of the kit's annotations, as books carry it. A list read from
// the input keeps its annotations through a save and a reload, and a saved
// document settles after one more pass: a pencil width below 1 is written
// truncated to "0", which reads back as the default width 1, so only the
// second save is the document's fixed form.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Classes/Annotation/AnnotationParser.h"
#include "fuzz/FuzzTarget.h"

namespace ORVIA_UNITY_ID {

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto list = AnnotationParser::loadAnnotation(data, size);
    if (!list)
        return 0;
    FuzzGatePassed();
    const std::vector<uint8_t> written = AnnotationParser::saveAnnotation(*list);
    FUZZ_CHECK(!written.empty());
    const auto again = AnnotationParser::loadAnnotation(written.data(), written.size());
    FUZZ_CHECK(again != nullptr);
    FUZZ_CHECK(again->getAnnotationCount() == list->getAnnotationCount());
    const std::vector<uint8_t> settled = AnnotationParser::saveAnnotation(*again);
    const auto third = AnnotationParser::loadAnnotation(settled.data(), settled.size());
    FUZZ_CHECK(third != nullptr);
    FUZZ_CHECK(third->getAnnotationCount() == list->getAnnotationCount());
    FUZZ_CHECK(AnnotationParser::saveAnnotation(*third) == settled);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
