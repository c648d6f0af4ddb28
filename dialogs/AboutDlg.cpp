#include "dialogs/AboutDlg.h"

#include "dialogs/DialogControls.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace {

constexpr long kReadOnlyTextStyle = wxTE_MULTILINE | wxTE_READONLY | wxTE_NO_VSCROLL | wxFULL_REPAINT_ON_RESIZE;
constexpr int kCentred = wxALIGN_CENTER;
// wxEXPAND already fills the cross direction; the toolkit rejects a centring flag beside it.
constexpr int kExpandAll = wxEXPAND | wxALL;

const wchar_t kInfoCaptions[] = L"\n　名前：\n\n　バージョン：\n\n　開発者：\n\n　メール：\n";

const wchar_t kInfoValues[] = L"\n"
                              L"簡単タヴロリン (Tavrolin)\n"
                              L"\n"
                              L"2.03\n"
                              L"\n"
                              L"Tavrolin project\n"
                              L"\n"
                              L"tavrolin@example.invalid\n"
                              L"（返信できない場合があります）";

const wchar_t kToolsText[] = L"このプログラムは次のツールで作られています。\n"
                             L"・C++17（GCC、Clang）\n"
                             L"・wxWidgets 3.2（GTK 3）\n"
                             L"・CMake\n"
                             L"・GoogleTest、Google Benchmark\n"
                             L"・Clang のサニタイザ（ASan、UBSan、TSan）、libFuzzer\n"
                             L"・Xvfb、Python 3\n"
                             L"これらを作り、公開している皆さまに感謝いたします。";

// The same terms as the LICENSE file; paragraphs are left for the text box to wrap.
const wchar_t kLicenceText[] =
    L"このプログラムは MIT ライセンスで公開しています。\n"
    L"\n"
    L"MIT License\n"
    L"\n"
    L"Copyright (c) 2026 Tavrolin project\n"
    L"\n"
    L"Permission is hereby granted, free of charge, to any person obtaining a copy of this software and "
    L"associated documentation files (the \"Software\"), to deal in the Software without restriction, "
    L"including without limitation the rights to use, copy, modify, merge, publish, distribute, sublicense, "
    L"and/or sell copies of the Software, and to permit persons to whom the Software is furnished to do so, "
    L"subject to the following conditions:\n"
    L"\n"
    L"The above copyright notice and this permission notice shall be included in all copies or substantial "
    L"portions of the Software.\n"
    L"\n"
    L"THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, INCLUDING BUT NOT "
    L"LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN "
    L"NO EVENT SHALL THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, "
    L"WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN CONNECTION WITH THE "
    L"SOFTWARE OR THE USE OR OTHER DEALINGS IN THE SOFTWARE.";

const wchar_t kThanksText[] = L"開発にあたり、助言をくださった皆さまに\n"
                              L"心より感謝いたします。";

const wchar_t kNotice[] = L"Copyright (c) 2026 Tavrolin project";

// An unreadable file has already been reported by the image loader; the picture then stays empty.
wxBitmap LoadPicture()
{
    wxImage image;
    if (!image.LoadFile("Tavlin.ico", wxBITMAP_TYPE_ANY, -1))
        return wxNullBitmap;
    return wxBitmap(image);
}

void FitPanel(wxPanel* panel, wxSizer* sizer)
{
    panel->SetSizer(sizer);
    sizer->Fit(panel);
    sizer->SetSizeHints(panel);
}

wxTextCtrl* NewReadOnlyText(wxWindow* parent, long id, const wxString& name, const wxString& text,
                            const wxSize& size)
{
    auto* control = new wxTextCtrl;
    control->Create(parent, id, text, wxDefaultPosition, size, kReadOnlyTextStyle, wxDefaultValidator, name);
    return control;
}

