/*
 * Opens the capture-settings, channel-notes and hex-dump dialogs over a ScopeCanvas in a frame of
 * its own, lets the event loop settle, and checks each dialog's layout. Every shown control must
 * lie inside its parent's client area at every depth, and each named control must be at least its
 * design size. In the capture dialog, each row's shown controls must also stay within their column
 * header's span on screen. The capture dialog is modeless, so it is shown, pumped, checked and
 * destroyed in turn. The modal dialogs are checked from a callback that runs inside ShowModal and
 * then ends it.
 */
#include "gui/ControlAccess.h"
#include "gui/GuiTestApp.h"

#include "core/capture/ScopeBuff.h"
#include "dialogs/BitNoteDlg.h"
#include "dialogs/CaptureSetting.h"
#include "dialogs/HexDump.h"
#include "view/ScopeCanvas.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace {

// Milliseconds the event loop is pumped after a dialog appears, so that pending size and paint
// events are handled before anything is measured.
constexpr int kSettleMs = 150;

// A control's size as the dialog's design gives it; -1 leaves that side to the
// toolkit. (The channel panel's design height is a first size only: its rows
// decide its height.)
struct DesignSize {
    const char* name;
    wxSize size;
};

const DesignSize kCaptureSizes[] = {
    {"ID_SETTINGCHOICE", {96, 22}},       {"ID_DESCRIPTION", {160, 22}},
    {"ID_CHOICE_COMPORT", {72, -1}},      {"ID_CHOICE_BAUDRATE", {78, -1}},
    {"ID_CHOICE_SAMPLING_PERIOD", {266, -1}}, {"ID_STATICLINE1", {10, -1}},
    {"ID_CHANNELPANEL", {400, -1}},       {"ID_STATICTEXT2", {92, 20}},
    {"ID_STATICTEXT3", {138, 20}},        {"ID_STATICTEXT4", {160, -1}},
    {"ID_CHECKBOX_ENABLE1", {80, 14}},    {"ID_CHECKBOX_ENABLE8", {80, 14}},
    {"ID_TEXTCTRL_NOTE1", {160, 19}},     {"ID_TEXTCTRL_NOTE8", {160, 19}},
    {"ID_LOGMESSAGE", {320, 36}},         {"ID_COMMGAUGE", {320, 12}},
};

const DesignSize kNotesSizes[] = {
    {"ID_STATICTEXT10", {80, 14}},   {"ID_STATICTEXT11", {160, 14}}, {"ID_TEXTCTRL_NOTE1", {158, 22}},
    {"ID_TEXTCTRL_NOTE8", {158, 22}}, {"ID_BUTTON_CANCEL", {80, 24}}, {"ID_BUTTON_OK", {88, 24}},
};

const DesignSize kHexDumpSizes[] = {{"ID_GRID1", {760, 640}}};

// The longest texts the dialogs meet: 24-character setting names, full notes
// and descriptions, every channel's "not collected" label.
const wchar_t kLongName[] = L"設定名設定名設定名設定名設定名設定名設定名設定名";
const wchar_t kLongNote[] = L"クロック信号クロック信号クロック信号";

std::string NameOf(const wxWindow* window)
{
    return std::string(window->GetName().utf8_str());
}

// Every shown control lies inside its parent's client area, all the way down.
void ExpectShownControlsInside(wxWindow* parent)
{
    // A child's GetRect is relative to its parent's client area, so the client rectangle starts at
    // 0,0.
    const wxRect client(wxPoint(0, 0), parent->GetClientSize());
    for (wxWindow* child : parent->GetChildren()) {
        // Hidden controls are skipped along with everything under them. Top-level children have
        // their own screen position, so they are not compared with the parent.
        if (!child->IsShown() || child->IsTopLevel())
            continue;
        EXPECT_TRUE(client.Contains(child->GetRect()))
            << NameOf(child) << " at " << child->GetRect().x << "," << child->GetRect().y << " "
            << child->GetRect().width << "x" << child->GetRect().height << " outside " << NameOf(parent) << " "
            << client.width << "x" << client.height;
        ExpectShownControlsInside(child);
    }
}

// The capture dialog's column headers and the controls of each row that stand under them.
struct Column {
    const char* header;
    std::vector<const char*> controls; // formats taking the channel number
};

const Column kCaptureColumns[] = {
    {"ID_STATICTEXT2", {"ID_CHECKBOX_ENABLE%d"}},
    {"ID_STATICTEXT3", {"ID_CHECKBOX_TRIGGER%d", "ID_CHECKBOX_VAL%d_1", "ID_CHECKBOX_VAL%d_0"}},
    {"ID_STATICTEXT4", {"ID_TEXTCTRL_NOTE%d"}},
};

// On screen, every shown control of a row lies across no more than the width
// of its own column's header.
void ExpectHeadersOverTheirColumns(wxWindow* dialog)
{
    for (const Column& column : kCaptureColumns) {
        // Screen rectangles put a header and its row controls into one coordinate system, even
        // when the two have different parents.
        const wxRect header = FindControl<wxWindow>(dialog, column.header)->GetScreenRect();
        for (int channel = 1; channel <= 8; ++channel) {
            for (const char* format : column.controls) {
                wxWindow* control = FindControl<wxWindow>(dialog, wxString::Format(format, channel));
                const wxRect shown = control->GetScreenRect();
                // GetRight is inclusive (x + width - 1). A control 138 pixels wide whose left edge
                // matches a 138-pixel header therefore passes exactly.
                EXPECT_TRUE(!control->IsShown() ||
                            (shown.GetLeft() >= header.GetLeft() && shown.GetRight() <= header.GetRight()))
                    << NameOf(control) << " spans x " << shown.GetLeft() << ".." << shown.GetRight() << ", "
                    << column.header << " " << header.GetLeft() << ".." << header.GetRight();
            }
        }
    }
}

