/*
 * Turns the library store's XML answers into records and reports them to the parser. Each reader
 * starts the parse in its constructor and then works from events: a start tag opens a record or
 * reveals a failure in the "Return" element, and an end tag stores the collected text or completes
 * the record. Books, categories and shops go out through the parser's callbacks, while topics and
 * resource libraries are added to lists shared by the program. Readers that serve several answers
 * use m_kind to choose element names and callbacks.
 */
#include "Classes/BookStore/Parsers/OrviaXMLParseElements.h"

#include "Classes/BookStore/Parsers/OrviaXMLParse.h"
#include "Classes/BookStore/Parsers/StoreAnswerFields.h"
#include "Classes/BookStore/Records/ClassInformation.h"
#include "Classes/BookStore/Records/OrviaSourceLibrary.h"
#include "Classes/BookStore/Records/OrviaTopicInformation.h"
#include "Platform/Foundation/Text.h"

namespace {

// A missing attribute gives a default StoreText, which differs from an attribute that is present
// but empty.
StoreText AttributeText(const pf::XmlAttributes& attributes, const char* name)
{
    const auto found = attributes.find(name);
    return found == attributes.end() ? StoreText() : StoreText(pf::FromUTF8(found->second));
}

} // namespace

// Gives nullopt for success and the store's message for failure. Code="0" is success; Code="5"
// Message="Busy" gives "Busy"; a "Return" without Code is a failure too. The code is compared as
// text, so "00" also fails. When Message is missing the result still holds a value, a StoreText
// without text, so callers must test the outer optional and not the message.
std::optional<StoreText> OrviaReturnFailure(const pf::XmlAttributes& attributes)
{
    const auto code = attributes.find("Code");
    if (code != attributes.end() && code->second == "0")
        return std::nullopt;
    return AttributeText(attributes, "Message");
}

// Sign-in.

OrviaXMLParseElementLogin::OrviaXMLParseElementLogin(const XMLAnswer& answer, OrviaXMLParse& delegate)
    : m_delegate(delegate)
{
    // Runs after m_delegate is bound, since the events raised in this call already use it.
    initWithXMLData(answer);
}

void OrviaXMLParseElementLogin::didStartElement(const std::string& elementName, const std::string&, const std::string&,
                                                const pf::XmlAttributes& attributes)
{
    if (elementName != "Return")
        return;
    if (const std::optional<StoreText> failure = OrviaReturnFailure(attributes))
        m_delegate.longinFailed(*this, *failure);
}

void OrviaXMLParseElementLogin::didEndElement(const std::string& elementName, const std::string&, const std::string&)
{
    // The token is the element's text, complete only at its end tag, so it cannot be reported at
    // the start.
    if (elementName == "token")
        m_delegate.didLogin(*this, contentText());
}

void OrviaXMLParseElementLogin::parseErrorOccurred(int /*code*/)
{
    // There is no message from the store when the answer does not parse, so a localized text
    // stands in for it.
    m_delegate.longinFailed(*this, StoreString(u"STRING_BOOKSTORE_INVALIDORG"));
}

// Book records.

OrviaXMLParseElementBookRecords::OrviaXMLParseElementBookRecords(const XMLAnswer& answer, OrviaXMLParse& delegate,
                                                                 EKind kind)
    : m_delegate(delegate), m_kind(kind)
{
    // The kind has to be set before this call, because each event handled during it may branch on
    // m_kind.
    initWithXMLData(answer);
}

void OrviaXMLParseElementBookRecords::didStartElement(const std::string& elementName, const std::string&,
                                                      const std::string&, const pf::XmlAttributes& attributes)
{
    if (elementName == "Record") {
        // A new object for each record: the delegate may still hold the previous one, and reusing
        // it would change a book already reported.
        m_bookinfo = std::make_shared<OrviaBookInformation>();
        return;
    }
    if (elementName != "Return")
        return;
    const std::optional<StoreText> failure = OrviaReturnFailure(attributes);
    if (!failure)
        return;
    // A refused search goes to the book list callback, although a malformed one has its own in
    // parseErrorOccurred. Only topic book lists use one callback for both.
    switch (m_kind) {
    case EKind::kBookList:
        m_error = true;
        m_delegate.parseBookListFailed(*this, *failure);
        break;
    case EKind::kSearchBook:
        m_delegate.parseBookListFailed(*this, *failure);
        break;
    case EKind::kTopicBookList:
        m_delegate.parseTopicBookListFailed(*this, *failure);
        break;
    case EKind::kBookInformation:
        // A detail that failed says so, rather than ending as if the book
        // had no record.
        m_error = true;
        m_delegate.parseBookListFailed(*this, *failure);
        break;
    }
}

