#ifndef TAVROLIN_TESTS_MODALWATCH_H
#define TAVROLIN_TESTS_MODALWATCH_H

#include <wx/dialog.h>
#include <wx/eventfilter.h>

#include <functional>

// While it lives, every dialog that opens is handed to `inspect` once its
// modal run has begun and is then ended with `code`, as a user closing it.
class ModalWatch : public wxEventFilter {
public:
    explicit ModalWatch(int code, std::function<void(wxDialog&)> inspect = {});
    ~ModalWatch() override;
    ModalWatch(const ModalWatch&) = delete;
    ModalWatch& operator=(const ModalWatch&) = delete;

    int FilterEvent(wxEvent& event) override;

    int opened = 0;

private:
    int code;
    std::function<void(wxDialog&)> inspect;
};

#endif
