/*
 * Reads the store's XML answers, one reader per kind of answer, and reports to the CloudXMLParse
 * that made it. The shared base keeps the "Return" element for itself and hands other elements to
 * the startElement and endElement hooks. Record readers create an object at the opening tag, fill
 * it as child elements close and report it at the closing tag; the download reader holds its
 * values until the end of the document. The m_error flag is what the final parseXmlEnd passes on.
 * The parse runs inside the constructor body, so whatever the hooks read must be set in the
 * initialiser list.
 */
#include "Classes/BookStore/Parsers/CloudXMLParseElements.h"

#include "Classes/BookStore/Parsers/CloudXMLParse.h"
#include "Classes/BookStore/Parsers/FeedXMLParseElement.h"
#include "Classes/BookStore/Parsers/StoreAnswerFields.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Net/HttpHeaders.h"

// "Return".

void CloudXMLParseElement::didStartElement(const std::string& elementName, const std::string&, const std::string&,
                                           const pf::XmlAttributes& attributes)
{
    // The code is an attribute, known at the opening tag, but the message is the element's text,
    // complete only at the closing tag. The code therefore waits in m_returncode until then.
    if (elementName == "Return") {
        const auto code = attributes.find("Code");
        // A "Return" without a "Code" counts as success.
        m_returncode = code == attributes.end() ? std::string("0") : code->second;
        return;
    }
    startElement(elementName, attributes);
}

void CloudXMLParseElement::didEndElement(const std::string& elementName, const std::string&, const std::string&)
{
    if (elementName == "Return") {
        // The codes are compared as text, so "0" alone means success; "00" or an empty code would
        // be a failure.
        if (m_returncode != "0")
            returnFailed(contentText());
        return;
    }
    endElement(elementName);
}

// Sends the closing event with the failure flag as it stands, so a reader that finds a failure at
// the end of the document must set m_error before calling this.
void CloudXMLParseElement::parserDidEndDocument() { m_delegate.parseXmlEnd(*this, m_error); }

// Sign-in.

CloudXMLParseElementLogin::CloudXMLParseElementLogin(const XMLAnswer& answer, CloudXMLParse& delegate)
    : CloudXMLParseElement(delegate)
{
    // Started here rather than in the base constructor, because virtual calls made while the base
    // is under construction do not reach this class's overrides.
    initWithXMLData(answer);
}

void CloudXMLParseElementLogin::returnFailed(const StoreText& message) { m_delegate.longinFailed(*this, message); }

void CloudXMLParseElementLogin::endElement(const std::string& elementName)
{
    if (elementName == "token")
        m_delegate.didLogin(*this, contentText());
}

// An unreadable sign-in answer is reported with a text of its own instead of the StoreXmlError()
// the other readers here pass.
void CloudXMLParseElementLogin::parseErrorOccurred(int /*code*/)
{
    m_error = true;
    m_delegate.longinFailed(*this, StoreString(u"STRING_BOOKSTORE_INVALIDORG"));
}

// Book records.

CloudXMLParseElementBookRecords::CloudXMLParseElementBookRecords(const XMLAnswer& answer, CloudXMLParse& delegate,
                                                                 EKind kind)
    : CloudXMLParseElement(delegate), m_kind(kind)
{
    initWithXMLData(answer);
}

void CloudXMLParseElementBookRecords::returnFailed(const StoreText& message)
{
    // A detail that failed says so too, rather than ending as if the book
    // had no record.
    m_error = true;
    // Only searches have a failure callback of their own; a failed book detail shares the one of
    // book lists.
    if (m_kind == EKind::kSearchBook)
        m_delegate.parseSearchBookFailed(*this, message);
    else
        m_delegate.parseBookListFailed(*this, message);
}

void CloudXMLParseElementBookRecords::startElement(const std::string& elementName, const pf::XmlAttributes&)
{
    // A fresh object for each record, so that one the delegate has kept is not overwritten by the
    // next.
    if (elementName == "Record")
        m_bookinfo = std::make_shared<CloudBookInformation>();
}

