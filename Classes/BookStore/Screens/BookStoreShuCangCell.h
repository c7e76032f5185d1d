// A row of a feed's entries (the Shucang site's, an OPDS catalogue's in
// entry mode): the entry's thumbnail, title and summary, and the disclosure
// mark. The thumbnail is asked for when the row is filled and shown when it
// arrives; a row filled again for another entry drops the answer of the
// earlier one.
#pragma once

#include "Classes/BookStore/Net/NetConnection.h"
#include "Classes/BookStore/Net/RequestSessionDelegate.h"
#include "Classes/BookStore/Records/CustomStoreItemInformation.h"
#include "Classes/BookStore/Records/StoreText.h"
#include "Platform/Views/TableView.h"

#include <memory>
#include <string>

class BookStoreShuCangCell : public pf::CTableViewCell, public RequestSessionDelegate {
public:
    // The background of a selected row.
    static pf::CColor SelectedColor() { return pf::MakeColor255(214, 197, 188); }

    BookStoreShuCangCell(pf::ETableViewCellStyle style, std::string reuseIdentifier);
    static std::shared_ptr<BookStoreShuCangCell> initWithStyle(pf::ETableViewCellStyle style,
                                                               std::string reuseIdentifier)
    {
        return std::make_shared<BookStoreShuCangCell>(style, std::move(reuseIdentifier));
    }
    ~BookStoreShuCangCell() override;

    // Fills the row: asks for the thumbnail at the URL (none for an absent
    // or empty one), sets the title and the detail line. An entry given as
    // keeper holds the thumbnail once it came, so a row filled again for
    // it shows it without asking again.
    void initView(const StoreText& imageUrl, const StoreText& mainTitle, const StoreText& detailTitle,
                  std::shared_ptr<CustomStoreItemInformation> keeper = nullptr);
    // The thumbnail's URL asked for last; empty when none.
    const std::u16string& thumbnailUrl() const { return m_thumbnailUrl; }
    NetConnection* connection() const { return m_connection.get(); }

    uint32_t answeredCallbacks() const override { return kDownloadDidFinish | kDidFailWithError; }
    void downloadDidFinish(pf::CHttpRequest& request) override;
    void didFailWithError(NetConnection& connection, const pf::CHttpError& error) override;

    const char* ClassName() const override { return "BookStoreShuCangCell"; }

protected:
    void Draw(pf::CGraphicsContext& context, const pf::CRect& rect) override;

private:
    std::unique_ptr<NetConnection> m_connection;
    std::u16string m_thumbnailUrl;
    std::weak_ptr<CustomStoreItemInformation> m_keeper;
};
