// The layout runs of the reflow items: what the reflow layout measures.
#include "Engine/VELM/Structure/HtmlItem.h"

int CXEKHtmlItem::FillLayoutRun(CXEKLayoutContext* /*context*/, XEKLayoutRun* /*run*/) { return 0; }

int CXEKHtmlText::FillLayoutRun(CXEKLayoutContext* /*context*/, XEKLayoutRun* /*run*/) { return 0; }

int CXEKHtmlImage::FillLayoutRun(CXEKLayoutContext* /*context*/, XEKLayoutRun* /*run*/) { return 0; }

void XEKFillLayoutRuns(CXEKLayoutContext* context, const XEKHtmlItemList& items, std::vector<XEKLayoutRun>& runs,
                       const XEKLayoutRun** out, int* count)
{
    runs.assign(items.size(), XEKLayoutRun());
    size_t filled = 0;
    for (CXEKHtmlItem* item : items) {
        if (item != nullptr && item->FillLayoutRun(context, &runs[filled]) != 0)
            ++filled;
    }
    runs.resize(filled);
    if (out != nullptr)
        *out = runs.empty() ? nullptr : runs.data();
    if (count != nullptr)
        *count = static_cast<int>(runs.size());
}

XEKIntGroupLayoutBlock* CXEKHtmlIntGroup::PrepareLayout(CXEKLayoutContext* context)
{
    int count = 0;
    XEKFillLayoutRuns(context, children, m_runs, &m_block.pRuns, &count);
    m_block.nCount = count;
    m_block.nLineCount = value;
    m_block.nProgress = 0;
    return &m_block;
}

XEKCharGroupLayoutBlock* CXEKHtmlCharGroup::PrepareLayout(CXEKLayoutContext* context)
{
    int count = 0;
    XEKFillLayoutRuns(context, children, m_runs, &m_block.pRuns, &count);
    m_block.nCount = count;
    m_block.bHeightNeutral = value;
    return &m_block;
}

XEKRubyLayoutBlock* CXEKHtmlRuby::PrepareLayout(CXEKLayoutContext* context)
{
    XEKFillLayoutRuns(context, baseItems, m_baseRuns, &m_block.pBase, &m_block.nBaseCount);
    XEKFillLayoutRuns(context, rubyItems, m_rubyRuns, &m_block.pText, &m_block.nTextCount);
    m_block.nAlignment = align >= 1 && align <= 4 ? align : 0;
    m_block.nPosition = position == 1 ? 1 : 0;
    return &m_block;
}
