/*
 * Checks the XML that action sets write and the codes they answer when they cannot write. Sets are
 * built through the editing interfaces or bound from a small document, then go through Written,
 * which runs the set's writer on a memory stream and hands back the text for comparison. The
 * fixture binds a four-page document before each test, because destinations turn page IDs into
 * numbers and back through the document in the shared context. Further tests make the writer fail
 * at one call after another, bind written text again to compare the bytes, and write the whole
 * document.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Engine/Base/Stream/DynamicMemoryStream.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/Outline.h"
#include "Engine/VELM/Interactive/Actions.h"
#include "support/velm/VelmBookFixture.h"
#include "support/velm/VelmDocDoubles.h"
#include "support/velm/VelmFailingXmlWriter.h"
#include "support/velm/VelmModelDoubles.h"

namespace ORVIA_UNITY_ID {

namespace {

// A document of four pages (IDs 101, 102 and 104 number 1-3, 103 is page
// 4); actions made through the editing interfaces join its context.
class ActionsWriteTest : public VelmBookTest {
protected:
    void SetUp() override
    {
        // The base class goes first, as LoadDocument uses the context and the package that it
        // prepares. Even without actions the load is needed, since it gives the context the pages
        // that destinations are looked up in.
        VelmBookTest::SetUp();
        LoadDocument("");
    }

    // Binds the document with the actions under its first outline entry;
    // those actions, or null.
    CXEKActions* LoadDocument(const std::string& actions, int32_t version = 0x102)
    {
        // The version is set before the schema set is asked for below, so that the document binds
        // under the format the caller wants.
        m_context.SetFormat(version, 16);
        Write(L"/Doc_0/Document.xml",
              VelmDocumentOfPages(4, "<Outlines><OutlineElem Title='t'>" + actions + "</OutlineElem></Outlines>"));
        // This destroys the document of an earlier call, so a set returned by that call must not
        // be used afterwards.
        m_doc = std::make_unique<CXEKDoc>();
        m_doc->SetContext(&m_context);
        m_log = Bind(L"/Doc_0/Document.xml", m_context.GetSchemaSet()->GetDocumentSchema(), m_doc.get());
        // A failed bind can leave the outline out; the caller then gets null and can show m_log to
        // tell why.
        if (m_doc->outlines == nullptr || m_doc->outlines->GetChild(0) == nullptr)
            return nullptr;
        return m_doc->outlines->GetChild(0)->actions;
    }

    std::unique_ptr<CXEKActions> NewActions()
    {
        auto actions = std::make_unique<CXEKActions>();
        actions->SetContext(&m_context);
        return actions;
    }

    // A new action of the set with the event, and its companion.
    static CXEKActionElement* NewAction(CXEKActions& actions, int event)
    {
        CXEKAction* action = actions.EnsureElement()->AddAction();
        CXEKActionElement* element = action->EnsureElement();
        element->SetEvent(event);
        return element;
    }

    // The caller must name the companion type that belongs to the kind, as the cast is not
    // checked. A kind that AddOperation refuses gives null.
    template <class Element>
    static Element* AddOp(CXEKActionElement* action, int kind)
    {
        CXEKActionOp* op = action->AddOperation(kind);
        return op != nullptr ? static_cast<Element*>(op->EnsureElement()) : nullptr;
    }

    // One action holding one operation of every kind, each complete.
    void FillEveryKind(CXEKActions& actions, int event = 3)
    {
        // The operations are added in the order of their kinds, so kind k sits at index k - 1.
        // WrittenActionsBindBackAndWriteTheSameBytes removes two of them by index and depends on
        // this order.
        CXEKActionElement* action = NewAction(actions, event);
        auto* go = AddOp<CXEKGotoActionElement>(action, CXEKActionOp::kGoto);
        go->SetDestType(1);
        go->SetPageID(104);
        go->SetTop(10);
        go->SetLeft(20);
        go->SetZoom(1.5);
        auto* remote = AddOp<CXEKGotoRActionElement>(action, CXEKActionOp::kGotoR);
        remote->SetFile(L"other.velm");
        remote->SetDestType(2);
        remote->SetPageNum(7);
        auto* launch = AddOp<CXEKLaunchActionElement>(action, CXEKActionOp::kLaunch);
        launch->SetFile(L"@run.exe");
        launch->SetOSType(2);
        launch->SetParameters(L"-x");
        auto* uri = AddOp<CXEKURIActionElement>(action, CXEKActionOp::kURI);
        uri->SetURI(L"http://a.b/?x&y");
        uri->SetBase(L"http://a.b/");
        auto* play = AddOp<CXEKSoundActionElement>(action, CXEKActionOp::kSound);
        play->SetSound(&m_sound);
        play->SetVolume(40);
        play->SetSynchronous(true);
        auto* film = AddOp<CXEKMovieActionElement>(action, CXEKActionOp::kMovie);
        film->SetMovie(&m_movie);
        film->SetOperator(2);
        auto* submit = AddOp<CXEKSubmitActionElement>(action, CXEKActionOp::kSubmit);
        submit->SetType(2);
        submit->SetURI(L"mailto:x");
        submit->AddField(L"f1");
        // The empty name is dropped, so just f1 and f2 reach the XML.
        submit->AddField(L"");
        submit->AddField(L"f2");
        auto* reset = AddOp<CXEKResetActionElement>(action, CXEKActionOp::kReset);
        reset->AddField(L"f3");
        auto* run = AddOp<CXEKRunScriptActionElement>(action, CXEKActionOp::kRunScript);
        run->SetScript(&m_script);
        run->SetRefresh(true);
    }

    // Written by a writer of the document part, as the owners write.
    static std::string Written(CXEKActions& actions, int32_t profile, int32_t version, int* result)
    {
        // The stream is declared before the writer that points to it, so it is destroyed after it.
        CEosDynamicMemoryStream stream;
        const CWideString part(L"/Doc_0/Document.xml");
        std::unique_ptr<CXMLWriter> writer(CreateXMLWriter(&stream, &part));
        XMLWriterSettings settings;
        // Without a byte order mark and a declaration the text can be compared directly with the
        // literals in the tests. WriteDeclaration is still called, because it hands the settings
        // to the writer.
        settings.noByteOrderMark = 1;
        settings.noDeclaration = 1;
        EXPECT_EQ(writer->WriteDeclaration(&settings), 0);
        *result = actions.EnsureElement()->Write(writer.get(), profile, version);
        // The stream is read after the writer is closed, when the text is finished.
        writer->Close();
        const Bytes bytes = ContentOf(&stream);
        return std::string(bytes.begin(), bytes.end());
    }

    // For sets that must write without error. The result starts at -1, so one that was never
    // filled in fails as well.
    static std::string Written(CXEKActions& actions, int32_t profile, int32_t version)
    {
        int result = -1;
        std::string text = Written(actions, profile, version, &result);
        EXPECT_EQ(result, 0) << text;
        return text;
    }

    // Actions keep the address of a resource, so these live in the fixture and outlast the sets of
    // a test. The second number is the ID that appears in the XML, such as 31 for the sound.
    CTestResource m_sound{17, 31};
    CTestResource m_movie{18, 32};
    CTestResource m_script{11, 33};
    std::unique_ptr<CXEKDoc> m_doc;
    std::wstring m_log;
};

TEST_F(ActionsWriteTest, EveryOperationKindWritesItsElementInTheFullProfile)
{
    auto actions = NewActions();
    FillEveryKind(*actions);
    actions->EnsureElement()->SetHighlightMode(2);
    // The highlight mode comes before the actions although it was set after them. The ampersand in
    // the URI must come out escaped.
    EXPECT_EQ(Written(*actions, 16, 0x102),
              "<HighlightMode>InvertBorder</HighlightMode><Action Event=\"LMD\">"
              "<Goto><Dest PageID=\"104\" Type=\"XYZ\" Top=\"10\" Left=\"20\" Zoom=\"1.5\"/></Goto>"
              "<GotoR><File>other.velm</File><Dest PageNum=\"7\" Type=\"Fit\"/></GotoR>"
              "<Launch OSType=\"Unix\"><File>@run.exe</File><Parameters>-x</Parameters></Launch>"
              "<URI URI=\"http://a.b/?x&amp;y\" Base=\"http://a.b/\"/>"
              "<Sound Volume=\"40\" Synchronous=\"true\"><Sound>31</Sound></Sound>"
              "<Movie><Movie>32</Movie><Operator>Pause</Operator></Movie>"
              "<Submit Type=\"Mail\"><URI>mailto:x</URI><Fields>f1</Fields><Fields>f2</Fields></Submit>"
              "<Reset><Fields>f3</Fields></Reset>"
              "<RunScript Refresh=\"true\"><Script>33</Script></RunScript></Action>");
}

// Profile 1 keeps just the Goto, and profile 8 keeps the first six kinds at each version. Profiles
// 2 and 16 write all nine at 0x102, but leave RunScript out before that.
TEST_F(ActionsWriteTest, TheProfileAndVersionFilterTheOperations)
{
    const std::vector<std::string> all = {"Goto",  "GotoR",  "Launch", "URI",      "Sound",
                                          "Movie", "Submit", "Reset",  "RunScript"};
    // The slices depend on the order of the names above: dropping the last leaves out RunScript,
    // and the first six run from Goto to Movie. The found names are collected in the same order,
    // so the lists compare directly.
    const std::vector<std::string> noScript(all.begin(), all.end() - 1);
    const std::vector<std::string> media(all.begin(), all.begin() + 6);
    const std::vector<std::string> gotoOnly = {"Goto"};
    struct Case {
        int32_t profile;
        int32_t version;
        const std::vector<std::string>* expected;
    } cases[] = {
        {1, 0x100, &gotoOnly}, {1, 0x101, &gotoOnly},  {1, 0x102, &gotoOnly},  {2, 0x100, &noScript},
        {2, 0x101, &noScript}, {2, 0x102, &all},       {8, 0x100, &media},     {8, 0x101, &media},
        {8, 0x102, &media},    {16, 0x100, &noScript}, {16, 0x101, &noScript}, {16, 0x102, &all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.profile) + " " + std::to_string(c.version));
        auto actions = NewActions();
        FillEveryKind(*actions);
        const std::string xml = Written(*actions, c.profile, c.version);
        std::vector<std::string> found;
        // A name counts only when a closing bracket or a space follows it, so Goto is not found
        // inside GotoR. An element with neither attributes nor children would be missed, which is
        // why FillEveryKind gives the Reset a field.
        for (const std::string& name : all)
            if (xml.find("<" + name + ">") != std::string::npos || xml.find("<" + name + " ") != std::string::npos)
                found.push_back(name);
        // The Sound and Movie children share their operation's name.
        EXPECT_EQ(found, *c.expected) << xml;
        // True in each row, as the Goto can be written in all four profiles.
        EXPECT_TRUE(actions->EnsureElement()->HasWritableActions(c.profile, c.version));
    }
}

TEST_F(ActionsWriteTest, SetsWithNothingWritableAreLeftOutByTheirOwners)
{
    auto actions = NewActions();
    CXEKActionElement* action = NewAction(*actions, 1);
    // Neither Launch nor Submit is written in profile 1, so the same set has nothing to write
    // there but two operations in profile 2.
    AddOp<CXEKLaunchActionElement>(action, CXEKActionOp::kLaunch)->SetFile(L"@x");
    AddOp<CXEKSubmitActionElement>(action, CXEKActionOp::kSubmit)->SetURI(L"u");
    EXPECT_FALSE(actions->EnsureElement()->HasWritableActions(1, 0x102));
    EXPECT_TRUE(actions->EnsureElement()->HasWritableActions(2, 0x102));
    int result = -1;
    // A set with nothing to write leaves no trace, not even an empty Actions element, and that
    // counts as success. In profile 2 the Submit shows the type Http, which it has without
    // SetType.
    EXPECT_EQ(XEKWrittenXml(
                  [&](CXMLWriter* writer) { return XEKWriteActionsChild(writer, actions.get(), 1, 0x102, 1, 2, 3); },
                  &result),
              "");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(XEKWrittenXml(
                  [&](CXMLWriter* writer) { return XEKWriteActionsChild(writer, actions.get(), 2, 0x102, 1, 2, 3); },
                  &result),
              "<Actions><Action Event=\"ME\"><Launch><File>@x</File></Launch>"
              "<Submit Type=\"Http\"><URI>u</URI></Submit></Action></Actions>");
    // A Goto and a RunScript at 1.1: only the Goto.
    auto mixed = NewActions();
    CXEKActionElement* both = NewAction(*mixed, 2);
    AddOp<CXEKGotoActionElement>(both, CXEKActionOp::kGoto)->SetDestType(2);
    CTestResource script(11, 5);
    AddOp<CXEKRunScriptActionElement>(both, CXEKActionOp::kRunScript)->SetScript(&script);
    // The action is still written when some of its operations are filtered out; the RunScript
    // needs version 0x102.
    EXPECT_EQ(Written(*mixed, 16, 0x101), "<Action Event=\"MX\"><Goto><Dest Type=\"Fit\"/></Goto></Action>");
}

TEST_F(ActionsWriteTest, EventNamesFollowTheProfile)
{
    // The name depends on the event and the profile together. Event 16 is FDC in profile 16 but
    // LMD in profiles 1 and 8, and event 13 is WP in profile 2 but LMD in profile 8. An event is
    // written as LMD in such a profile; it does not stop the writer.
    struct Case {
        int event;
        int32_t profile;
        const char* name;
    } cases[] = {
        {13, 8, "LMD"}, {13, 2, "WP"},  {9, 8, "DO"},    {9, 1, "LMD"}, {16, 1, "LMD"},
        {8, 1, "FL"},   {16, 8, "LMD"}, {16, 16, "FDC"}, {12, 8, "DS"}, {1, 1, "ME"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        auto actions = NewActions();
        // A Goto carries the event because it is written in every profile of the table.
        AddOp<CXEKGotoActionElement>(NewAction(*actions, c.event), CXEKActionOp::kGoto)->SetDestType(2);
        EXPECT_EQ(Written(*actions, c.profile, 0x102),
                  std::string("<Action Event=\"") + c.name + "\"><Goto><Dest Type=\"Fit\"/></Goto></Action>");
    }
}

TEST_F(ActionsWriteTest, OperationDefaultsAreNotWritten)
{
    auto actions = NewActions();
    CXEKActionElement* action = NewAction(*actions, 1);
    CTestResource sound(17, 4);
    // The volume is left at its default of 100 and so is not written. Synchronous is set but does
    // not show either, because Repeat is on.
    auto* loud = AddOp<CXEKSoundActionElement>(action, CXEKActionOp::kSound);
    loud->SetSound(&sound);
    loud->SetRepeat(true);
    loud->SetSynchronous(true);
    auto* quiet = AddOp<CXEKSoundActionElement>(action, CXEKActionOp::kSound);
    quiet->SetSound(&sound);
    // A volume below zero is written as 0, which differs from the default and so appears.
    quiet->SetVolume(-3);
    CTestResource movie(18, 6);
    // Without an operator the Movie element holds nothing but the movie's ID.
    AddOp<CXEKMovieActionElement>(action, CXEKActionOp::kMovie)->SetMovie(&movie);
    auto* remote = AddOp<CXEKGotoRActionElement>(action, CXEKActionOp::kGotoR);
    remote->SetFile(L"f");
    remote->SetDestType(2);
    // The empty name is dropped, and a Reset without fields is valid and written as an empty
    // element.
    AddOp<CXEKResetActionElement>(action, CXEKActionOp::kReset)->AddField(L"");
    auto* away = AddOp<CXEKGotoRActionElement>(action, CXEKActionOp::kGotoR);
    away->SetFile(L"g");
    // The other GotoR never sets this and gets no NewWindow attribute, whereas false is written.
    away->SetNewWindow(false);
    away->SetDestType(2);
    EXPECT_EQ(Written(*actions, 16, 0x102),
              "<Action Event=\"ME\"><Sound Repeat=\"true\"><Sound>4</Sound></Sound>"
              "<Sound Volume=\"0\"><Sound>4</Sound></Sound><Movie><Movie>6</Movie></Movie>"
              "<GotoR><File>f</File><Dest Type=\"Fit\"/></GotoR><Reset/>"
              "<GotoR NewWindow=\"false\"><File>g</File><Dest Type=\"Fit\"/></GotoR></Action>");
}

TEST_F(ActionsWriteTest, DestinationsNamePagesByIDOrNumberThroughTheDocument)
{
    // Types 1 to 5 are XYZ, Fit, FitH, FitV and FitR, and each writes only the sides that it uses:
    // FitH keeps Top, FitV keeps Left, and Fit drops them all. A side of 0 is left out, as Bottom
    // is in the FitR row, and 0.00005 counts as 0, while negative sides are kept. A zoom of -1 is
    // not written. The anchor name appears in profile 2 but not in profile 1.
    struct Case {
        int type;
        int32_t pageID;
        int32_t pageNum;
        const wchar_t* anchor;
        double left, top, right, bottom, zoom;
        int32_t profile;
        int32_t version;
        bool remote;
        const char* expected;
    } cases[] = {
        // Page by ID from 1.2; by the document's number before.
        {2, 104, 0, L"", 0, 0, 0, 0, 0, 16, 0x102, false, "PageID=\"104\" Type=\"Fit\""},
        {2, 104, 0, L"", 0, 0, 0, 0, 0, 16, 0x101, false, "PageNum=\"3\" Type=\"Fit\""},
        {2, 0, 2, L"", 0, 0, 0, 0, 0, 16, 0x102, false, "PageID=\"102\" Type=\"Fit\""},
        {2, 0, 4, L"", 0, 0, 0, 0, 0, 16, 0x100, false, "PageNum=\"4\" Type=\"Fit\""},
        // Another file's pages always by number.
        {2, 103, 0, L"", 0, 0, 0, 0, 0, 16, 0x102, true, "PageNum=\"4\" Type=\"Fit\""},
        // A page the document does not know goes without a page.
        {2, 0, 0, L"", 0, 0, 0, 0, 0, 16, 0x102, false, "Type=\"Fit\""},
        {2, 999, 0, L"", 0, 0, 0, 0, 0, 16, 0x101, false, "Type=\"Fit\""},
        {1, 0, 0, L"", 0.00005, 0, 0, 0, 0, 16, 0x102, false, "Type=\"XYZ\""},
        {1, 0, 0, L"", -3, -0.5, 0, 0, -1, 16, 0x102, false, "Type=\"XYZ\" Top=\"-0.5\" Left=\"-3\""},
        {1, 0, 1, L"a<b", 1, 2, 0, 0, 2, 2, 0x101, false,
         "PageNum=\"1\" AnchorName=\"a&lt;b\" Type=\"XYZ\" Top=\"2\" Left=\"1\" Zoom=\"2\""},
        {1, 0, 1, L"anchor", 1, 2, 0, 0, 2, 1, 0x101, false,
         "PageNum=\"1\" Type=\"XYZ\" Top=\"2\" Left=\"1\" Zoom=\"2\""},
        {3, 0, 0, L"", 1, 2, 3, 4, 5, 16, 0x102, false, "Type=\"FitH\" Top=\"2\""},
        {4, 0, 0, L"", 1, 2, 3, 4, 5, 16, 0x102, false, "Type=\"FitV\" Left=\"1\""},
        {5, 0, 0, L"", 1, 2, 3, 0, 5, 16, 0x102, false, "Type=\"FitR\" Left=\"1\" Right=\"3\" Top=\"2\""},
    };
    // The pages in document order have the IDs 101, 102, 104 and 103. So ID 104 is written as
    // number 3 before 1.2, and number 2 as ID 102 from 1.2 on. ID 999 matches no page, so the
    // destination is written without one and is no error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        auto actions = NewActions();
        CXEKActionElement* action = NewAction(*actions, 1);
        // One arm is cast to the shared base so that both arms of the conditional have a common
        // type.
        CXEKDestElement* dest =
            c.remote ? static_cast<CXEKDestElement*>(AddOp<CXEKGotoRActionElement>(action, CXEKActionOp::kGotoR))
                     : AddOp<CXEKGotoActionElement>(action, CXEKActionOp::kGoto);
        if (c.remote)
            static_cast<CXEKGotoRActionElement*>(dest)->SetFile(L"f");
        dest->SetDestType(c.type);
        // The remote companion ignores IDs: stored straight for the case.
        if (c.remote)
            static_cast<CXEKGotoRAction*>(actions->GetAction(0)->GetOperation(0))->dest.SetPageId(c.pageID);
        else if (c.pageID != 0)
            dest->SetPageID(c.pageID);
        // Zero means that the row sets no number. Calling the setter anyway could clear the ID
        // stored just before.
        if (c.pageNum != 0)
            dest->SetPageNum(c.pageNum);
        dest->SetAnchorName(c.anchor);
        // The sides are stored for each type, used or not, so the row shows what the writer picks.
        // Left is set before Top but written after it in XYZ: the order of attributes comes from
        // the writer.
        dest->SetLeft(c.left);
        dest->SetTop(c.top);
        dest->SetRight(c.right);
        dest->SetBottom(c.bottom);
        dest->SetZoom(c.zoom);
        const std::string xml = Written(*actions, c.profile, c.version);
        // The wrapper starts right before the first expected attribute and closes right after the
        // last, so an attribute too many fails as well as a missing one.
        const std::string wrapped = c.remote ? std::string("<GotoR><File>f</File><Dest ") + c.expected + "/></GotoR>"
                                             : std::string("<Goto><Dest ") + c.expected + "/></Goto>";
        EXPECT_NE(xml.find(wrapped), std::string::npos) << xml;
    }
}

TEST_F(ActionsWriteTest, DestinationPageFieldsClearEachOther)
{
    // The operations stand alone here, without a set or a context, as storing the page fields
    // needs neither.
    CXEKGotoAction go;
    auto* element = static_cast<CXEKGotoActionElement*>(go.EnsureElement());
    element->SetPageID(7);
    element->SetPageNum(3);
    EXPECT_EQ(go.dest.pageID, 0);
    EXPECT_EQ(go.dest.pageNum, 3);
    element->SetPageID(9);
    EXPECT_EQ(go.dest.pageNum, 0);
    EXPECT_EQ(go.dest.pageID, 9);
    CXEKGotoRAction remote;
    auto* other = static_cast<CXEKGotoRActionElement*>(remote.EnsureElement());
    // On a GotoR the ID setter does nothing: number 4 survives it and the ID stays 0. Another
    // file's pages are known by number alone.
    other->SetPageNum(4);
    other->SetPageID(11);
    EXPECT_EQ(remote.dest.pageNum, 4);
    EXPECT_EQ(remote.dest.pageID, 0);
}

TEST_F(ActionsWriteTest, FaultsOfTheModelAnswerTheirCodes)
{
    // Each row makes one fault in a new set and names the code that Write must answer. A set with
    // no list and one with an empty list answer alike. Event 17 and destination type 6 are each
    // one past the last value that the tests above write. A launch file of x is never stored, so
    // it counts as missing and gives the same code as a GotoR without a file.
    struct Case {
        const char* name;
        std::function<void(CXEKActions&)> make;
        int code;
    } cases[] = {
        {"highlight",
         [&](CXEKActions& a) {
             // The operations are complete, so the highlight mode is the one thing left to fail;
             // the modes 1 and 2 are written in other tests.
             FillEveryKind(a);
             a.EnsureElement()->SetHighlightMode(3);
         },
         20120205},
        {"no list", [](CXEKActions&) {}, 20120211},
        {"empty list", [](CXEKActions& a) { a.action = new std::vector<CXEKAction*>(); }, 20120211},
        {"event", [&](CXEKActions& a) { FillEveryKind(a, 17); }, 20120611},
        {"dest type", [](CXEKActions& a) { AddOp<CXEKGotoActionElement>(NewAction(a, 1), 1)->SetDestType(6); },
         20120844},
        {"gotor file", [](CXEKActions& a) { AddOp<CXEKGotoRActionElement>(NewAction(a, 1), 2); }, 1092},
        {"launch file", [](CXEKActions& a) { AddOp<CXEKLaunchActionElement>(NewAction(a, 1), 3)->SetFile(L"x"); },
         1092},
        {"launch os",
         [](CXEKActions& a) {
             // The file is set first so that the OS type is the fault, and not a missing file.
             auto* launch = AddOp<CXEKLaunchActionElement>(NewAction(a, 1), 3);
             launch->SetFile(L"@x");
             launch->SetOSType(3);
         },
         20121026},
        {"uri", [](CXEKActions& a) { AddOp<CXEKURIActionElement>(NewAction(a, 1), 4)->SetBase(L"b"); }, 1093},
        {"sound", [](CXEKActions& a) { AddOp<CXEKSoundActionElement>(NewAction(a, 1), 5); }, 20121127},
        {"movie", [](CXEKActions& a) { AddOp<CXEKMovieActionElement>(NewAction(a, 1), 6)->SetOperator(1); }, 20121168},
        {"submit type",
         [](CXEKActions& a) {
             // The URI is present, so the type is the fault. In the next row the type keeps its
             // default, and the check gets as far as the absent URI.
             auto* submit = AddOp<CXEKSubmitActionElement>(NewAction(a, 1), 7);
             submit->SetURI(L"u");
             submit->SetType(0);
         },
         20121241},
        {"submit uri", [](CXEKActions& a) { AddOp<CXEKSubmitActionElement>(NewAction(a, 1), 7); }, 20121245},
        {"script", [](CXEKActions& a) { AddOp<CXEKRunScriptActionElement>(NewAction(a, 1), 9); }, 1094},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto actions = NewActions();
        c.make(*actions);
        // Zero is no code of the table, so a result that was never filled in fails the comparison.
        int result = 0;
        Written(*actions, 16, 0x102, &result);
        EXPECT_EQ(result, c.code);
    }
    // What only an Action written directly meets: nothing to write.
    auto actions = NewActions();
    CXEKActionElement* action = NewAction(*actions, 1);
    const auto actionResult = [&](int32_t profile) {
        int result = 0;
        // The element is opened and closed here because the action writes just its attributes and
        // children. It is closed even after a failure, to keep the writer balanced, and the code
        // of the action itself is what counts.
        XEKWrittenXml(
            [&](CXMLWriter* writer) {
                writer->StartElement(L"Action");
                const int written = action->Write(writer, profile, 0x102);
                writer->EndElement(L"Action");
                return written;
            },
            &result);
        return result;
    };
    // An action with an empty list and one whose list was cleared away answer the same code.
    EXPECT_EQ(actionResult(16), 20120688);
    action->ClearOperations();
    EXPECT_EQ(actionResult(16), 20120688);
    AddOp<CXEKURIActionElement>(action, 4)->SetURI(L"u");
    // Now there is an operation, but profile 1 does not write a URI. That has a code of its own,
    // apart from having no operations at all.
    EXPECT_EQ(actionResult(1), 20120760);
    EXPECT_EQ(actionResult(2), 0);
    // The set is valid by now, so the 5 can only come from the null writer.
    EXPECT_EQ(actions->EnsureElement()->Write(nullptr, 16, 0x102), 5);
    EXPECT_EQ(action->Write(nullptr, 16, 0x102), 5);
    CXEKDest dest;
    EXPECT_EQ(XEKWriteDest(nullptr, nullptr, 16, 0x102, dest, true), 5);
}

TEST_F(ActionsWriteTest, AFailingWriterStopsAtItsStepAndKeepsWhatWasWritten)
{
    auto actions = NewActions();
    // The set has to pass through each write step whose code is listed at the end: all kinds of
    // operation, all kinds of segment, the five destination types, and the optional parts that
    // defaults would leave out. A new write step needs something here that reaches it.
    FillEveryKind(*actions);
    CXEKActionElement* action = NewAction(*actions, 1);
    CXEKRegionPath* area = action->AddRegionPath();
    CXEKRegionPathElement* region = area->EnsureRegionElement();
    region->SetStart(1, 2);
    region->LineTo(3, 4);
    region->QuadraticBezierTo(5, 6, 7, 8);
    region->CubicBezierTo(1, 1, 2, 2, 3, 3);
    region->ArcTo(9, 9, 2, 2, 0, false, true);
    // Nonzero sides, a zoom, a page and an anchor make each type write all the attributes it can
    // have.
    for (int type = 1; type <= 5; ++type) {
        auto* go = AddOp<CXEKGotoActionElement>(action, 1);
        go->SetDestType(type);
        go->SetPageID(102);
        go->SetAnchorName(L"a");
        go->SetLeft(1);
        go->SetTop(2);
        go->SetRight(3);
        go->SetBottom(4);
        go->SetZoom(5);
    }
    auto* remote = AddOp<CXEKGotoRActionElement>(action, 2);
    remote->SetFile(L"f");
    // Set to false because the default would not be written, and its step would then not be
    // reached.
    remote->SetNewWindow(false);
    remote->SetDestType(2);
    actions->EnsureElement()->SetHighlightMode(1);

    CEosDynamicMemoryStream whole;
    // With -1 no call fails. This run gives the complete text and the number of calls to go
    // through below.
    CFailingXMLWriter complete(&whole, -1);
    XMLWriterSettings settings;
    settings.noDeclaration = 1;
    settings.noByteOrderMark = 1;
    ASSERT_EQ(complete.WriteDeclaration(&settings), 0);
    ASSERT_EQ(actions->EnsureElement()->Write(&complete, 16, 0x102), 0);
    complete.Close();
    const Bytes full = ContentOf(&whole);
    const int calls = complete.Calls();
    std::set<int> codes;
    // Fails the first call, then the second, and so on up to the last. Each index must make Write
    // fail, while WriteDeclaration must still succeed even for index 0, so the declaration must
    // not be among the counted calls.
    for (int failAt = 0; failAt < calls; ++failAt) {
        CEosDynamicMemoryStream stream;
        CFailingXMLWriter writer(&stream, failAt);
        ASSERT_EQ(writer.WriteDeclaration(&settings), 0);
        const int result = actions->EnsureElement()->Write(&writer, 16, 0x102);
        ASSERT_NE(result, 0) << failAt;
        codes.insert(result);
        writer.Close();
        const Bytes part = ContentOf(&stream);
        // What was streamed before the failing step stays.
        ASSERT_LE(part.size(), full.size());
        // Up to two bytes at the end are not compared, since closing a writer that stopped midway
        // can end the text differently from the full run. The minimum keeps the range valid for a
        // part shorter than that. The size check above matters too, as std::equal does not test
        // the end of the second range.
        EXPECT_TRUE(
            std::equal(part.begin(), part.end() - std::min<ptrdiff_t>(2, part.end() - part.begin()), full.begin()))
            << failAt;
    }
    // Each of these codes must have come up for some failing call. The set keeps a repeated code
    // once, so the count is 0 or 1. A code that is missing from this list would go unnoticed.
    for (int code : {20120207, 20120220, 20120614, 20120620, 20120627, 20120644, 20120675, 20120677, 20120682, 20120684,
                     20120700, 20120702, 20120794, 20120805, 20120811, 20120814, 20120816, 20120819, 20120821, 20120824,
                     20120826, 20120828, 20120830, 20120832, 20120835, 20120837, 20120839, 20120841, 20120901, 20120903,
                     20120950, 20120952, 20120954, 20121028, 20121030, 20121034, 20121060, 20121062, 20121130, 20121134,
                     20121136, 20121170, 20121172, 20121243, 20121247, 20121249, 20121300, 20121340, 20121342})
        EXPECT_TRUE(codes.count(code) == 1) << code;
}

TEST_F(ActionsWriteTest, RegionsWriteEverySegmentKindLoadedOrEdited)
{
    // The same region is bound from XML here and built through calls below, and both must write
    // the same text. They also share the URI, without which the action would have nothing to
    // write.
    CXEKActions* loaded =
        LoadDocument("<Actions><Action Event='ME'><Region><Area Start='1 2'><Line>3 4</Line>"
                     "<QuadraticBezier Point1='5 6' Point2='7 8'/>"
                     "<CubicBezier Point1='1 1' Point2='9 10' Point3='11 12'/>"
                     "<Arc EndPoint='13 14' EllipseSize='[2 3]' RotationAngle='30' LargeArc='true' "
                     "SweepDirection='false'/></Area><Area Start='0 0'/></Region><URI URI='u'/></Action></Actions>");
    ASSERT_NE(loaded, nullptr) << m_log;
    auto edited = NewActions();
    CXEKActionElement* action = NewAction(*edited, 1);
    AddOp<CXEKURIActionElement>(action, 4)->SetURI(L"u");
    CXEKRegionPathElement* first = action->AddRegionPath()->EnsureRegionElement();
    ASSERT_EQ(first->SetStart(1, 2), 0);
    ASSERT_EQ(first->LineTo(3, 4), 0);
    ASSERT_EQ(first->QuadraticBezierTo(5, 6, 7, 8), 0);
    ASSERT_EQ(first->CubicBezierTo(1, 1, 9, 10, 11, 12), 0);
    ASSERT_EQ(first->ArcTo(13, 14, 2, 3, 30, true, false), 0);
    // A path with just a start is still written, as an empty Area.
    ASSERT_EQ(action->AddRegionPath()->EnsureRegionElement()->SetStart(0, 0), 0);
    // A path without operations writes nothing.
    ASSERT_NE(action->AddRegionPath(), nullptr);
    // The start is written with three decimals, so 1 2 comes back as 1.000 2.000, while the points
    // of the segments keep their short form.
    const std::string region = "<Region><Area Start=\"1.000 2.000\"><Line>3 4</Line>"
                               "<QuadraticBezier Point1=\"5 6\" Point2=\"7 8\"/>"
                               "<CubicBezier Point1=\"1 1\" Point2=\"9 10\" Point3=\"11 12\"/>";
    // The arc is kept apart because it depends on the format: profile 2 leaves it out at 0x100 and
    // writes it from 0x101, while profile 16 has it at 0x100 already. The segments before it and
    // the next area are written either way.
    const std::string arc = "<Arc EndPoint=\"13 14\" EllipseSize=\"[2 3]\" RotationAngle=\"30\" LargeArc=\"true\" "
                            "SweepDirection=\"false\"/>";
    const std::string rest = "</Area><Area Start=\"0.000 0.000\"/></Region><URI URI=\"u\"/></Action>";
    for (CXEKActions* actions : {loaded, edited.get()}) {
        EXPECT_EQ(Written(*actions, 16, 0x100), "<Action Event=\"ME\">" + region + arc + rest);
        EXPECT_EQ(Written(*actions, 2, 0x100), "<Action Event=\"ME\">" + region + rest);
        EXPECT_EQ(Written(*actions, 2, 0x101), "<Action Event=\"ME\">" + region + arc + rest);
    }
    // The loaded area answers from its prepared operations once written.
    const IXEKActionRegion* area = loaded->GetAction(0)->GetRegion(0);
    // The start is not counted, which leaves the line, the two curves and the arc. Index 4 is
    // therefore the last segment and not one past the end.
    EXPECT_EQ(area->GetSegmentCount(), 4);
    XEKPathSegment segment;
    ASSERT_EQ(area->GetSegment(4, &segment), 0);
    EXPECT_EQ(segment.op, 5);
    // The arc's values are its end point, the two sizes of its ellipse, the angle, then the
    // large-arc and sweep flags as 1 and 0.
    EXPECT_EQ(std::vector<double>(segment.values, segment.values + segment.valueCount),
              (std::vector<double>{13, 14, 2, 3, 30, 1, 0}));
    double x = 0;
    double y = 0;
    ASSERT_EQ(area->GetStartPoint(&x, &y), 0);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    // The point itself is not the matter; the loaded and the edited region must just agree on it.
    EXPECT_EQ(loaded->GetAction(0)->HitTest(4, 3), edited->GetAction(0)->HitTest(4, 3));
}

TEST_F(ActionsWriteTest, RegionEditsResetRemoveAndClear)
{
    auto actions = NewActions();
    CXEKActionElement* action = NewAction(*actions, 1);
    AddOp<CXEKURIActionElement>(action, 4)->SetURI(L"u");
    CXEKRegionPath* path = action->AddRegionPath();
    // The casts are needed because a class with several bases can have a different address for
    // each of them. The second interface is answered by the companion and not by the path.
    EXPECT_EQ(path->QueryInterface(63), static_cast<IXEKActionRegion*>(path));
    EXPECT_EQ(path->QueryInterface(141), static_cast<CXEKElement*>(path->EnsureRegionElement()));
    CXEKRegionPathElement* region = path->EnsureRegionElement();
    region->SetStart(5, 5);
    region->LineTo(6, 6);
    region->LineTo(7, 7);
    // Reset drops the lines but does not leave the path empty: one operation remains, a start at 0
    // 0 in place of 5 5, so the path is still written.
    ASSERT_EQ(region->Reset(), 0);
    EXPECT_EQ(path->GetOpCount(), 1);
    EXPECT_EQ(Written(*actions, 16, 0x102),
              "<Action Event=\"ME\"><Region><Area Start=\"0.000 0.000\"/></Region><URI URI=\"u\"/></Action>");
    // There is one path, so index 1 is past the end.
    EXPECT_EQ(action->RemoveRegionPath(1), 5);
    EXPECT_EQ(action->RemoveRegionPath(0), 0);
    // Removing the last path leaves an empty region object behind, and the writer then leaves the
    // Region element out. ClearRegion below drops the object itself, and a removal after that
    // answers 5.
    ASSERT_NE(actions->GetAction(0)->region, nullptr);
    EXPECT_EQ(actions->GetAction(0)->GetRegionCount(), 0);
    EXPECT_EQ(Written(*actions, 16, 0x102), "<Action Event=\"ME\"><URI URI=\"u\"/></Action>");
    EXPECT_EQ(action->ClearRegion(), 0);
    EXPECT_EQ(actions->GetAction(0)->region, nullptr);
    EXPECT_EQ(action->RemoveRegionPath(0), 5);
    // A start must come first: a line cannot become the start.
    CXEKRegionPathElement* lines = action->AddRegionPath()->EnsureRegionElement();
    ASSERT_EQ(lines->LineTo(1, 1), 0);
    EXPECT_NE(lines->SetStart(0, 0), 0);
}

TEST_F(ActionsWriteTest, WrittenActionsBindBackAndWriteTheSameBytes)
{
    for (const int32_t version : {0x100, 0x101, 0x102}) {
        for (const int32_t profile : {1, 2, 8, 16}) {
            SCOPED_TRACE(std::to_string(profile) + " " + std::to_string(version));
            auto actions = NewActions();
            // What the binding reads: no Submit or Reset.
            FillEveryKind(*actions);
            CXEKAction* action = actions->GetAction(0);
            // Index 7 is the Reset and index 6 the Submit. The higher one goes first: removing 6
            // first would shift the Reset down to 6, and index 7 would then hold the RunScript.
            action->EnsureElement()->RemoveOperation(7);
            action->EnsureElement()->RemoveOperation(6);
            CXEKActionElement* regioned = NewAction(*actions, 14);
            CXEKRegionPathElement* area = regioned->AddRegionPath()->EnsureRegionElement();
            // The fraction checks that the three decimals of a start survive the way through the
            // XML and back.
            area->SetStart(1.25, 2);
            area->LineTo(3, 4);
            area->ArcTo(5, 6, 7, 8, 9, true, true);
            area->CubicBezierTo(1, 2, 3, 4, 5, 6);
            auto* go = AddOp<CXEKGotoActionElement>(regioned, 1);
            go->SetDestType(5);
            go->SetPageNum(2);
            go->SetAnchorName(L"n");
            go->SetLeft(1);
            go->SetRight(2);
            actions->EnsureElement()->SetHighlightMode(1);
            const std::string first = Written(*actions, profile, version);
            // The version is passed on so that the text binds under the format it was written for.
            // The document has the same four pages each time, so page IDs and numbers resolve as
            // before.
            CXEKActions* again = LoadDocument("<Actions>" + first + "</Actions>", version);
            ASSERT_NE(again, nullptr) << m_log;
            // The first text may lack operations or arcs that the profile does not write. The
            // loaded set begins from that reduced text, so a second write must neither drop nor
            // add anything.
            EXPECT_EQ(Written(*again, profile, version), first);
        }
    }
}

TEST_F(ActionsWriteTest, DocumentAndOutlineWritersWriteTheirActions)
{
    CXEKActions* entry = LoadDocument("<Actions><Action Event='WC'><Goto><Dest PageNum='2' Type='Fit'/></Goto>"
                                      "<URI URI='u'/></Action></Actions>");
    ASSERT_NE(entry, nullptr);
    // Put in by hand, this set gets no SetContext call; its parent alone ties it to the document
    // and the context.
    m_doc->actions = new CXEKActions();
    m_doc->actions->SetParent(m_doc.get());
    CXEKActionElement* own = NewAction(*m_doc->actions, 1);
    AddOp<CXEKURIActionElement>(own, 4)->SetURI(L"doc");
    // The outline entry has a Goto and a URI, the document's own set only a URI. Profile 1
    // therefore keeps part of the first and none of the second, while profile 16 keeps both.
    for (const int32_t profile : {1, 16}) {
        CEosDynamicMemoryStream stream;
        ASSERT_EQ(m_doc->WriteDocumentXml(&stream, profile, 0x102), 0);
        const Bytes bytes = ContentOf(&stream);
        const std::string xml(bytes.begin(), bytes.end());
        if (profile == 1) {
            // Three things change on the way: the event WC is written as LMD, page number 2
            // becomes ID 102, and the URI is gone.
            EXPECT_NE(xml.find("<Actions><Action Event=\"LMD\"><Goto><Dest PageID=\"102\" "
                               "Type=\"Fit\"/></Goto></Action></Actions></OutlineElem>"),
                      std::string::npos)
                << xml;
            // The search minds case, so Document does not match. The document's own set has
            // nothing to write here, and its Actions element is left out.
            EXPECT_EQ(xml.find("doc"), std::string::npos) << xml;
        } else {
            // The document's own actions must follow right after the outlines.
            EXPECT_NE(xml.find("</Outlines><Actions><Action Event=\"ME\"><URI URI=\"doc\"/></Action></Actions>"),
                      std::string::npos)
                << xml;
            EXPECT_NE(xml.find("<URI URI=\"u\"/>"), std::string::npos) << xml;
        }
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
