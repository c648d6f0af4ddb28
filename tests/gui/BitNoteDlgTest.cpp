/*
 * Tests the channel memo dialog, which shows one tick box and one note per channel. Load takes a
 * mask of present channels, a mask of collected channels and eight notes, with channel n at bit n
 * - 1; Save hands back the collected mask and the notes. Each test builds the dialog over a shown
 * parent frame and acts on it either directly or through a modal run whose actions are queued with
 * CallAfter. The tests check labels, visibility, enabled state, centring and the result of each
 * way of closing.
 */
#include "gui/ControlAccess.h"
#include "gui/GuiTestApp.h"

#include "dialogs/BitNoteDlg.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdint>
#include <cstdlib>
#include <functional>

namespace {

class BitNoteDlgTest : public testing::Test {
protected:
    // The members below are initialised before this body, so the app exists before the frame and
    // dialog are made. The notes differ per channel, so a note returned in the wrong slot is
    // caught.
    BitNoteDlgTest()
    {
        mainPanel->Show();
        for (int i = 0; i < 8; ++i)
            notes[i] = wxString::Format(L"信号%d", i + 1);
    }

    wxCheckBox* Box(int channel)
    {
        // Controls are named by channel number from 1 to 8, not by bit index.
        return FindControl<wxCheckBox>(dialog, wxString::Format("ID_VIEWENABLE%d", channel));
    }
    wxTextCtrl* Note(int channel)
    {
        return FindControl<wxTextCtrl>(dialog, wxString::Format("ID_TEXTCTRL_NOTE%d", channel));
    }

    // Runs the dialog modally; `user` acts once the modal loop runs.
    int RunModal(const std::function<void()>& user)
    {
        dialog->CallAfter(user);
        return dialog->ShowModal();
    }

    void ClickButton(const char* name) { Click(FindControl<wxButton>(dialog, name)); }

