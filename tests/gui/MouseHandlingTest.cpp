/*
 * Sends hand-built mouse events to the plot and the summary graph on a fixed layout. It checks how
 * presses, motion, releases, leaving the window and the wheel move the view's first sample, the
 * cursor and the measurement markers. Each test places the view by setting firstSample directly,
 * then reads the results back from the canvas drawing and the current setting.
 */
#include "gui/MainWindowFixture.h"

#include "core/capture/ScopeBuff.h"
#include "view/ScopeCanvas.h"
#include "view/TavrolinFrame.h"

namespace {

// A plot 600 pixels wide (670 less the margins) and a summary graph 960 wide
// (980 less its insets): at 400 samples across, 3 pixels show 2 samples, and
// the summary graph shows 4 samples of the 3840 per pixel.
class MouseTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // With these fixed sizes, the sample numbers in the tests hold whatever size the real
        // window has.
        LayOut(wxSize(670, 400), wxSize(980, 52));
    }

    void SetMeasurement(bool on)
    {
        // The menu item toggles the mode, so it is picked only when the mode has to change.
        if (Canvas()->measureMode != on)
            Pick(TavrolinFrame::ID_MENU_MEASURE);
    }

    void Plot(wxEventType type, int x, bool ctrl = false) { Mouse("ID_SCOPE_PANEL", type, x, ctrl); }
    void Summary(wxEventType type, int x, bool ctrl = false) { Mouse("ID_SUMMARY_GRAPH", type, x, ctrl); }

    CanvasDrawing& Drawing() { return Canvas()->drawing; }
};

// The summary x that the tests first check maps to sample 3800 on this layout.
constexpr int kSummaryXOf3800 = 960;

} // namespace

TEST_F(MouseTest, DragScrollFollowsThePointerFromThePress)
{
    // Example: the pointer moves 100 pixels right, and at 2 samples per 3 pixels that is 66.67, so
    // the view goes back 66 samples, from 1000 to 934. Moving 100 pixels left from 3400 would
    // reach 3466, but the drag stops at 3439.
    const struct {
        int first;
        int pressX;
        int moveX;
        int firstAfter;
    } cases[] = {
        {1000, 100, 200, 934},  // 100 pixels right: 66 samples back
        {1000, 200, 100, 1066},
        {30, 100, 200, 0},      // never below the start
        {3400, 200, 100, 3439}, // nor past the last start a drag can reach
    };
    // dragScrolling must be set from the press until the release, in every case.
    for (const auto& c : cases) {
        Setting().firstSample = c.first;
        Plot(wxEVT_LEFT_DOWN, c.pressX);
        EXPECT_TRUE(Canvas()->dragScrolling);
        Plot(wxEVT_MOTION, c.moveX);
        EXPECT_EQ(Setting().firstSample, c.firstAfter) << c.first << " " << c.pressX << "->" << c.moveX;
        Plot(wxEVT_LEFT_UP, c.moveX);
        EXPECT_FALSE(Canvas()->dragScrolling);
    }
}

TEST_F(MouseTest, SummaryPressCentresTheViewOnThePressedSample)
{
    // If this x did not map to 3800, the numbers below would not apply.
    ASSERT_EQ(Drawing().SummaryXToSample(kSummaryXOf3800, Setting()), 3800);
    Summary(wxEVT_LEFT_DOWN, kSummaryXOf3800);
    // 3800 less half of the 400 samples across would be 3600. A left press on the summary stops at
    // 3439, the same limit a drag reaches.
    EXPECT_EQ(Setting().firstSample, 3439);
    EXPECT_EQ(Drawing().GetCursor(), 3800);
    EXPECT_TRUE(Canvas()->dragScrolling);
    Summary(wxEVT_LEFT_UP, kSummaryXOf3800);

    Summary(wxEVT_RIGHT_DOWN, kSummaryXOf3800);
    // A right press allows one more start than the left press.
    EXPECT_EQ(Setting().firstSample, 3440); // may end on the last sample
    EXPECT_EQ(Drawing().fromSample, 3800);
    EXPECT_TRUE(Canvas()->draggingMarker);
}

