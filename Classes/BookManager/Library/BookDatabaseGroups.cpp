// The group queries of the library database.
#include "Classes/BookManager/Library/BookDatabase.h"
#include "Classes/BookManager/Library/BookDatabaseSession.h"
#include "Classes/Store/StoreStatement.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"

using namespace BookDatabaseRows;

namespace {

constexpr const char* kGroupPrepareFailed = "Error: failed to sqlite3_prepare_v2";

std::shared_ptr<BookGroupInfo> RecentGroup()
{
    auto group = std::make_shared<BookGroupInfo>();
    group->setGroupID(kRecentGroupID);
    group->setESortType(kSortByLastReading);
    group->setGroupName(BookDatabase::FixedGroupName(kRecentGroupID));
    return group;
}

bool IsFixedGroup(int32_t groupID) { return groupID == kLocalGroupID || groupID == kDownloadGroupID; }

// Runs a group writer: the statement with its parameters bound by bind.
template <typename Bind>
bool RunGroupWrite(CStoreSession& session, const std::string& sql, Bind bind)
{
    CStoreStatement statement(session, sql);
    if (!statement) {
        LogError(kGroupPrepareFailed);
        return false;
    }
    bind(statement);
    if (statement.Run() != StoreResult::kOk) {
        LogError("Error: failed to " + sql + ".");
        return false;
    }
    return true;
}

} // namespace

// Columns GroupID 0, GroupName 1, GroupOrderType 2 and, withPassword,
// GroupPassword 3.
std::shared_ptr<BookGroupInfo> BookDatabase::GroupOfRow(CStoreStatement& statement, bool withPassword) const
{
    auto group = std::make_shared<BookGroupInfo>();
    const int32_t id = statement.ColumnInt(0);
    group->setGroupID(id);
    group->setESortType(statement.ColumnInt(2));
    if (IsFixedGroup(id))
        group->setGroupName(FixedGroupName(id));
    else if (!statement.IsNull(1))
        group->setGroupName(pf::FromUTF8(statement.ColumnText(1)));
    if (withPassword && !IsFixedGroup(id) && !statement.IsNull(3))
        group->set_groupPassword(pf::FromUTF8(statement.ColumnText(3)));
    return group;
}

BookGroupList BookDatabase::getFileGroupInfo()
{
    BookGroupList groups{RecentGroup()};
    const std::string sql =
        "SELECT GroupID, GroupName, GroupOrderType, GroupPassword FROM FileGroupInfo ORDER BY GroupOrder";
    Session session(*this);
    CStoreStatement statement(session.store(), sql);
    if (!statement) {
        LogError("Error: failed to " + sql);
        return groups;
    }
    while (statement.Next())
        groups.push_back(GroupOfRow(statement, true));
    return groups;
}

std::shared_ptr<BookGroupInfo> BookDatabase::getFileGroupInfoByID(int32_t groupID)
{
    if (groupID == kRecentGroupID)
        return RecentGroup();
    const std::string sql = "SELECT GroupID, GroupName, GroupOrderType, GroupPassword FROM FileGroupInfo WHERE "
                            "GroupID = '" +
                            std::to_string(groupID) + "'";
    Session session(*this);
    CStoreStatement statement(session.store(), sql);
    if (!statement) {
        LogError("Error: failed to " + sql);
        return nullptr;
    }
    std::shared_ptr<BookGroupInfo> group;
    while (statement.Next()) {
        group = GroupOfRow(statement, true);
        // A passcode belongs to a user group that has a name.
        if (!group->groupName())
            group->set_groupPassword(std::nullopt);
    }
    if (statement.result() != StoreResult::kOk)
        return nullptr;
    return group ? group : std::make_shared<BookGroupInfo>();
}

std::shared_ptr<BookGroupInfo> BookDatabase::getFileGroupInfoByName(const std::u16string& name)
{
    if (name == FixedGroupName(kLocalGroupID))
        return getFileGroupInfoByID(kLocalGroupID);
    if (name == FixedGroupName(kDownloadGroupID))
        return getFileGroupInfoByID(kDownloadGroupID);
    const std::string sql = "SELECT GroupID, GroupName,  GroupOrderType FROM FileGroupInfo WHERE GroupName = ?";
    Session session(*this);
    CStoreStatement statement(session.store(), sql);
    if (!statement) {
        LogError("Error: failed to " + sql);
        return nullptr;
    }
    statement.BindText(1, pf::ToUTF8(name));
    std::shared_ptr<BookGroupInfo> group;
    while (statement.Next())
        group = GroupOfRow(statement, false);
    if (statement.result() != StoreResult::kOk)
        return nullptr;
    return group ? group : std::make_shared<BookGroupInfo>();
}

bool BookDatabase::isExistsAtGroupName(const std::u16string& name)
{
    Session session(*this);
    CStoreStatement statement(session.store(), "SELECT GroupID FROM FileGroupInfo WHERE GroupName = ?");
    statement.BindText(1, pf::ToUTF8(name));
    return statement && statement.Next();
}

