/*
 * Checks how a book's package file is found through META-INF/container.xml. Most tests start from
 * the same small book, replace or remove that one part, open the book and compare the status with
 * the expected code. Success shows as status 0, mostly backed by the three spine items of the
 * small book; failure shows as an error code, the name of the failed part and an empty spine. The
 * last test calls the reader directly, without a book, to check its arguments.
 */
#include "Engine/EPUB/ContainerReader.h"

#include <gtest/gtest.h>

#include <string>

#include "Engine/EPUB/EPKResult.h"
#include "EpubFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

using ContainerReader = EpubBookTest;

TEST_F(ContainerReader, TheFirstRootfileIsThePackageFile)
{
    // The second rootfile names a file that does not exist: it is not read.
    int status = -1;
    auto package = Open(CEpubBookBuilder::SmallBook().Container({"OEBPS/content.opf", "other/missing.opf"}), &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(package->SpineCount(), 3);

    // A rootfile without a full path is passed over.
    auto book = CEpubBookBuilder::SmallBook().Set(
        "META-INF/container.xml",
        "<container><rootfiles><rootfile full-path=\"\"/><rootfile full-path=\"OEBPS/content.opf\"/>"
        "</rootfiles></container>");
    package = Open(book, &status);
    EXPECT_EQ(status, 0);
}

TEST_F(ContainerReader, FailuresOfTheContainerFile)
{
    // The first three rows are well-formed XML whose rootfile is absent or not at
    // container/rootfiles/rootfile, so they share one code. The unclosed rootfiles element fails
    // earlier, in parsing, and a removed part fails earlier still, in reading.
    const struct Case {
        const char* name;
        const char* container; // null: no container.xml at all
        int status;
    } cases[] = {
        {"no rootfile", "<container><rootfiles/></container>", EPKContainerCode::kNoRootfile},
        {"rootfile outside rootfiles", "<container><rootfile full-path=\"OEBPS/content.opf\"/></container>",
         EPKContainerCode::kNoRootfile},
        {"another root", "<package><rootfiles><rootfile full-path=\"OEBPS/content.opf\"/></rootfiles></package>",
         EPKContainerCode::kNoRootfile},
        {"not XML", "<container><rootfiles></container>", EPKResult::kPartParse},
        {"missing", nullptr, EPKResult::kPartRead},
    };
    for (const Case& c : cases) {
        auto book = CEpubBookBuilder::SmallBook();
        if (c.container != nullptr)
            book.Set("META-INF/container.xml", c.container);
        else
            book.Remove("META-INF/container.xml");
        int status = -1;
        auto package = Open(book, &status);
        EXPECT_EQ(status, c.status) << c.name;
        // The expected name follows from the status: a new row with a status other than these
        // three would expect an empty name.
        EXPECT_STREQ(package->FailedPart().GetString(), c.status == EPKContainerCode::kNoRootfile ||
                                                                c.status == EPKResult::kPartRead ||
                                                                c.status == EPKResult::kPartParse
                                                            ? L"META-INF/container.xml"
                                                            : L"")
            << c.name;
        // The package is used after a failed open too, so Open must return an object even then.
        EXPECT_EQ(package->SpineCount(), 0) << c.name;
    }
}

TEST_F(ContainerReader, WhatFollowsTheRootfilesIsNotRead)
{
    // The reading stops after the rootfiles: whatever comes after them, long
    // or malformed, keeps no book closed.
    std::string links;
    // Each link takes 26 to 28 characters, so the loop stops after 112 links, at 3026 characters.
    for (int i = 0; links.size() < 3000; ++i)
        links += "<link href=\"extra" + std::to_string(i) + ".xml\"/>\n";
    const std::string rootfiles = "<rootfiles><rootfile full-path=\"OEBPS/content.opf\"/></rootfiles>";
    const struct Case {
        const char* name;
        // Holds its own copy, because the rows are joined from temporaries that a plain pointer
        // would outlive.
        std::string container;
    } cases[] = {
        {"long", "<container>" + rootfiles + "<links>" + links + "</links></container>"},
        {"long blanks", "<container>" + rootfiles + std::string(5000, ' ') + "</container>"},
        {"malformed", "<container>" + rootfiles + "<links></container>"},
        {"malformed after a long tail", "<container>" + rootfiles + links + "<links></container>"},
    };
    for (const Case& c : cases) {
        // Starts at -1 so that an Open that never sets the status cannot pass for success.
        int status = -1;
        auto package = Open(CEpubBookBuilder::SmallBook().Set("META-INF/container.xml", c.container), &status);
        EXPECT_EQ(status, 0) << c.name;
        EXPECT_EQ(package->SpineCount(), 3) << c.name;
    }
}

TEST_F(ContainerReader, NeedsAnArchiveAndAList)
{
    CEPKContainerReader reader;
    std::vector<CWideString> paths;
    EXPECT_EQ(reader.Read(nullptr, &paths), EPKResult::kPartArguments);
    // With both pointers null, the reader must return before it writes to the list.
    EXPECT_EQ(reader.Read(nullptr, nullptr), EPKResult::kPartArguments);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
