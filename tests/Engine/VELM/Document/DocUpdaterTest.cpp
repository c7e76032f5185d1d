#include "Engine/VELM/Document/DocUpdater.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/VELMFile.h"
#include "Engine/VELM/XML/XMLDOMDocument.h"
#include "support/velm/VelmBookFixture.h"
#include "support/velm/VelmTextPage.h"

namespace ORVIA_UNITY_ID {

namespace {

// A builder book opened from its file, its first document open, and the
// document's updater.
class DocUpdaterTest : public VelmFileTest {
protected:
    void SetUp() override
    {
        VelmBookSpec spec;
        spec.documents[0].protect = protect;
        spec.documents[0].ownerPassword = L"own";
        spec.documents[0].userPassword = L"usr";
        spec.documents[0].content.pages.push_back(VelmTextPage(0));
        m_path = Book(spec);
        Open();
    }
    void TearDown() override { Close(); }

    void Open()
    {
        Close();
        m_file = Opened(m_path);
        IXEKDoc* doc = nullptr;
        ASSERT_EQ(m_file->OpenDocument(&doc, 0, protect ? L"own" : nullptr), 0);
        m_doc = static_cast<CXEKDoc*>(doc->QueryInterface(kXEKInterfaceObject));
        m_updater = static_cast<IXEKDocUpdater*>(m_doc->QueryInterface(IXEKDocUpdater::kInterfaceId));
        ASSERT_NE(m_updater, nullptr);
    }
    void Close()
    {
        if (m_file != nullptr) {
            if (m_doc != nullptr)
                m_file->CloseDocument(m_doc);
            m_file->Close();
        }
        m_doc = nullptr;
        m_updater = nullptr;
        m_file.reset();
    }

    // The Document.xml text as the package holds it now, as UTF-8.
    std::string RootPart()
    {
        CXEKDocContext* context = m_doc->GetContext();
        uint8_t* bytes = nullptr;
        int64_t size = 0;
        EXPECT_EQ(context->ReadPartData(m_doc->GetRootPartPath().GetString(), context->GetBaseKey(), &bytes, &size, 1),
                  0);
        std::unique_ptr<uint8_t[]> owned(bytes);
        std::unique_ptr<CXMLDOMDocument> document(CXMLDOMDocument::LoadFromBuffer(bytes, int(size)));
        if (!document)
            return "<unreadable>";
        uint8_t* text = nullptr;
        int32_t length = 0;
        EXPECT_TRUE(document->SaveToBuffer(kXMLDOMSaveUTF8, &text, &length));
        std::string out(reinterpret_cast<char*>(text), size_t(length));
        CXMLDOMDocument::FreeBuffer(text);
        return out;
    }
    static size_t Count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
    // The extension's strings and data, "" data when it is not there.
    std::string Data(const wchar_t* id, std::wstring* name = nullptr)
    {
        __EK_EXTENSIONDATA data;
        data.PartID = id;
        if (m_doc->GetExtensionDataByID(&data) != 0)
            return "<none>";
        if (name != nullptr)
            *name = data.Name;
        std::string bytes(reinterpret_cast<const char*>(data.Data.data), data.Data.size);
        m_doc->ReleaseExtensionData(&data);
        return bytes;
    }
    static XEKExtensionRecord Record(const wchar_t* id, const wchar_t* name, XEKFileData* data)
    {
        XEKExtensionRecord record;
        record.partID = id;
        record.name = name;
        record.version = L"1.0";
        record.author = L"Kit";
        record.company = L"Orvia";
        record.data = data;
        return record;
    }
    static void Fill(XEKFileData& data, const std::string& text)
    {
        data.Release();
        data.data = new uint8_t[text.size()];
        std::copy(text.begin(), text.end(), data.data);
        data.size = uint32_t(text.size());
    }

