/*
 * Keeps a book's bookmarks in memory and mirrors them to a property list, while the annotation
 * operations here only mark the store as changed. loadBookMark fills m_bookMarkArray; the methods
 * that add, delete or rename edit that array first and then pass it to updateBookMark, which
 * writes the whole list anew. The book path names the file, so it has to be set before the first
 * load or change. A load that meets an unreadable file it cannot move sets m_bWriteHeld, and from
 * then on changes stay in memory only.
 */
#include "Classes/Annotation/DocAnnotation.h"

#include "Classes/Annotation/AnnotationResult.h"
#include "Classes/Annotation/DataBase.h"
#include "Classes/Kit/Core/DocEngineBuilder.h"
#include "Platform/Foundation/AppContainer.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/FileNames.h"
#include "Platform/Foundation/FoundationResult.h"
#include "Platform/Foundation/PlistCodec.h"
#include "Platform/Foundation/Text.h"

namespace {

constexpr std::string_view kPlistExtension = ".plist";
// Bounds the search for a free aside name; when this many are taken, the load ends as if the move
// had failed.
constexpr int kMaxAsideNames = 1000;

// Escaping "%" as well as "/" keeps different paths apart: "a/b" becomes "a%2Fb", while a file
// really named "a%2Fb" becomes "a%252Fb".
std::string EscapedPath(const std::string& path)
{
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (c == '%')
            out += "%25";
        else if (c == '/')
            out += "%2F";
        else
            out.push_back(c);
    }
    return out;
}

// False also when the attributes cannot be read, so such a file is treated as damaged and not as
// empty.
bool ReadsAsEmptyFile(const std::string& path)
{
    pf::CFileAttributes attributes;
    return pf::CFileManager::Attributes(path, attributes) == 0 && !attributes.isFolder && attributes.size == 0;
}

} // namespace

CMKDocAnnotation::CMKDocAnnotation() : m_bookMarkArray(pf::CValue::Array()) {}

int CMKDocAnnotation::addAnnot(const std::shared_ptr<CMKAnnotationObject>&)
{
    m_bChanged = true;
    return 0;
}

int CMKDocAnnotation::deleteAnnot(const std::shared_ptr<CMKAnnotationObject>&)
{
    m_bChanged = true;
    return 0;
}

void CMKDocAnnotation::updateAnnObject(const std::shared_ptr<CMKAnnotationObject>&) { m_bChanged = true; }

std::shared_ptr<CMKAnnotationObjects> CMKDocAnnotation::getAnnObjectsfromPageNumber(int32_t) { return nullptr; }

std::shared_ptr<CMKPageTextObject>
CMKDocAnnotation::getContentTextforAnnObject(const std::shared_ptr<CMKAnnotationObject>&)
{
    return nullptr;
}

// The container the application runs on, where the library deletes a
// book's list with the book.
std::string CMKDocAnnotation::BookmarkFolder()
{
    return pf::CAppContainer::ProcessHome() + "/Library/UserData/Bookmarks";
}

std::string CMKDocAnnotation::BookmarkFileName(const std::u16string& bookPath)
{
    // The fallback only satisfies the optional type: getPathRelative gives no value just for an
    // absent path, and here a path is given.
    const std::string relative = pf::ToUTF8(CMKDataBase::getPathRelative(bookPath).value_or(u""));
    std::string name = EscapedPath(relative);
    // The limit is tested on the escaped UTF-8 bytes plus the six of ".plist", so a "/" counts as
    // three bytes.
    if (name.size() + kPlistExtension.size() <= pf::kMaxFileNameBytes)
        return name.append(kPlistExtension);
    return pf::ShortenedFileName(pf::ToUTF8(CMKDocEngineBuilder::getFileNameByExt(bookPath)), kPlistExtension,
                                 relative);
}

std::string CMKDocAnnotation::BookmarkFilePath() const { return BookmarkFolder() + "/" + BookmarkFileName(m_filePath); }

int CMKDocAnnotation::loadBookMark()
{
    m_bookMarkArray = pf::CValue::Array();
    // A hold from an earlier load ends here, so a file mended since then can be written again.
    m_bWriteHeld = false;
    const std::string path = BookmarkFilePath();
    pf::CValue read;
    const int status = pf::ReadPlistFile(path, read);
    // A failed read with no file at the path also counts as a missing file; only a file that
    // exists goes on to the checks below.
    if (status == pf::kNotFound || (status != pf::kOk && !pf::CFileManager::Exists(path)))
        return kMKAnnotOk;
    if (status == pf::kOk && read.Kind() == pf::EValueKind::kArray) {
        m_bookMarkArray = read;
        return kMKAnnotOk;
    }
    // A file left empty by an interrupted first write holds no bookmarks.
    if (ReadsAsEmptyFile(path))
        return kMKAnnotOk;
    // The old file is kept for whoever can mend it, and the list starts
    // anew so that the bookmarks made from now on are not lost.
    for (int n = 1; n <= kMaxAsideNames; ++n) {
        // The names tried are "x.plist.damaged", then "x.plist.damaged-2", "-3" and so on, so an
        // older aside file is not overwritten.
        const std::string aside = path + ".damaged" + (n == 1 ? std::string() : "-" + std::to_string(n));
        if (pf::CFileManager::Exists(aside))
            continue;
        if (pf::CFileManager::Move(path, aside) == 0)
            return kMKBookmarkFileDamaged;
        // A failed move is not tried again under another name.
        break;
    }
    // The unreadable file still has the book's name, and a write would replace it.
    m_bWriteHeld = true;
    return kMKBookmarkFileHeld;
}

