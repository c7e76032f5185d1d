/*
 * Grows a span list by separately allocated spans, so returned pointers survive later appends;
 * running out of memory yields null.
 */
#include "Engine/PDF/Text/TextSpan.h"

#include <new>

CDPKTextSpan* CDPKTextSpanList::Append()
{
    try {
        if (m_spans.size() == m_spans.capacity())
            m_spans.reserve(m_spans.size() + kGrowth);
        m_spans.push_back(std::make_unique<CDPKTextSpan>());
        return m_spans.back().get();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
