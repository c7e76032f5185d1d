/*
 * Keeps the reading settings in one model and carries an option choice from its screen to the file
 * and the open book. A tapped row opens an option screen with this object as its delegate; the
 * screen's callback then goes through StoreSaveForward, or through SetFont for a font, which
 * change the model first, save it and only then tell the reading screen. The display-file-name
 * flags go to the library screen instead. The caller id picks the side that closes the settings or
 * shows the font upload. Both delegates are weak, so each use locks them and does nothing when the
 * screen is gone.
 */
#include "Classes/Settings/SettingViewController.h"

#include "Classes/Settings/SystemSettingsController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/Navigation.h"

SettingViewController::SettingViewController() : m_operation(std::make_unique<SettingOptionsDataOperation>())
{
    // The defaults have to go in before the file's values; the other way round they would replace
    // what the user had saved.
    m_operation->initSettings();
    m_operation->loadSettings();
}

void SettingViewController::saveSettings() { m_operation->saveSettings(); }

// Resets through the operation, refills the model if the write failed, and then refreshes the
// library and the system settings list in both cases, since either way they must match what the
// model now holds.
int SettingViewController::resetSettings()
{
    // This has to be read before the reset, because it is what the model is refilled from when the
    // write fails.
    const pf::CValue before = m_operation->settingsArray();
    const int status = m_operation->resetSettings();
    if (status != 0) {
        pf::Log(pf::ELogLevel::kError, "the reading settings could not be reset: the settings file was not written (" +
                                           std::to_string(status) + ")");
        // The model goes back to what it held, in the same object the other
        // screens hold.
        m_operation->readSettingsArray(before);
    }
    // After a failed reset this passes on the restored flag, not the default. The VELM flag alone
    // stands for the file name display here.
    if (auto library = delegateForBookMgr())
        library->displayFileName(settingData()->velmData->displayFileName);
    // The stack is held weakly and may be absent, for instance when the settings were not opened
    // from the library; then there is no list to refresh. The search stops at the first system
    // settings screen it finds.
    if (const auto navigation = settingContentNavigationController())
        for (const auto& child : navigation->ViewControllers())
            if (auto* system = dynamic_cast<SystemSettingsController*>(child.get())) {
                system->reloadRows();
                break;
            }
    return status;
}

void SettingViewController::reloadSettingsList()
{
    // Options can change before the root has a list, as when another screen uses this object just
    // for its settings; the change is still stored and saved.
    if (m_tableView)
        m_tableView->ReloadData();
}

template <class Store, class Forward>
void SettingViewController::StoreSaveForward(Store&& store, bool reload, EReadingSetter setter, Forward&& forward)
{
    // The store step runs first because the list reload, the save and the forwarding all read the
    // model. With the reload ahead of it, the rows would show the old value.
    store(*settingData());
    if (reload)
        reloadSettingsList();
    // Saving gives no result back, so the open book still gets the new value when the file could
    // not be written.
    saveSettings();
    // Forwarding needs the id to be exactly 1, while closing and the font upload treat every id
    // other than 0 as the reading side.
    if (m_nCallerId != 1)
        return;
    // The locked pointer keeps the reading screen alive during the call. A setter it does not
    // answer is skipped, and the value then stays in the model and the file only.
    if (auto reading = delegate(); reading && reading->answers(setter))
        forward(*reading, *settingData());
}

// ---- opening ----

template <class Screen>
void SettingViewController::OpenOption(const char16_t* titleKey, int32_t current)
{
    auto screen = std::make_shared<Screen>();
    // This object must already be owned by a shared pointer, otherwise shared_from_this throws;
    // rows can therefore not be opened from the constructor.
    const auto self = std::static_pointer_cast<SettingViewController>(shared_from_this());
    screen->setDelegateDataSource(self);
    screen->setDelegateParentController(self);
    screen->SetTitle(pf::CBundle::Main().LocalizedString(titleKey));
    // The row of a stored value that no row stands for marks nothing.
    screen->setLastIndexPath(pf::CIndexPath{0, current});
    // Without a navigation stack the screen is set up but not shown.
    if (pf::CNavigationController* navigation = NavigationController())
        navigation->Push(screen, true);
}

