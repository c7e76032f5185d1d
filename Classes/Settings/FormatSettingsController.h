// What the four format settings screens (VELM, EPUB, TXT, PDF) share: a
// short grouped list of rows, each showing the stored value of one field of
// the format's record and opening, when tapped, the option screen, the
// alignment screen or the font list that changes it.
//
// A format screen never writes the settings model: the screens it opens
// report a choice to the settings root (which stores, saves and applies it)
// and then to the format screen, which only shows its rows again. Every
// reload reads the values anew from the root's model, so the rows always
// show the model.
//
// Main thread only.
#pragma once

#include "Classes/Settings/PublicSettingsCell.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/TableView.h"
#include "Platform/Views/ViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class COptionScreenController;
struct BookSettingData;
struct DefaultFontSettingData;
class SettingViewController;

class CFormatSettingsController : public pf::CViewController,
                                  public pf::ITableViewDataSource,
                                  public pf::ITableViewDelegate {
public:
    // The settings root whose model the rows show; kept alive by the screen.
    void setSettingViewController(std::shared_ptr<SettingViewController> root) { m_root = std::move(root); }
    const std::shared_ptr<SettingViewController>& settingViewController() const { return m_root; }

    const std::shared_ptr<pf::CTableView>& tableView() const { return m_tableView; }
    pf::CSize contentSizeForViewInPopover() const { return m_popoverSize; }
    pf::CLabel* titleLabel() const { return m_titleLabel.get(); }
    pf::CButton* backButton() const { return m_backButton.get(); }
    pf::CButton* doneButton() const { return m_doneButton.get(); }
    pf::CView* backgroundImageView() const { return m_background.get(); }
    // The localised key of the screen's title, which the root also sets as
    // its navigation title.
    virtual std::u16string TitleKey() const = 0;

    // The back button: back to the settings root.
    void backToPrevious();
    // The phone's Done: the screen's Done message to its parent, which
    // closes the settings.
    virtual void doneButtonClicked() = 0;
    // The rows shown again with the model's values.
    void reloadRows();

    // The screen a row opens, configured as a tap configures it, not yet
    // pushed; null for a place that is no row.
    std::shared_ptr<pf::CViewController> ScreenForRow(const pf::CIndexPath& path);
    // The text a row shows for its field's stored value; none for a value
    // the format does not know.
    std::optional<std::u16string> ValueTextOfRow(const pf::CIndexPath& path) const;

    // ---- table ----
    int NumberOfSections(pf::CTableView&) override;
    int NumberOfRows(pf::CTableView&, int section) override;
    std::shared_ptr<pf::CTableViewCell> CellForRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    std::u16string TitleForFooter(pf::CTableView&, int section) override;
    void DidSelectRow(pf::CTableView& table, const pf::CIndexPath& path) override;

    // ---- the value texts, by the stored values ----
    // Line spacing 1.0, 1.25, 1.5, 2.0 and, where the book's own counts,
    // 100.0; paragraph spacing 0.0 to 2.0 likewise.
    static std::optional<std::u16string> LineSpacingKey(float value, bool booksOwn);
    static std::optional<std::u16string> ParaSpacingKey(float value, bool booksOwn);
    // Left, centre, right, justified and, where the book's own counts, 4.
    static std::optional<std::u16string> AlignKey(int32_t value, bool booksOwn);
    // 1 the book's own (no indent added for TXT), anything else two
    // characters.
    static std::u16string FirstLineIndentKey(int32_t value);
    static std::optional<std::u16string> BlankLineKey(int32_t value);
    static std::optional<std::u16string> HyphenationKey(int32_t value);
    // The font's name, else its file's name without extension, else the
    // default font's localised name.
    static std::u16string FontText(const DefaultFontSettingData& font);

protected:
    // How a row's value stands in its cell: at the right always, or under
    // the label where the user's first language is the one named.
    enum class ESubtitle { kNever, kEnglish, kEnglishOrJapanese };
    struct CRow {
        const char16_t* labelKey;
        const char* identifier;
        int32_t position;
        ESubtitle subtitle;
        // A localised key, or (fonts) the text itself.
        std::function<std::optional<std::u16string>(const BookSettingData&)> value;
        bool valueIsKey;
        std::function<std::shared_ptr<pf::CViewController>(const BookSettingData&)> open;
    };
    // The rows, section by section.
    virtual std::vector<std::vector<CRow>> Sections() = 0;
    virtual std::u16string FooterKey(int /*section*/) const { return {}; }

    void ViewDidLoad() override;
    // The TXT and PDF screens are not told of a deleted font: every screen
    // reads its rows again when it shows.
    void ViewWillAppear(bool animated) override;

    // This screen as one of the protocols it adopts.
    template <class Protocol>
    std::weak_ptr<Protocol> Self()
    {
        return std::dynamic_pointer_cast<Protocol>(shared_from_this());
    }

    // An option screen opened from a row: the title, and the row of the
    // stored value marked (none when no row stands for it).
    static void MarkOption(COptionScreenController& screen, const char16_t* titleKey, std::optional<int> row);
    // The hyphenation screen, told which format screen opened it (callId 0
    // TXT, 1 VELM, 2 EPUB; nothing reads it).
    static constexpr int32_t kHyphenationCallTXT = 0;
    static constexpr int32_t kHyphenationCallVELM = 1;
    static constexpr int32_t kHyphenationCallEPUB = 2;
    std::shared_ptr<pf::CViewController> OpenHyphenation(int32_t callId, const BookSettingData& settings);
    // The font list of a slot, configured as its row opens it.
    std::shared_ptr<pf::CViewController> OpenFontList(int32_t slot, const DefaultFontSettingData& font);

private:
    std::shared_ptr<SettingViewController> m_root;
    std::shared_ptr<pf::CTableView> m_tableView;
    std::shared_ptr<pf::CLabel> m_titleLabel;
    std::shared_ptr<pf::CButton> m_backButton;
    std::shared_ptr<pf::CButton> m_doneButton;
    pf::ViewPtr m_background;
    pf::CSize m_popoverSize;
};

// A format screen with the receiver of its Done message (the settings root,
// not kept alive).
template <class SettingsDelegate>
class CFormatSettingsWith : public CFormatSettingsController {
public:
    void setDelegateParentController(std::weak_ptr<SettingsDelegate> d) { m_parent = std::move(d); }
    std::shared_ptr<SettingsDelegate> delegateParentController() const { return m_parent.lock(); }

protected:
    template <class Call>
    void TellParent(Call&& call)
    {
        if (auto p = m_parent.lock())
            call(*p);
    }

private:
    std::weak_ptr<SettingsDelegate> m_parent;
};

// The format screen of a document type (0 VELM, 1 PDF, 2 TXT, 3 EPUB) as
// the settings root opens it: its navigation title, the root as the model's
// owner and as the receiver of Done. Null for any other type.
std::shared_ptr<CFormatSettingsController>
MakeFormatSettingsController(int32_t docType, const std::shared_ptr<SettingViewController>& root);
