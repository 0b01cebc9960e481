/* The system's name and version (uname). */
#ifndef NORVANE_STDC_SYS_UTSNAME_H
#define NORVANE_STDC_SYS_UTSNAME_H

struct utsname {
    char sysname[65];
    char nodename[65];
    char release[65];
    char version[65];
    char machine[65];
};

#ifdef __cplusplus
extern "C" {
#endif
/* sysname "Norvane", machine "x86_64", release the system's version. */
int uname(struct utsname* name);
#ifdef __cplusplus
}
#endif

#endif
