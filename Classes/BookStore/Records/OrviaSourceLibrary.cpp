/*
 * Forwards the static calls to one process-wide list that is made on first use. A pointer from
 * getOrviaSrcLibList lasts only until the list is dropped, by destroyOrviaSrcLibList or
 * setNeedLoadSrcLibList(true).
 */
#include "Classes/BookStore/Records/OrviaSourceLibrary.h"

#include "Classes/BookStore/Records/SharedRecordList.h"

namespace {

SharedRecordList<OrviaSourceLibrary>& SourceLibraries()
{
    static SharedRecordList<OrviaSourceLibrary> shared;
    return shared;
}

} // namespace

OrviaSourceLibrary::OrviaSourceLibrary(StoreText id, StoreText name, StoreText description)
    : digitResGroupID(std::move(id)), resGroupName(std::move(name)), notes(std::move(description))
{
}

OrviaSourceLibrary::List* OrviaSourceLibrary::getOrviaSrcLibList() { return SourceLibraries().Get(); }
bool OrviaSourceLibrary::isNeedLoadSrcLibList() { return SourceLibraries().needLoad; }
void OrviaSourceLibrary::setNeedLoadSrcLibList(bool need) { SourceLibraries().SetNeedLoad(need); }
// Drops the records but leaves the need-loading flag as it was.
void OrviaSourceLibrary::destroyOrviaSrcLibList() { SourceLibraries().list.reset(); }

void OrviaSourceLibrary::addToOrviaSrcLibList(std::shared_ptr<OrviaSourceLibrary> record)
{
    SourceLibraries().Add(std::move(record));
}

void OrviaSourceLibrary::addToOrviaSrcLibList(const StoreText& id, const StoreText& name, const StoreText& description)
{
    // Only an absent identifier is refused; an empty one still makes a record.
    if (!id)
        return;
    SourceLibraries().Add(std::make_shared<OrviaSourceLibrary>(id, name, description));
}
