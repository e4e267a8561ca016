// When a Wayland window goes without a title bar, and where libdecor's plugins are.
#include "platform/window/wayland.h"

#include <gtest/gtest.h>

#include "tests/support/env_override.h"
#include "tests/support/tempdir.h"

namespace {

using window::CompositorOffers;

// A window goes undecorated when a compositor answered, does not draw title bars itself, and
// libdecor is either not allowed or has no plugin. With no compositor the answer is false, even
// without a plugin.
TEST(WaylandDecorations, OnlyAWindowNobodyDrawsATitleBarForGoesWithout) {
    const CompositorOffers serverDraws{true, true};
    const CompositorOffers serverDrawsNot{true, false};
    const CompositorOffers noCompositor{false, false};
    struct Case {
        const char* Why;
        CompositorOffers Offers;
        bool LibdecorAllowed;
        bool Plugin;
        bool Undecorated;
    } const cases[] = {
        {"the compositor draws them", serverDraws, true, false, false},
        {"the compositor draws them, libdecor off", serverDraws, false, false, false},
        {"libdecor's plugin draws them", serverDrawsNot, true, true, false},
        {"libdecor has no plugin", serverDrawsNot, true, false, true},
        {"libdecor is switched off", serverDrawsNot, false, true, true},
        {"no compositor answered: nothing to tell", noCompositor, true, false, false},
    };
    // The row with libdecor off but a plugin present shows that a plugin is no help unless
    // libdecor may be used.
    for (const Case& c : cases)
        EXPECT_EQ(window::WindowsGoUndecorated(c.Offers, c.LibdecorAllowed, c.Plugin),
                  c.Undecorated)
            << c.Why;
}

// The steps build on one folder: empty, then with an unrelated file, then with a .so beside it.
// The .so has no content, so the check cannot depend on loading it.
TEST(WaylandDecorations, APluginFolderHoldsASharedObject) {
    TempDir folder;
    EXPECT_FALSE(window::HoldsLibdecorPlugin(folder.Path)) << "empty";
    folder.Write("README", "not a plugin");
    EXPECT_FALSE(window::HoldsLibdecorPlugin(folder.Path));
    folder.Write("libdecor-cairo.so", "");
    EXPECT_TRUE(window::HoldsLibdecorPlugin(folder.Path));
    EXPECT_FALSE(window::HoldsLibdecorPlugin(folder.File("missing"))) << "no such folder";
}

// The variable's value must come back unchanged as the folder.
TEST(WaylandDecorations, LibdecorsOwnVariableNamesThePluginFolder) {
    EnvOverride folder("LIBDECOR_PLUGIN_DIR", "/opt/plugins");
    EXPECT_EQ(window::LibdecorPluginFolder(), "/opt/plugins");
}

// A display name with no socket behind it must give an unreached result, the same state as
// `noCompositor` above.
TEST(WaylandDecorations, WithoutACompositorNothingAnswers) {
    EnvOverride socket("WAYLAND_DISPLAY", "veltra-test-no-such-compositor");
    EXPECT_FALSE(window::QueryCompositor().Reached);
}

}  // namespace
