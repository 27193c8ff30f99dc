/*
 * Exercises the runtime classes and the host functions together against a real runtime. The
 * fixture registers a listener class whose event method records what it was sent in the fixture's
 * fields; each test decides whether Activator is installed, registers listeners by message, then
 * compares the host functions' results with those records. Installation has to come before
 * registration, because a registration sent earlier has no shared instance to land in.
 */
#include "platform/activator/activator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/activator/host.h"

namespace activator {
namespace {

constexpr const char* kName = "com.example.listener";

// A listener as the tweak makes one: a runtime class answering the LAListener messages, registered
// through the messages Activator answers.
class ActivatorTest : public testing::Test {
 protected:
  // Only the listener class is set up here. Installing Activator is left to each test, so that its
  // absence can be tested too.
  void SetUp() override {
    listenerClass_ = &runtime_.registerClass("TestListener");
    // The lambda writes to the fixture through this, so every instance of the class reports into
    // the same fields, whichever name it was registered under.
    runtime_.defineMethod(*listenerClass_, "activator:receiveEvent:", objc::Imp([this](objc::Object&, const objc::Args& args) {
                            receivedActivator_ = objc::arg<objc::Object*>(args, 0).value_or(nullptr);
                            objc::Object* event = objc::arg<objc::Object*>(args, 1).value_or(nullptr);
                            // The class name is copied rather than the event pointer kept, because
                            // sendEvent destroys the event when it returns.
                            receivedEventClass_ = event ? event->isa().name() : "";
                            ++events_;
                            // Sent through the runtime as a real listener would do it, so
                            // sendEvent's true result depends on setHandled: and isHandled
                            // agreeing.
                            if (markHandled_) runtime_.send(event, "setHandled:", {true});
                            return std::any{};
                          }));
  }

  // The caller owns the listener and must keep the result in a local: the activator's map holds a
  // bare pointer, which would dangle once the object is gone. The name is passed on as a
  // std::string, the type the registration method looks for; a const char* in the std::any would
  // not match.
  std::unique_ptr<objc::Object> registerListener(const std::string& name) {
    auto listener = runtime_.createInstance(*listenerClass_);
    objc::Object* activator =
        objc::as<objc::Object*>(runtime_.sendToClass("LAActivator", "sharedInstance")).value_or(nullptr);
    runtime_.send(activator, "registerListener:forName:", {listener.get(), name});
    return listener;
  }

  objc::Object* shared() {
    return objc::as<objc::Object*>(runtime_.sendToClass("LAActivator", "sharedInstance")).value_or(nullptr);
  }

