/*
 * Builds a repeatable capture from a seed: a xorshift generator decides, sample by sample, which
 * bits of a running byte toggle.
 */
#include "support/TestCaptures.h"

#include <cstdint>

std::vector<unsigned char> VariedCapture(int length, unsigned seed)
{
    // The multiplication spreads neighbouring seeds far apart.
    std::uint32_t state = seed * 2654435761u + 1;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    std::vector<unsigned char> samples(length);
    unsigned char level = 0;
    for (unsigned char& sample : samples) {
        // Bit 0's mask is zero, so it flips every sample; bit 3 needs three zero low bits, one
        // draw in 8.
        for (int channel = 0; channel < 8; ++channel) {
            // Channel n flips with a chance of about 1 in 2^n.
            if ((next() & ((1u << channel) - 1)) == 0)
                level ^= static_cast<unsigned char>(1 << channel);
        }
        sample = level;
    }
    return samples;
}
