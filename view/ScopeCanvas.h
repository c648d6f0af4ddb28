/*
 * Declares the panel that fills the main window's client area. The frame places it alone in its
 * sizers, forwards most of its menu commands to the public view operations, and calls OnTick from
 * its 50 ms repeating timer. Per-channel controls are kept in fixed arrays of eight, matching the
 * eight ID_BITnENABLE ids. Paint, size, mouse and wheel events of the plot and summary panels go
 * to the private handlers. Drawing state is held by value in a CanvasDrawing and two
 * LayerCompositor members, so it lives and dies with the panel.
 */
#ifndef TAVROLIN_VIEW_SCOPECANVAS_H
#define TAVROLIN_VIEW_SCOPECANVAS_H

#include "view/CanvasDrawing.h"
#include "view/LayerCompositor.h"

#include <wx/gdicmn.h>
#include <wx/panel.h>

// Only pointers or references to these types appear here, so forward declarations are enough; the
// full headers are needed only where the members are used.
class CaptureSetting;
class ScopeDrawParam;
class wxBoxSizer;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxStaticText;
class wxTextCtrl;

// The whole content of the main window: channel list, waveform plot, summary
// graph, setting read-outs, scale read-outs, value view and measurement.
class ScopeCanvas : public wxPanel {
public:
    // The frame passes wxDefaultPosition and wxDefaultSize explicitly and then fits itself to this
    // panel with its sizer, so the panel's own minimum size decides the window's starting size.
    ScopeCanvas(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);
    ~ScopeCanvas() override;

    // View operations; the main window's menus and the capture dialog call these.
    void ResizeDrawing();
    void SyncFrameDivisionRadio();
    // Reached from the Capture menu's channel-notes item (Ctrl-F6) through the frame's
    // OnChannelNotes.
    void EditChannelNotes();
    void UpdateChannelControls(const ScopeDrawParam& setting);
    void EnableSettingInputs(bool enable);
    void UpdateCursorAtPixel(bool showValue, bool showLine, int x);
    void UpdateCursor(int sample);
    void UpdateCursorValue(bool showValue, bool showLine, int sample);
    void UpdateMeasure(bool show);
    // Works the cursor time, the value view and the measurement texts out again
    // from the current setting, for when the samples shown or their period change.
    void RefreshReadouts();
    void RefreshSummary(int channel);
    void UpdateScaleLabels(bool fast);
    void Redraw(bool fast);
    // The frame's timer handler calls this every 50 ms, on the GUI thread.
    void OnTick();
    void RefreshSummaryIfFull(bool fast);
    void ShowSettingInfo();
    // Called by the frame's Capture menu item (Ctrl-F5).
    void OpenCaptureDialog();
    void ZoomIn();
    void ZoomOut();
    // The frame calls these with 1, 2 or 4 divisions and with 1 sample. The division forms take a
    // double, so fractional steps can also be asked for.
    void ScrollLeftDivs(double divisions);
    void ScrollRightDivs(double divisions);
    void ScrollLeftSamples(int samples);
    void ScrollRightSamples(int samples);
    // The frame calls this only with 8, 10, 13, 16 or 20, one value for each radio item of its
    // division submenu.
    void SetDivisions(int divisions);
    // The frame passes the new checked state of the matching View-menu check item. Those items
    // start checked.
    void SetShowCursorLine(bool show);
    void SetShowCursorValue(bool show);
    void SetMeasureMode(bool on);
    void ToggleFrameWidth(wxMouseEvent& event);

    // Held by value and public, so code outside the class can reach the drawing state directly.
    CanvasDrawing drawing;
    CaptureSetting* captureDialog;
    int tickCount;
    bool showCursorLine;
    bool showCursorValue;
    bool measureMode;
    bool dragScrolling;
    bool draggingMarker;
    bool draggingFrom;
    wxPoint lastMouse;
    int sampleAtDown;
    int firstAtDown;
    wxRect savedFrameRect;
    // All three arrays hold eight entries, so a channel index used on them must stay in 0..7.
    wxCheckBox* enableBoxes[8];
    wxTextCtrl* noteTexts[8];
    wxPanel* swatches[8];
    // A member database gives the panel its own name-to-colour lookup, separate from the global
    // wxTheColourDatabase.
    wxColourDatabase colourDatabase;

