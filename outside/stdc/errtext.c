/* Error texts as Linux's C library words them (ported programs print them
 * and their tests compare), for the library's error numbers. Defines every
 * name of the library's strerror object, so it never joins the link:
 * strerror, _strerror_r (perror and strerror_r use it). */
#include <errno.h>
#include <locale.h>
#include <reent.h>
#include <stdio.h>
#include <string.h>

/* Each text sits at the index of its error number through designated initializers, so the array's
   length is one past the largest number defined and any number between the entries stays null. The
   #ifdef around each entry drops a name the library's errno.h does not define. If EDEADLOCK and
   EDEADLK, or ENOTSUP and EOPNOTSUPP, share a value, the later initializer replaces the earlier
   one; each pair carries the same text, so the answer is the same either way. */
static const char* const texts[] = {
    [0] = "Success",
#ifdef EPERM
    [EPERM] = "Operation not permitted",
#endif
#ifdef ENOENT
    [ENOENT] = "No such file or directory",
#endif
#ifdef ESRCH
    [ESRCH] = "No such process",
#endif
#ifdef EINTR
    [EINTR] = "Interrupted system call",
#endif
#ifdef EIO
    [EIO] = "Input/output error",
#endif
#ifdef ENXIO
    [ENXIO] = "No such device or address",
#endif
#ifdef E2BIG
    [E2BIG] = "Argument list too long",
#endif
#ifdef ENOEXEC
    [ENOEXEC] = "Exec format error",
#endif
#ifdef EBADF
    [EBADF] = "Bad file descriptor",
#endif
#ifdef ECHILD
    [ECHILD] = "No child processes",
#endif
#ifdef EAGAIN
    [EAGAIN] = "Resource temporarily unavailable",
#endif
#ifdef ENOMEM
    [ENOMEM] = "Cannot allocate memory",
#endif
#ifdef EACCES
    [EACCES] = "Permission denied",
#endif
#ifdef EFAULT
    [EFAULT] = "Bad address",
#endif
#ifdef ENOTBLK
    [ENOTBLK] = "Block device required",
#endif
#ifdef EBUSY
    [EBUSY] = "Device or resource busy",
#endif
#ifdef EEXIST
    [EEXIST] = "File exists",
#endif
#ifdef EXDEV
    [EXDEV] = "Invalid cross-device link",
#endif
#ifdef ENODEV
    [ENODEV] = "No such device",
#endif
#ifdef ENOTDIR
    [ENOTDIR] = "Not a directory",
#endif
#ifdef EISDIR
    [EISDIR] = "Is a directory",
#endif
#ifdef EINVAL
    [EINVAL] = "Invalid argument",
#endif
#ifdef ENFILE
    [ENFILE] = "Too many open files in system",
#endif
#ifdef EMFILE
    [EMFILE] = "Too many open files",
#endif
#ifdef ENOTTY
    [ENOTTY] = "Inappropriate ioctl for device",
#endif
#ifdef ETXTBSY
    [ETXTBSY] = "Text file busy",
#endif
#ifdef EFBIG
    [EFBIG] = "File too large",
#endif
#ifdef ENOSPC
    [ENOSPC] = "No space left on device",
#endif
#ifdef ESPIPE
    [ESPIPE] = "Illegal seek",
#endif
#ifdef EROFS
    [EROFS] = "Read-only file system",
#endif
#ifdef EMLINK
    [EMLINK] = "Too many links",
#endif
#ifdef EPIPE
    [EPIPE] = "Broken pipe",
#endif
#ifdef EDOM
    [EDOM] = "Numerical argument out of domain",
#endif
#ifdef ERANGE
    [ERANGE] = "Numerical result out of range",
#endif
#ifdef ENOMSG
    [ENOMSG] = "No message of desired type",
#endif
#ifdef EIDRM
    [EIDRM] = "Identifier removed",
#endif
#ifdef ECHRNG
    [ECHRNG] = "Channel number out of range",
#endif
#ifdef EL2NSYNC
    [EL2NSYNC] = "Level 2 not synchronized",
#endif
#ifdef EL3HLT
    [EL3HLT] = "Level 3 halted",
#endif
#ifdef EL3RST
    [EL3RST] = "Level 3 reset",
#endif
#ifdef ELNRNG
    [ELNRNG] = "Link number out of range",
#endif
#ifdef EUNATCH
    [EUNATCH] = "Protocol driver not attached",
#endif
#ifdef ENOCSI
    [ENOCSI] = "No CSI structure available",
#endif
#ifdef EL2HLT
    [EL2HLT] = "Level 2 halted",
#endif
#ifdef EDEADLK
    [EDEADLK] = "Resource deadlock avoided",
#endif
#ifdef ENOLCK
    [ENOLCK] = "No locks available",
#endif
#ifdef EBADE
    [EBADE] = "Invalid exchange",
#endif
#ifdef EBADR
    [EBADR] = "Invalid request descriptor",
#endif
#ifdef EXFULL
    [EXFULL] = "Exchange full",
#endif
#ifdef ENOANO
    [ENOANO] = "No anode",
#endif
#ifdef EBADRQC
    [EBADRQC] = "Invalid request code",
#endif
#ifdef EBADSLT
    [EBADSLT] = "Invalid slot",
#endif
#ifdef EDEADLOCK
    [EDEADLOCK] = "Resource deadlock avoided",
#endif
#ifdef EBFONT
    [EBFONT] = "Bad font file format",
#endif
#ifdef ENOSTR
    [ENOSTR] = "Device not a stream",
#endif
#ifdef ENODATA
    [ENODATA] = "No data available",
#endif
#ifdef ETIME
    [ETIME] = "Timer expired",
#endif
#ifdef ENOSR
    [ENOSR] = "Out of streams resources",
#endif
#ifdef ENONET
    [ENONET] = "Machine is not on the network",
#endif
#ifdef ENOPKG
    [ENOPKG] = "Package not installed",
#endif
#ifdef EREMOTE
    [EREMOTE] = "Object is remote",
#endif
#ifdef ENOLINK
    [ENOLINK] = "Link has been severed",
#endif
#ifdef EADV
    [EADV] = "Advertise error",
#endif
#ifdef ESRMNT
    [ESRMNT] = "Srmount error",
#endif
#ifdef ECOMM
    [ECOMM] = "Communication error on send",
#endif
#ifdef EPROTO
    [EPROTO] = "Protocol error",
#endif
#ifdef EMULTIHOP
    [EMULTIHOP] = "Multihop attempted",
#endif
#ifdef EDOTDOT
    [EDOTDOT] = "RFS specific error",
#endif
#ifdef EBADMSG
    [EBADMSG] = "Bad message",
#endif
#ifdef ENOTUNIQ
    [ENOTUNIQ] = "Name not unique on network",
#endif
#ifdef EBADFD
    [EBADFD] = "File descriptor in bad state",
#endif
#ifdef EREMCHG
    [EREMCHG] = "Remote address changed",
#endif
#ifdef ELIBACC
    [ELIBACC] = "Can not access a needed shared library",
#endif
#ifdef ELIBBAD
    [ELIBBAD] = "Accessing a corrupted shared library",
#endif
#ifdef ELIBSCN
    [ELIBSCN] = ".lib section in a.out corrupted",
#endif
#ifdef ELIBMAX
    [ELIBMAX] = "Attempting to link in too many shared libraries",
#endif
#ifdef ELIBEXEC
    [ELIBEXEC] = "Cannot exec a shared library directly",
#endif
#ifdef ENOSYS
    [ENOSYS] = "Function not implemented",
#endif
#ifdef ENOTEMPTY
    [ENOTEMPTY] = "Directory not empty",
#endif
#ifdef ENAMETOOLONG
    [ENAMETOOLONG] = "File name too long",
#endif
#ifdef ELOOP
    [ELOOP] = "Too many levels of symbolic links",
#endif
#ifdef EOPNOTSUPP
    [EOPNOTSUPP] = "Operation not supported",
#endif
#ifdef EPFNOSUPPORT
    [EPFNOSUPPORT] = "Protocol family not supported",
#endif
#ifdef ECONNRESET
    [ECONNRESET] = "Connection reset by peer",
#endif
#ifdef ENOBUFS
    [ENOBUFS] = "No buffer space available",
#endif
#ifdef EAFNOSUPPORT
    [EAFNOSUPPORT] = "Address family not supported by protocol",
#endif
#ifdef EPROTOTYPE
    [EPROTOTYPE] = "Protocol wrong type for socket",
#endif
#ifdef ENOTSOCK
    [ENOTSOCK] = "Socket operation on non-socket",
#endif
#ifdef ENOPROTOOPT
    [ENOPROTOOPT] = "Protocol not available",
#endif
#ifdef ESHUTDOWN
    [ESHUTDOWN] = "Cannot send after transport endpoint shutdown",
#endif
#ifdef ECONNREFUSED
    [ECONNREFUSED] = "Connection refused",
#endif
#ifdef EADDRINUSE
    [EADDRINUSE] = "Address already in use",
#endif
#ifdef ECONNABORTED
    [ECONNABORTED] = "Software caused connection abort",
#endif
#ifdef ENETUNREACH
    [ENETUNREACH] = "Network is unreachable",
#endif
#ifdef ENETDOWN
    [ENETDOWN] = "Network is down",
#endif
#ifdef ETIMEDOUT
    [ETIMEDOUT] = "Connection timed out",
#endif
#ifdef EHOSTDOWN
    [EHOSTDOWN] = "Host is down",
#endif
#ifdef EHOSTUNREACH
    [EHOSTUNREACH] = "No route to host",
#endif
#ifdef EINPROGRESS
    [EINPROGRESS] = "Operation now in progress",
#endif
#ifdef EALREADY
    [EALREADY] = "Operation already in progress",
#endif
#ifdef EDESTADDRREQ
    [EDESTADDRREQ] = "Destination address required",
#endif
#ifdef EMSGSIZE
    [EMSGSIZE] = "Message too long",
#endif
#ifdef EPROTONOSUPPORT
    [EPROTONOSUPPORT] = "Protocol not supported",
#endif
#ifdef ESOCKTNOSUPPORT
    [ESOCKTNOSUPPORT] = "Socket type not supported",
#endif
#ifdef EADDRNOTAVAIL
    [EADDRNOTAVAIL] = "Cannot assign requested address",
#endif
#ifdef ENETRESET
    [ENETRESET] = "Network dropped connection on reset",
#endif
#ifdef EISCONN
    [EISCONN] = "Transport endpoint is already connected",
#endif
#ifdef ENOTCONN
    [ENOTCONN] = "Transport endpoint is not connected",
#endif
#ifdef ETOOMANYREFS
    [ETOOMANYREFS] = "Too many references: cannot splice",
#endif
#ifdef EUSERS
    [EUSERS] = "Too many users",
#endif
#ifdef EDQUOT
    [EDQUOT] = "Disk quota exceeded",
#endif
#ifdef ESTALE
    [ESTALE] = "Stale file handle",
#endif
#ifdef ENOTSUP
    [ENOTSUP] = "Operation not supported",
#endif
#ifdef ENOMEDIUM
    [ENOMEDIUM] = "No medium found",
#endif
#ifdef EILSEQ
    [EILSEQ] = "Invalid or incomplete multibyte or wide character",
#endif
#ifdef EOVERFLOW
    [EOVERFLOW] = "Value too large for defined data type",
#endif
#ifdef ECANCELED
    [ECANCELED] = "Operation canceled",
#endif
#ifdef ENOTRECOVERABLE
    [ENOTRECOVERABLE] = "State not recoverable",
#endif
#ifdef EOWNERDEAD
    [EOWNERDEAD] = "Owner died",
#endif
#ifdef ESTRPIPE
    [ESTRPIPE] = "Streams pipe error",
#endif
};