  objc::Runtime runtime_;
  objc::Class* listenerClass_ = nullptr;
  objc::Object* receivedActivator_ = nullptr;
  std::string receivedEventClass_;
  int events_ = 0;
  // Set to false to play a listener that receives the event but does not claim it.
  bool markHandled_ = true;
};

TEST_F(ActivatorTest, NotInstalledLooksAbsent) {
  EXPECT_EQ(runtime_.objc_getClass("LAActivator"), nullptr);
  EXPECT_FALSE(activatorInstalled(runtime_));
  // With no class to ask, the activator pointer falls back to null and the registration is sent to
  // that null object.
  auto listener = registerListener(kName);  // the sends reach nothing
  EXPECT_EQ(sendEvent(runtime_, kName), std::nullopt);
  EXPECT_EQ(localizedTitle(runtime_, kName), std::nullopt);
  EXPECT_TRUE(registeredListenerNames(runtime_).empty());
  EXPECT_EQ(events_, 0);
}

TEST_F(ActivatorTest, RegisteredListenerReceivesEventsWithTheSharedActivatorAndAFreshEvent) {
  installActivator(runtime_);
  ASSERT_NE(shared(), nullptr);
  // Asking twice must give the same object, or listeners registered through one would be missing
  // from the other.
  EXPECT_EQ(shared(), shared());
  auto listener = registerListener(kName);

  EXPECT_EQ(sendEvent(runtime_, kName), std::optional<bool>(true));
  EXPECT_EQ(receivedActivator_, shared());
  EXPECT_EQ(receivedEventClass_, "LAEvent");

  // Each event starts unhandled: a listener that leaves it alone reports false.
  markHandled_ = false;
  EXPECT_EQ(sendEvent(runtime_, kName), std::optional<bool>(false));
  // The unhandled event was delivered too, so false means received but not claimed, unlike the
  // nullopt for an unknown name.
  EXPECT_EQ(events_, 2);
}

TEST_F(ActivatorTest, UnknownNameGivesNoneAndNilListenersAreIgnored) {
  installActivator(runtime_);
  auto listener = registerListener(kName);
  // The cast makes the std::any hold an objc::Object* that is null. A bare nullptr would have
  // another type and test the type check instead of the null check.
  runtime_.send(shared(), "registerListener:forName:", {static_cast<objc::Object*>(nullptr), std::string("nil")});
  // Here the first argument has the wrong type, so the read as objc::Object* yields nothing and no
  // entry named "wrong" appears.
  runtime_.send(shared(), "registerListener:forName:", {std::string("not an object"), std::string("wrong")});
  EXPECT_EQ(sendEvent(runtime_, "com.example.other"), std::nullopt);
  EXPECT_EQ(sendEvent(runtime_, "nil"), std::nullopt);
  EXPECT_EQ(registeredListenerNames(runtime_), std::vector<std::string>{kName});
  EXPECT_EQ(events_, 0);
}

TEST_F(ActivatorTest, ReinstallKeepsRegistrationsAndLatestRegistrationWins) {
  installActivator(runtime_);
  auto first = registerListener("b.listener");
  // The second install falls between two registrations: "b.listener" must survive it, and
  // "a.listener" must reach the same instance.
  installActivator(runtime_);
  auto second = registerListener("a.listener");
  // Registered as b then a, listed as a then b: the order comes from the names and not from the
  // time of registration.
  EXPECT_EQ(registeredListenerNames(runtime_), (std::vector<std::string>{"a.listener", "b.listener"}));

  // The first listener is still alive in its local, so the two objects have different addresses
  // and the pointer comparison below can tell them apart.
  auto replacement = registerListener("b.listener");
  EXPECT_EQ(objc::as<objc::Object*>(runtime_.send(shared(), "listenerForName:", {std::string("b.listener")})),
            std::optional<objc::Object*>(replacement.get()));
}

TEST_F(ActivatorTest, EventHandledFlagFollowsTheLastSetHandled) {
  installActivator(runtime_);
  // The event is made directly instead of through sendEvent, which lets the flag be read between
  // one setHandled: and the next.
  auto event = runtime_.createInstance(*runtime_.objc_getClass("LAEvent"));
  EXPECT_EQ(objc::as<bool>(runtime_.send(event.get(), "isHandled")), std::optional<bool>(false));
  runtime_.send(event.get(), "setHandled:", {true});
  EXPECT_EQ(objc::as<bool>(runtime_.send(event.get(), "isHandled")), std::optional<bool>(true));
  runtime_.send(event.get(), "setHandled:", {std::string("yes")});  // wrong type: ignored
  EXPECT_EQ(objc::as<bool>(runtime_.send(event.get(), "isHandled")), std::optional<bool>(true));
  runtime_.send(event.get(), "setHandled:", {false});
  EXPECT_EQ(objc::as<bool>(runtime_.send(event.get(), "isHandled")), std::optional<bool>(false));
}

TEST_F(ActivatorTest, QuestionsReachTheListenerWithActivatorAndName) {
  installActivator(runtime_);
  std::vector<std::string> askedNames;
  std::vector<objc::Object*> askedActivators;
  // Each answer method calls this first, so the two vectors show who asked and for which name, in
  // the order of the calls.
  auto record = [&](const objc::Args& args) {
    askedActivators.push_back(objc::arg<objc::Object*>(args, 0).value_or(nullptr));
    askedNames.push_back(objc::arg<std::string>(args, 1).value_or(""));
  };
  auto image = std::make_shared<imaging::Image>();
  // These lambdas refer to locals of this test by reference, so the questions must be asked before
  // the test body ends.
  runtime_.defineMethod(*listenerClass_, "activator:requiresLocalizedGroupForListenerName:",
                        objc::Imp([&](objc::Object&, const objc::Args& a) -> std::any { record(a); return std::string("Group"); }));
  // Returns a const char* where the group returns a std::string, covering both text forms that the
  // host accepts.
  runtime_.defineMethod(*listenerClass_, "activator:requiresLocalizedTitleForListenerName:",
                        objc::Imp([&](objc::Object&, const objc::Args& a) -> std::any { record(a); return "Title"; }));
  // An int is neither text form, so the host reports no description although the listener did
  // answer.
  runtime_.defineMethod(*listenerClass_, "activator:requiresLocalizedDescriptionForListenerName:",
                        objc::Imp([&](objc::Object&, const objc::Args& a) -> std::any { record(a); return 42; }));
  runtime_.defineMethod(*listenerClass_, "activator:requiresCompatibleEventModesForListenerWithName:",
                        objc::Imp([&](objc::Object&, const objc::Args& a) -> std::any {
                          record(a);
                          return std::vector<std::string>{"springboard", "lockscreen"};
                        }));
  runtime_.defineMethod(*listenerClass_, "activator:requiresSmallIconForListenerName:scale:",
                        objc::Imp([&](objc::Object&, const objc::Args& a) -> std::any {
                          record(a);
                          // Scale 3.0 passes the comparison and gets the image; scale 2.0 does not
                          // exceed 2.0 and gets the empty answer, which the host turns into null.
                          // Both calls have been recorded by then.
                          if (objc::arg<double>(a, 2).value_or(0) > 2.0) return image;
                          return {};
                        }));
  auto listener = registerListener(kName);

  EXPECT_EQ(localizedGroup(runtime_, kName), std::optional<std::string>("Group"));
  EXPECT_EQ(localizedTitle(runtime_, kName), std::optional<std::string>("Title"));
  EXPECT_EQ(localizedDescription(runtime_, kName), std::nullopt);  // not a text
  EXPECT_EQ(compatibleEventModes(runtime_, kName), (std::vector<std::string>{"springboard", "lockscreen"}));
  EXPECT_EQ(smallIcon(runtime_, kName, 3.0), image);
  EXPECT_EQ(smallIcon(runtime_, kName, 2.0), nullptr);
  // Six questions were asked: group, title, description, modes, and the small icon twice.
  EXPECT_EQ(askedNames, std::vector<std::string>(6, kName));
  EXPECT_EQ(askedActivators, std::vector<objc::Object*>(6, shared()));

  EXPECT_EQ(localizedGroup(runtime_, "com.example.other"), std::nullopt);
  EXPECT_EQ(compatibleEventModes(runtime_, "com.example.other"), std::nullopt);
}

}  // namespace
}  // namespace activator
