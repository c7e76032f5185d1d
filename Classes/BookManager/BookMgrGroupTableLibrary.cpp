// The group table's way to the running library screen: its model's book
// counts, its search bar, its navigation bar's edit button and its popover.
// Nothing happens while there is no library screen.
#include "Classes/BookManager/BookManagerViewController.h"
#include "Classes/BookManager/BookMgrGroupTableViewController.h"
#include "Platform/Foundation/Device.h"

namespace {

class CLibraryScreen : public BookMgrGroupTableLibrary {
public:
    int getNumberOfBooksFromDatabaseWithGroupID(int32_t groupID) override
    {
        const auto library = BookManagerViewController::currentBookManager();
        const auto& model = library ? library->bookSrcData() : nullptr;
        return model ? model->getNumberOfBooksInGroup(groupID) : 0;
    }
    void clearSearchBar() override
    {
        const auto library = BookManagerViewController::currentBookManager();
        if (!library)
            return;
        if (const auto& bar = library->searchBar())
            bar->SetText(std::u16string());
        library->searchBarResignFirstResponder();
    }
    void setEditButtonEnabled(bool enabled) override
    {
        const auto library = BookManagerViewController::currentBookManager();
        const auto& bar = library ? library->bookMgrNaviViewController() : nullptr;
        if (!bar)
            return;
        if (bar->buttonEdit)
            bar->buttonEdit->SetEnabled(enabled);
        if (bar->editImageInIphone && !pf::CurrentDevice().IsTablet())
            bar->editImageInIphone->SetAlpha(enabled ? 1.0 : 0.5);
    }
    void dismissPopover() override
    {
        // The group table is shown in the screens' popover; the other one
        // holds menus that may be up beside it.
        const auto library = BookManagerViewController::currentBookManager();
        if (!library)
            return;
        for (const auto& popover : {library->wPopoverController(), library->popoverController()})
            if (popover && popover->IsPopoverVisible())
                popover->Dismiss(true);
    }
};

} // namespace

std::shared_ptr<BookMgrGroupTableLibrary> BookMgrGroupTableLibrary::libraryScreen()
{
    return std::make_shared<CLibraryScreen>();
}
