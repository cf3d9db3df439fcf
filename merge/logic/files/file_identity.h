#pragma once

#include <QtGlobal>

#include <sys/types.h>

// One number for a file's device and inode. Distinct inodes of one device never share it; pairs from different
// devices practically never do.
quint64 fileIdentity(dev_t device, ino_t inode);
