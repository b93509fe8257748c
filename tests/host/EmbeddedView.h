#pragma once

// The plug-in's view embedded the way a Linux DAW embeds it, with a frame of
// the test's own: the test decides how the host answers a resize request
// (granted, or refused with kResultFalse), sends the view sizes of any aspect
// through onSize, and sees every size the view asks for. The framework's own
// hosting always grants a request and keeps the view's aspect, so a host of
// another kind can only be built here, from the VST3 interfaces.
//
// The view gets a second edit controller, created from the module's factory
// and connected to the hosted component, so it shows the same processor.

#include "HostedPlugin.h"

#if JUCE_LINUX

 #include <pluginterfaces/base/ipluginbase.h>
 #include <pluginterfaces/gui/iplugview.h>
 #include <pluginterfaces/vst/ivstcomponent.h>
 #include <pluginterfaces/vst/ivsteditcontroller.h>
 #include <pluginterfaces/vst/ivstmessage.h>

 #include <dlfcn.h>

 #include <list>
 #include <map>
 #include <vector>

namespace vlmn::test
{

// The host's run loop as the plug-in's event handling needs it on Linux: its
// file descriptors and timers served by this program's message loop.
class TestRunLoop final : public Steinberg::Linux::IRunLoop
{
public:
    ~TestRunLoop()
    {
        // The framework's loop may already hold a copy of a callback for the
        // round it is dispatching (the view can be closed by an earlier
        // callback of that round): such a copy must find this loop gone.
        *alive = false;
        for (const auto& entry : handlers)
            juce::LinuxEventLoop::unregisterFdCallback (entry.first);
    }

    Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler,
                                                        Steinberg::Linux::FileDescriptor fd) override
    {
        if (handler == nullptr)
            return Steinberg::kInvalidArgument;

        auto& list = handlers[fd];
        if (list.empty())
            juce::LinuxEventLoop::registerFdCallback (fd, [this, stillAlive = alive] (int ready)
            {
                if (! *stillAlive)
                    return;
                const auto found = handlers.find (ready);
                if (found == handlers.end())
                    return;
                const auto copy = found->second;
                for (auto* h : copy)
                    h->onFDIsSet (ready);
            });
        list.push_back (handler);
        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override
    {
        for (auto it = handlers.begin(); it != handlers.end();)
        {
            auto& list = it->second;
            list.erase (std::remove (list.begin(), list.end(), handler), list.end());
            if (list.empty())
            {
                juce::LinuxEventLoop::unregisterFdCallback (it->first);
                it = handlers.erase (it);
            }
            else
            {
                ++it;
            }
        }
        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler,
                                                 Steinberg::Linux::TimerInterval ms) override
    {
        if (handler == nullptr || ms == 0)
            return Steinberg::kInvalidArgument;
        timers.emplace_back (handler, (int) ms);
        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override
    {
        timers.remove_if ([handler] (const TimerCall& t) { return t.handler == handler; });
        return Steinberg::kResultTrue;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }

private:
    struct TimerCall final : private juce::Timer
    {
        TimerCall (Steinberg::Linux::ITimerHandler* h, int ms) : handler (h) { startTimer (ms); }
        ~TimerCall() override { stopTimer(); }
        void timerCallback() override { handler->onTimer(); }
        Steinberg::Linux::ITimerHandler* handler;
    };

    std::map<int, std::vector<Steinberg::Linux::IEventHandler*>> handlers;
    std::list<TimerCall> timers;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};

// A host window holding the plug-in's view, with the answer to resize
// requests the test chose.
class EmbeddedView final : public Steinberg::IPlugFrame
{
public:
    explicit EmbeddedView (juce::AudioPluginInstance& instance)
    {
        auto* component = static_cast<Steinberg::Vst::IComponent*> (instance.getPlatformSpecificData());
        if (component == nullptr)
        {
            ADD_FAILURE() << "the hosted instance has no component";
            return;
        }

        // The module is loaded already: its factory, without loading it again.
        module = dlopen (builtBinary().getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
        using GetFactory = Steinberg::IPluginFactory* (*)();
        auto getFactory = module != nullptr ? (GetFactory) dlsym (module, "GetPluginFactory") : nullptr;
        auto* factory = getFactory != nullptr ? getFactory() : nullptr;
        if (factory == nullptr)
        {
            ADD_FAILURE() << "no factory in the loaded module";
            return;
        }

        Steinberg::TUID controllerClass {};
        component->getControllerClassId (controllerClass);
        factory->createInstance (controllerClass, Steinberg::Vst::IEditController::iid, (void**) &controller);
        factory->release();
        if (controller == nullptr)
        {
            ADD_FAILURE() << "no edit controller";
            return;
        }
        controller->initialize (nullptr);

        component->queryInterface (Steinberg::Vst::IConnectionPoint::iid, (void**) &componentPoint);
        controller->queryInterface (Steinberg::Vst::IConnectionPoint::iid, (void**) &controllerPoint);
        if (componentPoint != nullptr && controllerPoint != nullptr)
            controllerPoint->connect (componentPoint);

        view = controller->createView (Steinberg::Vst::ViewType::kEditor);
        if (view == nullptr)
        {
            ADD_FAILURE() << "no view";
            return;
        }

        window.setOpaque (true);
        window.setSize (100, 100);
        window.addToDesktop (0);
        window.setVisible (true);

        view->setFrame (this);
        const auto parent = window.getPeer() != nullptr ? window.getPeer()->getNativeHandle() : nullptr;
        if (view->attached (parent, Steinberg::kPlatformTypeX11EmbedWindowID) != Steinberg::kResultTrue)
            ADD_FAILURE() << "the view did not attach";
        else
            attached = true;

        const auto size = viewSize();
        window.setSize (std::max (1, size.x), std::max (1, size.y));
    }

    ~EmbeddedView()
    {
        if (view != nullptr)
        {
            if (attached)
                view->removed();
            view->setFrame (nullptr);
            view->release();
        }
        if (controllerPoint != nullptr)
        {
            controllerPoint->disconnect (componentPoint);
            controllerPoint->release();
        }
        if (componentPoint != nullptr)
            componentPoint->release();
        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }
        if (module != nullptr)
            dlclose (module);
    }

    bool isOpen() const { return attached; }

    // Whether a granted request still waits for the host's late answer.
    bool answering() const
    {
        return std::any_of (lateAnswers.begin(), lateAnswers.end(), [] (const auto& a) { return a->isTimerRunning(); });
    }

    // The host's window on the screen, as the host last sized it.
    juce::Rectangle<int> windowBounds() const { return window.getScreenBounds(); }

    // What the view reports through getSize.
    juce::Point<int> viewSize() const
    {
        Steinberg::ViewRect r;
        if (view == nullptr || view->getSize (&r) != Steinberg::kResultTrue)
            return {};
        return { r.getWidth(), r.getHeight() };
    }

    // The host sizes its window and tells the view, as a DAW does when the
    // user drags the window's edge without asking the view for a size.
    void hostResizes (juce::Point<int> size)
    {
        window.setSize (size.x, size.y);
        Steinberg::ViewRect r (0, 0, size.x, size.y);
        view->onSize (&r);
    }

    Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* from, Steinberg::ViewRect* newSize) override
    {
        if (from != view || newSize == nullptr)
            return Steinberg::kInvalidArgument;

        requests.push_back ({ newSize->getWidth(), newSize->getHeight() });
        if (! grants)
            return Steinberg::kResultFalse;

        if (answerDelayMs > 0)
            lateAnswers.push_back (std::make_unique<LateAnswer> (*this, requests.back(), answerDelayMs));
        else
            hostResizes (requests.back());
        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::Linux::IRunLoop::iid))
        {
            *obj = &runLoop;
            return Steinberg::kResultTrue;
        }
        if (Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::IPlugFrame::iid)
            || Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::FUnknown::iid))
        {
            *obj = this;
            return Steinberg::kResultTrue;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    // Whether the host grants the view's resize requests, and how long it
    // takes to size its window and tell the view (0: inside the request).
    bool grants = true;
    int answerDelayMs = 0;
    // Every size the view asked for, in order.
    std::vector<juce::Point<int>> requests;

private:
    // A granted request the host answers later, from its message loop.
    struct LateAnswer final : public juce::Timer
    {
        LateAnswer (EmbeddedView& v, juce::Point<int> s, int ms) : view (v), size (s) { startTimer (ms); }
        ~LateAnswer() override { stopTimer(); }
        void timerCallback() override
        {
            stopTimer();
            view.hostResizes (size);
        }
        EmbeddedView& view;
        juce::Point<int> size;
    };

    std::vector<std::unique_ptr<LateAnswer>> lateAnswers;
    TestRunLoop runLoop;
    juce::Component window;
    void* module = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
    Steinberg::IPlugView* view = nullptr;
    bool attached = false;
};

} // namespace vlmn::test

#endif
