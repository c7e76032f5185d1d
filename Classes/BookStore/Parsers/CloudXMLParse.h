// The parser of the Cloud store's answers: one parse operation per answer
// kind, each reading the answer with its reader and reporting to the
// delegate. Every callback goes to the delegate when it answers it; the
// failures of categories, orders and downloads are always alerted besides,
// those of book lists, searches and site lists only for a delegate without
// the callback, those of sign-ins and shop entries never.
#pragma once

#include "Classes/BookStore/Parsers/CloudXMLParseDelegate.h"
#include "Classes/BookStore/Parsers/XMLParse.h"

class CloudXMLParse final : public XMLParse {
public:
    // Not owned; set before each parse.
    CloudXMLParseDelegate* delegate() const { return m_delegate; }
    void setDelegate(CloudXMLParseDelegate* delegate) { m_delegate = delegate; }

    void parseLogin(const XMLAnswer& answer) override;
    void parseBookList(const XMLAnswer& answer) override;
    void parseBookClasses(const XMLAnswer& answer) override;
    void parseSearchBook(const XMLAnswer& answer) override;
    void parseBookInformation(const XMLAnswer& answer) override;
    // url: the store's base address, the shop's "url".
    void parseShopEntry(const XMLAnswer& answer, const StoreText& url);
    void parseOrderBook(const XMLAnswer& answer);
    // The answer's address is the request's: a relative book address is the
    // site's.
    void parseDownloadBook(const XMLAnswer& answer);
    void parseSiteList(const XMLAnswer& answer);

    // The readers' events, forwarded by the policy above.
    void didParseCloudBookList(XMLParseElement& reader, const std::shared_ptr<CloudBookInformation>& book);
    void didParseBookInformation(XMLParseElement& reader, const std::shared_ptr<CloudBookInformation>& book);
    void parseBookListFailed(XMLParseElement& reader, const StoreText& message);
    void totalCount(XMLParseElement& reader, const StoreNumber& total);
    void parseXmlEnd(XMLParseElement& reader, bool error);
    void didLogin(XMLParseElement& reader, const StoreText& token);
    void longinFailed(XMLParseElement& reader, const StoreText& message);
    void didParseShopEntry(XMLParseElement& reader, const std::shared_ptr<ShopInformation>& shop);
    void parseShopEntryFailed(XMLParseElement& reader, const StoreText& message);
    void didParseClasses(XMLParseElement& reader, const std::shared_ptr<ClassInformation>& category);
    void parseClassesFailed(XMLParseElement& reader, const StoreText& message);
    void didParseSearchBook(XMLParseElement& reader, const std::shared_ptr<CloudBookInformation>& book);
    void parseSearchBookFailed(XMLParseElement& reader, const StoreText& message);
    void didParseOrderBook(XMLParseElement& reader, const StoreText& payUrl);
    void parseOrderBookFailed(XMLParseElement& reader, const StoreText& message);
    void parseDownloadBookFailed(XMLParseElement& reader, const StoreText& message);
    void didParseDownloadBook(XMLParseElement& reader, const StoreText& url, const StoreText& type);
    void didParseSiteList(XMLParseElement& reader, const std::shared_ptr<SiteInformation>& site);
    void parseSiteListFailed(XMLParseElement& reader, const StoreText& message);

private:
    bool answers(CloudXMLParseDelegate::Callback callback) const
    {
        return m_delegate != nullptr && m_delegate->answers(callback);
    }

    CloudXMLParseDelegate* m_delegate = nullptr;
};
