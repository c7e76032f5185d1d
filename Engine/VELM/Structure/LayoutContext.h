// The item source of a reflow text layout: hands the reflow items of a story
// one at a time to the stream block processor as its layout records, with
// fonts, sizes, paragraph formats and image boxes in device units. The reflow
// items reach back into it for the unit conversions, the current font and
// the default run font.
//
// Every context holds its own default run: pagination lays a book out on a
// second engine instance on another thread while the reader lays out pages,
// so nothing here is shared between contexts.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/Layout/LayoutItems.h"
#include "Engine/VELM/PageContent/Fonts/LayoutFontEngine.h"
#include "Engine/VELM/PageContent/Node.h"

class CXEKDocContext;
class CXEKFont;
class CXEKHtmlItem;
class CXEKPageHolder;
class CXEKPieceStyle;
class CXEKStyleTable;

// The font fields of a layout run, of the context's current font and of the
// default run. Source kFontByName names the font by name, kFontByHandle by
// resource (resource then set).
struct XEKLayoutFont {
    int source = kFontByName;
    const wchar_t* name = nullptr;
    CXEKFont* resource = nullptr;
    double size = 0;
    int slant = 1;  // 1 upright, 2 italic, 0 as the font has it
    int weight = 1; // 1 regular, 2 bold, 0 as the font has it
    uint8_t subscript = 0;
    uint8_t superscript = 0;
    double ownSize = 0;
};

class CXEKLayoutContext final : public CXEKNode {
public:
    // Constructs the context in the document context (may be null); its
    // default run takes the default font of the GB character set at 10.
    explicit CXEKLayoutContext(CXEKDocContext* context);
    ~CXEKLayoutContext() override;
    int GetTypeCode() const override { return 44; }

    // Starts a layout pass over the items (not owned) from a start offset:
    // that many characters are skipped before the first one given out.
    void Reset(CXEKPageHolder* pages, const std::vector<CXEKHtmlItem*>* items, int32_t startOffset);

    // The item callback of the stream block processor (userData: the
    // context): 1 when the record holds the next item, 0 when the pass ends.
    // Fields an item does not write keep the previous item's values.
    static int NextItem(void* userData, StreamLayoutItem* record);

    // Points, and document units, to device units at the context's
    // resolution and scale.
    double PointsToDevice(double points) const;
    double UnitsToDevice(double units) const;
    // The record's font from the style's first font entry (the size as the
    // style gives it), or the current font when the style has none.
    void ApplyStyleFont(const CXEKPieceStyle* style, StreamLayoutItem* record);

    // Font fields into and out of the layout records (stream items and the
    // runs inside groups); resource fonts travel as handles of the font
    // table.
    template <class Record>
    void PutFont(const XEKLayoutFont& font, Record& record);
    template <class Record>
    XEKLayoutFont TakeFont(const Record& record) const;

    void SetScale(double scale) { m_scale = scale; }
    void SetDpi(int32_t dpi) { m_dpi = dpi; }
    void SetLayoutSize(double width, double height)
    {
        m_width = width;
        m_height = height;
    }
    double GetScale() const { return m_scale; }
    int32_t GetDpi() const { return m_dpi; }
    double GetWidth() const { return m_width; }
    double GetHeight() const { return m_height; }

    const XEKLayoutFont& GetCurrentFont() const { return m_currentFont; }
    void SetCurrentFont(const XEKLayoutFont& font) { m_currentFont = font; }
    const XEKLayoutFont& GetDefaultRun() const { return m_defaultRun; }
    double GetLastBaseSize() const { return m_lastBaseSize; }
    CXEKPageHolder* GetPageHolder() const { return m_pages; }
    // The effective copy of a style, or the table's default style.
    const CXEKPieceStyle* EffectiveStyle(CXEKPieceStyle* style) const;
    // The style table of the document context's structure document, or null.
    CXEKStyleTable* GetStyleTable() const;
    // The handles the font engine selects resource fonts by.
    CXEKLayoutFontTable& GetFontTable() { return m_fontTable; }
    int32_t GetIndex() const { return m_index; }
    int32_t GetOffset() const { return m_offset; }

private:
    int Next(StreamLayoutItem* record);
    void FillTextFont(const CXEKHtmlItem* item, const CXEKPieceStyle* own, StreamLayoutItem* record);
    void FillImage(const CXEKHtmlItem* item, const CXEKPieceStyle* own, StreamLayoutItem* record);
    // A length in document units in device units, never negative.
    double MarginToDevice(double units) const;

    XEKLayoutFont m_currentFont;
    double m_lastBaseSize = 10.0;
    CXEKPageHolder* m_pages = nullptr;
    const std::vector<CXEKHtmlItem*>* m_items = nullptr;
    int32_t m_index = 0;
    int32_t m_skip = 0;
    int32_t m_offset = 0;
    bool m_pending = false;
    double m_scale = 0;
    int32_t m_dpi = 96;
    double m_width = 0;
    double m_height = 0;
    XEKLayoutFont m_defaultRun;
    CWideString m_defaultFontName;
    CXEKLayoutFontTable m_fontTable;
};

template <class Record>
void CXEKLayoutContext::PutFont(const XEKLayoutFont& font, Record& record)
{
    record.nFontRefKind = font.source;
    if (font.source == kFontByHandle) {
        record.nFontHandle = m_fontTable.HandleOf(font.resource);
    } else {
        record.pFont = font.name;
    }
    record.dFontSize = font.size;
    record.nStyle = font.slant;
    record.nWeight = font.weight;
    record.bLowered = font.subscript;
    record.bRaised = font.superscript;
    record.dScriptSize = font.ownSize;
}

template <class Record>
XEKLayoutFont CXEKLayoutContext::TakeFont(const Record& record) const
{
    XEKLayoutFont font;
    font.source = record.nFontRefKind;
    if (font.source == kFontByHandle) {
        font.resource = m_fontTable.FontOf(record.nFontHandle);
    } else {
        font.name = record.pFont;
    }
    font.size = record.dFontSize;
    font.slant = record.nStyle;
    font.weight = record.nWeight;
    font.subscript = record.bLowered;
    font.superscript = record.bRaised;
    font.ownSize = record.dScriptSize;
    return font;
}
