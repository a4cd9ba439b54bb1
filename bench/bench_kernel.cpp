/*
 * Times 100,000 draws of a double from the system random source.
 */
#include "bench_timer.h"
#include "kernel/random_source.h"

int main()
{
    volatile double sink = 0;
    ql::bench::measure("secure random double", 100000, [&](int) { sink = sink + ql::RandomSource::system().nextDouble(); });
    return 0;
}
