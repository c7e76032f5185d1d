// Atom feed pages for the feed screens' tests: entries that lead to
// another feed, a web page or a book file, with OpenSearch totals and next
// links, as the OPDS catalogues and the Shucang site serve them.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct FeedEntry {
    std::string id;
    std::string title;
    // The link that decides the entry and its media type; "" for none.
    std::string href;
    std::string type;
    std::string thumbnail;
    std::string summary;
};

inline FeedEntry NavigationEntry(const std::string& id, const std::string& href)
{
    return {id, "Feed " + id, href, "application/atom+xml", "", "A feed"};
}
inline FeedEntry WebEntry(const std::string& id, const std::string& href)
{
    return {id, "Page " + id, href, "text/html", "", "A page"};
}
inline FeedEntry BookEntry(const std::string& id, const std::string& href, const std::string& thumbnail = "")
{
    return {id, "Book " + id, href, "application/epub+zip", thumbnail, "A book"};
}

struct FeedPage {
    explicit FeedPage(std::vector<FeedEntry> pageEntries = {}, std::string nextLink = {}, int totalResults = -1,
                      int itemsPerPage = 20)
        : entries(std::move(pageEntries)), next(std::move(nextLink)), total(totalResults), perPage(itemsPerPage)
    {
    }

    std::vector<FeedEntry> entries;
    std::string next;
    // OpenSearch totals; none when total is negative.
    int total = -1;
    int perPage = 20;
    std::string search;

    std::string Xml() const
    {
        std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><feed xmlns=\"http://www.w3.org/2005/Atom\" "
                          "xmlns:opensearch=\"http://a9.com/-/spec/opensearch/1.1/\"><id>urn:feed</id><title>F</title>";
        if (total >= 0)
            xml += "<opensearch:totalResults>" + std::to_string(total) +
                   "</opensearch:totalResults>"
                   "<opensearch:itemsPerPage>" +
                   std::to_string(perPage) + "</opensearch:itemsPerPage>";
        if (!next.empty())
            xml += "<link rel=\"next\" type=\"application/atom+xml\" href=\"" + next + "\"/>";
        if (!search.empty())
            xml += "<link rel=\"search\" type=\"application/atom+xml\" href=\"" + search + "\"/>";
        for (const FeedEntry& e : entries) {
            xml += "<entry><id>" + e.id + "</id><title>" + e.title + "</title><author><name>A " + e.id +
                   "</name></author><content type=\"text\">" + e.summary + "</content>";
            if (!e.href.empty())
                xml += "<link href=\"" + e.href + "\" type=\"" + e.type + "\"" +
                       (e.type.find("atom") == std::string::npos && e.type != "text/html"
                            ? " rel=\"http://opds-spec.org/acquisition\""
                            : "") +
                       "/>";
            if (!e.thumbnail.empty())
                xml += "<link rel=\"http://opds-spec.org/image/thumbnail\" type=\"image/png\" href=\"" + e.thumbnail +
                       "\"/>";
            xml += "</entry>";
        }
        return xml + "</feed>";
    }
};