void SettingViewController::didSelectedForiPad(int row)
{
    // The reference is to the live model, so the screen opens with the value of the latest change.
    const BookSettingData& s = *settingData();
    switch (row) {
    case 0:
        OpenOption<PageAnimationOptionController>(u"STRING_SETTING_PAGECURL", s.pageAnimation);
        break;
    case 1:
        // Row 1 depends on the open book: a reflowed one offers columns, a fixed one the page
        // layout. The strategy must be set before the list is used, as its initial 0 selects the
        // page layout.
        if (m_nCurrentStrategry == 1)
            OpenOption<ColumnModeOptionController>(u"STRING_SETTING_COLUMNMODE", s.columnMode);
        else
            OpenOption<PageLayoutOptionController>(u"STRING_SETTING_LANDSCAPE_PAGELAYOUT", s.pageLayoutMode);
        break;
    case 2:
        OpenOption<VerticalGestureController>(u"STRING_SETTING_VERTICAL_GESTURE", s.verticalGestureMode);
        break;
    case 3:
        OpenOption<PressPageLeftOptionController>(u"STRING_SETTING_PRESSPAGELEFT", s.pressPageLeft);
        break;
    // Row 4 is the status bar row, which works through its switch and opens no screen, so it falls
    // to the default case.
    case 5:
        OpenOption<IdleTimeController>(u"STRING_SETTING_SCREENREMAINSLIT", s.screenRemainsLit);
        break;
    default:
        break;
    }
}

void SettingViewController::didSelectedForiPhone(int row)
{
    // A fixed-page book shows the same rows as the tablet's list, so the tap is passed on with its
    // row number unchanged.
    if (m_nCurrentStrategry != 1) {
        didSelectedForiPad(row);
        return;
    }
    const BookSettingData& s = *settingData();
    switch (row) {
    case 0:
        OpenOption<PageAnimationOptionController>(u"STRING_SETTING_PAGECURL", s.pageAnimation);
        break;
    // With no layout row, everything after the animation moves up by one: row 1 here is the
    // tablet's row 2, and the idle time is row 4 instead of 5. A row added to one list must be
    // added to its switch as well.
    case 1:
        OpenOption<VerticalGestureController>(u"STRING_SETTING_VERTICAL_GESTURE", s.verticalGestureMode);
        break;
    case 2:
        OpenOption<PressPageLeftOptionController>(u"STRING_SETTING_PRESSPAGELEFT", s.pressPageLeft);
        break;
    case 4:
        OpenOption<IdleTimeController>(u"STRING_SETTING_SCREENREMAINSLIT", s.screenRemainsLit);
        break;
    default:
        break;
    }
}

// ---- closing ----

void SettingViewController::backToRead()
{
    // Over a book the closing goes through backToPrevious, which also has the reading screen lay
    // itself out again; the library only needs to dismiss the settings.
    if (m_nCallerId != 0) {
        backToPrevious();
        return;
    }
    if (auto library = delegateForBookMgr())
        library->dismissSettingViewController();
}

void SettingViewController::PopFontUpload(FontListController& list)
{
    // The upload must appear on the screen that opened the settings, so the caller id chooses the
    // delegate. If that delegate is gone, the request is dropped.
    if (m_nCallerId != 0) {
        if (auto reading = delegate())
            reading->popWifiTransferView(list);
        return;
    }
    if (auto library = delegateForBookMgr())
        library->popWifiTransferView(list);
}

// The notification carries no value; the reading screen takes it as a bare signal.
void SettingViewController::back() { pf::CNotificationCenter::Default().Post(kReadingViewOrientationNotification); }

// ---- options ----

