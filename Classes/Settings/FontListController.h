// The screen on which the reader picks the font of one font slot of the
// reading settings: a row that asks for fonts over wifi, the user's own font
// files (the default font first) and the installed families. Every slot sees
// the same list; the slot (callerID) only says where a choice goes.
//
// The list stores nothing: a choice goes to the slot's data source (the
// settings root, which stores and saves it and applies it to the open book)
// and then to its parent (the format screen, which shows the new name). A
// user font can be deleted here, but not the default entry nor the font
// that carries the check mark.
//
// Main thread only.
#pragma once

#include "Classes/Settings/PublicSettingsCell.h"
#include "Classes/Settings/WifiTransferFontsDelegate.h"
#include "Classes/Settings/ZFont.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/TableView.h"
#include "Platform/Views/ViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FontListController;

// Each slot's receivers take four messages: a font chosen (its name and
// file; "" and "" for the default font), a user font file deleted (its
// full path), Done, and the optional request for the font upload (the list
// itself as the screen to show it over), which a receiver that does not
// show it leaves at its empty default.
#define ORVIA_FONT_LIST_DELEGATE(Protocol, changed, deleted, done, addFonts)                                           \
    class Protocol {                                                                                                   \
    public:                                                                                                            \
        virtual ~Protocol() = default;                                                                                 \
        virtual void changed(const std::u16string& name, const std::u16string& path) = 0;                              \
        virtual void deleted(const std::u16string& path) = 0;                                                          \
        virtual void done() = 0;                                                                                       \
        virtual void addFonts(FontListController& /*list*/) {}                                                         \
    };

ORVIA_FONT_LIST_DELEGATE(VELMFontListCnDelegate, velmDefaultFontCnChanged, velmDefaultFontCnDeleted,
                         velmDefaultFontCnDone, popWifiTransferViewForVELMFontCn)
ORVIA_FONT_LIST_DELEGATE(VELMFontListEnDelegate, velmDefaultFontEnChanged, velmDefaultFontEnDeleted,
                         velmDefaultFontEnDone, popWifiTransferViewForVELMFontEn)
ORVIA_FONT_LIST_DELEGATE(TXTFontListDelegate, txtFontChanged, txtFontDeleted, txtFontDone, popWifiTransferForTXTFont)
ORVIA_FONT_LIST_DELEGATE(PDFFontListDelegate, pdfDefaultFontChanged, pdfDefaultFontDeleted, pdfDefaultFontDone,
                         popWifiTransferViewForPDFFont)
ORVIA_FONT_LIST_DELEGATE(EPUBFontListCnDelegate, ePubDefaultFontCnChanged, ePubDefaultFontCnDeleted,
                         ePubDefaultFontCnDone, popWifiTransferViewForEPubFontCn)
ORVIA_FONT_LIST_DELEGATE(EPUBFontListEnDelegate, ePubDefaultFontEnChanged, ePubDefaultFontEnDeleted,
                         ePubDefaultFontEnDone, popWifiTransferViewForEPubFontEn)

#undef ORVIA_FONT_LIST_DELEGATE

