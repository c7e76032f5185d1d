// The optional-content properties of a page: each name of the page's
// Properties resource that a marked-content section (BDC /OC /name) may use,
// resolved once to a document group or to a membership of groups. After each
// rendering call the page sets the visibility of the section's batch in its
// render cache from these.
#pragma once

#include <memory>

#include "Engine/PDF/Document/OptionalContent.h"

struct CDPKPageOCEntry {
    // The interned name of the Properties key.
    const char* propertyName = nullptr;
    // A document group (borrowed) when shared, else the owned membership.
    const DPKOCGroup* group = nullptr;
    std::unique_ptr<DPKOCMembership> membership;
    bool shared = false;

    // The group's on state, or the document's evaluation of the membership.
    bool IsVisible(const CDPKOptionalContent& document) const
    {
        if (shared)
            return group != nullptr && group->on;
        return membership != nullptr && document.IsOCMembershipVisible(*membership);
    }
};
