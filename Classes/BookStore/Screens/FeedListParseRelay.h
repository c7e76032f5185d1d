// A feed screen hears its parser through a relay: the screen already
// answers its connection, and the connection's callbacks and the parser's
// are named by bits of their own, so one object cannot answer both. The
// relay turns the OPDS or the Shucang parser's events into the screen's
// feed events and answers exactly the events the screen takes.
#pragma once

#include "Classes/BookStore/Parsers/OPDSXMLParseDelegate.h"
#include "Classes/BookStore/Parsers/ShucangXMLParseDelegate.h"
#include "Classes/BookStore/Records/CustomStoreItemInformation.h"
#include "Classes/BookStore/Records/StoreText.h"

#include <cstdint>
#include <memory>

class FeedListParseTarget {
public:
    enum Event : uint32_t {
        kEntry = 1u << 0,
        kBooks = 1u << 1,
        kNext = 1u << 2,
        kSearch = 1u << 3,
        kPages = 1u << 4,
        kCount = 1u << 5,
        kFailed = 1u << 6,
        kEnd = 1u << 7,
    };
    virtual ~FeedListParseTarget() = default;
    // The events taken, as Event bits.
    virtual uint32_t feedEvents() const = 0;
    virtual void feedEntry(const std::shared_ptr<CustomStoreItemInformation>& /*item*/) {}
    virtual void feedIsBookList() {}
    virtual void feedNextRequest(const StoreText& /*url*/) {}
    virtual void feedSearchRequest(const StoreText& /*url*/) {}
    virtual void feedTotalPages(int64_t /*pages*/) {}
    virtual void feedTotalCount(const StoreNumber& /*count*/) {}
    virtual void feedFailed() {}
    virtual void feedEnd() {}
};

class OPDSFeedParseRelay final : public OPDSXMLParseDelegate {
public:
    explicit OPDSFeedParseRelay(FeedListParseTarget& target) : m_target(target) {}
    uint32_t answeredCallbacks() const override;
    void didParseBookList(XMLParseElement&, const std::shared_ptr<CustomStoreItemInformation>& item) override
    {
        m_target.feedEntry(item);
    }
    void isBookList(XMLParseElement&) override { m_target.feedIsBookList(); }
    void didParseSearchRequest(XMLParseElement&, const StoreText& url) override { m_target.feedSearchRequest(url); }
    void didParseNextRequest(XMLParseElement&, const StoreText& url) override { m_target.feedNextRequest(url); }
    void totalPages(XMLParseElement&, int64_t pages) override { m_target.feedTotalPages(pages); }
    void parseBookListFailed(XMLParseElement&, const StoreText&) override { m_target.feedFailed(); }
    void parseXmlEnd(XMLParseElement&, bool) override { m_target.feedEnd(); }

private:
    FeedListParseTarget& m_target;
};

class ShucangFeedParseRelay final : public ShucangXMLParseDelegate {
public:
    explicit ShucangFeedParseRelay(FeedListParseTarget& target) : m_target(target) {}
    uint32_t answeredCallbacks() const override;
    void didParseBookList(XMLParseElement&, const std::shared_ptr<CustomStoreItemInformation>& item) override
    {
        m_target.feedEntry(item);
    }
    void isBookList(XMLParseElement&) override { m_target.feedIsBookList(); }
    void didParseSearchRequest(XMLParseElement&, const StoreText& url) override { m_target.feedSearchRequest(url); }
    void didParseNextRequest(XMLParseElement&, const StoreText& url) override { m_target.feedNextRequest(url); }
    void totalCount(XMLParseElement&, const StoreNumber& count) override { m_target.feedTotalCount(count); }
    void parseBookListFailed(XMLParseElement&, const StoreText&) override { m_target.feedFailed(); }
    void parseXmlEnd(XMLParseElement&, bool) override { m_target.feedEnd(); }

private:
    FeedListParseTarget& m_target;
};
