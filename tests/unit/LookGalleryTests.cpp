// A picture sheet of every widget of the look in its states, for looking at
// them: run with --gtest_also_run_disabled_tests --gtest_filter='*LookGallery*';
// the PNGs go to $VELLUMINE_GALLERY_DIR or ./look-gallery.

#include "LookTestSupport.h"

#include "look/IceMeter.h"
#include "look/MusicalSpeedSlider.h"
#include "look/PowerButton.h"
#include "look/StyleProperties.h"
#include "look/TwoLineButton.h"
#include "look/VLMNLook.h"
#include "look/VaultDragChip.h"
#include "look/VaultWaveLane.h"

#include <cmath>

using namespace vlmn;

namespace
{
    // Reads the folder from VELLUMINE_GALLERY_DIR when it is set and not empty, otherwise uses
    // look-gallery under the working directory, and creates it on each call so every save finds it
    // in place.
    juce::File galleryFolder()
    {
        const auto env = juce::SystemStats::getEnvironmentVariable ("VELLUMINE_GALLERY_DIR", {});
        auto folder = env.isNotEmpty() ? juce::File (env)
                                       : juce::File::getCurrentWorkingDirectory().getChildFile ("look-gallery");
        folder.createDirectory();
        return folder;
    }

    // Components laid out in rows on the editor's navy ground, drawn at 2x.
    struct Sheet
    {
        // An item is either a component to paint (c set, custom empty) or a drawing callback (c
        // null); save picks the path by testing c.
        struct Item { juce::Component* c; juce::Point<int> at; std::function<void (juce::Graphics&)> custom; };
        std::vector<Item> items;
        // Width and height are in sheet units; the saved image has twice as many pixels each way.
        int width, height;

        Sheet (int w, int h) : width (w), height (h) {}

        void add (juce::Component& c, int x, int y) { items.push_back ({ &c, { x, y }, {} }); }
        void draw (int x, int y, std::function<void (juce::Graphics&)> f) { items.push_back ({ nullptr, { x, y }, std::move (f) }); }

        void save (const juce::String& name)
        {
            juce::Image image (juce::Image::ARGB, width * 2, height * 2, true);
            juce::Graphics g (image);
            // The 2x scale is set before the fill and before any item, so every coordinate below
            // is in sheet units: the eighth slider at x = 4 + 7 * 94 = 662 lands at pixel 1324.
            g.addTransform (juce::AffineTransform::scale (2.0f));
            g.fillAll (juce::Colour (0xff0a1422));
            for (auto& item : items)
            {
                // setOrigin moves relative to the current origin, so restoring the state after
                // each item keeps offsets from adding up from one item to the next.
                juce::Graphics::ScopedSaveState state (g);
                g.setOrigin (item.at);
                if (item.c != nullptr)
                    item.c->paintEntireComponent (g, false);
                else
                    item.custom (g);
            }
            auto file = galleryFolder().getChildFile (name + ".png");
            // FileOutputStream writes onto the end of an existing file, so the old picture is
            // deleted first or the new PNG would follow its bytes.
            file.deleteFile();
            juce::FileOutputStream out (file);
            juce::PNGImageFormat().writeImageToStream (image, out);
        }
    };

    // Sheet keeps only raw pointers, so Owned holds every component until the end of the test,
    // after all the saves have painted them.
    struct Owned
    {
        std::vector<std::unique_ptr<juce::Component>> all;
        template <typename T, typename... Args>
        T& make (Args&&... args)
        {
            all.push_back (std::make_unique<T> (std::forward<Args> (args)...));
            // The cast is sound because the element just pushed was made as a T.
            return static_cast<T&> (*all.back());
        }
    };
}

