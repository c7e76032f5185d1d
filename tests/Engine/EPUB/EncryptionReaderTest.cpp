/*
 * Checks how opening a package reads META-INF/encryption.xml, through the open's status, the flags
 * it writes and the entries it keeps. The tests put variants of that file into the small book, and
 * the fixture writes each book to disk and opens it. A table pairs file contents with the flags
 * they give, the next test looks at the stored fields, and the last shows that a malformed file
 * still lets the book open.
 */
#include "Engine/EPUB/EncryptionReader.h"

#include <gtest/gtest.h>

#include "EpubFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

using EncryptionReader = EpubBookTest;

// Fills every field the entry test reads, with prefixed element names; the shorter samples below
// use bare names. The XML declaration has to be the very first text, so the literal starts right
// after its opening parenthesis.
constexpr const char* kFontObfuscation = R"(<?xml version="1.0"?>
<encryption xmlns="urn:oasis:names:tc:opendocument:xmlns:container"
            xmlns:enc="http://www.w3.org/2001/04/xmlenc#" xmlns:ds="http://www.w3.org/2000/09/xmldsig#">
  <enc:EncryptedData Id="ed1">
    <enc:EncryptionMethod Algorithm="http://www.idpf.org/2008/embedding"/>
    <ds:KeyInfo><ds:RetrievalMethod URI="#key1" Type="http://www.w3.org/2001/04/xmlenc#EncryptedKey"/></ds:KeyInfo>
    <enc:CipherData><enc:CipherReference URI="OEBPS/fonts/a.otf"/></enc:CipherData>
  </enc:EncryptedData>
</encryption>
)";

TEST_F(EncryptionReader, FlagsOfTheEncryptionFile)
{
    const struct Case {
        const char* name;
        const char* encryption; // null: no file
        // 2 once an EncryptedData with an EncryptionMethod has been read, whichever algorithm it
        // names; a method inside an EncryptedKey leaves 0.
        int flags;
    } cases[] = {
        {"no file", nullptr, 0},
        {"obfuscated font", kFontObfuscation, 2},
        {"data without algorithm",
         "<encryption><EncryptedData><CipherData><CipherReference URI=\"a\"/></CipherData></EncryptedData>"
         "</encryption>",
         0},
        {"key only", "<encryption><EncryptedKey><EncryptionMethod Algorithm=\"rsa\"/></EncryptedKey></encryption>", 0},
        // Reading ends after the first KeyName: later data does not count.
        {"key name first",
         "<encryption><EncryptedKey Id=\"k\"><KeyInfo><KeyName>K1</KeyName></KeyInfo></EncryptedKey>"
         "<EncryptedData><EncryptionMethod Algorithm=\"aes\"/></EncryptedData></encryption>",
         0},
        {"key name after data",
         "<encryption><EncryptedData><EncryptionMethod Algorithm=\"aes\"/></EncryptedData>"
         "<EncryptedKey><KeyInfo><KeyName>K1</KeyName></KeyInfo></EncryptedKey></encryption>",
         2},
        {"another root", "<rights><EncryptedData><EncryptionMethod Algorithm=\"aes\"/></EncryptedData></rights>", 0},
    };
    for (const Case& c : cases) {
        auto book = CEpubBookBuilder::SmallBook();
        if (c.encryption != nullptr)
            book.Set("META-INF/encryption.xml", c.encryption);
        int status = -1;
        // Starts at a value no case expects, so an expected 0 proves that the open wrote it.
        int flags = -1;
        auto package = Open(book, &status, &flags);
        EXPECT_EQ(status, 0) << c.name;
        EXPECT_EQ(flags, c.flags) << c.name;
    }
}

TEST_F(EncryptionReader, EntriesKeepWhatTheElementsSay)
{
    int status = -1;
    auto package = Open(CEpubBookBuilder::SmallBook().Set("META-INF/encryption.xml", kFontObfuscation), &status);
    ASSERT_EQ(status, 0);
    // The key type named by the RetrievalMethod is only an attribute and adds no second entry.
    ASSERT_EQ(package->EncryptionEntries().size(), 1u);
    // Belongs to the first package, which the assignment below destroys; use it only before that.
    const EPKEncryptionEntry& data = *package->EncryptionEntries()[0];
    EXPECT_EQ(data.kind, EPKEncryptionKind::kEncryptedData);
    EXPECT_STREQ(data.id.GetString(), L"ed1");
    EXPECT_STREQ(data.algorithm.GetString(), L"http://www.idpf.org/2008/embedding");
    // References are kept as written, with the leading # and unresolved.
    EXPECT_STREQ(data.retrievalUri.GetString(), L"#key1");
    EXPECT_STREQ(data.retrievalType.GetString(), L"http://www.w3.org/2001/04/xmlenc#EncryptedKey");
    EXPECT_STREQ(data.cipherReference.GetString(), L"OEBPS/fonts/a.otf");

    // A key's name and cipher value are their whole text, even when the
    // parser hands it over in pieces.
    package = Open(CEpubBookBuilder::SmallBook().Set(
                       "META-INF/encryption.xml",
                       "<encryption><EncryptedKey Id=\"k1\"><CipherData><CipherValue>ab&amp;\ncd</CipherValue>"
                       "</CipherData><KeyInfo><KeyName>one&lt;two\nthree</KeyName></KeyInfo></EncryptedKey>"
                       "</encryption>"),
                   &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(package->EncryptionEntries().size(), 1u);
    const EPKEncryptionEntry& key = *package->EncryptionEntries()[0];
    EXPECT_EQ(key.kind, EPKEncryptionKind::kEncryptedKey);
    // For a key this field holds the text of CipherValue, with entities decoded and the line break
    // kept: ab&amp;amp; in the source reads as ab&.
    EXPECT_STREQ(key.cipherReference.GetString(), L"ab&\ncd");
    EXPECT_STREQ(key.keyName.GetString(), L"one<two\nthree");
}

TEST_F(EncryptionReader, ADamagedFileDoesNotKeepTheBookClosed)
{
    int status = -1;
    int flags = -1;
    auto package =
        Open(CEpubBookBuilder::SmallBook().Set("META-INF/encryption.xml", "<encryption><Enc"), &status, &flags);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(package->SpineCount(), 3);
    // Set back so that the check at the end speaks of the second open alone, where the end tag
    // does not match instead of the file breaking off.
    flags = -1;
    package =
        Open(CEpubBookBuilder::SmallBook().Set("META-INF/encryption.xml", "<encryption><a></b>"), &status, &flags);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(flags, -1); // not written after a failed read
}

} // namespace

}  // namespace ORVIA_UNITY_ID
