#include "editor/CanvasScene.h"
#include "support/CanvasScenes.h"

#include "support/PictureOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace vlmn;
using namespace vlmn::test;

namespace
{
// The editor's paint and the canvas's, at one scale, without a cache.
juce::Image paintUncached (const CanvasScene& scene, float scale = 1.0f)
{
    const int h = viewHeight (scene);
    juce::Image image (juce::Image::RGB, juce::roundToInt (1180 * scale), juce::roundToInt ((float) h * scale), true);
    juce::Graphics g (image);
    g.fillAll (editorGround);
    g.addTransform (juce::AffineTransform::scale (scale));
    paintCanvasScene (g, scene);
    paintCanvasOverChildren (g, scene);
    return image;
}

juce::Image paintCached (CanvasCache& cache, const CanvasScene& scene, float scale = 1.0f)
{
    const int h = viewHeight (scene);
    juce::Image image (juce::Image::RGB, juce::roundToInt (1180 * scale), juce::roundToInt ((float) h * scale), true);
    juce::Graphics g (image);
    g.fillAll (editorGround);
    g.addTransform (juce::AffineTransform::scale (scale));
    cache.paint (g, scene, { 0, 0, 1180, h });
    paintCanvasOverChildren (g, scene);
    return image;
}

} // namespace

TEST (CanvasScene, CachedAndUncachedAgree)
{
    const auto art = syntheticPicture (1180, 659, 3);
    const auto section = syntheticPicture (220, 220, 9);

    for (const auto view : allCanvasViews)
        for (const bool withArt : { false, true })
            for (const float scale : { 1.0f, 0.8f })
            {
                const auto scene = busyScene (view, withArt ? art : juce::Image(), section);
                CanvasCache cache;
                const auto cached = paintCached (cache, scene, scale);
                const auto direct = paintUncached (scene, scale);
                EXPECT_LE (largestChannelDifference (cached, direct), 2)
                    << nameOf (view) << " art " << withArt << " scale " << scale;

                if (scale == 1.0f)
                {
                    keepPicture (direct, juce::String ("canvas-") + nameOf (view) + (withArt ? "-art" : "") + ".png");
                    keepPicture (paintUncached (canvasScene (view, withArt ? art : juce::Image(), {})),
                                 juce::String ("canvas-") + nameOf (view) + (withArt ? "-art" : "") + "-rest.png");
                }
            }
}

// Each window keeps its own averaged copy of the large picture: two windows
// at different scales, painted in turn, reduce it once each. A new scale
// (a resize under way) is painted as a draft from the old copy; two settle
// calls with no new scale between them (the refresh timer's) give the full
// paint, which makes the copy of the new size.
TEST (CanvasScene, EachCacheKeepsItsOwnPictureCopyAndSettlesAfterAResize)
{
    const auto art = syntheticPicture (2752, 1536, 3);
    const auto scene = busyScene (CanvasView::closed, art, {});

    CanvasCache small, large;
    for (int i = 0; i < 3; ++i)
    {
        paintCached (small, scene, 0.8f);
        paintCached (large, scene, 2.0f);
    }
    EXPECT_EQ (small.pictureCopyCount(), 1);
    EXPECT_EQ (large.pictureCopyCount(), 1);
    EXPECT_FALSE (small.settlePictures());

    // Resized to 1.5: a draft from the copy for 0.8, until the scale holds.
    const auto full = paintUncached (scene, 1.5f);
    const auto draft = paintCached (small, scene, 1.5f);
    EXPECT_TRUE (small.isDraft());
    EXPECT_EQ (small.pictureCopyCount(), 1);
    EXPECT_GT (largestChannelDifference (draft, full), 2);
    EXPECT_FALSE (small.settlePictures());
    paintCached (small, scene, 1.6f);  // the drag goes on
    EXPECT_FALSE (small.settlePictures());
    paintCached (small, scene, 1.5f);
    EXPECT_FALSE (small.settlePictures());
    EXPECT_TRUE (small.settlePictures());
    EXPECT_FALSE (small.isDraft());

    const auto settled = paintCached (small, scene, 1.5f);
    EXPECT_EQ (small.pictureCopyCount(), 2);
    EXPECT_LE (largestChannelDifference (settled, full), 2);
    EXPECT_FALSE (small.settlePictures());
}

