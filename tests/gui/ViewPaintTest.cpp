#include "gui/ControlAccess.h"
#include "gui/LayerPixels.h"
#include "gui/MainWindowFixture.h"

#include "core/capture/ScopeBuff.h"
#include "support/TestCaptures.h"
#include "view/ScopeCanvas.h"
#include "view/TavrolinFrame.h"

#include <vector>

namespace {

// The main window with a busy capture and the cursor, FROM and TO lines set,
// the pointer kept off the views so that they change only as the test says.
class ViewPaint : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ParkPointer();
        AppFixture::Pump(50);
        samples = VariedCapture(32768, 4);
        Setting().SetData(samples.data(), static_cast<unsigned>(samples.size()));
        Canvas()->drawing.fromSample = 150;
        Canvas()->drawing.toSample = 2500;
        Canvas()->RefreshSummary(-1);
        Canvas()->Redraw(false);
        Canvas()->UpdateCursor(300);
        ShowNow();
    }

    void ShowNow()
    {
        AppFixture::Pump(100);
        Frame()->Update();
    }

    // What the view shows when its three layers are composed as a whole.
    static wxImage Composed(wxMemoryDC* base, wxMemoryDC* mask, wxMemoryDC* image, const wxSize& size)
    {
        return ComposeLayers(LayerImage(base, size), LayerImage(mask, size), LayerImage(image, size));
    }

    std::vector<unsigned char> samples;
};

// The part of a view's client area that both the screen and its layers show;
// the theme draws the sunken frame over the outermost pixels of the area.
wxRect Common(wxSize client, const wxSize& view)
{
    constexpr int kFrame = 2;
    client.DecTo(view);
    return wxRect(client).Deflate(kFrame);
}

// After a shrink has given back the memory outside the views, the areas that
// an enlarged window uncovers show what a renderer that has only ever had the
// new size draws.
TEST_F(ViewPaint, AnEnlargedWindowShowsWhatAFullRedrawShows)
{
    for (const wxSize size : {wxSize(640, 500), wxSize(1500, 1000)}) {
        Frame()->SetSize(size);
        ShowNow();
    }
    const CanvasDrawing& shown = Canvas()->drawing;
    ScopeDrawParam& p = Setting();
    CanvasDrawing fresh;
    fresh.SetLayout(shown.plotSize.x, shown.plotSize.y, shown.summarySize.x, shown.summarySize.y);
    fresh.SetCursor(shown.GetCursor());
    fresh.fromSample = shown.fromSample;
    fresh.toSample = shown.toSample;
    fresh.DrawWaveArea(false);
    fresh.DrawCursors(p);
    fresh.DrawSummary(-1);
    fresh.DrawSummaryMarkers();

    wxWindow* plot = Control("ID_SCOPE_PANEL");
    const wxRect plotArea = Common(plot->GetClientSize(), shown.plotSize);
    ASSERT_GT(plotArea.width, 1000);
    EXPECT_EQ(FirstDifference(ClientScreenImage(plot).GetSubImage(plotArea),
                              Composed(fresh.GetWaveDC(), fresh.GetCursorMaskDC(), fresh.GetCursorDC(), shown.plotSize)
                                  .GetSubImage(plotArea)),
              wxPoint(-1, -1));
    wxWindow* graph = Control("ID_SUMMARY_GRAPH");
    const wxRect graphArea = Common(graph->GetClientSize(), shown.summarySize);
    EXPECT_EQ(FirstDifference(ClientScreenImage(graph).GetSubImage(graphArea),
                              Composed(fresh.GetSummaryDC(), fresh.GetSummaryMaskDC(), fresh.GetSummaryMarkDC(),
                                       shown.summarySize)
                                  .GetSubImage(graphArea)),
              wxPoint(-1, -1));
}

} // namespace
