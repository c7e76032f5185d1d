/*
 * Runs one reader per answer and passes the reader's events on to the delegate. Each parse
 * operation builds a local reader whose constructor does the whole parse, so the events come back
 * into the forwarding methods here before the operation returns. The forwarding methods test the
 * delegate's answered set first, and a null delegate counts as answering nothing. Some failure
 * methods also raise an alert; whether that call sits under an else decides if the delegate's
 * callback replaces the alert or goes with it.
 */
#include "Classes/BookStore/Parsers/CloudXMLParse.h"

#include "Classes/BookStore/Parsers/CloudXMLParseElements.h"
#include "Classes/BookStore/Parsers/StoreAnswerFields.h"

// The reader is not used by name after its construction, yet removing the local would remove the
// parse. It is destroyed when the operation returns, so a delegate must not keep the reader
// reference its callbacks receive.
void CloudXMLParse::parseLogin(const XMLAnswer& answer) { const CloudXMLParseElementLogin reader(answer, *this); }

void CloudXMLParse::parseBookList(const XMLAnswer& answer) { const CloudXMLParseElementBookList reader(answer, *this); }

void CloudXMLParse::parseBookClasses(const XMLAnswer& answer)
{
    const CloudXMLParseElementBookClasses reader(answer, *this);
}

void CloudXMLParse::parseSearchBook(const XMLAnswer& answer)
{
    const CloudXMLParseElementSearchBook reader(answer, *this);
}

void CloudXMLParse::parseBookInformation(const XMLAnswer& answer)
{
    const CloudXMLParseElementBookInformation reader(answer, *this);
}

void CloudXMLParse::parseOrderBook(const XMLAnswer& answer)
{
    const CloudXMLParseElementOrderBook reader(answer, *this);
}

void CloudXMLParse::parseDownloadBook(const XMLAnswer& answer)
{
    const CloudXMLParseElementDownloadBook reader(answer, *this);
}

void CloudXMLParse::parseSiteList(const XMLAnswer& answer) { const CloudXMLParseElementSiteList reader(answer, *this); }

// The reader copies this address into the shop it reports and puts it in front of a logo path that
// starts with "/".
void CloudXMLParse::parseShopEntry(const XMLAnswer& answer, const StoreText& url)
{
    const CloudXMLParseElementShopEntry reader(answer, *this, url);
}

void CloudXMLParse::didParseCloudBookList(XMLParseElement& reader, const std::shared_ptr<CloudBookInformation>& book)
{
    if (answers(CloudXMLParseDelegate::kDidParseCloudBookList))
        m_delegate->didParseCloudBookList(reader, book);
}

void CloudXMLParse::didParseBookInformation(XMLParseElement& reader, const std::shared_ptr<CloudBookInformation>& book)
{
    if (answers(CloudXMLParseDelegate::kDidParseBookInformation))
        m_delegate->didParseBookInformation(reader, book);
}

// Also receives a non-zero return code of a single book's detail, since the record reader sends
// that kind here too. The else makes the alert a substitute: it appears with a null delegate as
// well, because answers() is then false.
void CloudXMLParse::parseBookListFailed(XMLParseElement& reader, const StoreText& message)
{
    if (answers(CloudXMLParseDelegate::kParseBookListFailed))
        m_delegate->parseBookListFailed(reader, message);
    else
        AlertStoreFailure(u"STRING_BOOKSTORE_BOOKLISTERROR", message);
}

void CloudXMLParse::totalCount(XMLParseElement& reader, const StoreNumber& total)
{
    if (answers(CloudXMLParseDelegate::kTotalCount))
        m_delegate->totalCount(reader, total);
}

void CloudXMLParse::parseXmlEnd(XMLParseElement& reader, bool error)
{
    if (answers(CloudXMLParseDelegate::kParseXmlEnd))
        m_delegate->parseXmlEnd(reader, error);
}

void CloudXMLParse::didLogin(XMLParseElement& reader, const StoreText& token)
{
    if (answers(CloudXMLParseDelegate::kDidLogin))
        m_delegate->didLogin(reader, token);
}