    // Public window ids of child controls and panels. Each needs one out-of-class definition, as
    // TavrolinFrame's ids have.
    static const long ID_BUTTON2;
    static const long ID_BIT1ENABLE;
    static const long ID_BIT1_NOTE;
    static const long ID_BIT2ENABLE;
    static const long ID_BIT2_NOTE;
    static const long ID_BIT3ENABLE;
    static const long ID_BIT3_NOTE;
    static const long ID_BIT4ENABLE;
    static const long ID_BIT4_NOTE;
    static const long ID_BIT5ENABLE;
    static const long ID_BIT5_NOTE;
    static const long ID_BIT6ENABLE;
    static const long ID_TEXTCTRL5;
    static const long ID_BIT7ENABLE;
    static const long ID_BIT7_NOTE;
    static const long ID_BIT8ENABLE;
    static const long ID_BIT8_NOTE;
    static const long ID_BUTTON1;
    static const long ID_NOTE_PANEL;
    static const long ID_SCOPE_PANEL;
    static const long ID_SETTING;
    static const long ID_COMPORT;
    static const long ID_DESCRIPTION;
    static const long ID_SETNAME_PANEL;
    static const long ID_SUMMARY_GRAPH;
    static const long ID_SUMMARYPANEL;
    static const long ID_TAVROLINTITLE;
    static const long ID_TitlePanel1;
    static const long ID_TIME_SCALE_TEXT;
    static const long ID_TIME_SCALE;
    static const long ID_STATICTEXT1;
    static const long ID_SAMPLE_PERIOD_TEXT;
    static const long ID_SAMPLE_PERIOD;
    static const long ID_STATICTEXT6;
    static const long ID_STATICTEXT15;
    static const long ID_STATICTEXT14;
    static const long ID_BIT8;
    static const long ID_BIT8_PANEL;
    static const long ID_STATICTEXT13;
    static const long ID_BIT7;
    static const long ID_BIT7_PANEL;
    static const long ID_STATICTEXT12;
    static const long ID_BIT6;
    static const long ID_BIT6_PANEL;
    static const long ID_STATICTEXT11;
    static const long ID_BIT5;
    static const long ID_BIT5_PANEL;
    static const long ID_STATICTEXT10;
    static const long ID_BIT4;
    static const long ID_BIT4_PANEL;
    static const long ID_STATICTEXT9;
    static const long ID_BIT3;
    static const long ID_BIT3_PANEL;
    static const long ID_STATICTEXT8;
    static const long ID_BIT2;
    static const long ID_BIT2_PANEL;
    static const long ID_STATICTEXT7;
    static const long ID_BIT1;
    static const long ID_BIT1_PANEL;
    static const long ID_VALUEVIEWPANEL;
    static const long ID_STATICTEXT2;
    static const long ID_FROM_COLOR;
    static const long ID_STATICTEXT3;
    static const long ID_SPANFROM;
    static const long ID_TO_COLOR;
    static const long ID_STATICTEXT4;
    static const long ID_SPANTO;
    static const long ID_SPAN_COLOR;
    static const long ID_STATICTEXT5;
    static const long ID_SPAN;
    static const long ID_MESUREPANEL;
    static const long ID_LOGMSGENABLE;
    static const long ID_LOGMSG;
    static const long ID_COPYRIGHTS;
    static const long ID_TITLEPANEL;

private:
    void BuildChannelList();
    void BuildSummaryRow();
    void BuildTitleRow();
    wxBoxSizer* BuildScaleReadouts();
    void BuildValueView();
    void BuildValueCell(wxBoxSizer* cells, int channel);
    void BuildMeasurePanel();
    // Takes the target control as an argument, so a handler can be bound to a child window rather
    // than to this panel.
    void BindOn(wxWindow* control, wxEventType type, wxObjectEventFunction handler);
    void BindHandlers();
    void NameSettings();
    void KeepChoiceWidthForDefaultNames();

