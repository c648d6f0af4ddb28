#ifndef TAVROLIN_TESTS_READOUTTEXTS_H
#define TAVROLIN_TESTS_READOUTTEXTS_H

#include "gui/ControlAccess.h"

#include "view/CanvasDrawing.h"

#include <wx/string.h>

// The time of a sample as the main panel's read-outs give it, worked out from
// its index and the sampling period: microseconds with two decimals for the
// periods below 200 ns, with none from 1 µs up to 10 µs.
inline wxString MicrosecondsText(int sample, int periodNs, int decimals)
{
    return wxString::Format("%4.*f uS", decimals, sample * (periodNs / 1000.0));
}

// The user marks a span on the plot with the right button, from sample `from`
// to sample `to`, then points at sample `cursor`.
inline void MarkSpanAndPoint(wxWindow* plot, const CanvasDrawing& drawing, const ScopeDrawParam& shown, int from,
                             int to, int cursor)
{
    const auto pointOf = [&](int sample) {
        return wxPoint(drawing.SampleToX(sample, shown), plot->GetClientSize().y / 2);
    };
    RightDrag(plot, pointOf(from), pointOf(to));
    PointAt(plot, pointOf(cursor));
}

#endif
