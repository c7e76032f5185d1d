// A script resource: its language, the scripts it includes and its code.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/IdObject.h"

class CXMLWriter;

struct XEKScriptInclude {
    int32_t refID = 0;
};

// What a script shows the reading kit.
class IXEKScript {
public:
    virtual void* QueryInterface(int interfaceId) = 0;
    virtual ~IXEKScript() = default;
    // 0 JavaScript.
    virtual int32_t GetLanguageType() const = 0;
    // Null when the script has no code.
    virtual const wchar_t* GetCode() const = 0;
    virtual int GetIncludeCount() const = 0;
    // 5 when index is not below the count.
    virtual int GetInclude(int index, int32_t* id) const = 0;
};

class CXEKScriptElement;

class CXEKScript final : public CXEKIdObject, public IXEKScript {
public:
    static constexpr int kInterfaceId = 68;
    static constexpr int kEditInterfaceId = 146;

    ~CXEKScript() override;
    int GetResourceKind() const override { return kXEKKindScript; }
    CXEKElement* GetElement() override;
    CXEKScriptElement* EnsureElement();
    // 22 the resource, 68 its IXEKScript, 146 the companion's editing face
    // (made on demand); others as the ID object.
    void* QueryInterface(int interfaceId) override;
    // End hook: 1 without a collection; each include that names no script
    // of the part read before it is reported (1134); then the ID is
    // registered.
    int FinishLoad(CXEKResourceCluster* collection);

    int32_t GetLanguageType() const override { return languageType; }
    const wchar_t* GetCode() const override { return code.GetStringOrNull(); }
    int GetIncludeCount() const override { return include != nullptr ? static_cast<int>(include->size()) : 0; }
    int GetInclude(int index, int32_t* id) const override;

    int32_t languageType = 0;
    std::vector<XEKScriptInclude>* include = nullptr;
    CWideString code;
};

// The editing face of a script's companion.
class IXEKScriptEditor {
public:
    virtual void* QueryInterface(int interfaceId) = 0;
    virtual ~IXEKScriptEditor() = default;
    virtual void SetLanguageType(int32_t value) = 0;
    virtual int SetCode(const wchar_t* value) = 0;
    virtual int SetInclude(int index, int32_t id) = 0;
    virtual int AppendInclude(int32_t id) = 0;
    virtual int AddInclude(int index, int32_t id) = 0;
    virtual int MoveInclude(int from, int to) = 0;
    virtual int RemoveInclude(int index) = 0;
};

// The companion of a script: its edits and the content of its Script
// element.
class CXEKScriptElement final : public CXEKIdObjectElement, public IXEKScriptEditor {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKResourceWrite;
    static constexpr int kBadProfile = EngineResult::Location(kFile, 601);
    static constexpr int kBadVersion = EngineResult::Location(kFile, 602);
    static constexpr int kWriteId = EngineResult::Location(kFile, 603);
    static constexpr int kBadLanguage = EngineResult::Location(kFile, 604);
    static constexpr int kWriteLanguage = EngineResult::Location(kFile, 605);
    static constexpr int kWriteInclude = EngineResult::Location(kFile, 606);
    static constexpr int kWriteCode = EngineResult::Location(kFile, 607);

    using CXEKIdObjectElement::CXEKIdObjectElement;

    // Copied into another document: every include follows the copy's ID
    // map, then the script's own ID does.
    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;
    // 146 the editing face, 68 the script's IXEKScript; others as the ID
    // object's companion.
    void* QueryInterface(int interfaceId) override;
    int WriteContent(CXMLWriter* writer, int32_t profile, int32_t version) override
    {
        return WriteXML(writer, profile, version);
    }
    // ID, LanguageType, one Include per included script and the Code: the
    // full profile and format 1.2 only (location codes otherwise), 5
    // without a writer, location codes for another language and writer
    // failures.
    int WriteXML(CXMLWriter* writer, int32_t profile, int32_t version);

    void SetLanguageType(int32_t value) override;
    // A null text empties the code; 8 without memory.
    int SetCode(const wchar_t* value) override;
    // 5 when index is not below the count.
    int SetInclude(int index, int32_t id) override;
    int AppendInclude(int32_t id) override;
    // Before index, at the end when index is not below the count; 8
    // without memory.
    int AddInclude(int index, int32_t id) override;
    // 1 without includes, 5 for an index not below the count or two equal
    // ones.
    int MoveInclude(int from, int to) override;
    // 5 when index is not below the count.
    int RemoveInclude(int index) override;

private:
    CXEKScript& Script() const { return *static_cast<CXEKScript*>(m_owner); }
};
