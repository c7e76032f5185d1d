/*
 * Stands in for a photo library with a folder shared by all pickers. Pick lists that folder
 * afresh, settles on one file name, loads it and reports to the delegate, either with the image or
 * through Cancel.
 */
#include "Platform/System/ImagePicker.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <vector>

namespace pf {

namespace {

std::mutex g_pickerMutex;
std::string g_folder;

// Bare file names, sorted bytewise, so "B.png" comes before "a.png". A folder that cannot be
// opened sets ec and yields an empty list instead of throwing.
std::vector<std::string> Pictures(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec))
            continue;
        std::string ext = entry.path().extension().string();
        // Lower-cased so that "A.PNG" counts as a picture too.
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".gif" || ext == ".tif" || ext == ".tiff" ||
            ext == ".bmp")
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

void CImagePickerController::SetPictureFolder(std::string folder)
{
    std::lock_guard<std::mutex> lock(g_pickerMutex);
    g_folder = std::move(folder);
}

std::string CImagePickerController::PictureFolder()
{
    std::lock_guard<std::mutex> lock(g_pickerMutex);
    return g_folder;
}

bool CImagePickerController::IsSourceAvailable()
{
    // PictureFolder locks for itself and returns a copy, so the disk is read without the mutex.
    // Taking the mutex around this call would lock it twice on one thread.
    const std::string folder = PictureFolder();
    return !folder.empty() && !Pictures(folder).empty();
}

bool CImagePickerController::Pick(const std::string& name)
{
    const std::string folder = PictureFolder();
    const std::vector<std::string> pictures = folder.empty() ? std::vector<std::string>{} : Pictures(folder);
    std::string chosen;
    // A given name must equal a listed one, so "../a.png" or "sub/a.png" matches nothing and
    // chosen stays empty. The same happens to an empty name when there are no pictures.
    if (name.empty() && !pictures.empty())
        chosen = pictures.front();
    else if (std::find(pictures.begin(), pictures.end(), name) != pictures.end())
        chosen = name;
    CImage image = chosen.empty() ? CImage{} : CImage::FromFile(folder + "/" + chosen);
    if (!image) {
        Cancel();
        return false;
    }
    if (m_delegate)
        m_delegate->DidFinishPickingImage(*this, image);
    return true;
}

void CImagePickerController::Cancel()
{
    if (m_delegate)
        m_delegate->DidCancel(*this);
}

} // namespace pf
