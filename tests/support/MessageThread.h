#pragma once

// The test programs run their tests on a thread of their own while the main
// thread runs the framework's dispatch loop, as a host's message thread does.
// Work that belongs to the message thread (anything with a timer, components,
// loading a plug-in) goes there through this helper instead of a modal loop.

#include <juce_events/juce_events.h>

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace vlmn::test
{

// While a test runs, its thread holds the message manager's lock (the test
// main takes it at each test's start and gives it back at its end), so the
// message loop dispatches nothing behind the test's back: no component's
// asynchronous update and no processor timer races what the test body does
// to the same objects. The loop runs only where a test lets it: inside
// onMessageThread and letMessageThreadRun.
class TestMessageLock
{
public:
    static void take()
    {
        auto& lock = holder();
        if (lock == nullptr)
            lock = std::make_unique<juce::MessageManagerLock>();
    }

    static void give()  { holder().reset(); }
    static bool isHeld() { return holder() != nullptr; }

private:
    static std::unique_ptr<juce::MessageManagerLock>& holder()
    {
        static std::unique_ptr<juce::MessageManagerLock> lock;
        return lock;
    }
};

// Gives the test's lock back for the life of this object, when the test holds it.
class MessageLockReleased
{
public:
    MessageLockReleased() : wasHeld (TestMessageLock::isHeld()) { TestMessageLock::give(); }
    ~MessageLockReleased()
    {
        if (wasHeld)
            TestMessageLock::take();
    }

private:
    const bool wasHeld;
};

// Lets the message loop dispatch (timers, queued messages) for `ms` milliseconds.
inline void letMessageThreadRun (int ms)
{
    const MessageLockReleased released;
    juce::Thread::sleep (ms);
}

// Runs `work` on the message thread and waits for it; returns what it returns.
// On the message thread itself it simply runs.
template <typename Work>
auto onMessageThread (Work&& work) -> std::invoke_result_t<Work&>
{
    using Result = std::invoke_result_t<Work&>;

    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        return work();

    const MessageLockReleased released;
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
