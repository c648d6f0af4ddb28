#include "dialogs/DialogControls.h"

#include "core/settings/SettingText.h"
#include "view/TooltipColours.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dc.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#ifdef __WXGTK3__
#include <gtk/gtk.h>
#endif

wxPanel* NewPanel(wxWindow* parent, long id, const wxString& name, long style, const wxSize& size)
{
    auto* panel = new wxPanel;
    panel->Create(parent, id, wxDefaultPosition, size, style, name);
    return panel;
}

wxStaticText* NewStaticText(wxWindow* parent, long id, const wxString& name, const wxString& label,
                            const wxSize& size, long style)
{
    auto* text = new wxStaticText;
    text->Create(parent, id, label, wxDefaultPosition, size, style, name);
    return text;
}

wxCheckBox* NewCheckBox(wxWindow* parent, long id, const wxString& name, const wxString& label, bool checked,
                        const wxSize& size)
{
    auto* box = new wxCheckBox;
    box->Create(parent, id, label, wxDefaultPosition, size, 0, wxDefaultValidator, name);
    box->SetValue(checked);
    return box;
}

wxButton* NewButton(wxWindow* parent, long id, const wxString& name, const wxString& label, const wxSize& size)
{
    auto* button = new wxButton;
    button->Create(parent, id, label, wxDefaultPosition, size, 0, wxDefaultValidator, name);
    return button;
}

namespace {

// What was just typed, pasted or set in front of the insertion point becomes
// what the settings file gives back; the text behind it stays behind it.
void ShowAsSaved(wxTextCtrl& field)
{
    const wxString shown = field.GetValue();
    const wxString saved = SettingText::AsSaved(shown);
    if (saved == shown)
        return;
    const long behindInsertion = static_cast<long>(shown.length()) - field.GetInsertionPoint();
    field.ChangeValue(saved);
    field.SetInsertionPoint(std::max(0L, static_cast<long>(saved.length()) - behindInsertion));
}

} // namespace

wxTextCtrl* NewInputText(wxWindow* parent, long id, const wxString& name, const wxString& value,
                         const wxSize& size)
{
    auto* text = new wxTextCtrl;
    text->Create(parent, id, value, wxDefaultPosition, size, 0, wxDefaultValidator, name);
    TooltipColours::ApplyTo(*text);
    // Bound on the field itself, so it runs before the owner's handler, which
    // then stores the text as shown.
    text->Bind(wxEVT_TEXT, [text](wxCommandEvent& event) {
        ShowAsSaved(*text);
        event.Skip();
    });
    return text;
}

void EnableInput(wxWindow& control, bool enable)
{
    control.Enable(enable);
    TooltipColours::ApplyTo(control);
}

// Giving the focus to a single-line field selects all its text under some
// toolkits, and the next key would then replace what the user has typed.
void FocusInput(wxTextCtrl& text)
{
    if (wxWindow::FindFocus() == &text)
        return;
    const long insertionPoint = text.GetInsertionPoint();
    text.SetFocus();
    text.SetInsertionPoint(insertionPoint);
}

namespace {

// GTK themes give the progress bar's trough and bar a height of their own and
// centre them in the widget; the rule below makes them fill it instead.
void FillGaugeHeight(wxGauge& gauge, int height)
{
#ifdef __WXGTK3__
    constexpr int kTroughBorders = 2; // one pixel above and below, as the themes draw it
    constexpr int kBarBorders = 2;
    const wxString rule = wxString::Format("progressbar trough { min-height: %dpx; }"
                                           "progressbar progress { min-height: %dpx; }",
                                           height - kTroughBorders, height - kTroughBorders - kBarBorders);
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, rule.utf8_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(gauge.GetHandle()), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
#else
    wxUnusedVar(gauge);
    wxUnusedVar(height);
#endif
}

} // namespace

wxGauge* NewGauge(wxWindow* parent, long id, const wxString& name, int range, const wxSize& size)
{
    auto* gauge = new wxGauge;
    gauge->Create(parent, id, range, wxDefaultPosition, size, wxGA_HORIZONTAL, wxDefaultValidator, name);
    FillGaugeHeight(*gauge, size.y);
    return gauge;
}

// Two lines on each side: light ones above and left, shadows below and right.
void DrawRaisedEdge(wxDC& dc, const wxRect& rect)
{
    const struct {
        wxSystemColour light;
        wxSystemColour shadow;
    } rings[] = {{wxSYS_COLOUR_3DLIGHT, wxSYS_COLOUR_3DDKSHADOW}, {wxSYS_COLOUR_3DHIGHLIGHT, wxSYS_COLOUR_3DSHADOW}};
    wxRect ring = rect;
    for (const auto& colours : rings) {
        dc.SetPen(wxPen(wxSystemSettings::GetColour(colours.light)));
        dc.DrawLine(ring.GetLeft(), ring.GetBottom(), ring.GetLeft(), ring.GetTop());
        dc.DrawLine(ring.GetLeft(), ring.GetTop(), ring.GetRight(), ring.GetTop());
        dc.SetPen(wxPen(wxSystemSettings::GetColour(colours.shadow)));
        dc.DrawLine(ring.GetRight(), ring.GetTop(), ring.GetRight(), ring.GetBottom());
        dc.DrawLine(ring.GetRight(), ring.GetBottom(), ring.GetLeft() - 1, ring.GetBottom());
        ring.Deflate(1);
    }
}

void KeepLegible(wxWindow* control, std::initializer_list<wxString> labels)
{
    wxSize needed = control->GetMinSize();
    needed.IncTo(control->GetBestSize());
    const wxString original = control->GetLabel();
    for (const wxString& label : labels) {
        control->SetLabel(label);
        needed.IncTo(control->GetBestSize());
    }
    if (labels.size() > 0)
        control->SetLabel(original);
    control->SetMinSize(needed);
}

wxString RowName(const char* format, int row)
{
    return wxString::Format(format, row + 1);
}

void StoreRowIndex(wxEvtHandler& control, int index)
{
    control.SetClientData(reinterpret_cast<void*>(static_cast<wxIntPtr>(index)));
}

int StoredRowIndex(const wxEvtHandler& control)
{
    return static_cast<int>(reinterpret_cast<wxIntPtr>(control.GetClientData()));
}

std::uint8_t ChannelBit(int i)
{
    return static_cast<std::uint8_t>(1u << i);
}

void AssignBit(std::uint8_t& mask, std::uint8_t bit, bool set)
{
    mask = set ? static_cast<std::uint8_t>(mask | bit) : static_cast<std::uint8_t>(mask & ~bit);
}
