// A pattern unit as the reading kit reads it and as an editor changes it,
// both reached through QueryInterface by their ids.
#pragma once

#include <cstdint>

class CXEKPageContent;

class IXEKPattern {
public:
    static constexpr int kInterfaceId = 56;
    virtual void* QueryInterface(int id) = 0;
    virtual double GetWidth() const = 0;
    virtual double GetHeight() const = 0;
    virtual void GetViewportOrg(double* x, double* y) const = 0;
    // The steps the cells are laid out at: the given ones, else the cell's
    // size.
    virtual double GetXStep() const = 0;
    virtual double GetYStep() const = 0;
    // 0 none, 1 rows, 2 columns, 3 both.
    virtual int32_t GetReflectMethod() const = 0;
    // 0 without a cell.
    virtual double GetCellWidth() const = 0;
    virtual double GetCellHeight() const = 0;
    // The cell's page content; null without a cell.
    virtual CXEKPageContent* GetCellContent() const = 0;

protected:
    ~IXEKPattern() = default;
};

class IXEKPatternEditor {
public:
    static constexpr int kInterfaceId = 134;
    virtual void* QueryInterface(int id) = 0;
    virtual void SetWidth(double value) = 0;
    virtual void SetHeight(double value) = 0;
    virtual void SetViewportOrg(double x, double y) = 0;
    virtual void SetXStep(double value) = 0;
    virtual void SetYStep(double value) = 0;
    // Values outside 0 to 3 are stored as 0.
    virtual void SetReflectMethod(int32_t value) = 0;
    // The cell's size: its location code without a cell.
    virtual int SetCellWidth(double value) = 0;
    virtual int SetCellHeight(double value) = 0;

protected:
    ~IXEKPatternEditor() = default;
};
