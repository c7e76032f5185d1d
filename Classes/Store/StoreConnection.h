// One SQLite connection and the lock its users hold around their
// statements. The application's library database opens its file here and
// hands the handle and the lock on to the reading kit, whose annotation
// store makes a connection over the same two: both then run every
// statement, from prepare to finalize, under that one lock, so a transaction
// of one never takes in a statement of the other.
//
// Statements and transactions are made from a session, which holds the lock
// for as long as it lives; none of them may outlive its session.
#pragma once

#include "Classes/Store/StoreResult.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class CStoreConnection {
public:
    // Opens the database file, making it when it is not there, with its
    // journal written ahead (WAL), extended result codes and a wait of a few
    // seconds for another connection's lock. kOk and *out set, or
    // kCannotOpen, kDamaged (the file is no database), kReadOnly, kIOError,
    // kBusy, kInvalidArgument for an empty path or no out.
    static int Open(const std::string& path, std::unique_ptr<CStoreConnection>* out);

    // A connection over a handle and lock that the caller owns and keeps
    // alive for longer than this object. A null handle makes a connection
    // whose sessions answer kNoConnection; a null lock leaves the caller to
    // keep its users apart.
    CStoreConnection(sqlite3* handle, std::mutex* lock) : m_handle(handle), m_lock(lock) {}
    ~CStoreConnection();
    CStoreConnection(const CStoreConnection&) = delete;
    CStoreConnection& operator=(const CStoreConnection&) = delete;

    sqlite3* handle() const { return m_handle; }
    std::mutex* lock() const { return m_lock; }

private:
    friend class CStoreStatement;
    // Prepared statements kept for their text: the library runs the same
    // few statements thousands of times in a scan, and preparing one costs
    // more than running it. Used only under the lock; a statement in use is
    // out of the list, so one text may be prepared twice at once.
    struct CachedStatement {
        std::string sql;
        sqlite3_stmt* statement = nullptr;
    };
    sqlite3_stmt* TakeCached(std::string_view sql) const;
    // Reset, bindings cleared, and kept (the oldest finalized when full).
    void KeepCached(std::string_view sql, sqlite3_stmt* statement) const;
    mutable std::vector<CachedStatement> m_cached;

    struct Owned {};
    CStoreConnection(sqlite3* handle, Owned);

    sqlite3* m_handle = nullptr;
    std::mutex* m_lock = nullptr;
    bool m_owned = false;
    // The lock of an opened file, handed out by lock().
    std::mutex m_ownLock;
};

// The connection's lock held for a run of statements.
class CStoreSession {
public:
    explicit CStoreSession(const CStoreConnection& connection);
    CStoreSession(const CStoreSession&) = delete;
    CStoreSession& operator=(const CStoreSession&) = delete;

    // kOk, or kNoConnection when the connection has no handle.
    int result() const { return m_handle ? StoreResult::kOk : StoreResult::kNoConnection; }
    sqlite3* handle() const { return m_handle; }

    // Runs statement text that returns no rows (several statements may
    // follow each other). kOk or the code of the first that failed.
    int Exec(std::string_view sql);
    // The row id of the connection's last insert.
    int64_t LastInsertRowID() const;
    // True inside a transaction (one not yet committed or rolled back).
    bool InTransaction() const;
    // SQLite's words for how the connection's last call ended ("not an
    // error" when it succeeded), for a person to read after a failure.
    std::string ErrorText() const;
    // Reads every page of the file: kOk when it is whole, kDamaged when
    // SQLite finds faults, or the code of the read that failed.
    int CheckIntegrity();

private:
    friend class CStoreStatement;
    const CStoreConnection* m_connection = nullptr;
    sqlite3* m_handle = nullptr;
    std::unique_lock<std::mutex> m_held;
};