void SettingViewController::pageAnimationOptionChanged(int32_t value)
{
    // The pattern of the option callbacks below. With value 2 over a book, the model's
    // pageAnimation becomes 2, the list is reloaded, the file saved and setPageAnimation(2)
    // called; from the library it ends after the save. The setter id must name the same setter
    // that the last lambda calls, since it is what the reading screen is asked about.
    StoreSaveForward([value](BookSettingData& s) { s.pageAnimation = value; }, true, EReadingSetter::kPageAnimation,
                     [value](auto& r, auto&) { r.setPageAnimation(value); });
}

void SettingViewController::horizontalGestureOptionChanged(int32_t value)
{
    StoreSaveForward([value](BookSettingData& s) { s.horizontalGestureMode = value; }, true,
                     EReadingSetter::kHorizontalGestureMode,
                     [value](auto& r, auto&) { r.setHorizontalGestureMode(value); });
}

void SettingViewController::verticalGestureOptionChanged(int32_t value)
{
    StoreSaveForward([value](BookSettingData& s) { s.verticalGestureMode = value; }, true,
                     EReadingSetter::kVerticalGestureMode,
                     [value](auto& r, auto&) { r.setVerticalGestureMode(value); });
}

void SettingViewController::pressPageLeftOptionChanged(int32_t value)
{
    StoreSaveForward([value](BookSettingData& s) { s.pressPageLeft = value; }, true, EReadingSetter::kPressPageLeft,
                     [value](auto& r, auto&) { r.setPressPageLeft(value); });
}

void SettingViewController::pageLayoutModeChanged(int32_t value)
{
    StoreSaveForward([value](BookSettingData& s) { s.pageLayoutMode = value; }, true, EReadingSetter::kPageLayoutMode,
                     [value](auto& r, auto&) { r.setPageLayoutMode(value); });
}

void SettingViewController::IdleTimeOptionChanged(int32_t value)
{
    // The forwarded value is read back from the model, which already holds it because the store
    // step has run.
    StoreSaveForward([value](BookSettingData& s) { s.screenRemainsLit = value; }, true,
                     EReadingSetter::kScreenRemainsLit,
                     [](auto& r, const BookSettingData& s) { r.screenRemainsLit(s.screenRemainsLit); });
}

void SettingViewController::columnModeOptionChanged(int32_t value)
{
    StoreSaveForward([value](BookSettingData& s) { s.columnMode = value; }, true, EReadingSetter::kColumnMode,
                     [value](auto& r, auto&) { r.setColumnMode(value); });
}

void SettingViewController::hyphenationOptionChanged(int32_t value)
{
    StoreSaveForward([value](BookSettingData& s) { s.hyphenationLanguage = value; }, true,
                     EReadingSetter::kHyphenationLanguage,
                     [value](auto& r, auto&) { r.setHyphenationLanguage(value); });
}

void SettingViewController::velmReflowingLineSpacingChanged(float value)
{
    // No list reload is asked for here. The store writes through the model's VELM part, which must
    // exist by then.
    StoreSaveForward([value](BookSettingData& s) { s.velmData->lineSpacing = value; }, false,
                     EReadingSetter::kVELMLineSpacing, [value](auto& r, auto&) { r.setVELMLineSpacing(value); });
}

void SettingViewController::velmReflowingParaSpacingChanged(float value)
{
    StoreSaveForward([value](BookSettingData& s) { s.velmData->paraSpacing = value; }, false,
                     EReadingSetter::kVELMParaSpacing, [value](auto& r, auto&) { r.setVELMParaSpacing(value); });
}

void SettingViewController::txtParaHeadSpacingChanged(int32_t value)
{
    StoreSaveForward([value](BookSettingData& s) { s.txtData->firstLineIndentId = value; }, false,
                     EReadingSetter::kTXTFirstLineIndent, [value](auto& r, auto&) { r.setTXTFirstLineIndent(value); });
}

void SettingViewController::txtAlignOptionChanged(int32_t value)
{
    StoreSaveForward([value](BookSettingData& s) { s.txtData->alignType = value; }, true, EReadingSetter::kTXTAlignType,
                     [value](auto& r, auto&) { r.setTXTAlignType(value); });
}