void OrviaXMLParseElementBookRecords::didEndElement(const std::string& elementName, const std::string&,
                                                    const std::string&)
{
    // Handled before the record check because the total may stand outside any record, and it must
    // not be stored as a book's field. A book detail ignores it.
    if (elementName == "TotalCount") {
        if (m_kind != EKind::kBookInformation)
            m_delegate.totalCount(*this, numberFromText(strContent()));
        return;
    }
    // Text that ends before the first record belongs to no book and is dropped.
    if (!m_bookinfo)
        return;
    // Any other element is offered to SetBookField under its own name; the end of "Record" itself
    // means the book is ready to report.
    if (elementName != "Record") {
        SetBookField(*m_bookinfo, elementName, contentText());
        return;
    }
    switch (m_kind) {
    case EKind::kBookList:
        m_delegate.didParseOrviaBookList(*this, m_bookinfo);
        break;
    case EKind::kSearchBook:
        m_delegate.didParseSearchBook(*this, m_bookinfo);
        break;
    case EKind::kTopicBookList:
        m_delegate.didParseTopicBookList(*this, m_bookinfo);
        break;
    case EKind::kBookInformation:
        m_delegate.didParseBookInformation(*this, m_bookinfo);
        break;
    }
}

void OrviaXMLParseElementBookRecords::parseErrorOccurred(int /*code*/)
{
    m_error = true;
    // The last branch covers both plain book lists and book details, which have no
    // malformed-answer callback of their own.
    if (m_kind == EKind::kSearchBook)
        m_delegate.parseSearchBookFailed(*this, StoreXmlError());
    else if (m_kind == EKind::kTopicBookList)
        m_delegate.parseTopicBookListFailed(*this, StoreXmlError());
    else
        m_delegate.parseBookListFailed(*this, StoreXmlError());
}

void OrviaXMLParseElementBookRecords::parserDidEndDocument() { m_delegate.parseXmlEnd(*this, m_error); }

// Categories.

OrviaXMLParseElementBookClasses::OrviaXMLParseElementBookClasses(const XMLAnswer& answer, OrviaXMLParse& delegate)
    : m_delegate(delegate)
{
    initWithXMLData(answer);
}

void OrviaXMLParseElementBookClasses::didStartElement(const std::string& elementName, const std::string&,
                                                      const std::string&, const pf::XmlAttributes& attributes)
{
    // A category is carried wholly by attributes, so it can be reported at the start tag and this
    // reader needs no state between elements. The count stays text, and a missing attribute leaves
    // its field without a value.
    if (elementName == "CatItem") {
        auto category = std::make_shared<ClassInformation>();
        category->strName = AttributeText(attributes, "Name");
        category->strCode = AttributeText(attributes, "Code");
        category->strCount = AttributeText(attributes, "ResourceNumber");
        m_delegate.didParseClasses(*this, category);
    } else if (elementName == "Return") {
        if (const std::optional<StoreText> failure = OrviaReturnFailure(attributes)) {
            m_error = true;
            m_delegate.parseClassesFailed(*this, *failure);
        }
    }
}

void OrviaXMLParseElementBookClasses::parseErrorOccurred(int /*code*/)
{
    // Set here so that a later parseXmlEnd would carry the failure, whichever callback took the
    // message.
    m_error = true;
    m_delegate.parseBookListFailed(*this, StoreXmlError());
}

void OrviaXMLParseElementBookClasses::parserDidEndDocument() { m_delegate.parseXmlEnd(*this, m_error); }

// Topics and resource libraries.

OrviaXMLParseElementSharedList::OrviaXMLParseElementSharedList(const XMLAnswer& answer, OrviaXMLParse& delegate,
                                                               EKind kind)
    : m_delegate(delegate), m_kind(kind)
{
    // Both kinds share the record handling; m_kind must be settled before this call because the
    // events depend on it.
    initWithXMLData(answer);
}

// The single way out for failures, used for refusals and malformed answers alike, so that the
// error flag and the callback cannot get out of step.
void OrviaXMLParseElementSharedList::failed(const StoreText& message)
{
    m_error = true;
    if (m_kind == EKind::kTopicList)
        m_delegate.parseTopicListFailed(*this, message);
    else
        m_delegate.parseSrcLibListFailed(*this, message);
}

void OrviaXMLParseElementSharedList::didStartElement(const std::string& elementName, const std::string&,
                                                     const std::string&, const pf::XmlAttributes& attributes)
{
    if (elementName == "Record") {
        m_inRecord = true;
        // Cleared for each record, otherwise one without "Notes" would take over the notes of the
        // record before it.
        for (StoreText& field : m_fields)
            field.reset();
    } else if (elementName == "Return") {
        // A failing answer is told as one, not as an empty list.
        if (const std::optional<StoreText> failure = OrviaReturnFailure(attributes))
            failed(*failure);
    }
}