TEST (CanvasScene, CacheRebuildsOnlyWhenTheStaticLayerChanges)
{
    CanvasCache cache;
    auto scene = busyScene (CanvasView::both, {}, {});
    paintCached (cache, scene);
    EXPECT_EQ (cache.rebuildCount(), 1);

    // Live values: no rebuild.
    scene.displaySpeed = 60.0f;
    scene.heldLevel = 0.1f;
    scene.tickCount = 99;
    scene.secondsRecorded = 300.0;
    scene.vaultStatus = "SAVED";
    scene.bypassed = true;
    scene.sync = { "1/4 @ 120 BPM", "500 ms", false };
    paintCached (cache, scene);
    EXPECT_EQ (cache.rebuildCount(), 1);

    // Settings the view draws nothing from: ARM and the beat trigger under
    // the Freeze engine.
    scene.armOn = ! scene.armOn;
    scene.beatTrigger = ! scene.beatTrigger;
    paintCached (cache, scene);
    EXPECT_EQ (cache.rebuildCount(), 1);

    // A parameter, a text, a view, the scale: a rebuild each.
    scene.pitchMode = 1;
    paintCached (cache, scene);
    EXPECT_EQ (cache.rebuildCount(), 2);
    scene.hostTrackName = "Drums";
    paintCached (cache, scene);
    EXPECT_EQ (cache.rebuildCount(), 3);
    scene = busyScene (CanvasView::vault, {}, {});
    paintCached (cache, scene);
    EXPECT_EQ (cache.rebuildCount(), 4);
    paintCached (cache, scene, 0.5f);
    EXPECT_EQ (cache.rebuildCount(), 5);
    cache.invalidate();
    paintCached (cache, scene, 0.5f);
    EXPECT_EQ (cache.rebuildCount(), 6);
}

TEST (CanvasScene, PixelsOfTheDrawnLook)
{
    // Power lamp stem, lit and bypassed.
    for (const bool bypassed : { false, true })
    {
        auto s = canvasScene (CanvasView::closed, {}, {});
        s.bypassed = bypassed;
        EXPECT_EQ (paintUncached (s).getPixelAt (1139, 37), juce::Colour (bypassed ? 0xff54221c : 0xffff4633));
    }

    // The recording dot beside VAULT; never in the full-window view.
    {
        auto s = canvasScene (CanvasView::vault, {}, {});
        s.recordGlow = 1.0f;
        s.recordBlinkPhase = 0.25f;
        const auto dot = s.vaultButton.getPosition().translated (-14, s.vaultButton.getHeight() / 2);
        EXPECT_EQ (paintUncached (s).getPixelAt (dot.x, dot.y), juce::Colour (0xffff4633));
        s.recordGlow = 0.0f;
        EXPECT_NE (paintUncached (s).getPixelAt (dot.x, dot.y), juce::Colour (0xffff4633));

        auto full = canvasScene (CanvasView::full, {}, {});
        full.recordGlow = 1.0f;
        full.recordBlinkPhase = 0.25f;
        EXPECT_NE (paintUncached (full).getPixelAt (dot.x, dot.y), juce::Colour (0xffff4633));
    }

    // The capture-queue lamp.
    for (const bool pending : { true, false })
    {
        auto s = canvasScene (CanvasView::advanced, {}, {});
        s.captureTriggerPending = pending;
        s.tickCount = 4;
        const auto centre = s.advCaptureLamp.getCentre();
        const auto pixel = paintUncached (s).getPixelAt (centre.x, centre.y);
        if (pending)
        {
            EXPECT_GT (pixel.getRed(), 240);
            EXPECT_LT (pixel.getGreen(), 90);
        }
        else
        {
            EXPECT_EQ (pixel, juce::Colour (0xff2a1512));
        }
    }

    // The drawers' top line at the main area's end.
    for (const auto view : { CanvasView::advanced, CanvasView::vault, CanvasView::both })
    {
        const auto line = paintUncached (canvasScene (view, {}, {})).getPixelAt (600, 800);
        EXPECT_NEAR (line.getRed(), 41, 2) << nameOf (view);
        EXPECT_NEAR (line.getGreen(), 70, 2) << nameOf (view);
        EXPECT_NEAR (line.getBlue(), 98, 2) << nameOf (view);
    }

    // MUSICAL on at speed 75: the +Oct mark in full, over everything.
    {
        auto s = canvasScene (CanvasView::closed, {}, {});
        s.musical = true;
        s.displaySpeed = 75.0f;
        s.speedPosition = [] (double value) { return (float) (20.0 + (100.0 - value) * 2.5); };
        const float y = (float) s.speedSlider.getY() + s.speedPosition (75.0);
        const int x = s.speedSlider.getX() + s.speedSlider.getWidth() / 2 + 14;
        juce::Image image = paintUncached (canvasScene (CanvasView::closed, {}, {}));
        {
            juce::Graphics g (image);
            g.setColour (juce::Colour (0xffb08d57));   // a slider cap under the mark
            g.fillRect (juce::Rectangle<float> ((float) x - 20.0f, y - 9.0f, 54.0f, 18.0f));
            paintCanvasOverChildren (g, s);
        }
        EXPECT_EQ (image.getPixelAt (x, (int) y), juce::Colour (0xff7fb9df));
    }
}

