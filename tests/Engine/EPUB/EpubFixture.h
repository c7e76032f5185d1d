// What the EPUB engine's tests share: the engine started for each test with
// a scratch folder as its working folder, and packages opened over books
// written by the EPUB book builder.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Engine/EPUB/EngineEntry.h"
#include "Engine/EPUB/Package.h"
#include "support/common/ScratchFolder.h"
#include "tools/gen/books/EpubBookBuilder.h"

class EpubBookTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(InitEPKEngine(L"/tmp/", folder.WidePath().c_str(), nullptr), 0); }
    void TearDown() override { UninitEPKEngine(); }

    // Writes the book to a file of its own and opens a package over it; the
    // open's status in *status, its flags in *flags (left as they were when
    // the open does not write them).
    std::unique_ptr<CEPKPackage> Open(const CEpubBookBuilder& book, int* status, int* flags = nullptr)
    {
        const std::string path = folder.Join("book" + std::to_string(++m_books) + ".epub");
        EXPECT_TRUE(book.WriteTo(path));
        return OpenFile(path, status, flags);
    }
    std::unique_ptr<CEPKPackage> OpenFile(const std::string& path, int* status, int* flags = nullptr)
    {
        const std::wstring wide(path.begin(), path.end());
        auto package = std::make_unique<CEPKPackage>(wide.c_str(), folder.WidePath().c_str());
        *status = package->OpenPackage(flags);
        return package;
    }
    // The small book with its OPF replaced.
    std::unique_ptr<CEPKPackage> OpenWithOpf(const std::string& opf, int* status)
    {
        return Open(CEpubBookBuilder::SmallBook().Set(CEpubBookBuilder::kOpfPath, opf), status);
    }

    static std::wstring Text(const wchar_t* text) { return text != nullptr ? text : L"(null)"; }

    // An NCX of navPoints nested that deep, labelled "L0", "L1", ... from
    // the outside in, each leading to src.
    static std::string NestedNcx(int depth, const std::string& src)
    {
        std::string ncx = "<ncx><navMap>";
        ncx.reserve(static_cast<size_t>(depth) * 100);
        for (int i = 0; i < depth; ++i)
            ncx +=
                "<navPoint><navLabel><text>L" + std::to_string(i) + "</text></navLabel><content src=\"" + src + "\"/>";
        for (int i = 0; i < depth; ++i)
            ncx += "</navPoint>";
        return ncx + "</navMap></ncx>";
    }

    ScratchFolder folder;

private:
    int m_books = 0;
};
