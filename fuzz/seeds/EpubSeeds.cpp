// The seeds of the EPUB targets: style sheets, chapters and packages.
#include "fuzz/seeds/SeedFolder.h"

#include <cstdint>
#include <string>
#include <utility>

#include "Engine/Base/Crypto/Crypto.h"
#include "Engine/EPUB/Keywords.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "fuzz/FuzzInput.h"
#include "tools/gen/books/EpubBookBuilder.h"

// The first byte picks the member: 0 container.xml, 1 encryption.xml, 2 the
// OPF, 3 the NCX.
void CssSeeds(SeedFolder& seeds)
{
    const std::pair<const char*, const char*> sheets[] = {
        {"rules", "p{color:red;margin-left:1px}h1, h2 {font:italic bold 12px/1.5 Georgia, serif}"},
        {"spaces", "  p  {  color  :  red  ;  margin-left  :  1px  ;  }  \t\r\n"},
        {"comments", "/*a*/p/*b*/{/*c*/color/*d*/:/*e*/red/*f*/;}/*/ h1{} */ /* open"},
        {"at-rules",
         "@charset \"utf-8\";\n@import url(a.css);\n@import 'b.css';\n@font-face{font-family:x;src:url(a.ttf)}"
         "@page{margin:1px}@media print{h1{color:red}h2{color:blue}}@supports (x){p{}}@foo bar;"},
        {"recovery", "p{color:red};h1{color:blue}h2{color red;:x;foo:bar;color:#ff00a{x}}}}{color:red}"},
        {"values", "div>p.x#y ~ a:link + span{background:#fff url(bg.png) no-repeat fixed left top;"
                   "border:1px solid rgb(50%,0,255);list-style:square inside url(i.png);border-width:thin thick;"
                   "font-size:x-large;vertical-align:-2px;border-spacing:2px 3px;text-decoration:underline blink}"},
        {"default", EPKDefaultStyleSheet},
    };
    // The sheet is the whole input, with no member byte in front, unlike the package seeds below.
    for (const auto& [label, css] : sheets)
        seeds.Add(label, Text(css));
    std::string utf16 = "\xFF\xFE";
    // Behind the little-endian byte order mark, each ASCII character becomes its own byte and a 0,
    // so p is 0x70 0x00. This widening works for ASCII text alone.
    for (char c : std::string("p{font-family:\"x\", serif}"))
        utf16 += std::string{c, 0};
    // The explicit length is needed because the third byte is 0, where a plain literal would end
    // after two. The four bytes are the units 0xD83D and 0xDE00, a surrogate pair, placed after
    // the last rule.
    utf16 += std::string("\x3D\xD8\x00\xDE", 4);
    seeds.Add("utf16", Text(utf16));
}

// Chapters like those of the chapter tests, each with the sheet it links.
void EpubChapterSeeds(SeedFolder& seeds)
{
    // Separates the chapter from its sheet within one input, so neither part may contain this line
    // itself.
    const std::string marker = "\n@@@sheet@@@\n";
    // Wraps a body in a complete page whose head ends with the link to ../style.css. The frameset,
    // gbk and no-head chapters are written out in full, because they need a different head or
    // none.
    auto page = [](const std::string& head, const std::string& body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>" + head +
               "<link rel=\"stylesheet\" type=\"text/css\" href=\"../style.css\"/></head><body>" + body +
               "</body></html>\n";
    };
    // The chapter is a std::string because page() builds it at run time, while the label and the
    // sheet can stay literals. Among the cases are a class list with a double space, a rowspan of
    // 99999, a path that mixes absolute and relative curves, and a last chapter that leaves its i,
    // body and html elements open.
    const struct {
        const char* label;
        std::string chapter;
        const char* sheet;
    } kChapters[] = {
        {"blocks", page("<title>T</title>", "<p>a</p>\n <p class=\"x  y\" style=\"color:red\" id=\"i\">b <em>c</em> d</p>"
                                            "<pre>  e\n f</pre><div><h1>t</h1><p>g<br clear=\"left\"/>h</p></div>"),
         "p{margin:0} .x{color:blue} div p{text-indent:1em} h1 + p{font-weight:bold}"},
        {"inline", page("<style>span{float:left}</style>",
                        "<p><a href=\"ch2.xhtml#s\">l</a><img src=\"../images/cover.png\"/><object data=\"x\"/>"
                        "<span style=\"display:block\">s</span><b>b</b>&#x1F600;</p>"),
         "a{color:red} @font-face{font-family:F;src:url(f.ttf)} b{font-family:F, serif}"},
        {"lists-tables", page("", "<ul><li>a</li><hr/></ul><ol><li>b</li></ol><table border=\"1\" frame=\"box\">"
                                  "<tr><td colspan=\"3\" rowspan=\"99999\" width=\"50%\" align=\"right\">c</td></tr>"
                                  "</table><ruby>K<rp>(</rp><rt>k</rt><rp>)</rp></ruby>"),
         "td{padding:1px} li{list-style:square}"},
        {"svg", page("", "<svg width=\"10\" viewBox=\"0 0 10 10\" preserveAspectRatio=\"xMidYMid slice\">"
                         "<rect width=\"1\" height=\"2\" fill=\"red\"/><circle r=\"1\"/><ellipse rx=\"1\" ry=\"2\"/>"
                         "<line x2=\"1\"/><polygon points=\"0,0 1,0 1,1\"/><path d=\"M0 0 C1 1 2 2 3 3 s1 1 2 2 Q1 1 2 2 T3 3 Z\"/>"
                         "<image xlink:href=\"../images/cover.png\" width=\"5\"/></svg>"),
         ""},
        {"frameset", "<html><head/><frameset cols=\"25%,*\"><frame src=\"ch1.xhtml\"/><frame src=\"ch2.xhtml\" "
                     "scrolling=\"no\"/></frameset></html>",
         ""},
        {"gbk", "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\"/></head><body><p>"
                "\xD6\xD0\xCE\xC4</p></body></html>",
         ""},
        {"no-head", "<html><body><p>x</p><p>cut<i>y</p>", "p{color:red}"},
    };
    // The marker is written even when the sheet is empty, so each input has the same two parts.
    for (const auto& c : kChapters)
        seeds.Add(c.label, Text(c.chapter + marker + c.sheet));
}

