#include "core/capture/ScopeBuff.h"
#include "core/settings/SettingText.h"
#include "core/settings/SettingsConfig.h"
#include "core/settings/SettingsFile.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// What notes come back as from the settings file's bytes.
std::vector<wxString> ThroughTheFile(const std::vector<wxString>& notes)
{
    ScopeBuff saved;
    for (size_t i = 0; i < notes.size(); ++i)
        saved.params[i / ScopeDrawParam::kChannels].bitNote[i % ScopeDrawParam::kChannels] = notes[i];
    SettingsConfig written("");
    WriteSettings(saved, written);
    ScopeBuff loaded;
    ReadSettings(SettingsConfig(written.FileBytes()), loaded);
    std::vector<wxString> read;
    for (size_t i = 0; i < notes.size(); ++i)
        read.push_back(loaded.params[i / ScopeDrawParam::kChannels].bitNote[i % ScopeDrawParam::kChannels]);
    return read;
}

} // namespace

TEST(SettingText, ShowsWhatTheFileCannotHoldAsQuestionMarks)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* asSaved;
    };
    const Case cases[] = {
        {L"plain ASCII ~\\", L"plain ASCII ~\\"},
        {L"\u8868\u793A \u30BD\u80FD", L"\u8868\u793A \u30BD\u80FD"}, // 表示 ソ能: second byte 0x5C
        {L"\uFF71\uFF9D", L"\uFF71\uFF9D"},                            // half-width katakana
        {L"\uFF5E\uFF0D\u2225", L"\uFF5E\uFF0D\u2225"},                // the code page's own forms
        {L"caf\u00e9", L"caf?"},
        {L"10\u20ac", L"10?"},
        {L"a\U0001F600b", L"a?b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SettingText::AsSaved(c.text), wxString(c.asSaved)) << wxString(c.text).utf8_string();
}

// What a field shows is what the next run reads, and showing it again changes
// nothing: the forms that input methods give included.
TEST(SettingText, IsWhatTheNextLoadReads)
{
    const std::vector<wxString> texts = {
        L"ch1\u301Cch8", L"\u22125V", L"\u2016", L"\u2014", L"\u00A2\u00A3\u00AC", L"10\u00B5s",
        L"caf\u00e9 \u20ac \U0001F600", L"\u8868\u793A \\ \"quoted\"", L" leading blank", L"trailing blank ", L"tab\tinside",
    };
    const std::vector<wxString> read = ThroughTheFile(texts);
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i].utf8_string());
        const wxString shown = SettingText::AsSaved(texts[i]);
        EXPECT_EQ(read[i], shown);
        EXPECT_EQ(SettingText::AsSaved(shown), shown);
    }
}
