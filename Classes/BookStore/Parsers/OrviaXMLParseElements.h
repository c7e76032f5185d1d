// The readers of the library store's answers, one per answer kind, each
// made by a parse operation of OrviaXMLParse and reporting to it. A status
// is a "Return" whose "Code" attribute is "0" (anything else, or none, is a
// failure with the "Message" attribute); books, topics and resource
// libraries are "Record" elements of leaf fields; categories are "CatItem"
// elements of attributes. Elements the readers do not name are ignored
// (the sign-in answer's too).
#pragma once

#include "Classes/BookStore/Parsers/XMLParseElement.h"
#include "Classes/BookStore/Records/BookInformation.h"
#include "Classes/BookStore/Records/ShopInformation.h"

#include <memory>
#include <string>

class OrviaXMLParse;

// The failure of a "Return" start tag, or none when it says success.
std::optional<StoreText> OrviaReturnFailure(const pf::XmlAttributes& attributes);

class OrviaXMLParseElementLogin final : public XMLParseElement {
public:
    OrviaXMLParseElementLogin(const XMLAnswer& answer, OrviaXMLParse& delegate);

private:
    void didStartElement(const std::string& elementName, const std::string&, const std::string&,
                         const pf::XmlAttributes& attributes) override;
    void didEndElement(const std::string& elementName, const std::string&, const std::string&) override;
    void parseErrorOccurred(int code) override;

    OrviaXMLParse& m_delegate;
};

// The readers of book records: a list, a search, a topic's books and a
// book's detail differ in the callbacks they end in.
class OrviaXMLParseElementBookRecords : public XMLParseElement {
public:
    bool error() const { return m_error; }

protected:
    enum class EKind { kBookList, kSearchBook, kTopicBookList, kBookInformation };
    OrviaXMLParseElementBookRecords(const XMLAnswer& answer, OrviaXMLParse& delegate, EKind kind);

private:
    void didStartElement(const std::string& elementName, const std::string&, const std::string&,
                         const pf::XmlAttributes& attributes) override;
    void didEndElement(const std::string& elementName, const std::string&, const std::string&) override;
    void parseErrorOccurred(int code) override;
    void parserDidEndDocument() override;

    OrviaXMLParse& m_delegate;
    EKind m_kind;
    std::shared_ptr<OrviaBookInformation> m_bookinfo;
    bool m_error = false;
};

class OrviaXMLParseElementBookList final : public OrviaXMLParseElementBookRecords {
public:
    OrviaXMLParseElementBookList(const XMLAnswer& answer, OrviaXMLParse& delegate)
        : OrviaXMLParseElementBookRecords(answer, delegate, EKind::kBookList)
    {
    }
};

class OrviaXMLParseElementSearchBook final : public OrviaXMLParseElementBookRecords {
public:
    OrviaXMLParseElementSearchBook(const XMLAnswer& answer, OrviaXMLParse& delegate)
        : OrviaXMLParseElementBookRecords(answer, delegate, EKind::kSearchBook)
    {
    }
};

class OrviaXMLParseElementTopicBookList final : public OrviaXMLParseElementBookRecords {
public:
    OrviaXMLParseElementTopicBookList(const XMLAnswer& answer, OrviaXMLParse& delegate)
        : OrviaXMLParseElementBookRecords(answer, delegate, EKind::kTopicBookList)
    {
    }
};

class OrviaXMLParseElementBookInformation final : public OrviaXMLParseElementBookRecords {
public:
    OrviaXMLParseElementBookInformation(const XMLAnswer& answer, OrviaXMLParse& delegate)
        : OrviaXMLParseElementBookRecords(answer, delegate, EKind::kBookInformation)
    {
    }
};

class OrviaXMLParseElementBookClasses final : public XMLParseElement {
public:
    OrviaXMLParseElementBookClasses(const XMLAnswer& answer, OrviaXMLParse& delegate);
    bool error() const { return m_error; }

private:
    void didStartElement(const std::string& elementName, const std::string&, const std::string&,
                         const pf::XmlAttributes& attributes) override;
    void parseErrorOccurred(int code) override;
    void parserDidEndDocument() override;

    OrviaXMLParse& m_delegate;
    bool m_error = false;
};

// The readers of the two shared lists (topics, resource libraries): their
// records go into the list, which the delegate reads at the end.
class OrviaXMLParseElementSharedList : public XMLParseElement {
public:
    bool error() const { return m_error; }

protected:
    enum class EKind { kTopicList, kSrcLibList };
    OrviaXMLParseElementSharedList(const XMLAnswer& answer, OrviaXMLParse& delegate, EKind kind);

private:
    void didStartElement(const std::string& elementName, const std::string&, const std::string&,
                         const pf::XmlAttributes& attributes) override;
    void didEndElement(const std::string& elementName, const std::string&, const std::string&) override;
    void parseErrorOccurred(int code) override;
    void parserDidEndDocument() override;
    void failed(const StoreText& message);

    OrviaXMLParse& m_delegate;
    EKind m_kind;
    bool m_inRecord = false;
    // The record's three fields, in the order of the list's record.
    StoreText m_fields[3];
    bool m_error = false;
};

class OrviaXMLParseElementTopicList final : public OrviaXMLParseElementSharedList {
public:
    OrviaXMLParseElementTopicList(const XMLAnswer& answer, OrviaXMLParse& delegate)
        : OrviaXMLParseElementSharedList(answer, delegate, EKind::kTopicList)
    {
    }
};

class OrviaXMLParseElementSrcLibList final : public OrviaXMLParseElementSharedList {
public:
    OrviaXMLParseElementSrcLibList(const XMLAnswer& answer, OrviaXMLParse& delegate)
        : OrviaXMLParseElementSharedList(answer, delegate, EKind::kSrcLibList)
    {
    }
};

// A store's description for the shop list: the record starts at "ServerId"
// and is reported at the end of the "Language" of the current localisation.
class OrviaXMLParseElementShopEntry final : public XMLParseElement {
public:
    OrviaXMLParseElementShopEntry(const XMLAnswer& answer, OrviaXMLParse& delegate, const StoreText& url);
    bool error() const { return m_error; }

private:
    void didStartElement(const std::string& elementName, const std::string&, const std::string&,
                         const pf::XmlAttributes& attributes) override;
    void didEndElement(const std::string& elementName, const std::string&, const std::string&) override;
    void parseErrorOccurred(int code) override;
    void parserDidEndDocument() override;

    OrviaXMLParse& m_delegate;
    std::shared_ptr<ShopInformation> m_shopinfo;
    std::string m_currentLocalization;
    StoreText m_url;
    bool m_extract = false;
    bool m_error = false;
};
