#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/MemoryStream.h"
#include "Engine/VELM/Binding/ElementSkipStream.h"

namespace ORVIA_UNITY_ID {

namespace {

// The kept bytes of the whole input fed in pieces of the given size.
std::string Skipped(const std::string& input, size_t piece)
{
    CXEKElementSkipper skipper("Outlines");
    std::string out;
    std::string held;
    for (size_t at = 0; at < input.size(); at += piece) {
        held += input.substr(at, piece);
        const bool final = at + piece >= input.size();
        const size_t used =
            skipper.Filter(reinterpret_cast<const uint8_t*>(held.data()), held.size(), final, out);
        EXPECT_LE(held.size() - used, 16u) << "a scanner holds only a cut construct";
        held.erase(0, used);
    }
    EXPECT_TRUE(held.empty());
    return out;
}

struct SkipCase {
    const char* name;
    const char* input;
    const char* kept;
};

const SkipCase kSkipCases[] = {
    {"content left out", "<D><P/><Outlines><E T='a'><A/></E></Outlines><F/></D>", "<D><P/><Outlines/><F/></D>"},
    {"attributes and space", "<D><Outlines x='1' >t</Outlines ></D>", "<D><Outlines/></D>"},
    {"quoted > and / in the start tag", "<D><Outlines a='>/' b=\"/>\"><E/></Outlines></D>", "<D><Outlines/></D>"},
    {"already empty", "<D><Outlines/><F/></D>", "<D><Outlines/><F/></D>"},
    {"empty with attributes", "<D><Outlines a='1' /><F/></D>", "<D><Outlines/><F/></D>"},
    {"nested of the same name", "<D><Outlines><Outlines><X/></Outlines><Y/></Outlines><F/></D>",
     "<D><Outlines/><F/></D>"},
    {"nested empty of the same name", "<D><Outlines><Outlines/><Y/></Outlines><F/></D>", "<D><Outlines/><F/></D>"},
    {"two elements", "<D><Outlines><A/></Outlines><G/><Outlines><B/></Outlines></D>",
     "<D><Outlines/><G/><Outlines/></D>"},
    {"a longer name is another element", "<D><OutlinesX><A/></OutlinesX><Outline/></D>",
     "<D><OutlinesX><A/></OutlinesX><Outline/></D>"},
    {"end tag in a comment inside", "<D><Outlines><!-- </Outlines> --><A/></Outlines><F/></D>", "<D><Outlines/><F/></D>"},
    {"end tag in CDATA inside", "<D><Outlines><E><![CDATA[</Outlines>]]></E></Outlines><F/></D>",
     "<D><Outlines/><F/></D>"},
    {"end tag in an instruction inside", "<D><Outlines><?pi </Outlines> ?></Outlines><F/></D>", "<D><Outlines/><F/></D>"},
    {"start tag in a comment outside", "<D><!-- <Outlines> --><F/></D>", "<D><!-- <Outlines> --><F/></D>"},
    {"start tag in CDATA outside", "<D><T><![CDATA[<Outlines>]]></T></D>", "<D><T><![CDATA[<Outlines>]]></T></D>"},
    {"stray end tag outside kept", "<D></Outlines></D>", "<D></Outlines></D>"},
    {"a document type turns it off", "<!DOCTYPE D [<!ENTITY o '<Outlines/>'>]><D><Outlines><A/></Outlines></D>",
     "<!DOCTYPE D [<!ENTITY o '<Outlines/>'>]><D><Outlines><A/></Outlines></D>"},
    {"declaration kept", "<?xml version='1.0'?><D><Outlines>x</Outlines></D>", "<?xml version='1.0'?><D><Outlines/></D>"},
    {"unterminated content dropped", "<D><Outlines><A>", "<D><Outlines/>"},
    {"a lone < at the end", "<D>a<", "<D>a<"},
    {"tags inside that begin as the name does or not",
     "<D><Outlines><OutlineElem><Act/></OutlineElem></Outline><O><Outlines/></O></Outlines><F/></D>",
     "<D><Outlines/><F/></D>"},
};

TEST(ElementSkipperTest, LeavesOutTheContentWhateverThePieces)
{
    for (const SkipCase& c : kSkipCases) {
        SCOPED_TRACE(c.name);
        for (size_t piece : {1u, 2u, 3u, 5u, 7u, 11u, 4096u})
            EXPECT_EQ(Skipped(c.input, piece), c.kept) << "pieces of " << piece;
    }
}

// Long content scanned in blocks: the element's own tags, comments and
// sections fall at every place within a block and across the cut between
// pieces, among many tags that begin as the name does.
TEST(ElementSkipperTest, FindsItsOwnMarkupAtEveryPlaceInLongContent)
{
    const char* inner[] = {
        "<Outlines><A/></Outlines>",      // nested of the same name
        "<!-- </Outlines> -->",           // an end tag in a comment
        "<![CDATA[</Outlines>]]>",        // in a CDATA section
        "<?pi </Outlines>?>",             // in an instruction
        "<Outlines/>",                    // nested, empty
        "</Outlinesx>",                   // not the name's end tag
        "</Outlines/>",                   // nor this
    };
    for (const char* special : inner) {
        for (size_t shift = 0; shift < 40; ++shift) {
            std::string content(shift, ' ');
            for (int n = 0; n < 6; ++n)
                content += "<OutlineElem T='" + std::to_string(n) + "'><Outline/></OutlineElem>";
            content += special;
            for (int n = 0; n < 3; ++n)
                content += "<O><Ou/></O>";
            const std::string input = "<D><P/><Outlines>" + content + "</Outlines><F/></D>";
            SCOPED_TRACE(std::string(special) + " after " + std::to_string(shift));
            for (size_t piece : {1u, 16u, 17u, 33u, 4096u})
                EXPECT_EQ(Skipped(input, piece), "<D><P/><Outlines/><F/></D>") << "pieces of " << piece;
        }
    }
}

TEST(ElementSkipperTest, Utf16PassesUnchanged)
{
    const std::string tag = "<Outlines><A/></Outlines>";
    std::string wide = "\xff\xfe";
    for (char c : tag)
        wide += std::string(1, c) + '\0';
    EXPECT_EQ(Skipped(wide, 3), wide);
}

// An element read later: its start tags stay with their attributes, the
// content of the first one is handed over whole, and the start tags the
// parser meets are counted, whatever the pieces.
struct LaterCase {
    const char* name;
    const char* input;
    const char* kept;
    const char* content;
    int startTags;
};

const LaterCase kLaterCases[] = {
    {"attributes kept, content handed over", "<D><PageSet Count='1' T=\"x\"><P/></PageSet><F/></D>",
     "<D><PageSet Count='1' T=\"x\"/><F/></D>", "<P/>", 1},
    {"already empty", "<D><PageSet Count='0'/><F/></D>", "<D><PageSet Count='0'/><F/></D>", "", 1},
    {"quoted > and /", "<D><PageSet a='/>' b=\">\">x</PageSet></D>", "<D><PageSet a='/>' b=\">\"/></D>", "x", 1},
    {"space before the ends", "<D><PageSet a='1' >q</PageSet ></D>", "<D><PageSet a='1' /></D>", "q", 1},
    {"nested of the same name", "<D><PageSet C='1'><PageSet C='2'><P/></PageSet><Q/></PageSet><F/></D>",
     "<D><PageSet C='1'/><F/></D>", "<PageSet C='2'><P/></PageSet><Q/>", 1},
    {"end tag in a comment inside", "<D><PageSet><!-- </PageSet> -->z</PageSet></D>", "<D><PageSet/></D>",
     "<!-- </PageSet> -->z", 1},
    {"two elements: the first one's content", "<D><PageSet a='1'>x</PageSet><G/><PageSet b='2'>y</PageSet></D>",
     "<D><PageSet a='1'/><G/><PageSet b='2'/></D>", "x", 2},
    {"an empty one before", "<D><PageSet/><PageSet b='2'>y</PageSet></D>", "<D><PageSet/><PageSet b='2'/></D>", "", 2},
    {"in a comment it is no tag", "<D><!-- <PageSet> --><PageSet>y</PageSet></D>",
     "<D><!-- <PageSet> --><PageSet/></D>", "y", 1},
    {"unterminated", "<D><PageSet n='1'><P/>", "<D><PageSet n='1'/>", "<P/>", 1},
};

TEST(ElementSkipperTest, AnElementReadLaterKeepsItsStartTagAndHandsItsContentOver)
{
    for (const LaterCase& c : kLaterCases) {
        SCOPED_TRACE(c.name);
        for (size_t piece : {1u, 2u, 3u, 5u, 7u, 11u, 4096u}) {
            CXEKElementSkipper skipper("PageSet");
            std::string content;
            skipper.KeepStartTags();
            skipper.CaptureContent(&content);
            const std::string input = c.input;
            std::string out;
            std::string held;
            for (size_t at = 0; at < input.size(); at += piece) {
                held += input.substr(at, piece);
                const bool final = at + piece >= input.size();
                held.erase(0, skipper.Filter(reinterpret_cast<const uint8_t*>(held.data()), held.size(), final, out));
            }
            EXPECT_EQ(out, c.kept) << "pieces of " << piece;
            EXPECT_EQ(content, c.content) << "pieces of " << piece;
            EXPECT_EQ(skipper.StartTags(), c.startTags) << "pieces of " << piece;
        }
    }
}

// Through the stream: reads come back whole until the end, since an XML
// reader takes a short read for the end of the part.
TEST(ElementSkipStreamTest, ReadsWholeChunksOfTheKeptBytes)
{
    std::string input = "<D>";
    for (int n = 0; n < 20000; ++n)
        input += "<P n='" + std::to_string(n) + "'/>";
    input += "<Outlines>";
    for (int n = 0; n < 20000; ++n)
        input += "<E T='entry " + std::to_string(n) + "'><A/></E>";
    input += "</Outlines><F/></D>";
    std::string expected = input.substr(0, input.find("<Outlines>")) + "<Outlines/><F/></D>";

    IEosStream* inner = CEosMemoryStream::Create(input.data(), static_cast<int64_t>(input.size()),
                                                 static_cast<int64_t>(input.size()));
    ASSERT_NE(inner, nullptr);
    ASSERT_EQ(inner->Open(kEosOpenRead), 0);
    CXEKElementSkipStream stream(inner, "Outlines");
    std::string out;
    char buffer[1000];
    int64_t got = 0;
    do {
        ASSERT_EQ(stream.Read(buffer, sizeof buffer, &got), 0);
        out.append(buffer, static_cast<size_t>(got));
        if (got < static_cast<int64_t>(sizeof buffer)) {
            EXPECT_TRUE(stream.IsEOF());
        }
    } while (got == static_cast<int64_t>(sizeof buffer));
    EXPECT_EQ(out, expected);
    EXPECT_TRUE(stream.Skipped());
    EXPECT_EQ(stream.Read(buffer, sizeof buffer, &got), 0);
    EXPECT_EQ(got, 0);
    inner->Close();
    ReleaseStream(&inner);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
