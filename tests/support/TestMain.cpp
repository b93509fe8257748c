// Entry point of every test program: each process gets a fresh, empty HOME so
// that the vault, the logs, exports and case files land in a throw-away folder.

#include "TemporaryHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    const vlmn::test::TemporaryHome home ("vellumine-test");
    if (! home.isReady())
        return 2;

    juce::ScopedJuceInitialiser_GUI framework;
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
