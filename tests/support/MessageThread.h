#pragma once

// The test programs run their tests on a thread of their own while the main
// thread runs the framework's dispatch loop, as a host's message thread does.
// Work that belongs to the message thread (anything with a timer, components,
// loading a plug-in) goes there through this helper instead of a modal loop.

#include <juce_events/juce_events.h>

#include <optional>
#include <type_traits>
#include <utility>

namespace vlmn::test
{

// Runs `work` on the message thread and waits for it; returns what it returns.
// On the message thread itself it simply runs.
template <typename Work>
auto onMessageThread (Work&& work) -> std::invoke_result_t<Work&>
{
    using Result = std::invoke_result_t<Work&>;

    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        return work();

    juce::WaitableEvent done;

    if constexpr (std::is_void_v<Result>)
    {
        juce::MessageManager::callAsync ([&] { work(); done.signal(); });
        done.wait();
    }
    else
    {
        std::optional<Result> result;
        juce::MessageManager::callAsync ([&] { result.emplace (work()); done.signal(); });
        done.wait();
        return std::move (*result);
    }
}

} // namespace vlmn::test