template <size_t N>
void ExpectDesignSizes(wxWindow* dialog, const DesignSize (&sizes)[N])
{
    for (const DesignSize& design : sizes) {
        // Only lower bounds are checked, so a design side of -1 always passes: any shown size is
        // at least 0.
        const wxSize shown = FindControl<wxWindow>(dialog, design.name)->GetSize();
        EXPECT_GE(shown.x, design.size.x) << design.name;
        EXPECT_GE(shown.y, design.size.y) << design.name;
    }
}

class DialogLayout : public testing::Test {
protected:
    void NameSettings(const wxString& name)
    {
        // Sets the name on every stored setting, not only the current one.
        for (ScopeDrawParam& setting : wxGetApp().scopeBuff->params)
            setting.SetName = name;
    }

    ScopeCanvas* MainPanel()
    {
        // Built at most once per test. The frame is top-level, so AppFixture's destructor destroys
        // it along with the canvas.
        if (!mainPanel) {
            auto* frame = new wxFrame(nullptr, wxID_ANY, "main window stand-in", wxPoint(50, 50), wxSize(900, 700));
            mainPanel = new ScopeCanvas(frame, wxID_ANY);
            frame->Show();
        }
        return mainPanel;
    }

    void CheckCaptureDialog()
    {
        // Allocated on the heap because Destroy below frees it; the setting is loaded before the
        // dialog is shown.
        auto* dialog = new CaptureSetting(MainPanel());
        dialog->LoadFromSetting(wxGetApp().scopeBuff->Current());
        dialog->Show();
        dialog->AppendLog("COMPORT OPEN: port=COM24: baud=230400 SUCCESS.\n"); // with the log and its gauge
        AppFixture::Pump(kSettleMs);
        ExpectShownControlsInside(dialog);
        ExpectDesignSizes(dialog, kCaptureSizes);
        ExpectHeadersOverTheirColumns(dialog);
        dialog->Destroy();
    }

    void CheckNotesDialog(std::uint8_t bitMask, const wxString (&notes)[8])
    {
        BitNoteDlg dialog(MainPanel(), -1);
        dialog.Load(0xFF, bitMask, notes);
        CheckWhileModal(dialog, kNotesSizes);
    }

    void CheckHexDump(const std::vector<std::uint8_t>& bytes)
    {
        // Parented to the canvas's frame rather than to the canvas itself.
        HexDump dialog(MainPanel()->GetParent(), -1);
        dialog.Fill(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        CheckWhileModal(dialog, kHexDumpSizes);
    }

    // A modal dialog is checked while it runs.
    template <std::size_t N>
    static void CheckWhileModal(wxDialog& dialog, const DesignSize (&sizes)[N])
    {
        // The callback runs only once ShowModal's own loop handles pending events, so the dialog
        // is already shown when it is measured. Capturing by reference is fine because ShowModal
        // does not return before EndModal. Without EndModal(0) the test would never return.
        dialog.CallAfter([&] {
            AppFixture::Pump(kSettleMs);
            ExpectShownControlsInside(&dialog);
            ExpectDesignSizes(&dialog, sizes);
            dialog.EndModal(0);
        });
        dialog.ShowModal();
    }

    // Constructed before mainPanel exists. Its destructor destroys every top-level window, which
    // includes the canvas's frame.
    AppFixture app;
    ScopeCanvas* mainPanel = nullptr;
};

TEST_F(DialogLayout, CaptureDialogFitsAtItsDefaultSize)
{
    CheckCaptureDialog();
}

TEST_F(DialogLayout, CaptureDialogFitsTheLongestTexts)
{
    NameSettings(kLongName);
    ScopeDrawParam& setting = wxGetApp().scopeBuff->Current();
    setting.Description = kLongNote;
    setting.ComPort = "COM24:";
    setting.BaudRate = 230400;
    setting.samplePeriodNs = 20000;
    setting.bitMask = 0x0F; // long and short row labels
    for (wxString& note : setting.bitNote)
        note = kLongNote;
    CheckCaptureDialog();
}

TEST_F(DialogLayout, ChannelNotesDialogFitsAtItsDefaultSizeAndWithTheLongestTexts)
{
    wxString shortNotes[8];
    // Empty notes with every channel collected.
    CheckNotesDialog(0xFF, shortNotes);
    wxString longNotes[8];
    for (wxString& note : longNotes)
        note = kLongNote;
    CheckNotesDialog(0x00, longNotes); // every label "n: 収集しない"
}

TEST_F(DialogLayout, HexDumpFitsAtItsDefaultSizeAndWithTheWidestTable)
{
    // An empty table and a 65536-byte one of equal bytes.
    CheckHexDump({});
    CheckHexDump(std::vector<std::uint8_t>(65536, 0xDD));
}

} // namespace
