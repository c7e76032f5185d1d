// SettingOptionsDataOperation: the settings file's older layouts read into
// the model for the launch's upgrade (SettingDataUpgrade). The first version
// kept four keys in one dictionary; versions 4 to 10 the elements of the
// current layout with fewer keys. Every file of two or more elements runs
// through all steps, each adding what its version brought.
#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/Settings/SettingFileFields.h"
#include "Classes/Settings/SettingFiles.h"
#include "Classes/Settings/SettingOptionsDataOperation.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

using Text = std::optional<std::u16string>;

// A missing or unreadable key comes back as 0, and the caller stores that 0 over whatever the
// model held. Where the old value has to survive instead, IntegerWhenPresent is the one to use.
int32_t Integer(const pf::CValue& element, std::u16string_view key)
{
    return SettingIntegerOf(element.Get(key)).value_or(0);
}

// Leaves the field alone when the key gives no integer, so a default or the value set by an
// earlier version step stands.
void IntegerWhenPresent(const pf::CValue& element, std::u16string_view key, int32_t& field)
{
    if (const std::optional<int32_t> value = SettingIntegerOf(element.Get(key)))
        field = *value;
}

// Same rule as IntegerWhenPresent: without a readable number the model keeps its value, which
// matters for spacings and brightness, where 0 would be a visible change.
void RealWhenPresent(const pf::CValue& element, std::u16string_view key, float& field)
{
    if (const std::optional<float> value = SettingRealOf(element.Get(key)))
        field = *value;
}

// Missing counts as false, so a caller that assigns the result also switches off a flag that was
// on in the model.
bool Flag(const pf::CValue& element, std::u16string_view key)
{
    return SettingBoolOf(element.Get(key)).value_or(false);
}

// Compares an optional with 1: an absent key is unequal and gives false, and so does any other
// number, such as 2.
bool IsOne(const pf::CValue& element, std::u16string_view key) { return SettingIntegerOf(element.Get(key)) == 1; }

Text TextOf(const pf::CValue& element, std::u16string_view key) { return SettingTextOf(element.Get(key)); }

void TextWhenPresent(const pf::CValue& element, std::u16string_view key, std::u16string& field)
{
    if (Text value = TextOf(element, key))
        field = std::move(*value);
}

// Two cases differ here: an absent key keeps the field, while a key that is present but whose path
// RestoreFontPath cannot give back empties it.
void FontPathWhenPresent(const pf::CValue& element, std::u16string_view key, std::u16string& field)
{
    if (Text value = TextOf(element, key))
        field = RestoreFontPath(value).value_or(std::u16string());
}

// The file name of a path without its extension: the name a font added
// before names were stored goes by.
std::u16string FileStem(std::u16string_view path)
{
    const size_t slash = path.rfind(u'/');
    std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    // Only the last dot is cut at, and a dot in first place is kept: "Fonts/My.Song.ttf" gives
    // "My.Song", while ".ttf" stays ".ttf" rather than becoming an empty name.
    const size_t dot = name.rfind(u'.');
    if (dot != std::u16string_view::npos && dot > 0)
        name = name.substr(0, dot);
    return std::u16string(name);
}

// A font of an early layout: its path, restored; and when it lies under
// Documents, its stored name, or the file's name when none was stored.
void ReadEarlyFont(const pf::CValue& element, std::u16string_view pathKey, std::u16string_view nameKey,
                   DefaultFontSettingData& font)
{
    bool restored = false;
    const Text path = RestoreFontPath(TextOf(element, pathKey), &restored);
    // The path is assigned in every case, so an element without the key clears the font's path.
    // The name below changes only for a restored path.
    font.fontPath = path.value_or(std::u16string());
    if (!restored)
        return;
    const Text name = TextOf(element, nameKey);
    font.fontName = name ? *name : FileStem(*path);
}

