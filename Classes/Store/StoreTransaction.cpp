#include "Classes/Store/StoreTransaction.h"

namespace {

// One name serves every level: SQLite releases and rolls back to the most
// recent savepoint of a name.
constexpr const char* kSavepoint = "SAVEPOINT store_level";
constexpr const char* kReleaseSavepoint = "RELEASE store_level";
constexpr const char* kRollbackSavepoint = "ROLLBACK TO store_level; RELEASE store_level";

} // namespace

CStoreTransaction::CStoreTransaction(CStoreSession& session) : m_session(session)
{
    m_result = session.result();
    if (m_result != StoreResult::kOk)
        return;
    m_nested = session.InTransaction();
    // A writer takes the file's write lock at the start, so it never has to
    // give up half way because another connection began writing first.
    m_result = session.Exec(m_nested ? kSavepoint : "BEGIN IMMEDIATE");
    m_open = m_result == StoreResult::kOk;
}

CStoreTransaction::~CStoreTransaction()
{
    if (m_open)
        Rollback();
}

int CStoreTransaction::Commit()
{
    if (!m_open)
        return m_result != StoreResult::kOk ? m_result : StoreResult::kMisuse;
    const int committed = m_session.Exec(m_nested ? kReleaseSavepoint : "COMMIT");
    if (committed == StoreResult::kOk)
        m_open = false;
    return committed;
}

int CStoreTransaction::Rollback()
{
    if (!m_open)
        return m_result != StoreResult::kOk ? m_result : StoreResult::kMisuse;
    m_open = false;
    // Some failures (a full disk, an I/O error) end the transaction inside
    // SQLite already; there is nothing left to undo then.
    if (!m_session.InTransaction())
        return StoreResult::kOk;
    return m_session.Exec(m_nested ? kRollbackSavepoint : "ROLLBACK");
}
