#ifndef TAVROLIN_CORE_CAPTURE_SCOPEDRAWPARAM_H
#define TAVROLIN_CORE_CAPTURE_SCOPEDRAWPARAM_H

#include <wx/buffer.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <cstdint>

// One capture setting: what the user configures, the samples of its last
// capture, and the view state and plot geometry of the waveform view.
class ScopeDrawParam {
public:
    static constexpr int kChannels = 8;
    static constexpr int kTestRampLength = 3840;

    ScopeDrawParam();

    int GetDataLength() const { return dataLength; }
    const unsigned char* GetData() const { return static_cast<const unsigned char*>(sampleBuffer.GetData()); }
    // Whether a sample index lies inside the capture: a cursor or a marker may
    // outlive the samples it was placed on.
    bool HoldsSample(int index) const { return index >= 0 && index < dataLength; }
    void SetData(const void* source, unsigned count);
    // Clamps a candidate first visible sample for a view of `span` samples.
    int ClampStart(int start, int span) const;
    void SetZoomIndex(int index);
    int GetZoomStepCount() const;

    int periodClass;
    int firstSample;
    int marginLeft;
    int marginRight;
    int marginTop;
    int marginBottom;
    wxRect plotRect;
    wxRect summaryRect;
    int gridDevide;
    int gridLeft;
    int gridRight;
    int axisXindex;
    int samplesPerDiv;
    double gridWidth;
    int laneTop[kChannels];
    int laneBottom[kChannels];
    int laneCount;
    double laneAreaHeight;
    int dataLength;
    wxMemoryBuffer sampleBuffer;
    wxString SetName;
    wxString Description;
    wxString ComPort;
    int BaudRate;
    int samplePeriodNs;
    std::uint8_t hardMask;
    std::uint8_t bitMask;
    std::uint8_t triggerMask;
    std::uint8_t triggerPattern;
    wxString bitNote[kChannels];
};

#endif
