// An image picker without a photo library: the picture comes from a folder
// the application (or a test) configures, or the user cancels.
#pragma once

#include "Platform/Graphics/Image.h"
#include "Platform/Views/ViewController.h"

#include <string>

namespace pf {

class CImagePickerController;

class IImagePickerDelegate {
public:
    virtual ~IImagePickerDelegate() = default;
    virtual void DidFinishPickingImage(CImagePickerController& picker, const CImage& image) = 0;
    virtual void DidCancel(CImagePickerController& picker) = 0;
};

class CImagePickerController : public CViewController {
public:
    // The folder pictures are picked from (every picker of the process).
    static void SetPictureFolder(std::string folder);
    static std::string PictureFolder();
    // True when the folder holds at least one picture.
    static bool IsSourceAvailable();

    void SetDelegate(IImagePickerDelegate* delegate) { m_delegate = delegate; }
    void SetAllowsEditing(bool allows) { m_allowsEditing = allows; }
    bool AllowsEditing() const { return m_allowsEditing; }

    // The script: the user picks the file of that name in the folder (the
    // first picture in name order when empty); a name that leaves the
    // folder or is no picture cancels. True when an image was delivered.
    bool Pick(const std::string& name = {});
    void Cancel();

private:
    IImagePickerDelegate* m_delegate = nullptr;
    bool m_allowsEditing = false;
};

} // namespace pf
