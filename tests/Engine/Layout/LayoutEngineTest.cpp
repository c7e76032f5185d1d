/*
 * Checks the start and stop counting of the layout engine, the creation and destruction of simple
 * block processors with their own or a caller's font engine, and the character sets used for line
 * breaking. The start count and the resource root are shared by the whole process, so the tests
 * that inspect them first call StopEngine to begin from zero.
 */
#include "Engine/Layout/LayoutEngine.h"

#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Engine/Layout/Font/MPFontEngine.h"
#include "Engine/Layout/MercEnviroment.h"
#include "Engine/Layout/Simple/SimpleBlockProcessor.h"
#include "support/common/ScratchFolder.h"
#include "support/fonts/TestFonts.h"

namespace ORVIA_UNITY_ID {

using namespace testfonts;

namespace {

// Stops the engine completely, whatever the tests before left started.
void StopEngine()
{
    // Each successful stop takes back one start and returns 1; with nothing left to stop the call
    // returns 0 and the loop ends.
    while (UninitLayoutEngine() == 1) {
    }
}

// A wstring must not be built from a null pointer, so a missing root becomes a marker text that
// can be compared like a path.
std::wstring Root()
{
    const wchar_t* r = GetLayoutResourceRoot();
    return r == nullptr ? std::wstring(L"<null>") : std::wstring(r);
}

TEST(LayoutEngine, ResourceRootGetsATrailingSlash)
{
    StopEngine();
    struct Case {
        const wchar_t* given;
        std::wstring stored;
    };
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const std::string narrow(cwd);
    const std::wstring current = std::wstring(narrow.begin(), narrow.end()) + L"/";
    // A slash is added only where it is missing, and both an empty and a null path stand for the
    // current directory.
    const Case cases[] = {
        {L"/res/root", L"/res/root/"},
        {L"/res/root/", L"/res/root/"},
        {L"", current},
        {nullptr, current},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InitLayoutEngine(c.given), 1);
        EXPECT_EQ(Root(), c.stored);
        EXPECT_EQ(UninitLayoutEngine(), 1);
        EXPECT_EQ(Root(), L"<null>");
    }
}

// A second start only raises the count and its path is ignored. The root disappears with the last
// stop, after which a new start can set another.
TEST(LayoutEngine, ReferenceCounted)
{
    StopEngine();
    EXPECT_EQ(InitLayoutEngine(L"/first"), 1);
    EXPECT_EQ(InitLayoutEngine(L"/second"), 1);
    EXPECT_EQ(Root(), L"/first/");
    EXPECT_EQ(UninitLayoutEngine(), 1);
    EXPECT_EQ(Root(), L"/first/");
    EXPECT_EQ(UninitLayoutEngine(), 1);
    EXPECT_EQ(Root(), L"<null>");
    EXPECT_EQ(UninitLayoutEngine(), 0);
    EXPECT_EQ(InitLayoutEngine(L"/third"), 1);
    EXPECT_EQ(Root(), L"/third/");
    StopEngine();
}

TEST(LayoutEngine, ProcessorTakesTheRectangleSize)
{
    // The corners are given in reverse order; only the distances between them matter, 80 by 40.
    const __MP_BOX rect{100, 50, 20, 10};
    ISimpleBlockProcessor* p = CreateSimpleBlockProcessor(&rect, kLayoutUnitPixel, 0, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetLayoutEnumerator(), nullptr);
    ScratchFile latin;
    ASSERT_TRUE(latin.Write(LatinTestFont().Build()));
    ASSERT_EQ(p->SetFontFile(1, latin.WidePath().c_str(), 10), 1);
    // 80 wide: sixteen 5-pixel letters per line; 40 high: four lines.
    EXPECT_EQ(p->LayoutText(L"aaaaaaaaaaaaaaaabbbbbbbbbbbbbbbbccccccccccccccccddddddddddddddddeeee", 0), 2);
    EXPECT_EQ(p->GetLayoutEnumerator()->GetCharCount(), 64);
    EXPECT_EQ(DestroySimpleBlockProcessor(p), 1);
    EXPECT_EQ(DestroySimpleBlockProcessor(nullptr), 0);
}

// With points as the unit, size 10 reaches the processor's own engine unscaled and a letter is 5
// wide.
TEST(LayoutEngine, OwnEngineWorksAtSeventyTwoDpi)
{
    const __MP_BOX rect{0, 0, 1000, 1000};
    ISimpleBlockProcessor* p = CreateSimpleBlockProcessor(&rect, kLayoutUnitPoint, 0, nullptr);
    ASSERT_NE(p, nullptr);
    ScratchFile latin;
    ASSERT_TRUE(latin.Write(LatinTestFont().Build()));
    ASSERT_EQ(p->SetFontFile(1, latin.WidePath().c_str(), 10), 1);
    auto* engine = static_cast<CMPFontEngine*>(static_cast<CSimpleBlockProcessor*>(p)->GetFontEngine()->GetEngine());
    EXPECT_DOUBLE_EQ(engine->GetCurrentSize(), 10);
    EXPECT_DOUBLE_EQ(engine->GetCharAdvance('a'), 5);
    DestroySimpleBlockProcessor(p);
}

// The engine lives on the stack, so the processor must not free it. Afterwards it still loads the
// font, and at size 20 the letter is 10 wide.
TEST(LayoutEngine, CallersFontEngineSurvivesTheProcessor)
{
    ScratchFile latin;
    ASSERT_TRUE(latin.Write(LatinTestFont().Build()));
    CMPFontEngine engine(kLayoutUnitPixel, 0);
    ASSERT_EQ(engine.InitEngine(), 0);
    const __MP_BOX rect{0, 0, 100, 100};
    ISimpleBlockProcessor* p = CreateSimpleBlockProcessor(&rect, kLayoutUnitPixel, 0, &engine);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->SetFontFile(1, latin.WidePath().c_str(), 10), 1);
    EXPECT_EQ(DestroySimpleBlockProcessor(p), 1);
    EXPECT_EQ(engine.SelectFontFile(latin.WidePath().c_str(), 20, 1, 1), 1);
    EXPECT_DOUBLE_EQ(engine.GetCharAdvance('a'), 10);
}

TEST(MercEnviroment, CharacterSets)
{
    const CMercEnviroment env;
    EXPECT_TRUE(env.IsLineEndForbidden(L'('));
    EXPECT_TRUE(env.IsLineEndForbidden(0x300A)); // 《
    EXPECT_FALSE(env.IsLineEndForbidden(L')'));
    // Zero must belong to no set, although a search with wcschr would find the string's
    // terminator.
    EXPECT_FALSE(env.IsLineEndForbidden(0));
    EXPECT_TRUE(env.IsSqueezable(0xFF0C)); // ，
    EXPECT_TRUE(env.IsSqueezable(0xFEFF));
    EXPECT_FALSE(env.IsSqueezable(L','));
    EXPECT_FALSE(env.IsSqueezable(0));
    EXPECT_TRUE(env.IsLineStartForbidden(0x3002)); // 。 never begins a line
    EXPECT_FALSE(env.IsLineStartForbidden(0x300A));
}

} // namespace

}  // namespace ORVIA_UNITY_ID
