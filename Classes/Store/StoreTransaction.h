// A transaction on a session: begun when made, rolled back when it goes out
// of scope without Commit. Inside a transaction already running on the
// connection it is a savepoint of that one, so store operations nest; only
// the outermost commit reaches the file.
#pragma once

#include "Classes/Store/StoreConnection.h"

class CStoreTransaction {
public:
    explicit CStoreTransaction(CStoreSession& session);
    ~CStoreTransaction();
    CStoreTransaction(const CStoreTransaction&) = delete;
    CStoreTransaction& operator=(const CStoreTransaction&) = delete;

    // kOk when the transaction began, else its code (then Commit answers it
    // too and nothing is rolled back).
    int result() const { return m_result; }
    // kOk, or the code; after a failed commit the changes are rolled back
    // when the transaction goes out of scope.
    int Commit();
    // Undoes the changes made since the transaction began; kOk or the code.
    int Rollback();

private:
    CStoreSession& m_session;
    int m_result = 0;
    bool m_nested = false;
    bool m_open = false;
};
