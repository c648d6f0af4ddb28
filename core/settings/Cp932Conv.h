#ifndef TAVROLIN_CORE_SETTINGS_CP932CONV_H
#define TAVROLIN_CORE_SETTINGS_CP932CONV_H

#include <wx/strconv.h>

// Shift-JIS (Windows code page 932) conversion that never fails as a whole.
// The toolkit's own converter rejects an entire text for one bad byte; this
// one decodes character by character and turns every byte sequence it cannot
// decode into a private code point that encodes back to the very same bytes,
// so foreign or damaged content survives a read and a write unchanged.
// Characters that the code page holds under another code point (the JIS
// forms of the wave dash, minus sign and a few more, and the micro sign) are
// written with the code page's bytes for them; characters the code page lacks
// are written as '?'.
class Cp932Conv : public wxMBConv {
public:
    // The two-byte characters begin with a lead byte; the second byte may be
    // any trail byte, 0x5C (the backslash code) included.
    static bool IsLeadByte(unsigned char byte);
    static bool IsTrailByte(unsigned char byte);

    size_t ToWChar(wchar_t* dst, size_t dstLen, const char* src, size_t srcLen = wxNO_LEN) const override;
    size_t FromWChar(char* dst, size_t dstLen, const wchar_t* src, size_t srcLen = wxNO_LEN) const override;
    wxMBConv* Clone() const override;
};

#endif