void CloudXMLParseElementBookRecords::endElement(const std::string& elementName)
{
    if (elementName == "TotalCount") {
        // Handled before the test for a current record, because the total may stand outside any
        // "Record". A book detail is not a paged list, so its total is ignored.
        if (m_kind != EKind::kBookInformation)
            m_delegate.totalCount(*this, numberFromText(strContent()));
        return;
    }
    // Elements that close before the first "Record" has opened have nothing to fill.
    if (!m_bookinfo)
        return;
    CloudBookInformation& book = *m_bookinfo;
    if (elementName == "Record") {
        // Child elements close before their parent, so the fields inside the record are already
        // set when it is reported.
        if (m_kind == EKind::kBookList)
            m_delegate.didParseCloudBookList(*this, m_bookinfo);
        else if (m_kind == EKind::kSearchBook)
            m_delegate.didParseSearchBook(*this, m_bookinfo);
        else
            m_delegate.didParseBookInformation(*this, m_bookinfo);
    } else if (elementName == "Price") {
        book.price = numberFromText(strContent());
    } else if (m_kind != EKind::kBookInformation && elementName == "HasPurchase") {
        // Only the exact text "1" means purchased; "0", "true" or an empty element gives false. In
        // a book detail this element goes to SetBookField instead.
        book.hasPurchase = strContent() == "1";
    } else if (m_kind != EKind::kBookInformation && elementName == "UserBookId") {
        book.strBookId = contentText();
    } else {
        SetBookField(book, elementName, contentText());
    }
}

void CloudXMLParseElementBookRecords::parseErrorOccurred(int code)
{
    // For a book detail the error is left to the base class, and this reader sends no failure
    // callback of its own.
    if (m_kind == EKind::kBookInformation) {
        XMLParseElement::parseErrorOccurred(code);
        return;
    }
    m_error = true;
    if (m_kind == EKind::kSearchBook)
        m_delegate.parseSearchBookFailed(*this, StoreXmlError());
    else
        m_delegate.parseBookListFailed(*this, StoreXmlError());
}

// Categories.

CloudXMLParseElementBookClasses::CloudXMLParseElementBookClasses(const XMLAnswer& answer, CloudXMLParse& delegate)
    : CloudXMLParseElement(delegate)
{
    initWithXMLData(answer);
}

void CloudXMLParseElementBookClasses::returnFailed(const StoreText& message)
{
    // Set before the report, so that the closing parseXmlEnd also tells of the failure.
    m_error = true;
    m_delegate.parseClassesFailed(*this, message);
}

void CloudXMLParseElementBookClasses::startElement(const std::string& elementName, const pf::XmlAttributes&)
{
    if (elementName == "Record")
        m_classinfo = std::make_shared<ClassInformation>();
}

void CloudXMLParseElementBookClasses::endElement(const std::string& elementName)
{
    // Names and identifiers outside a category, before the first "Record", are skipped; the
    // pointer is null until then.
    if (!m_classinfo)
        return;
    if (elementName == "Identifier")
        m_classinfo->strCode = contentText();
    else if (elementName == "Name")
        m_classinfo->strName = contentText();
    else if (elementName == "DocNumber")
        m_classinfo->strCount = contentText();
    else if (elementName == "Record")
        m_delegate.didParseClasses(*this, m_classinfo);
}

void CloudXMLParseElementBookClasses::parseErrorOccurred(int /*code*/)
{
    m_error = true;
    m_delegate.parseClassesFailed(*this, StoreXmlError());
}

// Orders.

CloudXMLParseElementOrderBook::CloudXMLParseElementOrderBook(const XMLAnswer& answer, CloudXMLParse& delegate)
    : CloudXMLParseElement(delegate)
{
    initWithXMLData(answer);
}

void CloudXMLParseElementOrderBook::returnFailed(const StoreText& message)
{
    m_error = true;
    m_delegate.parseOrderBookFailed(*this, message);
}

// The pay address is reported as soon as its element closes, ahead of parseXmlEnd.
void CloudXMLParseElementOrderBook::endElement(const std::string& elementName)
{
    if (elementName == "PayUrl")
        m_delegate.didParseOrderBook(*this, contentText());
}

void CloudXMLParseElementOrderBook::parseErrorOccurred(int /*code*/)
{
    m_error = true;
    m_delegate.parseOrderBookFailed(*this, StoreXmlError());
}

// Downloads.

CloudXMLParseElementDownloadBook::CloudXMLParseElementDownloadBook(const XMLAnswer& answer, CloudXMLParse& delegate)
    : CloudXMLParseElement(delegate), m_site(siteBase(answer.url))
{
    // m_site is taken from the request's address in the initialiser list, since the end of the
    // document, reached inside this call, needs it to complete a relative book address.
    initWithXMLData(answer);
}

