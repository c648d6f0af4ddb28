#ifndef TAVROLIN_TESTS_READOUTTEXTS_H
#define TAVROLIN_TESTS_READOUTTEXTS_H

#include <wx/string.h>

// The time of a sample as the main panel's read-outs give it, worked out from
// its index and the sampling period: microseconds with two decimals for the
// periods below 200 ns, with none from 1 µs up to 10 µs.
inline wxString MicrosecondsText(int sample, int periodNs, int decimals)
{
    return wxString::Format("%4.*f uS", decimals, sample * (periodNs / 1000.0));
}

#endif
