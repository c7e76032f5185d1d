/*
 * Holds the topics in a process-wide list of their own, made on first use and reached through the
 * static calls. Records are shared pointers, so a topic kept by a caller outlives the list.
 */
#include "Classes/BookStore/Records/OrviaTopicInformation.h"

#include "Classes/BookStore/Records/SharedRecordList.h"

namespace {

SharedRecordList<OrviaTopicInformation>& Topics()
{
    static SharedRecordList<OrviaTopicInformation> shared;
    return shared;
}

} // namespace

OrviaTopicInformation::OrviaTopicInformation(StoreText id, StoreText topicName, StoreText description)
    : identifier(std::move(id)), name(std::move(topicName)), notes(std::move(description))
{
}

OrviaTopicInformation::List* OrviaTopicInformation::getOrviaTopicList() { return Topics().Get(); }
bool OrviaTopicInformation::isNeedLoadTopicList() { return Topics().needLoad; }
// True invalidates pointers got from getOrviaTopicList; false keeps the records.
void OrviaTopicInformation::setNeedLoadTopicList(bool need) { Topics().SetNeedLoad(need); }
void OrviaTopicInformation::destroyOrviaTopicList() { Topics().list.reset(); }

void OrviaTopicInformation::addToOrviaTopicList(std::shared_ptr<OrviaTopicInformation> record)
{
    Topics().Add(std::move(record));
}

void OrviaTopicInformation::addToOrviaTopicList(const StoreText& id, const StoreText& name,
                                                const StoreText& description)
{
    // Absent is not empty: an empty identifier passes and makes a record.
    if (!id)
        return;
    Topics().Add(std::make_shared<OrviaTopicInformation>(id, name, description));
}
