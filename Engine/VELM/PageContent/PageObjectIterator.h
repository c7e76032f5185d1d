// Walks the page objects of page content in drawing order: layers, their
// page blocks depth first, the objects of each block; optionally only units
// of one kind, optionally into composite units, each object with the matrix
// that places it on the page.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

#include "Engine/Base/FloatMatrix.h"

class CXEKLayer;
class CXEKNode;
class CXEKPageBlock;
class CXEKPageObject;

class CXEKPageObjectIterator {
public:
    CXEKPageObjectIterator() = default;
    ~CXEKPageObjectIterator();
    CXEKPageObjectIterator(const CXEKPageObjectIterator&) = delete;
    CXEKPageObjectIterator& operator=(const CXEKPageObjectIterator&) = delete;

    // kindFilter 0 yields every kind; a null vector is an empty walk.
    void Init(const std::vector<CXEKLayer*>* layers, int kindFilter = 0);
    void Init() { Init(nullptr); }
    void SetIntoComposites(bool value) { intoComposites = value; }
    // Run by run: the text walks over the iterator visit every run of each
    // text object rather than the object once.
    void SetRunMode(bool value) { runMode = value; }
    bool IsRunMode() const { return runMode; }

    bool Next();
    CXEKPageObject* GetObject() const;
    // The current object's matrix; inside a composite unit the inner
    // object's matrix followed by the composite's page-object matrix.
    const CFloatMatrix& GetTransform();

private:
    // The next block of the layers that has children; false at the end.
    bool NextBlock();
    const std::vector<CXEKNode*>* BlockItems(const CXEKPageBlock* block) const;

    const std::vector<CXEKLayer*>* layers = nullptr;
    size_t layerPos = 0;
    size_t blockPos = 0;
    std::deque<const std::vector<CXEKNode*>*> listStack;
    std::deque<size_t> posStack;
    const std::vector<CXEKNode*>* list = nullptr;
    size_t pos = 0;
    std::unique_ptr<CXEKPageObjectIterator> nested;
    CFloatMatrix matrix;
    bool started = false;
    bool done = false;
    int kindFilter = 0;
    bool intoComposites = false;
    bool runMode = false;
    // Composite units nested inside each other as deep as this are not
    // entered: a unit that shows itself would never end the walk.
    int depth = 0;
    static constexpr int kMaxDepth = 16;
};
