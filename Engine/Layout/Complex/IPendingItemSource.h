// Lets a gathered item list grow while a layout reads it: the stream and
// HTML processors pull their next inline item from their item callback only
// when the complex processor's layout reaches that far.
#pragma once

#include <vector>

#include "Engine/Layout/LayoutItems.h"

class IPendingItemSource {
public:
    // Appends the next item; false when the gathering has ended.
    virtual bool PullNext(std::vector<StreamLayoutItem>& items) = 0;

protected:
    ~IPendingItemSource() = default;
};
