/*
 * Collects the members of an EPUB archive in a map keyed by path and turns them into ZIP bytes on
 * request. SmallBook fills the map through the same Set and Container calls a caller uses, so a
 * variant comes from replacing or removing members before Finish or WriteTo. The package text, the
 * NCX text and the stored paths name one another and have to be kept in step by hand. Finish
 * leaves the map as it is, so a builder can be changed and finished again.
 */
#include "tools/gen/books/EpubBookBuilder.h"

#include "tools/gen/books/ZipWriter.h"

const char* const CEpubBookBuilder::kOpfPath = "OEBPS/content.opf";
const char* const CEpubBookBuilder::kNcxPath = "OEBPS/toc.ncx";

std::string CEpubBookBuilder::SmallOpf()
{
    // The hrefs are relative to the package's own folder: text/ch1.xhtml here is
    // OEBPS/text/ch1.xhtml in the archive. The spine's toc and the cover meta point at manifest
    // ids, so renaming an id means changing both ends.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<package xmlns="http://www.idpf.org/2007/opf" version="2.0" unique-identifier="uid">
  <metadata xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:opf="http://www.idpf.org/2007/opf">
    <dc:title>A Small Book</dc:title>
    <dc:creator opf:role="aut">Alice Author</dc:creator>
    <dc:language>en</dc:language>
    <dc:identifier id="uid">urn:uuid:0f1e2d3c</dc:identifier>
    <dc:publisher>Orvia Press</dc:publisher>
    <dc:date>2024-01-02</dc:date>
    <meta name="cover" content="cover-img"/>
  </metadata>
  <manifest>
    <item id="ncx" href="toc.ncx" media-type="application/x-dtbncx+xml"/>
    <item id="cover-img" href="images/cover.png" media-type="image/png"/>
    <item id="css" href="style.css" media-type="text/css"/>
    <item id="ch1" href="text/ch1.xhtml" media-type="application/xhtml+xml"/>
    <item id="ch2" href="text/ch2.xhtml" media-type="application/xhtml+xml"/>
    <item id="ch3" href="text/ch3.xhtml" media-type="application/xhtml+xml"/>
  </manifest>
  <spine toc="ncx">
    <itemref idref="ch1"/>
    <itemref idref="ch2"/>
    <itemref idref="ch3"/>
  </spine>
  <guide>
    <reference type="text" title="Start" href="text/ch1.xhtml"/>
  </guide>
</package>
)";
}

std::string CEpubBookBuilder::SmallNcx()
{
    // The uid repeats the identifier in SmallOpf, and playOrder counts through the nested point in
    // reading order, so Part A takes 2 and Chapter Two 3.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<ncx xmlns="http://www.daisy.org/z3986/2005/ncx/" version="2005-1">
  <head><meta name="dtb:uid" content="urn:uuid:0f1e2d3c"/></head>
  <docTitle><text>A Small Book</text></docTitle>
  <navMap>
    <navPoint id="n1" playOrder="1">
      <navLabel><text>Chapter One</text></navLabel>
      <content src="text/ch1.xhtml"/>
      <navPoint id="n1a" playOrder="2">
        <navLabel><text>Part A</text></navLabel>
        <content src="text/ch1.xhtml#part-a"/>
      </navPoint>
    </navPoint>
    <navPoint id="n2" playOrder="3">
      <navLabel><text>Chapter Two</text></navLabel>
      <content src="text/ch2.xhtml"/>
    </navPoint>
    <navPoint id="n3" playOrder="4">
      <navLabel><text>Chapter Three</text></navLabel>
      <content src="text/ch3.xhtml"/>
    </navPoint>
  </navMap>
</ncx>
)";
}

CEpubBookBuilder CEpubBookBuilder::SmallBook()
{
    CEpubBookBuilder book;
    book.Container({kOpfPath});
    book.Set(kOpfPath, SmallOpf());
    book.Set(kNcxPath, SmallNcx());
    book.Set("OEBPS/style.css", "p { margin: 0 }\n");
    // The length is given because the bytes hold zeros, at which a plain C string would end: 8 of
    // PNG signature, 4 of chunk length and 4 of chunk type make 16.
    book.Set("OEBPS/images/cover.png", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), false);
    for (int i = 1; i <= 3; ++i) {
        const std::string n = std::to_string(i);
        book.Set("OEBPS/text/ch" + n + ".xhtml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                 "<head><title>Chapter " +
                     n + "</title></head><body><p>Text of chapter " + n + ".</p></body></html>\n");
    }
    return book;
}

CEpubBookBuilder& CEpubBookBuilder::Set(const std::string& path, const std::string& content, bool deflated)
{
    m_members[path] = Member{content, deflated};
    return *this;
}

CEpubBookBuilder& CEpubBookBuilder::Remove(const std::string& path)
{
    // Erasing a path that is not in the map does nothing.
    m_members.erase(path);
    return *this;
}

CEpubBookBuilder& CEpubBookBuilder::Container(const std::vector<std::string>& rootfiles)
{
    std::string xml = "<?xml version=\"1.0\"?>\n"
                      "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
                      "  <rootfiles>\n";
    // Paths go into the attribute as given, so they must already be fit for XML; an empty list
    // leaves an empty rootfiles element.
    for (const std::string& path : rootfiles)
        xml += "    <rootfile full-path=\"" + path + "\" media-type=\"application/oebps-package+xml\"/>\n";
    xml += "  </rootfiles>\n</container>\n";
    return Set("META-INF/container.xml", xml);
}

std::vector<unsigned char> CEpubBookBuilder::Finish() const
{
    CZipWriter zip;
    // An OCF container has this entry first and uncompressed, so it is written here and not kept
    // in the map, where META-INF would sort before it.
    zip.AddStored("mimetype", "application/epub+zip");
    for (const auto& [path, member] : m_members) {
        if (member.deflated)
            zip.AddDeflated(path, std::vector<unsigned char>(member.content.begin(), member.content.end()));
        else
            zip.AddStored(path, member.content);
    }
    return zip.Finish();
}

bool CEpubBookBuilder::WriteTo(const std::string& path) const { return SaveFileBytes(path, Finish()); }
