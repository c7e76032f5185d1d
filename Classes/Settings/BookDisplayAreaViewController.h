// The page-crop screen: the current page's picture with the visible area
// over it, the odd/even switch and three actions. The reading screen gives
// it the page rectangle and the proposed area (top-down page units), the
// page and its picture; the reader's choice goes back to its delegate as
// plain values (type 0 the whole page, 1 automatic, 2 the rectangles).
//
// Made from the interface file "BookDisplayAreaViewControllerForiPad" on
// tablets or "BookDisplayAreaViewControllerForiPhone" on phones, which
// differ in the size of the bar and its buttons. Main thread only.
#pragma once

#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Views/ViewController.h"

#include <cstdint>
#include <memory>
#include <string>

namespace pf {
class CButton;
class CImageView;
class CLabel;
class CSwitch;
class CView;
} // namespace pf

// A confirmed choice of the crop screen.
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
};

class BookDisplayAreaViewController : public pf::CViewController {
public:
    static constexpr const char* kNibForiPad = "BookDisplayAreaViewControllerForiPad";
    static constexpr const char* kNibForiPhone = "BookDisplayAreaViewControllerForiPhone";
    static constexpr int32_t kCropsNone = 0;
    static constexpr int32_t kCropsAuto = 1;
    static constexpr int32_t kCropsUser = 2;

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
    void setRectPageOriginal(const pf::CRect& rect);
    // The proposal; the area of the odd and of the even pages starts there.
    const pf::CRect& rectPageCrops() const { return m_rectPageCrops; }
    void setRectPageCrops(const pf::CRect& rect);
    pf::CSwitch* switchParityEnable();
    void setIsPDFFile(bool pdf);
    bool isPDFFile() const { return m_isPDFFile; }
    // The page whose picture is shown (its parity picks the area edited).
    void setCurrentPage(int32_t page, const pf::CImage& image);
    int32_t currentPage() const { return m_currentPage; }
    pf::CButton* btnAuto();
    pf::CImageView* pageImageView() const { return m_pageImageView.get(); }
    // The visible area's frame over the picture.
    pf::CView* areaView() const { return m_areaView.get(); }
    // Fits the picture and the area into the screen's present bounds.
    void reCalculateViewPosition();

    void actionAuto();
    void actionOriginal();
    // Type 2 with the area of odd pages and, with the switch on, of even
    // pages; a PDF book's areas go back to its bottom-up units.
    void actionConfirm();

    const char* ClassName() const override { return "BookDisplayAreaViewController"; }

protected:
    void LoadView() override;

private:
    bool IsTabletNib() const;
    // A usable area within the page, or the page itself.
    pf::CRect AreaToStore(const pf::CRect& area) const;
    void Send(const CDisplayAreaCrops& crops);

    std::string m_nibName;
    std::weak_ptr<SettingDisplayAreaDeleagte> m_delegate;
    pf::CRect m_rectPageOriginal;
    pf::CRect m_rectPageCrops;
    pf::CRect m_areaOdd;
    pf::CRect m_areaEven;
    bool m_isPDFFile = false;
    int32_t m_currentPage = 0;
    pf::CImage m_pageImage;
    std::shared_ptr<pf::CImageView> m_pageImageView;
    std::shared_ptr<pf::CView> m_areaView;
    std::shared_ptr<pf::CView> m_bar;
    std::shared_ptr<pf::CSwitch> m_switchParityEnable;
    std::shared_ptr<pf::CLabel> m_parityLabel;
    std::shared_ptr<pf::CButton> m_btnAuto;
    std::shared_ptr<pf::CButton> m_btnOriginal;
    std::shared_ptr<pf::CButton> m_btnConfirm;
};
