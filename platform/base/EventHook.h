// Handlers chained into another object's event (a std::function member such as a dataset's
// AfterInsert or a form's OnShow) and taken out again in any order.
//
// A hook puts its handler in front of what the event held and is given that handler (the one
// behind it) to call when it likes. Several hooks may chain into one event and go in any order:
// taking one out splices it out of the chain wherever it stands, so the event keeps exactly
// the handlers of the hooks still in, and never one of an object that has gone. Where the
// chain runs through a handler a hook cannot see into (a plain lambda that kept a hook's
// handler to call it), a hook taken out stays there as a pass-through to what was behind it.
//
// The event must outlive the hook, or the hook must be told (Forget) when the event's owner
// goes: Unhook writes into the event.
#pragma once

#include <functional>
#include <memory>
#include <utility>

template <class Event> class TEventHook;

template <class... Args> class TEventHook<std::function<void(Args...)>> {
public:
    using TEvent = std::function<void(Args...)>;
    // The hook's own handler: Behind is what the event held before (empty when nothing).
    using THandler = std::function<void(const TEvent& Behind, Args...)>;

    TEventHook() = default;
    TEventHook(const TEventHook&) = delete;
    TEventHook& operator=(const TEventHook&) = delete;
    ~TEventHook() { Unhook(); }

    // Chains Handler in front of what Event holds (taking this hook out of any event first).
    void Hook(TEvent& Event, THandler Handler) {
        Unhook();
        node = install(Event, std::move(Handler));
        event = &Event;
    }
    // Takes the handler out of the event's chain, wherever it stands in it.
    void Unhook() {
        if (!node) return;
        std::shared_ptr<Node> n = std::move(node);
        TEvent* e = std::exchange(event, nullptr);
        n->out = true;
        for (TEvent* at = e; at;) {
            const Link* l = at->template target<Link>();
            if (!l) return; // out of sight: what holds the link passes through it
            if (l->node == n) {
                *at = n->behind; // a copy: a holder of the link still calls through it
                return;
            }
            at = &l->node->behind;
        }
    }
    // The event's owner has gone: the hook lets go of it without touching it.
    void Forget() {
        if (node) node->out = true;
        node.reset();
        event = nullptr;
    }
    bool Hooked() const { return bool(node); }

    // Chains Handler in front of what Event holds for as long as the event lives (a handler
    // added to an event of an object that goes with the handler's own data).
    static void Chain(TEvent& Event, THandler Handler) { install(Event, std::move(Handler)); }
    // How many handlers hooks have chained into Event that are still in its chain (those that
    // pass through included), up to the first handler no hook put there.
    static int Hooks(const TEvent& Event) {
        int n = 0;
        for (const Link* l = Event.template target<Link>(); l;
             l = l->node->behind.template target<Link>())
            ++n;
        return n;
    }

private:
    struct Node {
        TEvent behind;
        THandler own;
        bool out = false; // taken out: the node passes through (its handler may be running)
    };
    struct Link {
        std::shared_ptr<Node> node;
        void operator()(Args... A) const {
            // the event may be set anew while this runs: the node stays for the call
            const std::shared_ptr<Node> n = node;
            if (!n->out)
                n->own(n->behind, A...);
            else if (n->behind)
                n->behind(A...);
        }
    };
    static std::shared_ptr<Node> install(TEvent& Event, THandler Handler) {
        auto n = std::make_shared<Node>();
        n->behind = std::move(Event);
        n->own = std::move(Handler);
        Event = Link{n};
        return n;
    }

    std::shared_ptr<Node> node;
    TEvent* event = nullptr;
};