// The VELM fonts' keys as versions 7 and 8 read them. The early steps
// derive the fonts from the Chinese path alone; a file of those versions
// lacks these keys, and reading them as empty would throw the derived
// fonts away: only a key the file has is taken.
void ReadVelmFonts(const pf::CValue& element, VELMReadSettingData& velm)
{
    // Unlike the font keys that follow, this flag is assigned even when its key is missing, and
    // then becomes false.
    velm.displayFileName = Flag(element, u"DisplayFileName");
    TextWhenPresent(element, u"DefaultFontName_CN", velm.defaultFontCn->fontName);
    TextWhenPresent(element, u"DefaultFontName_EN", velm.defaultFontEn->fontName);
    // The Chinese path is not read here, because loadSettingsForVer4 has already taken it from the
    // same element.
    FontPathWhenPresent(element, u"DefaultFontPath_EN", velm.defaultFontEn->fontPath);
}

// The formatter's plain style: a whole number, fractions rounded half to
// even, no grouping.
std::optional<std::string> PlainNumberText(const pf::CValue& value)
{
    switch (value.Kind()) {
    case pf::EValueKind::kBoolean:
        return std::string(value.AsBool() ? "1" : "0");
    case pf::EValueKind::kInteger:
        // Unsigned values take their own branch so that one above the signed 64-bit range is not
        // printed as a negative number.
        return value.IsUnsigned() ? std::to_string(value.AsUnsigned()) : std::to_string(value.AsInteger());
    case pf::EValueKind::kReal: {
        const double real = value.AsReal();
        // Infinity and NaN have no digits to print, so they count as no number.
        if (!std::isfinite(real))
            return std::nullopt;
        // The largest double has 309 digits before the point; with a sign and the terminator it
        // still fits.
        char text[400];
        // nearbyint follows the current rounding mode, by default half to even: 2.5 gives "2" and
        // 3.5 gives "4". The value is whole by then, so the format has nothing left to round.
        std::snprintf(text, sizeof text, "%.0f", std::nearbyint(real));
        return std::string(text);
    }
    default:
        return std::nullopt;
    }
}

} // namespace

// Has three outcomes the caller must tell apart: "1.0" when the file cannot be read, no value when
// it holds no array, an empty one or a Version that is not a number, and otherwise the version as
// plain text, so an integer 10 gives "10".
std::optional<std::string> SettingOptionsDataOperation::readVersion()
{
    pf::CValue settings;
    if (!ReadPrivatePlist(ORGloble::getSettingPlistFilePath(), settings))
        return std::string("1.0");
    if (!settings.ArrayItems() || settings.Count() == 0)
        return std::nullopt;
    return PlainNumberText(settings.At(0).Get(u"Version"));
}

// Fills the model from an older file without writing anything back. The layout is chosen by the
// number of elements, not by the stored version.
void SettingOptionsDataOperation::updategrade()
{
    pf::CValue settings;
    ReadPrivatePlist(ORGloble::getSettingPlistFilePath(), settings);
    // The result of the read is not looked at; this test alone decides whether there is anything
    // to take, and returning here leaves the model as it was.
    if (!settings.ArrayItems() || settings.Count() == 0)
        return;
    // Two elements mean a header and at least one settings element. The newest step is called, and
    // it reaches the older ones by itself.
    if (settings.Count() >= 2) {
        loadSettingsForVer11(settings);
        return;
    }
    const pf::CValue first = SettingElement(settings, 0);
    if (first.IsNull())
        return;
    BookSettingData& d = *m_settingData;
    // The two animation keys and the night mode flag are stored even when missing, as 0 and false.
    d.pageAnimation = Integer(first, u"ispagecurlAnimation");
    d.horizontalGestureMode = Integer(first, u"ispagepushAnimation");
    d.nightMode = Flag(first, u"isnightmode");
    // A missing brightness would show a black page.
    RealWhenPresent(first, u"lightdegree", d.light);
}

