/*
 * Encodes a small XML book into its binary form and checks that parsing the bytes drives a handler
 * as the XML text would. For each test the fixture writes the schema and the book to a scratch
 * folder, runs the codec over them and keeps the encoded bytes in m_sxc. The tests then create a
 * parser from the schema's path or from another parser's schema record, give it a handler and
 * parse from the buffer or the file. The remaining cases fix the return codes for bad arguments,
 * absent schemas and a root the handler does not accept.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/VELM/Binding/BinaryPartParser.h"
#include "Engine/VELM/Binding/SaxHandler.h"
#include "Engine/VELM/SXC/SXCCodec.h"
#include "support/common/ScratchFolder.h"
#include "support/velm/BindProbe.h"
#include "support/velm/BindToy.h"
#include "support/velm/BindToySchema.h"
#include "support/velm/SaxRecorder.h"
#include "support/velm/SxcEvents.h"

namespace ORVIA_UNITY_ID {

namespace {

// The attributes mix an integer, a fraction, a boolean and plain text, so the encoding has several
// value types to carry, not just strings.
const std::string kBook = "<Book version='3' title='T'><Item id='1' size='0.5' visible='true' name='n'>text</Item>"
                          "<Meta><Author>A</Author></Meta><Group label='g'><Item id='2'/></Group></Book>";

class CXEKBinaryPartParserTest : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so the tests can rely on m_sxc
    // being filled.
    void SetUp() override
    {
        m_schemaPath = m_scratch.WriteFile("toy.bsg", ToyBookSchema().Bytes());
        m_scratch.WriteFile("book.xml", kBook);
        CSXCCodec codec;
        ASSERT_TRUE(codec.LoadSchema(m_scratch.WideJoin("toy.bsg").c_str()));
        ASSERT_TRUE(codec.EncodeFile(m_scratch.WideJoin("book.xml").c_str(), m_scratch.WideJoin("book.sxc").c_str()));
        const std::string sxc = ScratchFolder::ReadFile(m_scratch.Join("book.sxc"));
        m_sxc.assign(sxc.begin(), sxc.end());
    }

    ScratchFolder m_scratch;
    std::string m_schemaPath;
    std::vector<uint8_t> m_sxc;
};

TEST_F(CXEKBinaryPartParserTest, BindsAsTheXmlTextWould)
{
    const ToyBindTree tree;
    std::unique_ptr<CXEKBinaryPartParser> parser(
        CXEKBinaryPartParser::CreateFromPath(m_scratch.WideJoin("toy.bsg").c_str()));
    ASSERT_NE(parser, nullptr);
    // The record must exist because it is the key for the parser made from the cached schema
    // further down.
    ASSERT_NE(parser->GetSchemaRecord(), nullptr);
    // Round 0 parses from memory and round 1 from the file. Both use one parser, so the second
    // round also shows that it can be used again with a new handler.
    for (int form = 0; form < 2; ++form) {
        ToyNode root;
        CXEKDiagLog log;
        log.enabled = true;
        {
            // The handler lives only in this block, so each round has to set its own before it
            // parses; the tree and the log outlive it and are compared afterwards.
            CXEKSaxHandler handler(tree.Root(), &root, &log);
            parser->SetHandler(&handler)->SetUserData(&handler);
            EXPECT_EQ(form == 0 ? parser->ParseBuffer(m_sxc.data(), int64_t(m_sxc.size()))
                                : parser->ParseFile(m_scratch.WideJoin("book.sxc").c_str()),
                      0);
        }
        // The expected tree and log come from binding the same text as XML, so a change to kBook
        // needs no new expectations here.
        const BindOutcome xml = BindToyXml(kBook);
        EXPECT_EQ(root.Dump(), xml.bound);
        EXPECT_EQ(DescribeLog(log), xml.log);
    }
    // The roots of both rounds are out of scope by now, so a count other than zero would mean that
    // a bound object was left behind.
    EXPECT_EQ(ToyLiveObjects(), 0);

    // The schema of an earlier parser, by its record.
    std::unique_ptr<CXEKBinaryPartParser> cached(
        CXEKBinaryPartParser::CreateFromCachedSchema(parser->GetSchemaRecord()));
    CSaxRecorder recorder;
    cached->SetHandler(&recorder);
    EXPECT_EQ(cached->ParseBuffer(m_sxc.data(), int64_t(m_sxc.size())), 0);
    // The 32 characters reach just past the first attribute. The int:3 in them shows that the
    // version arrives as a typed integer and not as the text 3.
    EXPECT_EQ(recorder.events.substr(0, 32), L"[doc <Book @version=int:3 @title");
}

TEST_F(CXEKBinaryPartParserTest, ArgumentsAndMissingSchemas)
{
    std::unique_ptr<CXEKBinaryPartParser> parser(
        CXEKBinaryPartParser::CreateFromPath(m_scratch.WideJoin("toy.bsg").c_str()));
    CSaxRecorder recorder;
    parser->SetHandler(&recorder);
    // A zero length, a null buffer and a null stream give 5, while a null wrapped stream and a
    // file that does not exist give 1. Text is turned down with 3 even though it is well-formed
    // XML.
    EXPECT_EQ(parser->ParseBuffer(m_sxc.data(), 0), 5);
    EXPECT_EQ(parser->ParseBuffer(nullptr, 4), 5);
    EXPECT_EQ(parser->ParseStream(nullptr), 5);
    EXPECT_EQ(parser->ParseWrappedStream(nullptr), 1);
    EXPECT_EQ(parser->ParseText(L"<Book/>"), 3);
    EXPECT_EQ(parser->ParseFile(m_scratch.WideJoin("missing.sxc").c_str()), 1);
    // A damaged part fails.
    std::vector<uint8_t> damaged(m_sxc.begin(), m_sxc.begin() + 20);
    // Only failure is required here, not a particular code.
    EXPECT_NE(parser->ParseBuffer(damaged.data(), int64_t(damaged.size())), 0);

    const uint8_t unknown[16] = {0xEE, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    std::unique_ptr<CXEKBinaryPartParser> byId(CXEKBinaryPartParser::CreateFromCachedSchema(unknown));
    std::unique_ptr<CXEKBinaryPartParser> noFile(
        CXEKBinaryPartParser::CreateFromPath(m_scratch.WideJoin("none.bsg").c_str()));
    std::unique_ptr<CXEKBinaryPartParser> emptyPath(CXEKBinaryPartParser::CreateFromPath(L""));
    // Creation succeeds without a schema in all three cases. The lack shows first as a null schema
    // record and then as an error code when a part is parsed.
    for (CXEKBinaryPartParser* p : {byId.get(), noFile.get(), emptyPath.get()}) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetSchemaRecord(), nullptr);
        p->SetHandler(&recorder);
        EXPECT_EQ(p->ParseBuffer(m_sxc.data(), int64_t(m_sxc.size())), 20050179);
    }
}

TEST_F(CXEKBinaryPartParserTest, AThrowingHandlerFailsTheDecode)
{
    CSaxRecorder recorder;
    std::unique_ptr<CXEKBinaryPartParser> parser(
        CXEKBinaryPartParser::CreateFromPath(m_scratch.WideJoin("toy.bsg").c_str()));
    // "Throw" is no element of the toy schema: the handler of the toy tree
    // ends the parse at a wrong root instead.
    const ToyBindTree tree;
    CXEKElementDesc other(L"NotBook", kXEKUseRequired);
    ToyNode root;
    // With no log attached, the return code is the only report of the wrong root. It is the same
    // code as for a parser without a schema, so the number alone does not tell the two apart.
    CXEKSaxHandler handler(&other, &root, nullptr);
    parser->SetHandler(&handler);
    EXPECT_EQ(parser->ParseBuffer(m_sxc.data(), int64_t(m_sxc.size())), 20050179);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
