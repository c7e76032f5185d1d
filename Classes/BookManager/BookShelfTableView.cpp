#include "Classes/BookManager/BookShelfTableView.h"

using namespace pf;

namespace {

// Never recognizes anything: it only hears of each touch as it begins.
class CTouchBeganWatch : public CGestureRecognizer {};

} // namespace

BookShelfTableView::BookShelfTableView(const CRect& frame) : CTableView(frame) { SetBackgroundColor(std::nullopt); }

std::shared_ptr<BookShelfTableView> BookShelfTableView::Create(const CRect& frame)
{
    auto table = std::make_shared<BookShelfTableView>(frame);
    table->Init();
    table->Start();
    return table;
}

void BookShelfTableView::Start()
{
    std::weak_ptr<BookShelfTableView> weak = std::static_pointer_cast<BookShelfTableView>(shared_from_this());
    m_reloadToken = CNotificationCenter::Default().Observe(kReloadNotification, nullptr, [weak](const CNotification&) {
        if (auto self = weak.lock()) {
            self->ReloadData();
        }
    });
    // The touch still reaches the books and the scrolling: the watch takes
    // none of it.
    m_touchWatch = std::make_shared<CTouchBeganWatch>();
    m_touchWatch->SetShouldReceiveTouch([weak](CGestureRecognizer&, CPoint) {
        if (auto self = weak.lock()) {
            if (auto delegate = self->m_touchDelegate.lock()) {
                delegate->searchBarResignFirstResponder();
            }
        }
        return false;
    });
    AddGestureRecognizer(m_touchWatch);
}
