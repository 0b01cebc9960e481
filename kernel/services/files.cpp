// Native file services: whole files mapped into the program, folder listings,
// and calls that create, remove, rename, read and write by path, all inside
// the Norvane root folder. Results: 0 or a byte count on success, -errno on
// failure (a null NFILE for 7387). A failed call leaves the disk as it was; a
// call that succeeds has reached the disk (fsync/fdatasync) before it returns.
#include "core/guestmem.h"
#include "core/lifetime.h"
#include "host/root.h"
#include "core/service.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <sysno.h>
#include <termcalls.h>

namespace {

// DirNode.filetype codes.
enum : UINT64 { FT_OTHER = 0, FT_FILE = 1, FT_FOLDER = 2, FT_LINK = 3 };

// Every NFILE handed out: its address -> the length of its mapping, which
// holds the record, the contents and a zero byte after them. Locked: a
// window's message processor may call from another thread.
std::map<uint64_t, size_t> g_nfiles;
std::mutex g_nfiles_lock;

// Closes a descriptor and keeps errno.
void close_keep(int fd) {
    int e = errno;
    close(fd);
    errno = e;
}

// Opens a regular file of the program (never blocks on a FIFO).
int open_regular(const char* path, int flags, struct stat* st) {
    int fd = root_open(path, flags | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) return fd;
    int e = fstat(fd, st) != 0 ? errno : S_ISDIR(st->st_mode) ? EISDIR : !S_ISREG(st->st_mode) ? EINVAL : 0;
    if (e) {
        close(fd);
        return -e;
    }
    return fd;
}

// Reads up to n bytes at off, as many as the file has.
int64_t pread_all(int fd, char* buf, uint64_t n, uint64_t off) {
    uint64_t got = 0;
    while (got < n) {
        ssize_t k = pread(fd, buf + got, std::min<uint64_t>(n - got, 1 << 30), (off_t)(off + got));
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) return got ? (int64_t)got : -errno;
        if (k == 0) break;
        got += (uint64_t)k;
    }
    return (int64_t)got;
}

int pwrite_all(int fd, const char* buf, uint64_t n, uint64_t off) {
    uint64_t done = 0;
    while (done < n) {
        ssize_t k = pwrite(fd, buf + done, std::min<uint64_t>(n - done, 1 << 30), (off_t)(off + done));
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return k < 0 ? -errno : -EIO;
        done += (uint64_t)k;
    }
    return 0;
}

// A change of a folder's names reaches the disk.
int sync_folder(int pathfd) {
    int fd = openat(pathfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -errno;
    int r = fsync(fd) == 0 ? 0 : -errno;
    close(fd);
    return r;
}

// 7387: the whole file, read into fresh memory, recorded in an NFILE that
// shares that memory. Null on any failure.
Value sys_openfile(GuestStr path) {
    struct stat st;
    int fd = open_regular(path.p, O_RDONLY, &st);
    if (fd < 0) return 0;
    uint64_t len = (uint64_t)st.st_size;
    size_t total = sizeof(NFILE) + len + 1;
    void* map = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) {
        close(fd);
        return 0;
    }
    NFILE* f = (NFILE*)map;
    f->buffer = (char*)map + sizeof(NFILE);
    int64_t got = pread_all(fd, f->buffer, len, 0);  // fewer if the file shrank meanwhile
    close(fd);
    if (got < 0) {
        munmap(map, total);
        return 0;
    }
    f->length = (UINT64)got;
    f->buffer[got] = 0;
    std::lock_guard<std::mutex> hold(g_nfiles_lock);
    g_nfiles[(uint64_t)map] = total;
    return (int64_t)map;
}

// 7388: only a record 7387 handed out and not yet released is freed.
Errno sys_closefile(Bits file) {
    std::lock_guard<std::mutex> hold(g_nfiles_lock);
    auto it = g_nfiles.find(file.v);
    if (it == g_nfiles.end()) return -EINVAL;
    munmap((void*)it->first, it->second);
    g_nfiles.erase(it);
    return 0;
}

struct Entry {
    std::string name;
    UINT64 length, type;
};

int list_folder(const char* path, std::vector<Entry>* out) {
    int fd = root_open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return fd;
    DIR* d = fdopendir(fd);
    if (!d) {
        close_keep(fd);
        return -errno;
    }
    errno = 0;
    while (struct dirent* e = readdir(d)) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
        struct stat st;
        Entry en = {e->d_name, 0, FT_OTHER};
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISREG(st.st_mode)) en = {e->d_name, (UINT64)st.st_size, FT_FILE};
            else if (S_ISDIR(st.st_mode)) en.type = FT_FOLDER;
            else if (S_ISLNK(st.st_mode)) en.type = FT_LINK;
        }
        out->push_back(en);
        errno = 0;
    }
    int r = errno ? -errno : 0;
    closedir(d);
    std::sort(out->begin(), out->end(), [](const Entry& x, const Entry& y) { return x.name < y.name; });
    return r;
}

