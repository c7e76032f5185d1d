// Enumerators over the page objects of a page: by unit kind with the records
// of each unit filled on request, the runs of one text unit, and page objects
// of any kind, optionally only those with an annotation or custom data. Each
// owns its object iterator; without an iterator or a current object every
// operation does nothing and answers false, 0 or null. Enumerators take no
// lock: one thread walks one enumerator while nobody edits the page.
#pragma once

#include <memory>

#include "Engine/Base/FloatMatrix.h"
#include "Engine/VELM/Document/PageRecords.h"
#include "Engine/VELM/PageContent/Units/TextCursor.h"

class CXEKGraphicUnit;
class CXEKPageObject;
class CXEKPageObjectIterator;
class CXEKTextUnit;

// The iterator and the walk over the objects of one unit kind that the unit
// enumerators share.
class CXEKUnitWalk {
public:
    // Takes the iterator (null makes an empty walk).
    CXEKUnitWalk(CXEKPageObjectIterator* iterator, int kind);
    virtual ~CXEKUnitWalk();
    CXEKUnitWalk(const CXEKUnitWalk&) = delete;
    CXEKUnitWalk& operator=(const CXEKUnitWalk&) = delete;

    // The next page object whose resolved unit is of the kind; false at the
    // end.
    bool Next();
    CXEKPageObject* CurrentObject() const { return m_object; }
    CXEKGraphicUnit* CurrentUnit() const;

protected:
    // The placement header of the current object, the unit's ID first
    // (the object's with objectId).
    void FillPlacement(XEKUnitPlacement* out, bool objectId) const;

private:
    std::unique_ptr<CXEKPageObjectIterator> m_iterator;
    int m_kind = 0;
    CXEKPageObject* m_object = nullptr;
};

// The runs of one text unit, each mapped through its page object's matrix.
class CXEKTextRunEnumerator {
public:
    CXEKTextRunEnumerator(const CXEKTextUnit* unit, const CFloatMatrix& matrix);
    virtual ~CXEKTextRunEnumerator() = default;

    bool Next() { return m_cursor.Next(); }
    // 0; 8 when the position array cannot be had; 5 without a current run
    // or record.
    int Fill(XEKTextRunInfo* out) const;

private:
    CXEKRunCursor m_cursor;
    CFloatMatrix m_matrix;
};

class CXEKTextUnitEnumerator final : public CXEKUnitWalk {
public:
    explicit CXEKTextUnitEnumerator(CXEKPageObjectIterator* iterator);
    // 0, or 5 without a current unit or record.
    int Fill(XEKTextUnitInfo* out) const;
    // Over the current unit's runs; null without a current object.
    CXEKTextRunEnumerator* CreateRunEnumerator() const;
    static void ReleaseRunEnumerator(CXEKTextRunEnumerator* runs) { delete runs; }
};

class CXEKPathUnitEnumerator final : public CXEKUnitWalk {
public:
    explicit CXEKPathUnitEnumerator(CXEKPageObjectIterator* iterator);
    // 0; 8 when the op array cannot be had; 5 without a current unit or
    // record.
    int Fill(XEKPathUnitInfo* out) const;
    static void ReleaseOps(XEKPathUnitInfo* record);
};

class CXEKImageUnitEnumerator final : public CXEKUnitWalk {
public:
    explicit CXEKImageUnitEnumerator(CXEKPageObjectIterator* iterator);
    // 0, or 5 without a current unit or record; a picture the unit cannot
    // deliver leaves the data block empty.
    int Fill(XEKImageUnitInfo* out) const;
    static void ReleaseData(XEKImageUnitInfo* record);
};

// Page objects with a resolved unit; with the annotated flag only those
// whose unit has an annotation (or, with the custom-data flag as well,
// custom objects), with the custom-data flag alone those with custom
// objects.
class CXEKPageObjectEnumerator {
public:
    CXEKPageObjectEnumerator(CXEKPageObjectIterator* iterator, bool annotated, bool customData);
    virtual ~CXEKPageObjectEnumerator();
    CXEKPageObjectEnumerator(const CXEKPageObjectEnumerator&) = delete;
    CXEKPageObjectEnumerator& operator=(const CXEKPageObjectEnumerator&) = delete;

    bool Next();
    CXEKPageObject* GetObject() const { return m_object; }
    // The iterator's matrix of the current object; the identity without one.
    CFloatMatrix GetTransform() const;
    // The iterator's run-by-run flag.
    bool IsRunMode() const;
    void SetRunMode(bool value);

private:
    bool Passes(const CXEKPageObject* object) const;

    std::unique_ptr<CXEKPageObjectIterator> m_iterator;
    bool m_annotated = false;
    bool m_customData = false;
    CXEKPageObject* m_object = nullptr;
};
