/*
 * Wraps wxFileConfig so that the file's bytes are put into the narrow INI form before parsing and
 * taken back out of it after saving, with the toolkit's asserts silenced around every call into
 * the object. The constructor checks once whether decoding and encoding again reproduce the file,
 * and KeepsEveryByte reports that result.
 */
#include "core/settings/SettingsConfig.h"

#include "core/settings/NarrowIniBytes.h"
#include "core/settings/ToolkitAssertsOff.h"

#include <wx/fileconf.h>
#include <wx/mstream.h>

namespace {

std::string Encode(const wxMBConv& conv, const wxString& text)
{
    const wxScopedCharBuffer bytes = text.mb_str(conv);
    return std::string(bytes.data(), bytes.length());
}

// Whether decoding and encoding again gives the file's bytes back.
bool RoundTrips(const wxMBConv& conv, const std::string& fileBytes, const std::string& configBytes)
{
    const wxString text(configBytes.data(), conv, configBytes.size());
    // The file's bytes are compared after WithCrLf, so line ends that differ only in form do not
    // count as lost bytes.
    return NarrowIniBytes::ToFile(Encode(conv, text)) == NarrowIniBytes::WithCrLf(fileBytes);
}

} // namespace

SettingsConfig::SettingsConfig(const std::string& fileBytes)
{
    const std::string configBytes = NarrowIniBytes::FromFile(fileBytes);
    keepsEveryByte_ = RoundTrips(conv_, fileBytes, configBytes);
    wxMemoryInputStream stream(configBytes.data(), configBytes.size());
    ToolkitAssertsOff quiet;
    config_ = std::make_unique<wxFileConfig>(stream, conv_);
}

SettingsConfig::~SettingsConfig()
{
    ToolkitAssertsOff quiet;
    // The reset happens inside the quiet scope so that asserts raised while the object is torn
    // down are silenced too; the member's own destruction would come after quiet has already
    // ended.
    config_.reset();
}

bool SettingsConfig::Read(const wxString& path, wxString& value) const
{
    ToolkitAssertsOff quiet;
    return config_->Read(path, &value);
}

void SettingsConfig::Write(const wxString& path, const wxString& value)
{
    ToolkitAssertsOff quiet;
    config_->Write(path, value);
}

std::string SettingsConfig::FileBytes() const
{
    wxMemoryOutputStream stream;
    {
        ToolkitAssertsOff quiet;
        config_->Save(stream, conv_);
    }
    const wxStreamBuffer& buffer = *stream.GetOutputStreamBuffer();
    const std::string configBytes(static_cast<const char*>(buffer.GetBufferStart()), stream.GetLength());
    return NarrowIniBytes::ToFile(configBytes);
}