// 7416: *count on entry is the capacity of dir in records. The entries (in
// name order, without "." and "..") are written up to that capacity and
// *count gets the number written; a capacity of 0 writes nothing and sets
// *count to the number of entries. The result is the number of entries.
Errno sys_searchfile(GuestStr path, GuestPtr<UINT32> count_arg, GuestPtr<DirNode> dir) {
    UINT32* countp = count_arg.p;
    UINT32 cap;
    if (guest_read(&cap, countp, sizeof cap)) return -EFAULT;
    std::vector<Entry> entries;
    int r = list_folder(path.p, &entries);
    UINT32 count = 0;
    if (r == 0) {
        if (entries.size() > UINT32_MAX) r = -EOVERFLOW;
        else if (cap == 0) count = (UINT32)entries.size();
        else {
            count = (UINT32)std::min<size_t>(cap, entries.size());
            std::vector<DirNode> nodes(count);
            memset(nodes.data(), 0, count * sizeof(DirNode));
            for (UINT32 i = 0; i < count; i++) {
                memcpy(nodes[i].filename, entries[i].name.c_str(), entries[i].name.size() + 1);
                nodes[i].length = entries[i].length;
                nodes[i].filetype = entries[i].type;
            }
            if (guest_write(dir.p, nodes.data(), count * sizeof(DirNode))) r = -EFAULT;
        }
    }
    if (r) count = 0;
    guest_write(countp, &count, sizeof count);
    return r ? r : (int64_t)entries.size();
}

// 7420: a new empty file; an existing name is an error (EEXIST), never emptied.
Errno sys_createfile(GuestStr path) {
    char leaf[NAME_MAX + 1];
    int dir = root_parent(-100, path.p, leaf);
    if (dir < 0) return dir;
    int fd = openat(dir, leaf, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    int r = fd < 0 ? -errno : 0;
    if (fd >= 0) {
        if (fsync(fd) != 0) r = -errno;
        close(fd);
        if (r == 0) r = sync_folder(dir);
        if (r) unlinkat(dir, leaf, 0);
    }
    close(dir);
    return r;
}

// 7421, 7425, 7444: one change of a name in its folder.
int64_t change_name(GuestStr path, int (*change)(int dir, const char* leaf)) {
    char leaf[NAME_MAX + 1];
    int dir = root_parent(-100, path.p, leaf);
    if (dir < 0) return dir;
    int r = change(dir, leaf) == 0 ? sync_folder(dir) : -errno;
    close(dir);
    return r;
}

Errno sys_deletefile(GuestStr path) {
    return change_name(path, [](int dir, const char* leaf) { return unlinkat(dir, leaf, 0); });
}
Errno sys_makedir(GuestStr path) {
    return change_name(path, [](int dir, const char* leaf) { return mkdirat(dir, leaf, 0755); });
}
Errno sys_removedir(GuestStr path) {
    return change_name(path, [](int dir, const char* leaf) { return unlinkat(dir, leaf, AT_REMOVEDIR); });
}

// 7422: an existing new name is an error (EEXIST), never replaced.
Errno sys_renamefile(GuestStr old_path, GuestStr new_path) {
    char from_leaf[NAME_MAX + 1], to_leaf[NAME_MAX + 1];
    int from = root_parent(-100, old_path.p, from_leaf);
    if (from < 0) return from;
    int to = root_parent(-100, new_path.p, to_leaf);
    if (to < 0) {
        close(from);
        return to;
    }
    int r = renameat2(from, from_leaf, to, to_leaf, RENAME_NOREPLACE) == 0 ? 0 : -errno;
    if (r == 0) {
        r = sync_folder(to);
        if (r == 0) r = sync_folder(from);
    }
    close(from);
    close(to);
    return r;
}

// 7423: up to size bytes from offset into the caller's buffer; the result is
// the number read, fewer at the end of the file.
Errno sys_readfile(GuestStr path, Bits buf, uint64_t size, Bits offset) {
    uint64_t off = offset.v;
    if (off > (uint64_t)INT64_MAX) return -EINVAL;
    struct stat st;
    int fd = open_regular(path.p, O_RDONLY, &st);
    if (fd < 0) return fd;
    // The host kernel checks every byte of the buffer it fills.
    int64_t r = pread_all(fd, (char*)buf.v, std::min(size, (uint64_t)INT64_MAX - off), off);
    close(fd);
    return r;
}

// The bytes [off, off + n) of fd copied to `to` from to_off: 0 or -errno.
int copy_range(int from, uint64_t off, int to, uint64_t to_off, uint64_t n) {
    loff_t a = (loff_t)off, b = (loff_t)to_off;
    while (n) {
        ssize_t k = copy_file_range(from, &a, to, &b, std::min<uint64_t>(n, 1 << 30), 0);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0 && (errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP || errno == ENOSYS)) break;
        if (k <= 0) return k < 0 ? -errno : -EIO;
        n -= (uint64_t)k;
    }
    std::vector<char> buf(n ? std::min<uint64_t>(n, 1 << 16) : 0);  // by hand where the host cannot copy
    while (n) {
        int64_t k = pread_all(from, buf.data(), std::min<uint64_t>(n, buf.size()), (uint64_t)a);
        if (k <= 0) return k < 0 ? (int)k : -EIO;
        if (int e = pwrite_all(to, buf.data(), (uint64_t)k, (uint64_t)b)) return e;
        a += k, b += k, n -= (uint64_t)k;
    }
    return 0;
}

