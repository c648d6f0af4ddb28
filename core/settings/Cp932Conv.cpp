#include "core/settings/Cp932Conv.h"

#include <wx/crt.h>

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// Byte sequences without a character keep their bytes in Unicode's last
// private-use plane, which neither the code page nor a user's typing reaches.
constexpr wchar_t kRawPairBase = 0x100000; // + (lead << 8 | trail)
constexpr wchar_t kRawByteBase = 0x10FF00; // + byte

// A code is a single byte (below 0x100) or lead << 8 | trail.
using DecodeTable = std::vector<wchar_t>; // by code; 0 = no character
using EncodeTable = std::unordered_map<wchar_t, std::uint16_t>;

wchar_t AsCharacter(wchar_t decoded)
{
    // ASCII never comes from a non-ASCII code, and the private plane is ours.
    return decoded >= 0x80 && decoded < kRawPairBase ? decoded : 0;
}

wchar_t DecodeBySystem(const wxMBConv& system, unsigned code)
{
    char bytes[2];
    size_t length = 0;
    if (code > 0xFF)
        bytes[length++] = static_cast<char>(code >> 8);
    bytes[length++] = static_cast<char>(code & 0xFF);
    wchar_t out[4];
    return system.ToWChar(out, 4, bytes, length) == 1 ? AsCharacter(out[0]) : 0;
}

// The character set itself comes from the system's converter, asked one code
// at a time, since it refuses a whole text that holds one undefined code.
DecodeTable BuildDecodeTable()
{
    DecodeTable table(0x10000, 0);
    const wxCSConv system(wxFONTENCODING_CP932);
    if (!system.IsOk())
        return table;
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
        if (!Cp932Conv::IsLeadByte(byte)) {
            table[byte] = DecodeBySystem(system, byte);
            continue;
        }
        for (unsigned trail = 0x40; trail <= 0xFF; ++trail) {
            if (Cp932Conv::IsTrailByte(trail))
                table[byte << 8 | trail] = DecodeBySystem(system, byte << 8 | trail);
        }
    }
    return table;
}

const DecodeTable& Decoding()
{
    static const DecodeTable table = BuildDecodeTable();
    return table;
}

// Linux input methods and fonts give these characters in their JIS form,
// where the code page holds the same character under another code point.
constexpr struct {
    wchar_t jisForm;
    wchar_t codePageForm;
} kSameCharacters[] = {
    {0x301C, 0xFF5E}, // wave dash
    {0x2212, 0xFF0D}, // minus sign
    {0x2016, 0x2225}, // double vertical line
    {0x2014, 0x2015}, // em dash
    {0x00A2, 0xFFE0}, // cent sign
    {0x00A3, 0xFFE1}, // pound sign
    {0x00AC, 0xFFE2}, // not sign
    {0x00B5, 0x03BC}, // micro sign, written as the Greek mu
};

// They are written with the code page's bytes for that character (and read
// back in the code page's form); a character the code page has itself keeps
// its own bytes.
void AddOtherFormsOfTheSameCharacters(EncodeTable& table)
{
    for (const auto& same : kSameCharacters) {
        const auto found = table.find(same.codePageForm);
        if (found != table.end())
            table.emplace(same.jisForm, found->second);
    }
}

// Where several codes give one character (the NEC and IBM duplicates), the
// system converter's choice is written, as Windows itself would.
EncodeTable BuildEncodeTable()
{
    const DecodeTable& decoding = Decoding();
    EncodeTable table;
    for (unsigned code = 0x80; code < decoding.size(); ++code) {
        if (decoding[code])
            table.emplace(decoding[code], static_cast<std::uint16_t>(code));
    }
    const wxCSConv system(wxFONTENCODING_CP932);
    for (auto& [character, code] : table) {
        char bytes[4];
        const size_t length = system.FromWChar(bytes, sizeof bytes, &character, 1);
        if (length != 1 && length != 2)
            continue;
        unsigned preferred = static_cast<unsigned char>(bytes[0]);
        if (length == 2)
            preferred = preferred << 8 | static_cast<unsigned char>(bytes[1]);
        if (decoding[preferred] == character)
            code = static_cast<std::uint16_t>(preferred);
    }
    AddOtherFormsOfTheSameCharacters(table);
    return table;
}

