// The style table of a book's structure document: the piece styles of its
// StyleTable part, owned, in document order, and found by ID for the story.
// It also carries the reading-time settings the reading kit applies to
// reflowed text (run overrides, a size limit, the hyphenation language) and
// writes its styles as the CSS that goes with the reflow HTML.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/Node.h"
#include "Engine/VELM/Structure/IXEKStyleTable.h"
#include "Engine/VELM/Structure/PieceStyle.h"

class CXEKStyleTableElement;
class CXMLWriter;
class IEosStream;

// Editing the table's style list through its companion; each edit marks
// the part changed.
class IXEKStyleTableEditor {
public:
    virtual void* QueryInterface(int interfaceId) = 0;
    virtual ~IXEKStyleTableEditor() = default;
    virtual IXEKPieceStyle* GetStyleAt(int index) const = 0;
    virtual IXEKPieceStyle* FindStyle(int32_t id) const = 0;
    virtual int AddStyle(int index, CXEKPieceStyle** out) = 0;
    virtual int AppendStyle(CXEKPieceStyle** out) = 0;
    virtual int RemoveStyle(int index) = 0;
    virtual int Clear() = 0;
};

class CXEKStyleTable final : public CXEKNode, public IXEKStyleTable {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKStyleTable;
    static constexpr int kEmptyPartName = 1191;

    // The table of the part, in the owner's document context (none without
    // an owner).
    CXEKStyleTable(CXEKNode* owner, const wchar_t* partName);
    ~CXEKStyleTable() override;
    int GetTypeCode() const override { return 53; }
    CXEKElement* GetElement() override;
    CXEKStyleTableElement* EnsureElement();
    // 0 the table, 74 its IXEKStyleTable, 151 the companion's
    // IXEKStyleTableEditor; others null.
    void* QueryInterface(int interfaceId) override;

    // Binds the part: 0; 1191 for an empty part name; 8 without memory; a
    // location code when there is no context or schema or the part cannot
    // be read.
    int Load();

    const CWideString& GetPartName() const { return m_partName; }
    int GetStyleCount() const override { return pieceStyle != nullptr ? static_cast<int>(pieceStyle->size()) : 0; }
    CXEKPieceStyle* GetStyleAt(int index) const;
    // The style with the ID, or null (always for ID 0).
    CXEKPieceStyle* FindStyle(int32_t id) const;
    // The same, with its place in the ID order.
    CXEKPieceStyle* FindStyleIndexed(int32_t id, int* position) const;

    // The effective copy of the n-th style (or null), and dropping it.
    CXEKPieceStyle* GetStyle(int index) override;
    int ResetStyle(int index) override;
    CXEKPieceStyle* GetDefaultStyle() override { return m_defaultStyle.GetEffectiveStyle(); }
    int ResetDefaultStyle() override;

    // A new style with the next unit ID and the default records, placed at
    // min(index, count): 0, or 8.
    int AddStyle(int index, CXEKPieceStyle** out);
    int AppendStyle(CXEKPieceStyle** out) { return AddStyle(GetStyleCount(), out); }
    // 5 without such a style.
    int RemoveStyle(int index);
    // 5 when there has never been a list.
    int Clear();

    int GetFlags() const override { return m_flags; }
    void SetFlags(int flags) override { m_flags = flags; }
    // 1 and the limit when the limit is on, else 0.
    int GetSizeLimit(double* out) const override;
    // A value that is not a positive number changes nothing.
    void SetSizeLimit(double value, int enable) override;
    // Lowers the size to the limit when the limit is on.
    void ApplySizeLimit(double* size) const;
    int GetHyphenation() const override { return m_hyphenation; }
    void SetHyphenation(int value) override { m_hyphenation = value; }
    int GetSettingA() const override { return m_settingA; }
    void SetSettingA(int value) override { m_settingA = value; }
    void SetSettingB(uint8_t value) override { m_settingB = value; }
    uint8_t GetSettingB() const override { return m_settingB; }

    // The styles' CSS into out: 0, or 1 (out untouched) without styles.
    int WriteCSS(CWideString& out) const;
    // A new[] copy of the CSS (empty without styles): 0 or 8.
    int GetCSS(wchar_t** out) const override;
    void FreeCSS(wchar_t* css) const override { delete[] css; }
    int CollectPartPaths(std::vector<CWideString>& paths) const;

    // Bound from the part; null until the first style arrives.
    std::vector<CXEKPieceStyle*>* pieceStyle = nullptr;

private:
    friend class CXEKStyleTableElement;
    int SortStyles();

    CWideString m_partName;
    CXEKPieceStyle m_defaultStyle;
    // The same styles by ascending ID, for FindStyle.
    std::vector<CXEKPieceStyle*> m_sorted;
    int m_flags = -1;
    uint8_t m_sizeLimitOn = 0;
    double m_sizeLimit = 10.0;
    int m_hyphenation = 0;
    int m_settingA = 0;
    uint8_t m_settingB = 1;
};

// The companion of the style table: edits that mark the part changed, and
// the writers of the part.
class CXEKStyleTableElement final : public CXEKPartElement, public IXEKStyleTableEditor {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKStyleTable;
    static constexpr int kRemoveFailed = EngineResult::Location(kFile, 10);
    static constexpr int kClearFailed = EngineResult::Location(kFile, 11);
    static constexpr int kNoWriter = EngineResult::Location(kFile, 12);
    static constexpr int kWriteDeclaration = EngineResult::Location(kFile, 13);
    static constexpr int kWriteStart = EngineResult::Location(kFile, 14);
    static constexpr int kWriteStyle = EngineResult::Location(kFile, 15);
    static constexpr int kWriteEnd = EngineResult::Location(kFile, 16);
    static constexpr int kNoStyles = EngineResult::Location(kFile, 17);
    static constexpr int kNoStream = EngineResult::Location(kFile, 18);
    static constexpr int kStorePart = EngineResult::Location(kFile, 19);

    using CXEKPartElement::CXEKPartElement;

    // 151 the companion's IXEKStyleTableEditor; others as the table.
    void* QueryInterface(int interfaceId) override;
    CXEKPieceStyle* GetStyleAt(int index) const override { return Table().GetStyleAt(index); }
    CXEKPieceStyle* FindStyle(int32_t id) const override { return Table().FindStyle(id); }
    int AddStyle(int index, CXEKPieceStyle** out) override;
    int AppendStyle(CXEKPieceStyle** out) override;
    int RemoveStyle(int index) override;
    int Clear() override;
    // Appends copies of the other table's styles under new IDs: 0, 5 for
    // null or this table, 8 without memory.
    int CopyFrom(CXEKStyleTable* other);
    // The part into the target package when changed (or when everything is
    // written): 22 below 1.1, 23 in profile 1.
    int WritePart(int32_t profile, int32_t version);
    int WriteXML(IEosStream* stream, int32_t profile, int32_t version);

private:
    CXEKStyleTable& Table() const { return *static_cast<CXEKStyleTable*>(m_owner); }
};
