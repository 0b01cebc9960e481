/* Loading libraries at run time. A program is one static image: dlopen
 * finds no library (dlerror says so), dlsym finds no symbol. */
#ifndef NORVANE_STDC_DLFCN_H
#define NORVANE_STDC_DLFCN_H

#define RTLD_LAZY 1
#define RTLD_NOW 2
#define RTLD_NOLOAD 4
#define RTLD_NODELETE 4096
#define RTLD_GLOBAL 256
#define RTLD_LOCAL 0
#define RTLD_DEFAULT ((void*)0)
#define RTLD_NEXT ((void*)-1)

#ifdef __cplusplus
extern "C" {
#endif
void* dlopen(const char* path, int mode);
void* dlsym(void* __restrict handle, const char* __restrict name);
int dlclose(void* handle);
char* dlerror(void);
#ifdef __cplusplus
}
#endif

#endif
