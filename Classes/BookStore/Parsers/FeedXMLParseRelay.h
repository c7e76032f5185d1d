// The relay of the two feed parsers (OPDS and Shucang): every event of a
// feed reader goes on to the parser's delegate when the delegate answers
// it; a page that does not parse, for a delegate that does not take the
// failure, is shown to the user in an alert.
#pragma once

#include "Classes/BookStore/Parsers/FeedXMLParseElement.h"

template <typename Delegate>
class FeedXMLParseRelay : public FeedXMLParseEvents {
public:
    // Not owned; set before each parse.
    Delegate* delegate() const { return m_delegate; }
    void setDelegate(Delegate* delegate) { m_delegate = delegate; }

    bool answersIsBookList() const override { return answers(Delegate::kIsBookList); }
    void didParseBookList(XMLParseElement& reader, const std::shared_ptr<CustomStoreItemInformation>& item) override
    {
        if (answers(Delegate::kDidParseBookList))
            m_delegate->didParseBookList(reader, item);
    }
    void isBookList(XMLParseElement& reader) override
    {
        if (answers(Delegate::kIsBookList))
            m_delegate->isBookList(reader);
    }
    void didParseSearchRequest(XMLParseElement& reader, const StoreText& url) override
    {
        if (answers(Delegate::kDidParseSearchRequest))
            m_delegate->didParseSearchRequest(reader, url);
    }
    void didParsePreviousRequest(XMLParseElement& reader, const StoreText& url) override
    {
        if (answers(Delegate::kDidParsePreviousRequest))
            m_delegate->didParsePreviousRequest(reader, url);
    }
    void didParseNextRequest(XMLParseElement& reader, const StoreText& url) override
    {
        if (answers(Delegate::kDidParseNextRequest))
            m_delegate->didParseNextRequest(reader, url);
    }
    void parseBookListFailed(XMLParseElement& reader, const StoreText& message) override
    {
        if (answers(Delegate::kParseBookListFailed))
            m_delegate->parseBookListFailed(reader, message);
        else
            FeedXMLParseElement::alertBookListFailed(message);
    }
    void parseXmlEnd(XMLParseElement& reader, bool error) override
    {
        if (answers(Delegate::kParseXmlEnd))
            m_delegate->parseXmlEnd(reader, error);
    }

protected:
    bool answers(typename Delegate::Callback callback) const
    {
        return m_delegate != nullptr && m_delegate->answers(callback);
    }

    Delegate* m_delegate = nullptr;
};
