// The container's reading lock (tmp/reading.lock). The library database of
// a container holds one working table for the annotations of the book that
// is open: opening a VELM book drops and makes it anew, and closing it
// writes the table back into the book. Two processes reading on one
// container at once would empty each other's table and write the wrong
// annotations (or none) back, so every command that opens books on a
// container holds this lock while it may have one open, and a second one
// waits for the first to end.
#pragma once

#include <cstdio>
#include <string>

class CReadingLock {
public:
    CReadingLock() = default;
    ~CReadingLock();
    CReadingLock(const CReadingLock&) = delete;
    CReadingLock& operator=(const CReadingLock&) = delete;

    // Takes the lock of the container at home (its tmp folder must be
    // there), waiting for another reading to end; the wait is told on
    // waiting as "<command>: waiting for another reading of <home> to end".
    // False with the reason when the lock file cannot be opened or locked.
    bool Take(const std::string& home, const char* command, std::FILE* waiting, std::string& why);
    bool Held() const { return m_fd >= 0; }
    // The lock's file in the container at home.
    static std::string PathFor(const std::string& home);

private:
    int m_fd = -1;
};
