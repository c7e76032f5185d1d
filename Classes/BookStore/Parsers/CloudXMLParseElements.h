// The readers of the Cloud store's answers, one per answer kind, each made
// by a parse operation of CloudXMLParse and reporting to it. A status is a
// "Return" whose "Code" attribute (none reads "0") is judged at the
// element's end: anything but "0" is a failure whose message is the
// element's text. Every record, categories and sites too, is a "Record" of
// leaf fields. Elements the readers do not name are ignored.
#pragma once

#include "Classes/BookStore/Parsers/XMLParseElement.h"
#include "Classes/BookStore/Records/BookInformation.h"
#include "Classes/BookStore/Records/ClassInformation.h"
#include "Classes/BookStore/Records/ShopInformation.h"
#include "Classes/BookStore/Records/SiteInformation.h"

#include <memory>
#include <string>

class CloudXMLParse;

// The "Return" handling every Cloud reader shares.
class CloudXMLParseElement : public XMLParseElement {
public:
    bool error() const { return m_error; }
    const std::string& returncode() const { return m_returncode; }

protected:
    explicit CloudXMLParseElement(CloudXMLParse& delegate) : m_delegate(delegate) {}

    // A failing "Return" ended, with its text.
    virtual void returnFailed(const StoreText& /*message*/) {}
    virtual void startElement(const std::string& /*elementName*/, const pf::XmlAttributes& /*attributes*/) {}
    virtual void endElement(const std::string& /*elementName*/) {}
    void parserDidEndDocument() override;

    CloudXMLParse& m_delegate;
    std::string m_returncode;
    bool m_error = false;

private:
    void didStartElement(const std::string& elementName, const std::string&, const std::string&,
                         const pf::XmlAttributes& attributes) final;
    void didEndElement(const std::string& elementName, const std::string&, const std::string&) final;
};

class CloudXMLParseElementLogin final : public CloudXMLParseElement {
public:
    CloudXMLParseElementLogin(const XMLAnswer& answer, CloudXMLParse& delegate);

private:
    void returnFailed(const StoreText& message) override;
    void endElement(const std::string& elementName) override;
    void parseErrorOccurred(int code) override;
    void parserDidEndDocument() override {}
};

// The readers of book records: a list, a search and a book's detail.
class CloudXMLParseElementBookRecords : public CloudXMLParseElement {
protected:
    enum class EKind { kBookList, kSearchBook, kBookInformation };
    CloudXMLParseElementBookRecords(const XMLAnswer& answer, CloudXMLParse& delegate, EKind kind);

private:
    void returnFailed(const StoreText& message) override;
    void startElement(const std::string& elementName, const pf::XmlAttributes& attributes) override;
    void endElement(const std::string& elementName) override;
    void parseErrorOccurred(int code) override;

    EKind m_kind;
    std::shared_ptr<CloudBookInformation> m_bookinfo;
};

class CloudXMLParseElementBookList final : public CloudXMLParseElementBookRecords {
public:
    CloudXMLParseElementBookList(const XMLAnswer& answer, CloudXMLParse& delegate)
        : CloudXMLParseElementBookRecords(answer, delegate, EKind::kBookList)
    {
    }
};

class CloudXMLParseElementSearchBook final : public CloudXMLParseElementBookRecords {
public:
    CloudXMLParseElementSearchBook(const XMLAnswer& answer, CloudXMLParse& delegate)
        : CloudXMLParseElementBookRecords(answer, delegate, EKind::kSearchBook)
    {
    }
};

class CloudXMLParseElementBookInformation final : public CloudXMLParseElementBookRecords {
public:
    CloudXMLParseElementBookInformation(const XMLAnswer& answer, CloudXMLParse& delegate)
        : CloudXMLParseElementBookRecords(answer, delegate, EKind::kBookInformation)
    {
    }
};

class CloudXMLParseElementBookClasses final : public CloudXMLParseElement {
public:
    CloudXMLParseElementBookClasses(const XMLAnswer& answer, CloudXMLParse& delegate);

private:
    void returnFailed(const StoreText& message) override;
    void startElement(const std::string& elementName, const pf::XmlAttributes& attributes) override;
    void endElement(const std::string& elementName) override;
    void parseErrorOccurred(int code) override;

    std::shared_ptr<ClassInformation> m_classinfo;
};

class CloudXMLParseElementOrderBook final : public CloudXMLParseElement {
public:
    CloudXMLParseElementOrderBook(const XMLAnswer& answer, CloudXMLParse& delegate);

private:
    void returnFailed(const StoreText& message) override;
    void endElement(const std::string& elementName) override;
    void parseErrorOccurred(int code) override;
};

// A download answer: on success the book file's address ("DownloadUrl",
// absolute or relative to the site) and its format ("FileType", else the
// address's extension), reported before the end.
class CloudXMLParseElementDownloadBook final : public CloudXMLParseElement {
public:
    CloudXMLParseElementDownloadBook(const XMLAnswer& answer, CloudXMLParse& delegate);

    // The site's base of a request address: up to and including the "/"
    // before "bookstore/api.do" (the address up to its last "/" without it).
    static std::string siteBase(std::string_view requestUrl);
    // "PDF", "EPUB", "VELM" or "TXT" from a type text, else from the
    // address's extension; empty for neither.
    static std::string bookType(std::string_view fileType, std::string_view url);

private:
    void returnFailed(const StoreText& message) override;
    void endElement(const std::string& elementName) override;
    void parseErrorOccurred(int code) override;
    void parserDidEndDocument() override;

    std::string m_site;
    std::string m_downloadUrl;
    std::string m_fileType;
};

class CloudXMLParseElementSiteList final : public CloudXMLParseElement {
public:
    CloudXMLParseElementSiteList(const XMLAnswer& answer, CloudXMLParse& delegate);

private:
    void returnFailed(const StoreText& message) override;
    void startElement(const std::string& elementName, const pf::XmlAttributes& attributes) override;
    void endElement(const std::string& elementName) override;
    void parseErrorOccurred(int code) override;

    std::shared_ptr<SiteInformation> m_siteinfo;
};

// A Cloud store's description for the shop list: the record starts at
// "ShopId" and is reported at the end of the "Language" of the current
// localisation; a logo address starting with "/" is the site's.
class CloudXMLParseElementShopEntry final : public CloudXMLParseElement {
public:
    CloudXMLParseElementShopEntry(const XMLAnswer& answer, CloudXMLParse& delegate, const StoreText& url);

private:
    void returnFailed(const StoreText& message) override;
    void startElement(const std::string& elementName, const pf::XmlAttributes& attributes) override;
    void endElement(const std::string& elementName) override;
    void parseErrorOccurred(int code) override;

    std::shared_ptr<ShopInformation> m_shopinfo;
    std::string m_currentLocalization;
    StoreText m_url;
    bool m_extract = false;
};
