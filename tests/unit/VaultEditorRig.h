#pragma once

// A prepared processor with the editor open on its vault, driven the way a
// host drives it: blocks rendered by hand, the refresh timer's ticks called
// directly (the processor's own timer is stopped, so every vault duty runs
// inside a tick), and the controls clicked through their components.

#include "VaultFixtures.h"

#include "support/EditorClick.h"
#include "support/OwnTimer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace vlmn::test
{

struct VaultEditorRig
{
    explicit VaultEditorRig (double rate = 48000.0, int block = 256, bool withArt = false)
        : rig (0.8f, withArt), blockSize (block)
    {
        stopOwnTimer (rig.p());
        rig.p().setPlayConfigDetails (2, 2, rate, block);
        rig.p().prepareToPlay (rate, block);
    }

    VellumineProcessor& p() { return rig.p(); }
    VellumineEditor& e() { return rig.e(); }
    TakeRecorder& recorder() { return rig.p().getTakeRecorder(); }

    // Opens the editor and its vault drawer, and lets one tick see the list.
    VellumineEditor& openVault()
    {
        auto& editor = rig.open();
        editor.onCanvasAreaRepaint = [this] (juce::Rectangle<int>) { ++canvasRepaints; };
        EXPECT_TRUE (click (editor, editor.vaultButton));
        tick();
        return editor;
    }

    void tick (int n = 1)
    {
        for (int i = 0; i < n; ++i)
            rig.e().timerCallback();
    }

    void render (int blocks) { renderToneBlocks (rig.p(), blocks, blockSize, rendered); }

    // Renders until the open take has ended (its fade-out included).
    void renderUntilClosed()
    {
        for (int i = 0; i < 10000 && recorder().isOpen(); ++i)
            render (1);
    }

    // One take of `blocks` blocks through the RECORD button, collected by
    // the next tick.
    void recordTake (int blocks = 20)
    {
        ASSERT_TRUE (click (e(), e().recordButton));
        ASSERT_TRUE (recorder().isOpen()) << p().peekStatusMessage();
        render (blocks);
        ASSERT_TRUE (click (e(), e().recordButton));
        renderUntilClosed();
        tick();
    }

    // Ticks until the preview loader has handed its take over.
    bool waitForPreviewLoad()
    {
        for (int i = 0; i < 5000 && p().isPreviewLoading(); ++i)
        {
            juce::Thread::sleep (1);
            tick();
        }
        return ! p().isPreviewLoading();
    }

    juce::String log()
    {
        p().flushFlightRecorder();
        return p().getFlightLogFile().loadFileAsString();
    }

    static int count (const juce::String& text, const juce::String& what)
    {
        int n = 0;
        for (int i = text.indexOf (what); i >= 0; i = text.indexOf (i + 1, what))
            ++n;
        return n;
    }

    // The files in the vault folder, hidden temporary takes included.
    static int filesInVault()
    {
        return getVaultFolder().findChildFiles (juce::File::findFiles, false, "*").size();
    }

    EditorRig rig;
    int blockSize;
    // Canvas areas the editor asked to repaint since the vault was opened.
    int canvasRepaints = 0;
    int rendered = 0;
};

} // namespace vlmn::test