// The bottom of the chain. Each later step first calls the one before it and then reads its own
// keys, so version 4 values are set first and newer keys overwrite them. Turning that order round
// would let old derivations replace stored values. An element that is null is skipped whole, and
// its fields stay as they are.
void SettingOptionsDataOperation::loadSettingsForVer4(const pf::CValue& settings)
{
    BookSettingData& d = *m_settingData;
    if (const pf::CValue general = SettingElement(settings, 1); !general.IsNull()) {
        d.pageAnimation = Integer(general, u"PageAnimation");
        d.horizontalGestureMode = Integer(general, u"HorizontalSwipeFunction");
        d.verticalGestureMode = Integer(general, u"VerticalSwipeFunction");
        d.lockReadingScreen = IsOne(general, u"LockScreen");
        RealWhenPresent(general, u"LightDegree", d.light);
        d.pageLayoutMode = 1;
        d.readingThemeType = Integer(general, u"ReadingThemeType");
        d.hyphenationLanguage = Integer(general, u"Hyphenation");
    }
    if (const pf::CValue velm = SettingElement(settings, 2); !velm.IsNull()) {
        DefaultFontSettingData& cn = *d.velmData->defaultFontCn;
        bool restored = false;
        const Text stored = TextOf(velm, u"DefaultFontPath_CN");
        const Text path = RestoreFontPath(stored, &restored);
        cn.fontPath = path.value_or(std::u16string());
        // A name is derived only for a restored path: one ending in "Song.ttf" names the font
        // "Song". Otherwise the name already in the model remains.
        if (restored)
            cn.fontName = FileStem(*path);
        // One font served both scripts then.
        if (stored) {
            // The condition is the stored key, not the restored path: a stored path that cannot be
            // restored empties the English path too, while a file without the key leaves the
            // English font alone. loadSettingsForVer7 may later replace both values with the
            // English font's own keys.
            d.velmData->defaultFontEn->fontPath = cn.fontPath;
            d.velmData->defaultFontEn->fontName = cn.fontName;
        }
        RealWhenPresent(velm, u"LineSpacing", d.velmData->lineSpacing);
        RealWhenPresent(velm, u"ParaSpacing", d.velmData->paraSpacing);
    }
    if (const pf::CValue txt = SettingElement(settings, 3); !txt.IsNull()) {
        ReadEarlyFont(txt, u"FontPath_CN", u"FontName_CN", *d.txtData->defaultFont);
        // From here on the plain text settings are taken only when present, since a missing
        // alignment or spacing should not turn into 0.
        IntegerWhenPresent(txt, u"Align", d.txtData->alignType);
        RealWhenPresent(txt, u"LineSpacing", d.txtData->lineSpacing);
        RealWhenPresent(txt, u"ParaSpacing", d.txtData->paraSpacing);
        IntegerWhenPresent(txt, u"BlankLineStrategy", d.txtData->blankLineStrategy);
    }
}

void SettingOptionsDataOperation::loadSettingsForVer5(const pf::CValue& settings)
{
    loadSettingsForVer4(settings);
    BookSettingData& d = *m_settingData;
    if (const pf::CValue general = SettingElement(settings, 1); !general.IsNull()) {
        // These four are assigned unconditionally, so with element 1 present a missing key sets
        // its field to 0.
        d.readDirection = Integer(general, u"ReadDirection");
        d.pressPageLeft = Integer(general, u"PressPageLeft");
        d.columnMode = Integer(general, u"ColumnMode");
        d.pageLayoutMode = Integer(general, u"PageLayoutMode");
    }
    if (const pf::CValue lines = SettingElement(settings, 4); !lines.IsNull()) {
        // Element 4 is read through the shared field table instead of keys spelled out here, so a
        // change to that table's entries for element 4 also changes how old files are read.
        for (const SettingFileField& field : SettingFileFields()) {
            if (field.element == 4)
                ReadSettingField(field, lines.Get(field.key), d);
        }
    }
    if (const pf::CValue pdf = SettingElement(settings, 5); !pdf.IsNull())
        ReadEarlyFont(pdf, u"DefaultFontPath_CN", u"DefaultFontName_CN", *d.pdfData->defaultFont);
}

void SettingOptionsDataOperation::loadSettingsForVer6(const pf::CValue& settings)
{
    loadSettingsForVer5(settings);
    BookSettingData& d = *m_settingData;
    if (const pf::CValue account = SettingElement(settings, 6); !account.IsNull()) {
        // Both texts are assigned even when their keys are missing, so an account held in the
        // model does not outlast an element 6 without one.
        d.orviaID = TextOf(account, u"OrviaID");
        d.orviaPassword = TextOf(account, u"Password");
        // The sync switches are stored as numbers, and only exactly 1 turns one on.
        d.syncBookmarks = IsOne(account, u"SyncBookmarks");
        d.syncAnnotations = IsOne(account, u"SyncAnnotations");
        d.syncNotes = IsOne(account, u"SyncNotes");
        d.syncFreelines = IsOne(account, u"SyncFreelines");
    }
}

