#include "LookTestSupport.h"

#include "look/VaultDragChip.h"

using namespace vlmn;
using vlmn::test::mouseEvent;

namespace
{
    struct Chip
    {
        VaultDragChip chip;
        juce::Array<juce::File> dragged;
        int asked = 0;

        explicit Chip (juce::File file)
        {
            chip.setSize (120, 26);
            chip.fileToDragFunction = [this, file] { ++asked; return file; };
            chip.performExternalDrag = [this] (const juce::File& f) { dragged.add (f); };
        }

        void pressAndDrag (int drags)
        {
            const juce::Point<float> at (30.0f, 10.0f);
            chip.mouseDown (mouseEvent (chip, at, at));
            for (int i = 0; i < drags; ++i)
                chip.mouseDrag (mouseEvent (chip, at.translated (5.0f * (float) (i + 1), 0.0f), at,
                                            juce::ModifierKeys::leftButtonModifier, 1, true));
        }
    };
}

TEST (VaultDragChip, OneExternalDragPerPressOfAnExistingFile)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto file = home.getChildFile ("Vellumine_001_OUT.wav");
    ASSERT_TRUE (file.replaceWithText ("RIFF"));
    const auto folder = home.getChildFile ("a folder");
    ASSERT_TRUE (folder.createDirectory());

    struct Case { const char* what; juce::File file; int drags; };
    const Case cases[] = {
        { "existing file", file, 1 },
        { "missing file", home.getChildFile ("gone.wav"), 0 },
        { "a folder", folder, 0 },
        { "no file", juce::File(), 0 },
    };
    for (const auto& c : cases)
    {
        Chip chip (c.file);
        chip.pressAndDrag (3);
        EXPECT_EQ (chip.asked, 1) << c.what;
        EXPECT_EQ (chip.dragged.size(), c.drags) << c.what;
        if (c.drags > 0)
            EXPECT_EQ (chip.dragged.getFirst(), c.file);

        // The next press may drag again, once.
        chip.pressAndDrag (2);
        EXPECT_EQ (chip.asked, 2) << c.what;
        EXPECT_EQ (chip.dragged.size(), 2 * c.drags) << c.what;
    }

    // Without a function nothing is asked and nothing dragged.
    Chip none (file);
    none.chip.fileToDragFunction = nullptr;
    none.pressAndDrag (2);
    EXPECT_TRUE (none.dragged.isEmpty());
    EXPECT_FALSE (none.chip.dragStarted);
}

TEST (VaultDragChip, SystemDragNamesTheFileSafely)
{
    const juce::File take ("/home/someone/Music/Quorvane/Vellumine Vault/50% mix.wav");
   #if JUCE_LINUX || JUCE_BSD
    EXPECT_EQ (VaultDragChip::dragEntryFor (take),
               "file:///home/someone/Music/Quorvane/Vellumine%20Vault/50%25%20mix.wav");
   #else
    EXPECT_EQ (VaultDragChip::dragEntryFor (take), take.getFullPathName());
   #endif

    // The default seam is set from construction.
    VaultDragChip chip;
    EXPECT_TRUE ((bool) chip.performExternalDrag);
    EXPECT_FALSE ((bool) chip.fileToDragFunction);
}

TEST (VaultDragChip, Paints)
{
    VaultDragChip chip;
    chip.setSize (120, 26);
    const auto image = test::render (chip);
    EXPECT_TRUE (test::pixelNear (image, 4, 20, 0xff0c1929));
    EXPECT_TRUE (test::pixelNear (image, 10, 13, juce::Colour (0xff0c1929).overlaidWith (juce::Colour (0xff7fb9df).withAlpha ((juce::uint8) 0xcc)).getARGB()));
    chip.setSize (1, 1);
    test::render (chip);
}