bool BookDatabase::insertGroupInfo(const BookGroupInfo& group, int32_t order)
{
    if (group.groupName() && isExistsAtGroupName(*group.groupName()))
        return false;
    Session session(*this);
    return RunGroupWrite(session.store(),
                         "INSERT INTO FileGroupInfo (GroupID, GroupName, GroupOrderType, GroupOrder) "
                         "VALUES(?,?,?,?)",
                         [&](CStoreStatement& statement) {
                             if (group.groupName())
                                 statement.BindText(2, pf::ToUTF8(*group.groupName()));
                             else
                                 statement.BindNull(2);
                             statement.BindInt(3, group.eSortType());
                             statement.BindInt(4, order);
                         });
}

bool BookDatabase::deleteGroupInfoByID(int32_t groupID)
{
    return RunWrite("DELETE FROM FileGroupInfo WHERE GroupID = " + std::to_string(groupID), "Error: failed to %@",
                    "Error: failed to %@");
}

bool BookDatabase::updateGroupInfo(const BookGroupInfo& group, int32_t order)
{
    const int32_t id = group.groupID();
    if (id == kRecentGroupID)
        return true;
    Session session(*this);
    if (IsFixedGroup(id))
        return RunGroupWrite(session.store(),
                             "UPDATE FileGroupInfo SET GroupOrderType = ?, GroupOrder = ? WHERE GroupID = " +
                                 std::to_string(id),
                             [&](CStoreStatement& statement) {
                                 statement.BindInt(1, group.eSortType());
                                 statement.BindInt(2, order);
                             });
    return RunGroupWrite(session.store(),
                         "UPDATE FileGroupInfo SET GroupName = ?, GroupOrderType = ?, GroupOrder = ?, GroupPassWord "
                         "= ? WHERE GroupID = " +
                             std::to_string(id),
                         [&](CStoreStatement& statement) {
                             if (group.groupName())
                                 statement.BindText(1, pf::ToUTF8(*group.groupName()));
                             else
                                 statement.BindNull(1);
                             statement.BindInt(2, group.eSortType());
                             statement.BindInt(3, order);
                             if (group._groupPassword())
                                 statement.BindText(4, pf::ToUTF8(*group._groupPassword()));
                             else
                                 statement.BindNull(4);
                         });
}

bool BookDatabase::updateGroupInfoSortingType(const BookGroupInfo& group)
{
    Session session(*this);
    return RunGroupWrite(session.store(),
                         "UPDATE FileGroupInfo SET GroupOrderType = ? WHERE GroupID = " +
                             std::to_string(group.groupID()),
                         [&](CStoreStatement& statement) { statement.BindInt(1, group.eSortType()); });
}

bool BookDatabase::resetBooksGroupByID(int32_t groupID)
{
    const bool downloads = resetDownloadBooksGroupByID(groupID);
    const bool locals = resetLocalBooksGroupByID(groupID);
    return downloads && locals;
}

bool BookDatabase::resetDownloadBooksGroupByID(int32_t groupID)
{
    return RunWrite("UPDATE FileInfo SET GroupID = 2 WHERE (GroupID = " + std::to_string(groupID) +
                        ") AND FileSourceID > 0",
                    "Error: failed to %@", "Error: failed to %@.");
}

bool BookDatabase::resetLocalBooksGroupByID(int32_t groupID)
{
    return RunWrite("UPDATE FileInfo SET GroupID = 1 WHERE GroupID = " + std::to_string(groupID), "Error: failed to %@",
                    "Error: failed to %@.");
}

int32_t BookDatabase::getAutoGroupNameID()
{
    return static_cast<int32_t>(QueryInteger("SELECT MAX(GroupID) FROM FileGroupInfo", 1));
}

int BookDatabase::getGroupInfoCount()
{
    return static_cast<int>(QueryInteger("SELECT COUNT(*) FROM FileGroupInfo", 0));
}

BookGroupList BookDatabase::getGroupInfoRange(int first, int count)
{
    BookGroupList groups;
    const std::string sql = "SELECT GroupID, GroupName, GroupOrderType FROM FileGroupInfo ORDER BY GroupOrder LIMIT " +
                            std::to_string(first) + ", " + std::to_string(count);
    Session session(*this);
    CStoreStatement statement(session.store(), sql);
    if (!statement) {
        LogError("Error: failed to " + sql);
        return groups;
    }
    while (statement.Next())
        groups.push_back(GroupOfRow(statement, false));
    return groups;
}

bool BookDatabase::isGroupInfoIDInRange(int32_t groupID, int first, int count)
{
    const std::string sql = "SELECT GroupID FROM FileGroupInfo ORDER BY GroupOrder LIMIT " + std::to_string(first) +
                            ", " + std::to_string(count);
    Session session(*this);
    CStoreStatement statement(session.store(), sql);
    if (!statement) {
        LogError("Error: failed to " + sql);
        return false;
    }
    while (statement.Next()) {
        if (statement.ColumnInt(0) == groupID)
            return true;
    }
    return false;
}

int BookDatabase::getGroupInfoPageIndex(int32_t groupID, int count)
{
    if (count <= 0)
        return 0;
    const int total = getGroupInfoCount();
    for (int first = 0; first < total; first += count) {
        if (isGroupInfoIDInRange(groupID, first, count))
            return first;
    }
    return 0;
}