    // A const method that returns a non-const reference, so callers may change the current setting
    // through it.
    ScopeDrawParam& Current() const;
    int Span() const;
    int PointerXOnPlot() const;
    void FocusPlot();
    void ShowValueView(bool show);
    // Zooming in may leave the view running past the capture's end; zooming out may not.
    void ApplyZoomStep(int index, int anchor, int relX, bool mayRunPastEnd);
    void ZoomByWheel(int rotation);
    int SamplesForDivisions(double divisions) const;
    void AfterScroll(int relX);
    void PressOnPlot(const wxMouseEvent& event);
    // Returns a reference, so a caller can move the marker chosen by from by assigning to the
    // result.
    int& PressedMarker(bool from);
    int SummaryViewStart(int sample) const;
    void EndDrag();

    void OnNotesButton(wxCommandEvent& event);
    void OnEnableCheck(wxCommandEvent& event);
    void OnCaptureButton(wxCommandEvent& event);
    void OnScopePaint(wxPaintEvent& event);
    void OnScopeSize(wxSizeEvent& event);
    void OnScopeLeftDown(wxMouseEvent& event);
    void OnScopeLeftUp(wxMouseEvent& event);
    void OnScopeLeftDClick(wxMouseEvent& event);
    void OnScopeRightDown(wxMouseEvent& event);
    void OnScopeRightUp(wxMouseEvent& event);
    void OnScopeMotion(wxMouseEvent& event);
    void OnScopeLeave(wxMouseEvent& event);
    void OnScopeWheel(wxMouseEvent& event);
    void OnSettingSelect(wxCommandEvent& event);
    void OnSummaryPaint(wxPaintEvent& event);
    void OnSummarySize(wxSizeEvent& event);
    void OnSummaryLeftDown(wxMouseEvent& event);
    void OnSummaryLeftUp(wxMouseEvent& event);
    void OnSummaryRightDown(wxMouseEvent& event);
    void OnSummaryRightUp(wxMouseEvent& event);
    void OnSummaryMotion(wxMouseEvent& event);
    void OnSummaryEnter(wxMouseEvent& event);
    void OnSummaryLeave(wxMouseEvent& event);
    void OnSummaryWheel(wxMouseEvent& event);
    void OnEnterFocusScope(wxMouseEvent& event);
    void OnLogMsgToggle(wxMouseEvent& event);

    wxPanel* notePanel;
    wxButton* notesButton;
    wxButton* captureButton;
    wxPanel* scopePanel;
    wxPanel* summaryPanel;
    wxPanel* setNamePanel;
    wxChoice* settingChoice;
    wxStaticText* comPortText;
    wxStaticText* descriptionText;
    wxPanel* summaryGraph;
    wxPanel* titlePanel;
    wxPanel* titleFrame;
    wxStaticText* titleText;
    wxStaticText* timeScaleLabel;
    wxStaticText* timeScaleText;
    wxStaticText* perDivLabel;
    wxStaticText* samplePeriodLabel;
    wxStaticText* samplePeriodText;
    wxPanel* valueViewPanel;
    wxStaticText* cursorLabel;
    wxStaticText* cursorTimeText;
    wxPanel* valueCells[8];
    wxStaticText* channelNumbers[8];
    wxPanel* measurePanel;
    wxStaticText* measureLabel;
    wxPanel* fromSwatch;
    wxStaticText* fromLabel;
    wxStaticText* spanFromText;
    wxPanel* toSwatch;
    wxStaticText* toLabel;
    wxStaticText* spanToText;
    wxPanel* spanSwatch;
    wxStaticText* spanLabel;
    wxStaticText* spanText;
    wxPanel* logMsgEnable;
    wxTextCtrl* logMsg;
    wxStaticText* copyrightsText;
    // There are two separate compositors, one named for the plot and one for the summary graph, so
    // the two panels keep their layer state apart.
    LayerCompositor plotCompositor;
    LayerCompositor summaryCompositor;
    // The sample that the value view reads (-1: none); with the cursor line
    // switched off it is not the renderer's cursor sample.
    int valueSample;

    // Declares a static event table for this class, alongside the run-time binding done through
    // BindOn.
    wxDECLARE_EVENT_TABLE();
};

#endif
