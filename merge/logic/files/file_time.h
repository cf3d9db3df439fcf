#pragma once

#include <ctime>

// Below 0 when the time a is before b, 0 when the same, above when after, to the nanosecond the file system keeps.
inline int compareTimes(const timespec &a, const timespec &b)
{
    if (a.tv_sec != b.tv_sec)
        return a.tv_sec < b.tv_sec ? -1 : 1;
    return a.tv_nsec < b.tv_nsec ? -1 : a.tv_nsec > b.tv_nsec ? 1 : 0;
}

inline bool isLater(const timespec &a, const timespec &b)
{
    return compareTimes(a, b) > 0;
}
