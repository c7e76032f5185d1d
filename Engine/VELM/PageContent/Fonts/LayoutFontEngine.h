// The font engine the layout engine measures VELM text with. It owns no
// faces: every question goes to the document's font cache, which also draws
// the laid-out text, so measuring and drawing agree. Fonts are chosen by name
// (opened once per name, slant and weight) or by font resource; advance
// widths are kept per (font, size) in a small cache because they are the
// layout's most frequent question. Without a font every metric falls back to
// a value made from the current size.
//
// The engine takes no lock: the caller holds the font cache's lock for
// writing for a whole layout pass, since realizing a font changes the face
// the cache has current.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/Layout/Font/IMPFontEngine.h"
#include "Engine/VELM/PageContent/Fonts/Font.h"

class CXEKFontCache;

// Font resources under the integer handles the layout records carry (a
// record names a resource font by handle). Handles start at 1; 0 is none.
class CXEKLayoutFontTable {
public:
    // The handle of a font, entered on first use; 0 for null.
    int HandleOf(CXEKFont* font);
    // The font of a handle; null for an unknown handle.
    CXEKFont* FontOf(int handle) const;
    void Clear();

private:
    std::vector<CXEKFont*> m_fonts;
    std::unordered_map<const CXEKFont*, int> m_handles;
};

// Advance widths of up to five (font, size) pairs.
struct XEKWidthCache {
    static constexpr int kEntries = 5;
    // An entry whose stamp lags the counter by this much is evicted first.
    static constexpr uint32_t kOldAge = 19;

    // Widths by character: pages of 256 codes made on first use. A width of
    // 0 means not known yet, so a character the font answers 0 for is asked
    // again on every call.
    class CWidthMap {
    public:
        // Inline for the common case, a page of the basic plane made
        // already: the layout asks for every character of every line.
        double* Slot(int code)
        {
            const auto page = static_cast<unsigned>(code) >> kPageBits;
            if (page < m_direct.size())
                if (double* held = m_direct[page].get())
                    return held + (code & (kPageSize - 1));
            return MakeSlot(code);
        }
        void Clear();

    private:
        // The slot of a page not made yet, or beyond the basic plane.
        double* MakeSlot(int code);

        static constexpr int kPageBits = 8;
        static constexpr int kPageSize = 1 << kPageBits;
        // Pages up to the end of the basic plane by index; codes beyond it
        // (and negative ones) by page number.
        static constexpr int kDirectPages = 0x10000 >> kPageBits;
        std::vector<std::unique_ptr<double[]>> m_direct;
        std::map<int, std::unique_ptr<double[]>> m_far;
    };

    // Kerning of character pairs: the layout asks for every pair of a line
    // each time the line is laid out again. A slot per hash of the pair (a
    // pair that lands on a taken slot replaces it), holding the value or NaN
    // where the font gives none.
    struct KerningSlot {
        uint64_t pair = ~uint64_t(0);
        double value = std::numeric_limits<double>::quiet_NaN();
    };
    static constexpr size_t kKerningSlots = 4096;

    struct Entry {
        int32_t fontId = 0;
        double size = 0;
        CWidthMap widths;
        std::unique_ptr<KerningSlot[]> kerning;
        uint32_t stamp = 0;
        uint32_t useCount = 0;
    };

    Entry* current = nullptr;
    Entry entries[kEntries];
    uint32_t counter = 0;
    // The default records' generation the widths were measured under.
    uint64_t defaultsGeneration = 0;
};

class CXEKLayoutFontEngine : public IMPFontEngine {
public:
    // The engine measures through the font manager, which it does not own
    // (null: every answer is a default).
    explicit CXEKLayoutFontEngine(CXEKFontCache* fontManager);
    ~CXEKLayoutFontEngine() override;
    CXEKLayoutFontEngine(const CXEKLayoutFontEngine&) = delete;
    CXEKLayoutFontEngine& operator=(const CXEKLayoutFontEngine&) = delete;

    // Where handles of resource fonts are looked up (the layout context's
    // table; not owned). Without one a selection by handle fails.
    void SetFontTable(const CXEKLayoutFontTable* table) { m_fontTable = table; }

