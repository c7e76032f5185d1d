// A book of the caller's pages built in memory and opened as the reading kit
// opens one: through a caller's stream, its first document opened and pages
// fetched by index. For tests that need whole pages (resources bound, parts
// of the package readable) rather than content made in code.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/VELMFile.h"
#include "support/common/ScratchFolder.h"
#include "support/velm/VelmBytesStream.h"
#include "tools/gen/books/VelmBook.h"

class VelmOpenedBook {
public:
    // Pages of width x height millimetres with the content and resource
    // bodies given; files are parts relative to the document's folder.
    // A StructureRoot part when structureRoot is not empty.
    explicit VelmOpenedBook(const std::vector<VelmBookPage>& pages, const std::vector<VelmBookFile>& files = {},
                            double width = 200, double height = 200, const std::string& structureRoot = "")
    {
        VelmBookSpec spec;
        spec.documents[0].content.structureRoot = structureRoot;
        spec.documents[0].content.width = width;
        spec.documents[0].content.height = height;
        spec.documents[0].content.pages = pages;
        spec.documents[0].content.files = files;
        EXPECT_EQ(BuildVelmBook(spec, m_bytes), 0);
        const std::string work = m_scratch.Join("work") + "/";
        std::filesystem::create_directories(work);
        m_file = std::make_unique<CXEKVELMFile>(CWideString(L"/tmp/"),
                                                CWideString(std::wstring(work.begin(), work.end()).c_str()),
                                                CWideString());
        m_stream = std::make_unique<VelmBytesStream>(m_bytes);
        EXPECT_EQ(m_file->OpenStream(m_stream.get(), 0), 0);
        EXPECT_EQ(m_file->OpenDocument(&m_doc, 0, nullptr), 0);
    }
    ~VelmOpenedBook()
    {
        if (m_doc != nullptr) {
            for (CXEKPage* page : m_pages)
                m_doc->ReleasePage(page);
            m_file->CloseDocument(m_doc);
        }
        m_file->Close();
    }
    VelmOpenedBook(const VelmOpenedBook&) = delete;
    VelmOpenedBook& operator=(const VelmOpenedBook&) = delete;

    // Page n (1-based), fetched once and given back with the book.
    CXEKPage* Page(uint32_t n = 1)
    {
        if (m_doc == nullptr)
            return nullptr;
        auto* page = static_cast<CXEKPage*>(m_doc->GetPage(n));
        if (page != nullptr)
            m_pages.push_back(page);
        return page;
    }
    IXEKDoc* Doc() const { return m_doc; }

private:
    ScratchFolder m_scratch;
    std::vector<uint8_t> m_bytes;
    std::unique_ptr<VelmBytesStream> m_stream;
    std::unique_ptr<CXEKVELMFile> m_file;
    IXEKDoc* m_doc = nullptr;
    std::vector<CXEKPage*> m_pages;
};