void CloudXMLParse::longinFailed(XMLParseElement& reader, const StoreText& message)
{
    if (answers(CloudXMLParseDelegate::kLonginFailed))
        m_delegate->longinFailed(reader, message);
}

void CloudXMLParse::didParseShopEntry(XMLParseElement& reader, const std::shared_ptr<ShopInformation>& shop)
{
    if (answers(CloudXMLParseDelegate::kDidParseShopEntry))
        m_delegate->didParseShopEntry(reader, shop);
}

void CloudXMLParse::parseShopEntryFailed(XMLParseElement& reader, const StoreText& message)
{
    if (answers(CloudXMLParseDelegate::kParseShopEntryFailed))
        m_delegate->parseShopEntryFailed(reader, message);
}

void CloudXMLParse::didParseClasses(XMLParseElement& reader, const std::shared_ptr<ClassInformation>& category)
{
    if (answers(CloudXMLParseDelegate::kDidParseClasses))
        m_delegate->didParseClasses(reader, category);
}

void CloudXMLParse::parseClassesFailed(XMLParseElement& reader, const StoreText& message)
{
    if (answers(CloudXMLParseDelegate::kParseClassesFailed))
        m_delegate->parseClassesFailed(reader, message);
    // With no else, this runs after the delegate's callback as well as without one, so a delegate
    // that alerts by itself would give the user two messages.
    AlertStoreFailure(u"STRING_BOOKSTORE_CLASSERROR", message);
}

void CloudXMLParse::didParseSearchBook(XMLParseElement& reader, const std::shared_ptr<CloudBookInformation>& book)
{
    if (answers(CloudXMLParseDelegate::kDidParseSearchBook))
        m_delegate->didParseSearchBook(reader, book);
}

void CloudXMLParse::parseSearchBookFailed(XMLParseElement& reader, const StoreText& message)
{
    if (answers(CloudXMLParseDelegate::kParseSearchBookFailed))
        m_delegate->parseSearchBookFailed(reader, message);
    else
        AlertStoreFailure(u"STRING_BOOKSTORE_SEARCHBOOKERROR", message);
}

void CloudXMLParse::didParseOrderBook(XMLParseElement& reader, const StoreText& payUrl)
{
    if (answers(CloudXMLParseDelegate::kDidParseOrderBook))
        m_delegate->didParseOrderBook(reader, payUrl);
}

void CloudXMLParse::parseOrderBookFailed(XMLParseElement& reader, const StoreText& message)
{
    if (answers(CloudXMLParseDelegate::kParseOrderBookFailed))
        m_delegate->parseOrderBookFailed(reader, message);
    // Comes after the delegate's callback, so whatever the delegate changes there is already
    // changed when the alert is raised.
    AlertStoreFailure(u"STRING_BOOKSTORE_BUYFAILED", message);
}

void CloudXMLParse::parseDownloadBookFailed(XMLParseElement& reader, const StoreText& message)
{
    if (answers(CloudXMLParseDelegate::kParseDownloadBookFailed))
        m_delegate->parseDownloadBookFailed(reader, message);
    // Reached for a refused download, an unreadable answer and a book address that is not a web
    // one, whether or not the delegate answered.
    AlertStoreFailure(u"STRING_BOOKSTORE_DOWNLOADERROR", message);
}

void CloudXMLParse::didParseSiteList(XMLParseElement& reader, const std::shared_ptr<SiteInformation>& site)
{
    if (answers(CloudXMLParseDelegate::kDidParseSiteList))
        m_delegate->didParseSiteList(reader, site);
}

void CloudXMLParse::parseSiteListFailed(XMLParseElement& reader, const StoreText& message)
{
    if (answers(CloudXMLParseDelegate::kParseSiteListFailed))
        m_delegate->parseSiteListFailed(reader, message);
    else
        AlertStoreFailure(u"STRING_BOOKSTORE_LISTSITEERROR", message);
}

// The reader holds this event back until the end of the document, so it comes at most once per
// answer and just before parseXmlEnd.
void CloudXMLParse::didParseDownloadBook(XMLParseElement& reader, const StoreText& url, const StoreText& type)
{
    if (answers(CloudXMLParseDelegate::kDidParseDownloadBook))
        m_delegate->didParseDownloadBook(reader, url, type);
}