void SettingViewController::txtLineSpacingChanged(float value)
{
    // Unlike the VELM and EPUB line spacing, this change also reloads the root's list.
    StoreSaveForward([value](BookSettingData& s) { s.txtData->lineSpacing = value; }, true,
                     EReadingSetter::kTXTLineSpacing, [value](auto& r, auto&) { r.setTXTLineSpacing(value); });
}

void SettingViewController::txtParaSpacingChanged(float value)
{
    StoreSaveForward([value](BookSettingData& s) { s.txtData->paraSpacing = value; }, true,
                     EReadingSetter::kTXTParaSpacing, [value](auto& r, auto&) { r.setTXTParaSpacing(value); });
}

void SettingViewController::txtBlankLineStrategyChanged(int32_t value)
{
    StoreSaveForward([value](BookSettingData& s) { s.txtData->blankLineStrategy = value; }, false,
                     EReadingSetter::kTXTBlankLineStrategy,
                     [value](auto& r, auto&) { r.setTXTBlankLineStrategy(value); });
}

void SettingViewController::ePubParaHeadSpacingChanged(int32_t value)
{
    StoreSaveForward([value](BookSettingData& s) { s.epubData->firstLineIndentId = value; }, false,
                     EReadingSetter::kEPUBFirstLineIndent,
                     [value](auto& r, auto&) { r.setEPUBFirstLineIndent(value); });
}

void SettingViewController::ePubAlignOptionChanged(int32_t value)
{
    StoreSaveForward([value](BookSettingData& s) { s.epubData->alignType = value; }, false,
                     EReadingSetter::kEPUBAlignType, [value](auto& r, auto&) { r.setEPUBAlignType(value); });
}

void SettingViewController::ePubLineSpacingChanged(float value)
{
    StoreSaveForward([value](BookSettingData& s) { s.epubData->lineSpacing = value; }, false,
                     EReadingSetter::kEPUBLineSpacing, [value](auto& r, auto&) { r.setEPUBLineSpacing(value); });
}

void SettingViewController::ePubParaSpacingChanged(float value)
{
    StoreSaveForward([value](BookSettingData& s) { s.epubData->paraSpacing = value; }, false,
                     EReadingSetter::kEPUBParaSpacing, [value](auto& r, auto&) { r.setEPUBParaSpacing(value); });
}

void SettingViewController::lightDegreeChanged(float value)
{
    StoreSaveForward([value](BookSettingData& s) { s.light = value; }, false, EReadingSetter::kLightDegree,
                     [value](auto& r, auto&) { r.setLightDegree(value); });
}

void SettingViewController::toggleShowStatusBar(const pf::CSwitch& control)
{
    // The switch is read once, so the model and everything after it work from the same state.
    const bool on = control.IsOn();
    StoreSaveForward([on](BookSettingData& s) { s.showStatusBar = on; }, true, EReadingSetter::kShowStatusBar,
                     [](auto& r, const BookSettingData& s) { r.showStatusBar(s.showStatusBar); });
    const pf::CDeviceFacts device = pf::CurrentDevice();
    // Tablets and phones from 675.0 on stop here, after the value has been stored, saved and
    // forwarded. Only older phones go on to change the status bar and the root's frame.
    if (device.IsTablet() || device.coreFoundationVersion >= 675.0)
        return;
    // Before platform 5 the phone's status bar is the root's to show.
    pf::CApplication::Shared().SetStatusBarHidden(!settingData()->showStatusBar, true);
    if (IsViewLoaded()) {
        // A visible status bar takes 20 points from the top: on a screen 480 high the view gets y
        // 20 and height 460, and when hidden y 0 and height 480. A view not loaded yet is left
        // alone.
        const double top = settingData()->showStatusBar ? 20 : 0;
        View()->SetFrame(pf::MakeRect(0, top, device.screenWidth, device.screenHeight - top));
        View()->SetNeedsDisplay();
    }
}

void SettingViewController::toggleShowVideoOutputBar(bool on)
{
    // This flag is only stored and saved: neither the list nor the reading screen is told.
    settingData()->showVideoOutputBar = on;
    saveSettings();
}

