/*
 * Checks the object runtime through its public calls: class lookup, hooking, adding methods,
 * instance variables and class methods. Each test builds its own Runtime, so class names and hooks
 * from one test cannot reach another. The test methods are lambdas that note their run in captured
 * local variables, and the assertions read those variables after a send.
 */
#include "platform/objc/runtime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace objc {
namespace {

TEST(Runtime, ClassesAreFoundByNameAndUnknownNamesGiveNone) {
  Runtime rt;
  Class& base = rt.registerClass("NSObject");
  Class& sb = rt.registerClass("SpringBoard", &base);
  EXPECT_EQ(rt.objc_getClass("SpringBoard"), &sb);
  EXPECT_EQ(rt.objc_getClass("NoSuchClass"), nullptr);
  EXPECT_TRUE(sb.isSubclassOf(base));
}

TEST(Runtime, SecondHookReceivesTheFirstAndChainsOutside) {
  Runtime rt;
  Class& cls = rt.registerClass("SBLockScreenManager");
  std::vector<std::string> calls;
  rt.defineMethod(cls, "unlock", Imp([&](Object&, const Args&) { calls.push_back("platform"); return std::any{}; }));
  // Both slots are declared before the lambdas, which capture them by reference: MSHookMessageEx
  // fills a slot only after its replacement has been built. Captured by value they would stay
  // empty, and calling an empty Imp silently does nothing, so the chain would break.
  Imp first, second;
  rt.MSHookMessageEx(&cls, "unlock", Imp([&](Object& self, const Args& a) {
                       first(self, a);
                       calls.push_back("first");
                       return std::any{};
                     }),
                     &first);
  rt.MSHookMessageEx(&cls, "unlock", Imp([&](Object& self, const Args& a) {
                       second(self, a);
                       calls.push_back("second");
                       return std::any{};
                     }),
                     &second);
  auto obj = rt.createInstance(cls);
  rt.send(obj.get(), "unlock");
  // The send enters the second replacement, whose slot holds the first, whose slot holds the
  // platform method. Each replacement logs after its inner call returns, so the innermost name
  // comes first.
  EXPECT_EQ(calls, (std::vector<std::string>{"platform", "first", "second"}));
}

TEST(Runtime, HookOfAnInheritedMethodReceivesTheInheritedImplementation) {
  Runtime rt;
  Class& base = rt.registerClass("Base");
  Class& derived = rt.registerClass("Derived", &base);
  int platformCalls = 0;
  rt.defineMethod(base, "m", Imp([&](Object&, const Args&) { ++platformCalls; return std::any{}; }));
  Imp slot;
  // Derived has no "m" of its own, so the slot receives Base's implementation.
  rt.MSHookMessageEx(&derived, "m", Imp([&](Object& s, const Args& a) { return slot(s, a); }), &slot);
  auto obj = rt.createInstance(derived);
  rt.send(obj.get(), "m");
  EXPECT_EQ(platformCalls, 1);
  auto baseObj = rt.createInstance(base);
  rt.send(baseObj.get(), "m");
  // The count moves from 1 to 2 because the hook went on Derived alone and Base still answers with
  // its own method.
  EXPECT_EQ(platformCalls, 2);
}

TEST(Runtime, AddMethodNeverReplacesAndHookOfMissingClassDoesNothing) {
  Runtime rt;
  Class& cls = rt.registerClass("SpringBoard");
  int which = 0;
  EXPECT_TRUE(rt.class_addMethod(&cls, "configureTimer", Imp([&](Object&, const Args&) { which = 1; return std::any{}; }), "v@:"));
  EXPECT_FALSE(rt.class_addMethod(&cls, "configureTimer", Imp([&](Object&, const Args&) { which = 2; return std::any{}; }), "v@:"));
  EXPECT_FALSE(rt.class_addMethod(nullptr, "x", Imp(), "v@:"));
  auto obj = rt.createInstance(cls);
  rt.send(obj.get(), "configureTimer");
  EXPECT_EQ(which, 1);
  Imp slot;
  rt.MSHookMessageEx(nullptr, "x", Imp(), &slot);
  // With no class to hook, the slot is left as it was, here empty.
  EXPECT_FALSE(slot);
  EXPECT_FALSE(rt.send(obj.get(), "unknownSelector").has_value());
  EXPECT_FALSE(rt.send(nullptr, "configureTimer").has_value());
}

TEST(Runtime, InstanceVariablesMustBeDeclared) {
  Runtime rt;
  Class& cls = rt.registerClass("PLStaticWallpaperImageViewController", nullptr, {"_wallpaperMode"});
  auto obj = rt.createInstance(cls);
  // A declared variable reads 0 before it is set; an undeclared one reads as none.
  EXPECT_EQ(obj->instanceVariable("_wallpaperMode"), 0);
  EXPECT_TRUE(rt.object_setInstanceVariable(obj.get(), "_wallpaperMode", 2));
  EXPECT_EQ(obj->instanceVariable("_wallpaperMode"), 2);
  EXPECT_FALSE(rt.object_setInstanceVariable(obj.get(), "_other", 1));
  EXPECT_EQ(obj->instanceVariable("_other"), std::nullopt);
}

TEST(Runtime, ClassMethodsAreSentToTheClassObject) {
  Runtime rt;
  Class& cls = rt.registerClass("LAActivator");
  rt.defineMethod(cls, "sharedInstance", Imp([](Object&, const Args&) { return std::any(std::string("shared")); }), true);
  // The method wraps a std::string explicitly because as() needs the exact type: a bare literal
  // would travel as a const char* and come back as none.
  EXPECT_EQ(as<std::string>(rt.sendToClass("LAActivator", "sharedInstance")), "shared");
  EXPECT_FALSE(rt.sendToClass("Missing", "sharedInstance").has_value());
}

}  // namespace
}  // namespace objc