    bool protect = false;
    std::string m_path;
    std::unique_ptr<CXEKVELMFile> m_file;
    CXEKDoc* m_doc = nullptr;
    IXEKDocUpdater* m_updater = nullptr;
};

class ProtectedDocUpdaterTest : public DocUpdaterTest {
protected:
    void SetUp() override
    {
        protect = true;
        DocUpdaterTest::SetUp();
    }
};

} // namespace

// Nothing changed, nothing saved: the file stays as it was.
TEST_F(DocUpdaterTest, SaveRightAfterOpeningDoesNothing)
{
    const std::string before = ScratchFolder::ReadFile(m_path);
    EXPECT_EQ(m_updater->Save(0, 0), 0);
    EXPECT_EQ(m_updater->SaveWithMode(1), 0);
    Close();
    EXPECT_EQ(ScratchFolder::ReadFile(m_path), before);
    EXPECT_EQ(m_doc, nullptr);
}

// The interface answers as the document's, and is one object for the
// document's life.
TEST_F(DocUpdaterTest, InterfaceIsTheDocumentsOwn)
{
    EXPECT_EQ(m_updater->QueryInterface(IXEKDocUpdater::kInterfaceId), m_updater);
    EXPECT_EQ(m_updater->QueryInterface(CXEKDoc::kInterfaceID), static_cast<IXEKDoc*>(m_doc));
    EXPECT_EQ(m_doc->QueryInterface(IXEKDocUpdater::kInterfaceId), m_updater);
    // A document without forms has no field to set.
    EXPECT_EQ(m_updater->SetFormFieldValue(L"Form:Field", L"x"), CXEKDocUpdater::kSetFieldNoForms);
    EXPECT_EQ(m_updater->LoadFormData(0, nullptr, 0), CXEKDocUpdater::kLoadDataNoForms);
}

// An extension added to a document without any: Document.xml gains its
// "Extension" list; the same strings again rewrite only the data; a new
// name rewrites the entry, still one "ExtPart" with one "Data"; all of it
// is in the file after Save.
TEST_F(DocUpdaterTest, ExtensionsAddedAndRewritten)
{
    EXPECT_EQ(Count(RootPart(), "<Extension"), 0u);
    XEKFileData data;
    Fill(data, "first");
    XEKExtensionRecord record = Record(L"Notes", L"Reading notes", &data);
    ASSERT_EQ(m_updater->AddExtension(&record), 0);
    std::string root = RootPart();
    EXPECT_EQ(Count(root, "<ExtPart"), 1u);
    EXPECT_NE(root.find("PartID=\"Notes\""), std::string::npos) << root;
    EXPECT_EQ(Data(L"notes"), "first");

    Fill(data, "second");
    ASSERT_EQ(m_updater->AddExtension(&record), 0);
    EXPECT_EQ(RootPart(), root);
    EXPECT_EQ(Data(L"Notes"), "second");

    record.name = L"Margins";
    ASSERT_EQ(m_updater->AddExtension(&record), 0);
    root = RootPart();
    EXPECT_EQ(Count(root, "<ExtPart"), 1u);
    EXPECT_EQ(Count(root, "<Data>"), 1u) << root;
    EXPECT_NE(root.find("Name=\"Margins\""), std::string::npos);

    XEKExtensionRecord other = Record(L"Marks", L"Bookmarks", &data);
    ASSERT_EQ(m_updater->AddExtension(&other), 0);
    ASSERT_EQ(m_updater->Save(0, 0), 0);
    Open();
    EXPECT_EQ(m_doc->GetExtensionCount(), 2);
    std::wstring name;
    EXPECT_EQ(Data(L"Notes", &name), "second");
    EXPECT_EQ(name, L"Margins");
    EXPECT_EQ(Data(L"Marks"), "second");
    data.Release();
}

// Removal: an unknown PartID is refused; a known one leaves the list and
// Document.xml, and stays gone after Save.
TEST_F(DocUpdaterTest, ExtensionsRemoved)
{
    XEKFileData data;
    Fill(data, "kept");
    for (const wchar_t* id : {L"One", L"Two"}) {
        XEKExtensionRecord record = Record(id, id, &data);
        ASSERT_EQ(m_updater->AddExtension(&record), 0);
    }
    EXPECT_EQ(m_updater->RemoveExtension(L"Three"), 5);
    ASSERT_EQ(m_updater->RemoveExtension(L"one"), 0);
    EXPECT_EQ(m_doc->GetExtensionCount(), 1);
    EXPECT_EQ(Count(RootPart(), "<ExtPart"), 1u);
    ASSERT_EQ(m_updater->Save(0, 0), 0);
    Open();
    EXPECT_EQ(m_doc->GetExtensionCount(), 1);
    EXPECT_EQ(Data(L"One"), "<none>");
    EXPECT_EQ(Data(L"Two"), "kept");
    data.Release();
}

// A PartID names the data part's file: one that would leave the extension
// folder, or is empty, is refused before anything is written; so is a
// record without data.
TEST_F(DocUpdaterTest, UnsafePartIDsRefused)
{
    XEKFileData data;
    Fill(data, "x");
    const std::string root = RootPart();
    for (const wchar_t* id : {L"", L"..", L".", L"../Doc_0/Document", L"a/b", L"a\\b"}) {
        XEKExtensionRecord record = Record(id, L"n", &data);
        EXPECT_EQ(m_updater->AddExtension(&record), 5) << std::wstring(id).size();
    }
    XEKExtensionRecord empty = Record(L"Empty", L"n", nullptr);
    EXPECT_EQ(m_updater->AddExtension(&empty), 5);
    EXPECT_EQ(m_updater->AddExtension(nullptr), 5);
    EXPECT_EQ(RootPart(), root);
    EXPECT_EQ(m_doc->GetExtensionCount(), 0);
    data.Release();
}

// In a protected document the data part is enciphered like the others and
// reads back after the save.
TEST_F(ProtectedDocUpdaterTest, ExtensionOfAProtectedDocument)
{
    XEKFileData data;
    Fill(data, "secret notes");
    XEKExtensionRecord record = Record(L"Notes", L"Notes", &data);
    ASSERT_EQ(m_updater->AddExtension(&record), 0);
    ASSERT_EQ(m_updater->Save(1, 0), 0);
    Open();
    EXPECT_EQ(Data(L"Notes"), "secret notes");
    data.Release();
}

}  // namespace ORVIA_UNITY_ID
