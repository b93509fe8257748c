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
    const auto grip = juce::Colour (0xff0c1929).overlaidWith (juce::Colour (0xff7fb9df).withAlpha ((juce::uint8) 0xcc)).getARGB();
    // Six 2 x 2 dots with their top left at x 9 and 14 and at y 13 - 5, 13
    // and 13 + 5 (h = 24, h / 2 + 1 = 13); the body between them.
    for (const int x : { 9, 10, 14, 15 })
        for (const int y : { 8, 9, 13, 14, 18, 19 })
            EXPECT_TRUE (test::pixelNear (image, x, y, grip)) << x << "," << y;
    for (const auto& p : { juce::Point<int> (12, 13), juce::Point<int> (9, 11), juce::Point<int> (16, 18), juce::Point<int> (8, 13) })
        EXPECT_TRUE (test::pixelNear (image, p.x, p.y, 0xff0c1929)) << p.toString();

    // "DRAG TO DAW" in 0xffc9e4f8, centred in (20, 0, 100, 26): its ink lies
    // right of x 20 and about x 70.
    const auto isText = [] (juce::Colour c) { return c.getRed() > 0x90 && c.getGreen() > 0xb0; };
    int left = 120, right = -1;
    for (int y = 0; y < 26; ++y)
        for (int x = 0; x < 120; ++x)
            if (isText (image.getPixelAt (x, y)))
            {
                left = std::min (left, x);
                right = std::max (right, x);
            }
    ASSERT_GE (right, left);
    EXPECT_GE (left, 20);
    EXPECT_NEAR ((left + right) / 2.0, 70.0, 3.0);

    // 20 wide, the text's box has no width: the grip, and no text.
    chip.setSize (20, 26);
    const auto narrow = test::render (chip);
    EXPECT_TRUE (test::pixelNear (narrow, 14, 13, grip));
    for (int y = 0; y < 26; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_FALSE (isText (narrow.getPixelAt (x, y))) << x << "," << y;

    // 1 x 1: the body and its outline have no size (max (1 - 2, 0)); at most
    // the outline's antialiased edge reaches the one pixel.
    chip.setSize (1, 1);
    EXPECT_LT (test::render (chip).getPixelAt (0, 0).getAlpha(), 0xff);
}
