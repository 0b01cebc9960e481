/* The types of threads.h. A program has one thread of its own: the mutex
 * records who holds it and how often, the condition has nothing to wait for. */
#ifndef NORVANE_STDC_MACHINE_THREADS_H
#define NORVANE_STDC_MACHINE_THREADS_H

typedef struct {
    int __type, __count;
} mtx_t;
typedef struct {
    int __reserved;
} cnd_t;
typedef unsigned long thrd_t;
typedef unsigned tss_t;
typedef struct {
    int __done;
} once_flag;
#define ONCE_FLAG_INIT {0}
#define TSS_DTOR_ITERATIONS 4

#endif
