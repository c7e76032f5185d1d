// Cursors over text runs: one text unit's run chain, and the runs of every
// text object a page-object iterator yields, in drawing order. Page text,
// search, the distiller and the run enumerators walk text with them.
#pragma once

#include <cstdint>
#include <memory>

#include "Engine/Base/FloatMatrix.h"

struct CXEKTextCode;
class CXEKTextUnit;
class CXEKPageObject;
class CXEKPageObjectIterator;

class CXEKRunCursor {
public:
    void Init(CXEKTextCode* first)
    {
        current = first;
        started = 0;
    }
    // The first call answers whether there is a first run; later calls move
    // along the chain.
    bool Next();
    CXEKTextCode* Current() const { return started != 0 ? current : nullptr; }

private:
    CXEKTextCode* current = nullptr;
    int32_t started = 0;
};

class CXEKObjectWalk {
public:
    // Takes the iterator (null makes an empty walk).
    explicit CXEKObjectWalk(CXEKPageObjectIterator* iterator);
    ~CXEKObjectWalk();
    CXEKObjectWalk(const CXEKObjectWalk&) = delete;
    CXEKObjectWalk& operator=(const CXEKObjectWalk&) = delete;

    // The next run of the current object, else the first run of the next
    // object that has one; false at the end.
    bool Next();
    // Any of the outputs may be null.
    void Current(CXEKPageObject** object, CFloatMatrix* transform, CXEKTextUnit** unit, CXEKTextCode** run) const;
    void Release();

private:
    std::unique_ptr<CXEKPageObjectIterator> iterator;
    CXEKTextUnit* unit = nullptr;
    CXEKTextCode* run = nullptr;
};
