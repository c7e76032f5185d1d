// Shadings as the reading kit reads them and as an editor changes them: the
// interface all three kinds share (which kind it is), each kind's own
// getters and each kind's editor. Colours come out and go in as alpha, red,
// green and blue from 0 to 255. Every interface is reached through
// QueryInterface by its id, from the unit or from its companion.
#pragma once

#include <cstdint>

class IXEKShading {
public:
    static constexpr int kInterfaceId = 71;
    virtual void* QueryInterface(int id) = 0;
    // 0 axial, 1 radial, 2 triangle.
    virtual int GetShadingType() const = 0;

protected:
    ~IXEKShading() = default;
};

class IXEKAxialShading {
public:
    static constexpr int kInterfaceId = 21;
    virtual void* QueryInterface(int id) = 0;
    virtual int32_t GetMapType() const = 0;
    virtual double GetMapUnit() const = 0;
    virtual int32_t GetExtend() const = 0;
    virtual void GetStartPoint(double* x, double* y) const = 0;
    virtual void GetEndPoint(double* x, double* y) const = 0;
    virtual void GetStartColor(int* alpha, int* red, int* green, int* blue) const = 0;
    virtual void GetEndColor(int* alpha, int* red, int* green, int* blue) const = 0;

protected:
    ~IXEKAxialShading() = default;
};

// The ellipse getters take an index: 0 the first ellipse, any other value
// the second; they answer 0, or a location code (outputs untouched) when the
// shading lacks its two ellipses.
class IXEKRadialShading {
public:
    static constexpr int kInterfaceId = 59;
    virtual void* QueryInterface(int id) = 0;
    virtual int32_t GetMapType() const = 0;
    virtual double GetMapUnit() const = 0;
    virtual double GetEccentricity() const = 0;
    virtual double GetAngle() const = 0;
    virtual int GetEllipseCenter(int index, double* x, double* y) const = 0;
    virtual int GetEllipseRadius(int index, double* radius) const = 0;
    virtual int GetEllipseExtend(int index, bool* extend) const = 0;
    virtual int GetEllipseColor(int index, int* alpha, int* red, int* green, int* blue) const = 0;

protected:
    ~IXEKRadialShading() = default;
};

// A point index above 2 reads the third point; a colour index above 2 is
// refused. Both answer 0, or a location code (outputs untouched) for a
// negative index or a shading without its three points.
class IXEKTriangleShading {
public:
    static constexpr int kInterfaceId = 80;
    virtual void* QueryInterface(int id) = 0;
    virtual int GetVertexPoint(int index, double* x, double* y) const = 0;
    virtual int GetVertexColor(int index, int* alpha, int* red, int* green, int* blue) const = 0;

protected:
    ~IXEKTriangleShading() = default;
};

// What every shading's editor is besides its kind's setters: nothing more
// than the way to the others.
class IXEKShadingEditor {
public:
    static constexpr int kInterfaceId = 148;
    virtual void* QueryInterface(int id) = 0;

protected:
    ~IXEKShadingEditor() = default;
};

class IXEKAxialShadingEditor {
public:
    static constexpr int kInterfaceId = 101;
    virtual void* QueryInterface(int id) = 0;
    // A map type above 2 and an extend above 3 are stored as 0.
    virtual void SetMapType(int32_t value) = 0;
    virtual void SetMapUnit(double value) = 0;
    virtual void SetExtend(int32_t value) = 0;
    virtual void SetStartPoint(double x, double y) = 0;
    virtual void SetEndPoint(double x, double y) = 0;
    virtual void SetStartColor(int alpha, int red, int green, int blue) = 0;
    virtual void SetEndColor(int alpha, int red, int green, int blue) = 0;

protected:
    ~IXEKAxialShadingEditor() = default;
};

// The ellipse setters take index 0 or 1 (the ellipse is made when missing);
// another index answers its location code and changes nothing.
class IXEKRadialShadingEditor {
public:
    static constexpr int kInterfaceId = 137;
    virtual void* QueryInterface(int id) = 0;
    virtual void SetMapType(int32_t value) = 0;
    virtual void SetMapUnit(double value) = 0;
    virtual void SetEccentricity(double value) = 0;
    virtual void SetAngle(double value) = 0;
    virtual int SetEllipseCenter(int index, double x, double y) = 0;
    virtual int SetEllipseRadius(int index, double radius) = 0;
    virtual int SetEllipseExtend(int index, bool extend) = 0;
    virtual int SetEllipseColor(int index, int alpha, int red, int green, int blue) = 0;

protected:
    ~IXEKRadialShadingEditor() = default;
};

// Point 0, 1 or 2 (made when missing); another index answers its location
// code and changes nothing.
class IXEKTriangleShadingEditor {
public:
    static constexpr int kInterfaceId = 157;
    virtual void* QueryInterface(int id) = 0;
    virtual int SetVertexPoint(int index, double x, double y) = 0;
    virtual int SetVertexColor(int index, int alpha, int red, int green, int blue) = 0;

protected:
    ~IXEKTriangleShadingEditor() = default;
};
