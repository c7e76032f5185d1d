/*
 * Plays the network's part for a web view: the test itself finishes, fails or redirects loads, and
 * a delegate logs what it hears. Each request is first put to the delegate, and only a yes leads
 * to a start and then a finish or failure. The second test looks at the drawn result by comparing
 * snapshots.
 */
#include "Platform/System/WebView.h"
#include "Platform/Views/Snapshot.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

// The authorisation sheet's road: a code in the redirect is caught.
class Sheet final : public IWebViewDelegate {
public:
    bool ShouldStartLoad(CWebView&, const CUrlRequest& request, ENavigationType) override
    {
        log.push_back("should " + request.url);
        // False refuses the load. The search covers the whole address, so a token after the # is
        // found too.
        return request.url.find("access_token=") == std::string::npos;
    }
    void DidStartLoad(CWebView&) override { log.push_back("start"); }
    void DidFinishLoad(CWebView&) override { log.push_back("finish"); }
    void DidFailLoad(CWebView&, const CHttpError& error) override { log.push_back("fail " + error.description); }
    std::vector<std::string> log;
};

TEST(WebViewTest, LoadsAreRecordedAndTheScriptDrivesTheDelegate)
{
    auto view = CWebView::Create(MakeRect(0, 0, 300, 200));
    Sheet sheet;
    view->SetDelegate(&sheet);
    CUrlRequest request{"https://auth.example/oauth2/authorize?client_id=k",
                        EUrlCachePolicy::kReloadIgnoringLocalCacheData, 60};
    view->LoadRequest(request);
    EXPECT_TRUE(view->IsLoading());
    view->FinishLoad();
    // The delegate refuses this one, so its "should" entry has no "start" after it.
    view->Navigate({"https://cb.example/#access_token=T", EUrlCachePolicy::kUseProtocolCachePolicy, 60},
                   ENavigationType::kOther);
    // Nothing is loading after the refusal, so this failure goes unreported and "late" is absent
    // from the log.
    view->FailLoad(CHttpError{"NetErrorDomain", 1, "late"});
    view->Navigate({"https://auth.example/page2"}, ENavigationType::kLinkClicked);
    view->FailLoad(CHttpError{"NetErrorDomain", 1, "offline"});
    const std::vector<std::string> expected = {
        "should https://auth.example/oauth2/authorize?client_id=k", "start", "finish",
        "should https://cb.example/#access_token=T", "should https://auth.example/page2", "start", "fail offline"};
    EXPECT_EQ(sheet.log, expected);
    // Refused requests count as well: authorize, the callback address and page2 make three, though
    // only two started.
    ASSERT_EQ(view->Loads().size(), 3u);
    EXPECT_EQ(view->Loads()[0].cachePolicy, EUrlCachePolicy::kReloadIgnoringLocalCacheData);
    EXPECT_EQ(view->Loads()[0].timeout, 60);
    EXPECT_EQ(view->CurrentUrl(), "https://auth.example/page2");
}

TEST(WebViewTest, HtmlIsRecordedAndTheSnapshotShowsTheAddress)
{
    auto view = CWebView::Create(MakeRect(0, 0, 300, 100));
    view->LoadHTMLString("<p>help</p>", "file:///help/");
    ASSERT_EQ(view->HtmlLoads().size(), 1u);
    EXPECT_EQ(view->HtmlLoads()[0], "<p>help</p>");
    // An untouched view of the same size is the baseline. The loop takes its bounds from the other
    // image and uses them on both, so the two frames must match.
    const CImage blank = SnapshotView(*CWebView::Create(MakeRect(0, 0, 300, 100)));
    const CImage shown = SnapshotView(*view);
    ASSERT_TRUE(shown);
    int differing = 0;
    for (int y = 0; y < shown.PixelHeight(); ++y)
        for (int x = 0; x < shown.PixelWidth(); ++x)
            differing += !(shown.PixelAt(x, y) == blank.PixelAt(x, y));
    EXPECT_GT(differing, 20);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
