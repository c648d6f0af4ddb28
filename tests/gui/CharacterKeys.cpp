#include "gui/CharacterKeys.h"

#include "gui/ControlAccess.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <set>
#include <vector>

namespace {

// Latin-1 characters have key symbols of the same number; the rest of Unicode
// has its own range of them.
KeySym SymbolOf(wxUniChar character)
{
    const KeySym code = character.GetValue();
    return code >= 0x20 && code <= 0xFF ? code : 0x01000000 | code;
}

std::vector<KeyCode> UnusedKeys(Display* display)
{
    int first = 0;
    int last = 0;
    XDisplayKeycodes(display, &first, &last);
    int symbolsPerKey = 0;
    KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(first), last - first + 1, &symbolsPerKey);
    std::vector<KeyCode> unused;
    for (int key = first; map && key <= last; ++key) {
        const KeySym* symbols = map + (key - first) * symbolsPerKey;
        bool empty = true;
        for (int i = 0; i < symbolsPerKey; ++i)
            empty &= symbols[i] == NoSymbol;
        if (empty)
            unused.push_back(static_cast<KeyCode>(key));
    }
    if (map)
        XFree(map);
    return unused;
}

// The same symbol with and without Shift: a lone letter would get its other
// case on the shifted level and its lower case on the plain one.
void MapKey(Display* display, KeyCode key, KeySym symbol)
{
    KeySym levels[] = {symbol, symbol};
    XChangeKeyboardMapping(display, key, 2, levels, 1);
}

} // namespace

CharacterKeys::CharacterKeys(const wxString& characters)
    : display_(XOpenDisplay(nullptr))
{
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (display_ && !XTestQueryExtension(display_, &event, &error, &major, &minor)) {
        XCloseDisplay(display_);
        display_ = nullptr;
    }
    if (!display_)
        return;
    const std::set<wxUniChar> distinct(characters.begin(), characters.end());
    characters_ = distinct.size();
    std::vector<KeyCode> unused = UnusedKeys(display_);
    auto key = unused.begin();
    for (auto character = distinct.begin(); character != distinct.end() && key != unused.end(); ++character, ++key) {
        MapKey(display_, *key, SymbolOf(*character));
        keys_[*character] = *key;
    }
    XSync(display_, False); // the toolkit sees the new map before any key of it
}

CharacterKeys::~CharacterKeys()
{
    if (!display_)
        return;
    for (const auto& [character, key] : keys_)
        MapKey(display_, key, NoSymbol);
    XCloseDisplay(display_);
}

void CharacterKeys::TypeInto(wxTextCtrl* field, int offset, const wxString& text)
{
    PlaceInsertionPoint(field, offset);
    for (const wxUniChar character : text) {
        const auto key = keys_.find(character);
        if (key == keys_.end())
            continue;
        const wxString before = field->GetValue();
        XTestFakeKeyEvent(display_, key->second, True, CurrentTime);
        XTestFakeKeyEvent(display_, key->second, False, CurrentTime);
        XSync(display_, False);
        AwaitChange(field, before);
    }
}
