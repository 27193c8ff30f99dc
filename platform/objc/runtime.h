// A small object runtime: classes looked up by name, methods looked up by selector text, instance
// variables, and method replacement with the hooking substrate's contract. The home-screen host sends
// every platform call through it, so a replaced method takes effect exactly as on the device.
//
// Single-threaded: every call comes from the process's main thread.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace objc {

class Object;
class Class;

// Arguments and results travel as std::any: nil is an empty any.
using Args = std::vector<std::any>;

// A method implementation. Calling an empty Imp does nothing and returns nil, so a replacement may
// always call on through its slot.
class Imp {
 public:
  using Fn = std::function<std::any(Object& self, const Args& args)>;
  Imp() = default;
  Imp(Fn fn) : fn_(std::move(fn)) {}  // NOLINT: implicit on purpose, lambdas become Imps
  explicit operator bool() const { return static_cast<bool>(fn_); }
  std::any operator()(Object& self, const Args& args = {}) const { return fn_ ? fn_(self, args) : std::any{}; }

 private:
  Fn fn_;
};

// An instance. A class's own class object is an Object too (its isa is the metaclass), so class
// methods are sent like any other message.
class Object {
 public:
  explicit Object(Class& isa) : isa_(&isa) {}
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  Class& isa() const { return *isa_; }
  // The value of an instance variable that the class (or a superclass) declares; none otherwise.
  std::optional<std::intptr_t> instanceVariable(std::string_view name) const;

 private:
  friend class Runtime;
  Class* isa_;
  std::map<std::string, std::intptr_t, std::less<>> ivars_;
};

class Class {
 public:
  const std::string& name() const { return name_; }
  Class* superclass() const { return super_; }
  bool isMetaclass() const { return meta_ == nullptr; }
  // The class object: send class methods to it.
  Object& classObject() { return *classObject_; }
  // The implementation in force for a selector, searching superclasses; an empty Imp when none.
  Imp lookup(std::string_view selector) const;
  bool hasOwnMethod(std::string_view selector) const { return methods_.count(selector) > 0; }
  bool declaresInstanceVariable(std::string_view name) const;
  // Whether this class is, or inherits from, the other.
  bool isSubclassOf(const Class& other) const;

 private:
  friend class Runtime;
  std::string name_;
  Class* super_ = nullptr;
  Class* meta_ = nullptr;  // null for a metaclass itself
  std::unique_ptr<Object> classObject_;
  std::map<std::string, Imp, std::less<>> methods_;
  std::vector<std::string> ivarNames_;
};

class Runtime {
 public:
  Runtime() = default;
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Platform side: declare a class (the superclass must exist already). Returns the existing class
  // when the name is taken.
  Class& registerClass(std::string name, Class* superclass = nullptr, std::vector<std::string> ivars = {});
  // Platform side: give a class (or, with classMethod, its metaclass) a method, replacing any.
  void defineMethod(Class& cls, std::string selector, Imp imp, bool classMethod = false);

  // The class with that name, or none.
  Class* objc_getClass(std::string_view name) const;
  // Adds a method the class does not have itself; never replaces one. Returns whether it was added.
  bool class_addMethod(Class* cls, std::string_view selector, Imp imp, std::string_view types);
  // Replaces the method; *slot receives the implementation in force before (inherited ones included),
  // so a second replacement of one selector receives the first. A missing class does nothing.
  void MSHookMessageEx(Class* cls, std::string_view selector, Imp replacement, Imp* slot);
  // Sets an instance variable the object's class declares; false (and nothing set) otherwise.
  bool object_setInstanceVariable(Object* object, std::string_view name, std::intptr_t value);

  // objc_msgSend: runs the implementation in force. A message nobody answers, or one sent to nil,
  // does nothing and returns nil.
  std::any send(Object* receiver, std::string_view selector, const Args& args = {}) const;
  std::any sendToClass(std::string_view className, std::string_view selector, const Args& args = {}) const;
  bool respondsToSelector(const Object* receiver, std::string_view selector) const;

  // Makes an instance of a class; the caller owns it.
  std::unique_ptr<Object> createInstance(Class& cls) const { return std::make_unique<Object>(cls); }

 private:
  std::map<std::string, std::unique_ptr<Class>, std::less<>> classes_;
  std::vector<std::unique_ptr<Class>> metaclasses_;
};

// Typed access to an argument or result: none when absent or of another type.
template <typename T>
std::optional<T> as(const std::any& value) {
  if (const T* p = std::any_cast<T>(&value)) return *p;
  return std::nullopt;
}
template <typename T>
std::optional<T> arg(const Args& args, std::size_t i) {
  return i < args.size() ? as<T>(args[i]) : std::nullopt;
}

}  // namespace objc