// The DISABLED_ prefix makes GoogleTest skip this test unless disabled tests are asked for.
TEST (LookGallery, DISABLED_WritesPictures)
{
    // look is declared before owned, so it is destroyed after every component that points to it.
    VLMNLook look;
    Owned owned;

    // Main sliders and plain vertical sliders.
    {
        Sheet sheet (760, 360);
        // The indexes set the styles: 0 to 4 are main sliders, 4 also hides ticks, 7 gets the big
        // cap, and 5 and 6 stay plain.
        const char* names[] = { "freeze", "speed", "mix", "chase", "speed", "plain", "plain", "plain" };
        const double values[] = { 0.0, 50.0, 72.5, 100.0, 60.0, 30.0, 80.0, 50.0 };
        for (int i = 0; i < 8; ++i)
        {
            auto& s = owned.make<juce::Slider> (juce::Slider::LinearVertical, juce::Slider::TextBoxBelow);
            s.setName (names[i]);
            if (i < 5)
                s.getProperties().set (style::nanoMain, true);
            if (i == 4)
                s.getProperties().set (style::hideTicks, true);
            if (i == 7)
                s.getProperties().set (style::bigCap, true);
            s.setLookAndFeel (&look);
            s.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 74, 20);
            s.setRange (0.0, 100.0, 0.5);
            s.setValue (values[i]);
            s.setSize (96, 340);
            sheet.add (s, 4 + i * 94, 10);
        }
        sheet.save ("sliders");
    }

    // Knobs: steel (macro, trim), drawn, drawer, at three values, and a picture knob.
    {
        Sheet sheet (330, 400);
        // props are style keys set to true, size is the text box width and the base of the slider
        // size, and box is the text box height; mac_blend, for example, becomes 74 by 84.
        struct K { const char* name; std::vector<const char*> props; int size; int box; };
        const K kinds[] = {
            { "mac_blend", { style::nanoMain, style::nanoMacro }, 60, 18 },
            { "out_trim", { style::nanoMain }, 66, 16 },
            { "adv_knob", {}, 66, 18 },
            { "adv_drawer", { style::nanoDrawer }, 66, 18 },
        };
        int row = 0;
        for (const auto& k : kinds)
        {
            int col = 0;
            // Each kind is drawn at its minimum, midpoint and maximum, in columns at x = 10, 110
            // and 210.
            for (const double v : { 0.0, 0.5, 1.0 })
            {
                auto& s = owned.make<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
                s.setName (k.name);
                for (auto* p : k.props)
                    s.getProperties().set (p, true);
                s.setLookAndFeel (&look);
                s.setTextBoxStyle (juce::Slider::TextBoxBelow, false, k.size, k.box);
                s.setRange (0.0, 1.0);
                s.setValue (v);
                s.setSize (k.size + 14, k.size + k.box + 6);
                sheet.add (s, 10 + col * 100, 6 + row * 98);
                ++col;
            }
            ++row;
        }
        sheet.save ("knobs");
    }

    // Buttons, combo boxes and value boxes.
    {
        Sheet sheet (520, 250);
        auto& plain = owned.make<juce::TextButton> ("SAVE");
        auto& toggled = owned.make<juce::TextButton> ("ADVANCED");
        toggled.setToggleState (true, juce::dontSendNotification);
        auto& rest = owned.make<juce::TextButton> ("VAULT");
        rest.getProperties().set (style::artRest, true);
        int x = 10;
        for (auto* b : { &plain, &toggled, &rest })
        {
            b->setLookAndFeel (&look);
            b->setSize (96, 28);
            sheet.add (*b, x, 10);
            x += 106;
        }
        // A hover state cannot be reached without a mouse, so the look's own button drawing is
        // called with the highlight flag on; by now x is 10 + 3 * 106 = 328.
        sheet.draw (x, 10, [&] (juce::Graphics& g)
        {
            juce::TextButton hover ("HOVER");
            hover.setSize (96, 28);
            look.drawButtonBackground (g, hover, {}, true, false);
            look.drawButtonText (g, hover, true, false);
        });

        x = 10;
        for (int i = 0; i < 4; ++i)
        {
            const bool red = i < 2;
            // The first two are red ARM buttons and the last two CLEAR buttons; button 1 is
            // toggled on and button 3 is held in the down state.
            auto& b = owned.make<TwoLineButton> (red ? "ARM" : "CLEAR", red ? "CAPTURE" : "EVIDENCE", red);
            b.setSize (110, 46);
            b.setToggleState (i == 1, juce::dontSendNotification);
            if (i == 3)
                b.setState (juce::Button::buttonDown);
            sheet.add (b, x, 56);
            x += 120;
        }

        x = 10;
        for (int i = 0; i < 3; ++i)
        {
            auto& p = owned.make<PowerButton>();
            p.setSize (36, 36);
            p.setToggleState (i == 1, juce::dontSendNotification);
            if (i == 2)
                p.getProperties().set (style::artRest, true), p.setToggleState (true, juce::dontSendNotification);
            sheet.add (p, x, 120);
            x += 50;
        }

        x = 170;
        for (const bool gold : { false, true })
        {
            auto& c = owned.make<juce::ComboBox>();
            c.addItem (gold ? "WET ONLY" : "1/4", 1);
            c.setSelectedId (1);
            if (gold)
                c.getProperties().set (style::nanoDrawer, true);
            c.setLookAndFeel (&look);
            c.setSize (120, 24);
            sheet.add (c, x, 126);
            x += 140;
        }

        x = 10;
        // The null entry gives a slider with no style property, for comparison with the two styled
        // ones.
        for (const char* prop : { (const char*) nullptr, style::nanoDrawer, style::artBox })
        {
            auto& s = owned.make<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::TextBoxBelow);
            if (prop != nullptr)
                s.getProperties().set (prop, true);
            s.setLookAndFeel (&look);
            s.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 74, 20);
            s.setRange (0.0, 100.0, 0.1);
            s.setValue (37.5);
            s.setSize (150, 50);
            sheet.add (s, x, 180);
            x += 170;
        }
        sheet.save ("buttons");
    }

    // Meters, lanes and the chip.
    {
        Sheet sheet (480, 330);
        int y = 10;
        for (const float level : { 0.0f, 0.05f, 0.5f, 1.0f })
        {
            auto& m = owned.make<IceMeter>();
            m.setSize (146, 13);
            // The second level is 70% of the first, so 0.5 gives 0.35 and 0.0 gives two zeros.
            m.setLevels (level, level * 0.7f);
            sheet.add (m, 10, y);
            auto& big = owned.make<IceMeter>();
            big.setSize (146, 24);
            big.setLevels (level, level * 0.7f);
            sheet.add (big, 170, y);
            y += 30;
        }

        // The peaks are a decaying |sin| scaled by 0.8 over a 0.02 floor, so each lies between
        // 0.02 and 0.82; index 0 gives exactly 0.02.
        std::vector<float> peaks (440);
        for (size_t i = 0; i < peaks.size(); ++i)
            peaks[i] = (float) std::abs (std::sin ((double) i * 0.05) * std::exp (-(double) i / 300.0)) * 0.8f + 0.02f;

        auto& empty = owned.make<VaultWaveLane>();
        empty.setSize (450, 46);
        sheet.add (empty, 10, y);
        auto& edited = owned.make<VaultWaveLane>();
        edited.setSize (450, 46);
        edited.setPeaks (peaks, false, 0.45f);
        // The edit points are plain members assigned after setPeaks, with the comma operator
        // chaining all four on one line.
        edited.start = 0.12f, edited.end = 0.85f, edited.fadeIn = 0.2f, edited.fadeOut = 0.3f;
        sheet.add (edited, 10, y + 54);
        auto& live = owned.make<VaultWaveLane>();
        live.setSize (450, 46);
        // This lane gets only the first 200 of the 440 peaks.
        live.setPeaks (std::vector<float> (peaks.begin(), peaks.begin() + 200), true, 0.45f);
        sheet.add (live, 10, y + 108);

        auto& chip = owned.make<VaultDragChip>();
        chip.setSize (120, 26);
        sheet.add (chip, 10, y + 162);
        sheet.save ("meters-lane-chip");
    }

    // Clears every component's pointer to look before owned and look are destroyed; components
    // never given look are unaffected.
    for (auto& c : owned.all)
        c->setLookAndFeel (nullptr);
}
