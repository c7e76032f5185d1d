/*
 * Checks a document context in two stages. The first tests use a context with no package and look
 * at the state it keeps itself: units, unit ids, modified nodes, the helpers it owns and the
 * structure document it notifies. The later ones put a package under it, write parts through the
 * context, read them back through a SAX handler into a toy tree, and compare the tree's dump and
 * the log with fixed strings. The log is shared by all parses of a test and only grows, so
 * expected log strings depend on the order of the parses. Keys come from a security part that a
 * test attaches when it needs one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/Binding/PartNamer.h"
#include "Engine/VELM/Binding/SaxHandler.h"
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"
#include "Engine/VELM/PageContent/Fonts/FontHost.h"
#include "Engine/VELM/PageContent/Fonts/FontManager.h"
#include "Engine/VELM/Security/SecurityPart.h"
#include "Engine/VELM/Structure/StructureDoc.h"
#include "Engine/VELM/XML/XMLDOMDocument.h"
#include "support/velm/BindProbe.h"
#include "support/velm/BindToy.h"
#include "support/velm/VpkPackageFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

// The content key of the security part, used whole as 16 bytes; its last 8 bytes serve as the
// different key of the edited copy in TargetPackageAndSecurityInForce.
const unsigned char kKey[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};

// The book most package tests store; kBookBound is its dump once bound. Item 2 gives only an id,
// so it shows the defaults: size 0.000000, visible F, empty name and text.
const char kBook[] = "<Book version='3' title='T'><Item id='1' size='0.5' visible='false' name='n'>text</Item>"
                     "<Meta><Author>A</Author></Meta><Group label='g'><Item id='2'/></Group></Book>";
const wchar_t kBookBound[] = L"{v=3 title=T label= Item(1,0.500000,F,n,,'text',fin) Meta(A) "
                             L"Group{v=0 title= label=g Item(2,0.000000,F,,,'',fin)}}";

// The points factor is 25.4 / 72 divided by the unit, that is, millimetres per point over the
// unit's size in millimetres: 0.352777... at unit 1, and ten times that at 0.1.
TEST(CXEKDocContextTest, Units)
{
    const struct {
        double set;
        // Zero, negative and nearly zero units such as 0.00005 fall back to the default 0.1, which
        // keeps the division by the unit sound; 0.25 and 1 are kept as set.
        double unit;
        double factor;
    } cases[] = {
        {0, 0.1, 3.5277777777777777}, {0.00005, 0.1, 3.5277777777777777},       {-2, 0.1, 3.5277777777777777},
        {1, 1, 0.35277777777777775},  {0.25, 0.25, 0.35277777777777775 / 0.25}, {-0.00001, 0.1, 3.5277777777777777}};
    for (const auto& c : cases) {
        CXEKDocContext context(L"/tmp");
        context.SetUnit(c.set);
        EXPECT_DOUBLE_EQ(context.GetUnit(), c.unit) << c.set;
        EXPECT_DOUBLE_EQ(context.GetPointsFactor(), c.factor) << c.set;
        // 72 points are one inch, so this gives 254 units at 0.1, 101.6 at 0.25 and 25.4 at 1.
        EXPECT_DOUBLE_EQ(context.PointsToUnits(72), 72 * c.factor) << c.set;
    }
    // A context that was never configured already has the fallback unit, and the same version
    // 0x102 and profile 16 that the fixture below passes when it creates its package.
    CXEKDocContext fresh(L"/tmp");
    EXPECT_DOUBLE_EQ(fresh.GetUnit(), 0.1);
    EXPECT_DOUBLE_EQ(fresh.GetPointsFactor(), 3.5277777777777777);
    EXPECT_EQ(fresh.GetFormatVersion(), 0x102);
    EXPECT_EQ(fresh.GetProfile(), 16);
}

// Follows the two sources of unit ids. In format 1.0 new ids are temporary and count down from -1;
// in 1.1 they count up from the counter of the id map. Merging moves the map's counter on by the
// number of temporary ids given out.
TEST(CXEKDocContextTest, UnitIDs)
{
    CXEKDocContext context(L"/tmp");
    EXPECT_EQ(context.NewUnitID(), 0); // 1.2 without a map
    EXPECT_EQ(context.GetMaxUnitID(), 0);
    // Without a map, 1.0 can still give out ids, as the temporary counter does not need one.
    context.SetFormat(kXEKFormat10, 16);
    EXPECT_EQ(context.NewUnitID(), -1);
    EXPECT_EQ(context.NewUnitID(), -2);
    EXPECT_EQ(context.NewUnitID(), -3);
    context.MergeTempUnitIDs(); // no map yet: only the temporary counter restarts
    EXPECT_EQ(context.NewUnitID(), -1);
    // Attaching makes the map, with counter and start value both at 40, but leaves the temporary
    // counter alone: -1 has already been given out, so the next id is -2.
    CXEKIDMap* map = context.AttachMaxUnitID(40);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->counter, 40);
    EXPECT_EQ(map->startValue, 40);
    EXPECT_EQ(context.NewUnitID(), -2);
    EXPECT_EQ(context.NewUnitID(), -3);
    // Three temporary ids, -1, -2 and -3, are outstanding here, so the counter goes from 40 to 43
    // and the temporary ids start again at -1.
    context.MergeTempUnitIDs();
    EXPECT_EQ(context.GetMaxUnitID(), 43);
    EXPECT_EQ(context.NewUnitID(), -1);
    context.SetMaxUnitID(100); // the same map, a new counter
    EXPECT_EQ(context.GetIDMap(), map);
    EXPECT_EQ(map->startValue, 40);
    // From 1.1 on the map's counter is used: 100 gives 101, and NextUnitID carries on with 102.
    // The temporary -1 given out just before has no effect, since nothing merged it.
    context.SetFormat(kXEKFormat11, 16);
    EXPECT_EQ(context.NewUnitID(), 101);
    EXPECT_EQ(context.NextUnitID(), 102);
    EXPECT_EQ(context.GetMaxUnitID(), 102);
}

// The target index counts in the list after the pointer has been taken out: moving 0 to 2 in a, b,
// c leaves b, c and then puts a at index 2, at the end.
TEST(CXEKDocContextTest, MovePointerInVector)
{
    int a = 0, b = 0, c = 0;
    const struct {
        int from;
        int to;
        int result;
        // Equal indexes and indexes outside the list, such as 3 in a list of three or -1, return 5
        // and leave the order as it was.
        std::vector<int*> after;
    } cases[] = {{0, 2, 0, {&b, &c, &a}}, {2, 0, 0, {&c, &a, &b}},  {1, 1, 5, {&a, &b, &c}},
                 {0, 3, 5, {&a, &b, &c}}, {-1, 0, 5, {&a, &b, &c}}, {1, 2, 0, {&a, &c, &b}}};
    for (const auto& k : cases) {
        std::vector<int*> v{&a, &b, &c};
        EXPECT_EQ(MovePointerInVector(&v, k.from, k.to), k.result) << k.from << "->" << k.to;
        EXPECT_EQ(v, k.after) << k.from << "->" << k.to;
    }
    // A null vector has a result of its own, 1. The element type is spelled out because nullptr
    // gives the compiler nothing to deduce it from.
    EXPECT_EQ(MovePointerInVector<int>(nullptr, 0, 1), 1);
}

TEST(CXEKDocContextTest, ModifiedNodesAndOwnedHelpers)
{
    CXEKDocContext context(L"/work/dir");
    // Made-up addresses serve as nodes: the test relies on the context storing the pointers
    // without following them.
    auto* n1 = reinterpret_cast<CXEKNode*>(0x1000);
    auto* n2 = reinterpret_cast<CXEKNode*>(0x2000);
    context.AddModifiedNode(n2);
    context.AddModifiedNode(n1);
    // Adding a node twice keeps one entry, and removing one that was never added changes nothing.
    context.AddModifiedNode(n2);
    context.RemoveModifiedNode(reinterpret_cast<CXEKNode*>(0x3000));
    EXPECT_EQ(context.GetModifiedNodes(), (std::set<CXEKNode*>{n1, n2}));
    context.RemoveModifiedNode(n1);
    EXPECT_EQ(context.GetModifiedNodes(), (std::set<CXEKNode*>{n2}));

    // Without a font host the context cannot make its font cache.
    EXPECT_EQ(context.CreateFontManager(), 1);
    EXPECT_EQ(context.GetFontCache(), nullptr);
    // With a host set, the same call now succeeds and yields an open cache that has the context as
    // owner and the context's own working directory.
    context.SetFontHost(XEKFontCacheHost());
    EXPECT_EQ(context.CreateFontManager(), 0);
    CXEKFontCache* cache = context.GetFontCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_TRUE(cache->IsOpen());
    EXPECT_EQ(cache->owner, &context);
    EXPECT_EQ(cache->GetWorkingDirectory(), L"/work/dir");
    // Creating again succeeds but keeps the existing cache, so pointers to it stay valid until the
    // release below.
    EXPECT_EQ(context.CreateFontManager(), 0);
    EXPECT_EQ(context.GetFontCache(), cache);
    EXPECT_EQ(context.ReleaseFontManager(), 0);
    EXPECT_EQ(context.GetFontCache(), nullptr);

    EXPECT_EQ(context.CreateXmlHelper(), 0);
    EXPECT_NE(context.GetXmlHelper(), nullptr);
    context.DestroyXmlHelper();
    EXPECT_EQ(context.GetXmlHelper(), nullptr);
}

// Stands in for the document's structure and records what the context asks of it: how often its
// element is reloaded and which unload modes arrive, in order.
class CountingStructureDoc : public CXEKStructureDoc {
public:
    class Element : public CXEKStructureDocElement {
    public:
        Element() : CXEKStructureDocElement(nullptr) {}
        // The comma expression counts the call and then returns 0 for success.
        int Reload() override { return ++reloads, 0; }
        int reloads = 0;
    };
    // The same member is returned at each call, so reloads from several notifications add up in
    // one counter.
    CXEKStructureDocElement* EnsureElement() override { return &element; }
    int UnloadContent(int mode) override
    {
        modes.push_back(mode);
        return 0;
    }
    Element element;
    std::vector<int> modes;
};

TEST(CXEKDocContextTest, StructureDocument)
{
    CXEKDocContext context(L"/tmp");
    context.NotifyStructureChanged(); // none set: nothing
    context.UnloadStructureContent(1);
    CountingStructureDoc doc;
    context.SetStructureDoc(&doc);
    // Each notification fetches the element and reloads it once, which makes two reloads. The
    // calls made before the document was set must not show up in either record.
    context.NotifyStructureChanged();
    context.NotifyStructureChanged();
    context.UnloadStructureContent(1);
    context.UnloadStructureContent(0);
    EXPECT_EQ(doc.element.reloads, 2);
    // The mode is passed on unchanged, and the order of the two calls is kept.
    EXPECT_EQ(doc.modes, (std::vector<int>{1, 0}));
}

// Gives each test a fresh package under a context and a security part that is filled in but not
// attached. A test can thus first look at the context without security and attach the part with
// SetSecurityPart when it wants keys.
class DocContextPackageTest : public VpkPackageTest {
protected:
    void SetUp() override
    {
        m_package = MakePackage();
        ASSERT_EQ(m_package->Create(CWideString(), 16, 0x102, 4, 0), 0);
        ASSERT_EQ(m_context.SetPackage(m_package.get()), 0);
        m_context.GetDiagLog().enabled = true;
        m_security.encryptMethod = L"AES-128-CTR";
        m_security.localSecurity = new CXEKLocalSecurity();
        m_security.localSecurity->SetContentKey(kKey, 16);
    }

    // Binds a part into the toy tree through the context.
    BindOutcome Parse(const wchar_t* path, const CXEKPartKey& key)
    {
        // Built at the first call and then shared, as the tree only describes the binding; what is
        // bound goes into the caller's own root.
        static const ToyBindTree tree;
        BindOutcome outcome;
        ToyNode root;
        {
            // Entries logged from here on carry this path as their part path, so it has to be set
            // before the parse.
            m_context.GetDiagLog().SetLocation(path);
            CXEKSaxHandler handler(tree.Root(), &root, &m_context.GetDiagLog());
            outcome.result = m_context.ParsePart(path, key, &handler, static_cast<IXEKSaxUserData*>(&handler));
        }
        outcome.bound = root.Dump();
        // This describes the whole log so far, so a later parse also shows the entries of earlier
        // ones. The live count is not filled in, because root is still alive here; tests check it
        // after the call.
        outcome.log = DescribeLog(m_context.GetDiagLog());
        return outcome;
    }

    int Write(const wchar_t* path, const std::string& data, const CXEKPartKey& key, int filter)
    {
        return m_context.WritePartFromBuffer(path, data.data(), static_cast<int64_t>(data.size()), key, filter);
    }

    // Asks the package itself, not the context, which codes a part is stored under, so a test can
    // tell that a filter or cipher was really applied and not just undone again on reading.
    std::vector<int> StoredCodes(const wchar_t* path)
    {
        VPKPartInfo info;
        // This has to be an EXPECT: the ASSERT macros return without a value and do not compile in
        // a function that returns one.
        EXPECT_EQ(m_package->GetPartInfo(&info, CWideString(path), 0), 0);
        std::vector<int> codes;
        for (int i = 0; i < info.ecs.GetCount(); ++i)
            codes.push_back(info.ecs.Get(i));
        return codes;
    }

    VpkPackagePtr m_package;
    CXEKDocContext m_context{L"/tmp"};
    CXEKSecurityPart m_security;
};

TEST_F(DocContextPackageTest, PartsBindFromEveryStoredForm)
{
    // The security part has to be attached before the key is asked for; without it the key comes
    // back empty.
    m_context.SetSecurityPart(&m_security);
    const CXEKPartKey key = m_context.GetPartKey(0, L"/Doc_0/Res.xml", 0);
    ASSERT_FALSE(key.IsEmpty());
    EXPECT_EQ(key.method, L"AES-128-CTR");
    // The last column is what the package should record: 2 for deflate, 128 for the cipher, and 2
    // before 128 when a part has both.
    const struct {
        const wchar_t* path;
        int filter;
        bool enciphered;
        std::vector<int> codes;
    } forms[] = {{L"/Doc_0/Plain.xml", kXEKFilterNone, false, {}},
                 {L"/Doc_0/Deflated.xml", kXEKFilterDeflate, false, {2}},
                 {L"/Doc_0/Secret.xml", kXEKFilterDeflate, true, {2, 128}},
                 {L"/Doc_0/SecretPlain.xml", kXEKFilterNone, true, {128}}};
    for (const auto& form : forms) {
        SCOPED_TRACE(std::string(form.path, form.path + std::wcslen(form.path)));
        const CXEKPartKey writeKey = form.enciphered ? key : CXEKPartKey();
        ASSERT_EQ(Write(form.path, kBook, writeKey, form.filter), 0);
        EXPECT_EQ(StoredCodes(form.path), form.codes);
        const BindOutcome outcome = Parse(form.path, writeKey);
        EXPECT_EQ(outcome.result, 0);
        EXPECT_EQ(outcome.bound, kBookBound);
        // The log has to be empty after each form, which also holds the earlier forms to it since
        // the log is not cleared.
        EXPECT_EQ(outcome.log, L"");
    }
    EXPECT_EQ(ToyLiveObjects(), 0);
}

// A part parsed without one large element (read ahead on another thread)
// binds, and fails, exactly as the same part written with that element
// empty: a failure before the element (the reading thread still passing
// over it), after it, or within it (the part cut short) included.
TEST_F(DocContextPackageTest, PartsParsedWithoutAnElementBindAsIfItWereEmpty)
{
    std::string group = "<Group label='skip'>";
    // The 20,000 items make the element about 669,000 characters long, so passing over it takes
    // real work and the reader can still be busy with it when a failure comes.
    for (int i = 0; i < 20000; ++i)
        group += "<Item id='" + std::to_string(i) + "' name='left out'/>";
    group += "</Group>";
    const std::string head = "<Book version='3' title='T'><Item id='1' size='0.5' visible='false' name='n'>text</Item>";
    const std::string tail = "<Meta><Author>A</Author></Meta></Book>";
    // Each case is written twice, once with the large group and once with an empty one in its
    // place. When the part is cut within the group nothing follows it, so the counterpart lacks
    // the closing Book tag and fails too.
    const struct {
        const char* name;
        std::string before;
        std::string element;
        std::string after;
    } cases[] = {
        {"whole", head, group, tail},
        {"bad before", "<Book version='3'><Item id='1'></Book>", group, tail},
        {"bad after", head, group, "<Meta></Book>"},
        {"cut within", head, group.substr(0, group.size() / 2), ""},
    };
    // Binds a part while leaving out the named element; nullptr leaves nothing out and gives the
    // reference.
    const auto bind = [&](const wchar_t* path, const char* skipped) {
        static const ToyBindTree tree;
        BindOutcome outcome;
        ToyNode root;
        {
            CXEKSaxHandler handler(tree.Root(), &root, &m_context.GetDiagLog());
            outcome.result = m_context.ParsePartSkipping(path, CXEKPartKey(), skipped, &handler,
                                                         static_cast<IXEKSaxUserData*>(&handler));
        }
        outcome.bound = root.Dump();
        return outcome;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both paths are used again by each case, so a write replaces the part of the case before.
        ASSERT_EQ(Write(L"/Whole.xml", c.before + c.element + c.after, CXEKPartKey(), kXEKFilterDeflate), 0);
        ASSERT_EQ(Write(L"/Empty.xml", c.before + "<Group/>" + c.after, CXEKPartKey(), kXEKFilterDeflate), 0);
        const BindOutcome skipped = bind(L"/Whole.xml", "Group");
        const BindOutcome empty = bind(L"/Empty.xml", nullptr);
        EXPECT_EQ(skipped.result, empty.result);
        EXPECT_EQ(skipped.bound, empty.bound);
        // Comparing the two results alone would also pass if both failed for an unrelated reason;
        // this pins success to the whole part and failure to the other three.
        EXPECT_EQ(skipped.result == 0, std::string(c.name) == "whole");
    }
    EXPECT_EQ(ToyLiveObjects(), 0);
}

TEST_F(DocContextPackageTest, FailedPartsAreLoggedWithTheirPath)
{
    ASSERT_EQ(Write(L"/Bad.xml", "<Book version='1'><Item id='1'></Book>", CXEKPartKey(), kXEKFilterDeflate), 0);
    ASSERT_EQ(Write(L"/Secret.xml", kBook, m_context.GetBaseKey(), kXEKFilterDeflate), 0);
    m_context.SetSecurityPart(&m_security);
    // Written again now that the security part is attached, so the part that stays in the package
    // is under its base key.
    ASSERT_EQ(Write(L"/Secret.xml", kBook, m_context.GetBaseKey(), kXEKFilterDeflate), 0);
    ASSERT_EQ(Write(L"/Root.xml", "<Book><Item id='1'/></Book>", CXEKPartKey(), kXEKFilterNone), 0);

    BindOutcome bad = Parse(L"/Bad.xml", CXEKPartKey());
    // Dividing by 10000 drops the lower four digits of the result and leaves the number of the
    // source file that raised it, so the test does not depend on the exact place in that file.
    EXPECT_EQ(bad.result / 10000, EngineResult::LocationFile::kXEKDocContext);
    EXPECT_EQ(bad.log, L"3:1001:@");
    const CXEKDiagEntry* entry = m_context.GetDiagLog().EntryAt(0);
    EXPECT_EQ(entry->partPath, L"/Bad.xml");
    EXPECT_EQ(entry->message, L"Generic XML parsing error.");

    // Read without its key the enciphered part is no XML.
    BindOutcome locked = Parse(L"/Secret.xml", CXEKPartKey());
    EXPECT_NE(locked.result, 0);
    // The dump is that of an untouched root: nothing was bound before the failure.
    EXPECT_EQ(locked.bound, L"{v=0 title= label=}");

    // The root's missing required attribute ends the parse.
    BindOutcome root = Parse(L"/Root.xml", CXEKPartKey());
    EXPECT_EQ(root.result / 10000, EngineResult::LocationFile::kXEKDocContext);
    // The item is bound and finished although the parse fails, so the missing version is noticed
    // only after the children of Book have been read.
    EXPECT_EQ(root.bound, L"{v=0 title= label= Item(1,0.000000,F,,,'',fin)}");
    // The enciphered part did not open without its key: nothing parsed.
    EXPECT_EQ(DescribeLog(m_context.GetDiagLog()), L"3:1001:@; 2:1009:version@; 3:1001:@");
    EXPECT_EQ(ToyLiveObjects(), 0);
}

// Binds like its handler, and parses another part through the same
// context when the first element starts, as a page's loader may do.
class NestingHandler : public CXEKSaxEvents {
public:
    // Only a reference to the bound handler is kept, so that handler has to outlive this one; the
    // nested action is taken over by move.
    NestingHandler(CXEKSaxHandler& bound, std::function<void()> nested) : m_bound(bound), m_nested(std::move(nested)) {}
    int OnStartDocument() override { return m_bound.OnStartDocument(); }
    int OnAttribute(const wchar_t* name, const CXEKBindValue& value) override
    {
        return m_bound.OnAttribute(name, value);
    }
    int OnStartElement(const wchar_t* name) override
    {
        // The inner parse runs before the outer element is passed on, with the outer part in
        // mid-read. Clearing the function afterwards makes it run once, at the first element only.
        if (m_nested) {
            m_nested();
            m_nested = nullptr;
        }
        return m_bound.OnStartElement(name);
    }
    int OnCharacters(const CXEKBindValue& value) override { return m_bound.OnCharacters(value); }
    int OnEndElement(const wchar_t* name) override { return m_bound.OnEndElement(name); }
    int OnEndDocument() override { return m_bound.OnEndDocument(); }

private:
    CXEKSaxHandler& m_bound;
    std::function<void()> m_nested;
};

TEST_F(DocContextPackageTest, APartParsedWhileAnotherIsReadLeavesBothWhole)
{
    // Larger than one read chunk, so the outer part is still being fed
    // when the inner one is parsed.
    std::string outer = "<Book version='3' title='T'>";
    // The 2000 groups make about 43,000 characters of text.
    for (int i = 0; i < 2000; ++i)
        outer += "<Group label='g" + std::to_string(i) + "'/>";
    outer += "</Book>";
    ASSERT_EQ(Write(L"/Outer.xml", outer, CXEKPartKey(), kXEKFilterDeflate), 0);
    ASSERT_EQ(Write(L"/Inner.xml", kBook, CXEKPartKey(), kXEKFilterDeflate), 0);
    static const ToyBindTree tree;
    // The second round repeats everything with a context that has already been through nested
    // parses.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ToyNode innerRoot;
        // Starting at -1 makes the check below fail if the nested parse never runs.
        int innerResult = -1;
        ToyNode outerRoot;
        {
            CXEKSaxHandler bound(tree.Root(), &outerRoot, &m_context.GetDiagLog());
            NestingHandler nesting(bound, [&] {
                CXEKSaxHandler inner(tree.Root(), &innerRoot, &m_context.GetDiagLog());
                innerResult = m_context.ParsePartDefault(L"/Inner.xml", &inner, nullptr);
            });
            EXPECT_EQ(m_context.ParsePartDefault(L"/Outer.xml", &nesting, nullptr), 0);
        }
        EXPECT_EQ(innerResult, 0);
        EXPECT_EQ(innerRoot.Dump(), kBookBound);
        const std::wstring dump = outerRoot.Dump();
        // The first and the last group are looked for, so a loss at either end of the outer part
        // shows.
        EXPECT_NE(dump.find(L"label=g0}"), std::wstring::npos);
        EXPECT_NE(dump.find(L"label=g1999}"), std::wstring::npos);
        // The parser kept from either part reads the next one whole.
        ToyNode again;
        {
            CXEKSaxHandler handler(tree.Root(), &again, &m_context.GetDiagLog());
            EXPECT_EQ(m_context.ParsePartDefault(L"/Inner.xml", &handler, nullptr), 0);
        }
        EXPECT_EQ(again.Dump(), kBookBound);
    }
    // One check covers both rounds, as all handlers here write to the same log.
    EXPECT_EQ(DescribeLog(m_context.GetDiagLog()), L"");
    EXPECT_EQ(ToyLiveObjects(), 0);
}

TEST_F(DocContextPackageTest, EmptyAndMissingParts)
{
    // An empty part cannot be written through the context; the package
    // stores one written directly.
    EXPECT_EQ(Write(L"/Empty.xml", "", CXEKPartKey(), kXEKFilterNone), 1);
    const VPKFilterSpec none[] = {{255, nullptr}};
    // The package is called directly, which gets round the context's refusal and leaves a part of
    // size 0 to read.
    ASSERT_EQ(m_package->WritePartFromBufferMode3(CWideString(L"/Empty.xml"), "", 0, none, 1, false), 0);
    BindOutcome empty = Parse(L"/Empty.xml", CXEKPartKey());
    EXPECT_EQ(empty.result / 10000, EngineResult::LocationFile::kXEKDocContext);
    EXPECT_EQ(empty.log, L"3:1001:@");

    BindOutcome missing = Parse(L"/Missing.xml", CXEKPartKey());
    EXPECT_NE(missing.result, 0);
    EXPECT_EQ(missing.log, L"3:1001:@"); // only the empty part's

    // A context without a package fails in each of the calls below, with 8 from the parse and 1
    // from opening a stream.
    CXEKDocContext alone(L"/tmp");
    ToyBindTree tree;
    ToyNode root;
    CXEKSaxHandler handler(tree.Root(), &root, nullptr);
    EXPECT_EQ(alone.ParsePartDefault(L"/A.xml", &handler, nullptr), 8);
    IEosStream* stream = nullptr;
    EXPECT_EQ(alone.OpenPartStream(L"/A.xml", CXEKPartKey(), &stream, false), 1);
    uint8_t* data = nullptr;
    // The size starts at 7 so that it can be seen that a failed read sets it to 0.
    int64_t size = 7;
    EXPECT_NE(alone.ReadPartData(L"/A.xml", CXEKPartKey(), &data, &size, 0), 0);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0);
}

TEST_F(DocContextPackageTest, WritersRefuseMissingArguments)
{
    CXEKDocContext alone(L"/tmp");
    // Each call lacks one thing: a package, a buffer, a valid size, a path, a stream, a file name
    // or a document. All of them are refused with the same result, 1.
    EXPECT_EQ(alone.WritePartFromBuffer(L"/a", "x", 1, CXEKPartKey(), kXEKFilterNone), 1);
    EXPECT_EQ(m_context.WritePartFromBuffer(L"/a", nullptr, 1, CXEKPartKey(), kXEKFilterNone), 1);
    EXPECT_EQ(m_context.WritePartFromBuffer(L"/a", "x", -1, CXEKPartKey(), kXEKFilterNone), 1);
    EXPECT_EQ(m_context.WritePartFromBuffer(L"", "x", 1, CXEKPartKey(), kXEKFilterNone), 1);
    EXPECT_EQ(m_context.WritePartFromStream(L"/a", nullptr, CXEKPartKey(), kXEKFilterNone), 1);
    EXPECT_EQ(m_context.WritePartFromFile(L"/a", L"", CXEKPartKey(), kXEKFilterNone), 1);
    EXPECT_EQ(m_context.WritePartFromFile(nullptr, L"/x", CXEKPartKey(), kXEKFilterNone), 1);
    EXPECT_EQ(m_context.WritePartFromDOM(L"/a", nullptr, CXEKPartKey(), kXEKFilterNone), 1);
    // The refused writes must not leave a part behind. This has to come before the next write,
    // which does add one.
    std::vector<CWideString> parts;
    m_package->ListParts(CWideString(L"/"), parts);
    EXPECT_TRUE(parts.empty());

    // A key of length 0 writes without the cipher.
    CXEKPartKey shortKey;
    shortKey.keyBytes = kKey;
    // The bytes are set but the length is 0, so the key counts as none: the part is stored with
    // code 2 alone and without 128.
    shortKey.keyLength = 0;
    ASSERT_EQ(Write(L"/NoCipher.xml", kBook, shortKey, kXEKFilterDeflate), 0);
    EXPECT_EQ(StoredCodes(L"/NoCipher.xml"), std::vector<int>{2});
}

TEST_F(DocContextPackageTest, WritersFromFileStreamAndDOM)
{
    const std::string file = m_scratch.WriteFile("book.xml", std::string(kBook));
    ASSERT_EQ(m_context.WritePartFromFile(L"/FromFile.xml", CWideString(file.c_str(), 1).GetString(), CXEKPartKey(),
                                          kXEKFilterDeflate),
              0);
    IEosStream* stream = nullptr;
    // The stream comes back not yet opened, so it has to be opened for reading before it is handed
    // to the writer.
    ASSERT_EQ(m_context.OpenPartStream(L"/FromFile.xml", CXEKPartKey(), &stream, false), 0);
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(stream->Open(kEosOpenRead), 0);
    // Source and target are parts of the same package, so this reads one part while writing
    // another.
    ASSERT_EQ(m_context.WritePartFromStream(L"/FromStream.xml", stream, CXEKPartKey(), kXEKFilterNone), 0);
    stream->Close();

    // The length leaves out the terminating null that sizeof counts.
    std::unique_ptr<CXMLDOMDocument> dom(
        CXMLDOMDocument::LoadFromBuffer(reinterpret_cast<const uint8_t*>(kBook), int(sizeof(kBook) - 1)));
    ASSERT_NE(dom, nullptr);
    ASSERT_EQ(m_context.WritePartFromDOM(L"/FromDom.xml", dom.get(), CXEKPartKey(), kXEKFilterDeflate), 0);

    for (const wchar_t* path : {L"/FromFile.xml", L"/FromStream.xml", L"/FromDom.xml"}) {
        const BindOutcome outcome = Parse(path, CXEKPartKey());
        EXPECT_EQ(outcome.result, 0);
        EXPECT_EQ(outcome.bound, kBookBound);
    }
    // The DOM part was written as UTF-16 with its declaration.
    uint8_t* data = nullptr;
    int64_t size = 0;
    ASSERT_EQ(m_context.ReadPartData(L"/FromDom.xml", CXEKPartKey(), &data, &size, 0), 0);
    // The buffer belongs to the caller and is released with delete[], which this pointer sees to.
    std::unique_ptr<uint8_t[]> owned(data);
    ASSERT_GE(size, 2);
    // FF FE is the byte order mark of little-endian UTF-16.
    EXPECT_EQ(data[0], 0xFF);
    EXPECT_EQ(data[1], 0xFE);
}

TEST_F(DocContextPackageTest, ReadPartDataWholeAndStored)
{
    // One MiB of zeros with a letter at the start of each 4096-byte block: a at 0, b at 4096 and a
    // again after 26 blocks. It deflates well, and a block that is lost or out of place shows in
    // the comparison.
    std::string big(1 << 20, '\0');
    for (size_t i = 0; i < big.size(); i += 4096)
        big[i] = char('a' + i / 4096 % 26);
    ASSERT_EQ(Write(L"/Big.bin", big, CXEKPartKey(), kXEKFilterDeflate), 0);
    m_context.SetSecurityPart(&m_security);
    ASSERT_EQ(Write(L"/Secret.bin", big, m_context.GetBaseKey(), kXEKFilterDeflate), 0);
    for (const wchar_t* path : {L"/Big.bin", L"/Secret.bin"}) {
        // Only the part whose name starts with S was written with a key, so only that one is read
        // with it.
        const CXEKPartKey key = path[1] == L'S' ? m_context.GetBaseKey() : CXEKPartKey();
        // Both values of the last argument have to give the clear, unpacked bytes, for the
        // enciphered part as well.
        for (int stored : {0, 1}) {
            uint8_t* data = nullptr;
            int64_t size = 0;
            ASSERT_EQ(m_context.ReadPartData(path, key, &data, &size, stored), 0) << stored;
            std::unique_ptr<uint8_t[]> owned(data);
            ASSERT_EQ(size, int64_t(big.size()));
            EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size_t(size)), big);
        }
    }
    // Both outputs start with wrong values, so the checks show that a failed read resets them. The
    // pointer is never followed.
    uint8_t* data = reinterpret_cast<uint8_t*>(1);
    int64_t size = 5;
    EXPECT_NE(m_context.ReadPartData(L"/Nothing.bin", CXEKPartKey(), &data, &size, 1), 0);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0);
    // Without a place for the data the call is refused with a result of its own, 5, even though
    // the part exists.
    EXPECT_EQ(m_context.ReadPartData(L"/Big.bin", CXEKPartKey(), nullptr, &size, 1), 5);
}

TEST_F(DocContextPackageTest, TargetPackageAndSecurityInForce)
{
    EXPECT_EQ(m_context.GetTargetPackage(), m_package.get());
    // With no security part attached, keys come back empty and parts are written in the clear.
    EXPECT_TRUE(m_context.GetPartKey(0, L"/a", 0).IsEmpty());
    EXPECT_TRUE(m_context.GetBaseKeyIfActive().IsEmpty());
    EXPECT_EQ(m_context.GetSecurity(), nullptr);

    m_context.SetSecurityPart(&m_security);
    EXPECT_EQ(m_context.GetSecurity(), &m_security);
    // The pointers are compared, not the bytes: the key for a part is the very buffer of the base
    // key.
    EXPECT_EQ(m_context.GetPartKeyIfActive(1, L"/a", 0).keyBytes, m_context.GetBaseKey().keyBytes);
    // While the security is edited its copy is in force.
    ASSERT_EQ(m_security.BeginEdit(), 0);
    CXEKSecurityPart* second = m_security.GetEditCopy();
    ASSERT_NE(second, nullptr);
    // The copy gets another method and another key, so the checks below can tell which of the two
    // parts is in force.
    second->encryptMethod = L"Second";
    second->localSecurity->SetContentKey(kKey + 8, 8);
    EXPECT_EQ(m_context.GetSecurity(), second);
    EXPECT_EQ(m_context.GetBaseKeyIfActive().method, L"Second");
    // GetBaseKey keeps to the attached part during an edit, while GetBaseKeyIfActive follows the
    // copy; a caller has to choose between them.
    EXPECT_EQ(m_context.GetBaseKey().method, L"AES-128-CTR"); // the attached part itself

    VpkPackagePtr target = MakePackage();
    ASSERT_EQ(target->Create(CWideString(), 16, 0x102, 4, 0), 0);
    m_context.SetTargetPackage(target.get());
    EXPECT_TRUE(m_context.HasTargetPackage());
    EXPECT_EQ(m_context.GetTargetPackage(), target.get());
    // A copy into another package is enciphered as the document is, with
    // the edited copy's keys.
    EXPECT_EQ(m_context.GetSecurity(), second);
    EXPECT_EQ(m_context.GetBaseKeyIfActive().method, L"Second");
    EXPECT_FALSE(m_context.GetPartKey(0, L"/a", 0).IsEmpty());
    // Writers go to the target, readers stay with the source.
    ASSERT_EQ(Write(L"/Saved.xml", kBook, CXEKPartKey(), kXEKFilterNone), 0);
    EXPECT_EQ(ReadText(*target, L"/Saved.xml"), kBook);
    // The part exists only in the target, so the parse, which looks in the source, does not find
    // it.
    EXPECT_NE(Parse(L"/Saved.xml", CXEKPartKey()).result, 0);
    // The target is a local that ends with this test while the context holds a plain pointer to
    // it, so it is detached here; the writers then go to the source again.
    m_context.SetTargetPackage(nullptr);
    EXPECT_EQ(m_context.GetTargetPackage(), m_package.get());
}

TEST_F(DocContextPackageTest, PackageFormatAndSchemaSet)
{
    // The part namer was set up along with the package, with no separate call.
    EXPECT_EQ(m_context.GetPartNamer()->GetPackage(), m_package.get());
    m_context.SetFormat(kXEKFormat11, 2);
    EXPECT_EQ(m_context.GetFormatVersion(), kXEKFormat11);
    EXPECT_EQ(m_context.GetProfile(), 2);
    ASSERT_NE(m_context.GetSchemaSet(), nullptr);
    // The pointers are compared: the context uses the very set that Get returns for its version
    // and profile, and another version has a different one.
    EXPECT_EQ(m_context.GetSchemaSet(), CXEKSchemaSet::Get(kXEKFormat11, 2));
    EXPECT_NE(m_context.GetSchemaSet(), CXEKSchemaSet::Get(kXEKFormat12, 2));
    EXPECT_EQ(m_context.GetSchemaSet()->GetVersion(), kXEKFormat11);
    m_context.ReleasePartNamer();
    EXPECT_EQ(m_context.GetPartNamer(), nullptr);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
