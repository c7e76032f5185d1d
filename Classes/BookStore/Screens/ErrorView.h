// The prompt shown in place of a store list when a request fails or brings
// nothing: a bordered panel with a sad face, a main text and a detail text.
// Japanese texts take a smaller bold face, as the longer words would not
// fit the panel otherwise.
#pragma once

#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/View.h"

#include <memory>
#include <string>

class ErrorView : public pf::CView {
public:
    static constexpr const char* kBorderPicture = "BookStoreErrorViewBorder.png";
    static constexpr const char16_t* kFace = u":(";

    // The plain form: texts set through the setters, content built by initView.
    explicit ErrorView(const pf::CRect& frame = pf::CRect{});
    // Texts are localised by the caller; the content is built at once.
    static std::shared_ptr<ErrorView> initWithMainTitle(std::u16string mainTitle, std::u16string detailTitle,
                                                        const pf::CRect& frame);

    const std::u16string& errMainTitle() const { return m_errMainTitle; }
    void setErrMainTitle(std::u16string text) { m_errMainTitle = std::move(text); }
    const std::u16string& detailTitle() const { return m_detailTitle; }
    void setDetailTitle(std::u16string text) { m_detailTitle = std::move(text); }

    // Builds the panel for the view's frame and texts.
    void initView();

    pf::CImageView* borderView() const { return m_border.get(); }
    pf::CLabel* faceLabel() const { return m_face.get(); }
    pf::CLabel* mainLabel() const { return m_main.get(); }
    pf::CLabel* detailLabel() const { return m_detail.get(); }

    const char* ClassName() const override { return "ErrorView"; }

private:
    std::u16string m_errMainTitle, m_detailTitle;
    std::shared_ptr<pf::CImageView> m_border;
    std::shared_ptr<pf::CLabel> m_face, m_main, m_detail;
};
