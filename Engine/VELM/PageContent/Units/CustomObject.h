// The custom objects attached to graphic units: an application's name and
// version and its typed properties, kept and written back unchanged.
#pragma once

#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/Node.h"

class CXMLWriter;

struct XEKPropertyPair {
    CWideString type;
    CWideString data;
};

// An application's data attached to a unit: its name and version and typed
// properties (types need not be unique; lookups reach the first).
class CXEKCustomObject final : public CXEKNode {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKCustomObject;
    static constexpr int kRemoveNoProperties = EngineResult::Location(kFile, 95);
    static constexpr int kRemoveNoMatch = EngineResult::Location(kFile, 108);
    static constexpr int kWriteNoProperties = EngineResult::Location(kFile, 142);
    static constexpr int kWriteAppName = EngineResult::Location(kFile, 145);
    static constexpr int kWriteAppVersion = EngineResult::Location(kFile, 147);
    static constexpr int kWritePropertyStart = EngineResult::Location(kFile, 152);
    static constexpr int kWritePropertyType = EngineResult::Location(kFile, 153);
    static constexpr int kWritePropertyData = EngineResult::Location(kFile, 154);
    static constexpr int kWritePropertyEnd = EngineResult::Location(kFile, 155);

    int GetTypeCode() const override { return 0; }
    ~CXEKCustomObject() override { Release(); }

    void Init(const wchar_t* name, const wchar_t* version);
    void Release() { XEKDeleteOwnedList(property); }
    int GetPropertyCount() const { return property != nullptr ? static_cast<int>(property->size()) : 0; }
    // 1 when there is no property at the index.
    int GetProperty(int index, const wchar_t** type, const wchar_t** data) const;
    // 1 (and data null) when no property has the type.
    int FindProperty(const wchar_t* type, const wchar_t** data) const;
    // Sets the first property of the type, or appends one; 8 without memory.
    int SetProperty(const wchar_t* type, const wchar_t* data);
    // Removes every property of the type.
    int RemoveProperty(const wchar_t* type);
    // The attributes and "Property" children of the "CustomObject" element
    // the unit's companion has opened: 5 without a writer, 20380142 without
    // properties (nothing written); a refused step (1) gives its location,
    // other codes pass through; what was written stays.
    int Write(CXMLWriter* writer) const;

    CWideString appName;
    CWideString appVersion;
    std::vector<XEKPropertyPair*>* property = nullptr;
};
