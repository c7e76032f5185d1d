/*
 * Turns the platform parser's events into the handlers a reader overrides, keeping the gathered
 * text and the last error code up to date before those handlers run. initWithXMLData passes the
 * reader itself to the parser as its delegate, so all events arrive on this object during that one
 * call.
 */
#include "Classes/BookStore/Parsers/XMLParseElement.h"

#include "Classes/BookStore/Net/NetConnection.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/Views/Alert.h"

#include <charconv>
#include <cstdio>

// Both members are views that own nothing, so the request must stay alive and unchanged while the
// answer is in use.
XMLAnswer::XMLAnswer(const pf::CHttpRequest& request) : data(request.ResponseBody()), url(request.OriginalUrl()) {}

XMLParseElement::XMLParseElement() = default;

XMLParseElement::~XMLParseElement() = default;

StoreText XMLParseElement::contentText() const { return pf::FromUTF8(m_strContent); }

void XMLParseElement::initWithXMLData(const XMLAnswer& answer)
{
    // The answer's address without its query values and its size: the
    // answer itself and the query may hold tokens and passwords.
    const std::string from =
        answer.url.empty() ? std::string("a store") : NetConnection::redactedUrl(std::string(answer.url));
    pf::Log(pf::ELogLevel::kDebug, "Answer of " + from + ": " + std::to_string(answer.data.size()) + " bytes");
    m_strContent.clear();
    pf::CXmlEventParser parser(*this);
    parser.Parse(answer.data);
}

void XMLParseElement::DidStartElement(const std::string& localName, const std::string& namespaceUri,
                                      const std::string& qualifiedName, const pf::XmlAttributes& attributes)
{
    // An element's end does not clear the text, so "<a>x<b>y</b>z</a>" gives "y" at the end of b
    // but "yz" at the end of a.
    m_strContent.clear();
    didStartElement(localName, namespaceUri, qualifiedName, attributes);
}

void XMLParseElement::DidEndElement(const std::string& localName, const std::string& namespaceUri,
                                    const std::string& qualifiedName)
{
    didEndElement(localName, namespaceUri, qualifiedName);
}

void XMLParseElement::FoundCharacters(std::string_view text) { m_strContent.append(text); }

// A CDATA section is text like any other: feeds hold titles and summaries in them.
void XMLParseElement::FoundCDATA(std::string_view text) { m_strContent.append(text); }

void XMLParseElement::ParseErrorOccurred(int code, int /*line*/)
{
    // Stored before the handler runs, so that an override can already read it through
    // parserErrorCode.
    m_errorCode = code;
    parseErrorOccurred(code);
}

void XMLParseElement::DidEndDocument() { parserDidEndDocument(); }

std::u16string XMLParseElement::errorMessage(int code)
{
    // The format's 50 fixed characters, at most 11 for a 32-bit number and the terminator fit in
    // 96 bytes; a longer format would be cut off by snprintf.
    char message[96];
    std::snprintf(message, sizeof message, kErrorCodeFormat, code);
    return pf::FromUTF8(message);
}

void XMLParseElement::parseErrorOccurred(int code)
{
    const std::u16string message = errorMessage(code);
    pf::Log(pf::ELogLevel::kError, "error parsing XML:" + pf::ToUTF8(message));
    pf::CAlertView::Create(kErrorAlertTitle, message, {}, pf::CBundle::Main().LocalizedString(u"BUTTON_OK"), {})
        ->Show();
}

StoreNumber XMLParseElement::numberFromText(std::string_view text)
{
    // No infinity, no NaN, no hexadecimal, no white space around.
    if (text.empty() || !(text[0] == '-' || text[0] == '+' || text[0] == '.' || (text[0] >= '0' && text[0] <= '9')))
        return std::nullopt;
    // from_chars takes a leading minus but no plus, so "+12.5" has to lose its sign to read as
    // 12.5.
    if (text[0] == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both tests are needed: "12 books" converts without error but stops after the 2, while
    // "1e999" is read to its end and fails as out of range. Each gives none.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}