// ---- fonts ----

std::shared_ptr<DefaultFontSettingData> SettingViewController::FontOf(EFontSlot slot) const
{
    // Maps a slot to the font object inside the model. The pointer is shared with the model, so
    // writing through it changes the settings themselves. A new slot needs a case here, one in
    // TellFont and an entry in the loop of FontDeleted.
    const BookSettingData& s = *settingData();
    switch (slot) {
    case EFontSlot::kVELMCn:
        return s.velmData->defaultFontCn;
    case EFontSlot::kVELMEn:
        return s.velmData->defaultFontEn;
    case EFontSlot::kEPUBEn:
        return s.epubData->defaultFontEn;
    case EFontSlot::kEPUBCn:
        return s.epubData->defaultFontCn;
    case EFontSlot::kTXT:
        return s.txtData->defaultFont;
    case EFontSlot::kPDF:
        return s.pdfData->defaultFont;
    }
    // Reached only by a value outside the enumeration; callers test for null, which also covers a
    // model part without a font object.
    return nullptr;
}

void SettingViewController::TellFont(EFontSlot slot, const std::u16string& name, const std::u16string& path)
{
    // The caller id is not looked at here: SetFont checks it before calling, while FontDeleted
    // calls in every case. A setter the reading screen does not answer is skipped.
    const auto reading = delegate();
    if (!reading)
        return;
    switch (slot) {
    case EFontSlot::kVELMCn:
        if (reading->answers(EReadingSetter::kVELMDefaultFontCn))
            reading->setVELMDefaultFontCn(name, path);
        break;
    case EFontSlot::kVELMEn:
        if (reading->answers(EReadingSetter::kVELMDefaultFontEn))
            reading->setVELMDefaultFontEn(name, path);
        break;
    case EFontSlot::kEPUBEn:
        if (reading->answers(EReadingSetter::kEPUBDefaultFontEn))
            reading->setEPUBDefaultFontEn(name, path);
        break;
    case EFontSlot::kEPUBCn:
        if (reading->answers(EReadingSetter::kEPUBDefaultFontCn))
            reading->setEPUBDefaultFontCn(name, path);
        break;
    case EFontSlot::kTXT:
        if (reading->answers(EReadingSetter::kTXTDefaultFont))
            reading->setTXTDefaultFont(name, path);
        break;
    case EFontSlot::kPDF:
        if (reading->answers(EReadingSetter::kPDFDefaultFont))
            reading->setPDFDefaultFont(name, path);
        break;
    }
}

void SettingViewController::SetFont(EFontSlot slot, const std::u16string& name, const std::u16string& path, bool reload)
{
    // Name and path are replaced together so that they keep describing the same font; two empty
    // strings choose the default font. A missing font object skips only this step, and the save
    // and the forwarding still follow.
    if (const auto font = FontOf(slot)) {
        font->fontName = name;
        font->fontPath = path;
    }
    if (reload)
        reloadSettingsList();
    saveSettings();
    // As with the other options, a chosen font reaches the reading screen only when the settings
    // were opened over a book.
    if (m_nCallerId == 1)
        TellFont(slot, name, path);
}

void SettingViewController::velmDefaultFontCnChanged(const std::u16string& name, const std::u16string& path)
{
    SetFont(EFontSlot::kVELMCn, name, path, false);
}
void SettingViewController::velmDefaultFontEnChanged(const std::u16string& name, const std::u16string& path)
{
    SetFont(EFontSlot::kVELMEn, name, path, false);
}
void SettingViewController::txtFontChanged(const std::u16string& name, const std::u16string& path)
{
    // The only font change that reloads the root's list.
    SetFont(EFontSlot::kTXT, name, path, true);
}
void SettingViewController::pdfDefaultFontChanged(const std::u16string& name, const std::u16string& path)
{
    SetFont(EFontSlot::kPDF, name, path, false);
}
void SettingViewController::ePubDefaultFontCnChanged(const std::u16string& name, const std::u16string& path)
{
    SetFont(EFontSlot::kEPUBCn, name, path, false);
}
void SettingViewController::ePubDefaultFontEnChanged(const std::u16string& name, const std::u16string& path)
{
    SetFont(EFontSlot::kEPUBEn, name, path, false);
}