void SettingOptionsDataOperation::loadSettingsForVer7(const pf::CValue& settings)
{
    loadSettingsForVer6(settings);
    BookSettingData& d = *m_settingData;
    if (const pf::CValue velm = SettingElement(settings, 2); !velm.IsNull())
        ReadVelmFonts(velm, *d.velmData);
    // A stored name wins over the one ReadEarlyFont derived from the file name; without the key
    // the derived name stays.
    if (const pf::CValue txt = SettingElement(settings, 3); !txt.IsNull())
        TextWhenPresent(txt, u"FontName_CN", d.txtData->defaultFont->fontName);
    if (const pf::CValue pdf = SettingElement(settings, 5); !pdf.IsNull()) {
        d.pdfData->displayFileName = Flag(pdf, u"DisplayFileName");
        TextWhenPresent(pdf, u"DefaultFontName_CN", d.pdfData->defaultFont->fontName);
    }
}

void SettingOptionsDataOperation::loadSettingsForVer8(const pf::CValue& settings)
{
    loadSettingsForVer7(settings);
    BookSettingData& d = *m_settingData;
    if (const pf::CValue txt = SettingElement(settings, 3); !txt.IsNull())
        IntegerWhenPresent(txt, u"ParaHeadSpacing", d.txtData->firstLineIndentId);
    // Repeats the read made in loadSettingsForVer7 on the same element. Nothing in between changes
    // these fields, so a run through the whole chain ends with the same values.
    if (const pf::CValue velm = SettingElement(settings, 2); !velm.IsNull())
        ReadVelmFonts(velm, *d.velmData);
    // Element 7 first appears in this step. In a shorter file it is null and the EPUB settings
    // keep the model's values.
    if (const pf::CValue epub = SettingElement(settings, 7); !epub.IsNull()) {
        EPUBReadSettingData& e = *d.epubData;
        e.displayFileName = Flag(epub, u"DisplayFileName");
        TextWhenPresent(epub, u"DefaultFontName_CN", e.defaultFontCn->fontName);
        TextWhenPresent(epub, u"DefaultFontName_EN", e.defaultFontEn->fontName);
        FontPathWhenPresent(epub, u"DefaultFontPath_CN", e.defaultFontCn->fontPath);
        FontPathWhenPresent(epub, u"DefaultFontPath_EN", e.defaultFontEn->fontPath);
        IntegerWhenPresent(epub, u"Align", e.alignType);
        RealWhenPresent(epub, u"LineSpacing", e.lineSpacing);
        RealWhenPresent(epub, u"ParaSpacing", e.paraSpacing);
        IntegerWhenPresent(epub, u"ParaHeadSpacing", e.firstLineIndentId);
    }
}

// Adds no keys of its own; it keeps the chain unbroken between versions 8 and 10.
void SettingOptionsDataOperation::loadSettingsForVer9(const pf::CValue& settings) { loadSettingsForVer8(settings); }

void SettingOptionsDataOperation::loadSettingsForVer10(const pf::CValue& settings)
{
    loadSettingsForVer9(settings);
    BookSettingData& d = *m_settingData;
    if (const pf::CValue general = SettingElement(settings, 1); !general.IsNull()) {
        // Element 1 is read once more for the three keys this step adds. Missing ones become false
        // or 0.
        d.showStatusBar = Flag(general, u"ShowStatusBar");
        d.showVideoOutputBar = Flag(general, u"ShowVideoOutPut");
        d.screenRemainsLit = Integer(general, u"ScreenRemainsLit");
    }
}

// The entry updategrade uses for every file of two or more elements. None of the steps below it
// reads element 8, so the custom colours in the model are left untouched by the upgrade.
void SettingOptionsDataOperation::loadSettingsForVer11(const pf::CValue& settings) { loadSettingsForVer10(settings); }
