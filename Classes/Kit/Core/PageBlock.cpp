#include "Classes/Kit/Core/PageBlock.h"

#include <cstdio>
#include <cstdlib>

#include <sys/mman.h>

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

} // namespace

std::string MKPagePixelsRefusal(double w, double h)
{
    if (w * h <= kMKMaxPagePixels)
        return {};
    // The numbers as %g prints them, as the page lines of info do.
    char text[96];
    std::snprintf(text, sizeof text, "it would be %g x %g pixels, more than %lld; lower --dpi", w, h,
                  static_cast<long long>(kMKMaxPagePixels));
    return text;
}

CMKPageBlock::~CMKPageBlock() { std::free(m_data); }

unsigned char* CMKPageBlock::Reserve(size_t bytes)
{
    if (bytes > m_capacity) {
        std::free(m_data);
        m_capacity = 0;
        m_whiteBytes = 0;
        // Whole huge pages, so that the advice covers the block.
        const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        m_data = rounded >= bytes ? static_cast<unsigned char*>(std::aligned_alloc(kHugePage, rounded)) : nullptr;
        if (m_data == nullptr)
            return nullptr;
        m_capacity = rounded;
#ifdef MADV_HUGEPAGE
        // Only advice: without huge pages the block still works.
        madvise(m_data, rounded, MADV_HUGEPAGE);
#endif
    }
    return m_data;
}
