/*
 * Opens a generated book whose first document carries one form, then checks that form data is
 * read, changed, drawn and saved correctly. The fixture keeps the file, the document and its
 * updater together: changes go in through the updater, and results come back through the forms
 * object, the rendered pixels, or a fresh open of the same path. Reopening closes the current
 * document first, so pointers fetched earlier must not be used afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/Render/Device/BitmapBuffer.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/DocUpdater.h"
#include "Engine/VELM/Document/VELMFile.h"
#include "Engine/VELM/Interactive/Forms.h"
#include "support/velm/VelmBookFixture.h"
#include "tools/gen/books/VelmFormsBook.h"

namespace ORVIA_UNITY_ID {

namespace {

// The forms book opened from its file, its document's Forms part loaded.
class DocFormsTest : public VelmFileTest {
protected:
    void SetUp() override
    {
        VelmBookSpec spec;
        spec.documents[0] = VelmFormsDoc();
        m_path = Book(spec);
        Open();
    }
    void TearDown() override { Close(); }

    void Open()
    {
        // Closing first lets a test call this again in mid-run, so the next read comes from the
        // file and not from the objects still in memory.
        Close();
        m_file = Opened(m_path);
        IXEKDoc* doc = nullptr;
        ASSERT_EQ(m_file->OpenDocument(&doc, 0, nullptr), 0);
        // The interface id has to match the type cast to, because static_cast checks nothing at
        // run time.
        m_doc = static_cast<CXEKDoc*>(doc->QueryInterface(kXEKInterfaceObject));
        m_updater = static_cast<IXEKDocUpdater*>(m_doc->QueryInterface(IXEKDocUpdater::kInterfaceId));
        ASSERT_NE(m_updater, nullptr);
    }
    void Close()
    {
        if (m_file != nullptr) {
            // The document goes before the file that opened it. The null checks let this run
            // before the first open and again at tear-down.
            if (m_doc != nullptr)
                m_file->CloseDocument(m_doc);
            m_file->Close();
        }
        m_doc = nullptr;
        m_file.reset();
    }

    std::wstring Field(const wchar_t* name)
    {
        CXEKForms* forms = m_doc->GetForms();
        const wchar_t* text = nullptr;
        if (forms == nullptr || forms->GetFieldText(name, &text) != 0)
            return L"<none>";
        return text != nullptr ? text : L"";
    }

    // The page at 4 pixels a unit (the book's unit is a millimetre).
    std::vector<uint32_t> Render()
    {
        // Starts as opaque white, so pixels the renderer leaves alone never count as dark.
        std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight, 0xFFFFFFFFu);
        __EK_BITMAPBUFFER_DEV buffer{kWidth, kHeight, kBitmapFormatOpaque, kWidth * 4, 102,
                                     reinterpret_cast<unsigned char*>(pixels.data())};
        __EK_RENDEROPTION option;
        option.nPageIndex = 1;
        option.pDevTarget = &buffer;
        option.rcView = __EK_BOX{0, 0, 148, 210};
        EXPECT_EQ(m_doc->RenderPage(&option, nullptr), 0);
        return pixels;
    }
    // Dark pixels in the box of page units.
    static int Dark(const std::vector<uint32_t>& pixels, double l, double t, double r, double b)
    {
        // 592 pixels over 148 units gives 4, so a box from 11 to 19 covers columns 44 to 75.
        const double scale = double(kWidth) / 148;
        int count = 0;
        for (int y = int(t * scale); y < int(b * scale); ++y)
            for (int x = int(l * scale); x < int(r * scale); ++x) {
                const uint32_t p = pixels[static_cast<size_t>(y) * kWidth + x];
                // Adds the three colour bytes, at most 765, and ignores alpha.
                count += ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) < 200;
            }
        return count;
    }

    static constexpr int kWidth = 592;
    static constexpr int kHeight = 840;
    std::string m_path;
    std::unique_ptr<CXEKVELMFile> m_file;
    CXEKDoc* m_doc = nullptr;
    IXEKDocUpdater* m_updater = nullptr;
};

} // namespace

TEST_F(DocFormsTest, OpenedDocumentReadsItsFormsAndStyles)
{
    CXEKForms* forms = m_doc->GetForms();
    ASSERT_NE(forms, nullptr);
    EXPECT_EQ(forms->GetFormCount(), 1);
    EXPECT_EQ(forms->GetControlStyleCount(), 2);
    EXPECT_NE(forms->FindControlStyle(L"framed"), nullptr);
    EXPECT_EQ(Field(L"f:/data/name"), L"Ann Example");
    EXPECT_EQ(m_doc->GetContext()->formFields, forms);
}

// The check box (second row) shows its mark while its field says "yes":
// the updater's change reaches the drawing, the saved file and a reopened
// document.
TEST_F(DocFormsTest, UpdaterFieldChangesAreDrawnSavedAndReopened)
{
    const int checked = Dark(Render(), 11, 41, 19, 49);
    EXPECT_GT(checked, 8);
    ASSERT_EQ(m_updater->SetFormFieldValue(L"f:/data/agree", L"no"), 0);
    EXPECT_LT(Dark(Render(), 11, 41, 19, 49), checked);
    // An unknown prefix is refused with 5.
    EXPECT_EQ(m_updater->SetFormFieldValue(L"nobody:/x", L"1"), 5);
    const std::string data = "<?xml version='1.0'?><data><name>Loaded</name></data>";
    // The book has one form, so index 3 is refused; the name read after reopening shows that
    // nothing was loaded.
    EXPECT_EQ(m_updater->LoadFormData(3, reinterpret_cast<const uint8_t*>(data.data()), int(data.size())), 5);
    ASSERT_EQ(m_updater->Save(0, 0), 0);
    Open();
    ASSERT_NE(m_doc->GetForms(), nullptr);
    EXPECT_EQ(Field(L"f:/data/agree"), L"no");
    EXPECT_EQ(Field(L"f:/data/name"), L"Ann Example");
    ASSERT_EQ(m_updater->LoadFormData(0, reinterpret_cast<const uint8_t*>(data.data()), int(data.size())), 0);
    ASSERT_EQ(m_updater->Save(0, 0), 0);
    Open();
    EXPECT_EQ(Field(L"f:/data/name"), L"Loaded");
    // Loading replaces the form's whole data: the new XML has no agree element, so the earlier
    // "no" is gone too.
    EXPECT_EQ(Field(L"f:/data/agree"), L"<none>");
}

}  // namespace ORVIA_UNITY_ID
