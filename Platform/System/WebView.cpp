/*
 * Sends requests, HTML and scripted navigation alike through Begin, which records the load, asks
 * the delegate and marks the view as loading. The load stays open until FinishLoad, FailLoad or
 * StopLoading closes it.
 */
#include "Platform/System/WebView.h"

#include "Platform/Foundation/Text.h"

namespace pf {

CWebView::CWebView(const CRect& frame) : CView(frame), m_label(CLabel::Create(MakeRect(0, 0, frame.size.width, 20)))
{
    SetBackgroundColor(MakeColor(1, 1, 1));
    m_label->SetNumberOfLines(0);
}

void CWebView::LayoutSubviews()
{
    if (!m_label->Superview())
        AddSubview(m_label);
    m_label->SetFrame(MakeRect(4, 4, Bounds().size.width - 8, Bounds().size.height - 8));
}

void CWebView::Begin(const CUrlRequest& request, ENavigationType type)
{
    // Recorded before the delegate is asked, so a refused load still appears in Loads() while the
    // address and loading flag keep their old values.
    m_loads.push_back(request);
    if (m_delegate && !m_delegate->ShouldStartLoad(*this, request, type))
        return;
    m_currentUrl = request.url;
    m_label->SetText(FromUTF8(request.url));
    SetNeedsLayout();
    // Set before DidStartLoad, so a delegate that finishes the load inside that callback passes
    // the check in FinishLoad.
    m_loading = true;
    if (m_delegate)
        m_delegate->DidStartLoad(*this);
}

void CWebView::LoadRequest(const CUrlRequest& request) { Begin(request, ENavigationType::kOther); }

void CWebView::LoadHTMLString(const std::string& html, const std::string& baseUrl)
{
    m_html.push_back(html);
    CUrlRequest request;
    request.url = baseUrl.empty() ? "about:blank" : baseUrl;
    Begin(request, ENavigationType::kOther);
}

// The delegate is not told, and a later FinishLoad or FailLoad is ignored.
void CWebView::StopLoading() { m_loading = false; }

void CWebView::Navigate(const CUrlRequest& request, ENavigationType type) { Begin(request, type); }

void CWebView::FinishLoad()
{
    if (!m_loading)
        return;
    m_loading = false;
    if (m_delegate)
        m_delegate->DidFinishLoad(*this);
}

void CWebView::FailLoad(const CHttpError& error)
{
    if (!m_loading)
        return;
    m_loading = false;
    if (m_delegate)
        m_delegate->DidFailLoad(*this, error);
}

} // namespace pf
