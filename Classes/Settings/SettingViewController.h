// The settings screen: the root of the reading settings, which owns one
// settings operation and its model. Other screens read the reading settings
// through one of these (the library screen makes a new one at every
// appearance). Made with the defaults for the device, then the settings
// file's values; each root keeps its own model, and the file holds the one
// saved last.
//
// The option screens it opens never write the model: they report each
// choice here, where it is stored, the whole model saved and, when the
// settings were opened over an open book (nCallerId 1), the value forwarded
// to the reading screen, if that screen answers the setter. Every Done of
// an option, format or font screen closes the whole settings.
//
// Shown, it is a two-section list whose rows follow who opened it: from the
// library the system settings, the help, the feedback mail and the about
// screen; over a book the general reading options (by device and the book's
// strategy) and the entry to the open format's settings.
//
// Main thread only.
#pragma once

#include "Classes/Settings/BlankLineStrategyController.h"
#include "Classes/Settings/BookSettingData.h"
#include "Classes/Settings/ColumnModeOptionController.h"
#include "Classes/Settings/EPubSettingsController.h"
#include "Classes/Settings/FontListController.h"
#include "Classes/Settings/HorizontalGestureController.h"
#include "Classes/Settings/HyphenationOptionController.h"
#include "Classes/Settings/IdleTimeController.h"
#include "Classes/Settings/LineSpacingController.h"
#include "Classes/Settings/PDFSettingsController.h"
#include "Classes/Settings/PageAnimationOptionController.h"
#include "Classes/Settings/PageLayoutOptionController.h"
#include "Classes/Settings/ParaHeadSpacingController.h"
#include "Classes/Settings/ParaSpacingController.h"
#include "Classes/Settings/PressPageLeftOptionController.h"
#include "Classes/Settings/SettingOptionsDataOperation.h"
#include "Classes/Settings/SettingViewControllerForBookMgrDelegate.h"
#include "Classes/Settings/SettingViewControllerForReadingDelegate.h"
#include "Classes/Settings/TXTSettingsController.h"
#include "Classes/Settings/TextAlignOptionController.h"
#include "Classes/Settings/VELMSettingsController.h"
#include "Classes/Settings/VerticalGestureController.h"
#include "Platform/System/MailComposer.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/Controls/Switch.h"
#include "Platform/Views/TableView.h"
#include "Platform/Views/ViewController.h"

#include <memory>
#include <string>

namespace pf {
class CNavigationController;
}

