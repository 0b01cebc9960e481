/* Text forms of internet addresses. */
#ifndef NORVANE_STDC_ARPA_INET_H
#define NORVANE_STDC_ARPA_INET_H

#include <netinet/in.h>

#ifdef __cplusplus
extern "C" {
#endif
/* 1 for a valid address, 0 for text that is not one, -1 (EAFNOSUPPORT) for
 * a family other than AF_INET and AF_INET6. */
int inet_pton(int family, const char* __restrict text, void* __restrict out);
/* Null (ENOSPC) when the text does not fit. */
const char* inet_ntop(int family, const void* __restrict in, char* __restrict out, socklen_t size);
in_addr_t inet_addr(const char* text);
#ifdef __cplusplus
}
#endif

#endif
