// The store's scratch record of the book it starts to download: title,
// author and publisher, which the library reads once for the book's first
// record and then clears. One shared object for the process.
#pragma once

#include <mutex>
#include <optional>
#include <string>

class BookStoreBookTemporaryInfo {
public:
    // The one shared record (made empty on first use).
    static BookStoreBookTemporaryInfo& getBookTemporaryInfo();

    std::optional<std::u16string> title() const;
    std::optional<std::u16string> author() const;
    std::optional<std::u16string> publisher() const;
    void setTitle(std::optional<std::u16string> v);
    void setAuthor(std::optional<std::u16string> v);
    void setPublisher(std::optional<std::u16string> v);
    // Clears the three.
    void resetBookTemporaryInfo();

    struct Values {
        std::optional<std::u16string> title, author, publisher;
    };
    // The three read and cleared at once, so a record made on another
    // thread at the same moment cannot take the same values.
    Values takeAll();

private:
    mutable std::mutex m_guard;
    Values m_values;
};
