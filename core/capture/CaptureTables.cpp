/*
 * Holds the device's sampling periods, each with the row of ZoomStepTable that lists its zoom
 * steps; the lookups map a period to its index or class and fall back to the first entry when a
 * value is not found.
 */
#include "core/capture/CaptureTables.h"

const SamplePeriodEntry SamplePeriodTable[kSamplePeriodCount] = {
    {150, 0},    {188, 0},     {200, 1},     {250, 3},      {500, 2},
    {1000, 0},   {2000, 1},    {5000, 2},    {10000, 0},    {20000, 1},
    {50000, 2},  {100000, 0},  {200000, 1},  {500000, 2},   {1000000, 0},
};

// Periods from 200 ns up step through 1-2-5 times per division; class 1 stops
// one step early although its row holds ten values.
const ZoomStepRow ZoomStepTable[kZoomClassCount] = {
    {10, {5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000}},
    {9, {5, 10, 25, 50, 100, 250, 500, 1000, 2500, 5000}},
    {10, {4, 10, 20, 40, 100, 200, 400, 1000, 2000, 4000}},
    {10, {4, 8, 20, 40, 80, 200, 400, 800, 2000, 4000}},
};

int FindSamplePeriodIndex(int periodNs)
{
    for (int i = 0; i < kSamplePeriodCount; ++i) {
        if (SamplePeriodTable[i].periodNs == periodNs)
            return i;
    }
    // An unknown period, say 300 ns, maps to entry 0, so its class is that of 150 ns.
    return 0;
}

int GetSamplePeriod(int index)
{
    if (index < 0 || index >= kSamplePeriodCount)
        return 150;
    return SamplePeriodTable[index].periodNs;
}

int GetSamplePeriodClass(int periodNs)
{
    return SamplePeriodTable[FindSamplePeriodIndex(periodNs)].periodClass;
}
