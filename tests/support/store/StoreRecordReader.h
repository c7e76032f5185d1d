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
#include <string_view>
#include <utility>
#include <vector>

class StoreRecordReader final : public XMLParseElement {
public:
    enum class EErrors { kOwnHandler, kDefaultHandling };

    StoreRecordReader(const XMLAnswer& answer, CloudXMLParseDelegate& delegate, EErrors errors = EErrors::kOwnHandler)
        : m_delegate(delegate), m_errors(errors)
    {
        initWithXMLData(answer);
    }

    bool error() const { return m_error; }

protected:
    void didStartElement(const std::string& name, const std::string&, const std::string&,
                         const pf::XmlAttributes& attributes) override
    {
        if (std::string_view(name) == "Record") {
            m_record = std::make_shared<CloudBookInformation>();
        } else if (std::string_view(name) == "Return") {
            const auto code = attributes.find("Code");
            if (code != attributes.end() && code->second != "0") {
                m_error = true;
                const auto message = attributes.find("Message");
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
        const EField field = FieldOf(name);
        if (field == EField::kTotalCount) {
            if (m_delegate.answers(CloudXMLParseDelegate::kTotalCount))
                m_delegate.totalCount(*this, numberFromText(strContent()));
            return;
        }
        if (!m_record || field == EField::kNone)
            return;
        CloudBookInformation& r = *m_record;
        switch (field) {
        case EField::kRecord:
            if (m_delegate.answers(CloudXMLParseDelegate::kDidParseCloudBookList))
                m_delegate.didParseCloudBookList(*this, m_record);
            break;
        case EField::kTitle:
            r.strTitle = contentText();
            break;
        case EField::kIdentifier:
            r.strIdentifier = contentText();
            break;
        case EField::kISBN:
            r.strISBN = contentText();
            break;
        case EField::kCreator:
            r.strCreator = contentText();
            break;
        case EField::kPublisher:
            r.strPublisher = contentText();
            break;
        case EField::kPublishDate:
            r.strPublishDate = contentText();
            break;
        case EField::kAbstract:
            r.strAbstract = contentText();
            break;
        case EField::kCoverUrl:
            r.strCoverUrl = contentText();
            break;
        case EField::kBookPath:
            r.strBookPath = contentText();
            break;
        case EField::kUserBookId:
            r.strBookId = contentText();
            break;
        case EField::kPrice:
            r.price = numberFromText(strContent());
            break;
        case EField::kHasPurchase:
            r.hasPurchase = strContent() == "1";
            break;
        default:
            break;
        }
    }

    void parseErrorOccurred(int code) override
    {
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
        if (m_delegate.answers(CloudXMLParseDelegate::kParseXmlEnd))
            m_delegate.parseXmlEnd(*this, m_error);
    }

private:
    enum class EField {
        kNone,
        kRecord,
        kTotalCount,
        kTitle,
        kIdentifier,
        kISBN,
        kCreator,
        kPublisher,
        kPublishDate,
        kAbstract,
        kCoverUrl,
        kBookPath,
        kUserBookId,
        kPrice,
        kHasPurchase,
    };

    // Names compared exactly, with case.
    static EField FieldOf(std::string_view name)
    {
        static constexpr std::pair<std::string_view, EField> kNames[] = {
            {"Record", EField::kRecord},       {"TotalCount", EField::kTotalCount},
            {"Title", EField::kTitle},         {"Identifier", EField::kIdentifier},
            {"ISBN", EField::kISBN},           {"Creator", EField::kCreator},
            {"Publisher", EField::kPublisher}, {"PublishDate", EField::kPublishDate},
            {"Abstract", EField::kAbstract},   {"CoverUrl", EField::kCoverUrl},
            {"BookPath", EField::kBookPath},   {"UserBookId", EField::kUserBookId},
            {"Price", EField::kPrice},         {"HasPurchase", EField::kHasPurchase},
        };
        for (const auto& [text, field] : kNames) {
            if (text == name)
                return field;
        }
        return EField::kNone;
    }

    CloudXMLParseDelegate& m_delegate;
    EErrors m_errors;
    std::shared_ptr<CloudBookInformation> m_record;
    bool m_error = false;
};

// What a delegate answering the reader's callbacks was told, in order.
class RecordingStoreDelegate final : public CloudXMLParseDelegate {
public:
    uint32_t answered = kDidParseCloudBookList | kParseBookListFailed | kTotalCount | kParseXmlEnd;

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
