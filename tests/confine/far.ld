/* The attack images' .fartext section, above 4 GiB and after everything else. */
SECTIONS { .fartext 0x100000000 : { *(.fartext) } } INSERT AFTER .bss;
