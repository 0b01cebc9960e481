#!/usr/bin/env python3
"""Runs a command as on a kernel without some system calls.

without.py NR[,NR...] -- command...
Installs a filter answering the calls NR with ENOSYS (and sets
no-new-privileges), then runs the command.
"""
import ctypes, os, struct, sys

PR_SET_NO_NEW_PRIVS, PR_SET_SECCOMP, SECCOMP_MODE_FILTER = 38, 22, 2
LD_W_ABS, JEQ_K, RET_K = 0x20, 0x15, 0x06
ALLOW, ENOSYS = 0x7fff0000, 0x00050000 | 38


def insn(code, k, jt=0, jf=0):
    return struct.pack('HBBI', code, jt, jf, k)


if __name__ == '__main__':
    nrs, cmd = [int(n) for n in sys.argv[1].split(',')], sys.argv[3:]
    prog = insn(LD_W_ABS, 0)  # the call number
    for nr in nrs:
        prog += insn(JEQ_K, nr, 0, 1) + insn(RET_K, ENOSYS)
    prog += insn(RET_K, ALLOW)
    buf = ctypes.create_string_buffer(prog)
    fprog = struct.pack('HxxxxxxQ', len(prog) // 8, ctypes.addressof(buf))
    fbuf = ctypes.create_string_buffer(fprog)
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl.argtypes = [ctypes.c_int] + [ctypes.c_ulong] * 4
    if libc.prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 or \
            libc.prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, ctypes.addressof(fbuf), 0, 0) != 0:
        sys.exit('without.py: cannot install the filter: %s' % os.strerror(ctypes.get_errno()))
    os.execvp(cmd[0], cmd)
