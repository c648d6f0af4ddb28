#include "gui/LayerPixels.h"
#include "gui/RendererFixture.h"

#include "support/TestCaptures.h"

#include <wx/dcmemory.h>

#include <vector>

namespace {

struct View {
    wxSize plot;
    wxSize summary;
};

const View kSmall{{800, 475}, {800, 52}};
const View kLarge{{1880, 1000}, {1880, 52}};
const View kMedium{{1600, 900}, {1700, 60}};

// The layers of the renderer's two views, each with the size the view shows.
struct ViewLayers {
    const char* name;
    std::vector<wxMemoryDC*> layers;
    wxSize size;
};

std::vector<ViewLayers> LayersOf(CanvasDrawing& renderer)
{
    return {
        {"plot", {renderer.GetWaveDC(), renderer.GetCursorMaskDC(), renderer.GetCursorDC()}, renderer.plotSize},
        {"summary", {renderer.GetSummaryDC(), renderer.GetSummaryMaskDC(), renderer.GetSummaryMarkDC()},
         renderer.summarySize},
    };
}

// A capture with markers set, some of them right of the window, where the
// plot draws them beyond the panel's edge.
class ViewExtentTest : public RendererFixture {
protected:
    void SetUp() override
    {
        UseSamples(VariedCapture(32768, 3));
        p.SetZoomIndex(3);
        p.firstSample = 1000;
        for (CanvasDrawing* renderer : {&drawing, &fresh}) {
            renderer->SetCursor(1200);
            renderer->fromSample = 1100;
            renderer->toSample = 9000;
        }
    }

    // Everything the main panel draws after a resize, and the partial redraws
    // of a drag and of one channel.
    void LayOutAndDraw(CanvasDrawing& renderer, const View& view)
    {
        renderer.SetLayout(view.plot.x, view.plot.y, view.summary.x, view.summary.y);
        renderer.DrawWaveArea(false);
        renderer.DrawWaveArea(true);
        renderer.DrawCursors(p);
        renderer.DrawSummary(-1);
        renderer.DrawSummary(2);
        renderer.DrawSummaryMarkers();
    }

    void ExpectNothingResidentOutsideTheViews()
    {
        for (const ViewLayers& view : LayersOf(drawing)) {
            for (size_t i = 0; i < view.layers.size(); ++i)
                EXPECT_FALSE(AnyPageHeldOutside(view.layers[i], view.size)) << view.name << " layer " << i;
        }
    }

    CanvasDrawing fresh;
};

TEST_F(ViewExtentTest, PagesOutsideTheViewsAreNeverWritten)
{
    LayOutAndDraw(drawing, kSmall);
    ExpectNothingResidentOutsideTheViews();
}

TEST_F(ViewExtentTest, ShrunkViewsGiveBackThePagesTheyNoLongerShow)
{
    LayOutAndDraw(drawing, kLarge);
    LayOutAndDraw(drawing, kSmall);
    ExpectNothingResidentOutsideTheViews();
}

// Areas that a larger view exposes again show what a renderer that has only
// ever had the larger size shows, overlays included.
TEST_F(ViewExtentTest, EnlargedViewsMatchARendererDrawnAtThatSizeAlone)
{
    LayOutAndDraw(drawing, kLarge);
    LayOutAndDraw(drawing, kSmall);
    LayOutAndDraw(drawing, kMedium);
    LayOutAndDraw(fresh, kMedium);
    const std::vector<ViewLayers> redrawn = LayersOf(drawing);
    const std::vector<ViewLayers> expected = LayersOf(fresh);
    for (size_t v = 0; v < redrawn.size(); ++v) {
        for (size_t i = 0; i < redrawn[v].layers.size(); ++i) {
            EXPECT_EQ(FirstDifference(LayerImage(redrawn[v].layers[i], redrawn[v].size),
                                      LayerImage(expected[v].layers[i], expected[v].size)),
                      wxPoint(-1, -1))
                << redrawn[v].name << " layer " << i;
        }
    }
}

} // namespace