void SettingViewController::FontDeleted(EFontSlot own, const std::u16string& path)
{
    // Every slot has to be visited, because one font file may serve several formats. If VELM
    // Chinese and TXT both use the deleted file and the TXT list reports it, VELM Chinese is
    // cleared and TXT is skipped as the reporter's own slot.
    for (const EFontSlot slot : {EFontSlot::kVELMCn, EFontSlot::kVELMEn, EFontSlot::kEPUBEn, EFontSlot::kEPUBCn,
                                 EFontSlot::kTXT, EFontSlot::kPDF}) {
        const auto font = FontOf(slot);
        // The reporting list's own slot is not changed here, even when it names the deleted file.
        // Paths are compared as exact text, so two spellings of one file do not match.
        if (slot == own || !font || font->fontPath != path)
            continue;
        // Clearing both strings turns the slot back to the default font, and the same empty pair
        // is what the reading screen receives.
        font->fontName.clear();
        font->fontPath.clear();
        // Whoever opened the settings: the open book must not keep a font
        // whose file is gone.
        TellFont(slot, font->fontName, font->fontPath);
    }
    // One save after the loop writes all cleared slots together; it also runs when no slot
    // matched.
    saveSettings();
}

void SettingViewController::velmDefaultFontCnDeleted(const std::u16string& path)
{
    // Each deletion callback passes the slot of the list it serves, which is the one the loop
    // leaves out. A wrong slot would skip another format's font and clear this one.
    FontDeleted(EFontSlot::kVELMCn, path);
}
void SettingViewController::velmDefaultFontEnDeleted(const std::u16string& path)
{
    FontDeleted(EFontSlot::kVELMEn, path);
}
void SettingViewController::txtFontDeleted(const std::u16string& path) { FontDeleted(EFontSlot::kTXT, path); }
void SettingViewController::pdfDefaultFontDeleted(const std::u16string& path) { FontDeleted(EFontSlot::kPDF, path); }
void SettingViewController::ePubDefaultFontCnDeleted(const std::u16string& path)
{
    FontDeleted(EFontSlot::kEPUBCn, path);
}
void SettingViewController::ePubDefaultFontEnDeleted(const std::u16string& path)
{
    FontDeleted(EFontSlot::kEPUBEn, path);
}

// ---- display file names ----

void SettingViewController::displayVelmFileName(bool on)
{
    // The three per-format flags are kept apart so the library can switch each format alone. The
    // library is told whoever opened the settings, as long as its delegate is still there.
    settingData()->velmData->displayFileName = on;
    saveSettings();
    if (auto library = delegateForBookMgr())
        library->displayVelmFileName(on);
}

void SettingViewController::displayPdfFileName(bool on)
{
    settingData()->pdfData->displayFileName = on;
    saveSettings();
    if (auto library = delegateForBookMgr())
        library->displayPdfFileName(on);
}

void SettingViewController::displayePubFileName(bool on)
{
    settingData()->epubData->displayFileName = on;
    saveSettings();
    if (auto library = delegateForBookMgr())
        library->displayePubFileName(on);
}

void SettingViewController::toggleDisplayFileName(const pf::CSwitch& control)
{
    const bool on = control.IsOn();
    BookSettingData& s = *settingData();
    // One switch sets all three formats. The later per-format calls can make them differ again, so
    // the VELM flag that resetSettings reports need not speak for the others at all times.
    s.velmData->displayFileName = s.pdfData->displayFileName = s.epubData->displayFileName = on;
    // A single call covers all formats, in place of the three per-format ones. The model is
    // already updated at this point, so a library that reads it back sees the new flags, though
    // the file is written only afterwards.
    if (auto library = delegateForBookMgr())
        library->displayFileName(on);
    saveSettings();
}