    int InitEngine() override;
    int DoneEngine() override;
    // Weight and style: 1 regular or upright, 2 bold or italic.
    int SelectFontByName(const wchar_t* name, double size, int weight, int style) override;
    // Fonts are never chosen by file here.
    int SelectFontFile(const wchar_t* path, double size, int weight, int style) override;
    // A font resource by its handle in the font table; weight and style are
    // the resource's own.
    int SelectFontHandle(int handle, double size, int weight, int style) override;
    int SelectFontName(const wchar_t* name) override;
    // font: a CXEKFont.
    int SelectFontObject(void* font) override;
    int SetScriptHint(int bits) override;
    int SetFontSize(double size) override;
    int ReservedA() override { return 0; }
    int ReservedB() override { return 1; }
    double GetCharTop(int ch) override;
    double GetCharBottom(int ch) override;
    double GetAscent() override { return m_ascent; }
    double GetDescent() override { return m_descent; }
    double GetLineHeight() override { return m_lineHeight; }
    double GetMaxAdvance() override { return m_maxAdvance; }
    // A width the cache holds is answered inline; the font is asked once.
    double GetCharAdvance(int ch) override
    {
        XEKWidthCache::Entry& entry = *m_sizeCache.current;
        double* width = entry.widths.Slot(ch);
        if (*width < kUnknownWidth)
            MeasureCharAdvance(ch, width);
        ++entry.useCount;
        return *width;
    }
    int HasKerning() override;
    int GetKerning(int first, int second, double* x, double* y) override;
    int HasVerticalMetrics() override;
    // The metrics are always filled (the defaults when the font has none for
    // the character); 0, or 1 for a null record.
    int GetCharMetrics(int ch, GlyphMetrics* metrics) override;
    int GetGlyphMetrics(int glyph, GlyphMetrics* metrics) override;
    int GetVerticalGlyph(int ch, bool* found) override;
    int GetCharBox(__MP_BOX* box, int ch) override;
    int GetFontKey() override { return m_fontInfo.key; }

    // Selection by name with slant and weight (1 upright or regular, 2
    // italic or bold); the size stays.
    bool SelectFontByName(const wchar_t* name, int slant, int weight);
    // Selection by resource; the size stays.
    bool SelectFont(CXEKFont* font);
    // Makes the current font current in the font manager and reloads the
    // four font-wide metrics.
    void Refresh();
    void SelectWidthEntry(int32_t fontId, double size);

    // What the engine holds, for the owner and tests.
    const XEKFontRequest& GetFontInfo() const { return m_fontInfo; }
    const CWideString& GetFontName() const { return m_fontName; }
    bool IsSelected() const { return m_selected; }
    double GetSize() const { return m_fontInfo.size; }
    const XEKWidthCache& GetWidthCache() const { return m_sizeCache; }
    size_t GetNamedFontCount() const { return m_fontMap.size(); }

private:
    // A cached width below this has not been asked yet (or the font said 0).
    static constexpr double kUnknownWidth = 0.000001;
    // Asks the font for a width the cache does not hold yet.
    void MeasureCharAdvance(int ch, double* width);
    using FontKey = std::tuple<CWideString, int, int>;
    struct FontKeyLess {
        bool operator()(const FontKey& a, const FontKey& b) const;
    };

    bool CanMeasure() const { return m_fontManager != nullptr && m_selected; }
    void Realize();
    // The glyph metrics asked (by character or by glyph), or the defaults.
    int FillMetrics(int code, bool byGlyph, GlyphMetrics* metrics);

    CXEKFontCache* m_fontManager = nullptr;
    CWideString m_fontName;
    int m_slant = 1;
    int m_weight = 1;
    XEKFontRequest m_fontInfo;
    bool m_selected = false;
    std::map<FontKey, XEKFontRequest, FontKeyLess> m_fontMap;
    XEKWidthCache m_sizeCache;
    double m_ascent = 0;
    double m_descent = 0;
    double m_lineHeight = 0;
    double m_maxAdvance = 0;
    const CXEKLayoutFontTable* m_fontTable = nullptr;
};
