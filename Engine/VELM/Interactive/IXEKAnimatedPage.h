// What a page's animation asks of the page it belongs to: its objects by ID
// and the content that gives their drawing order. The page stands above the
// interactive objects, so it answers through this interface.
#pragma once

#include <cstdint>

class CXEKPageContent;
class CXEKPageObject;

class IXEKAnimatedPage {
public:
    // The page's object with the ID, its unit resolved; null for none.
    virtual CXEKPageObject* GetObjectById(int32_t id) = 0;
    // The page's content as read so far; null before it is.
    virtual const CXEKPageContent* GetAnimatedContent() const = 0;

protected:
    ~IXEKAnimatedPage() = default;
};
