// The fixture of the VELM save and edit tests: a book opened from a file
// of the scratch folder, what a reader sees of a document, pages drawn to
// pixels, pictures and font programs given to pages this session, and the
// books the tests build (text pages under a template, a book with
// everything the builders make, text pages under a story).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/IXEKDocEditor.h"
#include "Engine/VELM/Document/IXEKSaveProgress.h"
#include "Engine/VELM/Document/VELMFile.h"
#include "Engine/VELM/Document/VELMFileElement.h"
#include "support/images/ImageFileBuilder.h"
#include "support/velm/VelmBookFixture.h"

namespace velmdoc {

// What a reader sees of a document: every page's text and the outline's
// titles in document order.
struct Seen {
    std::vector<std::wstring> pages;
    std::vector<std::wstring> outline;
    bool operator==(const Seen& o) const { return pages == o.pages && outline == o.outline; }
};

// Failures show what differs.
void PrintTo(const Seen& seen, std::ostream* out);

std::wstring PageText(CXEKDoc* doc, uint32_t index);

Seen Look(CXEKDoc* doc);

std::string ReadAll(const std::string& path);

// Names in the folder that a save-as leaves as temporary files.
int TempFilesIn(const std::string& folder);

// Pages of text in a document with a template and a public font: the
// document the page and protection tests edit.
VelmBookDoc TextDoc(int pages, bool protect = false);

// Page n drawn whole at 48 dpi onto white: its pixels.
std::vector<uint32_t> Render(CXEKDoc* doc, uint32_t n, int* width = nullptr);

// Pixels whose channels differ by more than a little.
size_t Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b);

// Where a picture given to a page this session lies, in page units.
constexpr double kPictureX = 100, kPictureY = 150, kPictureW = 40, kPictureH = 30;

// What a page shows of a picture and a font program given to it (or to the
// page it is a copy of): the colour amid the picture's place, and the
// picture's and the program's bytes as the book has them.
struct AddedFiles {
    uint32_t colour = 0;
    std::vector<uint8_t> picture;
    std::vector<uint8_t> program;
};

AddedFiles LookAtAddedFiles(CXEKDoc* doc, uint32_t n);

// The IDs of what GiveFiles added.
struct GivenFiles {
    int32_t object = 0;
    int32_t font = 0;
};

// Page n gets, through its editors, a picture from the file placed on it
// and a new font with the program: both live in memory until the save.
GivenFiles GiveFiles(CXEKDoc* doc, uint32_t n, const std::wstring& picture, std::vector<uint8_t>& program);

// A red and a green picture, as PNG files of the scratch folder.
struct TwoPictures {
    std::vector<uint8_t> red = SolidPng(0xFFE01010u);
    std::vector<uint8_t> green = SolidPng(0xFF10A010u);
    std::wstring redPath;
    std::wstring greenPath;

    static std::vector<uint8_t> SolidPng(uint32_t argb)
    {
        return testimage::EncodePNG(testimage::Checker(8, 6, argb, argb));
    }
};

class Progress final : public IXEKSaveProgress {
public:
    void DocumentBegin(int, int index) override { log += "D" + std::to_string(index); }
    void DocumentEnd(int, int index) override { log += "d" + std::to_string(index); }
    void PageBegin(uint32_t, uint32_t index) override { log += "P" + std::to_string(index); }
    void PackageBegin(int) override { log += "K"; }
    void PackageEnd(int) override { log += "k"; }
    void PageEnd(uint32_t, uint32_t index) override { last = index; }
    int IsCancelled() override { return cancelAfter != 0 && last >= cancelAfter ? 1 : 0; }

    std::string log;
    uint32_t last = 0;
    uint32_t cancelAfter = 0;
};

class DocSaveTest : public VelmFileTest {
protected:
    void TearDown() override { Close(); }

    CXEKDoc* Open(const std::string& path, const wchar_t* password = nullptr, int n = 0, int* result = nullptr)
    {
        Close();
        m_file = Opened(path);
        IXEKDoc* doc = nullptr;
        const int opened = m_file->OpenDocument(&doc, n, password);
        if (result != nullptr)
            *result = opened;
        m_doc = doc != nullptr ? static_cast<CXEKDoc*>(doc->QueryInterface(kXEKInterfaceObject)) : nullptr;
        return m_doc;
    }

    void Close()
    {
        if (m_file != nullptr)
            m_file->Close();
        m_doc = nullptr;
        m_file.reset();
    }

    IXEKPackageEditor* Editor() const
    {
        return static_cast<IXEKPackageEditor*>(m_file->EnsureElement()->QueryInterface(IXEKPackageEditor::kInterfaceID));
    }

    static std::wstring Wide(const std::string& path) { return std::wstring(path.begin(), path.end()); }

    TwoPictures WritePictures()
    {
        TwoPictures pictures;
        pictures.redPath = Wide(m_scratch.WriteFile("red.png", pictures.red));
        pictures.greenPath = Wide(m_scratch.WriteFile("green.png", pictures.green));
        return pictures;
    }

    // What document n of the book at path shows; pages empty when it does
    // not open.
    Seen Reopened(const std::string& path, const wchar_t* password = nullptr, int n = 0)
    {
        auto file = Opened(path);
        IXEKDoc* doc = nullptr;
        if (file->OpenDocument(&doc, n, password) != 0 || doc == nullptr)
            return Seen();
        Seen seen = Look(static_cast<CXEKDoc*>(doc->QueryInterface(kXEKInterfaceObject)));
        file->Close();
        return seen;
    }

    // The open book saved as a new package in each format version reads
    // back as seen.
    void ExpectEveryVersionReadsBack(const Seen& seen)
    {
        for (const int version : {0x100, 0x101, 0x102}) {
            SCOPED_TRACE(version);
            const std::string copy = m_scratch.Join("copy-" + std::to_string(version) + ".velm");
            ASSERT_EQ(Editor()->SaveAs(Wide(copy).c_str(), version, 16), 0);
            EXPECT_EQ(Reopened(copy), seen);
        }
    }

    std::unique_ptr<CXEKVELMFile> m_file;
    CXEKDoc* m_doc = nullptr;
};

// The book with everything the builders make: two documents. The first
// holds a page of vector art with a picture, a page of English text on an
// embedded font and a page of a composite unit under an alpha mask; the
// second text pages under a template with a public font, page sections,
// an outline whose entries go to pages, and document actions. False when
// the fonts to embed are missing.
bool RichSpec(VelmBookSpec& spec, int version = 0x102, int profile = 16);

// Text pages firstText.. (VelmTextPage numbers) under a story of one
// section per page, sections named prefix0, prefix1...; optionally
// protected.
VelmBookDoc StoryDoc(int pages, int firstText, const std::string& prefix, bool protect = false);

// Each section of the document's story with the text of the pages its
// paragraphs lie on ("a1:Page 2 more words"); "<dangling>" for a page the
// document does not hold. Empty without a story.
std::vector<std::string> StoryOnPages(CXEKDoc* doc);

} // namespace velmdoc
