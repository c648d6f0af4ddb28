/*
 * Checks the sample-period and zoom-step tables against their lookups, then the defaults of a new
 * ScopeBuff and how ScopeDrawParam derives zoom settings, clamps a view start and replaces its
 * samples. The period tests fix which table row and class each period maps to, and the zoom tests
 * rely on those same classes to pick rows of ZoomStepTable.
 */
#include "core/capture/CaptureTables.h"
#include "core/capture/ScopeBuff.h"

#include <gtest/gtest.h>

#include <vector>

TEST(CaptureTables, PeriodLookups)
{
    struct Case { int period; int index; int periodClass; };
    // Periods not in the table fall back to row 0: 300 and 0 both give index 0 and class 0, the
    // same as 150.
    const Case cases[] = {
        {150, 0, 0}, {188, 1, 0}, {200, 2, 1}, {250, 3, 3}, {500, 4, 2}, {2000, 6, 1},
        {5000, 7, 2}, {1000000, 14, 0}, {300, 0, 0}, {0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindSamplePeriodIndex(c.period), c.index) << c.period;
        EXPECT_EQ(GetSamplePeriodClass(c.period), c.periodClass) << c.period;
    }
    // GetSamplePeriod maps an index outside 0 to 14, such as 15 or -1, to the period of row 0, 150
    // ns.
    EXPECT_EQ(GetSamplePeriod(14), 1000000);
    EXPECT_EQ(GetSamplePeriod(3), 250);
    EXPECT_EQ(GetSamplePeriod(15), 150);
    EXPECT_EQ(GetSamplePeriod(-1), 150);
}

TEST(CaptureTables, TimePerDivisionFollowsOneTwoFiveFrom200ns)
{
    const int sequence[] = {1, 2, 5};
    // Starts at row 2, the 200 ns row, so the 150 and 188 ns rows are not held to the 1-2-5 rule.
    for (int i = 2; i < kSamplePeriodCount; ++i) {
        const ZoomStepRow& row = ZoomStepTable[SamplePeriodTable[i].periodClass];
        long long previous = 0;
        // Only the first usableSteps entries of a row are checked; any entries past them may break
        // the sequence.
        for (int step = 0; step < row.usableSteps; ++step) {
            const long long perDiv = static_cast<long long>(SamplePeriodTable[i].periodNs) * row.samplesPerDiv[step];
            long long mantissa = perDiv;
            // Strips trailing zeros: 200 ns times 500 samples is 100000, which leaves 1 and
            // passes, while a product of 25000 would leave 25 and fail.
            while (mantissa % 10 == 0)
                mantissa /= 10;
            EXPECT_TRUE(mantissa == sequence[0] || mantissa == sequence[1] || mantissa == sequence[2])
                << SamplePeriodTable[i].periodNs << " ns, step " << step;
            // Each usable step must show more time per division than the step before it, so
            // zooming out always widens the view.
            EXPECT_GT(perDiv, previous);
            previous = perDiv;
        }
    }
    // Class 1 has one usable step fewer than the 10 that classes 0, 2 and 3 report in the zoom
    // test below.
    EXPECT_EQ(ZoomStepTable[1].usableSteps, 9);
}

TEST(ScopeBuff, NewModelHoldsDefaultsAndTestRamps)
{
    ScopeBuff model;
    EXPECT_EQ(model.current, 0);
    for (const ScopeDrawParam& p : model.params) {
        ASSERT_EQ(p.GetDataLength(), 3840);
        // The test ramp holds i mod 256 at sample i: 300 mod 256 is 44, and the last sample is
        // 3839 mod 256.
        EXPECT_EQ(p.GetData()[300], 44);
        EXPECT_EQ(p.GetData()[3839], 3839 % 256);
        EXPECT_EQ(p.samplesPerDiv, 50);
        EXPECT_EQ(p.axisXindex, 3);
        EXPECT_EQ(p.periodClass, 0);
        EXPECT_EQ(p.gridDevide, 8);
        EXPECT_EQ(p.firstSample, 0);
        EXPECT_EQ(p.samplePeriodNs, 150);
        EXPECT_EQ(p.BaudRate, 230400);
        EXPECT_EQ(p.hardMask, 0xFF);
        EXPECT_EQ(p.bitMask, 0xFF);
        EXPECT_EQ(p.triggerMask, 0);
        EXPECT_EQ(p.triggerPattern, 0);
        EXPECT_TRUE(p.SetName.empty());
        EXPECT_EQ(p.plotRect, wxRect(0, 0, 0, 0));
    }
    // With current at 0, Current() must hand back the first element of params itself, not a copy.
    EXPECT_EQ(&model.Current(), &model.params[0]);
}

