#ifndef TAVROLIN_CORE_CAPTURE_CAPTURETABLES_H
#define TAVROLIN_CORE_CAPTURE_CAPTURETABLES_H

// The device's sampling periods and the zoom steps offered for each of them.

struct SamplePeriodEntry {
    int periodNs;
    int periodClass; // row of ZoomStepTable
};

constexpr int kSamplePeriodCount = 15;
extern const SamplePeriodEntry SamplePeriodTable[kSamplePeriodCount];

struct ZoomStepRow {
    int usableSteps;
    int samplesPerDiv[10];
};

constexpr int kZoomClassCount = 4;
constexpr int kZoomStepMax = 10;
extern const ZoomStepRow ZoomStepTable[kZoomClassCount];

// Index of the first entry with this period; 0 when none has it.
int FindSamplePeriodIndex(int periodNs);
// Period at the index; 150 ns for an index outside the table.
int GetSamplePeriod(int index);
// Zoom class of the period; class 0 for a period not in the table.
int GetSamplePeriodClass(int periodNs);

#endif
