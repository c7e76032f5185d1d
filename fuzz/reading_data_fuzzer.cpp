// Reading data of the kit's annotations, as books carry it. A list read from
// the input, written out and read again, writes out the same document.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Classes/Annotation/AnnotationParser.h"
#include "fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto list = AnnotationParser::loadAnnotation(data, size);
    if (!list)
        return 0;
    const std::vector<uint8_t> written = AnnotationParser::saveAnnotation(*list);
    FUZZ_CHECK(!written.empty());
    const auto again = AnnotationParser::loadAnnotation(written.data(), written.size());
    FUZZ_CHECK(again != nullptr);
    FUZZ_CHECK(again->getAnnotationCount() == list->getAnnotationCount());
    FUZZ_CHECK(AnnotationParser::saveAnnotation(*again) == written);
    return 0;
}
