// A hit of the full-text search: its chapter and page over its excerpt,
// the match drawn in a larger bold orange inside the brown excerpt.
#pragma once

#include "Classes/Settings/PublicSettingsCell.h"
#include "Platform/Views/Controls/Label.h"

#include <cstdint>
#include <memory>
#include <string>

class SearchViewCell : public PublicSettingsCell {
public:
    static constexpr const char* kIdentifier = "SearchViewCell";
    // The excerpt's fonts: the text, and the match inside it.
    static constexpr double kExcerptFontSize = 14;
    static constexpr double kMatchFontSize = 15;

    SearchViewCell();
    static std::shared_ptr<SearchViewCell> initWithStyle() { return std::make_shared<SearchViewCell>(); }

    // The excerpt with the match at [begin, begin + length): a range
    // reaching outside the text is cut to it. The width is the excerpt's
    // as it was measured (the label keeps its own frame).
    void setStr(const std::u16string& text, int64_t begin, int64_t length, double width);

    pf::CLabel& positionLabel() const { return *m_positionLabel; }
    pf::CLabel& pageLabel() const { return *m_pageLabel; }
    pf::CLabel& excerptLabel() const { return *m_textLabel; }

    const char* ClassName() const override { return "SearchViewCell"; }

private:
    std::shared_ptr<pf::CLabel> m_positionLabel;
    std::shared_ptr<pf::CLabel> m_pageLabel;
    std::shared_ptr<pf::CLabel> m_textLabel;
};
