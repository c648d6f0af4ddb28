#include "gui/LayerPixels.h"
#include "gui/MainWindowFixture.h"

#include "core/capture/CaptureTables.h"
#include "core/capture/ScopeBuff.h"
#include "support/PlainDrawing.h"
#include "support/ScopedWorkDir.h"
#include "view/ScopeCanvas.h"
#include "view/TavrolinFrame.h"

#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

namespace {

constexpr int kFullMemory = 32768;

// The sizes the main panel's controls are designed with; on screen each may be
// larger, never smaller.
struct DesignSize {
    const char* name;
    wxSize size;
};

std::vector<DesignSize> DesignSizes()
{
    std::vector<DesignSize> sizes = {
        {"ID_SETNAME_PANEL", {163, 30}},
        {"ID_SETTING", {72, 22}},
        {"ID_DESCRIPTION", {120, 14}},
        {"ID_TitlePanel1", {132, 57}},
        {"ID_TIME_SCALE_TEXT", {56, 14}},
        {"ID_TIME_SCALE", {72, 22}},
        {"ID_STATICTEXT1", {34, 14}},
        {"ID_SAMPLE_PERIOD_TEXT", {56, 14}},
        {"ID_SAMPLE_PERIOD", {72, 22}},
        {"ID_MESUREPANEL", {171, 48}},
        {"ID_FROM_COLOR", {12, 12}},
        {"ID_SPANFROM", {64, 14}},
        {"ID_TO_COLOR", {12, 12}},
        {"ID_SPAN_COLOR", {12, 12}},
        {"ID_LOGMSG", {194, 50}},
    };
    static const char* const swatches[] = {"ID_BIT1", "ID_BIT2", "ID_BIT3", "ID_BIT4",
                                           "ID_BIT5", "ID_BIT6", "ID_BIT7", "ID_BIT8"};
    for (const char* swatch : swatches)
        sizes.push_back({swatch, {8, 12}});
    return sizes;
}

bool AnyPixelOtherThan(const wxImage& image, const wxRect& area, const wxColour& colour)
{
    for (int y = area.GetTop(); y <= area.GetBottom(); ++y) {
        for (int x = area.GetLeft(); x <= area.GetRight(); ++x) {
            if (PixelOf(image, x, y) != colour)
                return true;
        }
    }
    return false;
}

// A click area smaller than this is hard to hit.
const wxSize kUsableClickArea(12, 12);

// The main window as a user meets it, started on a settings file of the test's
// choosing and checked with the fonts and theme of the display.
class MainLayout : public MainWindowFixture {
protected:
    void SetUp() override {}

    void StartWithSettings(const std::string& ini)
    {
        delete wxGetApp().scopeBuff; // would save over the file written below
        wxGetApp().scopeBuff = nullptr;
        WriteFileBytes("Tavrolin.ini", ini);
        Start();
    }

    // What the longest values of a full capture at a slow period show: the cursor,
    // FROM and TO at the capture's two ends.
    void ShowWidestReadouts()
    {
        const std::vector<unsigned char> samples(kFullMemory, 0x5A);
        ScopeDrawParam& p = Setting();
        p.samplePeriodNs = 500000;
        p.SetData(samples.data(), kFullMemory);
        p.SetZoomIndex(7);
        Canvas()->UpdateScaleLabels(false);
        Canvas()->UpdateCursor(kFullMemory - 1);
        Canvas()->drawing.fromSample = kFullMemory - 1;
        Canvas()->drawing.toSample = 0;
        Canvas()->UpdateMeasure(true);
        AppFixture::Pump(100);
        ASSERT_EQ(LabelOf("ID_TIME_SCALE"), " 500.0mS ");
        ASSERT_EQ(LabelOf("ID_STATICTEXT15"), "16383.5 mS");
        ASSERT_EQ(LabelOf("ID_SPAN"), "16383.5 mS");
    }

    void Click(wxWindow* window, const wxPoint& at)
    {
        wxUIActionSimulator pointer;
        pointer.MouseMove(window->ClientToScreen(at));
        AppFixture::Pump(50);
        pointer.MouseClick();
        AppFixture::Pump(100);
    }

    void ClickMiddleOf(wxWindow* window)
    {
        const wxSize client = window->GetClientSize();
        Click(window, wxPoint(client.x / 2, client.y / 2));
    }

    // Every shown control below `parent` lies inside its parent's client area.
    static void ExpectEveryControlInside(wxWindow* parent)
    {
        const wxRect client(parent->GetClientSize());
        for (wxWindow* child : parent->GetChildren()) {
            if (child->IsTopLevel() || !child->IsShown())
                continue;
            EXPECT_TRUE(client.Contains(child->GetRect()))
                << child->GetName() << " at " << child->GetRect().x << ", " << child->GetRect().y << " "
                << child->GetSize().x << " x " << child->GetSize().y << " in " << parent->GetName() << " of "
                << client.width << " x " << client.height;
            ExpectEveryControlInside(child);
        }
    }

    void ExpectDesignSizesKept() const
    {
        for (const DesignSize& design : DesignSizes()) {
            wxWindow* control = Control(design.name);
            if (!control->IsShown())
                continue;
            EXPECT_GE(control->GetSize().x, design.size.x) << design.name;
            EXPECT_GE(control->GetSize().y, design.size.y) << design.name;
        }
    }

