#ifndef TAVROLIN_TESTS_TESTCAPTURES_H
#define TAVROLIN_TESTS_TESTCAPTURES_H

#include <vector>

// A capture whose channels change at very different rates: channel 1 almost
// every sample, channel 8 in long runs, with short glitches in between.
std::vector<unsigned char> VariedCapture(int length, unsigned seed);

#endif
