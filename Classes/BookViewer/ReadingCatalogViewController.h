// The table of contents of the open book, one list per level inside the
// contents box: a tap on an entry jumps there, an entry with sub-entries
// opens a nested list of its children. A TXT book has no catalog until the
// reader asks for one; the list then shows the kit's progress and, once
// done, the chapters it found, with a button to clear them.
//
// Entries are the kit's dictionaries and are read as data: an entry that is
// not a dictionary, has no "title" or gives "children" of another kind
// shows as an untitled row without children.
//
// Main thread only: the reading screen hands the kit's catalog events to
// the main thread before it posts their notifications.
#pragma once

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Value.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/TableView.h"
#include "Platform/Views/ViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CatalogDelegate {
public:
    virtual ~CatalogDelegate() = default;
    virtual void back() = 0;
    // The entries, or null when there are none.
    virtual pf::CValue getOutline() = 0;
    virtual std::optional<std::u16string> getCurrentCatalogTitle() = 0;
    virtual int32_t getDocType() = 0;
    virtual void generateOutline() = 0;
    virtual void deleteOutline() = 0;
    virtual void didSelectPage(const pf::CValue& entry) = 0;
};

class ReadingCatalogViewController : public pf::CViewController,
                                     public pf::ITableViewDataSource,
                                     public pf::ITableViewDelegate {
public:
    static constexpr const char16_t* kProcessingNotification = u"PROCESSINGCATALOGNOTIFICATION";
    static constexpr const char16_t* kCompletingNotification = u"COMPLETINGCATALOGNOTIFICATION";
    static constexpr const char16_t* kProcessKey = u"CATALOG_PROCESS";
    // Generation states.
    static constexpr int kNoCatalog = 0;
    static constexpr int kGenerating = 1;
    static constexpr int kGenerated = 2;
    // The disclosure button's side.
    static constexpr double kAccessorySide = 45;

    ReadingCatalogViewController();
    ~ReadingCatalogViewController() override;
    static std::shared_ptr<ReadingCatalogViewController> init();

    // The entries shown at this level; anything but an array shows none.
    void setOutlinesArray(const pf::CValue& entries);
    const pf::CValue& outlinesArray() const { return m_outlinesArray; }
    std::weak_ptr<CatalogDelegate> delegate;
    int currentGenerateOutlineStatus() const { return m_status; }
    float process() const { return m_process; }
    pf::CTableView* tableView() const { return m_tableView.get(); }
    pf::CButton* generationButton() const { return m_generationButton.get(); }
    pf::CButton* clearButton() const { return m_clearButton.get(); }
    pf::CButton* backButton() const { return m_backButton.get(); }
    pf::CLabel* titleLabel() const { return m_titleLabel.get(); }
    const pf::ViewPtr& backgroundView() const { return m_backgroundView; }

    void ViewWillAppear(bool animated) override;
    void scrolltoRow();
    void switchCatalogStatus();
    void generateOutline();
    void clearOutline();
    void processingOutline(const pf::CNotification& notification);
    void completeGeneratingOutline(const pf::CNotification& notification);
    void back();
    void backToPrevious();
    void viewDidUnload();
    unsigned SupportedInterfaceOrientations() override { return pf::kOrientationMaskAll; }
    void DidRotateFromInterfaceOrientation(pf::EInterfaceOrientation from) override;

    // The table's data source and delegate.
    int NumberOfRows(pf::CTableView&, int section) override;
    std::shared_ptr<pf::CTableViewCell> CellForRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    void DidSelectRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    // The disclosure button of a row: the row under the button's centre.
    void accessoryButtonTapped(pf::CButton& button);
    void accessoryButtonTappedForRow(const pf::CIndexPath& path);

    // A row's grouped background position among count entries: 0 single, 1
    // first, 2 last, 3 middle.
    static int32_t RowPosition(int row, int count);
    // The page text of an entry: empty below page 1.
    static std::u16string PageText(const pf::CValue& entry);

protected:
    // The contents box's size: the popover's on tablets, the screen's on
    // phones, so the frames set when the view loads need no resizing.
    void LoadView() override;
    void ViewDidLoad() override;

private:
    int EntryCount() const;
    pf::CValue EntryAt(int row) const;
    int32_t DocType() const;
    std::shared_ptr<pf::CTableViewCell> loadTXTtableView(pf::CTableView& table, const pf::CIndexPath& path);
    std::shared_ptr<pf::CTableViewCell> loadEPUBtableView(pf::CTableView& table, const pf::CIndexPath& path);
    std::shared_ptr<pf::CTableViewCell> loadCommontableView(pf::CTableView& table, const pf::CIndexPath& path);
    std::shared_ptr<pf::CTableViewCell> EntryCell(pf::CTableView& table, const pf::CIndexPath& path,
                                                  const std::string& identifier, bool withPages);
    void BuildArtwork();
    void PlaceTable();

    pf::CValue m_outlinesArray = pf::CValue::Array();
    int m_status = kNoCatalog;
    float m_process = 0;
    std::shared_ptr<pf::CTableView> m_tableView;
    pf::ViewPtr m_backgroundView;
    std::shared_ptr<pf::CLabel> m_titleLabel;
    std::shared_ptr<pf::CButton> m_backButton;
    std::shared_ptr<pf::CButton> m_generationButton;
    std::shared_ptr<pf::CButton> m_clearButton;
    pf::CObserverToken m_processingObserver;
    pf::CObserverToken m_completingObserver;
};
