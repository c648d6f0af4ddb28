#include "gui/CharacterKeys.h"
#include "gui/ControlAccess.h"
#include "gui/MainWindowFixture.h"

#include "core/capture/ScopeBuff.h"
#include "core/settings/Cp932Conv.h"
#include "core/settings/SettingsFile.h"
#include "dialogs/BitNoteDlg.h"
#include "dialogs/CaptureSetting.h"
#include "view/ScopeCanvas.h"

#include <wx/stattext.h>

#include <functional>
#include <string>

namespace {

// Typed in the middle of a text: each key must add to what is there, at the
// insertion point, whatever the field does when it changes.
const wxString kBefore = "abcd";
constexpr int kInsertAt = 2;
const wxString kTyped = "DATA0";
const wxString kAfter = "abDATA0cd";

// Characters the settings file (Shift-JIS) has no code for show as '?'.
const wxString kUnsavable = L"caf\u00e9";
const wxString kUnsavableAsSaved = "caf?";
const wxString kPasted = L"\u20ac\U0001F600"; // euro sign, emoji
const wxString kAfterPaste = "ab??cd";

// Every editable field of the program, typed into as the user types.
class Typing : public MainWindowFixture {
protected:
    CaptureSetting* OpenCaptureDialog()
    {
        Setting().Description = kBefore;
        for (wxString& note : Setting().bitNote)
            note = kBefore;
        return ShowCaptureDialog();
    }

    CaptureSetting* ShowCaptureDialog()
    {
        Click(FindControl<wxButton>(Canvas(), "ID_BUTTON1"));
        return Focused(ChildOfPanel<CaptureSetting>());
    }

    // A window manager gives a newly shown window the keyboard; there is none
    // under the test display.
    template <typename Window>
    static Window* Focused(Window* window)
    {
        AppFixture::Pump(100);
        if (window)
            window->Raise();
        AppFixture::Pump(100);
        return window;
    }

    wxString MainPanelNote(int channel)
    {
        const wxString name = channel == 6 ? "ID_TEXTCTRL5" : wxString::Format("ID_BIT%d_NOTE", channel);
        return FindControl<wxTextCtrl>(Canvas(), name)->GetValue();
    }

    wxString MainPanelDescription()
    {
        auto* setNamePanel = FindControl<wxWindow>(Canvas(), "ID_SETNAME_PANEL");
        return FindControl<wxStaticText>(setNamePanel, "ID_DESCRIPTION")->GetLabel();
    }