// Captions and values face each other line by line only while all lines are
// equally tall. In the default face a line of Latin text is taller than one
// whose Japanese comes from a fallback face, so both boxes take a Japanese face
// that has Latin letters too, where one is installed.
void UseOneFaceForAllLines(wxTextCtrl* captions, wxTextCtrl* values)
{
    for (const char* face : {"IPAPGothic", "Noto Sans CJK JP"}) {
        wxFont font = captions->GetFont();
        if (font.SetFaceName(face)) {
            captions->SetFont(font);
            values->SetFont(font);
            return;
        }
    }
}

// The captions face their values line by line, so none of them may wrap.
int WidthOfLongestLine(wxTextCtrl* text)
{
    int widest = 0;
    for (const wxString& line : wxSplit(text->GetValue(), '\n', '\0'))
        widest = std::max(widest, text->GetTextExtent(line).x);
    return text->GetSizeFromTextSize(widest).x;
}

// GTK takes a label's new font into the size it asks for only when it next
// styles the widget, after the dialog has been fitted; without the picture
// beside it the title would keep the height of the toolkit's default font.
// So its size is measured here, with the font it now has.
void FitToFont(wxStaticText* text)
{
    text->SetMinSize(text->GetTextExtent(text->GetLabel()));
}

// Pages 2 to 4: one text filling the page.
void FitTextPage(wxPanel* page, wxTextCtrl* text)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(text, 1, kExpandAll, 5);
    FitPanel(page, sizer);
}

} // namespace

const long AboutDlg::ID_STATICBITMAP1 = wxNewId();
const long AboutDlg::ID_STATICTEXT1 = wxNewId();
const long AboutDlg::ID_PANEL1 = wxNewId();
const long AboutDlg::ID_TEXTCTRL3 = wxNewId();
const long AboutDlg::ID_TEXTCTRL5 = wxNewId();
const long AboutDlg::ID_PANEL3 = wxNewId();
const long AboutDlg::ID_TEXTCTRL4 = wxNewId();
const long AboutDlg::ID_PANEL2 = wxNewId();
const long AboutDlg::ID_TEXTCTRL1 = wxNewId();
const long AboutDlg::ID_PANEL5 = wxNewId();
const long AboutDlg::ID_TEXTCTRL2 = wxNewId();
const long AboutDlg::ID_PANEL4 = wxNewId();
const long AboutDlg::ID_NOTEBOOK1 = wxNewId();
const long AboutDlg::ID_STATICTEXT2 = wxNewId();
const long AboutDlg::ID_BUTTON1 = wxNewId();

wxBEGIN_EVENT_TABLE(AboutDlg, wxDialog)
wxEND_EVENT_TABLE()