// The bytes [off, off + n) of fd kept aside in an unlinked file of their own
// (beside the root folder's files, else in memory): its descriptor, or -errno.
int keep_aside(int fd, uint64_t off, uint64_t n) {
    int t = openat(root_dirfd(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (t < 0) t = memfd_create("norvane-write", MFD_CLOEXEC);
    if (t < 0) return -errno;
    if (int e = copy_range(fd, off, t, 0, n)) {
        close(t);
        return e;
    }
    return t;
}

// Whether the program's n bytes at p can all be read (one byte a page).
bool guest_readable(const char* p, uint64_t n) {
    if (!n) return true;
    if ((uint64_t)p + n < (uint64_t)p) return false;
    return guest_access([=] {
        volatile char c;
        for (uint64_t at = 0; at < n; at = (at | 4095) + 1) c = p[at];
        c = p[n - 1];
        (void)c;
        return 0;
    }) == 0;
}

// 7424: size bytes from the caller's buffer into the file at offset (a gap
// after the old end reads as zeros); the result is size. The file must exist.
// The write is whole or the file is as it was: on failure the covered bytes
// and the old length are put back, and the ending signals (SIGTERM, SIGINT,
// SIGHUP) wait for the call to finish either way.
Errno sys_writefile(GuestStr path, GuestPtr<const char> buf, uint64_t size, Bits offset) {
    uint64_t off = offset.v;
    if (off > (uint64_t)INT64_MAX || size > (uint64_t)INT64_MAX - off) return -EFBIG;
    // The data first: a bad buffer fails before the file is touched.
    if (!guest_readable(buf.p, size)) return -EFAULT;
    struct stat st;
    int fd = open_regular(path.p, O_RDWR, &st);
    if (fd < 0 || size == 0) {
        if (fd >= 0) close(fd);
        return fd < 0 ? fd : 0;
    }
    EndingHeld whole;
    uint64_t old_size = (uint64_t)st.st_size, end = off + size;
    uint64_t covered = off < old_size ? std::min(end, old_size) - off : 0;
    int old = covered ? keep_aside(fd, off, covered) : -1;  // the bytes the write covers
    int r = covered && old < 0 ? old : 0;
    // New blocks are reserved first: a full disk fails here, before any byte changes.
    if (r == 0 && end > old_size && fallocate(fd, 0, (off_t)old_size, (off_t)(end - old_size)) != 0 &&
        errno != EOPNOTSUPP)
        r = -errno;
    // Straight from the program's memory: the host checks every byte it reads.
    if (r == 0) r = pwrite_all(fd, buf.p, size, off);
    if (r == 0 && fdatasync(fd) != 0) r = -errno;
    if (r != 0 && !(covered && old < 0)) {
        if (covered) copy_range(old, 0, fd, off, covered);
        if (end > old_size) (void)!ftruncate(fd, (off_t)old_size);
        fdatasync(fd);
    }
    if (old >= 0) close(old);
    close(fd);
    return r ? r : (int64_t)size;
}

const Service rows[] = {
    SERVICE(SYS_OPENFILE, "openfile", sys_openfile),
    SERVICE(SYS_CLOSEFILE, "closefile", sys_closefile),
    SERVICE(SYS_SEARCHFILE, "searchfile", sys_searchfile),
    SERVICE(SYS_CREATEFILE, "createfile", sys_createfile),
    SERVICE(SYS_DELETEFILE, "deletefile", sys_deletefile),
    SERVICE(SYS_RENAMEFILE, "renamefile", sys_renamefile),
    SERVICE(SYS_READFILE, "readfile", sys_readfile),
    SERVICE(SYS_WRITEFILE, "writefile", sys_writefile),
    SERVICE(SYS_MAKEDIR, "mkdir", sys_makedir),
    SERVICE(SYS_REMOVEDIR, "rmdir", sys_removedir),
};

}  // namespace

SERVICE_FAMILY(files_family, "files", rows);
