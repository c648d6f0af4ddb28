/*
 * Holds one capture setting with its samples in a growable byte buffer, and derives the zoom's
 * samples per division from the sampling period's class.
 */
#include "core/capture/ScopeDrawParam.h"

#include "core/capture/CaptureTables.h"

#include <algorithm>

ScopeDrawParam::ScopeDrawParam()
    : periodClass(0), firstSample(0), marginLeft(0), marginRight(0), marginTop(0), marginBottom(0),
      plotRect(0, 0, 0, 0), summaryRect(0, 0, 0, 0), gridDevide(8), gridLeft(0), gridRight(0),
      axisXindex(0), samplesPerDiv(0), gridWidth(0), laneTop{}, laneBottom{}, laneCount(0),
      laneAreaHeight(0), dataLength(0), BaudRate(230400), samplePeriodNs(150), hardMask(0xFF),
      bitMask(0xFF), triggerMask(0), triggerPattern(0)
{
    // Relies on samplePeriodNs being set by the initializer list: 150 ns gives class 0, so step 3
    // shows 50 samples per division.
    SetZoomIndex(3);

    // Every setting starts with a test ramp so the view has something to show.
    auto* ramp = static_cast<unsigned char*>(sampleBuffer.GetWriteBuf(kTestRampLength));
    for (int i = 0; i < kTestRampLength; ++i)
        ramp[i] = static_cast<unsigned char>(i % 256);
    sampleBuffer.UngetWriteBuf(kTestRampLength);
    dataLength = kTestRampLength;
}

void ScopeDrawParam::SetData(const void* source, unsigned count)
{
    // Empties the buffer first, so a capture replaces the old samples instead of adding to them.
    sampleBuffer.SetDataLen(0);
    if (count > 0) // an empty capture may come without a source
        sampleBuffer.AppendData(source, count);
    dataLength = static_cast<int>(count);
}

int ScopeDrawParam::ClampStart(int start, int span) const
{
    // With 3840 samples and a span of 800 the limit is 3040, so a start of 3500 becomes 3039; a
    // span longer than the data clamps to 0.
    const int limit = dataLength - span;
    if (start >= limit)
        start = limit - 1;
    return std::max(start, 0);
}

void ScopeDrawParam::SetZoomIndex(int index)
{
    axisXindex = index;
    periodClass = GetSamplePeriodClass(samplePeriodNs);
    samplesPerDiv = ZoomStepTable[periodClass].samplesPerDiv[index];
}

int ScopeDrawParam::GetZoomStepCount() const
{
    return ZoomStepTable[periodClass].usableSteps;
}
