/* Host stand-in for the kit's allocator header, used when the reader is built
 * with the host compiler: its allocations go to xml_host_malloc, _calloc and
 * _free, which the host program defines to count or refuse them. */
#ifndef XML_HOST_ALLOC_H
#define XML_HOST_ALLOC_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif
void* xml_host_malloc(size_t size);
void* xml_host_calloc(size_t count, size_t size);
void xml_host_free(void* ptr);
#ifdef __cplusplus
}
#endif

#define malloc xml_host_malloc
#define calloc xml_host_calloc
#define free xml_host_free

#endif
