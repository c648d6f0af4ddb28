/*
 * Builds the single table that maps each field of a ScopeDrawParam to and from its text in a
 * settings group. Each entry pairs a key name with two captureless lambdas, made by small
 * templates over a member pointer or channel index, so that they convert to the plain function
 * pointers SettingKey holds. Text fields pass through unchanged; numbers are written in decimal,
 * and on load they are parsed by ParseNumber and range-checked, so text that fails leaves the
 * field as it was.
 */
#include "core/settings/SettingKey.h"

#include "core/capture/CaptureTables.h"
#include "core/capture/ScopeDrawParam.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

namespace {

using Param = ScopeDrawParam;

// A whole base-10 number; blanks after it are allowed, anything else is not.
bool ParseNumber(const wxString& value, int& number)
{
    wxString text(value);
    text.Trim(true);
    long parsed = 0;
    // On a platform whose long is 64 bits, text such as 3000000000 parses but fails the range
    // check, so it is rejected rather than cut down to an int.
    if (!text.ToLong(&parsed, 10) || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    // number is written only on success, which is what lets BaudRateKey parse straight into its
    // field.
    number = static_cast<int>(parsed);
    return true;
}

wxString Decimal(int number)
{
    return wxString(std::to_string(number));
}

// The view spans samplesPerDiv × gridDevide samples; with the widest zoom step
// that product must still be an int.
int MaxGridDivisions()
{
    // Starting from 1 keeps the divisor above zero even if every table entry were 0; with a widest
    // entry of 100000 the limit is 2147483647 / 100000 = 21474.
    int widest = 1;
    for (const ZoomStepRow& row : ZoomStepTable)
        widest = std::max(widest, *std::max_element(row.samplesPerDiv, row.samplesPerDiv + kZoomStepMax));
    return INT_MAX / widest;
}

template <wxString Param::*Field>
SettingKey TextKey(const char* name)
{
    // The member pointer is a template argument because a lambda that captured it could not
    // convert to a function pointer.
    return {name, [](const Param& p) { return p.*Field; }, [](Param& p, const wxString& value) { p.*Field = value; }};
}

template <int Channel>
SettingKey NoteKey(const char* name)
{
    return {name, [](const Param& p) { return p.bitNote[Channel]; },
            [](Param& p, const wxString& value) { p.bitNote[Channel] = value; }};
}

template <std::uint8_t Param::*Field>
SettingKey MaskKey(const char* name)
{
    return {name, [](const Param& p) { return Decimal(p.*Field); },
            [](Param& p, const wxString& value) {
                int number;
                if (ParseNumber(value, number))
                    p.*Field = static_cast<std::uint8_t>(number & 0xFF);
            }};
}

SettingKey BaudRateKey()
{
    return {"BaudRate", [](const Param& p) { return Decimal(p.BaudRate); },
            [](Param& p, const wxString& value) { ParseNumber(value, p.BaudRate); }};
}

// The renderer divides by the number of divisions.
SettingKey GridDivisionsKey()
{
    return {"gridDevide", [](const Param& p) { return Decimal(p.gridDevide); },
            [](Param& p, const wxString& value) {
                int number;
                if (ParseNumber(value, number) && number >= 1 && number <= MaxGridDivisions())
                    p.gridDevide = number;
            }};
}

// A stored step selects a step of the row of the period at load time.
SettingKey ZoomStepKey()
{
    return {"axisXindex", [](const Param& p) { return Decimal(p.axisXindex); },
            [](Param& p, const wxString& value) {
                int number;
                if (ParseNumber(value, number) && number >= 0 && number < kZoomStepMax)
                    p.SetZoomIndex(number);
            }};
}

} // namespace

const std::vector<SettingKey>& SettingKey::All()
{
    static const std::vector<SettingKey> keys = {
        TextKey<&Param::SetName>("SetName"),
        TextKey<&Param::Description>("Description"),
        TextKey<&Param::ComPort>("ComPort"),
        BaudRateKey(),
        MaskKey<&Param::hardMask>("hardMask"),
        MaskKey<&Param::bitMask>("bitMask"),
        MaskKey<&Param::triggerMask>("triggerMask"),
        MaskKey<&Param::triggerPattern>("triggerPattern"),
        NoteKey<0>("bitNote1"),
        NoteKey<1>("bitNote2"),
        NoteKey<2>("bitNote3"),
        NoteKey<3>("bitNote4"),
        NoteKey<4>("bitNote5"),
        NoteKey<5>("bitNote6"),
        NoteKey<6>("bitNote7"),
        NoteKey<7>("bitNote8"),
        GridDivisionsKey(),
        ZoomStepKey(),
    };
    return keys;
}