class SettingViewController : public pf::CViewController,
                              public PageAnimationOptionDelegate,
                              public PageLayoutOptionDelegate,
                              public ColumnModeOptionDelegate,
                              public VerticalGestureOptionDelegate,
                              public HorizontalGestureOptionDelegate,
                              public PressPageLeftOptionDelegate,
                              public HyphenationOptionDelegate,
                              public TXTBlankLineStrategyDelegate,
                              public IdleTimeOptionDelegate,
                              public VELMReflowingLineSpacingDelegate,
                              public TXTLineSpacingDelegate,
                              public EPUBLineSpacingDelegate,
                              public VELMReflowingParaSpacingDelegate,
                              public TXTParaSpacingDelegate,
                              public EPUBParaSpacingDelegate,
                              public TXTParaHeadSpacingDelegate,
                              public EPUBParaHeadSpacingDelegate,
                              public TXTAlignOptionDelegate,
                              public EPUBAlignOptionDelegate,
                              public VELMFontListCnDelegate,
                              public VELMFontListEnDelegate,
                              public TXTFontListDelegate,
                              public PDFFontListDelegate,
                              public EPUBFontListCnDelegate,
                              public EPUBFontListEnDelegate,
                              public VELMSettingsDelegate,
                              public EPUBSettingsDelegate,
                              public TXTSettingsDelegate,
                              public PDFSettingsDelegate,
                              public pf::ITableViewDataSource,
                              public pf::ITableViewDelegate,
                              public pf::IMailComposeDelegate {
public:
    // What closing the settings from a book posts 0.5 s later, for the
    // reading screen to lay itself out again.
    static constexpr const char16_t* kReadingViewOrientationNotification = u"READINGVIEWORIENTATIONCHANGNOTIFICATION";
    static constexpr double kBackDelay = 0.5;
    // The feedback mail on a phone from platform 7 on: the composer handed
    // to the library's settings container (the post's sender) and taken
    // away again when it finishes.
    static constexpr const char16_t* kPresentMailNotification = u"PresentMailViewToFeedBack";
    static constexpr const char16_t* kDismissMailNotification = u"DismissMailView";
    static constexpr const char* kFeedbackSubject = "Orvia Reader for iOS ";
    static constexpr const char* kMailtoSubject = "Orvia Reader for iOS";
    static constexpr const char* kMailtoBody = "It is raining in sunny Beijing!";
    static constexpr double kRowHeight = 44;
    static constexpr double kHelpFadeIn = 0.4;
    // The phone's background picture behind the list over a book.
    static constexpr int kPhoneBackgroundTag = 120;

    SettingViewController();

    // The operation's model; never null.
    const std::shared_ptr<BookSettingData>& settingData() const { return m_operation->settingData(); }
    SettingOptionsDataOperation& operation() const { return *m_operation; }
    // Writes the model to the settings file; a failure leaves the model as
    // it is and is not reported.
    void saveSettings();
    // The defaults written to the file; the library screen told the VELM
    // display-file-name flag; the system settings' list shown again. When
    // the file cannot be written the failure is logged and the model goes
    // back to what the file holds, so no row shows a reset that did not
    // happen: 0, or the failure code.
    int resetSettings();

    // The reading screen's settings screen: the screen told of each change
    // (kept unretained), who opened it (0 the library, 1 the reading
    // screen), whether its views are made, the open book's document type
    // and its strategy (1 reflow, else fixed pages).
    void setDelegate(std::weak_ptr<SettingViewControllerForReadingDelegate> delegate)
    {
        m_delegate = std::move(delegate);
    }
    std::shared_ptr<SettingViewControllerForReadingDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegateForBookMgr(std::weak_ptr<SettingViewControllerForBookMgrDelegate> delegate)
    {
        m_delegateForBookMgr = std::move(delegate);
    }
    std::shared_ptr<SettingViewControllerForBookMgrDelegate> delegateForBookMgr() const
    {
        return m_delegateForBookMgr.lock();
    }
    void setNCallerId(int32_t caller) { m_nCallerId = caller; }
    int32_t nCallerId() const { return m_nCallerId; }
    void setIsCreated(bool created) { m_isCreated = created; }
    bool isCreated() const { return m_isCreated; }
    void setNActiveDocType(int32_t type) { m_nActiveDocType = type; }
    int32_t nActiveDocType() const { return m_nActiveDocType; }
    void setNCurrentStrategry(int32_t strategy) { m_nCurrentStrategry = strategy; }
    int32_t nCurrentStrategry() const { return m_nCurrentStrategry; }
    // The root's own list, whose detail texts show the values; reloaded
    // after the options that it shows change. None until the root shows it.
    void setTableView(std::shared_ptr<pf::CTableView> table) { m_tableView = std::move(table); }
    const std::shared_ptr<pf::CTableView>& tableView() const { return m_tableView; }
    void reloadSettingsList();

    // The library settings container's navigation stack, on which the
    // library rows push their screens. Not owned: the stack owns this root.
    void setSettingContentNavigationController(const std::shared_ptr<pf::CNavigationController>& navigation)
    {
        m_settingContentNavigationController = navigation;
    }
    std::shared_ptr<pf::CNavigationController> settingContentNavigationController() const
    {
        return m_settingContentNavigationController.lock();
    }

    // ---- the list (2 sections, rows of 44 points) ----
    int NumberOfSections(pf::CTableView&) override { return 2; }
    int NumberOfRows(pf::CTableView&, int section) override;
    double HeightForRow(pf::CTableView&, const pf::CIndexPath&) override { return kRowHeight; }
    std::shared_ptr<pf::CTableViewCell> CellForRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    void DidSelectRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    // A tap over a book: section 1 opens the open format's settings,
    // section 0 the general option of the row.
    void selectCustomReadingFromTableView(pf::CTableView& table, const pf::CIndexPath& path);
    // The general option a section-0 row over a book stands for, in the
    // tablet's order (0 animation, 1 columns or layout, 2 vertical gesture,
    // 3 left tap, 4 status bar, 5 idle time); -1 for no row. A phone's
    // reflowed book has no layout row.
    int generalOptionOfRow(int row) const;
    // The localised text a general option's row shows for its stored value;
    // empty for a value no text stands for.
    std::u16string generalOptionDetailText(int option) const;
    // The format entry's label key for a document type; null for none.
    static const char16_t* formatEntryKey(int32_t docType);

    // ---- what the screen shows ----
    pf::CLabel* titleLabel() const { return m_titleLabel.get(); }
    // The close button: the settings button over a book, the back button
    // from the library.
    pf::CButton* closeButton() const { return m_closeButton.get(); }
    pf::CView* backgroundImageView() const { return m_background.get(); }
    pf::CSize contentSizeForViewInPopover() const { return m_popoverSize; }

    // ---- the library rows' screens ----
    // The close button: `back` 0.5 s later, and the reading-side delegate
    // (the library screen from the library) closes the settings.
    void backToPrevious();
    // The help over the library, faded in.
    void showHelp();
    // The feedback mail: the composer where the device can send mail, else
    // a "mailto:" URL handed to the platform.
    void sendFeedback();
    void displayComposerSheet() { popMailComposerSheet(); }
    void popMailComposerSheet();
    void launchMailAppOnDevice();
    void MailComposeDidFinish(pf::CMailComposeViewController& controller, pf::EMailComposeResult result) override;
    // The composer of the mail being written; null when none.
    const std::shared_ptr<pf::CMailComposeViewController>& mailComposer() const { return m_mailComposer; }
    // The feedback's "mailto:" URL to the address, its header fields
    // escaped as UTF-8 percent escapes.
    static std::string feedbackMailtoURL(const std::string& recipient);
    // The support address; empty when the services list lacks it.
    static std::string feedbackRecipient();

    // Over a book the screen keeps still while the reading screen is locked.
    bool ShouldAutorotate() override;

    // ---- opening the option screens ----
    // A tap on a general reading option (section 0) over an open book: a
    // tablet's list, and a phone's while the book shows fixed pages. Rows
    // 0 animation, 1 column mode (reflow) or page layout (fixed), 2
    // vertical gesture, 3 left tap, 5 idle time; other rows nothing.
    void didSelectedForiPad(int row);
    // A phone's list while the book is reflowed: 0 animation, 1 vertical
    // gesture, 2 left tap, 4 idle time; other strategies go to the tablet's.
    void didSelectedForiPhone(int row);

    // ---- closing ----
    // Every Done: over a book, `back` after 0.5 s and the reading screen
    // asked to dismiss the settings; from the library, the library screen.
    void backToRead();
    // Tells the reading screen to lay itself out again.
    void back();

    // ---- the option screens' callbacks ----
    void pageAnimationOptionChanged(int32_t value) override;
    void pageAnimationOptionDone() override { backToRead(); }
    void horizontalGestureOptionChanged(int32_t value) override;
    void horizontalGestureOptionDone() override { backToRead(); }
    void verticalGestureOptionChanged(int32_t value) override;
    void verticalGestureOptionDone() override { backToRead(); }
    void pressPageLeftOptionChanged(int32_t value) override;
    void pressPageLeftOptionDone() override { backToRead(); }
    void pageLayoutModeChanged(int32_t value) override;
    void pageLayoutModeDone() override { backToRead(); }
    void IdleTimeOptionChanged(int32_t value) override;
    void IdleTimeOptionDone() override { backToRead(); }
    void columnModeOptionChanged(int32_t value) override;
    void columnModeOptionDone() override { backToRead(); }
    void hyphenationOptionChanged(int32_t value) override;
    void hyphenationOptionDone() override { backToRead(); }
    void velmReflowingLineSpacingChanged(float value) override;
    void velmReflowingLineSpacingDone() override { backToRead(); }
    void velmReflowingParaSpacingChanged(float value) override;
    void velmReflowingParaSpacingDone() override { backToRead(); }
    void txtParaHeadSpacingChanged(int32_t value) override;
    void txtParaHeadSpacingDone() override { backToRead(); }
    void txtAlignOptionChanged(int32_t value) override;
    void txtAlignOptionDone() override { backToRead(); }
    void txtLineSpacingChanged(float value) override;
    void txtLineSpacingDone() override { backToRead(); }
    void txtParaSpacingChanged(float value) override;
    void txtParaSpacingDone() override { backToRead(); }
    void txtBlankLineStrategyChanged(int32_t value) override;
    void txtBlankLineStrategyDone() override { backToRead(); }
    void ePubParaHeadSpacingChanged(int32_t value) override;
    void ePubParaHeadSpacingDone() override { backToRead(); }
    void ePubAlignOptionChanged(int32_t value) override;
    void ePubAlignOptionDone() override { backToRead(); }
    void ePubLineSpacingChanged(float value) override;
    void ePubLineSpacingDone() override { backToRead(); }
    void ePubParaSpacingChanged(float value) override;
    void ePubParaSpacingDone() override { backToRead(); }
    // The brightness (no screen sends it) and the status-bar row's switch.
    void lightDegreeChanged(float value);
    void toggleShowStatusBar(const pf::CSwitch& control);
    void toggleShowVideoOutputBar(bool on);

    // ---- the font lists' callbacks: a font's name and file ("" and ""
    // for the default font) ----
    void velmDefaultFontCnChanged(const std::u16string& name, const std::u16string& path) override;
    void velmDefaultFontEnChanged(const std::u16string& name, const std::u16string& path) override;
    void txtFontChanged(const std::u16string& name, const std::u16string& path) override;
    void pdfDefaultFontChanged(const std::u16string& name, const std::u16string& path) override;
    void ePubDefaultFontCnChanged(const std::u16string& name, const std::u16string& path) override;
    void ePubDefaultFontEnChanged(const std::u16string& name, const std::u16string& path) override;
    // A user font file was deleted from one font list: every other default
    // font on that file becomes the default font again, the reading screen
    // is told of each (whoever opened the settings), and the file is saved
    // once.
    void velmDefaultFontCnDeleted(const std::u16string& path) override;
    void velmDefaultFontEnDeleted(const std::u16string& path) override;
    void txtFontDeleted(const std::u16string& path) override;
    void pdfDefaultFontDeleted(const std::u16string& path) override;
    void ePubDefaultFontCnDeleted(const std::u16string& path) override;
    void ePubDefaultFontEnDeleted(const std::u16string& path) override;
    void velmDefaultFontCnDone() override { backToRead(); }
    void velmDefaultFontEnDone() override { backToRead(); }
    void txtFontDone() override { backToRead(); }
    void pdfDefaultFontDone() override { backToRead(); }
    void ePubDefaultFontCnDone() override { backToRead(); }
    void ePubDefaultFontEnDone() override { backToRead(); }
    void velmSettingsDone() override { backToRead(); }
    void txtSettingsDone() override { backToRead(); }
    void pdfSettingsDone() override { backToRead(); }
    void ePubSettingsDone() override { backToRead(); }
    void generalReadingSettingsDone() { backToRead(); }
    // A font list asks for the font upload: the screen that opened the
    // settings (the reading screen, or the library's) shows it over the
    // list, whose folder is read again when the upload goes.
    void popWifiTransferViewForVELMFontCn(FontListController& list) override { PopFontUpload(list); }
    void popWifiTransferViewForVELMFontEn(FontListController& list) override { PopFontUpload(list); }
    void popWifiTransferForTXTFont(FontListController& list) override { PopFontUpload(list); }
    void popWifiTransferViewForPDFFont(FontListController& list) override { PopFontUpload(list); }
    void popWifiTransferViewForEPubFontCn(FontListController& list) override { PopFontUpload(list); }
    void popWifiTransferViewForEPubFontEn(FontListController& list) override { PopFontUpload(list); }
    void advanceSettingsDone() { backToRead(); }

    // ---- the display-file-name flags, for the library screen ----
    void displayVelmFileName(bool on);
    void displayPdfFileName(bool on);
    void displayePubFileName(bool on);
    void toggleDisplayFileName(const pf::CSwitch& control);

    const char* ClassName() const override { return "SettingViewController"; }

    // Appearing records the screen as the one in front; a tablet's
    // settings over a book tell the reading screen as they leave.
    void ViewWillAppear(bool animated) override;
    void ViewWillDisappear(bool animated) override;

protected:
    void ViewDidLoad() override;

private:
    // The six default fonts, in the order a deletion walks them.
    enum class EFontSlot { kVELMCn, kVELMEn, kEPUBEn, kEPUBCn, kTXT, kPDF };
    // Stores into the model, reloads the list where asked, saves, then
    // forwards over a book when the reading screen answers the setter.
    template <class Store, class Forward>
    void StoreSaveForward(Store&& store, bool reload, EReadingSetter setter, Forward&& forward);
    void SetFont(EFontSlot slot, const std::u16string& name, const std::u16string& path, bool reload);
    void TellFont(EFontSlot slot, const std::u16string& name, const std::u16string& path);
    void FontDeleted(EFontSlot own, const std::u16string& path);
    std::shared_ptr<DefaultFontSettingData> FontOf(EFontSlot slot) const;
    // Opens an option screen as the root does: itself both delegates, the
    // title, the row of the current value marked, pushed animated.
    template <class Screen>
    void OpenOption(const char16_t* titleKey, int32_t current);
    void PopFontUpload(FontListController& list);
    void LayOutForLibrary();
    void LayOutForReading();
    std::shared_ptr<pf::CTableViewCell> LibraryCell(pf::CTableView& table, const pf::CIndexPath& path);
    std::shared_ptr<pf::CTableViewCell> ReadingCell(pf::CTableView& table, const pf::CIndexPath& path);
    void DidSelectLibraryRow(const pf::CIndexPath& path);
    void PushOnContentStack(const std::shared_ptr<pf::CViewController>& screen);

    std::unique_ptr<SettingOptionsDataOperation> m_operation;
    std::weak_ptr<SettingViewControllerForReadingDelegate> m_delegate;
    std::weak_ptr<SettingViewControllerForBookMgrDelegate> m_delegateForBookMgr;
    std::shared_ptr<pf::CTableView> m_tableView;
    std::weak_ptr<pf::CNavigationController> m_settingContentNavigationController;
    std::shared_ptr<pf::CLabel> m_titleLabel;
    std::shared_ptr<pf::CButton> m_closeButton;
    pf::ViewPtr m_background;
    pf::CSize m_popoverSize;
    std::shared_ptr<pf::CMailComposeViewController> m_mailComposer;
    int32_t m_nCallerId = 0;
    bool m_isCreated = false;
    int32_t m_nActiveDocType = -1;
    int32_t m_nCurrentStrategry = 0;
};
