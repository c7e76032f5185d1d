// One file as the wifi transfer's web interface lists it: its name inside
// the transfer folder, its modification time ("yyyy-MM-dd HH:mm:ss", UTC;
// empty when unknown) and its size with unit. All texts UTF-8.
#pragma once

#include <memory>
#include <string>

class WebFileInfo {
public:
    WebFileInfo() = default;
    WebFileInfo(std::string name, std::string modification, std::string size)
        : strFileName(std::move(name)), strModification(std::move(modification)), strFileSize(std::move(size))
    {
    }

    std::string strFileName;
    std::string strModification;
    std::string strFileSize;
};

using WebFileInfoPtr = std::shared_ptr<WebFileInfo>;
