// Locale-dependent comparison of platform text.
#pragma once

#include <string_view>

namespace pf {

// Compares whole texts by the collation rules of an ICU locale at the
// default strength: case counts, no further options. Thread-safe.
class CCollator {
public:
    explicit CCollator(const char* locale);
    ~CCollator();
    CCollator(const CCollator&) = delete;
    CCollator& operator=(const CCollator&) = delete;

    bool IsValid() const { return m_collator != nullptr; }
    // <0, 0 or >0; by UTF-16 unit when the collator could not be made.
    int Compare(std::u16string_view a, std::u16string_view b) const;

private:
    void* m_collator = nullptr; // the ICU collator
};

// The library's sort order for titles and paths: Simplified Chinese
// ("zh-Hans") collation, case-sensitive.
int CompareSimplifiedChinese(std::u16string_view a, std::u16string_view b);

} // namespace pf
