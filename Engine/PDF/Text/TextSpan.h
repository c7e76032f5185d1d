// CDPKTextSpan and CDPKTextSpanList: the answer of a selection or a search on
// page text, one span per run piece with its rectangle (in the text page's
// coordinates) and its text.
#pragma once

#include <memory>
#include <vector>

#include "Engine/Base/WideString.h"

class CDPKTextSpan {
public:
    CDPKTextSpan() : text(L" ") {}

    // r0 .. r3 in the order the producer stored them.
    void GetRect(double* out) const
    {
        for (int i = 0; i < 4; ++i)
            out[i] = rect[i];
    }

    double rotation = 0;
    double rect[4] = {};
    // Search only: where the next search starts, and where the match lies
    // in the text of the match's spans.
    int resumeRun = 0;
    int resumeChar = 0;
    int matchStart = 0;
    int matchEnd = 0;
    CWideString text;
};

class CDPKTextSpanList {
public:
    static constexpr int kGrowth = 8;

    int GetCount() const { return static_cast<int>(m_spans.size()); }
    // Null outside the list.
    CDPKTextSpan* GetAt(int index) const
    {
        return index >= 0 && index < GetCount() ? m_spans[static_cast<size_t>(index)].get() : nullptr;
    }
    // A new span at the end; null when memory runs out.
    CDPKTextSpan* Append();

private:
    std::vector<std::unique_ptr<CDPKTextSpan>> m_spans;
};
