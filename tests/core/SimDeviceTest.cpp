#include "sim/SimDevice.h"
#include "support/PortUnderTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

const SimDevice::Bytes kCheck{0x20, 0x00, 0x01, 0x01};

} // namespace

// Two devices started on one COM number, the first stopped: the number still
// leads to the second, which serves; only the last one's going removes it.
TEST(SimDeviceLink, DeviceThatGoesLeavesTheLinkOfTheDeviceThatTookItsNumberOver)
{
    PortUnderTest rig;
    const std::filesystem::path link = rig.LinkFolder() + "/COM3";
    auto first = std::make_unique<SimDevice>();
    ASSERT_TRUE(first->LinkAs(rig.LinkFolder(), 3));
    SimDevice second;
    ASSERT_TRUE(second.LinkAs(rig.LinkFolder(), 3));
    first.reset();

    ASSERT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link), second.DevicePath());
    ASSERT_TRUE(rig.port.Open("COM3:", 230400));
    ASSERT_TRUE(rig.port.Write(kCheck.data(), static_cast<int>(kCheck.size())));
    EXPECT_TRUE(second.WaitForCommands(1, 2000));
    rig.port.Close();
}

TEST(SimDeviceLink, DeviceThatGoesRemovesItsOwnLink)
{
    PortUnderTest rig;
    const std::filesystem::path link = rig.LinkFolder() + "/COM3";
    {
        SimDevice device;
        ASSERT_TRUE(device.LinkAs(rig.LinkFolder(), 3));
        EXPECT_TRUE(std::filesystem::is_symlink(link));
    }
    EXPECT_FALSE(std::filesystem::is_symlink(link));
}
