// A package made for one test, with its work folder below a scratch folder,
// and the few helpers the package tests share.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Engine/VELM/Package/VPKPackage.h"
#include "support/common/ScratchFolder.h"
#include "support/velm/VpkBuilder.h"

using VpkPackagePtr = std::unique_ptr<CVPKPackage>;

class VpkPackageTest : public ::testing::Test {
protected:
    VpkPackagePtr MakePackage(uint8_t tableCoding = 0, bool noWorkFolder = false, bool noPartTree = false)
    {
        const VPKPackageParams params{m_workParent.c_str(), m_resource.c_str(), tableCoding,
                                      static_cast<uint8_t>(noWorkFolder), static_cast<uint8_t>(noPartTree)};
        CVPKPackage* package = nullptr;
        EXPECT_EQ(CreatePackage(1, &params, &package), 0);
        return VpkPackagePtr(package);
    }

    // A package opened over the bytes, which the test keeps alive.
    VpkPackagePtr OpenBytes(const VpkBytes& bytes, int* result, int sectionLimit = 0, bool noPartTree = false)
    {
        VpkPackagePtr package = MakePackage(0, false, noPartTree);
        *result = package->OpenMemory(bytes.data(), static_cast<int64_t>(bytes.size()), sectionLimit);
        return package;
    }

    // Writes the bytes to a file of the scratch folder; its wide path.
    std::wstring PutFile(const std::string& name, const VpkBytes& bytes)
    {
        m_scratch.WriteFile(name, std::string(bytes.begin(), bytes.end()));
        return m_scratch.WideJoin(name);
    }

    VpkBytes FileBytes(const std::string& name) const
    {
        const std::string s = ScratchFolder::ReadFile(m_scratch.Join(name));
        return VpkBytes(s.begin(), s.end());
    }

    ScratchFolder m_scratch;
    std::wstring m_workParent = m_scratch.WideJoin("work");
    std::wstring m_resource = m_scratch.WideJoin("resource") + L"/";
};

// The part's data read whole through ReadPart, or "<error N>".
inline std::string ReadText(CVPKPackage& package, const wchar_t* path, int sectionLimit = 0, uint8_t code = 255,
                            const VPKPartKey* key = nullptr)
{
    VPKPartRequest request{code, key};
    int64_t size = 0;
    int result = package.ReadPart(CWideString(path), nullptr, &size, sectionLimit, &request);
    if (result != 0)
        return "<error " + std::to_string(result) + ">";
    std::string out(static_cast<size_t>(size), '\0');
    request.code = code;
    result = package.ReadPart(CWideString(path), out.data(), &size, sectionLimit, &request);
    if (result != 0)
        return "<error " + std::to_string(result) + ">";
    out.resize(static_cast<size_t>(size));
    return out;
}

inline std::string AsText(const VpkBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
inline VpkBytes AsBytes(const std::string& text) { return VpkBytes(text.begin(), text.end()); }
