// The panel shown with the reading screen's bars: where the reader is (the
// chapter title, the progress in percent, the page out of the total), or a
// short notice when the screen lock is switched. Two layouts share it: the
// chapter layout (chapterInfo, percentageInfo, pageNoInfo) and the layout
// without a chapter (noChapPercentageInfo above noChapPageNoInfo). Every
// text operation sets all five labels, emptying the ones it does not name.
//
// Main thread only.
#pragma once

#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/View.h"

#include <memory>
#include <optional>
#include <string>

class CustomChapterInfoDelegate {
public:
    virtual ~CustomChapterInfoDelegate() = default;
    virtual void clickCustomChapterInfoView() = 0;
};

class CustomChapterInfoView : public pf::CView {
public:
    explicit CustomChapterInfoView(const pf::CRect& frame = pf::CRect{});
    static std::shared_ptr<CustomChapterInfoView> Create(const pf::CRect& frame = pf::CRect{});

    pf::CLabel& chapterInfo() const { return *m_chapterInfo; }
    pf::CLabel& percentageInfo() const { return *m_percentageInfo; }
    pf::CLabel& pageNoInfo() const { return *m_pageNoInfo; }
    pf::CLabel& noChapPercentageInfo() const { return *m_noChapPercentageInfo; }
    pf::CLabel& noChapPageNoInfo() const { return *m_noChapPageNoInfo; }
    const pf::ViewPtr& customBackgroundView() const { return m_customBackgroundView; }
    bool bShowGotoChapter = false;
    // Not held.
    std::weak_ptr<CustomChapterInfoDelegate> delegate;

    // A title of none or "" takes the layout without a chapter.
    void setChapterPageDocText(const std::optional<std::u16string>& title, float percent, int32_t pageNumber,
                               int32_t totalNumber);
    void setChapterNoPageDocText(const std::optional<std::u16string>& title, float percent);
    void setLockText();
    void setUnLockText();
    void setLockPageDirectionText();
    void setUnLockDirectionText();

    // The localised progress and page texts.
    static std::u16string ProcessText(float percent);
    static std::u16string PageText(int32_t page, int32_t total);

    const char* ClassName() const override { return "CustomChapterInfoView"; }

protected:
    void LayoutSubviews() override;

private:
    void Init();
    // Sets every label: the named ones to their texts, the others to "".
    void SetTexts(std::u16string chapter, std::u16string percentage, std::u16string page,
                  std::u16string noChapPercentage, std::u16string noChapPage);
    void SetNotice(const char16_t* key);

    std::shared_ptr<pf::CLabel> m_chapterInfo;
    std::shared_ptr<pf::CLabel> m_percentageInfo;
    std::shared_ptr<pf::CLabel> m_pageNoInfo;
    std::shared_ptr<pf::CLabel> m_noChapPercentageInfo;
    std::shared_ptr<pf::CLabel> m_noChapPageNoInfo;
    pf::ViewPtr m_customBackgroundView;
};
