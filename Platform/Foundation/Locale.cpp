/*
 * Orders texts through an ICU collator held for the object's lifetime, with plain UTF-16 unit
 * order as the fallback.
 */
#include "Platform/Foundation/Locale.h"

#include <unicode/ucol.h>

#include <limits>

namespace pf {

CCollator::CCollator(const char* locale)
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(locale, &status);
    // Falling back to another locale's rules is only a warning in ICU, so such a collator is kept.
    if (U_FAILURE(status)) {
        if (collator)
            ucol_close(collator);
        return;
    }
    m_collator = collator;
}

CCollator::~CCollator()
{
    if (m_collator)
        ucol_close(static_cast<UCollator*>(m_collator));
}

int CCollator::Compare(std::u16string_view a, std::u16string_view b) const
{
    constexpr size_t kMax = static_cast<size_t>(std::numeric_limits<int32_t>::max());
    // ICU takes int32_t lengths; a longer text would not survive the casts below.
    if (!m_collator || a.size() > kMax || b.size() > kMax)
        return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    // Comparing through a collator that nobody changes is safe on any thread.
    switch (ucol_strcoll(static_cast<const UCollator*>(m_collator), a.data(), static_cast<int32_t>(a.size()), b.data(),
                         static_cast<int32_t>(b.size()))) {
    case UCOL_LESS:
        return -1;
    case UCOL_EQUAL:
        return 0;
    default:
        return 1;
    }
}

int CompareSimplifiedChinese(std::u16string_view a, std::u16string_view b)
{
    // Opened once, on the first call, and shared by later ones, sparing each comparison the cost
    // of ucol_open.
    static const CCollator collator("zh-Hans");
    return collator.Compare(a, b);
}

} // namespace pf
