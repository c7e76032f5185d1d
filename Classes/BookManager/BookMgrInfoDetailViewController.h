// The book detail screen: one library book's cover and metadata (title,
// author, publisher, page or chapter count, format, size, dates added and
// last read), a read button and a close button. It knows only the book's
// path; its delegate, the library screen, fills it 0.1 s after its view
// loads and opens the book from it. Main thread only.
#pragma once

#include "Platform/Graphics/Image.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/ViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class BookMgrInfoDetailViewController;

class BookMgrInfoDetailViewControllerDelegate {
public:
    virtual ~BookMgrInfoDetailViewControllerDelegate() = default;
    virtual void showDetails(BookMgrInfoDetailViewController& detail) = 0;
    virtual void doClickReading(BookMgrInfoDetailViewController& detail) = 0;
};

class BookMgrInfoDetailViewController : public pf::CViewController {
public:
    static constexpr const char* kNibName = "BookMgrInfoDetailViewController";
    // The delay before the screen asks to be filled.
    static constexpr double kFillDelay = 0.1;

    static std::shared_ptr<BookMgrInfoDetailViewController> initWithNibName(const std::string& nibName = kNibName);
    ~BookMgrInfoDetailViewController() override;

    const std::string& nibName() const { return m_nibName; }
    void setDetailDelegate(std::weak_ptr<BookMgrInfoDetailViewControllerDelegate> delegate)
    {
        m_detailDelegate = std::move(delegate);
    }
    const std::optional<std::u16string>& bookPath() const { return m_bookPath; }
    void setBookPath(std::optional<std::u16string> path) { m_bookPath = std::move(path); }

    // The layout's views, made when the view loads.
    std::shared_ptr<pf::CImageView> bookCover;
    std::shared_ptr<pf::CLabel> bookNameContent, bookAuthorContent, bookPublisherContent;
    std::shared_ptr<pf::CLabel> bookTotalNoTitle, bookTotalNoContent;
    std::shared_ptr<pf::CLabel> bookFormatTitle, bookFormatContent;
    std::shared_ptr<pf::CLabel> bookSizeTitle, bookSizeContent;
    std::shared_ptr<pf::CLabel> bookAddedTimeTitle, bookAddedTimeContent;
    std::shared_ptr<pf::CLabel> bookReadedTimeTitle, bookReadedTimeContent;
    std::shared_ptr<pf::CLabel> bookKaiBenTitle, bookKaiBenContent;
    std::shared_ptr<pf::CLabel> titleLabel;
    std::shared_ptr<pf::CButton> closeButton;
    const std::shared_ptr<pf::CButton>& readingBook() const { return m_readingBook; }
    // The frame around the cover, made with the first cover; the cover
    // pictures are laid inside it, newest on top.
    const std::shared_ptr<pf::CView>& subLayer() const { return m_subLayer; }
    // Whether the text of the title shrinks to fit (the filling turns it off).
    bool titleShrinksToFit = true;

    void generateBookInfoDetail();
    void setBookCoverImage(const pf::CImage& image);
    void setSubLayer();
    void clickReading();
    void backToBookMgr();

    const char* ClassName() const override { return "BookMgrInfoDetailViewController"; }

    explicit BookMgrInfoDetailViewController(std::string nibName);

protected:
    void LoadView() override;
    void ViewDidLoad() override;

private:
    std::shared_ptr<pf::CLabel> AddLabel(const pf::CRect& frame, bool caption);

    std::string m_nibName;
    std::weak_ptr<BookMgrInfoDetailViewControllerDelegate> m_detailDelegate;
    std::optional<std::u16string> m_bookPath;
    std::shared_ptr<pf::CButton> m_readingBook;
    std::shared_ptr<pf::CView> m_subLayer;
};
