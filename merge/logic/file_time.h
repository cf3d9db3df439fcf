#pragma once

#include <ctime>

// Whether the time a is after b, to the nanosecond the file system keeps.
inline bool isLater(const timespec &a, const timespec &b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}
