// A paragraph or character style of the style table: colour, alignment,
// indents and spacing of reflowed text, its fonts, background and margins.
// The records are made by the binding only when their elements are present,
// each starting from the defaults below.
//
// Reflow works on the style's effective copy: every change to the style is
// applied to the copy as well, while reflow's own overrides on the copy
// (fonts, colours the reader chose) never reach the style or the document.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/ColorValue.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/IdObject.h"
#include "Engine/VELM/PageContent/Resources/PartRef.h"
#include "Engine/VELM/Structure/IXEKPieceStyle.h"

class CXEKIDMap;
class CXMLWriter;

struct XEKStyleText {
    XEKStyleText() { color.SetRGB(0, 0, 0); }
    CColorValue color;
    int32_t align = 0; // 0 left, 1 right, 2 center, 3 justify
    double indent = 2.0;
    double lineGap = 1.0;
    double paraSpacing = 0.0;
};

struct XEKStyleFont {
    CWideString name;
    double size = 10.0;
    CWideString encoding;
    int32_t style = 0;  // 1 italic
    int32_t weight = 0; // 1 bold
};

struct XEKStyleBackground {
    XEKStyleBackground() { bgColor.SetRGB(255, 255, 255); }
    CColorValue bgColor;
    CXEKPartRef bgImage;
};

// Reference values the readers of a style fall back on.
constexpr uint32_t kXEKStyleDefaultColor = 0xFF000000u;
constexpr double kXEKStyleDefaultIndent = 2.0;
constexpr double kXEKStyleDefaultLineGap = 1.0;
constexpr double kXEKStyleDefaultFontSize = 10.0;

class CXEKPieceStyleElement;

class CXEKPieceStyle final : public CXEKIdObject, public IXEKPieceStyle {
public:
    CXEKPieceStyle() = default;
    ~CXEKPieceStyle() override;
    int GetResourceKind() const override { return kXEKKindPieceStyle; }
    CXEKElement* GetElement() override;
    CXEKPieceStyleElement* EnsureElement();
    // 22 the style as a resource, 58 its IXEKPieceStyle, 136 the
    // companion's IXEKPieceStyleEditor; others as the ID object.
    void* QueryInterface(int interfaceId) override;
    void CollectFilePaths(std::vector<CWideString>& paths) const override { CollectPartPaths(paths); }

    // The binding's end hook: the background image takes the style as its
    // parent and its document context.
    int FinishLoad() { return AttachBackgroundImage(); }
    int AttachBackgroundImage();

    // Record access. GetName answers null when absent or empty; GetText and
    // GetMargin answer 1 without their record; the index operations 1 out of
    // range.
    const wchar_t* GetName() const override;
    int32_t GetType() const override { return type; }
    int GetText(XEKPieceStyleText* out) const override;
    int GetFontCount() const override { return font != nullptr ? static_cast<int>(font->size()) : 0; }
    int GetFont(int index, XEKPieceStyleFont* out) const override;
    int GetMargin(XEKStyleMargin* out) const override;
    const XEKStyleFont* GetFontEntry(int index) const;

    // Changes: applied to the effective copy first, then to the style (its
    // record made with the defaults when absent), then reported. A record
    // that cannot be made leaves the style as it was, and the change is
    // still reported.
    void SetText(const XEKPieceStyleText& value) override;
    int SetFont(int index, const XEKPieceStyleFont& value) override;
    // 8 when memory runs out.
    int AddFont(const XEKPieceStyleFont& value) override;
    void SetMargin(const XEKStyleMargin& value) override;
    void SetBackground(const CColorValue& color, const wchar_t* imagePath);
    // A null or empty name removes it.
    void SetName(const wchar_t* value);
    void SetType(int32_t value);

    // Readers with the defaults of an absent record.
    uint32_t GetTextColor() const;
    int32_t GetAlign() const { return text != nullptr ? text->align : 0; }
    double GetIndent() const { return text != nullptr ? text->indent : kXEKStyleDefaultIndent; }
    double GetLineGap() const { return text != nullptr ? text->lineGap : kXEKStyleDefaultLineGap; }
    double GetParaSpacing() const { return text != nullptr ? text->paraSpacing : 0.0; }
    // The entry's name, null for an index out of range.
    const CWideString* GetFontName(int index) const;

    // The copy reflow works on, made on first request and kept; a copy
    // answers null.
    CXEKPieceStyle* GetEffectiveStyle();
    // A new detached style with the same values, flagged as a copy; null
    // when memory runs out.
    CXEKPieceStyle* MakeEffectiveStyle() const;
    void DropEffectiveStyle();
    bool IsEffectiveCopy() const { return m_isCopy != 0; }

    // A new style's records: one font entry, a default Text, an opaque
    // white Background without image and a zero Margin. 0, or a location
    // code when the font entry cannot be added.
    int InitDefaults();
    // Base is translated through the map, the style's own ID renumbered.
    void RemapReferences(CXEKIDMap* map);
    void CollectPartPaths(std::vector<CWideString>& paths) const;

    CWideString* name = nullptr;
    int32_t type = 0;
    int32_t base = 0;
    std::vector<XEKStyleFont*>* font = nullptr;
    XEKStyleText* text = nullptr;
    XEKStyleBackground* background = nullptr;
    XEKStyleMargin* margin = nullptr;

private:
    // A style merged from another table is a copy made into a style of its
    // own: its changes must reach the document again.
    friend class CXEKStyleTableElement;

    // The companion marks itself modified, unless this is a copy.
    void NotifyModified();
    int AddFontEntry(const XEKPieceStyleFont& value);
    XEKStyleText* EnsureText();
    XEKStyleMargin* EnsureMargin();
    XEKStyleBackground* EnsureBackground();

    CXEKPieceStyle* m_effective = nullptr;
    uint8_t m_isCopy = 0;
};

// The companion of a piece style: writes the PieceStyle element.
class CXEKPieceStyleElement final : public CXEKIdObjectElement, public IXEKPieceStyleEditor {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKPieceStyle;
    static constexpr int kWriteName = EngineResult::Location(kFile, 2);
    static constexpr int kWriteType = EngineResult::Location(kFile, 3);
    static constexpr int kWriteBase = EngineResult::Location(kFile, 4);
    static constexpr int kWriteText = EngineResult::Location(kFile, 5);
    static constexpr int kWriteFont = EngineResult::Location(kFile, 6);
    static constexpr int kWriteBackground = EngineResult::Location(kFile, 7);
    static constexpr int kWriteMargin = EngineResult::Location(kFile, 8);
    static constexpr int kInitFont = EngineResult::Location(kFile, 9);

    using CXEKIdObjectElement::CXEKIdObjectElement;

    // 58 the owner's IXEKPieceStyle, 102 the companion, 136 its
    // IXEKPieceStyleEditor; others as the ID object's.
    void* QueryInterface(int interfaceId) override;
    int WriteContent(CXMLWriter* writer, int32_t profile, int32_t version) override
    {
        return Write(writer, profile, version);
    }
    // The attributes and children of the PieceStyle element: 5 without a
    // writer, a location code when the writer fails.
    int Write(CXMLWriter* writer, int32_t flag, int32_t version);
    void SetName(const wchar_t* value) override { Style().SetName(value); }
    void SetType(int32_t value) override { Style().SetType(value); }

private:
    CXEKPieceStyle& Style() const { return *static_cast<CXEKPieceStyle*>(m_owner); }
};

// Whether two colours are the same value: same kind (1 to 6), for kinds 2 to
// 4 the same cached colour, and the same components.
bool IsSameColorValue(const CColorValue& a, const CColorValue& b);
