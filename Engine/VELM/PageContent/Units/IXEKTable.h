// A table unit as the reading kit holds it: the interface has no operation
// of its own, only the way to the table's other interfaces (44 the unit,
// 152 its companion).
#pragma once

class IXEKTable {
public:
    static constexpr int kInterfaceId = 75;
    virtual void* QueryInterface(int id) = 0;

protected:
    ~IXEKTable() = default;
};
