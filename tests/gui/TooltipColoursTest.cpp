/*
 * Reads fields from the screen and checks that each has a light background with dark text. The
 * fields are in the main panel, the capture dialog and the channel-notes dialog. A disabled field
 * must differ from an enabled one in background and show lighter text. SetUp fills every setting
 * with a description and notes before the program starts, and leaves channel 8 out of the mask so
 * that its note is disabled. The notes dialog is inspected through ModalWatch while it is open,
 * and the watch then ends it.
 */
#include "gui/ControlAccess.h"
#include "gui/MainWindowFixture.h"
#include "gui/ModalWatch.h"
#include "gui/ScreenPixels.h"

#include "core/capture/ScopeBuff.h"
#include "dialogs/CaptureSetting.h"
#include "view/ScopeCanvas.h"

#include <wx/textctrl.h>

namespace {

constexpr int kInset = 3; // leaves out the frame the toolkit draws around a field

// What the user sees inside a field: its background and its text.
struct FieldLook {
    wxColour background;
    wxColour text;
};

FieldLook LookOf(wxWindow* field)
{
    const wxImage shown = ScreenImage(field);
    // Cuts kInset pixels from each side: a 100×30 field leaves 94×24.
    const wxImage inside =
        shown.GetSubImage(wxRect(wxPoint(0, 0), shown.GetSize()).Deflate(kInset, kInset));
    return {DominantColour(inside), TextColour(inside)};
}

std::string Describe(const wxColour& colour)
{
    return std::string(colour.GetAsString(wxC2S_HTML_SYNTAX).utf8_str());
}

void ExpectLightWithDarkText(wxWindow* field)
{
    SCOPED_TRACE(std::string(field->GetName().utf8_str()));
    const FieldLook look = LookOf(field);
    EXPECT_TRUE(IsLight(look.background)) << Describe(look.background);
    EXPECT_TRUE(IsDark(look.text)) << Describe(look.text);
}

// A disabled field must not pass for an editable one.
void ExpectLooksDisabled(wxWindow* enabled, wxWindow* disabled)
{
    ASSERT_TRUE(enabled->IsEnabled());
    ASSERT_FALSE(disabled->IsEnabled());
    const FieldLook on = LookOf(enabled);
    const FieldLook off = LookOf(disabled);
    // The disabled field must differ in background and have lighter text.
    EXPECT_NE(on.background, off.background) << Describe(on.background);
    EXPECT_GT(off.text.GetLuminance(), on.text.GetLuminance()) << Describe(off.text); // greyed text
}

class TooltipLook : public MainWindowFixture {
protected:
    void SetUp() override
    {
        // These values are set before the program starts, so the fields show them.
        ScopeBuff& model = *wxGetApp().scopeBuff;
        for (ScopeDrawParam& setting : model.params) {
            setting.Description = "DATA bus";
            for (wxString& note : setting.bitNote)
                note = "D0 clock";
            setting.bitMask = 0x7F; // channel 8 not collected: its note is disabled
        }
        MainWindowFixture::SetUp();
    }
};

TEST_F(TooltipLook, MainPanelSettingChoiceIsLightWithDarkText)
{
    ExpectLightWithDarkText(Control("ID_SETTING"));
}

TEST_F(TooltipLook, CaptureDialogFieldsAreLightWithDarkTextAndDisabledNotesGreyed)
{
    Canvas()->OpenCaptureDialog();
    CaptureSetting* dialog = ChildOfPanel<CaptureSetting>();
    ASSERT_NE(dialog, nullptr);
    dialog->Raise();
    // The dialog is raised and drawn before its pixels are read, because ScreenImage reads the
    // display, where a covering window would show instead.
    AppFixture::Pump(200);
    for (const char* name : {"ID_SETTINGCHOICE", "ID_DESCRIPTION", "ID_CHOICE_BAUDRATE", "ID_CHOICE_SAMPLING_PERIOD",
                             "ID_TEXTCTRL_NOTE1", "ID_TEXTCTRL_NOTE7"})
        ExpectLightWithDarkText(FindControl<wxWindow>(dialog, name));
    // For the port choice, only its background is checked.
    EXPECT_TRUE(IsLight(LookOf(FindControl<wxWindow>(dialog, "ID_CHOICE_COMPORT")).background));
    ExpectLooksDisabled(FindControl<wxWindow>(dialog, "ID_TEXTCTRL_NOTE1"),
                        FindControl<wxWindow>(dialog, "ID_TEXTCTRL_NOTE8"));
    // The main panel's setting choice is locked while the dialog is open.
    ExpectLooksDisabled(FindControl<wxWindow>(dialog, "ID_SETTINGCHOICE"), Control("ID_SETTING"));
}

TEST_F(TooltipLook, ChannelNotesAreLightWithDarkTextAndDisabledNotesGreyed)
{
    // The checks run inside the dialog's modal run; the watch then ends the dialog with code 0.
    ModalWatch notes(0, [](wxDialog& dialog) {
        dialog.Raise();
        AppFixture::Pump(200);
        for (int channel = 1; channel <= 7; ++channel)
            ExpectLightWithDarkText(FindControl<wxWindow>(&dialog, wxString::Format("ID_TEXTCTRL_NOTE%d", channel)));
        ExpectLooksDisabled(FindControl<wxWindow>(&dialog, "ID_TEXTCTRL_NOTE1"),
                            FindControl<wxWindow>(&dialog, "ID_TEXTCTRL_NOTE8"));
    });
    Canvas()->EditChannelNotes();
    EXPECT_EQ(notes.opened, 1); // the looks above were seen in the open dialog
}

} // namespace