TEST (CanvasScene, PictureReplacesTheDrawnLook)
{
    const auto art = syntheticPicture (1180, 659, 3);
    auto s = canvasScene (CanvasView::closed, art, {});
    s.heldLevel = 1.0f;
    const auto image = paintUncached (s);

    // No header, card, caption or lamp of our own: the picture shows there.
    for (const auto p : { juce::Point<int> (1133, 26), juce::Point<int> (600, 60), juce::Point<int> (45, 110),
                          juce::Point<int> (232, 111), juce::Point<int> (300, 140), juce::Point<int> (700, 120) })
        EXPECT_EQ (image.getPixelAt (p.x, p.y), art.getPixelAt (p.x, p.y)) << p.toString();

    // The version patch shows the picture from 200 units to the left.
    for (const auto p : { juce::Point<int> (507, 631), juce::Point<int> (520, 648), juce::Point<int> (650, 630) })
    {
        EXPECT_EQ (image.getPixelAt (p.x, p.y), art.getPixelAt (p.x - 200, p.y)) << p.toString();
        EXPECT_NE (image.getPixelAt (p.x, p.y), art.getPixelAt (p.x, p.y)) << p.toString();
    }
}

TEST (CanvasScene, FallbackGroundSpansTheMainAreaAndTheAdvancedDrawer)
{
    // Without the picture the ground gradient runs over 800 units, or 1052
    // with the advanced drawer: a point on the left edge, away from every
    // card, darkens towards the ground's end.
    const auto closed = paintUncached (canvasScene (CanvasView::closed, {}, {}));
    const auto advanced = paintUncached (canvasScene (CanvasView::advanced, {}, {}));
    EXPECT_LT (closed.getPixelAt (2, 700).getBlue(), advanced.getPixelAt (2, 700).getBlue());
}

namespace
{
// The design areas a scene's own texts may paint into: the record card's
// title strip with its rules, the record status line (rx + 20, cb + 34, 184,
// 12), the record-mode line (rx + 20, cb + 16, 184, 16), the vault status
// line ((bx + 474, by + 190, 262, 12) in the drawer, (bx + 748, by + 484,
// 380, 12) in the full view) and the two sync lines (ax + 12, kb + 16, 204,
// 18) and (ax + 12, kb + 36, 204, 12); each grown by 2 for the edges of the
// glyphs.
std::vector<juce::Rectangle<int>> textAreas (const CanvasScene& s)
{
    using R = juce::Rectangle<int>;
    const auto rx = s.recordArea.getX(), cb = s.cancelTakeButton.getBottom();
    const auto bx = s.browserArea.getX(), by = s.browserArea.getY();
    const auto ax = s.advCaptureSection.getX(), kb = s.sampleTimeKnob.getBottom();
    std::vector<R> areas { R (rx, s.recordArea.getY() + 4, s.recordArea.getWidth(), 24),
                           R (rx + 20, cb + 34, 184, 12), R (rx + 20, cb + 16, 184, 16),
                           s.vaultFull ? R (bx + 748, by + 484, 380, 12) : R (bx + 474, by + 190, 262, 12),
                           R (ax + 12, kb + 16, 204, 18), R (ax + 12, kb + 36, 204, 12) };
    for (auto& a : areas)
        a = a.expanded (2);
    return areas;
}

// Counts the pixels where two paintings of one size differ, inside and
// outside the given design areas at the scale.
std::pair<int, int> differences (const juce::Image& a, const juce::Image& b,
                                 const std::vector<juce::Rectangle<int>>& areas, float scale)
{
    std::vector<juce::Rectangle<int>> scaled;
    for (const auto& r : areas)
        scaled.push_back (r.toFloat().transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer());

    int inside = 0, outside = 0;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
    {
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) == 0)
            continue;
        for (int x = 0; x < a.getWidth(); ++x)
            if (std::memcmp (da.getPixelPointer (x, y), db.getPixelPointer (x, y), (size_t) da.pixelStride) != 0)
            {
                const bool within = std::any_of (scaled.begin(), scaled.end(), [x, y] (const auto& r) { return r.contains (x, y); });
                ++(within ? inside : outside);
            }
    }
    return { inside, outside };
}
} // namespace

