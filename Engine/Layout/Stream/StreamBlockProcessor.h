// The stream block processor: styled items pulled from a caller's callback,
// laid out one rectangular area at a time. Runs of inline items become
// paragraph groups laid out by an inner complex processor; images and other
// block objects are placed here, on lines of their own or floating at the
// left or right with the following text set beside them.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "Engine/Layout/Complex/ComplexBlockProcessor.h"
#include "Engine/Layout/MercEnviroment.h"
#include "Engine/Layout/Stream/IStreamBlockProcessor.h"
#include "Engine/Layout/Stream/ItemFedProcessor.h"
#include "Engine/Layout/Stream/StreamBlockLayoutEnumerator.h"

class CStreamBlockProcessor : public IStreamBlockProcessor, public CItemFedProcessor, private IPendingItemSource {
public:
    explicit CStreamBlockProcessor(const __MP_BOX* rect);
    ~CStreamBlockProcessor() override;
    CStreamBlockProcessor(const CStreamBlockProcessor&) = delete;
    CStreamBlockProcessor& operator=(const CStreamBlockProcessor&) = delete;

    void SetLayoutRect(const __MP_BOX* rect) override;
    IStreamBlockLayoutEnumerator* GetLayoutEnumerator() override { return m_enumerator.get(); }
    void SetBlankLineMode(int) override {}
    int SetHyphenationLanguage(int code) override { return m_complex.SetHyphenationLanguage(code); }
    void SetPunctuationMode(int mode) override { m_complex.SetPunctuationMode(mode); }
    void SetWritingMode(int mode) override;
    void SetLayoutOptions(unsigned options) override { m_complex.SetLayoutOptions(options); }
    void SetTrimLineStart(int trim) override { m_complex.SetTrimLineStart(trim); }
    int LayoutStream() override;
    int LayoutStreamEx(const bool* freshStart, bool measureOnly) override;

private:
    // A gathering of inline items is open until the callback ends or hands
    // out a block item; its items are pulled as the layout reaches them.
    enum class Gathered { Open, End, BlockItem, TooMany };
    struct RegionResult {
        int result = 0;
        int chars = 0;
        int lines = 0;
    };

    bool PullNext(std::vector<StreamLayoutItem>& items) override;
    void StartGathering();
    // Pulls what is left of an open gathering.
    void Drain();
    double SpacingStart(double spacing) const;
    double SpacingFromObject(double spacing) const;
    int LayOutGroup();
    int LayOutBesideFloat();
    int PlaceBlockObject();
    RegionResult LayOutRegion(const __MP_BOX& region, bool freshStart, bool emergencyBreak, bool firstContent,
                              bool allowOverflow, double allowance);
    void SetBesideCount(int lines);

    __MP_BOX m_work;
    __MP_BOX m_outer;
    StreamLayoutItem m_current;
    std::vector<StreamLayoutItem> m_pending;
    std::deque<ComplexEmbeddedBlock> m_blockCopies;
    bool m_floatActive = false;
    __MP_BOX m_floatRect;
    int m_floatSide = 0;
    int m_floatLine = -1;
    double m_textBottom = 0;
    double m_textSpacing = -1.0;
    double m_objectBottom = 0;
    double m_objectSpacing = -1.0;
    // Every processor carries its environment; no rule of this one consults
    // its sets yet.
    [[maybe_unused]] CMercEnviroment m_environment;
    int m_writingMode = 0;
    std::unique_ptr<CStreamBlockLayoutEnumerator> m_enumerator;
    bool m_measureOnly = false;
    bool m_freshStart = true;
    long m_pulled = 0;
    Gathered m_gathered = Gathered::End;
};
