// CDPKInterfaceBase: the empty base of the interface parts that the editor
// and annotation classes carry beside their implementation; it gives each
// part a virtual destructor and nothing else.
#pragma once

class CDPKInterfaceBase {
public:
    CDPKInterfaceBase() = default;
    CDPKInterfaceBase(const CDPKInterfaceBase&) = delete;
    CDPKInterfaceBase& operator=(const CDPKInterfaceBase&) = delete;
    virtual ~CDPKInterfaceBase() = default;
};
