// The processor's state that the speed of later code depends on.
#pragma once

// Clears the upper halves of the processor's wide vector registers (x86-64 with AVX; nothing
// elsewhere). Qt's hashing of a text runs wide-vector code on processors that have it and
// returns with those halves still set; until they are cleared, every plain SSE instruction the
// thread runs afterwards (the database engine's, the C library's, ours) pays for merging them:
// a fetch of the whole employee table took 40 % longer after one text had been hashed. Called
// before work that runs long in such code, such as each call into the database client.
inline void ClearWideVectorState() {
#if defined(__x86_64__)
    // (AVX only where the system keeps the registers' upper halves: the check says so)
    static const bool avx = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
    if (avx)
        __asm__ volatile("vzeroupper" ::
                             : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7",
                               "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14",
                               "xmm15");
#endif
}
