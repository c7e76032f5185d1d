// UI fonts by name and size. A name is a PostScript or family name the
// font configuration knows, else one of the platform names our table maps
// ("Helvetica", "HelveticaNeue", "Arial" to a sans face, "Georgia" and
// "Times" to a serif one; "-Bold" asks for the bold face); characters the face
// lacks (CJK text) fall back to WenQuanYi Zen Hei. An unknown name takes the
// system font's face and is logged once.
#pragma once

#include <memory>
#include <string>

typedef struct _PangoFontDescription PangoFontDescription;

namespace pf {

class CFont {
public:
    // The size of the platform's system font, in points.
    static constexpr double kSystemFontSize = 14;

    // A size of 0 or less (or undefined) takes the system font size.
    static CFont Named(const std::string& name, double size);
    static CFont SystemFont(double size);
    static CFont BoldSystemFont(double size);

    CFont();

    // The name asked for.
    const std::string& Name() const;
    double PointSize() const;
    bool IsBold() const;
    bool IsItalic() const;
    // The face the configuration chose for the font's Latin text.
    const std::string& FamilyName() const;
    const std::string& PostScriptName() const;
    const std::string& FileName() const;
    // False when the name was unknown and the fallback face was taken.
    bool IsKnownName() const;

    // The face's metrics at the font's size, in points, read from the face
    // on first use: above the baseline, below it (negative), baseline to
    // baseline, the gap between lines, the height of capitals and of a
    // lowercase x (0 when the face does not give them).
    double Ascender() const;
    double Descender() const;
    double LineHeight() const;
    double Leading() const;
    double CapHeight() const;
    double XHeight() const;

    // The same face at another size.
    CFont WithSize(double size) const;

    // For the text layout; owned by the font.
    const PangoFontDescription* Description() const;

private:
    struct CState;
    explicit CFont(std::shared_ptr<const CState> state);
    std::shared_ptr<const CState> m_state;
};

} // namespace pf
