// What a drawing pass asks between page blocks and objects to stop early.
#pragma once

class IXEKCancel {
public:
    virtual ~IXEKCancel() = default;
    virtual bool IsCancelled() = 0;
};

// The reading kit's cancel object of a whole drawing pass, handed down to
// every layer, block and object of the page.
class IXEKDrawCancel : public IXEKCancel {};
