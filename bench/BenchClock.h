// The clocks the benchmarks time each side with: the wall clock, and the calling thread's
// processor seconds (the embedded engine works in the thread that calls it, and a busy machine
// disturbs them less than the wall clock).
#pragma once

#include <chrono>
#include <ctime>

inline double secondsSince(std::chrono::steady_clock::time_point Start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

inline double threadCpu() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