void EpubPackageSeeds(SeedFolder& seeds)
{
    // Puts the member byte in front of the text; a text filed under another number would be read
    // as the wrong kind of document.
    auto add = [&](const std::string& label, uint8_t member, const std::string& text) {
        seeds.Add(label, FuzzInputWriter().Byte(member).Append(Text(text)).Bytes());
    };
    add("container", 0,
        "<?xml version=\"1.0\"?><container><rootfiles><rootfile full-path=\"OEBPS/content.opf\"/>"
        "<rootfile full-path=\"other.opf\"/></rootfiles></container>");
    // The data element points to its key by #k, and the element with that Id comes later, so the
    // reference can be resolved only once the whole document has been read.
    add("encryption", 1,
        "<encryption xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\" xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\">"
        "<enc:EncryptedData Id=\"d\"><enc:EncryptionMethod Algorithm=\"http://www.idpf.org/2008/embedding\"/>"
        "<ds:KeyInfo><ds:RetrievalMethod URI=\"#k\" Type=\"t\"/></ds:KeyInfo><enc:CipherData>"
        "<enc:CipherReference URI=\"OEBPS/f.otf\"/></enc:CipherData></enc:EncryptedData><enc:EncryptedKey Id=\"k\">"
        "<ds:KeyInfo><ds:KeyName>key</ds:KeyName></ds:KeyInfo><enc:CipherData><enc:CipherValue>AA==</enc:CipherValue>"
        "</enc:CipherData></enc:EncryptedKey></encryption>");
    add("opf", 2, CEpubBookBuilder::SmallOpf());
    // Elements carry a prefix here. The items ch1 and dup name one file, since ./text/ch1.xhtml is
    // the same path as text/ch1.xhtml, and both stand in the spine. The spine's toc names an id
    // that no manifest item has, and one of the two creators has no role.
    add("opf-prefixed", 2,
        "<opf:package xmlns:opf=\"http://www.idpf.org/2007/opf\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
        "<opf:metadata><dc:title>T</dc:title><dc:creator opf:role=\"aut\">A</dc:creator><dc:creator>B</dc:creator>"
        "<opf:meta name=\"cover\" content=\"cover\"/></opf:metadata><opf:manifest>"
        "<opf:item id=\"cover\" href=\"c.png\" media-type=\"image/png\"/>"
        "<opf:item id=\"ch1\" href=\"text/ch1.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<opf:item id=\"dup\" href=\"./text/ch1.xhtml\"/></opf:manifest><opf:spine toc=\"none\">"
        "<opf:itemref idref=\"ch1\"/><opf:itemref idref=\"dup\"/></opf:spine><opf:guide>"
        "<opf:reference type=\"cover\" href=\"text/ch1.xhtml#c\" title=\"C\"/></opf:guide></opf:package>");
    add("opf-gbk", 2,
        "<?xml version=\"1.0\" encoding=\"GBK\"?><package><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
        "<dc:title>\xD6\xD0\xCE\xC4</dc:title></metadata><manifest><item id=\"a\" href=\"text/ch1.xhtml\"/>"
        "</manifest><spine><itemref idref=\"a\"/></spine></package>");
    std::string utf16 = "\xFF\xFE";
    // The same widening as in the UTF-16 style sheet: each ASCII byte is followed by a 0, low byte
    // first.
    for (char c : std::string("<package><manifest><item id=\"a\" href=\"text/ch1.xhtml\"/></manifest><spine>"
                              "<itemref idref=\"a\"/></spine></package>")) {
        utf16 += c;
        utf16 += '\0';
    }
    add("opf-utf16", 2, utf16);
    add("ncx", 3, CEpubBookBuilder::SmallNcx());
    std::string deep = "<ncx:ncx xmlns:ncx=\"http://www.daisy.org/z3986/2005/ncx/\"><ncx:navMap>";
    // Opens 70 navigation points without closing them, so each lies inside the one before. The
    // play order puts decimal digits behind 0x, so point 10 reads 0x10, which is 16 as a
    // hexadecimal number. The label text is split by a b element and has to be gathered from two
    // nodes.
    for (int i = 0; i < 70; ++i)
        deep += "<ncx:navPoint playOrder=\"0x" + std::to_string(i) + "\"><ncx:navLabel><ncx:text>L<b>" +
                std::to_string(i) + "</b></ncx:text></ncx:navLabel><ncx:content src=\"text/ch2.xhtml#a" +
                std::to_string(i) + "\"/>";
    // Closes what the loop above opened; the two counts must stay equal for the document to be
    // well formed.
    for (int i = 0; i < 70; ++i)
        deep += "</ncx:navPoint>";
    add("ncx-deep", 3, deep + "</ncx:navMap></ncx:ncx>");
}
