// What the web interface asks of the open transfer screen. The screen owns
// the list and the folder; the interface only answers the browser. Names
// handed over are plain names (never empty, ".", "..", nor holding "/",
// "\" or NUL), checked by the interface before any call.
#pragma once

#include "Classes/WifiTransfer/WebFileInfo.h"

#include <string>

// What became of an upload the interface handed to the screen.
enum class EWebUploadResult {
    kTaken,       // moved into the transfer folder
    kIgnored,     // the screen takes no uploads
    kBadName,     // the name is taken by a folder or a link
    kNotAccepted, // not one of the screen's file types
    kNotMoved,    // the move into the folder failed
};

class WebFileResourceDelegate {
public:
    virtual ~WebFileResourceDelegate() = default;

    virtual int numberOfFiles() = 0;
    // The whole entry at index (0 <= index < numberOfFiles()).
    virtual WebFileInfoPtr fileNameAtIndex(int index) = 0;
    // The full path of the name inside the transfer folder.
    virtual std::string filePathForFileName(const std::string& name) = 0;
    // The fraction of the current upload received, 0 to 1.
    virtual float getProgressFloat() = 0;
    // The upload under way, or null (none, or not one of the screen's types).
    virtual WebFileInfoPtr getCurUploadFileInfo() = 0;

    // Takes the server's temporary file of an upload into the folder. The
    // default takes nothing.
    virtual EWebUploadResult newFileDidUpload(const std::string& /*name*/, const std::string& /*temporaryPath*/)
    {
        return EWebUploadResult::kIgnored;
    }
    // Deletes the file of that name; the default deletes nothing.
    virtual void fileShouldDelete(const std::string& /*name*/) {}
};
