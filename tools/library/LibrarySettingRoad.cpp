/*
 * Changes one stored setting by its name in the settings file, going through the settings root the
 * way a touch on its screen would. The name is resolved to a field, the text is read into a
 * scratch copy of the root's model, and a table keyed by ELEMENT.KEY picks the root callback that
 * gets the value from that copy. A field with no entry in the table is written into the root's own
 * model and saved here. In both cases the value is read before a callback or a save runs, so a
 * refused value ends the call with a reason.
 */
#include "tools/library/LibrarySettingRoad.h"

#include "Classes/Settings/SettingFileFields.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Views/Controls/Switch.h"

#include <functional>
#include <map>

namespace {

using Root = SettingViewController;
using Model = const BookSettingData&;
// Sends the value the scratch model holds for the field to the root.
using Road = std::function<void(Root&, Model)>;

// The keys must be spelt exactly as ApplySettingThroughRoot builds them: element name, dot, field
// key. A misspelt key raises no error; the field then takes the direct road and its callback is
// not run. The map is built on the first call and shared by later ones.
const std::map<std::string, Road>& Roads()
{
    static const std::map<std::string, Road> roads = {
        {"general.PageAnimation", [](Root& r, Model s) { r.pageAnimationOptionChanged(s.pageAnimation); }},
        {"general.HorizontalSwipeFunction",
         [](Root& r, Model s) { r.horizontalGestureOptionChanged(s.horizontalGestureMode); }},
        {"general.VerticalSwipeFunction",
         [](Root& r, Model s) { r.verticalGestureOptionChanged(s.verticalGestureMode); }},
        {"general.PressPageLeft", [](Root& r, Model s) { r.pressPageLeftOptionChanged(s.pressPageLeft); }},
        {"general.LightDegree", [](Root& r, Model s) { r.lightDegreeChanged(s.light); }},
        {"general.ShowStatusBar",
         [](Root& r, Model s) {
             // This callback takes a switch and not a value, so a temporary one is made and given
             // the wanted state before the call.
             auto control = pf::CSwitch::Create();
             control->SetOn(s.showStatusBar);
             r.toggleShowStatusBar(*control);
         }},
        {"general.ShowVideoOutPut", [](Root& r, Model s) { r.toggleShowVideoOutputBar(s.showVideoOutputBar); }},
        {"general.ScreenRemainsLit", [](Root& r, Model s) { r.IdleTimeOptionChanged(s.screenRemainsLit); }},
        {"general.PageLayoutMode", [](Root& r, Model s) { r.pageLayoutModeChanged(s.pageLayoutMode); }},
        {"general.ColumnMode", [](Root& r, Model s) { r.columnModeOptionChanged(s.columnMode); }},
        {"general.Hyphenation", [](Root& r, Model s) { r.hyphenationOptionChanged(s.hyphenationLanguage); }},
        {"VELM.LineSpacing", [](Root& r, Model s) { r.velmReflowingLineSpacingChanged(s.velmData->lineSpacing); }},
        {"VELM.ParaSpacing", [](Root& r, Model s) { r.velmReflowingParaSpacingChanged(s.velmData->paraSpacing); }},
        {"VELM.DisplayFileName", [](Root& r, Model s) { r.displayVelmFileName(s.velmData->displayFileName); }},
        {"VELM.DefaultFontName_CN",
         [](Root& r, Model s) {
             // The scratch model supplies both halves, so changing the name alone sends it with
             // the path the model already held.
             r.velmDefaultFontCnChanged(s.velmData->defaultFontCn->fontName, s.velmData->defaultFontCn->fontPath);
         }},
        {"VELM.DefaultFontName_EN",
         [](Root& r, Model s) {
             r.velmDefaultFontEnChanged(s.velmData->defaultFontEn->fontName, s.velmData->defaultFontEn->fontPath);
         }},
        {"TXT.Align", [](Root& r, Model s) { r.txtAlignOptionChanged(s.txtData->alignType); }},
        {"TXT.LineSpacing", [](Root& r, Model s) { r.txtLineSpacingChanged(s.txtData->lineSpacing); }},
        {"TXT.ParaSpacing", [](Root& r, Model s) { r.txtParaSpacingChanged(s.txtData->paraSpacing); }},
        {"TXT.ParaHeadSpacing", [](Root& r, Model s) { r.txtParaHeadSpacingChanged(s.txtData->firstLineIndentId); }},
        {"TXT.BlankLineStrategy",
         [](Root& r, Model s) { r.txtBlankLineStrategyChanged(s.txtData->blankLineStrategy); }},
        {"TXT.FontName_CN",
         [](Root& r, Model s) {
             r.txtFontChanged(s.txtData->defaultFont->fontName, s.txtData->defaultFont->fontPath);
         }},
        {"PDF.DisplayFileName", [](Root& r, Model s) { r.displayPdfFileName(s.pdfData->displayFileName); }},
        {"PDF.DefaultFontName_CN",
         [](Root& r, Model s) {
             r.pdfDefaultFontChanged(s.pdfData->defaultFont->fontName, s.pdfData->defaultFont->fontPath);
         }},
        {"EPUB.DisplayFileName", [](Root& r, Model s) { r.displayePubFileName(s.epubData->displayFileName); }},
        {"EPUB.DefaultFontName_CN",
         [](Root& r, Model s) {
             r.ePubDefaultFontCnChanged(s.epubData->defaultFontCn->fontName, s.epubData->defaultFontCn->fontPath);
         }},
        {"EPUB.DefaultFontName_EN",
         [](Root& r, Model s) {
             r.ePubDefaultFontEnChanged(s.epubData->defaultFontEn->fontName, s.epubData->defaultFontEn->fontPath);
         }},
        {"EPUB.Align", [](Root& r, Model s) { r.ePubAlignOptionChanged(s.epubData->alignType); }},
        {"EPUB.LineSpacing", [](Root& r, Model s) { r.ePubLineSpacingChanged(s.epubData->lineSpacing); }},
        {"EPUB.ParaSpacing", [](Root& r, Model s) { r.ePubParaSpacingChanged(s.epubData->paraSpacing); }},
        {"EPUB.ParaHeadSpacing", [](Root& r, Model s) { r.ePubParaHeadSpacingChanged(s.epubData->firstLineIndentId); }},
    };
    return roads;
}

// A font path travels with its name: the callback takes both.
std::string FontNameOf(const std::string& name)
{
    // "Path_" is five characters long, hence at + 5. For example "TXT.FontPath_CN" is cut at 8 and
    // becomes "TXT.FontName_CN", the key the table has; a name without "Path_" comes back
    // unchanged.
    const size_t at = name.find("Path_");
    return at == std::string::npos ? name : name.substr(0, at) + "Name_" + name.substr(at + 5);
}

} // namespace

