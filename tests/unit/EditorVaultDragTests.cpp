// Dragging a take out of the editor into another program on the X display:
// the drop target receives a URI that names the take file exactly, also when
// its name holds a space and a "%".

#include "VaultEditorRig.h"
#include "XdndReceiver.h"

#include "support/MessageThread.h"

#include <gtest/gtest.h>

using namespace vlmn;
using namespace vlmn::test;

namespace
{
// What a drop target makes of a file URI (as GLib's g_filename_from_uri
// does): "file://" and the path with every %XX decoded.
juce::String pathOfFileUri (const juce::String& uri)
{
    if (! uri.startsWith ("file://"))
        return {};
    juce::MemoryOutputStream bytes;
    const auto text = uri.substring (7).toStdString();
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '%' && i + 2 < text.size())
        {
            bytes.writeByte ((char) std::stoi (text.substr (i + 1, 2), nullptr, 16));
            i += 2;
        }
        else
        {
            bytes.writeByte (text[i]);
        }
    }
    return bytes.toUTF8();
}
} // namespace

TEST (EditorVaultDrag, ADroppedTakeReachesAnotherProgramUnderItsOwnName)
{
    freshVault();
    const auto take = writeTake (getVaultFolder().getChildFile ("50%25 mix.wav"), 4800, 48000.0);

    // Away from the top left corner, where the host tests open their windows
    // (other test programs may run at the same time on this display).
    XdndReceiver receiver (80, 900, 400, 150);
    if (! receiver.isReady())
        GTEST_SKIP() << "needs an X display with the XTest extension";

    std::unique_ptr<VaultEditorRig> rig;
    juce::Rectangle<int> chip;
    onMessageThread ([&]
    {
        rig = std::make_unique<VaultEditorRig>();
        auto& e = rig->openVault();
        ASSERT_EQ (rig->p().getTakes().size(), 1u);
        ASSERT_EQ (e.selectedTakeRow(), 0);
        e.setTopLeftPosition (960, 220);
        e.addToDesktop (0);
        e.setAlwaysOnTop (true);
        e.setVisible (true);
        e.toFront (false);
        chip = e.dragChip.getScreenBounds();
    });
    letMessageThreadRun (300);

    const auto step = [&] (juce::Point<int> p)
    {
        receiver.movePointer (p.x, p.y);
        letMessageThreadRun (40);
        receiver.pump();
    };

    step (chip.getCentre());
    receiver.pressButton();
    letMessageThreadRun (40);
    for (int i = 1; i <= 20; ++i)
        step (chip.getCentre() + juce::Point<int> (i * 4, 0));
    const juce::Point<int> target (280, 975);
    for (int i = 1; i <= 20; ++i)
        step (chip.getCentre() + (target - chip.getCentre()) * i / 20);
    for (int i = 0; i < 5; ++i)
        step (target + juce::Point<int> (i, i));
    receiver.releaseButton();
    for (int i = 0; i < 50 && receiver.receivedUriList().empty(); ++i)
    {
        letMessageThreadRun (20);
        receiver.pump();
    }

    EXPECT_TRUE (receiver.wasEntered());
    EXPECT_TRUE (receiver.wasDropped());
    const auto uris = juce::StringArray::fromLines (juce::String (receiver.receivedUriList()));
    ASSERT_GE (uris.size(), 1) << receiver.receivedUriList();
    EXPECT_EQ (pathOfFileUri (uris[0].trim()), take.getFullPathName()) << uris[0];
    EXPECT_TRUE (uris[0].endsWith ("/50%2525%20mix.wav")) << uris[0];

    onMessageThread ([&]
    {
        rig->e().removeFromDesktop();
        rig.reset();
    });
}
