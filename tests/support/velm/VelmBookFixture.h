// A VELM book made for one test: parts written as XML text through the
// package writer of a fresh package, then bound through the document
// context with the schemas of a format version, as the document model reads
// them. Logs are described in one comparable string.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/SaxHandler.h"
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"
#include "Engine/VELM/Document/VELMFile.h"
#include "support/common/ScratchFolder.h"
#include "support/velm/BindProbe.h"
#include "support/velm/VpkPackageFixture.h"
#include "tools/gen/books/VelmBook.h"

// The root part of a one-document book of the version ("1.0", "1.1", "1.2").
inline std::string VelmRootXml(const std::string& version, const std::string& body = "",
                               const std::string& profile = "VELM_Full")
{
    return "<?xml version='1.0' encoding='UTF-8'?><__main Version='" + version + "' PhysicalModel='VPK' SubsetType='" +
           profile + "'>" +
           (body.empty() ? "<DocBody><DocRoot>Doc_0/Document.xml</DocRoot><DocInfo><DocID>ID0</DocID></DocInfo>"
                           "</DocBody>"
                         : body) +
           "</__main>";
}

class VelmBookTest : public VpkPackageTest {
protected:
    void SetUp() override
    {
        m_package = MakePackage();
        ASSERT_EQ(m_package->Create(CWideString(), 16, 0x102, 4, 0), 0);
        ASSERT_EQ(m_context.SetPackage(m_package.get()), 0);
        m_context.GetDiagLog().enabled = true;
    }

    void Write(const wchar_t* path, const std::string& xml, int filter = kXEKFilterDeflate)
    {
        ASSERT_EQ(
            m_context.WritePartFromBuffer(path, xml.data(), static_cast<int64_t>(xml.size()), CXEKPartKey(), filter),
            0);
    }

    // Binds the part onto the object with the root; the part's log entries.
    std::wstring Bind(const wchar_t* path, const CXEKElementDesc* root, void* object, int* result = nullptr)
    {
        const int before = m_context.GetDiagLog().GetCount();
        m_context.GetDiagLog().SetLocation(path);
        int parsed = -1;
        {
            CXEKSaxHandler handler(root, object, &m_context.GetDiagLog());
            parsed = m_context.ParsePartDefault(path, &handler, static_cast<IXEKSaxUserData*>(&handler));
        }
        if (result != nullptr)
            *result = parsed;
        return DescribeFrom(before);
    }

    // Entries from the index on, as "level:code:text@path" joined by "; ".
    std::wstring DescribeFrom(int first)
    {
        CXEKDiagLog& log = m_context.GetDiagLog();
        std::wstring out;
        for (int i = first; i < log.GetCount(); ++i) {
            const CXEKDiagEntry* entry = log.EntryAt(i);
            if (!out.empty())
                out += L"; ";
            out += std::to_wstring(entry->level) + L":" + std::to_wstring(entry->code) + L":" +
                   entry->text.GetString() + L"@" + entry->elementPath.GetString();
        }
        return out;
    }

    VpkPackagePtr m_package;
    CXEKDocContext m_context{L"/tmp"};
};

// Books of the book builder written into a scratch folder and opened through
// the package file object, with the work folders under the scratch folder.
class VelmFileTest : public ::testing::Test {
protected:
    std::string Book(const VelmBookSpec& spec, const std::string& name = "book.velm")
    {
        const std::string path = m_scratch.Join(name);
        EXPECT_EQ(WriteVelmBook(spec, path), 0);
        return path;
    }

    std::unique_ptr<CXEKVELMFile> MakeFile()
    {
        std::filesystem::create_directories(m_work);
        return std::make_unique<CXEKVELMFile>(CWideString(L"/tmp/"), CWideString(WideWork().c_str()), CWideString());
    }

    std::unique_ptr<CXEKVELMFile> Opened(const std::string& path, int* result = nullptr)
    {
        auto file = MakeFile();
        const std::wstring wide(path.begin(), path.end());
        const int opened = file->Open(wide.c_str(), 0);
        if (result != nullptr)
            *result = opened;
        else
            EXPECT_EQ(opened, 0);
        return file;
    }

    // How many entries the work folder parent holds: the open packages' work
    // folders.
    int WorkFolders() const
    {
        int count = 0;
        std::error_code error;
        for (auto it = std::filesystem::directory_iterator(m_work, error); !error && it != std::filesystem::directory_iterator();
             ++it)
            ++count;
        return count;
    }

    std::wstring WideWork() const { return std::wstring(m_work.begin(), m_work.end()) + L"/"; }

    ScratchFolder m_scratch;
    std::string m_work = m_scratch.Join("work");
};