pf::CValue CMKDocAnnotation::getBookMark() const
{
    const pf::CArray* items = m_bookMarkArray.ArrayItems();
    return pf::CValue::Array(items ? *items : pf::CArray());
}

bool CMKDocAnnotation::hasBookMark(int64_t page) const
{
    for (size_t i = 0; i < m_bookMarkArray.Count(); ++i) {
        if (m_bookMarkArray.At(i).Get(u"pageNo").AsInteger() == page)
            return true;
    }
    return false;
}

int64_t CMKDocAnnotation::FindBookMark(int64_t page, int64_t paraIndex, int64_t elemIndex) const
{
    for (size_t i = 0; i < m_bookMarkArray.Count(); ++i) {
        const pf::CValue entry = m_bookMarkArray.At(i);
        if (entry.Get(u"pageNo").AsInteger() == page && entry.Get(u"paraIndex").AsInteger() == paraIndex &&
            entry.Get(u"elemIndex").AsInteger() == elemIndex)
            return static_cast<int64_t>(i);
    }
    return -1;
}

bool CMKDocAnnotation::hasBookMark(int64_t page, int64_t paraIndex, int64_t elemIndex) const
{
    return FindBookMark(page, paraIndex, elemIndex) >= 0;
}

int CMKDocAnnotation::addBookMark(const pf::CValue& dictionary)
{
    m_bookMarkArray.Append(dictionary);
    return updateBookMark(m_bookMarkArray);
}

int CMKDocAnnotation::deleteBookMark(size_t index)
{
    pf::CArray* items = m_bookMarkArray.ArrayItems();
    if (items == nullptr || index >= items->size())
        return kMKAnnotInvalidArgument;
    // Later bookmarks move down by one, so indexes taken before this call no longer fit them.
    items->erase(items->begin() + static_cast<std::ptrdiff_t>(index));
    return updateBookMark(m_bookMarkArray);
}

int CMKDocAnnotation::deleteBookMarks(int64_t page)
{
    pf::CArray* items = m_bookMarkArray.ArrayItems();
    for (size_t i = 0; items != nullptr && i < items->size(); ++i) {
        if ((*items)[i].Get(u"pageNo").AsInteger() == page) {
            // Only one entry goes: with pages 3, 5, 5, deleting page 5 leaves 3, 5.
            items->erase(items->begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    return updateBookMark(m_bookMarkArray);
}

int CMKDocAnnotation::deleteBookMark(int64_t page, int64_t paraIndex, int64_t elemIndex)
{
    const int64_t found = FindBookMark(page, paraIndex, elemIndex);
    if (pf::CArray* items = m_bookMarkArray.ArrayItems(); items != nullptr && found >= 0)
        items->erase(items->begin() + found);
    // The file is written and the store marked changed even when no bookmark was found.
    return updateBookMark(m_bookMarkArray);
}

int CMKDocAnnotation::updateBookMarkTitle(const std::u16string& title, size_t index)
{
    pf::CArray* items = m_bookMarkArray.ArrayItems();
    if (items == nullptr || index >= items->size())
        return kMKAnnotInvalidArgument;
    pf::CValue& entry = (*items)[index];
    if (entry.Get(u"title").AsText() != title) {
        // A new dictionary: whoever holds the old one keeps the old title.
        pf::CValue renamed = entry.Copy();
        renamed.Set(u"title", pf::CValue::Text(title));
        entry = renamed;
    }
    return updateBookMark(m_bookMarkArray);
}

int CMKDocAnnotation::updateBookMark(const pf::CValue& array)
{
    // Set before the early returns, so a change that did not reach the file still counts as one.
    m_bChanged = true;
    if (m_bWriteHeld)
        return kMKBookmarkFileHeld;
    const std::string folder = BookmarkFolder();
    if (pf::CFileManager::MakeFolder(folder, true) != 0)
        return kMKBookmarkWriteFailed;
    // Writes the array passed in; m_bookMarkArray is not replaced by it when a caller passes
    // another one.
    if (pf::WritePlistFile(array, folder + "/" + BookmarkFileName(m_filePath)) != 0)
        return kMKBookmarkWriteFailed;
    return kMKAnnotOk;
}
