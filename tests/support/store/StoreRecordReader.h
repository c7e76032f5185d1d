// A reader of the store's answer framework for its tests, fuzzer and
// benchmark: "Record" elements of twelve fields read into Cloud book
// records, a "TotalCount", a "Return" failure answer, and the end of the
// document, reported to a Cloud parser delegate the way the store readers
// report. With its own error handler a malformed answer is a failure
// report; without, the framework's default handling (log and alert) runs.
#pragma once

#include "Classes/BookStore/Parsers/CloudXMLParseDelegate.h"
#include "Classes/BookStore/Parsers/XMLParseElement.h"
#include "Platform/Foundation/Text.h"

#include <memory>
#include <string>
#include <vector>

// Builds one record at a time from element events: a start tag opens it, the end tags of its
// fields fill it, and its own end tag hands it to the delegate. Before each report the reader asks
// the delegate whether it answers that callback, and skips the call if not. A failure, from the
// answer itself or from malformed XML under the own handler, sets a flag that is passed on with
// the end of the document. The delegate is held by reference and must outlive the reader.
class StoreRecordReader final : public XMLParseElement {
public:
    enum class EErrors { kOwnHandler, kDefaultHandling };

    StoreRecordReader(const XMLAnswer& answer, CloudXMLParseDelegate& delegate, EErrors errors = EErrors::kOwnHandler)
        : m_delegate(delegate), m_errors(errors)
    {
        // Called last, once the delegate, the error mode and the flag are initialised, so that
        // handlers reached from it find them ready.
        initWithXMLData(answer);
    }

    // True after a failing Return or a parse error under kOwnHandler. Under kDefaultHandling a
    // parse error leaves it false.
    bool error() const { return m_error; }

protected:
    void didStartElement(const std::string& name, const std::string&, const std::string&,
                         const pf::XmlAttributes& attributes) override
    {
        if (name == "Record") {
            // A fresh object for each Record, so one that a delegate kept is not overwritten by
            // the next.
            m_record = std::make_shared<CloudBookInformation>();
        } else if (name == "Return") {
            const auto code = attributes.find("Code");
            // Code is compared as text: a missing attribute or exactly "0" means success, anything
            // else, even "00", is a failure.
            if (code != attributes.end() && code->second != "0") {
                m_error = true;
                const auto message = attributes.find("Message");
                // Stays nil when there is no Message attribute, so the delegate can tell a missing
                // message from an empty one.
                StoreText text;
                if (message != attributes.end())
                    text = pf::FromUTF8(message->second);
                if (m_delegate.answers(CloudXMLParseDelegate::kParseBookListFailed))
                    m_delegate.parseBookListFailed(*this, text);
            }
        }
    }

    void didEndElement(const std::string& name, const std::string&, const std::string&) override
    {
        if (name == "TotalCount") {
            // Handled ahead of the record check, because a total may come before any Record has
            // opened.
            if (m_delegate.answers(CloudXMLParseDelegate::kTotalCount))
                m_delegate.totalCount(*this, numberFromText(strContent()));
            return;
        }
        // Field elements met before the first Record have nowhere to go and are dropped; without
        // this check they would write through a null pointer.
        if (!m_record)
            return;
        if (name == "Record") {
            // Child end tags come before their parent's, so the record already holds all its
            // fields here. A field the answer lacks keeps the default of CloudBookInformation.
            if (m_delegate.answers(CloudXMLParseDelegate::kDidParseCloudBookList))
                m_delegate.didParseCloudBookList(*this, m_record);
        } else if (name == "Title") {
            m_record->strTitle = contentText();
        } else if (name == "Identifier") {
            m_record->strIdentifier = contentText();
        } else if (name == "ISBN") {
            m_record->strISBN = contentText();
        } else if (name == "Creator") {
            m_record->strCreator = contentText();
        } else if (name == "Publisher") {
            m_record->strPublisher = contentText();
        } else if (name == "PublishDate") {
            m_record->strPublishDate = contentText();
        } else if (name == "Abstract") {
            m_record->strAbstract = contentText();
        } else if (name == "CoverUrl") {
            m_record->strCoverUrl = contentText();
        } else if (name == "BookPath") {
            m_record->strBookPath = contentText();
        } else if (name == "UserBookId") {
            m_record->strBookId = contentText();
        } else if (name == "Price") {
            m_record->price = numberFromText(strContent());
        } else if (name == "HasPurchase") {
            // Only the exact text "1" counts as bought; "0", "true" or an empty element give
            // false.
            m_record->hasPurchase = strContent() == "1";
        }
    }

    void parseErrorOccurred(int code) override
    {
        // The base class does all the handling in this mode: neither the flag nor
        // parseBookListFailed is touched here.
        if (m_errors == EErrors::kDefaultHandling) {
            XMLParseElement::parseErrorOccurred(code);
            return;
        }
        m_error = true;
        if (m_delegate.answers(CloudXMLParseDelegate::kParseBookListFailed))
            m_delegate.parseBookListFailed(*this, errorMessage(code));
    }

    void parserDidEndDocument() override
    {
        // A failing Return earlier in a well-formed document still makes this report an error.
        if (m_delegate.answers(CloudXMLParseDelegate::kParseXmlEnd))
            m_delegate.parseXmlEnd(*this, m_error);
    }

private:
    CloudXMLParseDelegate& m_delegate;
    EErrors m_errors;
    std::shared_ptr<CloudBookInformation> m_record;
    bool m_error = false;
};

// What a delegate answering the reader's callbacks was told, in order.
class RecordingStoreDelegate final : public CloudXMLParseDelegate {
public:
    // The four callbacks the reader can make. Drop a bit to test that the matching report is
    // skipped.
    uint32_t answered = kDidParseCloudBookList | kParseBookListFailed | kTotalCount | kParseXmlEnd;

    // Separate vectors keep the order within a kind but not between kinds: a total that came
    // between two records leaves no trace of its place.
    std::vector<std::shared_ptr<CloudBookInformation>> records;
    std::vector<StoreNumber> totals;
    std::vector<StoreText> failures;
    std::vector<bool> ends;

    uint32_t answeredCallbacks() const override { return answered; }
    void didParseCloudBookList(XMLParseElement&, const std::shared_ptr<CloudBookInformation>& record) override
    {
        records.push_back(record);
    }
    void totalCount(XMLParseElement&, const StoreNumber& total) override { totals.push_back(total); }
    void parseBookListFailed(XMLParseElement&, const StoreText& message) override { failures.push_back(message); }
    void parseXmlEnd(XMLParseElement&, bool error) override { ends.push_back(error); }
};
