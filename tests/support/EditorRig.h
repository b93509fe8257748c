#pragma once

// A real processor with the plug-in's editor on it, for the editor tests,
// the view snapshots and the painting benchmark; and mouse events that go
// through the framework's own handlers.

#include "editor/VellumineEditor.h"
#include "processor/VellumineProcessor.h"
#include "support/MouseEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

namespace vlmn::test
{

// A 2752 x 1536 picture for an editor that should carry the art.
inline juce::Image syntheticLargePicture()
{
    juce::Image image (juce::Image::RGB, 2752, 1536, false);
    image.clear (image.getBounds(), juce::Colour (0xff304050));
    return image;
}

// A drawer that would push the window past the screen's room lowers the
// scale, so the sizes at a given scale depend on the screen. While it lives,
// this gives the program's main display a user area that holds every window
// up to twice the design (the windowing system is not told).
struct RoomyScreen
{
    RoomyScreen()
    {
        if (auto* main = mainDisplay())
        {
            saved = main->userArea;
            main->userArea = { 0, 0, 4000, 3000 };
        }
    }

    ~RoomyScreen()
    {
        if (auto* main = mainDisplay(); main != nullptr && saved.has_value())
            main->userArea = *saved;
    }

    static juce::Displays::Display* mainDisplay()
    {
        auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
        for (auto& d : displays.displays)
            if (d.isMain)
                return &d;
        return nullptr;
    }

    std::optional<juce::Rectangle<int>> saved;
};

struct EditorRig
{
    // `storedScale` above 0 is written as "guiScale2" before the editor opens,
    // and the editor opens on a roomy screen, so the sizes do not depend on
    // the screen.
    explicit EditorRig (float storedScale = 0.8f, bool withArt = false)
        : roomy (storedScale > 0.0f ? std::make_unique<RoomyScreen>() : nullptr),
          art (withArt ? EditorArt::fromImages (syntheticLargePicture(), {}, {}, {}) : EditorArt::fromImages ({}, {}, {}, {}))
    {
        processor = std::make_unique<VellumineProcessor>();
        if (storedScale > 0.0f)
            processor->setEditorProperty ("guiScale2", storedScale);
    }

    VellumineEditor& open()
    {
        editor = std::make_unique<VellumineEditor> (*processor, art);
        return *editor;
    }

    void close() { editor.reset(); }

    VellumineProcessor& p() { return *processor; }
    VellumineEditor& e() { return *editor; }

    std::unique_ptr<RoomyScreen> roomy;
    EditorArt art;
    std::unique_ptr<VellumineProcessor> processor;
    std::unique_ptr<VellumineEditor> editor;
};

// A property of the state the host would save now (an editor property among
// them); void when absent.
inline juce::var stateProperty (VellumineProcessor& p, const char* key)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    return xml == nullptr ? juce::var() : juce::ValueTree::fromXml (*xml).getProperty (key);
}

// Where a control is, in the editor window's pixels.
inline juce::Rectangle<int> windowBoundsOf (VellumineEditor& editor, juce::Component& c)
{
    return editor.getLocalArea (&c, c.getLocalBounds());
}

// Visible inside the editor: the control and every parent up to the editor.
inline bool isVisibleInEditor (VellumineEditor& editor, const juce::Component& c)
{
    for (auto* p = &c; p != nullptr && p != &editor; p = p->getParentComponent())
        if (! p->isVisible())
            return false;
    return true;
}

} // namespace vlmn::test
