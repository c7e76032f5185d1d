// What a drawing pass asks between page blocks and objects to stop early.
#pragma once

class IXEKCancel {
public:
    virtual ~IXEKCancel() = default;
    virtual bool IsCancelled() = 0;
};
