// The layout and style settings every book carries: page boxes and margins
// for two orientations, fonts per character set, sizes, resolution and zoom,
// a fallback font table, the text colour, the reader's paragraph style and
// the generic-family font map made from the layout fonts. They are filled
// through the book's setters and read by the chapter layout, the book host
// and the page builder. Setting a value never lays anything out, so that
// several settings can change at once: laid-out chapters are released after
// a change, not redone per value.
//
// Boxes and margins are millimetres, font sizes points.
#pragma once

#include <functional>
#include <map>
#include <utility>

#include "Engine/Base/EngineRecords.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/WideString.h"
#include "Engine/EPUB/Layout/LayoutRecords.h"

// Location codes of the setters, under the book's file number.
namespace EKSettingsResult {
constexpr int kFile = EngineResult::LocationFile::kEpubBook;
constexpr int kBadLayoutParam = EngineResult::Location(kFile, 424);
constexpr int kEmptyPortraitBox = EngineResult::Location(kFile, 428);
constexpr int kEmptyLandscapeBox = EngineResult::Location(kFile, 431);
constexpr int kGeometryPortraitBox = EngineResult::Location(kFile, 397);
constexpr int kGeometryLandscapeBox = EngineResult::Location(kFile, 407);
constexpr int kGeometryOrientation = EngineResult::Location(kFile, 412);
constexpr int kBadArgument = EngineResult::kInvalidArgument;
} // namespace EKSettingsResult

// The settings block of one book. The book's setters lock the book and call
// these; the block itself has no lock.
class CEPKLayoutSettings {
public:
    // Sets the default font of a character set in the open book's document.
    using DefaultFontSink = std::function<void(int charset, const wchar_t* name)>;

    CEPKLayoutSettings() = default;
    ~CEPKLayoutSettings();
    CEPKLayoutSettings(const CEPKLayoutSettings&) = delete;
    CEPKLayoutSettings& operator=(const CEPKLayoutSettings&) = delete;

    int SetLayoutParam(const __EKLAYOUTPARAM* param);
    int SetFontScale(double scale, int relative);
    int SetPageGeometry(int orientation, const __EK_BOX* box, const __EKMARGIN* margin);
    int SetParagraphStyle(const __EKPARAGRAPHSTYLE* style);
    int SetFallbackFonts(const __EKFONTFORCHARSET* fonts, unsigned count);
    int SetTextColor(const int* argb);
    // Whether the layout hands the book an anchor record for every element
    // it places (off by default). Like the other settings it takes effect
    // with the next layout of a chapter.
    void SetAnchorCapture(bool capture) { m_anchorCapture = capture; }
    bool AnchorCapture() const { return m_anchorCapture; }

    // Applies every stored layout font once the book's document exists (the
    // fonts set before the open take effect then).
    void ApplyLayoutFonts();

    // Set while the book is open (its document exists): default fonts go
    // there, and font tables take effect only then.
    void SetDefaultFontSink(DefaultFontSink sink) { m_defaultFontSink = std::move(sink); }
    // Called whenever the book's font lookup cache must be emptied.
    void SetCacheReset(std::function<void()> reset) { m_cacheReset = std::move(reset); }

    const __EKLAYOUTPARAM& LayoutParam() const { return m_param; }
    const __EKPARAGRAPHSTYLE& ParagraphStyle() const { return m_paragraph; }
    const EKTextColor& TextColor() const { return m_textColor; }
    const __EKFONTFORCHARSET* FallbackFonts() const { return m_fallback; }
    unsigned FallbackFontCount() const { return m_fallbackCount; }
    // The font set for a generic keyword ("serif", ...) and character set,
    // or null.
    const CWideString* GenericFont(const CWideString& keyword, int charset) const;
    size_t GenericFontCount() const { return m_genericFonts.size(); }

    // The box and margins of the current orientation.
    const __EK_BOX& CurrentBox() const;
    const __EKMARGIN& CurrentMargin() const;

private:
    void ReplaceTable(__EKFONTFORCHARSET*& table, unsigned& count, const __EKFONTFORCHARSET* entries,
                      unsigned entryCount, bool apply);
    void ApplyEntry(const __EKFONTFORCHARSET& entry);
    void ResetCache();

    __EKLAYOUTPARAM m_param;
    __EKFONTFORCHARSET* m_fallback = nullptr;
    unsigned m_fallbackCount = 0;
    EKTextColor m_textColor;
    __EKPARAGRAPHSTYLE m_paragraph;
    std::map<std::pair<CWideString, int>, CWideString> m_genericFonts;
    bool m_anchorCapture = false;
    DefaultFontSink m_defaultFontSink;
    std::function<void()> m_cacheReset;
};

// The keyword of a generic family (1 "serif" ... 5 "fantasy"), or null.
const wchar_t* EKGenericFamilyKeyword(int family);