    // Each text shows its whole label in the display's font.
    static void ExpectTextsWhole(wxWindow* parent)
    {
        for (wxWindow* child : parent->GetChildren()) {
            if (child->IsTopLevel() || !child->IsShown())
                continue;
            if (dynamic_cast<wxStaticText*>(child)) {
                const wxSize needed = child->GetBestSize();
                EXPECT_GE(child->GetSize().x, needed.x) << child->GetName() << " \"" << child->GetLabel() << "\"";
                EXPECT_GE(child->GetSize().y, needed.y) << child->GetName() << " \"" << child->GetLabel() << "\"";
            }
            ExpectTextsWhole(child);
        }
    }

    // "The summary graph of the whole capture": its right-most visible column is
    // the last sample, and a click there brings the capture's end into view.
    void ExpectSummaryEndsOnTheLastSample()
    {
        wxWindow* graph = Control("ID_SUMMARY_GRAPH");
        const wxSize client = graph->GetClientSize();
        ScopeDrawParam& p = Setting();
        const int last = p.dataLength - 1;
        EXPECT_EQ(Canvas()->drawing.summarySize, client);
        EXPECT_EQ(Canvas()->drawing.SummaryXToSample(client.x - 1, p), last);

        p.firstSample = 0;
        Click(graph, wxPoint(client.x - 1, client.y / 2));
        EXPECT_EQ(Canvas()->drawing.GetCursor(), last);
        EXPECT_EQ(p.firstSample, p.ClampStart(p.dataLength, p.samplesPerDiv * p.gridDevide))
            << "the furthest a click moves the view";
    }

    // At the size the window starts with and at a larger one.
    void ExpectLaidOutAtTwoSizes()
    {
        for (const wxSize& size : {wxSize(), wxSize(1280, 800)}) {
            if (size != wxSize()) {
                Frame()->SetSize(size);
                AppFixture::Pump(200);
            }
            SCOPED_TRACE(testing::Message() << "window " << Frame()->GetSize().x << " x " << Frame()->GetSize().y);
            EXPECT_TRUE(wxRect(Frame()->GetClientSize()).Contains(Canvas()->GetRect()));
            ExpectEveryControlInside(Canvas());
            ExpectDesignSizesKept();
            ExpectTextsWhole(Canvas());
            ExpectSummaryEndsOnTheLastSample();
        }
    }
};

} // namespace

TEST_F(MainLayout, DefaultTextsFitAndTheSummaryShowsTheWholeCapture)
{
    StartWithSettings("");
    ExpectLaidOutAtTwoSizes();
}

TEST_F(MainLayout, LongestTextsFitAndTheSummaryShowsTheWholeCapture)
{
    StartWithSettings("[Setting0]\r\nSetName=WWWWWWWWWWWWWWWWWWWWWWWW\r\nComPort=COM24:\r\n");
    ASSERT_EQ(Setting().SetName.length(), 24u);
    ShowWidestReadouts();
    ExpectLaidOutAtTwoSizes();
}

TEST_F(MainLayout, LogToggleShowsTheLogInsideTheWindowAndHidesItAgain)
{
    StartWithSettings("");
    wxWindow* toggle = Control("ID_LOGMSGENABLE");
    auto* log = static_cast<wxTextCtrl*>(Control("ID_LOGMSG"));
    EXPECT_GE(toggle->GetSize().x, kUsableClickArea.x);
    EXPECT_GE(toggle->GetSize().y, kUsableClickArea.y);
    ASSERT_FALSE(log->IsShown());

    ClickMiddleOf(toggle);
    ASSERT_TRUE(log->IsShown());
    EXPECT_EQ(log->GetValue(), "LogMsg");
    const wxRect window(Frame()->ClientToScreen(wxPoint()), Frame()->GetClientSize());
    EXPECT_TRUE(window.Contains(log->GetScreenRect()))
        << "log at " << log->GetScreenRect().x << " " << log->GetSize().x << " x " << log->GetSize().y
        << ", window's client area " << window.x << " " << window.width << " x " << window.height;
    ExpectEveryControlInside(Canvas());
    ExpectDesignSizesKept();

    // A second click, not the second half of a double click.
    AppFixture::Pump(wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC) + 100);
    ClickMiddleOf(toggle);
    EXPECT_FALSE(log->IsShown());
    ExpectEveryControlInside(Canvas());
}

// The labels nearest the plot's edges are the widest ones at the end of a full
// capture; none may be cut by the panel's edge, whatever the period and zoom step.
TEST_F(MainLayout, PlotLabelsStayInsideThePanelAtEveryPeriodAndZoomStep)
{
    StartWithSettings("");
    const std::vector<unsigned char> samples(kFullMemory, 0);
    const wxSize plot = Control("ID_SCOPE_PANEL")->GetClientSize();
    const wxColour background = ViewBackground();
    ScopeDrawParam& p = Setting();
    p.SetData(samples.data(), kFullMemory);
    for (const SamplePeriodEntry& period : SamplePeriodTable) {
        p.samplePeriodNs = period.periodNs;
        for (int step = 0; step < ZoomStepTable[period.periodClass].usableSteps; ++step) {
            SCOPED_TRACE(testing::Message() << period.periodNs << " ns, step " << step);
            p.SetZoomIndex(step);
            p.firstSample = p.ClampStart(kFullMemory, p.samplesPerDiv * p.gridDevide);
            Canvas()->UpdateScaleLabels(false);
            const wxImage wave = LayerImage(Canvas()->drawing.GetWaveDC(), plot);
            for (int edge : {0, plot.x - 1})
                EXPECT_FALSE(AnyPixelOtherThan(wave, wxRect(edge, 0, 1, plot.y), background)) << "column " << edge;
        }
    }
}
