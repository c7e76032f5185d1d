/*
 * Turns a book's path, or a shelf record, into the values of a whole database row. The format
 * comes from the kit's table of extensions, both at construction and when a shelf record is copied
 * in. Copying also reads the file's size from disk, so it must run while the file is in place.
 */
#include "Classes/BookManager/Library/BookInfo.h"

#include "Classes/Kit/Engines/Base/BookFormats.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Text.h"

#include <limits>

BookText BookFormatOfPath(std::u16string_view path)
{
    const CMKBookFormat* format = CMKBookFormatOfPath(path);
    if (format == nullptr)
        return std::nullopt;
    const std::string_view name = format->name;
    // Widens each char by itself, which holds for ASCII names only.
    return std::u16string(name.begin(), name.end());
}

BookBaseFullInfo::BookBaseFullInfo(std::u16string path) : BookInfo(std::move(path))
{
    // Read back from the base, since the parameter has been moved from; an unknown extension
    // leaves the format absent.
    if (BookText format = BookFormatOfPath(this->path()))
        m_format = std::move(format);
}

void BookBaseFullInfo::setBookInfo(const BookInfo* source)
{
    if (source == nullptr || source->path().empty())
        return;
    setPath(source->path());
    if (BookText format = BookFormatOfPath(path()))
        m_format = std::move(format);
    // Any source but 0 goes to group 2, whatever group the record had before.
    m_groupID = source->classifier() != kBookSourceLocal ? kDownloadGroupID : kLocalGroupID;
    pf::CFileAttributes attributes;
    const std::string file = pf::ToUTF8(path());
    // For a missing or unreadable file the earlier size and date stay.
    if (pf::CFileManager::Exists(file) && pf::CFileManager::Attributes(file, attributes) == 0) {
        // The column is 32 bits wide; a larger file keeps the largest size it holds.
        m_fileSize = attributes.size > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                                           : static_cast<int32_t>(attributes.size);
        m_date = pf::CDate::Now().Description();
    }
    setOrder(source->order());
    setClassifier(source->classifier());
    // Absent texts don't erase what the record already holds, whereas an absent page count becomes
    // 0.
    if (source->title())
        setTitle(source->title());
    if (source->author())
        setAuthor(source->author());
    if (source->publisher())
        setPublisher(source->publisher());
    if (source->coverPath())
        setCoverPath(source->coverPath());
    setTotalNo(source->totalNo().value_or(0));
    if (source->classifier() != kBookSourceLocal) {
        const BookText* identifier = source->storeIdentifier();
        if (identifier != nullptr && *identifier)
            m_identifier = *identifier;
    }
}
