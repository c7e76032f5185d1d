/*
 * Connects the readers of the store's answers to one delegate. Each parse operation builds a local
 * reader whose constructor does the reading, so the callbacks arrive before the operation returns.
 * The reader reports to the forwarding methods here, and these check through answers() that a
 * delegate is set and takes the callback. Failure methods differ in what follows: an alert in
 * every case, an alert only as a substitute, or nothing more.
 */
#include "Classes/BookStore/Parsers/OrviaXMLParse.h"

#include "Classes/BookStore/Parsers/OrviaXMLParseElements.h"
#include "Classes/BookStore/Parsers/StoreAnswerFields.h"

namespace {

// The titles are shared: book lists and topic book lists use the first, while categories, topics
// and resource libraries use the second.
constexpr std::u16string_view kBookListError = u"STRING_BOOKSTORE_BOOKLISTERROR";
constexpr std::u16string_view kClassError = u"STRING_BOOKSTORE_CLASSERROR";
constexpr std::u16string_view kLoginFailed = u"STRING_BOOKSTORE_LOGINFAILED";
constexpr std::u16string_view kSearchError = u"STRING_BOOKSTORE_SEARCHBOOKERROR";

} // namespace

// The reader lives only for this statement, so a delegate must not keep the reference it receives
// in a callback.
void OrviaXMLParse::parseBookList(const XMLAnswer& answer) { const OrviaXMLParseElementBookList reader(answer, *this); }

void OrviaXMLParse::parseBookClasses(const XMLAnswer& answer)
{
    const OrviaXMLParseElementBookClasses reader(answer, *this);
}

void OrviaXMLParse::parseLogin(const XMLAnswer& answer) { const OrviaXMLParseElementLogin reader(answer, *this); }

void OrviaXMLParse::parseBookInformation(const XMLAnswer& answer)
{
    const OrviaXMLParseElementBookInformation reader(answer, *this);
}

void OrviaXMLParse::parseSearchBook(const XMLAnswer& answer)
{
    const OrviaXMLParseElementSearchBook reader(answer, *this);
}

void OrviaXMLParse::parseTopicList(const XMLAnswer& answer)
{
    const OrviaXMLParseElementTopicList reader(answer, *this);
}

void OrviaXMLParse::parseTopicBookList(const XMLAnswer& answer)
{
    const OrviaXMLParseElementTopicBookList reader(answer, *this);
}

void OrviaXMLParse::parseSrcLibList(const XMLAnswer& answer)
{
    const OrviaXMLParseElementSrcLibList reader(answer, *this);
}

// The address is passed along because the reader puts it into the shop's record itself; it is not
// taken from the answer.
void OrviaXMLParse::parseShopEntry(const XMLAnswer& answer, const StoreText& url)
{
    const OrviaXMLParseElementShopEntry reader(answer, *this, url);
}

// The record is passed as a shared pointer, so a delegate can keep it after the reader is gone.
void OrviaXMLParse::didParseOrviaBookList(XMLParseElement& reader, const std::shared_ptr<OrviaBookInformation>& book)
{
    if (answers(OrviaXMLParseDelegate::kDidParseOrviaBookList))
        m_delegate->didParseOrviaBookList(reader, book);
}

// Reached from more than book lists: a search refused by the store, a failed book detail and a
// malformed category list also end here, and without the callback they are alerted under the book
// list title.
void OrviaXMLParse::parseBookListFailed(XMLParseElement& reader, const StoreText& message)
{
    if (answers(OrviaXMLParseDelegate::kParseBookListFailed))
        m_delegate->parseBookListFailed(reader, message);
    else
        AlertStoreFailure(kBookListError, message);
}

// The total may hold no number, so a delegate has to test it before use.
void OrviaXMLParse::totalCount(XMLParseElement& reader, const StoreNumber& total)
{
    if (answers(OrviaXMLParseDelegate::kTotalCount))
        m_delegate->totalCount(reader, total);
}

// Has no alert of its own when error is true; the failure was reported by its own callback before
// this.
void OrviaXMLParse::parseXmlEnd(XMLParseElement& reader, bool error)
{
    if (answers(OrviaXMLParseDelegate::kParseXmlEnd))
        m_delegate->parseXmlEnd(reader, error);
}

void OrviaXMLParse::didParseClasses(XMLParseElement& reader, const std::shared_ptr<ClassInformation>& category)
{
    if (answers(OrviaXMLParseDelegate::kDidParseClasses))
        m_delegate->didParseClasses(reader, category);
}