// The base against which a relative book address is completed, with its trailing "/" kept. A
// request to "host/shop/bookstore/api.do?op=1" gives "host/shop/".
std::string CloudXMLParseElementDownloadBook::siteBase(std::string_view requestUrl)
{
    const size_t script = requestUrl.find("bookstore/api.do");
    if (script != std::string_view::npos)
        return std::string(requestUrl.substr(0, script));
    // Without the script name the folder of the request serves. The query is cut first because it
    // may hold slashes: "host/shop/get?p=a/b" gives "host/shop/", not "host/shop/get?p=a/". With
    // no slash at all the base is empty.
    const size_t query = requestUrl.find('?');
    const size_t slash = requestUrl.substr(0, query).rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(requestUrl.substr(0, slash + 1));
}

// The answer's own file type wins when it is one of the four, and the address's extension is tried
// otherwise. The result is the table's spelling, so " epub " becomes "EPUB"; an unlisted type such
// as "MOBI" falls through to the extension.
std::string CloudXMLParseElementDownloadBook::bookType(std::string_view fileType, std::string_view url)
{
    static const char* const kTypes[] = {"PDF", "EPUB", "VELM", "TXT"};
    auto known = [](std::string_view text) -> std::string {
        for (const char* type : kTypes) {
            if (pf::EqualsIgnoringAsciiCase(text, type))
                return type;
        }
        return {};
    };
    if (std::string type = known(pf::TrimHttpSpace(fileType)); !type.empty())
        return type;
    // Query and fragment are cut off so that a dot in them is not taken for the extension:
    // "host/a.PDF?v=1.txt" gives "PDF".
    const std::string_view path = url.substr(0, url.find_first_of("?#"));
    const size_t dot = path.rfind('.');
    // A slash after the last dot means that the dot belongs to the host or a folder, as in
    // "host/v1.2/book", and the file has no extension.
    if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos)
        return {};
    return known(path.substr(dot + 1));
}

void CloudXMLParseElementDownloadBook::returnFailed(const StoreText& message)
{
    m_error = true;
    m_delegate.parseDownloadBookFailed(*this, message);
}

// Both values are only stored here, because "FileType" may come before or after "DownloadUrl" and
// the type is worked out from the two together.
void CloudXMLParseElementDownloadBook::endElement(const std::string& elementName)
{
    if (elementName == "DownloadUrl")
        m_downloadUrl = std::string(pf::TrimHttpSpace(strContent()));
    else if (elementName == "FileType")
        m_fileType = strContent();
}

void CloudXMLParseElementDownloadBook::parseErrorOccurred(int /*code*/)
{
    m_error = true;
    m_delegate.parseDownloadBookFailed(*this, StoreXmlError());
}

void CloudXMLParseElementDownloadBook::parserDidEndDocument()
{
    // After a failure already reported, or with no address in the answer, only the closing
    // parseXmlEnd follows.
    if (!m_error && !m_downloadUrl.empty()) {
        std::string url = m_downloadUrl;
        // An address without "://" is relative. With m_site "host/shop/", "f/a.pdf" is appended to
        // it as it is, while "/f/a.pdf" starts at the site's origin and leaves the "shop" folder
        // out.
        if (url.find("://") == std::string::npos) {
            if (!url.empty() && url[0] == '/')
                url = FeedXMLParseElement::originOf(m_site) + url;
            else
                url = m_site + url;
        }
        // The book comes from the web, never from the device's own files.
        if (FeedXMLParseElement::isWebAddress(url)) {
            m_delegate.didParseDownloadBook(*this, pf::FromUTF8(url), pf::FromUTF8(bookType(m_fileType, url)));
        } else {
            // Must precede the base call below, which passes the flag on.
            m_error = true;
            m_delegate.parseDownloadBookFailed(*this, StoreXmlError());
        }
    }
    // Called last, so that the book or its failure reaches the delegate before the end event.
    CloudXMLParseElement::parserDidEndDocument();
}

// Sites.

CloudXMLParseElementSiteList::CloudXMLParseElementSiteList(const XMLAnswer& answer, CloudXMLParse& delegate)
    : CloudXMLParseElement(delegate)
{
    initWithXMLData(answer);
}

