#ifndef TAVROLIN_TESTS_RENDERERFIXTURE_H
#define TAVROLIN_TESTS_RENDERERFIXTURE_H

#include "gui/GuiTestApp.h"

#include "core/capture/ScopeBuff.h"
#include "view/CanvasDrawing.h"

#include <gtest/gtest.h>

#include <vector>

// A renderer over a fresh capture model; `p` is the current setting it draws.
class RendererFixture : public testing::Test {
protected:
    void UseSamples(const std::vector<unsigned char>& samples)
    {
        p.SetData(samples.data(), static_cast<unsigned>(samples.size()));
    }

    AppFixture app;
    CanvasDrawing drawing;
    ScopeDrawParam& p = wxGetApp().scopeBuff->Current();
};

#endif