AboutDlg::AboutDlg(wxWindow* parent, wxWindowID, const wxPoint&, const wxSize&)
{
    Create(parent, wxID_ANY, _("Welcome to ..."), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE);

    picture = new wxStaticBitmap;
    picture->Create(this, ID_STATICBITMAP1, LoadPicture(), wxDefaultPosition, wxDefaultSize, 0, "ID_STATICBITMAP1");
    titlePanel = NewPanel(this, ID_PANEL1, "ID_PANEL1", wxTAB_TRAVERSAL);
    titleText = NewStaticText(titlePanel, ID_STATICTEXT1, "ID_STATICTEXT1", _(L"簡単タヴロリン"), wxDefaultSize,
                              wxALIGN_CENTRE);
    titleText->SetFont(wxFont(16, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                              wxEmptyString, wxFONTENCODING_DEFAULT));
    FitToFont(titleText);
    auto* titleSizer = new wxBoxSizer(wxVERTICAL);
    titleSizer->Add(titleText, 0, wxEXPAND | wxALL, 10);
    FitPanel(titlePanel, titleSizer);

    notebook = new wxNotebook;
    notebook->Create(this, ID_NOTEBOOK1, wxDefaultPosition, wxDefaultSize, 0, "ID_NOTEBOOK1");
    notebook->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));

    infoPage = NewPage(ID_PANEL3, "ID_PANEL3");
    infoCaptions = NewReadOnlyText(infoPage, ID_TEXTCTRL3, "ID_TEXTCTRL3", _(kInfoCaptions), wxDefaultSize);
    infoValues = NewReadOnlyText(infoPage, ID_TEXTCTRL5, "ID_TEXTCTRL5", _(kInfoValues), wxSize(282, 178));
    UseOneFaceForAllLines(infoCaptions, infoValues);
    infoCaptions->SetInitialSize(wxSize(WidthOfLongestLine(infoCaptions), -1));
    auto* infoSizer = new wxBoxSizer(wxHORIZONTAL);
    // No gap between the two boxes: captions and values face each other line by line.
    infoSizer->Add(infoCaptions, 0, wxEXPAND | wxTOP | wxBOTTOM | wxLEFT, 5);
    infoSizer->Add(infoValues, 1, wxEXPAND | wxTOP | wxBOTTOM | wxRIGHT, 5);
    FitPanel(infoPage, infoSizer);

    toolsPage = NewPage(ID_PANEL2, "ID_PANEL2");
    toolsText = NewReadOnlyText(toolsPage, ID_TEXTCTRL4, "ID_TEXTCTRL4", _(kToolsText), wxSize(382, 133));
    FitTextPage(toolsPage, toolsText);
    licencePage = NewPage(ID_PANEL5, "ID_PANEL5");
    licenceText = NewReadOnlyText(licencePage, ID_TEXTCTRL1, "ID_TEXTCTRL1", _(kLicenceText), wxSize(382, 95));
    FitTextPage(licencePage, licenceText);
    thanksPage = NewPage(ID_PANEL4, "ID_PANEL4");
    thanksText = NewReadOnlyText(thanksPage, ID_TEXTCTRL2, "ID_TEXTCTRL2", _(kThanksText), wxDefaultSize);
    FitTextPage(thanksPage, thanksText);
    notebook->AddPage(infoPage, _(L"情報"), false);
    notebook->AddPage(toolsPage, _(L"使用ツール"), false);
    notebook->AddPage(licencePage, _(L"ライセンス"), false);
    notebook->AddPage(thanksPage, _(L"謝辞"), false);

    noticeText = NewStaticText(this, ID_STATICTEXT2, "ID_STATICTEXT2", _(kNotice), wxDefaultSize, wxALIGN_CENTRE);
    closeButton = NewButton(this, ID_BUTTON1, "ID_BUTTON1", _("CLOSE"));

    auto* headerRow = new wxBoxSizer(wxHORIZONTAL);
    headerRow->Add(picture, 0, wxALL | kCentred, 5);
    headerRow->Add(titlePanel, 1, kExpandAll, 5);
    auto* mainColumn = new wxBoxSizer(wxVERTICAL);
    mainColumn->Add(headerRow, 0, kExpandAll, 0);
    mainColumn->Add(notebook, 0, kExpandAll, 5);
    mainColumn->Add(noticeText, 1, kExpandAll, 5);
    mainColumn->Add(closeButton, 0, wxALL | kCentred, 5);
    auto* dialogSizer = new wxBoxSizer(wxHORIZONTAL);
    dialogSizer->Add(new wxBoxSizer(wxVERTICAL), 0, wxALL | kCentred, 5);
    dialogSizer->Add(mainColumn, 1, kExpandAll, 5);
    SetSizer(dialogSizer);
    dialogSizer->Fit(this);
    dialogSizer->SetSizeHints(this);

    Connect(ID_BUTTON1, wxEVT_COMMAND_BUTTON_CLICKED, wxCommandEventHandler(AboutDlg::OnCloseButton));
}

AboutDlg::~AboutDlg() = default;

wxPanel* AboutDlg::NewPage(long id, const char* name)
{
    return NewPanel(notebook, id, name, wxTAB_TRAVERSAL);
}

void AboutDlg::OnCloseButton(wxCommandEvent&)
{
    EndModal(1);
}
