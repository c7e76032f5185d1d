// The object the chapter reader calls for the elements of one tag. The tag
// map of the vocabulary owns one per tag that has a handler; the handlers
// themselves arrive with the chapter reader.
#pragma once

class CEPKElementHandler {
public:
    virtual ~CEPKElementHandler() = default;
};
