/* C11 threads for a program that has one thread of its own: no new thread
 * can start (thrd_create answers thrd_error), a mutex counts its holds (a
 * plain one held again answers thrd_busy or thrd_error instead of waiting
 * for ever), a condition has no other thread to signal it, thread-specific
 * storage is a table of values with their destructors. */
#include <errno.h>
#include <stdlib.h>
#include <threads.h>
#include <time.h>
#include "glue.h"

#define MAIN_THREAD 1

int thrd_create(thrd_t* t, thrd_start_t start, void* arg) {
    (void)t, (void)start, (void)arg;
    errno = ENOSYS;
    return thrd_error;
}
thrd_t thrd_current(void) { return MAIN_THREAD; }
int thrd_equal(thrd_t a, thrd_t b) { return a == b; }
int thrd_detach(thrd_t t) {
    (void)t;
    return thrd_error;
}
int thrd_join(thrd_t t, int* result) {
    (void)t, (void)result;
    return thrd_error;
}
void thrd_exit(int result) { exit(result); }
void thrd_yield(void) {}
int thrd_sleep(const struct timespec* want, struct timespec* left) {
    if (nanosleep(want, left) == 0) return 0;
    return errno == EINTR ? -1 : -2;
}

void call_once(once_flag* flag, void (*f)(void)) {
    if (flag->__done) return;
    flag->__done = 1;
    f();
}

int mtx_init(mtx_t* m, int type) {
    if ((type & ~(mtx_recursive | mtx_timed)) != mtx_plain) return thrd_error;
    m->__type = type;
    m->__count = 0;
    return thrd_success;
}
void mtx_destroy(mtx_t* m) { m->__count = 0; }
int mtx_trylock(mtx_t* m) {
    if (m->__count && !(m->__type & mtx_recursive)) return thrd_busy;
    m->__count++;
    return thrd_success;
}
/* Held already by the only thread: waiting would never end. */
int mtx_lock(mtx_t* m) { return mtx_trylock(m) == thrd_success ? thrd_success : thrd_error; }
int mtx_timedlock(mtx_t* m, const struct timespec* until) {
    if (mtx_trylock(m) == thrd_success) return thrd_success;
    return clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, until, NULL) ? thrd_error : thrd_timedout;
}
int mtx_unlock(mtx_t* m) {
    if (!m->__count) return thrd_error;
    m->__count--;
    return thrd_success;
}

int cnd_init(cnd_t* c) {
    c->__reserved = 0;
    return thrd_success;
}
void cnd_destroy(cnd_t* c) { (void)c; }
int cnd_signal(cnd_t* c) {
    (void)c;
    return thrd_success;
}
int cnd_broadcast(cnd_t* c) { return cnd_signal(c); }
/* Nothing can signal: waiting without a limit is an error at once, a wait
 * with one lasts until then. */
int cnd_wait(cnd_t* c, mtx_t* m) {
    (void)c, (void)m;
    return thrd_error;
}
int cnd_timedwait(cnd_t* __restrict c, mtx_t* __restrict m, const struct timespec* __restrict until) {
    (void)c, (void)m;
    return clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, until, NULL) ? thrd_error : thrd_timedout;
}

#define KEYS 128
static struct {
    int used;
    void* value;
    tss_dtor_t destructor;
} keys[KEYS];

int tss_create(tss_t* key, tss_dtor_t destructor) {
    for (unsigned i = 0; i < KEYS; i++) {
        if (!keys[i].used) {
            keys[i].used = 1;
            keys[i].value = NULL;
            keys[i].destructor = destructor;
            *key = i;
            return thrd_success;
        }
    }
    return thrd_error;
}
void tss_delete(tss_t key) {
    if (key < KEYS) keys[key].used = 0;
}
void* tss_get(tss_t key) { return key < KEYS && keys[key].used ? keys[key].value : NULL; }
int tss_set(tss_t key, void* value) {
    if (key >= KEYS || !keys[key].used) return thrd_error;
    keys[key].value = value;
    return thrd_success;
}
