#include "merge/logic/files/file_identity.h"

// splitmix64's finaliser, a bijection: mixing the device first and then the inode with it keeps the inodes of one
// device apart.
quint64 fileIdentity(dev_t device, ino_t inode)
{
    const auto mix = [](quint64 value) {
        value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
        value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
        return value ^ (value >> 31);
    };
    return mix(mix(quint64(device)) ^ quint64(inode));
}
