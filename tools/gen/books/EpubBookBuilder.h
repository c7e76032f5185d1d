// EPUB books for the sample, tests and fuzz seeds: an OCF ZIP container with its
// "mimetype" first (stored), META-INF/container.xml and any other members.
// SmallBook() is a complete little book whose members tests replace to make
// their variants.
#pragma once

#include <map>
#include <string>
#include <vector>

class CEpubBookBuilder {
public:
    // A book of three chapters under OEBPS/: content.opf with metadata
    // (title, author, language, identifier, publisher, date, a cover meta),
    // a manifest with an NCX, a cover image and a style sheet, a spine, a
    // guide, and toc.ncx with a nested navPoint.
    static CEpubBookBuilder SmallBook();

    // Adds or replaces a member.
    CEpubBookBuilder& Set(const std::string& path, const std::string& content, bool deflated = true);
    CEpubBookBuilder& Remove(const std::string& path);
    // A container.xml naming these rootfiles in order.
    CEpubBookBuilder& Container(const std::vector<std::string>& rootfiles);

    // The archive: "mimetype" first, then the members in path order.
    std::vector<unsigned char> Finish() const;
    // Writes the archive to a file: false when it cannot.
    [[nodiscard]] bool WriteTo(const std::string& path) const;

    static const char* const kOpfPath; // "OEBPS/content.opf"
    static const char* const kNcxPath; // "OEBPS/toc.ncx"
    static std::string SmallOpf();
    static std::string SmallNcx();

private:
    struct Member {
        std::string content;
        bool deflated = true;
    };
    std::map<std::string, Member> m_members;
};
