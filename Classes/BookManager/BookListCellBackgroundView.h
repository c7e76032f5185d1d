// The list's row backdrop: a vertical gradient over the whole height from
// grey 0.92 at the top to grey 0.82 at the bottom. BookListView is the plain
// container the list's layout holds.
#pragma once

#include "Platform/Views/View.h"

class BookListCellBackgroundView : public pf::CView {
public:
    static constexpr double kTopGrey = 0.92;
    static constexpr double kBottomGrey = 0.82;

    explicit BookListCellBackgroundView(const pf::CRect& frame = pf::CRect{}) : pf::CView(frame)
    {
        SetBackgroundColor(std::nullopt);
    }

    const char* ClassName() const override { return "BookListCellBackgroundView"; }

protected:
    void Draw(pf::CGraphicsContext& context, const pf::CRect& rect) override;
};

class BookListView : public pf::CView {
public:
    using pf::CView::CView;
    const char* ClassName() const override { return "BookListView"; }
};
