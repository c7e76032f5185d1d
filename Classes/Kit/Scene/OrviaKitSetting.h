// The application's one way to change the kit's settings: each operation sets
// a field of the shared settings (read at the kit's next layout or render);
// the font setters also register the font with the engines, and
// setDataBase hands the kit the library database for its annotation table.
#pragma once

#include "Classes/Kit/Core/OrviaKitValues.h"
#include "Platform/Graphics/Geometry.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

class OrviaKitSetting {
public:
    OrviaKitSetting() = delete;

    static void setViewScale(float scale);
    static void setLineSpacing(float spacing);
    static void setParaSpacing(float spacing);
    static void setFirstLineIndent(float indent);
    static void setTextAlginType(int32_t type);
    static void setHyphenationLanguage(int32_t language);
    static void setBlankLineStrategyType(int32_t type);
    // The reading view's rectangle; a page's size is its size.
    static void setViewBoundryRect(const pf::CRect& rect);
    static void setViewLayout(int32_t layout);
    static void setViewHorizontalEnabled(bool enabled);
    static void setViewVerticalEnabled(bool enabled);
    static void setViewDirectionReverse(bool reverse);
    static void setViewPressPageLeftEnabled(bool enabled);
    static void setAnimationType(int32_t type);
    static void setViewDegree(float degree);
    static void setViewDegreeByGesture(bool enabled);
    // Colour, text colour, map type, image, stretch and night theme at once.
    static void setBackground(const OrviaKitViewBackground& background);
    static void setPagesBreakEnable(bool enabled);
    static void setPagesBreakInfo(std::optional<std::vector<int64_t>> pages);
    static void setCatalogFilePath(const std::u16string& folder);
    static void setSelectTextImagePath(const std::u16string& path);
    static void setMagicGlassImagePath(const std::u16string& path);
    static void setHighlightStyle(std::shared_ptr<OrviaKitAnnObjectStyle> style);
    static void setUnderlineStyle(std::shared_ptr<OrviaKitAnnObjectStyle> style);
    static void setDeletelineStyle(std::shared_ptr<OrviaKitAnnObjectStyle> style);
    static void setFreehandStyle(std::shared_ptr<OrviaKitAnnObjectStyle> style);

    // The default Chinese font: nothing without a path; else stored, and
    // registered under the name with the VELM and the PDF engine unless the
    // name is empty. The registrations' results are not looked at.
    static void setGBKFont(const std::u16string& name, const std::optional<std::u16string>& path);
    // The default Latin font: the same, registered with the VELM engine.
    static void setAnsiFont(const std::u16string& name, const std::optional<std::u16string>& path);

    // The kit's annotation database over the application's open library
    // database and the lock every statement on it takes.
    static void setDataBase(sqlite3* database, std::mutex* lock);
};
