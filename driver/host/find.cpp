// Directory search in the manner of the Windows C runtime's _findfirst64i32,
// _findnext64i32 and _findclose, over opendir/readdir.
#include "host.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

namespace {

struct Search {
    DIR* dir;
    char* name_pattern;  // the part after the last separator, e.g. "*"
};

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Reads entries until one matches the search's name pattern and fills data.
bool next_entry(Search* search, host_find_data* data) {
    for (;;) {
        errno = 0;
        dirent* entry = readdir(search->dir);
        if (!entry) {
            if (errno == 0) errno = ENOENT;
            return false;
        }
        if (fnmatch(search->name_pattern, entry->d_name, 0) != 0) continue;
        memset(data, 0, sizeof *data);
        strncpy(data->name, entry->d_name, sizeof data->name - 1);
        struct stat st;
        // A folder reached through a link is a folder; a broken link is a file.
        if (fstatat(dirfd(search->dir), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode))
            data->attrib = HOST_FOLDER_ATTRIBUTE;
        return true;
    }
}

}  // namespace

intptr_t host_find_first(const char* pattern, host_find_data* data) {
    size_t length = strlen(pattern);
    size_t split = length;
    while (split > 0 && !is_separator(pattern[split - 1])) split--;
    // split is 0 (no folder: the current one) or just past the last separator.
    char* folder = (char*)malloc(split + 2);
    Search* search = (Search*)malloc(sizeof(Search));
    char* name_pattern = strdup(pattern + split);
    if (!folder || !search || !name_pattern) {
        free(folder);
        free(search);
        free(name_pattern);
        errno = ENOMEM;
        return -1;
    }
    if (split == 0) {
        strcpy(folder, ".");
    } else if (split == 1) {
        strcpy(folder, "/");  // "\*": the root folder
    } else {
        memcpy(folder, pattern, split - 1);
        folder[split - 1] = 0;
        for (char* p = folder; *p; p++)
            if (*p == '\\') *p = '/';
    }
    search->dir = opendir(folder);
    search->name_pattern = name_pattern;
    if (!search->dir || !next_entry(search, data)) {
        int saved = errno;
        if (search->dir) closedir(search->dir);
        free(name_pattern);
        free(search);
        free(folder);
        errno = saved;
        return -1;
    }
    free(folder);
    return (intptr_t)search;
}

int host_find_next(intptr_t handle, host_find_data* data) {
    if (handle == -1 || handle == 0) {
        errno = EINVAL;
        return -1;
    }
    return next_entry((Search*)handle, data) ? 0 : -1;
}

int host_find_close(intptr_t handle) {
    if (handle == -1 || handle == 0) {
        errno = EINVAL;
        return -1;
    }
    Search* search = (Search*)handle;
    closedir(search->dir);
    free(search->name_pattern);
    free(search);
    return 0;
}
