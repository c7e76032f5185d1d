// The reading-progress badge of a book row: a thin ring with a thick arc
// from its top, clockwise, over the fraction of the book read, and the whole
// percentage in its middle, or "NEW" for a book that was never opened. The
// badge asks whether a book has a dated reading record through the query its
// owner gives it (the library model's history), so it includes nothing of
// the library. The geometry is fixed per device: the rows make the badge
// 70 points square on tablets and 50 on phones.
#pragma once

#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class BookListReadingProgressView : public pf::CView {
public:
    // Whether the library holds a reading record with a date for the path.
    using HistoryQuery = std::function<bool(const std::u16string& path)>;

    explicit BookListReadingProgressView(const pf::CRect& frame);
    static std::shared_ptr<BookListReadingProgressView> initWithFrame(const pf::CRect& frame)
    {
        return std::make_shared<BookListReadingProgressView>(frame);
    }

    void setBookPath(const std::u16string& path);
    // Stores the fraction and redraws. Clamped to 0..1; anything not a
    // number counts as 0.
    void setProgress(float fraction);
    // Stores the fraction for the next drawing (a row being built is drawn
    // once it is shown).
    void setProgressFloat(float fraction);
    void setHistoryQuery(HistoryQuery query);

    const std::u16string& bookPath() const { return m_path; }
    float progressFloat() const { return m_fraction; }
    // What the label shows: "NEW" without a dated record, else the
    // percentage, truncated.
    std::u16string Caption() const;
    pf::CLabel& percentLabel() const { return *m_label; }

    const char* ClassName() const override { return "BookListReadingProgressView"; }

protected:
    void Draw(pf::CGraphicsContext& context, const pf::CRect& rect) override;
    void LayoutSubviews() override;

private:
    // The query's answer for the path, asked once (a database look-up).
    bool HasHistory() const;
    void StoreFraction(float fraction);

    std::u16string m_path;
    float m_fraction = 0;
    HistoryQuery m_query;
    mutable std::optional<bool> m_hasHistory;
    std::shared_ptr<pf::CLabel> m_label;
};
