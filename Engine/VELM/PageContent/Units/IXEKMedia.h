// Audio and video units as the reading kit reads them (to play the media
// part over the unit's box) and as an editor changes them. Each is reached
// through QueryInterface by its id, from the unit or from its companion.
#pragma once

#include <cstdint>

class IXEKImage;
class IXEKStream;
struct XEKFileData;

// A video's border as the interfaces exchange it.
struct XEKBorderInfo {
    double numbers[3] = {0, 0, 0};
    const double* dashes = nullptr;
    int32_t dashCount = 0;
    uint32_t color = 0;
};

class IXEKAudio {
public:
    static constexpr int kInterfaceId = 20;
    virtual void* QueryInterface(int id) = 0;
    // Null when empty.
    virtual const wchar_t* GetType() const = 0;
    virtual const wchar_t* GetTitle() const = 0;
    // 1 speaker, 2 song.
    virtual int GetIconType() const = 0;
    virtual int ReadCustomFace(XEKFileData* out) = 0;
    virtual double GetUnitWidth() const = 0;
    virtual double GetUnitHeight() const = 0;
    virtual int ReadFile(XEKFileData* out) = 0;
    // A stream over the media part, kept until CloseFileStream.
    virtual int OpenFileStream(IXEKStream** out) = 0;
    virtual int FreeFileData(XEKFileData* data) = 0;
    virtual void CloseFileStream(IXEKStream* stream) = 0;

protected:
    ~IXEKAudio() = default;
};

class IXEKVideo {
public:
    static constexpr int kInterfaceId = 81;
    virtual void* QueryInterface(int id) = 0;
    virtual const wchar_t* GetType() const = 0;
    virtual const wchar_t* GetTitle() const = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual double GetUnitWidth() const = 0;
    virtual double GetUnitHeight() const = 0;
    virtual int GetRotate() const = 0;
    // The media part's extension into a buffer of size characters (with
    // the terminating zero), cut to it.
    virtual int GetFileExtension(wchar_t* buffer, int size) const = 0;
    virtual int ReadFile(XEKFileData* out) = 0;
    virtual int OpenFileStream(IXEKStream** out) = 0;
    virtual int FreeFileData(XEKFileData* data) = 0;
    virtual void CloseFileStream(IXEKStream* stream) = 0;
    // 0 none, 1 a frame of the video, 2 an image unit.
    virtual int GetPosterKind() const = 0;
    // The poster image's interface for kind 2, else null.
    virtual IXEKImage* GetPosterImage() const = 0;
    // 1 without a border; the dashes are the unit's own.
    virtual int GetBorder(XEKBorderInfo* out) const = 0;

protected:
    ~IXEKVideo() = default;
};

class IXEKAudioEditor {
public:
    static constexpr int kInterfaceId = 100;
    virtual void* QueryInterface(int id) = 0;
    virtual void SetType(const wchar_t* value) = 0;
    virtual void SetTitle(const wchar_t* value) = 0;
    virtual void SetIconType(int value) = 0;
    // A face picture cannot be given: always 3.
    virtual int SetCustomFace(const wchar_t* path) = 0;
    virtual void SetUnitWidth(double value) = 0;
    virtual void SetUnitHeight(double value) = 0;
    // The file becomes the media part when the package is saved.
    virtual int SetFile(const wchar_t* path) = 0;

protected:
    ~IXEKAudioEditor() = default;
};

class IXEKVideoEditor {
public:
    static constexpr int kInterfaceId = 158;
    virtual void* QueryInterface(int id) = 0;
    virtual void SetType(const wchar_t* value) = 0;
    virtual void SetTitle(const wchar_t* value) = 0;
    virtual void SetWidth(int value) = 0;
    virtual void SetHeight(int value) = 0;
    virtual void SetUnitWidth(double value) = 0;
    virtual void SetUnitHeight(double value) = 0;
    virtual void SetRotate(int value) = 0;
    virtual int SetFile(const wchar_t* path) = 0;
    // 1 a frame of the video, 0 none; other values change nothing.
    virtual void SetPosterLocal(int value) = 0;
    // The image unit behind the interface (null for none) becomes the
    // poster: 0, the location code for an interface of no image unit, 8.
    virtual int SetPosterImage(IXEKImage* image) = 0;
    virtual int SetBorder(const XEKBorderInfo* info) = 0;

protected:
    ~IXEKVideoEditor() = default;
};