    AppFixture app;
    wxFrame* mainPanel = new wxFrame(nullptr, wxID_ANY, "main panel stand-in", wxPoint(100, 80), wxSize(900, 700));
    BitNoteDlg* dialog = new BitNoteDlg(mainPanel, -1);
    wxString notes[8];
};

TEST_F(BitNoteDlgTest, ShowsItsTextsCentredOverItsParent)
{
    EXPECT_EQ(dialog->GetTitle(), L"チャネル・メモ");
    EXPECT_FALSE(dialog->HasFlag(wxRESIZE_BORDER));
    EXPECT_EQ(FindControl<wxStaticText>(dialog, "ID_STATICTEXT10")->GetLabel(), L"チャネル");
    EXPECT_EQ(FindControl<wxStaticText>(dialog, "ID_STATICTEXT11")->GetLabel(), L"メモ");
    EXPECT_EQ(FindControl<wxButton>(dialog, "ID_BUTTON_CANCEL")->GetLabel(), L"取消");
    EXPECT_EQ(FindControl<wxButton>(dialog, "ID_BUTTON_OK")->GetLabel(), L"設定");

    // This is the difference between the two windows' centres. Integer halving of the sizes can
    // leave one pixel, hence the tolerance.
    const wxPoint offset = dialog->GetRect().GetPosition() + dialog->GetSize() / 2 -
                           (mainPanel->GetRect().GetPosition() + mainPanel->GetSize() / 2);
    EXPECT_LE(std::abs(offset.x), 1);
    EXPECT_LE(std::abs(offset.y), 1);
}

TEST_F(BitNoteDlgTest, LoadShowsPresentChannelsWithTheirCollectedState)
{
    // 0xF7 clears bit 3 and 0xBF clears bit 6, so channel 4 is hidden and channel 7 is shown
    // unticked with its note disabled.
    dialog->Load(0xF7, 0xBF, notes); // channel 4 absent, channel 7 not collected
    EXPECT_TRUE(Box(1)->IsShown());
    EXPECT_TRUE(Box(1)->GetValue());
    EXPECT_EQ(Box(1)->GetLabel(), L"1: 収集する");
    EXPECT_TRUE(Note(1)->IsEnabled());
    EXPECT_EQ(Note(1)->GetValue(), L"信号1");

    EXPECT_TRUE(Box(7)->IsShown());
    EXPECT_FALSE(Box(7)->GetValue());
    EXPECT_EQ(Box(7)->GetLabel(), L"7: 収集しない");
    EXPECT_TRUE(Note(7)->IsShown());
    EXPECT_FALSE(Note(7)->IsEnabled());
    EXPECT_EQ(Note(7)->GetValue(), L"信号7");

    EXPECT_FALSE(Box(4)->IsShown());
    EXPECT_FALSE(Note(4)->IsShown());
}

TEST_F(BitNoteDlgTest, TickingABoxSwitchesItsNoteAndLabelButKeepsTheText)
{
    dialog->Load(0xFF, 0xBF, notes);
    Click(Box(7));
    EXPECT_TRUE(Note(7)->IsEnabled());
    EXPECT_EQ(Box(7)->GetLabel(), L"7: 収集する");
    Click(Box(7));
    EXPECT_FALSE(Note(7)->IsEnabled());
    EXPECT_EQ(Box(7)->GetLabel(), L"7: 収集しない");
    // Disabling a note does not clear its text.
    EXPECT_EQ(Note(7)->GetValue(), L"信号7");
}

TEST_F(BitNoteDlgTest, SetReturnsEveryNoteAndKeepsTheBitsOfAbsentChannels)
{
    // The present mask 0x0F shows channels 1 to 4, and 0xA5 collects channels 1, 3, 6 and 8.
    // Ticking 2 and unticking 3 gives 0x01 + 0x02 + 0x20 + 0x80 = 0xA3, keeping bits 5 and 7 of
    // the hidden channels 6 and 8.
    dialog->Load(0x0F, 0xA5, notes); // channels 6 and 8 collected but absent
    const int result = RunModal([this] {
        Click(Box(2));
        Click(Box(3));
        Note(1)->SetValue(L"クロック");
        ClickButton("ID_BUTTON_OK");
    });
    EXPECT_EQ(result, 1);

    std::uint8_t bitMask = 0;
    wxString saved[8];
    dialog->Save(&bitMask, saved);
    EXPECT_EQ(bitMask, 0xA3);
    EXPECT_EQ(saved[0], L"クロック");
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(saved[i], notes[i]);
}

TEST_F(BitNoteDlgTest, WithNoChannelPresentOnlyTheButtonsRemain)
{
    // With no channel present every row is hidden, and Save must return 0x5A unchanged.
    dialog->Load(0x00, 0x5A, notes);
    for (int channel = 1; channel <= 8; ++channel) {
        EXPECT_FALSE(Box(channel)->IsShown());
        EXPECT_FALSE(Note(channel)->IsShown());
    }
    EXPECT_EQ(RunModal([this] { ClickButton("ID_BUTTON_OK"); }), 1);
    std::uint8_t bitMask = 0;
    wxString saved[8];
    dialog->Save(&bitMask, saved);
    EXPECT_EQ(bitMask, 0x5A);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(saved[i], notes[i]);
}

TEST_F(BitNoteDlgTest, EachWayOfLeavingHasItsResult)
{
    const struct {
        const char* button; // none: the title bar's close box
        int result;
    } ways[] = {{"ID_BUTTON_OK", 1}, {"ID_BUTTON_CANCEL", 0}, {nullptr, wxID_CANCEL}};
    // One Load serves all three runs, because only the result code is checked.
    dialog->Load(0xFF, 0xFF, notes);
    for (const auto& way : ways) {
        const int result = RunModal([this, &way] {
            if (way.button)
                ClickButton(way.button);
            else
                dialog->Close();
        });
        EXPECT_EQ(result, way.result) << (way.button ? way.button : "close box");
    }
}

} // namespace