// SetZoomIndex takes the class from samplePeriodNs as it stands at the call, then reads
// samplesPerDiv and the step count from that class's row: 5000 ns gives class 2 and 400 samples at
// index 6, while 200 ns gives class 1, 500 samples and 9 steps.
TEST(ScopeDrawParam, ZoomIndexUsesThePeriodAtTheCall)
{
    struct Case { int period; int index; int periodClass; int samplesPerDiv; int steps; };
    const Case cases[] = {
        {5000, 6, 2, 400, 10}, {200, 6, 1, 500, 9}, {150, 6, 0, 500, 10}, {250, 0, 3, 4, 10}, {150, 9, 0, 5000, 10},
    };
    for (const Case& c : cases) {
        ScopeDrawParam p;
        p.samplePeriodNs = c.period;
        p.SetZoomIndex(c.index);
        EXPECT_EQ(p.axisXindex, c.index);
        EXPECT_EQ(p.periodClass, c.periodClass) << c.period;
        EXPECT_EQ(p.samplesPerDiv, c.samplesPerDiv) << c.period;
        EXPECT_EQ(p.GetZoomStepCount(), c.steps) << c.period;
    }

    // The step count follows the class of the last SetZoomIndex, not the current period.
    ScopeDrawParam p;
    // The period changes to a class-1 value without a SetZoomIndex, so the count still comes from
    // the default class 0 row and stays 10, not 9.
    p.samplePeriodNs = 200;
    EXPECT_EQ(p.GetZoomStepCount(), 10);
}

// The largest start kept is length minus span minus one: with 3840 samples and a span of 400, both
// 3439 and 3440 give 3439. Negative starts give 0, and so does any span of at least the whole
// length.
TEST(ScopeDrawParam, ClampStart)
{
    ScopeDrawParam p; // 3840 samples
    struct Case { int start; int span; int expected; };
    const Case cases[] = {
        {0, 400, 0}, {3439, 400, 3439}, {3440, 400, 3439}, {100000, 400, 3439}, {-5, 400, 0},
        {10, 3840, 0}, {10, 5000, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(p.ClampStart(c.start, c.span), c.expected) << c.start << " / " << c.span;

    // With no samples every start clamps to 0, whatever the start or span.
    p.SetData(nullptr, 0);
    EXPECT_EQ(p.ClampStart(50, 400), 0);
    EXPECT_EQ(p.ClampStart(-50, 0), 0);
}

// SetData changes the sample bytes and their count but no other field, so firstSample keeps 77; a
// 32768-byte capture is larger than the 3840-sample ramp it replaces.
TEST(ScopeDrawParam, SetDataReplacesSamplesOnly)
{
    ScopeDrawParam p;
    p.firstSample = 77;
    std::vector<unsigned char> capture(32768);
    for (size_t i = 0; i < capture.size(); ++i)
        capture[i] = static_cast<unsigned char>(i * 7 + 3);
    p.SetData(capture.data(), static_cast<unsigned>(capture.size()));
    ASSERT_EQ(p.GetDataLength(), 32768);
    EXPECT_TRUE(std::equal(capture.begin(), capture.end(), p.GetData()));
    EXPECT_EQ(p.firstSample, 77);

    // A zero length empties the samples even when the pointer is not null.
    p.SetData(capture.data(), 0);
    EXPECT_EQ(p.GetDataLength(), 0);
}