/* The reentrancy record is not used, because every text is either constant or built in one static
   buffer. A caller that passes internal nonzero gets an empty string for an unknown number rather
   than the formatted text. A caller that passes an error slot learns of the unknown number through
   it, and errno itself is never set here. */
char* _strerror_r(struct _reent* r, int n, int internal, int* error) {
    (void)r;
    /* The range check comes before the index, so a negative number or one past the table never
       reads outside it. The null test catches the gaps between defined numbers. A known text is
       returned as a pointer to constant storage, cast to char*, so callers must not write through
       it. */
    if (n >= 0 && n < (int)(sizeof texts / sizeof texts[0]) && texts[n]) return (char*)texts[n];
    /* EINVAL is stored only when the caller gave a slot; passing null means the caller takes the
       text without learning that the number was unknown. */
    if (error) *error = EINVAL;
    if (internal) return "";
    /* One buffer serves every call, so the text returned for one unknown number is overwritten by
       the next unknown number. 32 bytes holds the longest case: "Unknown error " is 14 characters,
       "-2147483648" is 11, and the terminator makes 26. */
    static char unknown[32];
    /* For n = -5 this gives "Unknown error -5"; for n = 9999 it gives "Unknown error 9999". */
    snprintf(unknown, sizeof unknown, "Unknown error %d", n);
    return unknown;
}

/* With internal 0 and no error slot, strerror never touches errno and always returns some text.
   For an unknown number that text is the shared static buffer. */
char* strerror(int n) { return _strerror_r(_REENT, n, 0, NULL); }

/* The locale is ignored, so every locale gets the same English texts as strerror, including the
   shared buffer for an unknown number. */
char* strerror_l(int n, locale_t locale) {
    (void)locale;
    return strerror(n);
}
