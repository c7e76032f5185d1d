// The HTML block processor: styled items pulled from a caller's callback,
// grouped into blocks that take the margins of their first item and laid out
// one after another down one area (horizontal writing only). Pictures and
// other block objects are placed here, on a line of their own or floating at
// the left or right with the following blocks set beside them.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "Engine/Layout/Complex/ComplexBlockProcessor.h"
#include "Engine/Layout/HTML/HTMLBlockLayoutEnumerator.h"
#include "Engine/Layout/HTML/IHTMLBlockProcessor.h"
#include "Engine/Layout/MercEnviroment.h"
#include "Engine/Layout/Stream/ItemFedProcessor.h"

class CHTMLBlockProcessor : public IHTMLBlockProcessor, public CItemFedProcessor, private IPendingItemSource {
public:
    explicit CHTMLBlockProcessor(const __MP_BOX* rect);
    ~CHTMLBlockProcessor() override;
    CHTMLBlockProcessor(const CHTMLBlockProcessor&) = delete;
    CHTMLBlockProcessor& operator=(const CHTMLBlockProcessor&) = delete;

    void SetLayoutRect(const __MP_BOX* rect) override;
    IHTMLBlockLayoutEnumerator* GetLayoutEnumerator() override { return m_enumerator.get(); }
    void SetBlankLineMode(int) override {}
    int SetHyphenationLanguage(int code) override { return m_complex.SetHyphenationLanguage(code); }
    void SetPunctuationMode(int mode) override { m_complex.SetPunctuationMode(mode); }
    void SetWritingMode(int) override {}
    void SetLayoutOptions(unsigned options) override { m_complex.SetLayoutOptions(options); }
    void SetTrimLineStart(int trim) override { m_complex.SetTrimLineStart(trim); }
    int LayoutHTML() override;
    int LayoutHTMLEx(const uint8_t* freshStart, int measureOnly) override;
    int MeasureHTML(const uint8_t* freshStart, double* smallestStart, double* largestEnd) override;

    const __MP_BOX& GetLayoutRect() const { return m_rect; }

private:
    // A gathering of inline items is open until the callback ends or hands
    // out a block item; its items are pulled as the layout reaches them.
    enum class Gathered { Open, End, BlockItem, TooMany };
    struct AreaResult {
        int result = 0;
        int chars = 0;
        int lines = 0;
    };

    int Layout(bool freshStart, bool measureOnly);
    bool PullNext(std::vector<StreamLayoutItem>& items) override;
    void StartGathering();
    void Drain();
    int LayOutBlock();
    int LayOutBesideFloat();
    int PlaceBlockObject();
    // The block's along-the-line extent: the rectangle narrowed by the first
    // item's left and right margins when they fit.
    void NarrowByMargins(double& left, double& right) const;
    // Positions across the lines run from the rectangle's top; bottom is
    // where the area ends.
    AreaResult LayOutArea(double left, double right, double top, double bottom, bool freshStart, bool firstContent,
                          bool emergencyBreak, bool allowOverflow, double allowance);
    double Height() const { return m_rect.Y1 - m_rect.Y0; }

    __MP_BOX m_rect;
    StreamLayoutItem m_current;
    std::vector<StreamLayoutItem> m_pending;
    std::deque<ComplexEmbeddedBlock> m_blockCopies;
    bool m_floatActive = false;
    __MP_BOX m_floatRect;
    int m_floatSide = 0;
    double m_textBottom = 0;
    double m_textSpacing = 0;
    double m_objectBottom = 0;
    double m_objectSpacing = 0;
    // Every processor carries its environment; no rule of this one consults
    // its sets yet.
    [[maybe_unused]] CMercEnviroment m_environment;
    std::unique_ptr<CHTMLBlockLayoutEnumerator> m_enumerator;
    bool m_measureOnly = false;
    bool m_freshStart = true;
    long m_pulled = 0;
    Gathered m_gathered = Gathered::End;
    double m_largestFontSize = 0;
    // MeasureHTML's extents while it lays out.
    bool m_measuringWidth = false;
    double m_smallestStart = 0;
    double m_largestEnd = 0;
};
