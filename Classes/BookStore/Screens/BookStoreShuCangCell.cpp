#include "Classes/BookStore/Screens/BookStoreShuCangCell.h"

#include "Classes/BookStore/Screens/BookListBody.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/Label.h"

BookStoreShuCangCell::BookStoreShuCangCell(pf::ETableViewCellStyle style, std::string reuseIdentifier)
    : pf::CTableViewCell(style, std::move(reuseIdentifier))
{
    accessory = pf::ETableViewCellAccessory::kDisclosureIndicator;
}

BookStoreShuCangCell::~BookStoreShuCangCell()
{
    if (m_connection) {
        m_connection->setDelegate(nullptr);
        m_connection->cancel();
    }
}

void BookStoreShuCangCell::initView(const StoreText& imageUrl, const StoreText& mainTitle, const StoreText& detailTitle,
                                    std::shared_ptr<CustomStoreItemInformation> keeper)
{
    if (m_connection) {
        m_connection->setDelegate(nullptr);
        m_connection->cancel();
        m_connection.reset();
    }
    m_thumbnailUrl = imageUrl.value_or(u"");
    m_keeper = keeper;
    ImageView().SetImage(keeper && keeper->imageCover ? *keeper->imageCover : pf::CImage());
    if (keeper && keeper->imageCover)
        m_thumbnailUrl.clear();
    // Asked on the network and shown when it arrives: a list of many rows
    // never waits on its pictures.
    if (!m_thumbnailUrl.empty()) {
        m_connection = std::make_unique<NetConnection>();
        m_connection->setDelegate(this);
        m_connection->setStrHost(m_thumbnailUrl);
        m_connection->setStrRequest(u"");
        m_connection->sendRequestByGET();
    }
    accessory = pf::ETableViewCellAccessory::kDisclosureIndicator;
    TextLabel().SetText(mainTitle.value_or(u""));
    if (pf::CLabel* detail = DetailTextLabel())
        detail->SetText(detailTitle.value_or(u""));
    SetNeedsLayout();
}

void BookStoreShuCangCell::downloadDidFinish(pf::CHttpRequest& request)
{
    // A picture that is no picture, too large or too many pixels shows none.
    const pf::CImage thumbnail = BookListBody::CoverFromAnswer(request.ResponseBody());
    if (thumbnail.IsValid()) {
        if (const auto keeper = m_keeper.lock(); keeper && keeper->strImageUrl == m_thumbnailUrl)
            keeper->imageCover = std::make_shared<pf::CImage>(thumbnail);
        ImageView().SetImage(thumbnail);
        SetNeedsLayout();
    }
}

// The row stays without a picture; the finished connection goes with the
// next fill or the cell.
void BookStoreShuCangCell::didFailWithError(NetConnection&, const pf::CHttpError&) {}

void BookStoreShuCangCell::Draw(pf::CGraphicsContext& context, const pf::CRect& rect)
{
    pf::CTableViewCell::Draw(context, rect);
    if (!IsSelected())
        return;
    context.SetFillColor(SelectedColor());
    context.FillRect(Bounds());
}
