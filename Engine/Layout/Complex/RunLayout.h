// The run layout: one or two lists of sub-items, each set on a single line
// without breaking. Serves ruby groups (annotation and base stacked, the
// shorter aligned against the longer) and upright groups.
#pragma once

#include <vector>

#include "Engine/Layout/Complex/LineLayoutBase.h"

class CRunLayout : public CLineLayoutBase {
public:
    // Places the runs on one line in the primary list. 1, or 3 when a font
    // cannot be selected (the out values are then not written).
    int LayoutRun(const ComplexSubItem* subs, int count, double* width, double* height);
    // A kind-6 item: 4 for any other kind. Writes (left, top, right,
    // bottom) of the group on success.
    int LayoutRuby(const ComplexLayoutItem* item, double rect[4], bool noAlignment);

    // The records of the last call: base or upright runs, annotation runs.
    const std::vector<LayoutGlyph>& PrimaryList() const { return m_primary; }
    const std::vector<LayoutGlyph>& SecondaryList() const { return m_secondary; }
    std::vector<LayoutGlyph>& CurrentList() { return *m_current; }
    double BaseBaseline() const { return m_baseBaseline; }
    double BaseFontHeight() const { return m_baseFontHeight; }
    double BaseFontDescent() const { return m_baseFontDescent; }
    double AnnotationWidth() const { return m_annotationWidth; }
    double BaseWidth() const { return m_baseWidth; }

private:
    void ResetCall();
    int PlaceLine(const ComplexSubItem* subs, int count, std::vector<LayoutGlyph>& list);
    void AlignShorterLine();

    int m_rubyAlignment = 0;
    int m_rubyPosition = 0;
    bool m_noAlignment = false;
    double m_baseBaseline = 0;
    double m_baseFontHeight = 0;
    double m_baseFontDescent = 0;
    double m_widestLine = 0;
    double m_annotationWidth = 0;
    double m_baseWidth = 0;
    std::vector<LayoutGlyph> m_primary;
    std::vector<LayoutGlyph> m_secondary;
    std::vector<LayoutGlyph>* m_current = &m_primary;
    std::wstring m_work;
};
