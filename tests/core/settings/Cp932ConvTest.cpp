#include "core/settings/Cp932Conv.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <string>

namespace {

std::string Encode(const wxString& text)
{
    const wxScopedCharBuffer bytes = text.mb_str(Cp932Conv());
    return std::string(bytes.data(), bytes.length());
}

wxString Decode(const std::string& bytes)
{
    return wxString(bytes.data(), Cp932Conv(), bytes.size());
}

} // namespace

TEST(Cp932Conv, DecodesTheCodePage)
{
    struct Case { std::string bytes; wchar_t character; };
    const Case cases[] = {
        {"\x95\x5C", 0x8868}, // 表
        {"\x83\x5C", 0x30BD}, // ソ
        {"\x94\x5C", 0x80FD}, // 能
        {"\x97\x5C", 0x4E88}, // 予
        {"\x8F\x5C", 0x5341}, // 十
        {"\x81\x5F", 0xFF3C}, // full-width backslash
        {"\xB1", 0xFF71},     // half-width ア
        {"\\", L'\\'},
        {"~", L'~'},
        {"\xF0\x40", 0xE000}, // user-defined area
    };
    for (const Case& c : cases) {
        const wxString text = Decode(c.bytes);
        ASSERT_EQ(text.length(), 1u) << c.bytes;
        EXPECT_EQ(static_cast<wchar_t>(text[0].GetValue()), c.character) << c.bytes;
        EXPECT_EQ(Encode(text), c.bytes);
    }
}

// Every byte and every lead byte with every following byte comes back as it
// was, or, for the duplicate codes of the NEC and IBM extensions, as the
// preferred code of the same character.
TEST(Cp932Conv, EveryCodeComesBack)
{
    for (unsigned first = 0; first <= 0xFF; ++first) {
        for (unsigned second = 0; second <= 0xFF; ++second) {
            const std::string bytes{static_cast<char>(first), static_cast<char>(second)};
            const wxString text = Decode(bytes);
            const std::string again = Encode(text);
            if (again != bytes) {
                EXPECT_EQ(Decode(again), text) << std::hex << first << " " << second;
            }
        }
    }
}

TEST(Cp932Conv, KeepsUndecodableBytesAndTheTextAroundThem)
{
    const std::string bytes = std::string("abc\x85\x40") + "def\x81" + "\r\n\xA0\xFD\xFE\xFF" + "end\x9F";
    const wxString text = Decode(bytes);
    EXPECT_TRUE(text.StartsWith("abc"));
    EXPECT_NE(text.Find("def"), wxNOT_FOUND);
    EXPECT_NE(text.Find("\r\n"), wxNOT_FOUND);
    EXPECT_NE(text.Find("end"), wxNOT_FOUND);
    EXPECT_EQ(Encode(text), bytes);
}

TEST(Cp932Conv, WritesQuestionMarksForWhatTheCodePageLacks)
{
    EXPECT_EQ(Encode(wxString(L"a\u00e9b\U0001F600c\u00a5")), "a?b?c?");
}
