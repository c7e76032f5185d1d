// The parser of the library store's answers: one parse operation per
// answer kind, each reading the answer with its reader and reporting to the
// delegate. Every callback goes to the delegate when it answers it; some
// failures are alerted besides, or instead when the delegate does not take
// them (sign-in and categories always alert; book lists, searches, topics
// and resource libraries only for a delegate without the callback; a shop
// entry's failure never).
#pragma once

#include "Classes/BookStore/Parsers/OrviaXMLParseDelegate.h"
#include "Classes/BookStore/Parsers/XMLParse.h"

class OrviaXMLParse final : public XMLParse {
public:
    // Not owned; set before each parse.
    OrviaXMLParseDelegate* delegate() const { return m_delegate; }
    void setDelegate(OrviaXMLParseDelegate* delegate) { m_delegate = delegate; }

    void parseBookList(const XMLAnswer& answer) override;
    void parseBookClasses(const XMLAnswer& answer) override;
    void parseLogin(const XMLAnswer& answer) override;
    void parseBookInformation(const XMLAnswer& answer) override;
    void parseSearchBook(const XMLAnswer& answer) override;
    void parseTopicList(const XMLAnswer& answer) override;
    void parseTopicBookList(const XMLAnswer& answer) override;
    void parseSrcLibList(const XMLAnswer& answer) override;
    // url: the store's base address, the shop's "url".
    void parseShopEntry(const XMLAnswer& answer, const StoreText& url);

    // The readers' events, forwarded by the policy above.
    void didParseOrviaBookList(XMLParseElement& reader, const std::shared_ptr<OrviaBookInformation>& book);
    void parseBookListFailed(XMLParseElement& reader, const StoreText& message);
    void totalCount(XMLParseElement& reader, const StoreNumber& total);
    void parseXmlEnd(XMLParseElement& reader, bool error);
    void didParseClasses(XMLParseElement& reader, const std::shared_ptr<ClassInformation>& category);
    void parseClassesFailed(XMLParseElement& reader, const StoreText& message);
    void didLogin(XMLParseElement& reader, const StoreText& token);
    void longinFailed(XMLParseElement& reader, const StoreText& message);
    void didParseBookInformation(XMLParseElement& reader, const std::shared_ptr<OrviaBookInformation>& book);
    void didParseSearchBook(XMLParseElement& reader, const std::shared_ptr<OrviaBookInformation>& book);
    void parseSearchBookFailed(XMLParseElement& reader, const StoreText& message);
    void didParseShopEntry(XMLParseElement& reader, const std::shared_ptr<ShopInformation>& shop);
    void parseShopEntryFailed(XMLParseElement& reader, const StoreText& message);
    void parseTopicListFailed(XMLParseElement& reader, const StoreText& message);
    void didParseTopicBookList(XMLParseElement& reader, const std::shared_ptr<OrviaBookInformation>& book);
    void parseTopicBookListFailed(XMLParseElement& reader, const StoreText& message);
    void parseSrcLibListFailed(XMLParseElement& reader, const StoreText& message);

private:
    bool answers(OrviaXMLParseDelegate::Callback callback) const
    {
        return m_delegate != nullptr && m_delegate->answers(callback);
    }

    OrviaXMLParseDelegate* m_delegate = nullptr;
};
