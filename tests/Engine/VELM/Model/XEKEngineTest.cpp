/*
 * Checks the process-wide engine: counted starts and stops, the folders it keeps, font
 * registration, and the functions that make and release its objects. The start count, the folders
 * and the font registry are shared by the whole process, so the fixture stops the engine after
 * each test. The tests follow one pattern: a call made before XEKInitialize is refused with
 * kNotInitialised, and after it bad arguments give kInvalidArgument. Tests that look up fonts or
 * open a book start with the real resource folder, while the others make do with invented paths.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

#include <stdlib.h>
#include <unistd.h>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/ResourceRoot.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/VELM/Document/VELMFile.h"
#include "Engine/VELM/Document/XEKEngine.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "support/common/ScratchFolder.h"
#include "tools/gen/books/VelmBook.h"

namespace ORVIA_UNITY_ID {

namespace {

using EngineResult::kInvalidArgument;
using EngineResult::kNotInitialised;

// The wide literal in front makes the joined literal wide as well. The path leads one level above
// the resource directory and already ends in a separator.
const std::wstring kResourceRoot = std::wstring(L"" ORVIA_RESOURCE_DIR) + L"/../";

std::wstring Text(const CWideString& text) { return text.GetString(); }

// Every test leaves the engine stopped, whatever it started.
class XEKEngineTest : public ::testing::Test {
protected:
    // A loop, because starts are counted: a failed ASSERT can leave a test with two starts open,
    // and a single stop would let the engine run on into the next test.
    void TearDown() override
    {
        while (XEKIsInitialized())
            XEKTerminate();
    }
};

TEST_F(XEKEngineTest, StopsAreCountedAgainstStarts)
{
    // Refused stops must not lower the count: the two starts below bring it to exactly 2, the
    // first stop leaves 1 and the engine running, and the second ends it.
    EXPECT_EQ(XEKTerminate(), kNotInitialised);
    EXPECT_EQ(XEKTerminate(), kNotInitialised);
    EXPECT_FALSE(XEKIsInitialized());

    ASSERT_EQ(XEKInitialize(L"/first", L"/work", nullptr), 0);
    // A later start keeps the first start's folders.
    ASSERT_EQ(XEKInitialize(L"/second/", L"/other/", L"/third/"), 0);
    EXPECT_EQ(XEKGetResourceFolder(), L"/first/");
    EXPECT_EQ(XEKGetWorkingFolder(), L"/work/");
    EXPECT_EQ(XEKTerminate(), 0);
    EXPECT_TRUE(XEKIsInitialized());
    EXPECT_NE(XEKGetFontRegistry(), nullptr);
    EXPECT_EQ(XEKTerminate(), 0);
    EXPECT_FALSE(XEKIsInitialized());
    // The registry and the folders are given out only until the last stop.
    EXPECT_EQ(XEKGetFontRegistry(), nullptr);
    EXPECT_EQ(XEKGetResourceFolder(), L"");
    EXPECT_EQ(XEKTerminate(), kNotInitialised);

    // Stopped, the engine starts anew with other folders.
    ASSERT_EQ(XEKInitialize(L"/second/", nullptr, nullptr), 0);
    EXPECT_EQ(XEKGetResourceFolder(), L"/second/");
    EXPECT_EQ(XEKGetWorkingFolder(), L"");
}

TEST_F(XEKEngineTest, FoldersEndInASeparator)
{
    std::string current = CResourceRoot::CurrentDirectory();
    ASSERT_FALSE(current.empty());
    // Widens byte by byte, which gives the right text only for a path in ASCII.
    const std::wstring cwd(current.begin(), current.end());
    struct Case {
        const wchar_t* resource;
        const wchar_t* working;
        const wchar_t* third;
        std::wstring expectResource;
        std::wstring expectWorking;
        std::wstring expectThird;
    };
    // Null and empty mean the same. The resource folder then falls back to the current directory,
    // the working folder stays empty and gets no separator, which would turn it into the root, and
    // a null third folder takes the working folder, as /tmp/ in the first row.
    const Case cases[] = {
        {L"/res", L"/tmp", nullptr, L"/res/", L"/tmp/", L"/tmp/"},
        {L"/res/", L"/tmp/", L"/x", L"/res/", L"/tmp/", L"/x/"},
        {nullptr, nullptr, L"/y/", cwd, L"", L"/y/"},
        {L"", L"", L"/z", cwd, L"", L"/z/"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(XEKInitialize(c.resource, c.working, c.third), 0);
        EXPECT_EQ(Text(XEKGetResourceFolder()), c.expectResource);
        EXPECT_EQ(Text(XEKGetWorkingFolder()), c.expectWorking);
        EXPECT_EQ(Text(XEKGetThirdFolder()), c.expectThird);
        // Each row needs its own stop, since a start on top of a running engine would keep the
        // folders of the first row.
        EXPECT_EQ(XEKTerminate(), 0);
    }
}

// Without a resource folder and with a current directory that is gone, the
// engine cannot find its resources and does not start.
TEST_F(XEKEngineTest, NoResourceFolderNoStart)
{
    const std::string back = CResourceRoot::CurrentDirectory();
    ASSERT_FALSE(back.empty());
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/xekengine-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    ASSERT_EQ(chdir(pattern), 0);
    // Removing the directory the process stands in leaves it without a current path, so the
    // fallback for the missing resource folder fails.
    ASSERT_EQ(rmdir(pattern), 0);
    const int result = XEKInitialize(nullptr, L"/tmp/", nullptr);
    // The current directory belongs to the whole process, so it is put back before the result is
    // judged; a failed check then cannot strand later tests.
    ASSERT_EQ(chdir(back.c_str()), 0);
    EXPECT_EQ(result, EngineResult::Location(999, 154));
    EXPECT_FALSE(XEKIsInitialized());
    EXPECT_EQ(XEKGetFontRegistry(), nullptr);
    // A failed start is not counted, so there is nothing to stop.
    EXPECT_EQ(XEKTerminate(), kNotInitialised);
    // A later start begins again.
    EXPECT_EQ(XEKInitialize(L"/res/", nullptr, nullptr), 0);
}

TEST_F(XEKEngineTest, FontsAreRegisteredOnlyWhileStarted)
{
    EXPECT_EQ(XEKRegisterFont(L"Mine", L"/fonts/mine.ttf"), kNotInitialised);
    ASSERT_EQ(XEKInitialize(kResourceRoot.c_str(), nullptr, nullptr), 0);
    struct Case {
        const wchar_t* name;
        const wchar_t* path;
        int result;
    };
    const Case cases[] = {
        {L"Mine", L"/fonts/mine.ttf", 0}, {L"Mine", L"", kInvalidArgument},  {L"Mine", nullptr, kInvalidArgument},
        {L"", L"/fonts/a.ttf", kInvalidArgument}, {nullptr, L"/fonts/a.ttf", kInvalidArgument},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XEKRegisterFont(c.name, c.path), c.result);
    CFontRegistry* registry = XEKGetFontRegistry();
    ASSERT_NE(registry, nullptr);
    CWideString path;
    ASSERT_TRUE(registry->FindFontFile(L"Mine", path, nullptr));
    EXPECT_EQ(path, L"/fonts/mine.ttf");
    // The built-in fonts of the resource folder are there from the start.
    EXPECT_TRUE(registry->FindFontFile(L"Arial", path, nullptr));
}

// Counts its runs and registers one font, as a front end's put-off
// registration of the system's fonts would.
int g_deferredRuns = 0;
// Runs from inside a font lookup and registers a font there, which must not set it off a second
// time. It takes no arguments, so the count of runs has to be a global.
void RegisterLateFont()
{
    ++g_deferredRuns;
    XEKRegisterFont(L"Late", L"/fonts/late.ttf");
}
void RegisterOtherFont()
{
    ++g_deferredRuns;
    XEKRegisterFont(L"Other", L"/fonts/other.ttf");
}

TEST_F(XEKEngineTest, PutOffRegistrationRunsOnceAtTheFirstLookup)
{
    // The counter is global and would otherwise keep the runs of an earlier pass through this
    // test.
    g_deferredRuns = 0;
    EXPECT_EQ(XEKDeferFontRegistration(&RegisterLateFont), kNotInitialised);
    ASSERT_EQ(XEKInitialize(kResourceRoot.c_str(), nullptr, nullptr), 0);
    EXPECT_EQ(XEKDeferFontRegistration(nullptr), kInvalidArgument);
    ASSERT_EQ(XEKDeferFontRegistration(&RegisterLateFont), 0);
    CFontRegistry* registry = XEKGetFontRegistry();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(g_deferredRuns, 0);
    // Setting a registrar only marks it as pending; nothing has run yet.
    EXPECT_EQ(registry->IsSourcePending(), 1);
    CWideString path;
    ASSERT_TRUE(registry->FindFontFile(L"Late", path, nullptr));
    EXPECT_EQ(path, L"/fonts/late.ttf");
    EXPECT_EQ(g_deferredRuns, 1);
    ASSERT_TRUE(registry->FindFontFile(L"Late", path, nullptr));
    EXPECT_EQ(g_deferredRuns, 1);

    // A second registrar set while the first waits lets the first run: the
    // registry is the process's, and the first may be another engine's.
    ASSERT_EQ(XEKDeferFontRegistration(&RegisterOtherFont), 0);
    ASSERT_EQ(XEKDeferFontRegistration(&RegisterLateFont), 0);
    EXPECT_EQ(g_deferredRuns, 2);
    // The waiting registrar runs even though Other is already registered, which brings the count
    // from 2 to 3.
    EXPECT_TRUE(registry->FindFontFile(L"Other", path, nullptr));
    EXPECT_EQ(g_deferredRuns, 3);

    // The last stop takes back a registrar that never ran.
    ASSERT_EQ(XEKDeferFontRegistration(&RegisterOtherFont), 0);
    ASSERT_EQ(XEKTerminate(), 0);
    EXPECT_EQ(g_deferredRuns, 3);
    ASSERT_EQ(XEKInitialize(kResourceRoot.c_str(), nullptr, nullptr), 0);
    registry = XEKGetFontRegistry();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(registry->IsSourcePending(), 0);
    // Only the count matters here, so the answer of the lookup is left unchecked.
    registry->FindFontFile(L"Late", path, nullptr);
    EXPECT_EQ(g_deferredRuns, 3);
}

TEST_F(XEKEngineTest, PackageFilesAreMadeOnlyWhileStarted)
{
    int marker = 0;
    // A pointer value to compare with, which must never be followed since it leads to an int.
    auto* const untouched = reinterpret_cast<IXEKVELMFile*>(&marker);
    IXEKVELMFile* file = untouched;
    EXPECT_EQ(XEKCreateFile(&file), kNotInitialised);
    EXPECT_EQ(file, untouched) << "the out pointer is not touched before the start";
    // The releases report a null argument even while the engine is stopped, whereas XEKCreateFile
    // above reports the stopped engine first.
    EXPECT_EQ(XEKReleaseFile(nullptr), kInvalidArgument);
    EXPECT_EQ(XEKReleaseBookFile(nullptr), kInvalidArgument);

    ScratchFolder scratch;
    const std::string book = scratch.Join("book.velm");
    ASSERT_EQ(WriteVelmBook(VelmBookSpec(), book), 0);
    const std::string work = scratch.Join("work");
    ASSERT_TRUE(std::filesystem::create_directories(work));
    const std::wstring wideWork(work.begin(), work.end());
    ASSERT_EQ(XEKInitialize(kResourceRoot.c_str(), wideWork.c_str(), nullptr), 0);
    EXPECT_EQ(XEKCreateFile(nullptr), kInvalidArgument);
    // Each release, the kit's and the EPUB engine's, closes what the object
    // opened: its work folder goes with it.
    for (auto release : {&XEKReleaseFile, &XEKReleaseBookFile}) {
        // The release takes the pointer by value and leaves the old address here, so it is cleared
        // before the next round.
        file = nullptr;
        ASSERT_EQ(XEKCreateFile(&file), 0);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->QueryInterface(IXEKVELMFile::kInterfaceID), file);
        int32_t version = 0;
        int32_t profile = 0;
        EXPECT_EQ(file->GetFormatVersion(&version, &profile), 1) << "nothing is open yet";
        const std::wstring path(book.begin(), book.end());
        ASSERT_EQ(file->Open(path.c_str(), 0), 0);
        // An open that only reads makes no work folder; the first need does.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(work), {}), 0);
        CWideString extracted;
        // The cast reaches the package behind the interface; extracting a part is what first needs
        // a work folder.
        ASSERT_EQ(static_cast<CXEKVELMFile*>(file)->GetPackage()->ExtractPart(CWideString(L"/__main.xml"), extracted,
                                                                             0, nullptr),
                  0);
        // A default-made directory_iterator is the end, so the distance is the number of entries
        // in work: 0 after the open, 1 after the extraction, 0 again after the release.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(work), {}), 1);
        EXPECT_EQ(release(file), 0);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(work), {}), 0);
    }
}

TEST_F(XEKEngineTest, FactoriesCheckTheEngineAndTheirArguments)
{
    IXEKHtmlChapterSource* source = nullptr;
    IXEKTextRenderer* renderer = nullptr;
    // Not null but no document either, so it serves only for calls that are refused before they
    // use it.
    auto* doc = reinterpret_cast<IXEKDoc*>(&source);
    EXPECT_EQ(XEKCreateHtmlChapterSource(doc, &source), kNotInitialised);
    EXPECT_EQ(XEKCreateTextRenderer(&renderer), kNotInitialised);
    ASSERT_EQ(XEKInitialize(L"/res/", nullptr, nullptr), 0);
    EXPECT_EQ(XEKCreateHtmlChapterSource(nullptr, &source), kInvalidArgument);
    EXPECT_EQ(XEKCreateHtmlChapterSource(doc, nullptr), kInvalidArgument);
    EXPECT_EQ(XEKCreateTextRenderer(nullptr), kInvalidArgument);
    // Refused calls leave the out pointers as they were.
    EXPECT_EQ(source, nullptr);
    EXPECT_EQ(renderer, nullptr);
    EXPECT_EQ(XEKReleaseHtmlChapterSource(nullptr), kInvalidArgument);
    EXPECT_EQ(XEKReleaseTextRenderer(nullptr), kInvalidArgument);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
