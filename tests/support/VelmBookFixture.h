// A VELM book made for one test: parts written as XML text through the
// package writer of a fresh package, then bound through the document
// context with the schemas of a format version, as the document model reads
// them. Logs are described in one comparable string.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "BindProbe.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/SaxHandler.h"
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"
#include "VpkPackageFixture.h"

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
