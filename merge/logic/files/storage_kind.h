#pragma once

#include <QByteArray>

#include <sys/types.h>

// Where a folder's data lives, as far as sharing a copy between processes cares.

// The block device under a file system's device number: the device itself, or for a file system without one of its
// own (btrfs, for one), the device that its mount names. 0 when there is none, as for tmpfs.
dev_t blockDeviceOf(dev_t fileSystem);

// Whether the disk holding this block device calls itself rotational, through partitions to the whole disk and
// through device-mapper devices to those below them (any of them rotational makes it so). A virtual disk may call
// itself rotational though it is not.
bool isRotational(dev_t blockDevice);

// Whether the folder lies on a disk that calls itself rotational; false for memory and network file systems.
bool isOnSpinningDisk(const QByteArray &folder);

// Whether several cp processes creating files side by side in one folder of this file system gained here: on ext4,
// and on tmpfs once cp was fed its names in few batches (it lost there before). The others were not measured.
bool sharesSideBySide(const QByteArray &folder);

// Whether on this file system a file's mode bits alone say what its owner may do, as on the local Linux file systems
// measured here; on network and user-space file systems a server or a program decides.
bool modeDecidesForOwner(const QByteArray &folder);
