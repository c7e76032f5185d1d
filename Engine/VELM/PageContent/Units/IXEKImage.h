// An image unit as the reading kit reads it (its sizes and its picture's
// bytes) and as an editor changes it. Both are reached through
// QueryInterface by their ids, from the unit or from its companion.
#pragma once

#include <cstdint>

struct XEKFileData;

class IXEKImage {
public:
    static constexpr int kInterfaceId = 45;
    virtual void* QueryInterface(int id) = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual double GetUnitWidth() const = 0;
    virtual double GetUnitHeight() const = 0;
    // The picture as stored, or an inline block as a BMP file; released
    // with FreeFileData.
    virtual int GetImageData(XEKFileData* out) = 0;
    virtual int FreeFileData(XEKFileData* data) = 0;
    virtual int GetSubstitutionData(XEKFileData* out) = 0;

protected:
    ~IXEKImage() = default;
};

class IXEKImageEditor {
public:
    static constexpr int kInterfaceId = 123;
    virtual void* QueryInterface(int id) = 0;
    // A file of the file system becomes the picture, stretched over the
    // unit sizes: 0, or 8.
    virtual int SetImage(const wchar_t* path, float unitWidth, float unitHeight) = 0;
    virtual void SetWidth(int32_t value) = 0;
    virtual void SetHeight(int32_t value) = 0;
    virtual void SetUnitWidth(double value) = 0;
    virtual void SetUnitHeight(double value) = 0;
    virtual int SetImageFile(const wchar_t* path) = 0;
    virtual int SetSubstitution(const XEKFileData* data) = 0;

protected:
    ~IXEKImageEditor() = default;
};