// Takes refusals by the store only. A category list that does not parse goes to
// parseBookListFailed instead, so a delegate for categories needs both callbacks to learn of
// either failure.
void OrviaXMLParse::parseClassesFailed(XMLParseElement& reader, const StoreText& message)
{
    if (answers(OrviaXMLParseDelegate::kParseClassesFailed))
        m_delegate->parseClassesFailed(reader, message);
    // Not an else branch: the delegate is told first and the alert follows, so a delegate that
    // shows its own message would show a second one.
    AlertStoreFailure(kClassError, message);
}

void OrviaXMLParse::didLogin(XMLParseElement& reader, const StoreText& token)
{
    if (answers(OrviaXMLParseDelegate::kDidLogin))
        m_delegate->didLogin(reader, token);
}

// Serves both a refused sign-in, with the store's message, and an answer that does not parse, with
// a fixed text from the reader.
void OrviaXMLParse::longinFailed(XMLParseElement& reader, const StoreText& message)
{
    if (answers(OrviaXMLParseDelegate::kLonginFailed))
        m_delegate->longinFailed(reader, message);
    // Runs whether or not the delegate took the failure, and also with no delegate set.
    AlertStoreFailure(kLoginFailed, message);
}

void OrviaXMLParse::didParseBookInformation(XMLParseElement& reader, const std::shared_ptr<OrviaBookInformation>& book)
{
    if (answers(OrviaXMLParseDelegate::kDidParseBookInformation))
        m_delegate->didParseBookInformation(reader, book);
}

void OrviaXMLParse::didParseSearchBook(XMLParseElement& reader, const std::shared_ptr<OrviaBookInformation>& book)
{
    if (answers(OrviaXMLParseDelegate::kDidParseSearchBook))
        m_delegate->didParseSearchBook(reader, book);
}

// Reached only for a search answer that does not parse; a search the store refuses arrives at
// parseBookListFailed.
void OrviaXMLParse::parseSearchBookFailed(XMLParseElement& reader, const StoreText& message)
{
    if (answers(OrviaXMLParseDelegate::kParseSearchBookFailed))
        m_delegate->parseSearchBookFailed(reader, message);
    else
        AlertStoreFailure(kSearchError, message);
}

void OrviaXMLParse::didParseShopEntry(XMLParseElement& reader, const std::shared_ptr<ShopInformation>& shop)
{
    if (answers(OrviaXMLParseDelegate::kDidParseShopEntry))
        m_delegate->didParseShopEntry(reader, shop);
}

// With no delegate for it the failure is dropped here without a sign to the user, so a caller that
// needs to know must answer this callback.
void OrviaXMLParse::parseShopEntryFailed(XMLParseElement& reader, const StoreText& message)
{
    if (answers(OrviaXMLParseDelegate::kParseShopEntryFailed))
        m_delegate->parseShopEntryFailed(reader, message);
}

// Topics themselves have no success callback: the reader adds them to a shared list, and the
// delegate hears of failures and the end.
void OrviaXMLParse::parseTopicListFailed(XMLParseElement& reader, const StoreText& message)
{
    if (answers(OrviaXMLParseDelegate::kParseTopicListFailed))
        m_delegate->parseTopicListFailed(reader, message);
    else
        AlertStoreFailure(kClassError, message);
}

void OrviaXMLParse::didParseTopicBookList(XMLParseElement& reader, const std::shared_ptr<OrviaBookInformation>& book)
{
    if (answers(OrviaXMLParseDelegate::kDidParseTopicBookList))
        m_delegate->didParseTopicBookList(reader, book);
}

// Unlike searches, topic book lists bring both refusals and malformed answers here.
void OrviaXMLParse::parseTopicBookListFailed(XMLParseElement& reader, const StoreText& message)
{
    if (answers(OrviaXMLParseDelegate::kParseTopicBookListFailed))
        m_delegate->parseTopicBookListFailed(reader, message);
    else
        AlertStoreFailure(kBookListError, message);
}

// Resource libraries follow the path of topics: records go to a shared list, and only failures and
// the end pass through this class.
void OrviaXMLParse::parseSrcLibListFailed(XMLParseElement& reader, const StoreText& message)
{
    if (answers(OrviaXMLParseDelegate::kParseSrcLibListFailed))
        m_delegate->parseSrcLibListFailed(reader, message);
    else
        AlertStoreFailure(kClassError, message);
}
