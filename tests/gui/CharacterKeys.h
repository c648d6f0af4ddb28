#ifndef TAVROLIN_TESTS_CHARACTERKEYS_H
#define TAVROLIN_TESTS_CHARACTERKEYS_H

#include <wx/string.h>

#include <map>

class wxTextCtrl;
typedef struct _XDisplay Display;

// A keyboard with a key for each character of a text, as a keyboard layout
// with those characters (or an input method's table) has one: every character,
// on the keyboard or not, is put on a key that the display's keyboard leaves
// unused. Its keys are pressed through the display server, so a character
// reaches a field through the toolkit's own key and input-method handling, as
// the user's typing does. The keyboard gets its old map back on destruction.
class CharacterKeys {
public:
    explicit CharacterKeys(const wxString& characters);
    ~CharacterKeys();
    CharacterKeys(const CharacterKeys&) = delete;
    CharacterKeys& operator=(const CharacterKeys&) = delete;

    // False when the display has no spare keys or no test extension.
    bool IsOk() const { return display_ && keys_.size() == characters_; }
    // Types `text` into `field` key by key, from `offset` characters after
    // its start; each key is handled before the next is pressed.
    void TypeInto(wxTextCtrl* field, int offset, const wxString& text);

private:
    Display* display_;
    size_t characters_ = 0;
    std::map<wxUniChar, unsigned char> keys_; // character -> key code
};

#endif
