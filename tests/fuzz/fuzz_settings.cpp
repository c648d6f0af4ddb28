// Arbitrary bytes as "Tavrolin.ini": loading must keep every value the view
// divides by or looks up in range, and what a save writes must read back to
// the same settings.
#include "core/capture/ScopeBuff.h"
#include "core/settings/SettingsConfig.h"
#include "core/settings/SettingsFile.h"
#include "support/ScopedWorkDir.h"

#include <wx/confbase.h>
#include <wx/init.h>
#include <wx/log.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void AbortOnAssert(const wxString& file, int line, const wxString&, const wxString& cond, const wxString& msg)
{
    std::fprintf(stderr, "wx assert at %s:%d: %s %s\n", static_cast<const char*>(file.utf8_str()), line,
                 static_cast<const char*>(cond.utf8_str()), static_cast<const char*>(msg.utf8_str()));
    std::abort();
}

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "violated: %s\n", what);
        std::abort();
    }
}

// Once per process: the toolkit, a private working directory, and an empty
// environment so that the expansion of variables in values is the same on
// every machine. The fuzzer's own paths may be relative, so each input is run
// inside the private directory and the old one is restored afterwards.
class Session {
public:
    Session() : home_(std::filesystem::current_path())
    {
        clearenv();
        wxLog::EnableLogging(false);
        wxSetAssertHandler(AbortOnAssert);
        std::filesystem::current_path(home_);
    }
    void Enter() const { std::filesystem::current_path(workDir_.Path()); }
    void Leave() const { std::filesystem::current_path(home_); }

private:
    std::filesystem::path home_;
    wxInitializer toolkit_;
    ScopedWorkDir workDir_;
};

// Never destroyed: destroying a model saves the settings file.
ScopeBuff& FreshModel(int which)
{
    static ScopeBuff* const models[2] = {new ScopeBuff, new ScopeBuff};
    ScopeBuff& model = *models[which];
    model.current = 0;
    for (ScopeDrawParam& setting : model.params)
        setting = ScopeDrawParam();
    return model;
}

void RequireInRange(const ScopeBuff& model)
{
    for (const ScopeDrawParam& p : model.params) {
        Require(p.gridDevide >= 1, "gridDevide >= 1");
        Require(p.axisXindex >= 0 && p.axisXindex <= 9, "axisXindex in 0..9");
        Require(p.samplesPerDiv > 0, "samplesPerDiv > 0");
        Require(static_cast<long long>(p.samplesPerDiv) * p.gridDevide <= INT_MAX, "view span fits an int");
    }
}

// A text comes back unchanged unless the toolkit's variable expansion still
// finds something to do in it (a backslash before '$' or '%'), or it holds
// bytes that were not Shift-JIS, which may pair up with an escape next to them.
bool ComesBackUnchanged(const wxString& text)
{
    for (wxUniChar c : text) {
        if (c.GetValue() >= 0x100000)
            return false;
    }
    return wxExpandEnvVars(text) == text;
}

void RequireSameText(const wxString& before, const wxString& after, const char* what)
{
    if (ComesBackUnchanged(before))
        Require(before == after, what);
}

void RequireSameSettings(const ScopeBuff& before, const ScopeBuff& after)
{
    for (int i = 0; i < ScopeBuff::kSettings; ++i) {
        const ScopeDrawParam& a = before.params[i];
        const ScopeDrawParam& b = after.params[i];
        Require(a.BaudRate == b.BaudRate && a.hardMask == b.hardMask && a.bitMask == b.bitMask
                    && a.triggerMask == b.triggerMask && a.triggerPattern == b.triggerPattern
                    && a.gridDevide == b.gridDevide && a.axisXindex == b.axisXindex
                    && a.samplesPerDiv == b.samplesPerDiv,
                "numbers read back");
        RequireSameText(a.SetName, b.SetName, "SetName reads back");
        RequireSameText(a.Description, b.Description, "Description reads back");
        RequireSameText(a.ComPort, b.ComPort, "ComPort reads back");
        for (int n = 0; n < ScopeDrawParam::kChannels; ++n)
            RequireSameText(a.bitNote[n], b.bitNote[n], "bitNote reads back");
    }
}

void RequireSaveReadsBack(const std::string& fileBytes, const ScopeBuff& loaded)
{
    SettingsConfig config(fileBytes);
    WriteSettings(loaded, config);
    const std::string saved = config.FileBytes();
    const SettingsConfig again(saved);
    Require(again.KeepsEveryByte() && again.FileBytes() == saved, "a saved file keeps every byte");
    ScopeBuff& reloaded = FreshModel(1);
    ReadSettings(again, reloaded);
    RequireSameSettings(loaded, reloaded);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Session session;
    session.Enter();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    WriteFileBytes("Tavrolin.ini", bytes);
    ScopeBuff& loaded = FreshModel(0);
    LoadSettings(loaded);
    RequireInRange(loaded);
    RequireSaveReadsBack(bytes, loaded);
    session.Leave();
    return 0;
}
