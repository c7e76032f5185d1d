// The group queries of the library database.
#include "Classes/BookManager/Library/BookDatabase.h"
#include "Classes/BookManager/Library/BookDatabaseSession.h"
#include "Classes/Store/StoreStatement.h"
#include "Platform/Foundation/Text.h"

using namespace BookDatabaseRows;

namespace {

// The line of a group writer whose statement does not prepare.
constexpr std::string_view kGroupPrepareFailed = "Error: failed to sqlite3_prepare_v2";
// The first line is logged when the statement does not prepare, the second when it fails later.
constexpr CStoreFailureLines kGroupWriteLines{kGroupPrepareFailed, kFailedLineDot};

// Built in memory, not read from FileGroupInfo, so both the group list and the lookup by id get it
// from here.
std::shared_ptr<BookGroupInfo> RecentGroup()
{
    auto group = std::make_shared<BookGroupInfo>();
    group->setGroupID(kRecentGroupID);
    group->setESortType(kSortByLastReading);
    group->setGroupName(BookDatabase::FixedGroupName(kRecentGroupID));
    return group;
}

// The recent group is not counted here: the callers that must treat it apart test for
// kRecentGroupID themselves.
bool IsFixedGroup(int32_t groupID) { return groupID == kLocalGroupID || groupID == kDownloadGroupID; }

} // namespace

// Columns GroupID 0, GroupName 1, GroupOrderType 2 and, withPassword,
// GroupPassword 3.
std::shared_ptr<BookGroupInfo> BookDatabase::GroupOfRow(const CStoreStatement& statement, bool withPassword) const
{
    auto group = std::make_shared<BookGroupInfo>();
    const int32_t id = statement.ColumnInt(0);
    group->setGroupID(id);
    group->setESortType(statement.ColumnInt(2));
    // A fixed group takes its name from FixedGroupName whatever its row says. Any other group with
    // a NULL name is left without one.
    if (IsFixedGroup(id))
        group->setGroupName(FixedGroupName(id));
    else if (!statement.IsNull(1))
        group->setGroupName(pf::FromUTF8(statement.ColumnText(1)));
    // The order of the tests matters: column 3 exists only in the queries that select
    // GroupPassword, so withPassword has to be tested before the column is touched. A fixed group
    // never gets a password from its row.
    if (withPassword && !IsFixedGroup(id) && !statement.IsNull(3))
        group->set_groupPassword(pf::FromUTF8(statement.ColumnText(3)));
    return group;
}

// The list starts with the recent group, so it holds at least that one even when the query fails
// or the table is empty.
BookGroupList BookDatabase::getFileGroupInfo()
{
    BookGroupList groups{RecentGroup()};
    Run("SELECT GroupID, GroupName, GroupOrderType, GroupPassword FROM FileGroupInfo ORDER BY GroupOrder", {},
        {kFailedLine}, [&](const CStoreStatement& row) { groups.push_back(GroupOfRow(row, true)); });
    return groups;
}

// Three outcomes to tell apart: null when the statement fails, a blank BookGroupInfo when no row
// has the id, and the filled group otherwise.
std::shared_ptr<BookGroupInfo> BookDatabase::getFileGroupInfoByID(int32_t groupID)
{
    if (groupID == kRecentGroupID)
        return RecentGroup();
    std::shared_ptr<BookGroupInfo> group;
    const int result = Run("SELECT GroupID, GroupName, GroupOrderType, GroupPassword FROM FileGroupInfo WHERE "
                           "GroupID = '" +
                               std::to_string(groupID) + "'",
                           {}, {kFailedLine}, [&](const CStoreStatement& row) {
                               group = GroupOfRow(row, true);
                               // A passcode belongs to a user group that has a name.
                               if (!group->groupName())
                                   group->set_groupPassword(std::nullopt);
                           });
    if (result != StoreResult::kOk)
        return nullptr;
    return group ? group : std::make_shared<BookGroupInfo>();
}

std::shared_ptr<BookGroupInfo> BookDatabase::getFileGroupInfoByName(const std::u16string& name)
{
    // The fixed names are compared first because GroupOfRow does not take them from the table: the
    // stored name of such a row may differ from the one shown.
    if (name == FixedGroupName(kLocalGroupID))
        return getFileGroupInfoByID(kLocalGroupID);
    if (name == FixedGroupName(kDownloadGroupID))
        return getFileGroupInfoByID(kDownloadGroupID);
    std::shared_ptr<BookGroupInfo> group;
    // Only three columns are selected, hence withPassword is false and the group comes back
    // without its password. Should several rows share the name, the last one read is returned.
    const int result =
        Run("SELECT GroupID, GroupName,  GroupOrderType FROM FileGroupInfo WHERE GroupName = ?", {pf::ToUTF8(name)},
            {kFailedLine}, [&](const CStoreStatement& row) { group = GroupOfRow(row, false); });
    if (result != StoreResult::kOk)
        return nullptr;
    return group ? group : std::make_shared<BookGroupInfo>();
}

bool BookDatabase::isExistsAtGroupName(const std::u16string& name)
{
    return HasRow("SELECT GroupID FROM FileGroupInfo WHERE GroupName = ?", {pf::ToUTF8(name)});
}

bool BookDatabase::insertGroupInfo(const BookGroupInfo& group, int32_t order)
{
    // A group without a name skips the duplicate test, so several nameless groups can be added.
    if (group.groupName() && isExistsAtGroupName(*group.groupName()))
        return false;
    // The id is bound as NULL, so the one carried by the group object is not written. The password
    // is not among the columns either; updateGroupInfo is what stores it.
    return Run("INSERT INTO FileGroupInfo (GroupID, GroupName, GroupOrderType, GroupOrder) VALUES(?,?,?,?)",
               {std::nullopt, Utf8OrNone(group.groupName()), group.eSortType(), order},
               kGroupWriteLines) == StoreResult::kOk;
}

