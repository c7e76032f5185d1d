// What the annotation code asks of the document that owns a page's
// annotations: the parser that owns the values it makes, the save queue its
// changes wait in, object numbers for what it adds, and where a link's
// destinations resolve. The document implements it; the annotations sit
// below the document and its pages, which own them, and know it by this
// alone.
#pragma once

#include <memory>

class CDPKNewObject;
class CDPKParser;
class CDPKValue;
class IDPKDestinationSource;

class IDPKAnnotOwner {
public:
    // Owns every value the annotations make and holds the name pool; null
    // before the document has read a file.
    virtual CDPKParser* Parser() const = 0;
    // Changed, new and freed objects wait here for the next save.
    virtual void QueueObject(std::unique_ptr<CDPKNewObject> record) = 0;
    // Gives the value's object the next object number, generation 0.
    virtual void AllocObjectNumber(const CDPKValue& value) = 0;
    // Resolves the named destinations and pages of a link's action; null
    // before the document has read its catalog.
    virtual IDPKDestinationSource* DestinationSource() = 0;

protected:
    ~IDPKAnnotOwner() = default;
};