class FontListController : public pf::CViewController,
                           public pf::ITableViewDataSource,
                           public pf::ITableViewDelegate,
                           public WifiTransferFontsDelegate {
public:
    // The slots (callerID).
    static constexpr int32_t kVELMCn = 0;
    static constexpr int32_t kVELMEn = 1;
    static constexpr int32_t kTXT = 2;
    static constexpr int32_t kPDF = 3;
    static constexpr int32_t kEPUBCn = 4;
    static constexpr int32_t kEPUBEn = 5;
    // The sections: the add-font row, the user's fonts, the installed ones.
    static constexpr int kAddFontSection = 0;
    static constexpr int kUserSection = 1;
    static constexpr int kSystemSection = 2;
    // On a tablet a choice reaches the receivers this long after the touch.
    static constexpr double kTabletChoiceDelay = 1.0;
    // The size the installed families' names are drawn at, each in its face.
    static constexpr double kSystemNameSize = 14;
    static constexpr const char* kAddFontCell = "AddFontBtnCell";
    static constexpr const char* kUserFontCell = "FontName";
    static constexpr const char* kSystemFontCell = "SystemFontName";

    // ---- configuration, before the list is shown ----
    void setCallerID(int32_t caller) { m_callerID = caller; }
    int32_t callerID() const { return m_callerID; }
    // The name of the slot's current font ("" for the default font).
    void setInputFontName(std::u16string name) { m_inputFontName = std::move(name); }
    const std::u16string& inputFontName() const { return m_inputFontName; }
#define ORVIA_FONT_LIST_PAIR(Protocol, Slot, member)                                                                   \
    void setDelegateDataSourceFor##Slot(std::weak_ptr<Protocol> d) { member.dataSource = std::move(d); }               \
    void setDelegateParentControllerFor##Slot(std::weak_ptr<Protocol> d) { member.parent = std::move(d); }             \
    std::shared_ptr<Protocol> delegateDataSourceFor##Slot() const { return member.dataSource.lock(); }                 \
    std::shared_ptr<Protocol> delegateParentControllerFor##Slot() const { return member.parent.lock(); }
    ORVIA_FONT_LIST_PAIR(VELMFontListCnDelegate, VELMCn, m_velmCn)
    ORVIA_FONT_LIST_PAIR(VELMFontListEnDelegate, VELMEn, m_velmEn)
    ORVIA_FONT_LIST_PAIR(TXTFontListDelegate, TXT, m_txt)
    ORVIA_FONT_LIST_PAIR(PDFFontListDelegate, PDF, m_pdf)
    ORVIA_FONT_LIST_PAIR(EPUBFontListCnDelegate, EPubCn, m_epubCn)
    ORVIA_FONT_LIST_PAIR(EPUBFontListEnDelegate, EPubEn, m_epubEn)
#undef ORVIA_FONT_LIST_PAIR

    // ---- state ----
    // The current font is the default entry or a user font (true) rather
    // than an installed family.
    bool isUserFont() const { return m_isUserFont; }
    const std::shared_ptr<pf::CTableView>& tableView() const { return m_tableView; }
    // The user section: "" (the default entry), then the font files' names.
    const std::vector<std::u16string>& fontsArray() const { return m_fontsArray; }
    // The installed families offered, sorted (built once per view).
    const std::vector<std::shared_ptr<ZFont>>& systemFontsArray() const { return m_systemFontsArray; }
    const std::optional<pf::CIndexPath>& lastIndexPath() const { return m_lastIndexPath; }
    // Documents/Resources/Fonts.
    const std::u16string& fontDirPath() const { return m_fontDirPath; }
    pf::CSize contentSizeForViewInPopover() const { return m_popoverSize; }
    pf::CLabel* titleLabel() const { return m_titleLabel.get(); }
    pf::CButton* backButton() const { return m_backButton.get(); }
    pf::CButton* doneButton() const { return m_doneButton.get(); }

    // Reads the user's font folder again (made when missing), builds the
    // installed families when there are none yet, and shows the list again.
    // The font upload calls it when it goes away.
    void refreshFontList() override;
    // The installed families, once while the list is empty.
    void initSysFonts();

    // ---- actions ----
    void backToPrevious();
    // The phone's Done: the slot's Done to the data source.
    void doneButtonClicked();
    // The add-font row: the slot's request for the font upload to the data
    // source.
    void actionAddFont();
    // The slot's choice message with the name to the data source, then the
    // parent.
    void didSelectedFont(const std::u16string& name, const std::u16string& path);
    // The name and file a row stands for, as a choice of it sends them; the
    // default entry's (and any place that is no font row) are "" and "".
    struct CFontChoice {
        std::u16string name;
        std::u16string path;
    };
    CFontChoice FontOfRow(const pf::CIndexPath& path) const;
    // A user row from row 1 on that does not carry the check mark.
    bool canEditRow(const pf::CIndexPath& path) const;
    // The platform let the view go: the lists and marks go with it.
    void viewDidUnload();

    // ---- table ----
    int NumberOfSections(pf::CTableView&) override;
    int NumberOfRows(pf::CTableView&, int section) override;
    std::shared_ptr<pf::CTableViewCell> CellForRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    std::u16string TitleForHeader(pf::CTableView&, int section) override;
    void DidSelectRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    pf::ETableViewCellEditingStyle EditingStyleForRow(pf::CTableView&, const pf::CIndexPath& path) override;
    void CommitEditingStyle(pf::CTableView& table, pf::ETableViewCellEditingStyle style,
                            const pf::CIndexPath& path) override;

    const char* ClassName() const override { return "FontListController"; }

protected:
    void ViewDidLoad() override;

private:
    // One slot's pair of receivers, neither kept alive.
    template <class Protocol>
    struct CSlot {
        std::weak_ptr<Protocol> dataSource;
        std::weak_ptr<Protocol> parent;
    };
    void SendDeleted(const std::u16string& path);
    std::shared_ptr<pf::CTableViewCell> CellForAddButton(pf::CTableView& table);
    std::shared_ptr<pf::CTableViewCell> CellForFontName(pf::CTableView& table, int row);
    std::shared_ptr<pf::CTableViewCell> CellForSystemFontName(pf::CTableView& table, int row);
    // A user entry's label: the file name without its extension.
    static std::u16string LabelOf(const std::u16string& fileName);

    int32_t m_callerID = -1;
    bool m_isUserFont = true;
    std::u16string m_inputFontName;
    std::u16string m_fontDirPath;
    std::string m_fontFolder; // the same, as the file system names it
    std::vector<std::u16string> m_fontsArray;
    // The folder's own bytes of each user entry (none for the default
    // entry), so that a name that is no UTF-8 still names its own file.
    std::vector<std::string> m_fileNames;
    std::vector<std::shared_ptr<ZFont>> m_systemFontsArray;
    bool m_systemFontsBuilt = false;
    std::optional<pf::CIndexPath> m_lastIndexPath;
    std::shared_ptr<pf::CTableView> m_tableView;
    std::shared_ptr<pf::CLabel> m_titleLabel;
    std::shared_ptr<pf::CButton> m_backButton;
    std::shared_ptr<pf::CButton> m_doneButton;
    pf::ViewPtr m_background;
    pf::CSize m_popoverSize;
    CSlot<VELMFontListCnDelegate> m_velmCn;
    CSlot<VELMFontListEnDelegate> m_velmEn;
    CSlot<TXTFontListDelegate> m_txt;
    CSlot<PDFFontListDelegate> m_pdf;
    CSlot<EPUBFontListCnDelegate> m_epubCn;
    CSlot<EPUBFontListEnDelegate> m_epubEn;
};
