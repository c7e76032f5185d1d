#include "Engine/Set/EngineSet.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "Engine/Base/EngineFolders.h"
#include "Engine/EPUB/EngineEntry.h"
#include "Engine/EPUB/Vocabulary.h"
#include "Engine/Layout/LayoutEngine.h"
#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Core/ResourceRoot.h"
#include "Engine/VELM/Binding/EngineStart.h"
#include "support/common/ScratchFolder.h"
#include "support/kit/EngineBooks.h"

namespace ORVIA_UNITY_ID {

namespace {

const std::string kRoot = ORVIA_RESOURCE_DIR "/../";

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Whether nothing of any engine is left standing.
void ExpectAllStopped(const char* when)
{
    EXPECT_FALSE(EngineSetIsStarted()) << when;
    EXPECT_FALSE(XEKIsInitialized()) << when;
    EXPECT_EQ(XEKGetFontRegistry(), nullptr) << when;
    EXPECT_FALSE(DPKIsStarted()) << when;
    EXPECT_EQ(DPKGetFontRegistry(), nullptr) << when;
    EXPECT_EQ(DPKGetResourceLocator(), nullptr) << when;
    EXPECT_EQ(EPKGetVocabulary(), nullptr) << when;
    EXPECT_EQ(GetLayoutResourceRoot(), nullptr) << when;
    EXPECT_EQ(EngineFoldersJoins(), 0) << when;
    EXPECT_EQ(EngineResourceRoot(), nullptr) << when;
}

TEST(EngineSet, StartsAreCountedAndEveryEngineReadsOneRoot)
{
    ScratchFolder folder;
    const std::wstring work = Wide(folder.Join("work"));
    EXPECT_EQ(EngineSetStop(), kEngineSetNotStarted);
    ASSERT_EQ(EngineSetStart(Wide(kRoot).c_str(), work.c_str()), 0);
    // A second start with other folders only counts.
    ASSERT_EQ(EngineSetStart(L"/elsewhere/", L"/other/"), 0);

    const std::wstring root = EngineResourceRoot();
    EXPECT_EQ(root.back(), L'/');
    EXPECT_EQ(std::wstring(XEKGetResourceFolder().GetString()), root);
    EXPECT_EQ(std::wstring(XEKGetWorkingFolder().GetString()), work + L"/");
    EXPECT_EQ(std::wstring(GetLayoutResourceRoot()), root);
    EXPECT_EQ(std::wstring(EPKResourceDirectory()), root);
    EXPECT_EQ(std::wstring(EPKWorkingDirectory()), work + L"/");
    EXPECT_EQ(Wide(DPKResourcePath("Resource/x")), root + L"Resource/x");
    EXPECT_NE(XEKGetFontRegistry(), nullptr);
    EXPECT_NE(DPKGetFontRegistry(), nullptr);
    EXPECT_NE(EPKGetVocabulary(), nullptr);

    // An engine's own start under the set joins the same root.
    ASSERT_EQ(DPKInit(L"/pdf-only/"), kDPKOk);
    EXPECT_EQ(Wide(DPKResourcePath("R")), root + L"R");
    DPKDestroy();

    EXPECT_EQ(EngineSetStop(), 0);
    EXPECT_TRUE(EngineSetIsStarted());
    EXPECT_TRUE(XEKIsInitialized());
    EXPECT_TRUE(DPKIsStarted());
    EXPECT_EQ(EngineSetStop(), 0);
    ExpectAllStopped("after the second stop");
    EXPECT_EQ(EngineSetStop(), kEngineSetNotStarted);

    // Stopped, the set starts anew on other folders.
    ASSERT_EQ(EngineSetStart(L"/second", nullptr), 0);
    EXPECT_STREQ(EngineResourceRoot(), L"/second/");
    EXPECT_EQ(EngineTemporaryFolder(), nullptr);
    EXPECT_EQ(EngineSetStop(), 0);
    ExpectAllStopped("after the restart's stop");
}

// A stop while a book is open waits for it: the book still draws, and the
// engines' set-up goes when the book does, or, when a start came meanwhile,
// stays with that start. Destroying a book kept open across a stop and a
// start must not touch anything the stop freed.
TEST(EngineSet, StopUnderAnOpenBookWaitsForItToClose)
{
    for (size_t f = 0; f < std::size(kEngineBookFormats); ++f) {
        for (const bool restart : {false, true}) {
            SCOPED_TRACE(std::string(kEngineBookNames[f]) +
                         (restart ? ", started again before the close" : ", closed stopped"));
            ScratchFolder folder;
            ASSERT_EQ(EngineSetStart(Wide(kRoot).c_str(), folder.WidePath().c_str()), 0);
            std::unique_ptr<CEngineBook> book = OpenEngineBook(kEngineBookFormats[f], folder);
            const std::optional<uint64_t> drawn = book->Draw();
            ASSERT_TRUE(drawn.has_value());

            ASSERT_EQ(EngineSetStop(), 0);
            EXPECT_FALSE(EngineSetIsStarted());
            EXPECT_NE(EngineResourceRoot(), nullptr);
            EXPECT_EQ(book->Draw(), drawn) << "the open book draws after the stop";
            if (restart) {
                ASSERT_EQ(EngineSetStart(L"/ignored/", nullptr), 0);
                EXPECT_EQ(book->Draw(), drawn);
            }
            book.reset();
            if (restart) {
                EXPECT_TRUE(EngineSetIsStarted());
                EXPECT_NE(XEKGetFontRegistry(), nullptr);
                EXPECT_NE(EPKGetVocabulary(), nullptr);
                ASSERT_EQ(EngineSetStop(), 0);
            }
            ExpectAllStopped("after the close");
        }
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
