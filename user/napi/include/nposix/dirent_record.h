/* Directory records as the system's listing call (getdents, call 78) writes
 * them, and the check a directory stream makes before handing one out. Shared
 * by the runtime's <dirent.h> and the standard environment's: plain C, no
 * other header. */
#ifndef NORVANE_NPOSIX_DIRENT_RECORD_H
#define NORVANE_NPOSIX_DIRENT_RECORD_H

/* One record; records lie back to back, d_reclen bytes each. */
struct dirent {
    __UINT64_TYPE__ d_ino;
    __INT64_TYPE__ d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[256];
};

#define DT_UNKNOWN 0
#define DT_FIFO 1
#define DT_CHR 2
#define DT_DIR 4
#define DT_BLK 6
#define DT_REG 8
#define DT_LNK 10
#define DT_SOCK 12

/* The length of the record at buf[pos] of a listing of len bytes, or 0 when
 * it cannot be handed out: it must lie inside the listing, hold its fixed
 * fields and a name of at least one byte, and the name must end inside it. */
static inline int __norvane_dirent_record(const char* buf, int pos, int len) {
    const int name = (int)__builtin_offsetof(struct dirent, d_name);
    int left = len - pos;
    if (pos < 0 || left < name + 2) return 0;
    const unsigned char* rec = (const unsigned char*)buf + pos;
    int reclen = rec[16] | rec[17] << 8;
    if (reclen < name + 2 || reclen > left) return 0;
    for (int i = name; i < reclen; i++)
        if (!rec[i]) return reclen;
    return 0;
}

#endif
