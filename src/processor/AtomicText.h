#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace vlmn
{

// A string shared across threads: a writer publishes a whole new text by an
// atomic exchange of its shared pointer, so a reader never sees a half-written
// string and never has to lock.
class AtomicText
{
public:
    AtomicText() : text (std::make_shared<const juce::String>()) {}

    void set (const juce::String& newText)
    {
        auto replacement = std::make_shared<const juce::String> (newText);
        auto previous = text.exchange (std::move (replacement));
        // `previous` is released here, after the swap.
    }

    juce::String get() const { return *text.load(); }

    // Takes the text and leaves it empty, in one step.
    juce::String take()
    {
        auto previous = text.exchange (std::make_shared<const juce::String>());
        return *previous;
    }

private:
    std::atomic<std::shared_ptr<const juce::String>> text;
};

} // namespace vlmn
