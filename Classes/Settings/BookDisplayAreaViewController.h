// The page display area screen: the current page's picture fitted into the
// page box, a rectangle with eight handles marking the part to keep, shades
// over the rest, the odd/even switch and three actions. The reading screen
// gives it the page rectangle and the proposed area (top-down page units),
// the page number (counted from 1) and its picture, then adds its view over
// the book; the reader's choice goes back to the delegate (type 0 the whole
// page, 1 automatic, 2 the rectangles) and the view takes itself away.
//
// Made from the interface file "BookDisplayAreaViewControllerForiPad" on
// tablets or "BookDisplayAreaViewControllerForiPhone" on phones, which
// differ in the size of the bar and its buttons. Main thread only.
#pragma once

#include "Classes/Settings/UIAnchor.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Views/ViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pf {
class CButton;
class CImageView;
class CLabel;
class CSwitch;
class CView;
} // namespace pf

class SettingViewController;

// A confirmed choice of the crop screen (a book's crops record).
struct CDisplayAreaCrops {
    int32_t eCropsType = 0;
    bool isParityEnabled = false;
    pf::CRect rcCropsOdd;
    pf::CRect rcCropsEven;
};

class SettingDisplayAreaDeleagte {
public:
    virtual ~SettingDisplayAreaDeleagte() = default;
    virtual void saveBookCrops(const CDisplayAreaCrops& crops) = 0;
    // The status bar hidden while the screen shows, and given back as the
    // reader's settings ask when it goes.
    virtual void showStatusBar(bool) {}
    // The settings root holding the reader's settings; none: the status bar
    // is given back hidden.
    virtual SettingViewController* settingViewController() const { return nullptr; }
};

class BookDisplayAreaViewController : public pf::CViewController {
public:
    static constexpr const char* kNibForiPad = "BookDisplayAreaViewControllerForiPad";
    static constexpr const char* kNibForiPhone = "BookDisplayAreaViewControllerForiPhone";
    static constexpr int32_t kCropsNone = 0;
    static constexpr int32_t kCropsAuto = 1;
    static constexpr int32_t kCropsUser = 2;
    // The margin round the fitted page, and the smallest side of the area.
    static constexpr double kPageMargin = 20;
    static constexpr double kMinimumSide = 100;
    static constexpr size_t kAnchorCount = 8;

    explicit BookDisplayAreaViewController(std::string nibName);
    static std::shared_ptr<BookDisplayAreaViewController> initWithNibName(const std::string& nibName)
    {
        return std::make_shared<BookDisplayAreaViewController>(nibName);
    }

    // A rectangle that can crop a page: finite, with a width and height
    // above 0. Stored crops and the kit's answers are held to it.
    static bool IsUsableCropRect(const pf::CRect& rect);

    const std::string& nibName() const { return m_nibName; }
    void setDelegate(std::weak_ptr<SettingDisplayAreaDeleagte> delegate) { m_delegate = std::move(delegate); }
    const pf::CRect& rectPageOriginal() const { return m_rectPageOriginal; }
    void setRectPageOriginal(const pf::CRect& rect) { m_rectPageOriginal = rect; }
    // Where the rectangle is placed when a page is shown (at once when one
    // is shown already).
    const pf::CRect& rectPageCrops() const { return m_rectPageCrops; }
    void setRectPageCrops(const pf::CRect& rect);
    pf::CSwitch* switchParityEnable();
    void setIsPDFFile(bool pdf) { m_isPDFFile = pdf; }
    bool isPDFFile() const { return m_isPDFFile; }
    // Fits the page's picture into the page box and places the rectangle.
    void setCurrentPage(int32_t page, const pf::CImage& image);
    int32_t currentPage() const { return m_nPage; }
    // The page's picture as it was given.
    const pf::CImage& imageOriginal() const { return m_imageOriginal; }
    pf::CButton* btnAuto();
    pf::CButton* btnConfirm();
    pf::CButton* btnOriginal();
    pf::CView* viewPageBox();
    pf::CImageView* viewBackground();
    // The rectangle of the area to keep, in the page box.
    pf::CView* viewDisplayArea();
    // Top, left, right, bottom.
    pf::CView* mask(size_t index);
    UIAnchor* anchor(size_t type);
    const pf::CRect& rectBackground() const { return m_rectBackground; }
    const pf::CRect& rectDisplayArea() const { return m_rectDisplayArea; }
    // Fits again after a size change, the rectangle kept on the same part
    // of the page.
    void reCalculateViewPosition();
    void willAnimateRotationToInterfaceOrientation() { reCalculateViewPosition(); }

    // The finger, in the page box's points: where a touch starts, and a
    // move of a touch on a handle, on the page box or elsewhere.
    void touchesBegan(const pf::CPoint& inPageBox);
    void touchesMoved(const pf::CView* touched, const pf::CPoint& inPageBox);

    void actionAuto();
    void actionOriginal();
    // Type 2: the area in page units for the page's parity and its mirror
    // for the other; a PDF book's areas go back to its bottom-up units.
    void actionConfirm();
    void calculateAnchorPosition();
    void calculateDisplayArea();
    void handleStatusbar();

    const char* ClassName() const override { return "BookDisplayAreaViewController"; }

protected:
    void LoadView() override;
    void ViewDidLoad() override;

private:
    bool IsTabletNib() const;
    // The page box's frame and the bar's, for the view's present size.
    void LayoutBars();
    // Whether the fitted page and the page rectangle can be measured.
    bool HasUsablePage() const;
    void SetDisplayArea(const pf::CRect& frame);
    void Send(const CDisplayAreaCrops& crops);
    // Keeps a moved rectangle on the page; whole: the rectangle moved as one.
    pf::CRect KeptOnPage(double x, double y, double w, double h, bool whole) const;

    std::string m_nibName;
    std::weak_ptr<SettingDisplayAreaDeleagte> m_delegate;
    pf::CRect m_rectPageOriginal;
    pf::CRect m_rectPageCrops;
    pf::CRect m_rectBackground;
    pf::CRect m_rectDisplayArea;
    pf::CPoint m_pointOldTouched;
    // The placed area in page units until the finger moves the rectangle:
    // kept as it was given, it goes back without a round trip through
    // points (an area confirmed again does not drift).
    std::optional<pf::CRect> m_unmovedArea;
    bool m_isPDFFile = false;
    int32_t m_nPage = 0;
    pf::CImage m_imageOriginal;
    std::shared_ptr<pf::CView> m_viewPageBox;
    std::shared_ptr<pf::CImageView> m_viewBackground;
    std::shared_ptr<pf::CView> m_viewDisplayArea;
    std::shared_ptr<pf::CView> m_masks[4];
    std::vector<std::shared_ptr<UIAnchor>> m_arrayAnchors;
    std::shared_ptr<pf::CView> m_bar;
    std::shared_ptr<pf::CSwitch> m_switchParityEnable;
    std::shared_ptr<pf::CLabel> m_labelEvenOdd;
    std::shared_ptr<pf::CButton> m_btnAuto;
    std::shared_ptr<pf::CButton> m_btnOriginal;
    std::shared_ptr<pf::CButton> m_btnConfirm;
};
