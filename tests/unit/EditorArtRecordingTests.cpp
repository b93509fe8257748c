// The editor over its pictures while a take is recorded and after: the
// VAULT button, which lies in the canvas's bottom strip below the art, stays
// drawn when the take ends.

#include "VaultEditorRig.h"

#include "support/MessageThread.h"

#include "look/StyleProperties.h"

#include <gtest/gtest.h>

using namespace vlmn;
using namespace vlmn::test;

namespace
{
// How many of the button's pixels are drawn at all.
int drawnPixels (juce::Component& c)
{
    const auto image = c.createComponentSnapshot (c.getLocalBounds(), false, 1.0f);
    int drawn = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            drawn += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    return drawn;
}
} // namespace

TEST (EditorArtRecording, TheVaultButtonStaysDrawnAfterATake)
{
    freshVault();
    onMessageThread ([&]
    {
        for (const bool withArt : { false, true })
        {
            VaultEditorRig rig (48000.0, 256, withArt);
            auto& e = rig.openVault();
            ASSERT_EQ (e.wantedCard.artFlag, withArt);
            ASSERT_TRUE (click (e, e.recordButton));
            rig.render (20);
            rig.tick();
            ASSERT_TRUE (e.vaultButton.getButtonText().startsWith ("REC ")) << withArt;
            ASSERT_TRUE (click (e, e.recordButton));
            rig.renderUntilClosed();
            rig.tick();

            EXPECT_EQ (e.vaultButton.getButtonText(), "HIDE VAULT") << withArt;
            EXPECT_FALSE (style::has (e.vaultButton, style::artRest)) << withArt;

            // With the drawer closed the button is at rest (not on, no
            // pointer over it), and its face still covers most of it.
            e.setVaultOpen (false, true);
            ASSERT_FALSE (e.vaultButton.getToggleState());
            EXPECT_FALSE (e.vaultButton.isOver());
            EXPECT_GT (drawnPixels (e.vaultButton), e.vaultButton.getWidth() * e.vaultButton.getHeight() / 2)
                << withArt;
        }
    });
}