TEST (CanvasScene, EveryViewAtEveryScaleWithOddInput)
{
    // Very long texts with line breaks and format characters in every text
    // a scene carries: they paint at every scale, with and without pictures,
    // and stay in their own places (an ellipsis ends what does not fit).
    const auto art = syntheticPicture (2752, 1536, 5);
    const auto section = syntheticPicture (220, 220, 1);
    const juce::String longName = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9\n%s"), 5000);

    for (const auto view : allCanvasViews)
        for (const int pictures : { 0, 1, 2 })  // both, none, the second missing
            for (const float scale : { 0.5f, 0.8f, 2.0f })
                for (const bool odd : { false, true })
                {
                    SCOPED_TRACE (juce::String (nameOf (view)) + " pictures " + juce::String (pictures) + " scale "
                                  + juce::String (scale) + (odd ? " odd" : ""));
                    const auto sceneWith = [&] (const juce::String& text)
                    {
                        auto s = busyScene (view, pictures == 1 ? juce::Image() : art, pictures == 0 ? section : juce::Image());
                        s.hostTrackName = text;
                        s.vaultStatus = text;
                        s.recordModeText = text;
                        s.recording = ! odd;  // the status line, or the record-mode line
                        s.sync = { text, text, true };
                        s.pitchMode = odd ? 2 : 0;
                        s.stakeout = odd;
                        return s;
                    };
                    const auto withTexts = sceneWith (longName);
                    CanvasCache cache;
                    const auto image = paintCached (cache, withTexts, scale);
                    ASSERT_EQ (image.getWidth(), juce::roundToInt (1180 * scale));

                    CanvasCache emptyCache;
                    const auto without = paintCached (emptyCache, sceneWith ({}), scale);
                    const auto [inside, outside] = differences (image, without, textAreas (withTexts), scale);
                    EXPECT_EQ (outside, 0);
                    const bool showsTexts = withTexts.vaultOpen || withTexts.vaultFull
                                            || (withTexts.advancedOpen && ! withTexts.stakeout);
                    EXPECT_EQ (inside > 0, showsTexts);
                }
}

TEST (CanvasScene, TheMusicalScaleLeavesTheSpeedReadoutBoxClear)
{
    // Over the picture the readout box sits at (195, 140, 112, 25), just
    // above the speed slider (202, 166, 98, 270), whose track starts 14
    // below its top: no mark of the scale reaches into it.
    const auto art = syntheticPicture (1180, 659, 3);
    for (const int pitchMode : { 0, 1, 2 })
        for (const float speed : { 75.0f, 100.0f })
        {
            auto s = canvasScene (CanvasView::closed, art, {});
            s.musical = true;
            s.pitchMode = pitchMode;
            s.displaySpeed = speed;
            s.speedPosition = [] (double value) { return (float) (14.0 + (100.0 - value) * 2.07); };

            const auto withScale = paintUncached (s);
            juce::Image withoutScale (juce::Image::RGB, 1180, viewHeight (s), true);
            {
                juce::Graphics g (withoutScale);
                g.fillAll (editorGround);
                paintCanvasScene (g, s);
            }

            const juce::Rectangle<int> box (195, 140, 112, 25);
            int inside = 0, outside = 0;
            for (int y = 130; y < 260; ++y)
                for (int x = 190; x < 310; ++x)
                    if (withScale.getPixelAt (x, y) != withoutScale.getPixelAt (x, y))
                        ++(box.contains (x, y) ? inside : outside);
            EXPECT_EQ (inside, 0) << "pitch mode " << pitchMode << " speed " << speed;
            EXPECT_GT (outside, 0) << "pitch mode " << pitchMode << " speed " << speed;  // the other marks show
        }
}
