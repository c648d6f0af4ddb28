#include "dialogs/AboutDlg.h"
#include "gui/ControlAccess.h"
#include "gui/GuiTestApp.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <functional>

namespace {

constexpr int kSettleMs = 100; // lets the toolkit apply the title's font
// The fixture copies this file into the working directory, where the dialog loads its picture
// from; the IconFile test reads this source copy directly.
const char kIconSource[] = TAVROLIN_SOURCE_DIR "/resources/Tavlin.ico";
// These are the dialog's five text controls, each on some notebook page; TextsCannotBeEdited
// brings each one's page forward before typing into it.
const char* const kTextNames[] = {"ID_TEXTCTRL3", "ID_TEXTCTRL5", "ID_TEXTCTRL4", "ID_TEXTCTRL1", "ID_TEXTCTRL2"};

wxArrayString Lines(const wxString& text)
{
    // The escape character '\0' turns escaping off and empty pieces are kept, so "\nA\n" splits
    // into "", "A", "". The caption and value controls therefore split into matching line indices.
    return wxSplit(text, '\n', '\0');
}

// Runs the dialog modally; `inside` sees it open, then "CLOSE" is pressed.
int RunAndPressClose(AboutDlg& dialog, const std::function<void()>& inside)
{
    // CallAfter queues the lambda, so it runs only once ShowModal's event loop is processing
    // events. The reference captures stay valid because ShowModal does not return until the button
    // ends that loop.
    dialog.CallAfter([&] {
        inside();
        Click(FindControl<wxButton>(&dialog, "ID_BUTTON1"));
    });
    return dialog.ShowModal();
}

class AboutDlgTest : public testing::Test {
protected:
    // The program runs where its icon file is.
    AboutDlgTest()
    {
        // copy_file with default options throws if the destination already exists, so each test
        // needs a working directory without the icon in it.
        std::filesystem::copy_file(kIconSource, "Tavlin.ico");
        // The app member is constructed before this body runs, so the toolkit is ready when the
        // frame is made.
        parent = new wxFrame(nullptr, wxID_ANY, "parent");
    }

    // Made as the main window makes it for F1.
    AboutDlg* Make()
    {
        auto* dialog = new AboutDlg(parent, -1, wxDefaultPosition, wxDefaultSize);
        wxFont font = dialog->titleText->GetFont();
        font.SetPointSize(16);
        dialog->titleText->SetFont(font);
        return dialog;
    }

    AppFixture app;
    wxFrame* parent;
};

} // namespace