// Removes the group's row only. Books that carry the id in FileInfo are moved by
// resetBooksGroupByID, a separate call.
bool BookDatabase::deleteGroupInfoByID(int32_t groupID)
{
    return Run("DELETE FROM FileGroupInfo WHERE GroupID = " + std::to_string(groupID), {},
               {kFailedLine, kFailedLine}) == StoreResult::kOk;
}

bool BookDatabase::updateGroupInfo(const BookGroupInfo& group, int32_t order)
{
    const int32_t id = group.groupID();
    // The recent group is made by RecentGroup and has nothing to store, which counts as success.
    if (id == kRecentGroupID)
        return true;
    // For a fixed group only the sorting and the position are written; its name and password are
    // left as they are in the row.
    if (IsFixedGroup(id))
        return Run("UPDATE FileGroupInfo SET GroupOrderType = ?, GroupOrder = ? WHERE GroupID = " + std::to_string(id),
                   {group.eSortType(), order}, kGroupWriteLines) == StoreResult::kOk;
    // Absent name or password is written as NULL, so passing a group without its password clears
    // the stored one. A group read by getFileGroupInfoByName or getGroupInfoRange carries none.
    // SQLite ignores case in column names, so GroupPassWord is the GroupPassword column.
    return Run("UPDATE FileGroupInfo SET GroupName = ?, GroupOrderType = ?, GroupOrder = ?, GroupPassWord = ? WHERE "
               "GroupID = " +
                   std::to_string(id),
               {Utf8OrNone(group.groupName()), group.eSortType(), order, Utf8OrNone(group._groupPassword())},
               kGroupWriteLines) == StoreResult::kOk;
}

bool BookDatabase::updateGroupInfoSortingType(const BookGroupInfo& group)
{
    return Run("UPDATE FileGroupInfo SET GroupOrderType = ? WHERE GroupID = " + std::to_string(group.groupID()),
               {group.eSortType()}, kGroupWriteLines) == StoreResult::kOk;
}

bool BookDatabase::resetBooksGroupByID(int32_t groupID)
{
    // Downloads must go first, since the second statement takes every book still in the group.
    // With a downloaded and a local book in group 7, the first moves to 2 and the second to 1; in
    // reverse order both would land in 1. The results are kept in variables so that the second
    // statement runs even when the first fails.
    const bool downloads = resetDownloadBooksGroupByID(groupID);
    const bool locals = resetLocalBooksGroupByID(groupID);
    return downloads && locals;
}

bool BookDatabase::resetDownloadBooksGroupByID(int32_t groupID)
{
    return Run("UPDATE FileInfo SET GroupID = 2 WHERE (GroupID = " + std::to_string(groupID) + ") AND FileSourceID > 0",
               {}, {kFailedLine, kFailedLineDot}) == StoreResult::kOk;
}

bool BookDatabase::resetLocalBooksGroupByID(int32_t groupID)
{
    return Run("UPDATE FileInfo SET GroupID = 1 WHERE GroupID = " + std::to_string(groupID), {},
               {kFailedLine, kFailedLineDot}) == StoreResult::kOk;
}

int32_t BookDatabase::getAutoGroupNameID()
{
    // This is the highest id in use, not the next free one: ids 1, 2 and 5 give 5.
    return static_cast<int32_t>(QueryInteger("SELECT MAX(GroupID) FROM FileGroupInfo", 1));
}

int BookDatabase::getGroupInfoCount()
{
    return static_cast<int>(QueryInteger("SELECT COUNT(*) FROM FileGroupInfo", 0));
}

BookGroupList BookDatabase::getGroupInfoRange(int first, int count)
{
    BookGroupList groups;
    // SQLite reads "LIMIT a, b" as skip a, then take at most b: 10 and 5 give the eleventh to
    // fifteenth rows. The recent group is not added here, and passwords are not read.
    Run("SELECT GroupID, GroupName, GroupOrderType FROM FileGroupInfo ORDER BY GroupOrder LIMIT " +
            std::to_string(first) + ", " + std::to_string(count),
        {}, {kFailedLine}, [&](const CStoreStatement& row) { groups.push_back(GroupOfRow(row, false)); });
    return groups;
}

bool BookDatabase::isGroupInfoIDInRange(int32_t groupID, int first, int count)
{
    bool found = false;
    // The order and LIMIT must stay the same as in getGroupInfoRange, or the answer would be about
    // another page than the one listed.
    Run("SELECT GroupID FROM FileGroupInfo ORDER BY GroupOrder LIMIT " + std::to_string(first) + ", " +
            std::to_string(count),
        {}, {kFailedLine}, [&](const CStoreStatement& row) { found = found || row.ColumnInt(0) == groupID; });
    return found;
}

int BookDatabase::getGroupInfoPageIndex(int32_t groupID, int count)
{
    // A step of zero would never end the loop below.
    if (count <= 0)
        return 0;
    const int total = getGroupInfoCount();
    // The result is the offset of the page's first row, not a page number. With 25 groups, a count
    // of 10 and the group in fourteenth place, the pages at 0 and 10 are tried and 10 is returned.
    // A group that is not found gives 0, the same as one on the first page.
    for (int first = 0; first < total; first += count) {
        if (isGroupInfoIDInRange(groupID, first, count))
            return first;
    }
    return 0;
}