void OrviaXMLParseElementSharedList::didEndElement(const std::string& elementName, const std::string&,
                                                   const std::string&)
{
    // Keeps common names such as "Name" from being picked up outside a record.
    if (!m_inRecord)
        return;
    // The position in these tables is the position in m_fields and in the constructor arguments
    // below. For a library, "ResGroupName" is at index 1, so its text lands in m_fields[1] and
    // becomes the second argument. A change of order or length has to be made in both tables, the
    // loop and those calls.
    static const char* const kTopicFields[] = {"Identifier", "Name", "Notes"};
    static const char* const kSrcLibFields[] = {"DigitResGroupID", "ResGroupName", "Notes"};
    const char* const* names = m_kind == EKind::kTopicList ? kTopicFields : kSrcLibFields;
    for (int i = 0; i < 3; ++i) {
        if (elementName == names[i]) {
            m_fields[i] = contentText();
            return;
        }
    }
    if (elementName != "Record")
        return;
    // Closes the record first, so elements between this one and the next are ignored. The finished
    // item goes straight to the shared list, with no callback for it.
    m_inRecord = false;
    if (m_kind == EKind::kTopicList)
        OrviaTopicInformation::addToOrviaTopicList(
            std::make_shared<OrviaTopicInformation>(m_fields[0], m_fields[1], m_fields[2]));
    else
        OrviaSourceLibrary::addToOrviaSrcLibList(
            std::make_shared<OrviaSourceLibrary>(m_fields[0], m_fields[1], m_fields[2]));
}

void OrviaXMLParseElementSharedList::parseErrorOccurred(int /*code*/) { failed(StoreXmlError()); }

void OrviaXMLParseElementSharedList::parserDidEndDocument() { m_delegate.parseXmlEnd(*this, m_error); }

// Shop entry.

OrviaXMLParseElementShopEntry::OrviaXMLParseElementShopEntry(const XMLAnswer& answer, OrviaXMLParse& delegate,
                                                             const StoreText& url)
    : m_delegate(delegate), m_currentLocalization(ShopEntryLocalization()), m_url(url)
{
    // The language to look for is fixed in the initializer list, before any event can compare
    // against it.
    initWithXMLData(answer);
}

void OrviaXMLParseElementShopEntry::didStartElement(const std::string& elementName, const std::string&,
                                                    const std::string&, const pf::XmlAttributes& attributes)
{
    if (elementName == "ServerId") {
        // Starts the record, so "ServerId" must come before the "Language" blocks; a block met
        // earlier is passed over.
        m_shopinfo = std::make_shared<ShopInformation>();
    } else if (elementName == "Language") {
        const auto name = attributes.find("Name");
        // Without a record started by "ServerId" there is nothing to fill.
        if (m_shopinfo && name != attributes.end() && name->second == m_currentLocalization) {
            // Set only with a record in place, which lets didEndElement fill m_shopinfo without
            // checking it. Blocks in other languages leave the flag off, and if none matches no
            // shop is reported.
            m_extract = true;
            m_shopinfo->url = m_url;
            m_shopinfo->type = 0;
        }
    } else if (elementName == "Return") {
        if (const std::optional<StoreText> failure = OrviaReturnFailure(attributes))
            m_delegate.parseShopEntryFailed(*this, *failure);
    }
}

void OrviaXMLParseElementShopEntry::didEndElement(const std::string& elementName, const std::string&,
                                                  const std::string&)
{
    // Stands ahead of the m_extract check because the identifier is read outside the language
    // block, when that flag is still off.
    if (elementName == "ServerId") {
        if (m_shopinfo)
            m_shopinfo->serverid = contentText();
        return;
    }
    if (!m_extract)
        return;
    if (elementName == "Language") {
        // Turned off before reporting, so fields of the following language blocks do not overwrite
        // the chosen ones.
        m_extract = false;
        m_delegate.didParseShopEntry(*this, m_shopinfo);
    } else {
        // Elements inside the matching block are handed over by name, with their text as
        // collected.
        SetShopEntryField(*m_shopinfo, elementName, strContent());
    }
}

void OrviaXMLParseElementShopEntry::parseErrorOccurred(int /*code*/)
{
    m_error = true;
    m_delegate.parseShopEntryFailed(*this, StoreXmlError());
}

void OrviaXMLParseElementShopEntry::parserDidEndDocument() { m_delegate.parseXmlEnd(*this, m_error); }
