#include "core/settings/SettingsFile.h"

#include "core/capture/ScopeBuff.h"
#include "core/settings/DiskFile.h"
#include "core/settings/LogNamingFile.h"
#include "core/settings/SettingKey.h"
#include "core/settings/SettingsConfig.h"

#include <wx/log.h>

#include <memory>

namespace {

const char kFileName[] = "Tavrolin.ini";
// Far above any real settings file (a few KiB); the toolkit's parser would
// take seconds on megabytes.
constexpr std::size_t kMaxFileBytes = 256 * 1024;

// Every key is addressed by "Setting%d/" and the key's name.
wxString GroupPath(int setting)
{
    return wxString::Format("Setting%d/", setting);
}

} // namespace

void ReadSettings(const SettingsConfig& config, ScopeBuff& model)
{
    for (int setting = 0; setting < ScopeBuff::kSettings; ++setting) {
        const wxString group = GroupPath(setting);
        for (const SettingKey& key : SettingKey::All()) {
            wxString value;
            if (config.Read(group + key.name, value))
                key.load(model.params[setting], value);
        }
    }
}

void WriteSettings(const ScopeBuff& model, SettingsConfig& config)
{
    for (int setting = 0; setting < ScopeBuff::kSettings; ++setting) {
        const wxString group = GroupPath(setting);
        for (const SettingKey& key : SettingKey::All())
            config.Write(group + key.name, key.save(model.params[setting]));
    }
}

void LoadSettings(ScopeBuff& model)
{
    std::string bytes;
    if (DiskFile::Read(kFileName, kMaxFileBytes, bytes) != DiskFile::ReadResult::Read)
        return;
    LogNamingFile naming(kFileName);
    ReadSettings(SettingsConfig(bytes), model);
}

void SaveSettings(const ScopeBuff& model)
{
    const auto merge = [&model](DiskFile::ReadResult old, const std::string& bytes) {
        std::unique_ptr<SettingsConfig> config;
        {
            // The load has reported what the file holds that cannot be
            // parsed, and the save keeps it: unparsed lines in their place, an
            // unreadable file as the .bak copy. The user is told once.
            wxLogNull toldAtLoad;
            config = std::make_unique<SettingsConfig>(bytes);
        }
        WriteSettings(model, *config);
        const bool keepCopy = old == DiskFile::ReadResult::Unreadable
            || (old == DiskFile::ReadResult::Read && !config->KeepsEveryByte());
        return DiskFile::Content{config->FileBytes(), keepCopy};
    };
    // The reasons come first; this says what they cost.
    if (!DiskFile::Update(kFileName, kMaxFileBytes, merge))
        wxLogError("This session's settings were not saved in '%s'.", kFileName);
}