    // Text the model may hold but the settings file cannot, as the expansion
    // of an environment variable in a loaded value can give it.
    void HoldUnsavableText(std::initializer_list<int> channels)
    {
        Setting().Description = kUnsavable;
        for (int channel : channels)
            Setting().bitNote[channel - 1] = kUnsavable;
        Canvas()->UpdateChannelControls(Setting());
        Canvas()->ShowSettingInfo();
    }
};

// The value of `key` in the settings file's first group, as its bytes say.
wxString FileValue(const std::string& file, const std::string& key)
{
    const std::string entry = "\r\n" + key + "=";
    const size_t at = file.find(entry);
    if (at == std::string::npos)
        return "(no entry)";
    const size_t from = at + entry.size();
    const std::string bytes = file.substr(from, file.find("\r\n", from) - from);
    return wxString(bytes.data(), Cp932Conv(), bytes.size());
}

TEST_F(Typing, CaptureDialogNotesTakeEveryKey)
{
    CaptureSetting* dialog = OpenCaptureDialog();
    ASSERT_NE(dialog, nullptr);
    for (int channel : {1, 8}) {
        SCOPED_TRACE(channel);
        auto* note = FindControl<wxTextCtrl>(dialog, wxString::Format("ID_TEXTCTRL_NOTE%d", channel));
        TypeInto(note, kInsertAt, kTyped);
        EXPECT_EQ(note->GetValue(), kAfter);
        EXPECT_EQ(note->GetInsertionPoint(), kInsertAt + static_cast<long>(kTyped.length()));
        EXPECT_EQ(Setting().bitNote[channel - 1], kAfter);
        EXPECT_EQ(MainPanelNote(channel), kAfter);
    }
}

TEST_F(Typing, CaptureDialogDescriptionTakesEveryKey)
{
    CaptureSetting* dialog = OpenCaptureDialog();
    ASSERT_NE(dialog, nullptr);
    auto* description = FindControl<wxTextCtrl>(dialog, "ID_DESCRIPTION");
    TypeInto(description, kInsertAt, kTyped);
    EXPECT_EQ(description->GetValue(), kAfter);
    EXPECT_EQ(Setting().Description, kAfter);
    auto* setNamePanel = FindControl<wxWindow>(Canvas(), "ID_SETNAME_PANEL");
    EXPECT_EQ(FindControl<wxStaticText>(setNamePanel, "ID_DESCRIPTION")->GetLabel(), kAfter);
}

TEST_F(Typing, ChannelNotesDialogNotesTakeEveryKey)
{
    for (int i = 0; i < 8; ++i)
        Setting().bitNote[i] = kBefore;
    wxString typed[8];
    Canvas()->CallAfter([&] {
        auto* dialog = Focused(ChildOfPanel<BitNoteDlg>());
        ASSERT_NE(dialog, nullptr);
        for (int channel : {1, 8}) {
            auto* note = FindControl<wxTextCtrl>(dialog, wxString::Format("ID_TEXTCTRL_NOTE%d", channel));
            TypeInto(note, kInsertAt, kTyped);
            typed[channel - 1] = note->GetValue();
        }
        Click(FindControl<wxButton>(dialog, "ID_BUTTON_OK"));
    });
    Click(FindControl<wxButton>(Canvas(), "ID_BUTTON2")); // runs the dialog modally
    for (int channel : {1, 8}) {
        SCOPED_TRACE(channel);
        EXPECT_EQ(typed[channel - 1], kAfter);
        EXPECT_EQ(Setting().bitNote[channel - 1], kAfter);
        EXPECT_EQ(MainPanelNote(channel), kAfter);
    }
}

// Notes typed key by key as users type them: with the forms that Linux input
// methods give for the wave dash, the minus sign, the double vertical line and
// the micro sign, and with characters that Shift-JIS lacks.
TEST_F(Typing, TypedNotesShowWhatIsSavedAndWhatTheNextRunReads)
{
    struct Note {
        const wchar_t* typed;
        bool codePageLacks;
    };
    const Note notes[] = {
        {L"ch1\u301Cch8", false}, {L"\u22125V", false}, {L"\u2016", false},     {L"10\u00B5s", false},
        {L"\u00E9", true},         {L"\u20AC", true},    {L"\U0001F600", true},
    };
    wxString characters;
    for (const Note& note : notes)
        characters += note.typed;
    CharacterKeys keyboard(characters);
    ASSERT_TRUE(keyboard.IsOk()) << "the display takes no typing";
    CaptureSetting* dialog = OpenCaptureDialog();
    ASSERT_NE(dialog, nullptr);

    wxString shown[std::size(notes)];
    for (size_t i = 0; i < std::size(notes); ++i) {
        const wxString typed = notes[i].typed;
        const int channel = static_cast<int>(i) + 1;
        SCOPED_TRACE(typed.utf8_string());
        auto* field = FindControl<wxTextCtrl>(dialog, wxString::Format("ID_TEXTCTRL_NOTE%d", channel));
        keyboard.TypeInto(field, kInsertAt, typed);
        shown[i] = field->GetValue();
        // Each typed character shows as one, where it was typed.
        EXPECT_EQ(shown[i].length(), kBefore.length() + typed.length()) << shown[i];
        EXPECT_EQ(shown[i].Left(kInsertAt) + shown[i].Right(kBefore.length() - kInsertAt), kBefore) << shown[i];
        for (size_t at = 0; at < typed.length(); ++at) {
            if (typed[at].IsAscii()) {
                EXPECT_EQ(shown[i][kInsertAt + at], typed[at]) << shown[i];
            }
        }
        if (notes[i].codePageLacks) {
            EXPECT_EQ(shown[i], "ab?cd");
        }
        EXPECT_EQ(field->GetInsertionPoint(), kInsertAt + static_cast<long>(typed.length()));
        EXPECT_EQ(Setting().bitNote[i], shown[i]);
        EXPECT_EQ(MainPanelNote(channel), shown[i]);
    }
    app.CloseProgram();

    const std::string file = ReadFileBytes("Tavrolin.ini");
    ScopeBuff nextRun;
    LoadSettings(nextRun);
    for (size_t i = 0; i < std::size(notes); ++i) {
        SCOPED_TRACE(shown[i].utf8_string());
        EXPECT_EQ(FileValue(file, "bitNote" + std::to_string(i + 1)), shown[i]);
        EXPECT_EQ(nextRun.params[0].bitNote[i], shown[i]);
    }
}

// The fields show a loaded text and a paste as the file will hold them, at
// once, and hand that on.
TEST_F(Typing, DialogsShowLoadedAndPastedTextAsSaved)
{
    HoldUnsavableText({2, 8});
    EXPECT_EQ(MainPanelNote(8), kUnsavableAsSaved);
    EXPECT_EQ(MainPanelDescription(), kUnsavableAsSaved);

    CaptureSetting* captureDialog = ShowCaptureDialog();
    ASSERT_NE(captureDialog, nullptr);
    EXPECT_EQ(FindControl<wxTextCtrl>(captureDialog, "ID_TEXTCTRL_NOTE8")->GetValue(), kUnsavableAsSaved);
    auto* description = FindControl<wxTextCtrl>(captureDialog, "ID_DESCRIPTION");
    EXPECT_EQ(description->GetValue(), kUnsavableAsSaved);
    description->ChangeValue(kBefore);
    PasteInto(description, kInsertAt, kPasted);
    EXPECT_EQ(description->GetValue(), kAfterPaste);
    EXPECT_EQ(description->GetInsertionPoint(), kInsertAt + static_cast<long>(kPasted.length()));
    EXPECT_EQ(Setting().Description, kAfterPaste);
    EXPECT_EQ(MainPanelDescription(), kAfterPaste);
    Click(FindControl<wxButton>(captureDialog, "ID_CONFIRMBUTTON"));

    wxString loaded;
    Canvas()->CallAfter([&] {
        auto* dialog = ChildOfPanel<BitNoteDlg>();
        ASSERT_NE(dialog, nullptr);
        loaded = FindControl<wxTextCtrl>(dialog, "ID_TEXTCTRL_NOTE2")->GetValue();
        Click(FindControl<wxButton>(dialog, "ID_BUTTON_OK"));
    });
    Click(FindControl<wxButton>(Canvas(), "ID_BUTTON2")); // runs the dialog modally
    EXPECT_EQ(loaded, kUnsavableAsSaved);
    EXPECT_EQ(Setting().bitNote[1], kUnsavableAsSaved);
}

} // namespace
