// Set (never cleared) before a second thread can run the program's code: the
// window message processor, which norvane-run calls from its input thread.
// Until then the allocator takes no lock.
extern "C" {
int __nrt_threads;
}
