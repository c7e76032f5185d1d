/*
 * Keeps one process-wide set of three optional texts behind a single mutex. The getters return
 * copies made under the lock, so a caller's value stays valid when another thread sets or clears
 * the record. Separate getter calls can straddle a change; takeAll reads and clears under one
 * lock.
 */
#include "Classes/BookStore/BookStoreBookTemporaryInfo.h"

BookStoreBookTemporaryInfo& BookStoreBookTemporaryInfo::getBookTemporaryInfo()
{
    static BookStoreBookTemporaryInfo shared;
    return shared;
}

std::optional<std::u16string> BookStoreBookTemporaryInfo::title() const
{
    const std::lock_guard<std::mutex> hold(m_guard);
    return m_values.title;
}

std::optional<std::u16string> BookStoreBookTemporaryInfo::author() const
{
    const std::lock_guard<std::mutex> hold(m_guard);
    return m_values.author;
}

std::optional<std::u16string> BookStoreBookTemporaryInfo::publisher() const
{
    const std::lock_guard<std::mutex> hold(m_guard);
    return m_values.publisher;
}

void BookStoreBookTemporaryInfo::setTitle(std::optional<std::u16string> v)
{
    const std::lock_guard<std::mutex> hold(m_guard);
    m_values.title = std::move(v);
}

void BookStoreBookTemporaryInfo::setAuthor(std::optional<std::u16string> v)
{
    const std::lock_guard<std::mutex> hold(m_guard);
    m_values.author = std::move(v);
}

void BookStoreBookTemporaryInfo::setPublisher(std::optional<std::u16string> v)
{
    const std::lock_guard<std::mutex> hold(m_guard);
    m_values.publisher = std::move(v);
}

void BookStoreBookTemporaryInfo::resetBookTemporaryInfo()
{
    // The mutex is not recursive, so a method that already holds it, such as takeAll, must not
    // call this one.
    const std::lock_guard<std::mutex> hold(m_guard);
    m_values = Values{};
}

BookStoreBookTemporaryInfo::Values BookStoreBookTemporaryInfo::takeAll()
{
    const std::lock_guard<std::mutex> hold(m_guard);
    Values taken = std::move(m_values);
    // A moved-from optional still counts as holding a value, so without this reset the getters
    // would go on reporting texts as present.
    m_values = Values{};
    return taken;
}
