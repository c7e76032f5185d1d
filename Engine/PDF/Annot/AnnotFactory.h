// The factory of a page's annotation objects: the class of each kind. It
// sits above the subtypes, so that the base class needs none of them.
#pragma once

#include <memory>

#include "Engine/PDF/Annot/Annotation.h"

class CDPKAnnotFactory {
public:
    // The annotation of a dictionary, its class chosen by Subtype; null
    // without a document, without a value or when Subtype is no name.
    static std::unique_ptr<CDPKAnnotation> Create(IDPKAnnotOwner* owner, const CDPKValue& dictionary,
                                                  const CDPKValue& annots);
    // A new annotation of kind over a fresh empty dictionary of owner,
    // numbered provisionally (number, generation -1) and holding /Type
    // /Annot; new (change state 2). Null for the kinds that
    // CDPKAnnotation::IsCreatable refuses.
    static std::unique_ptr<CDPKAnnotation> CreateNew(IDPKAnnotOwner* owner, int kind, int number,
                                                     const CDPKValue& annots);

private:
    // The object of the kind's class; the base (kind 0) for kinds outside
    // the table.
    static std::unique_ptr<CDPKAnnotation> Make(IDPKAnnotOwner* owner, int kind);
};
