// A page that nobody read copied into a new package as its package stores
// it, with the parts it names, so that a save-as does not read, write and
// compress again what did not change.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <unordered_set>

class CWideString;
class CXEKDocContext;

// What the copies of one save share.
struct XEKStoredCopyScope {
    // Never taken as files: the document's root and page parts, which the
    // save writes itself.
    std::set<std::wstring> excluded;
    // The last segment of every part name of the source, ASCII letters in
    // lower case: a value whose last segment is not among them names no
    // part and is not looked up.
    std::unordered_set<std::wstring> leaves;
    // The same leaves in UTF-8 when every one is plain ASCII text that XML
    // writes as it is (no space, no character it escapes) and holds a '.':
    // text in which no such word occurs names no part, seen without an XML
    // reader. Empty when the leaves do not allow it.
    std::unordered_set<std::string> plainLeaves;
    // The document is unchanged, unencrypted and alone in its package: its
    // pages go over without being read, and every part the save did not
    // write follows them (XEKCopyRemainingParts), as a full rewrite of the
    // package would keep them.
    bool whole = false;
};

// Fills the scope's leaves from the context's source package; false when
// its parts cannot be listed.
bool XEKFillStoredCopyLeaves(CXEKDocContext& context, XEKStoredCopyScope& scope);

// The page part, the resource parts its PageRes elements name, and every
// part a value of those resource parts names (their files, resolved against
// the part's folder, a folder its BaseLoc gives, the folder above and the
// root), copied as the source package stores them. Parts the target holds
// already are left as they are (written by an edit or by another page). 0
// when the page went over; kFailed when it has to be read and written
// instead (a part the copy cannot take, a part that is not XML text); a
// write failure.
int XEKCopyPageAsStored(CXEKDocContext& context, const CWideString& pagePath, int32_t segment,
                        const XEKStoredCopyScope& scope);

// Every part of the source package that the target does not hold yet,
// copied as stored (read and written again where it cannot be): the end of
// a save-as of an unchanged document. 0 or the first failure.
int XEKCopyRemainingParts(CXEKDocContext& context);