TEST_F(AboutDlgTest, OpensOnTheInformationPageEveryTime)
{
    // Each opening makes a new dialog. The first opening switches to page 3 before closing, so the
    // second proves a dialog starts on page 0 regardless of where the last one was left.
    for (int opening = 0; opening < 2; ++opening) {
        AboutDlg* dialog = Make();
        int selection = -1;
        wxString firstTab;
        const int result = RunAndPressClose(*dialog, [&] {
            auto* notebook = FindControl<wxNotebook>(dialog, "ID_NOTEBOOK1");
            selection = notebook->GetSelection();
            firstTab = notebook->GetPageText(notebook->GetSelection());
            notebook->SetSelection(3); // the user looks at another page before closing
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(selection, 0) << "opening " << opening;
        EXPECT_EQ(firstTab, wxString(L"情報"));
        // Destroy defers the deletion, and Pump lets it happen before the next dialog is made.
        dialog->Destroy();
        AppFixture::Pump();
    }
}

TEST_F(AboutDlgTest, CloseBoxEndsItWithCancel)
{
    AboutDlg* dialog = Make();
    // Close() is what the title bar's close box does; its result must be wxID_CANCEL, unlike the
    // button's 1.
    dialog->CallAfter([dialog] { dialog->Close(); });
    EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
}

TEST_F(AboutDlgTest, ShowsTitlePagesNoticeAndButton)
{
    AboutDlg* dialog = Make();
    EXPECT_EQ(dialog->GetTitle(), "Welcome to ...");
    EXPECT_FALSE(dialog->HasFlag(wxRESIZE_BORDER));
    EXPECT_EQ(dialog->titleText->GetLabel(), wxString(L"簡単タヴロリン"));
    EXPECT_EQ(dialog->titleText->GetFont().GetPointSize(), 16);
    EXPECT_EQ(dialog->titleText->GetFont().GetFamily(), wxFONTFAMILY_SWISS);
    auto* notebook = FindControl<wxNotebook>(dialog, "ID_NOTEBOOK1");
    ASSERT_EQ(notebook->GetPageCount(), 4u);
    const wchar_t* const tabs[] = {L"情報", L"使用ツール", L"ライセンス", L"謝辞"};
    // Page names are not in tab order: the information tab is ID_PANEL3 and the licence tab is
    // ID_PANEL5.
    const char* const pages[] = {"ID_PANEL3", "ID_PANEL2", "ID_PANEL5", "ID_PANEL4"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(notebook->GetPageText(i), wxString(tabs[i]));
        EXPECT_EQ(notebook->GetPage(i)->GetName(), pages[i]);
    }
    EXPECT_TRUE(FindControl<wxStaticText>(dialog, "ID_STATICTEXT2")->GetLabel().Contains("Tavrolin project"));
    EXPECT_EQ(FindControl<wxButton>(dialog, "ID_BUTTON1")->GetLabel(), "CLOSE");
    EXPECT_TRUE(FindControl<wxTextCtrl>(dialog, "ID_TEXTCTRL4")->GetValue().Contains("wxWidgets 3.2"));
    EXPECT_FALSE(FindControl<wxTextCtrl>(dialog, "ID_TEXTCTRL2")->GetValue().empty());
}

TEST_F(AboutDlgTest, InformationCaptionsFaceTheirValues)
{
    AboutDlg* dialog = Make();
    const wxString captions = FindControl<wxTextCtrl>(dialog, "ID_TEXTCTRL3")->GetValue();
    // Full-width spaces lead each caption and blank lines separate them, giving nine lines with
    // captions at odd indices 1, 3, 5 and 7.
    EXPECT_EQ(captions, wxString(L"\n　名前：\n\n　バージョン：\n\n　開発者：\n\n　メール：\n"));
    const wxArrayString captionLines = Lines(captions);
    const wxArrayString valueLines = Lines(FindControl<wxTextCtrl>(dialog, "ID_TEXTCTRL5")->GetValue());
    // The value control must split into the same nine lines so each value sits beside its caption.
    ASSERT_EQ(valueLines.size(), 9u);
    const struct {
        int line;
        const char* value;
    } facing[] = {{1, "Tavrolin"}, {3, "2.03"}, {5, "Tavrolin project"}, {7, "tavrolin@example.invalid"}};
    for (const auto& f : facing) {
        EXPECT_FALSE(captionLines[f.line].empty());
        EXPECT_TRUE(valueLines[f.line].Contains(f.value)) << valueLines[f.line];
    }
    // The even lines between captions stay empty in the value control too, which keeps the rows
    // aligned.
    for (int line : {0, 2, 4, 6})
        EXPECT_TRUE(valueLines[line].empty()) << "line " << line;
    EXPECT_TRUE(valueLines[8].Contains(L"返信")); // the note that a reply is not always given
}

TEST_F(AboutDlgTest, TextsCannotBeEdited)
{
    AboutDlg* dialog = Make();
    // The dialog is shown non-modally so the simulator's clicks and keys reach real windows; Pump
    // lets it be laid out first.
    dialog->Show();
    AppFixture::Pump(100);
    wxUIActionSimulator simulator;
    for (const char* name : kTextNames) {
        SCOPED_TRACE(name);
        auto* text = FindControl<wxTextCtrl>(dialog, name);
        auto* notebook = FindControl<wxNotebook>(dialog, "ID_NOTEBOOK1");
        // The text's parent is its notebook page, and selecting that page makes the control
        // visible so the simulated click lands on it.
        notebook->SetSelection(notebook->FindPage(text->GetParent()));
        AppFixture::Pump(50);
        EXPECT_FALSE(text->IsEditable());
        EXPECT_TRUE(text->HasFlag(wxTE_NO_VSCROLL));
        const wxString before = text->GetValue();
        // The simulator clicks 20 pixels inside the control's top-left corner, then types, deletes
        // backwards and deletes forwards; a read-only control keeps its value through all of it.
        simulator.MouseMove(text->GetScreenRect().GetPosition() + wxPoint(20, 20));
        simulator.MouseClick();
        text->SetFocus();
        simulator.Text("xy");
        simulator.Char(WXK_BACK);
        simulator.Char(WXK_DELETE);
        AppFixture::Pump(100);
        EXPECT_EQ(text->GetValue(), before);
    }
}

TEST_F(AboutDlgTest, LicencePageHoldsTheLicenceFile)
{
    // Tokenising on spaces and newlines drops empty tokens, so rejoining with single spaces
    // compares the words regardless of line wrapping or runs of spaces.
    auto words = [](const wxString& text) { return wxJoin(wxStringTokenize(text, " \n"), ' ', '\0'); };
    const std::string licence = ReadFileBytes(TAVROLIN_SOURCE_DIR "/LICENSE");
    ASSERT_FALSE(licence.empty());
    AboutDlg* dialog = Make();
    const wxString page = FindControl<wxTextCtrl>(dialog, "ID_TEXTCTRL1")->GetValue();
    EXPECT_TRUE(words(page).Contains(words(wxString::FromUTF8(licence))));
    EXPECT_TRUE(page.Contains("MIT License"));
}

TEST_F(AboutDlgTest, PictureIsTheIconFilesLargestImage)
{
    AboutDlg* dialog = Make();
    const wxBitmap picture = FindControl<wxStaticBitmap>(dialog, "ID_STATICBITMAP1")->GetBitmap();
    ASSERT_TRUE(picture.IsOk());
    // 48 x 48 is the largest of the three sizes the IconFile test finds in the icon.
    EXPECT_EQ(picture.GetSize(), wxSize(48, 48));
}

TEST_F(AboutDlgTest, MissingIconFileLeavesDialogAndMainWindowWorking)
{
    std::filesystem::remove("Tavlin.ico");
    LogCapture log;
    AboutDlg* dialog = Make();
    EXPECT_FALSE(FindControl<wxStaticBitmap>(dialog, "ID_STATICBITMAP1")->GetBitmap().IsOk());
    // The toolkit logs an error for the unreadable icon; the test only requires that one was
    // captured.
    EXPECT_FALSE(log.Errors().empty()); // the toolkit's own report, nothing of ours
    EXPECT_EQ(RunAndPressClose(*dialog, [] {}), 1);
    dialog->Destroy();

    // The main window must still start and show after the dialog failed to load its picture.
    app.StartProgram();
    wxWindow* top = wxGetApp().GetTopWindow();
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->IsShown());
    app.CloseProgram();
}

// The title keeps the whole height and width of its text at its 16-point
// font, whether or not the picture beside it makes the row taller.
TEST_F(AboutDlgTest, TitleIsWholeWithAndWithoutThePicture)
{
    // The first pass runs with the picture and the second without it; the icon is removed only on
    // the second pass.
    for (bool picture : {true, false}) {
        if (!picture)
            std::filesystem::remove("Tavlin.ico");
        LogCapture log; // the missing file's report
        AboutDlg* dialog = Make();
        wxSize shown;
        wxSize text;
        RunAndPressClose(*dialog, [&] {
            // The wait inside the modal loop lets the font change apply before both sizes are
            // read.
            AppFixture::Pump(kSettleMs);
            shown = dialog->titleText->GetSize();
            text = dialog->titleText->GetBestSize(); // as the toolkit now measures it
        });
        EXPECT_GE(shown.y, text.y) << (picture ? "with" : "without") << " the picture";
        EXPECT_GE(shown.x, text.x) << (picture ? "with" : "without") << " the picture";
        dialog->Destroy();
        AppFixture::Pump();
    }
}

TEST(IconFile, Holds16_32And48PixelImagesWithTransparentCorners)
{
    // wxBITMAP_TYPE_ANY lets the toolkit detect the format. The file must hold exactly three
    // images, read below by index in size order.
    ASSERT_EQ(wxImage::GetImageCount(kIconSource, wxBITMAP_TYPE_ANY), 3);
    const int sizes[] = {16, 32, 48};
    for (int index = 0; index < 3; ++index) {
        wxImage image;
        ASSERT_TRUE(image.LoadFile(kIconSource, wxBITMAP_TYPE_ANY, index));
        const int size = sizes[index];
        EXPECT_EQ(image.GetSize(), wxSize(size, size));
        EXPECT_TRUE(image.IsTransparent(0, 0)) << size;
        EXPECT_FALSE(image.IsTransparent(size / 2, size / 2)) << size;
    }
}

// The main window, the About dialog and the licence name the holder alike.
TEST_F(AboutDlgTest, EveryCopyrightLineReadsTheSame)
{
    const std::string licence = ReadFileBytes(TAVROLIN_SOURCE_DIR "/LICENSE");
    const wxString licenceLine = wxSplit(wxString::FromUTF8(licence), '\n', '\0')[2];
    ASSERT_TRUE(licenceLine.StartsWith("Copyright")) << licenceLine;
    app.StartProgram();
    // FindWindowByName searches every top-level window, so it finds the main window's label once
    // the program has started.
    auto* mainWindowLine = dynamic_cast<wxStaticText*>(wxWindow::FindWindowByName("ID_COPYRIGHTS"));
    ASSERT_NE(mainWindowLine, nullptr);
    AboutDlg* dialog = Make();
    EXPECT_EQ(FindControl<wxStaticText>(dialog, "ID_STATICTEXT2")->GetLabel(), licenceLine);
    EXPECT_EQ(mainWindowLine->GetLabel(), licenceLine);
    EXPECT_TRUE(FindControl<wxTextCtrl>(dialog, "ID_TEXTCTRL1")->GetValue().Contains(licenceLine));
}