void CloudXMLParseElementSiteList::returnFailed(const StoreText& message)
{
    m_error = true;
    m_delegate.parseSiteListFailed(*this, message);
}

void CloudXMLParseElementSiteList::startElement(const std::string& elementName, const pf::XmlAttributes&)
{
    if (elementName == "Record")
        m_siteinfo = std::make_shared<SiteInformation>();
}

void CloudXMLParseElementSiteList::endElement(const std::string& elementName)
{
    // The pointer is null until the first "Record" opens, so elements ahead of it, such as a
    // "Title" of the whole list, are passed over.
    if (!m_siteinfo)
        return;
    if (elementName == "ID")
        m_siteinfo->siteid = contentText();
    else if (elementName == "Title")
        m_siteinfo->title = contentText();
    else if (elementName == "Type")
        m_siteinfo->type = contentText();
    else if (elementName == "Version")
        m_siteinfo->version = contentText();
    else if (elementName == "WebAPIURI")
        m_siteinfo->url = contentText();
    else if (elementName == "Record")
        m_delegate.didParseSiteList(*this, m_siteinfo);
}

void CloudXMLParseElementSiteList::parseErrorOccurred(int /*code*/)
{
    m_error = true;
    m_delegate.parseSiteListFailed(*this, StoreXmlError());
}

// Shop entry.

CloudXMLParseElementShopEntry::CloudXMLParseElementShopEntry(const XMLAnswer& answer, CloudXMLParse& delegate,
                                                             const StoreText& url)
    : CloudXMLParseElement(delegate), m_currentLocalization(ShopEntryLocalization()), m_url(url)
{
    // The language to look for and the base address are already stored, because the hooks compare
    // and copy them during this call.
    initWithXMLData(answer);
}

void CloudXMLParseElementShopEntry::returnFailed(const StoreText& message)
{
    m_error = true;
    m_delegate.parseShopEntryFailed(*this, message);
}

void CloudXMLParseElementShopEntry::startElement(const std::string& elementName, const pf::XmlAttributes& attributes)
{
    // "ShopId" opens the record, and the "Language" whose "Name" equals the current localization
    // opens extraction. Other languages leave m_extract false, so their texts are skipped; when
    // none matches, no shop is reported.
    if (elementName == "ShopId") {
        m_shopinfo = std::make_shared<ShopInformation>();
    } else if (elementName == "Language") {
        const auto name = attributes.find("Name");
        // Without a record started by "ShopId" there is nothing to fill.
        if (m_shopinfo && name != attributes.end() && name->second == m_currentLocalization) {
            // Set only while a record exists, which is why endElement can use m_shopinfo without a
            // test once m_extract is true.
            m_extract = true;
            m_shopinfo->url = m_url;
            m_shopinfo->type = 1;
        }
    }
}

void CloudXMLParseElementShopEntry::endElement(const std::string& elementName)
{
    // Handled ahead of the m_extract test, since the identifier closes outside the language block.
    if (elementName == "ShopId") {
        if (m_shopinfo)
            m_shopinfo->serverid = contentText();
        return;
    }
    if (!m_extract)
        return;
    if (elementName == "Language") {
        // Closes extraction, so that the elements of the languages that follow do not alter the
        // shop just reported.
        m_extract = false;
        m_delegate.didParseShopEntry(*this, m_shopinfo);
    } else if (elementName == "ImgUrl" && !strContent().empty() && strContent()[0] == '/') {
        // A logo of the site: the base address and the path, one "/" between.
        std::string base = pf::ToUTF8(m_url.value_or(std::u16string()));
        // Drops one trailing slash, since the path brings its own: "host/shop/" and "/img/a.png"
        // give "host/shop/img/a.png". With no base address the path stays alone.
        if (!base.empty() && base.back() == '/')
            base.pop_back();
        SetShopEntryField(*m_shopinfo, elementName, base + strContent());
    } else {
        // Other fields, and a logo address that does not start with "/", are passed on as the
        // answer gives them.
        SetShopEntryField(*m_shopinfo, elementName, strContent());
    }
}

void CloudXMLParseElementShopEntry::parseErrorOccurred(int /*code*/)
{
    m_error = true;
    m_delegate.parseShopEntryFailed(*this, StoreXmlError());
}