const EncodeTable& Encoding()
{
    static const EncodeTable table = BuildEncodeTable();
    return table;
}

// Decodes the character at `bytes`; returns the number of bytes it takes.
size_t DecodeOne(const unsigned char* bytes, size_t available, wchar_t& character)
{
    const unsigned first = bytes[0];
    if (first < 0x80) {
        character = static_cast<wchar_t>(first);
        return 1;
    }
    if (Cp932Conv::IsLeadByte(first) && available >= 2 && Cp932Conv::IsTrailByte(bytes[1])) {
        const unsigned code = first << 8 | bytes[1];
        const wchar_t decoded = Decoding()[code];
        character = decoded ? decoded : kRawPairBase + code;
        return 2;
    }
    const wchar_t decoded = Cp932Conv::IsLeadByte(first) ? 0 : Decoding()[first];
    character = decoded ? decoded : kRawByteBase + first;
    return 1;
}

unsigned RawCode(wchar_t character)
{
    if (character >= kRawByteBase + 0x80 && character <= kRawByteBase + 0xFF)
        return character - kRawByteBase;
    if (character >= kRawPairBase && character < kRawByteBase) {
        const unsigned code = character - kRawPairBase;
        if (Cp932Conv::IsLeadByte(code >> 8) && Cp932Conv::IsTrailByte(code & 0xFF))
            return code;
    }
    return 0;
}

// Encodes one character; returns the number of bytes written to `bytes`.
size_t EncodeOne(wchar_t character, unsigned char bytes[2])
{
    unsigned code = '?';
    if (character >= 0 && character < 0x80) {
        code = static_cast<unsigned>(character);
    } else if (const auto found = Encoding().find(character); found != Encoding().end()) {
        code = found->second;
    } else if (const unsigned raw = RawCode(character)) {
        code = raw;
    }
    if (code <= 0xFF) {
        bytes[0] = static_cast<unsigned char>(code);
        return 1;
    }
    bytes[0] = static_cast<unsigned char>(code >> 8);
    bytes[1] = static_cast<unsigned char>(code & 0xFF);
    return 2;
}

} // namespace

bool Cp932Conv::IsLeadByte(unsigned char byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool Cp932Conv::IsTrailByte(unsigned char byte)
{
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

size_t Cp932Conv::ToWChar(wchar_t* dst, size_t dstLen, const char* src, size_t srcLen) const
{
    if (srcLen == wxNO_LEN)
        srcLen = std::strlen(src) + 1; // the terminator is converted too
    const auto* bytes = reinterpret_cast<const unsigned char*>(src);
    size_t written = 0;
    for (size_t at = 0; at < srcLen; ++written) {
        wchar_t character;
        at += DecodeOne(bytes + at, srcLen - at, character);
        if (dst) {
            if (written == dstLen)
                return wxCONV_FAILED;
            dst[written] = character;
        }
    }
    return written;
}

size_t Cp932Conv::FromWChar(char* dst, size_t dstLen, const wchar_t* src, size_t srcLen) const
{
    if (srcLen == wxNO_LEN)
        srcLen = wxWcslen(src) + 1; // the terminator is converted too
    size_t written = 0;
    for (size_t at = 0; at < srcLen; ++at) {
        unsigned char bytes[2];
        const size_t length = EncodeOne(src[at], bytes);
        if (dst) {
            if (dstLen - written < length)
                return wxCONV_FAILED;
            std::memcpy(dst + written, bytes, length);
        }
        written += length;
    }
    return written;
}

wxMBConv* Cp932Conv::Clone() const
{
    return new Cp932Conv;
}
