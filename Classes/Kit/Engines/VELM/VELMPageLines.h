// The text lines of a VELM page (or of one text object of it) as the kit's
// selection and annotation code reads them: taken from the page once and
// given back when the reader goes. Lines are on the page, in drawing order;
// each has one right edge per character.
#pragma once

#include "Engine/VELM/VELMEngine.h"

#include <cstdint>

class CMKVELMPageLines {
public:
    // objectId 0: every text object of the page.
    CMKVELMPageLines(IXEKPage* page, int32_t objectId) : m_page(page)
    {
        m_ok = page != nullptr && page->GetTextLines(objectId, &m_lines) == 0;
    }
    ~CMKVELMPageLines()
    {
        if (m_ok)
            m_page->FreeTextLines(&m_lines);
    }
    CMKVELMPageLines(const CMKVELMPageLines&) = delete;
    CMKVELMPageLines& operator=(const CMKVELMPageLines&) = delete;

    // False when the page or the object could not be read.
    bool ok() const { return m_ok; }
    uint32_t objectCount() const { return m_ok ? m_lines.objectCount : 0; }
    const XEKTextObjectLines& object(uint32_t n) const { return m_lines.objects[n]; }
    uint32_t lineCount() const { return m_ok ? m_lines.lineCount : 0; }
    const XEKTextLine& line(uint32_t n) const { return m_lines.lines[n]; }

private:
    IXEKPage* m_page;
    XEKTextLines m_lines;
    bool m_ok = false;
};