// The root's model must hold the four per-format blocks and their fonts, because they are
// dereferenced below without a check.
bool ApplySettingThroughRoot(SettingViewController& root, std::string_view name, std::string_view value,
                             std::string& why)
{
    const SettingFileField* field = FindSettingFileField(name);
    if (!field) {
        why = "no setting '" + std::string(name) + "' (orvia library settings lists them)";
        return false;
    }
    // The value is read into a copy of the root's model, so that a value
    // the field cannot take leaves everything as it was.
    SettingOptionsDataOperation scratch;
    // copy refers into scratch, so scratch has to live until the callback has returned.
    BookSettingData& copy = *scratch.settingData();
    // This assignment copies the shared pointers and not what they point to. Until the next lines
    // replace them, both models share the same format blocks.
    copy = *root.settingData();
    copy.velmData = std::make_shared<VELMReadSettingData>(*root.settingData()->velmData);
    copy.txtData = std::make_shared<TXTReadSettingData>(*root.settingData()->txtData);
    copy.pdfData = std::make_shared<PDFReadSettingData>(*root.settingData()->pdfData);
    copy.epubData = std::make_shared<EPUBReadSettingData>(*root.settingData()->epubData);
    // The fonts hang on pointers of their own inside the blocks. This must follow the block
    // copies: run earlier, the loop would swap the font pointers of the root's own blocks.
    for (auto* font : {&copy.velmData->defaultFontCn, &copy.velmData->defaultFontEn, &copy.txtData->defaultFont,
                       &copy.pdfData->defaultFont, &copy.epubData->defaultFontCn, &copy.epubData->defaultFontEn})
        *font = std::make_shared<DefaultFontSettingData>(**font);
    const std::string full =
        std::string(SettingElementName(field->element)) + "." + pf::ToUTF8(std::u16string(field->key));
    // The path-to-name change serves the lookup only; the value still goes into the field that was
    // named.
    const auto road = Roads().find(FontNameOf(full));
    if (road == Roads().end()) {
        // With no callback to store the value, it goes into the live model and is saved here.
        if (!SetSettingFieldText(*field, value, *root.settingData())) {
            why = "'" + std::string(value) + "' is no value for " + std::string(name);
            return false;
        }
        root.saveSettings();
        return true;
    }
    if (!SetSettingFieldText(*field, value, copy)) {
        why = "'" + std::string(value) + "' is no value for " + std::string(name);
        return false;
    }
    // The root's own model still holds the old value at this point; the new one reaches it through
    // the callback's arguments.
    road->second(root, copy);
    return true;
}