TEST_F(MouseTest, PlotPressesPlaceAndDragTheMarkersByButtonAndCtrl)
{
    // With the view at 1000, x 100 shows sample 1040 and x 250 sample 1140.
    const struct {
        const char* what;
        wxEventType press;
        wxEventType release;
        bool ctrl;
        bool measure;
        // -1 means no marker. For the plain left drag, 150 pixels right scrolls the view back 100
        // samples, so 1000 becomes 900.
        int fromAtPress, toAtPress, fromAtMove, toAtMove, firstAtMove;
    } cases[] = {
        {"right", wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, false, true, 1040, -1, 1040, 1140, 1000},
        {"ctrl right", wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, true, true, -1, 1040, -1, 1140, 1000},
        {"ctrl left", wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, true, true, 1040, -1, 1140, -1, 1000},
        {"left", wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, false, true, -1, -1, -1, -1, 900},
        {"ctrl left, off", wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, true, false, -1, -1, -1, -1, 1000},
        {"right, off", wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, false, false, -1, -1, -1, -1, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetMeasurement(c.measure);
        // Clears both markers so that no case inherits one from the case before it.
        Drawing().fromSample = Drawing().toSample = -1;
        Setting().firstSample = 1000;
        Plot(c.press, 100, c.ctrl);
        // The cursor follows the press in every case, whether measurement is on or off.
        EXPECT_EQ(Drawing().GetCursor(), 1040);
        EXPECT_EQ(Drawing().fromSample, c.fromAtPress);
        EXPECT_EQ(Drawing().toSample, c.toAtPress);
        Plot(wxEVT_MOTION, 250, c.ctrl);
        EXPECT_EQ(Drawing().fromSample, c.fromAtMove);
        EXPECT_EQ(Drawing().toSample, c.toAtMove);
        EXPECT_EQ(Setting().firstSample, c.firstAtMove);
        Plot(c.release, 250, c.ctrl);
        EXPECT_FALSE(Canvas()->draggingMarker);
    }
}

TEST_F(MouseTest, MeasurementTextsFollowAMarkerDrag)
{
    Setting().firstSample = 1000;
    Plot(wxEVT_RIGHT_DOWN, 100);
    Plot(wxEVT_MOTION, 250);
    // The expected texts imply 150 ns per sample: 1040 × 0.15 = 156 and 1140 × 0.15 = 171, so the
    // 100 samples between them give 15.00.
    EXPECT_EQ(LabelOf("ID_SPANFROM"), "156.00 uS");
    EXPECT_EQ(LabelOf("ID_SPANTO"), "171.00 uS");
    EXPECT_EQ(LabelOf("ID_SPAN"), "15.00 uS");
}

TEST_F(MouseTest, LeavingThePlotEndsAMarkerDragAndKeepsTheMarkers)
{
    Setting().firstSample = 1000;
    Plot(wxEVT_RIGHT_DOWN, 100);
    Plot(wxEVT_MOTION, 250);
    Plot(wxEVT_LEAVE_WINDOW, 250);
    EXPECT_FALSE(Canvas()->draggingMarker);
    // After the pointer leaves, motion moves only the cursor: x 400 shows 1240, and both markers
    // stay where they were.
    Plot(wxEVT_MOTION, 400);
    EXPECT_EQ(Drawing().fromSample, 1040);
    EXPECT_EQ(Drawing().toSample, 1140);
    EXPECT_EQ(Drawing().GetCursor(), 1240);
}

TEST_F(MouseTest, SummaryPressesWithTheMeasurementOff)
{
    SetMeasurement(false);
    Setting().firstSample = 500;
    // A Ctrl left press on the summary changes neither the view nor the cursor while measurement
    // is off.
    Summary(wxEVT_LEFT_DOWN, kSummaryXOf3800, true);
    EXPECT_EQ(Setting().firstSample, 500); // nothing at all
    EXPECT_EQ(Drawing().GetCursor(), -1);

    Summary(wxEVT_RIGHT_DOWN, kSummaryXOf3800);
    EXPECT_EQ(Setting().firstSample, 500); // only the cursor moves
    EXPECT_EQ(Drawing().GetCursor(), 3800);
    EXPECT_EQ(Drawing().fromSample, -1);
    EXPECT_FALSE(Canvas()->draggingMarker);
}

TEST_F(MouseTest, WheelZoomsOneStepByTheSignOfItsTurn)
{
    // Only the sign of the turn counts. Zero and negative turns go from step 3 to step 4, and any
    // positive turn goes to step 2, even 480, which is four notches.
    const std::pair<int, int> cases[] = {{0, 4}, {-120, 4}, {1, 2}, {480, 2}};
    for (const auto& [rotation, stepAfter] : cases) {
        Setting().SetZoomIndex(3);
        Mouse("ID_SCOPE_PANEL", wxEVT_MOUSEWHEEL, 100, false, rotation);
        EXPECT_EQ(Setting().axisXindex, stepAfter) << rotation;
    }
}

TEST_F(MouseTest, SummaryWheelAtTheLastStepStillCentresTheView)
{
    Setting().SetZoomIndex(0); // 40 samples across
    // A positive turn at step 0 has no further step, yet the view still centres on the pointed
    // sample: 3800 less half of 40 is 3780.
    Mouse("ID_SUMMARY_GRAPH", wxEVT_MOUSEWHEEL, kSummaryXOf3800, false, 120);
    EXPECT_EQ(Setting().axisXindex, 0);
    EXPECT_EQ(Setting().firstSample, 3780);
}
