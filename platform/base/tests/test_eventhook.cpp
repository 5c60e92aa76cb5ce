#include "EventHook.h"
#include "TestSupport.h"

#include <memory>
#include <string>

namespace {

using TEvent = std::function<void(std::string&)>;
using THook = TEventHook<TEvent>;

// A hook whose handler writes its name and then calls what is behind it.
std::unique_ptr<THook> Named(TEvent& Event, const char* Name) {
    auto h = std::make_unique<THook>();
    h->Hook(Event, [Name](const TEvent& Behind, std::string& Out) {
        Out += Name;
        if (Behind) Behind(Out);
    });
    return h;
}

std::string Fire(const TEvent& Event) {
    std::string out;
    if (Event) Event(out);
    return out;
}

} // namespace

// Hooks taken out in any order leave the event with exactly the handlers still hooked, in the
// order they were chained, and at last the event's own handler alone.
TEST(EventHookTest, HooksTakenOutInAnyOrderLeaveTheOthersChained) {
    struct Case {
        const char* Name;
        std::vector<int> Order; // which hook goes first, second, third
        std::vector<std::string> Left;
    };
    const Case cases[] = {
        {"newest first", {2, 1, 0}, {"BAo", "Ao", "o"}},
        {"oldest first", {0, 1, 2}, {"CBo", "Co", "o"}},
        {"middle first", {1, 0, 2}, {"CAo", "Co", "o"}},
        {"middle first, then newest", {1, 2, 0}, {"CAo", "Ao", "o"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TEvent event = [](std::string& Out) { Out += "o"; };
        std::unique_ptr<THook> hooks[] = {Named(event, "A"), Named(event, "B"), Named(event, "C")};
        EXPECT_EQ(Fire(event), "CBAo");
        EXPECT_EQ(THook::Hooks(event), 3);
        for (size_t i = 0; i < c.Order.size(); ++i) {
            hooks[c.Order[i]].reset();
            EXPECT_EQ(Fire(event), c.Left[i]);
            EXPECT_EQ(THook::Hooks(event), int(2 - i));
        }
    }
}

// A handler that kept a hook's handler to call it (as code that saves and restores an event
// does) keeps working after the hook went: the hook passes through to what was behind it, and
// putting the kept handler back brings no handler of the hook back.
TEST(EventHookTest, AHookTakenOutBehindAPlainHandlerPassesThrough) {
    TEvent event = [](std::string& Out) { Out += "o"; };
    auto a = Named(event, "A");
    TEvent kept = event;
    event = [kept](std::string& Out) {
        Out += "p";
        kept(Out);
    };
    EXPECT_EQ(Fire(event), "pAo");
    a.reset();
    EXPECT_EQ(Fire(event), "po");
    event = kept;
    EXPECT_EQ(Fire(event), "o");
}

// A hook may be taken out, and another put in, while the event runs: the running handlers
// finish and the chain after the call is what is hooked then.
TEST(EventHookTest, HooksTakenOutWhileTheEventRuns) {
    TEvent event = [](std::string& Out) { Out += "o"; };
    auto a = Named(event, "A");
    std::unique_ptr<THook> b = std::make_unique<THook>();
    std::unique_ptr<THook> c;
    b->Hook(event, [&](const TEvent& Behind, std::string& Out) {
        Out += "B";
        a.reset(); // the one behind goes before it is called
        c = Named(event, "C");
        const TEvent behind = Behind;
        b.reset(); // and this one itself
        if (behind) behind(Out);
    });
    EXPECT_EQ(Fire(event), "Bo");
    EXPECT_EQ(Fire(event), "Co");
    c.reset();
    EXPECT_EQ(Fire(event), "o");
    EXPECT_EQ(THook::Hooks(event), 0);
}

// An event whose owner went first is never written to: the hook forgets it.
TEST(EventHookTest, AForgottenEventIsNotWrittenTo) {
    THook hook;
    {
        auto event = std::make_unique<TEvent>();
        hook.Hook(*event, [](const TEvent&, std::string& Out) { Out += "h"; });
        EXPECT_TRUE(hook.Hooked());
        EXPECT_EQ(Fire(*event), "h");
        hook.Forget();
    }
    EXPECT_FALSE(hook.Hooked());
    hook.Unhook();
}

// A chained handler stays for the event's life, and hooks around it come and go through it.
TEST(EventHookTest, AChainedHandlerStaysAndOthersGoAroundIt) {
    TEvent event;
    auto a = Named(event, "A");
    THook::Chain(event, [](const TEvent& Behind, std::string& Out) {
        Out += "x";
        if (Behind) Behind(Out);
    });
    auto b = Named(event, "B");
    EXPECT_EQ(Fire(event), "BxA");
    a.reset();
    EXPECT_EQ(Fire(event), "Bx");
    b.reset();
    EXPECT_EQ(Fire(event), "x");
    EXPECT_EQ(THook::Hooks(event), 1);
}
