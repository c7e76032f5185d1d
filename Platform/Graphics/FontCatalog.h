// The fonts of the system's font configuration (fontconfig): families, the
// PostScript names of each family's faces and the file of each PostScript
// name (the "Names" map the font lists and the kit's font registration
// read), and a face's own tables and metrics read through FreeType.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pf {

struct CFontFaceInfo {
    std::string postScriptName;
    std::string family; // the face's first family name
    std::string style;
    std::string file;
    int index = 0;  // the face's number in a collection file
    int weight = 0; // fontconfig's weight (80 regular, 200 bold)
    bool italic = false;
};

class CFontCatalog {
public:
    // The catalogue of the process, read from fontconfig on first use.
    static const CFontCatalog& Shared();
    // A catalogue of the faces fontconfig lists now.
    CFontCatalog();

    // Family names, sorted, each once.
    std::vector<std::string> FamilyNames() const;
    // The PostScript names of a family's faces, sorted; none for an unknown
    // family.
    std::vector<std::string> FontNamesForFamily(const std::string& family) const;
    // PostScript name to file; a name several files give keeps the first file
    // in file-name order.
    const std::map<std::string, std::string>& Names() const { return m_names; }
    // Null for a name no face has.
    const CFontFaceInfo* FindFont(const std::string& postScriptName) const;
    bool HasFamily(const std::string& family) const;
    const std::vector<CFontFaceInfo>& Faces() const { return m_faces; }

private:
    std::vector<CFontFaceInfo> m_faces; // by PostScript name, then file
    std::map<std::string, std::string> m_names;
    std::map<std::string, std::vector<std::string>> m_families;
    std::map<std::string, size_t> m_byName;
};

// One face of a font file, opened with the engine's FreeType library.
class CFontFace {
public:
    // Null when the file holds no such face.
    static std::unique_ptr<CFontFace> Open(const std::string& file, int index = 0);
    ~CFontFace();
    CFontFace(const CFontFace&) = delete;
    CFontFace& operator=(const CFontFace&) = delete;

    // The table of a tag ('OS/2' as 0x4F532F32) as stored; false when the
    // face has none.
    bool CopyTable(uint32_t tag, std::vector<uint8_t>* out) const;
    // In font units.
    int UnitsPerEm() const;
    int Ascent() const;
    int Descent() const; // negative below the baseline
    // Baseline to baseline: ascent, descent and the line gap.
    int LineHeight() const;
    // From the OS/2 table; 0 when it has none or is older than version 2.
    int CapHeight() const;
    int XHeight() const;

private:
    struct CState;
    explicit CFontFace(std::unique_ptr<CState> state);
    std::unique_ptr<CState> m_state;
};

// A table tag from its four characters.
constexpr uint32_t FontTableTag(char a, char b, char c, char d)
{
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) | uint8_t(d);
}

} // namespace pf
