#include "Engine/EPUB/PackagePart.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Engine/Base/Stream/MemoryStream.h"
#include "Engine/EPUB/EPKResult.h"

namespace ORVIA_UNITY_ID {

namespace {

// A package part that writes its UTF-8 events as text ("<name a=v>",
// "</name>", the characters as they came) and stops after the end of the
// element named stopAfter, as the container and NCX readers stop once they
// have what they read.
class CPartLog : public CEPKPackagePart {
public:
    std::string log;
    std::string stopAfter;

protected:
    bool ReadsUtf8() const override { return true; }
    void OnStartElementUtf8(const char* name, const char** attributes) override
    {
        log += '<';
        log += name;
        for (size_t i = 0; attributes[i] != nullptr; i += 2)
            log += std::string(" ") + attributes[i] + "=" + attributes[i + 1];
        log += '>';
        m_names.emplace_back(name);
        PushState(1);
    }
    void OnEndElementUtf8() override
    {
        const std::string name = m_names.empty() ? std::string() : m_names.back();
        if (!m_names.empty())
            m_names.pop_back();
        log += "</" + name + ">";
        PopState();
        if (name == stopAfter)
            Stop();
    }
    void OnCharactersUtf8(const char* text, size_t length) override { log.append(text, length); }

private:
    std::vector<std::string> m_names;
};

struct ReadResult {
    int status = -1;
    std::string log;
};

// Reads the bytes as a stream in chunks, or from the bytes at hand in one
// piece, with a fresh part each time.
ReadResult ReadPart(const std::string& bytes, const std::string& stopAfter, bool whole)
{
    std::string copy = bytes;
    CEosMemoryStream stream(copy.data(), static_cast<int64_t>(copy.size()), static_cast<int64_t>(copy.size()));
    CPartLog part;
    part.stopAfter = stopAfter;
    ReadResult result;
    const auto span = std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    result.status = whole ? part.Parse(&stream, span, false) : part.Parse(&stream);
    result.log = part.log;
    return result;
}

// Elements enough to fill several chunks of the streamed read.
std::string ManyElements(size_t atLeast)
{
    std::string out;
    for (int i = 0; out.size() < atLeast; ++i)
        out += "<c n=\"" + std::to_string(i) + "\">t" + std::to_string(i) + "</c>\n";
    return out;
}

std::string Utf16LE(const std::string& ascii)
{
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

TEST(PackagePart, WholeAndStreamedReadsAgree)
{
    const std::string many = ManyElements(3000);
    const struct Case {
        const char* name;
        std::string xml;
        std::string stopAfter;
    } cases[] = {
        {"small, stopped at the root's end", "<a><b/></a>", "a"},
        {"stopped with data after it in the same chunk", "<a><b/><c/>tail</a>", "b"},
        {"stopped with junk after it in the same chunk", "<a><b/></x><y>", "b"},
        {"several chunks, no stop", "<a>" + many + "</a>", "none"},
        {"several chunks, stopped at the root's end, a comment after", "<a>" + many + "</a>\n<!-- end -->\n  ", "a"},
        {"several chunks, stopped in the last one with data after it", "<a>" + many + "<b/><d>x</d></a>", "b"},
        {"malformed in a later chunk", "<a>" + many + "<x></y></a>", "none"},
        {"junk after the root in a later chunk", "<a>" + many + "</a><z/>", "a"},
        {"a long attribute across chunks", "<a><b x=\"" + std::string(3000, 'v') + "\"/><c/>tail</a>", "none"},
        {"control characters", "<a>x\x01y\x1Fz\x0B</a>", "none"},
        {"UTF-16 over several chunks", Utf16LE("<a>" + many + "<b/></a>"), "b"},
        {"a code page read again", "<?xml version=\"1.0\" encoding=\"GBK\"?><a>" + many + "\xD6\xD0\xCE\xC4</a>",
         "none"},
        {"unfinished", "<a><b>open", "none"},
        {"an undeclared entity", "<a>&nbsp;</a>", "none"},
        {"empty", "", "none"},
        {"one byte", "<", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadResult streamed = ReadPart(c.xml, c.stopAfter, false);
        const ReadResult whole = ReadPart(c.xml, c.stopAfter, true);
        EXPECT_EQ(whole.status, streamed.status);
        EXPECT_EQ(whole.log, streamed.log);
    }
    // The cases hold what they say: a stop keeps the events after it out.
    EXPECT_EQ(ReadPart("<a><b/><c/>tail</a>", "b", true).log, "<a><b></b>");
    EXPECT_EQ(ReadPart("<a>" + many + "<x></y></a>", "none", true).status, EPKResult::kXmlError);
}

TEST(PackagePart, AStopEndsAWholeReadHoweverMuchFollowsIt)
{
    // Read in chunks, a stop followed by more than a chunk fails the read, and
    // one followed by less does not; read whole, neither does.
    const std::string xml = "<a><b/>" + ManyElements(3000) + "</a>";
    const ReadResult streamed = ReadPart(xml, "b", false);
    const ReadResult whole = ReadPart(xml, "b", true);
    EXPECT_EQ(streamed.status, EPKResult::kXmlError);
    EXPECT_EQ(whole.status, 0);
    EXPECT_EQ(whole.log, "<a><b></b>");
    EXPECT_EQ(whole.log, streamed.log);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
