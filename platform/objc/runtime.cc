/*
 * Models Objective-C classes, instance variables and message sending in plain C++. Each newly
 * registered class gets a metaclass and a class object whose isa is that metaclass, so one lookup
 * along the superclass chain serves both instance and class messages. Methods are kept per class,
 * and a subclass's entry hides the inherited one. The runtime owns classes and metaclasses, while
 * the links between them are plain pointers.
 */
#include "platform/objc/runtime.h"

#include <algorithm>

namespace objc {

std::optional<std::intptr_t> Object::instanceVariable(std::string_view name) const {
  // A declared variable that was never set reads as 0; an undeclared one gives none, so callers
  // can tell the two apart.
  if (!isa_->declaresInstanceVariable(name)) return std::nullopt;
  auto it = ivars_.find(name);
  return it == ivars_.end() ? std::intptr_t{0} : it->second;
}

Imp Class::lookup(std::string_view selector) const {
  for (const Class* c = this; c; c = c->super_) {
    auto it = c->methods_.find(selector);
    if (it != c->methods_.end()) return it->second;
  }
  return {};
}

bool Class::declaresInstanceVariable(std::string_view name) const {
  for (const Class* c = this; c; c = c->super_) {
    if (std::find(c->ivarNames_.begin(), c->ivarNames_.end(), name) != c->ivarNames_.end()) return true;
  }
  return false;
}

bool Class::isSubclassOf(const Class& other) const {
  for (const Class* c = this; c; c = c->super_) {
    if (c == &other) return true;
  }
  return false;
}

Class& Runtime::registerClass(std::string name, Class* superclass, std::vector<std::string> ivars) {
  // A second registration under a name returns the first class and ignores the new superclass and
  // variables.
  if (auto it = classes_.find(name); it != classes_.end()) return *it->second;
  auto meta = std::make_unique<Class>();
  meta->name_ = name;
  // The metaclass chain mirrors the class chain, which lets a subclass inherit class methods.
  meta->super_ = superclass ? superclass->meta_ : nullptr;
  auto cls = std::make_unique<Class>();
  cls->name_ = name;
  cls->super_ = superclass;
  cls->meta_ = meta.get();
  cls->ivarNames_ = std::move(ivars);
  cls->classObject_ = std::make_unique<Object>(*meta);
  Class& result = *cls;
  metaclasses_.push_back(std::move(meta));
  classes_.emplace(std::move(name), std::move(cls));
  return result;
}

void Runtime::defineMethod(Class& cls, std::string selector, Imp imp, bool classMethod) {
  Class& target = classMethod && cls.meta_ ? *cls.meta_ : cls;
  target.methods_[std::move(selector)] = std::move(imp);
}

Class* Runtime::objc_getClass(std::string_view name) const {
  auto it = classes_.find(name);
  return it == classes_.end() ? nullptr : it->second.get();
}

bool Runtime::class_addMethod(Class* cls, std::string_view selector, Imp imp, std::string_view /*types*/) {
  if (!cls || cls->hasOwnMethod(selector)) return false;
  cls->methods_.emplace(std::string(selector), std::move(imp));
  return true;
}

void Runtime::MSHookMessageEx(Class* cls, std::string_view selector, Imp replacement, Imp* slot) {
  if (!cls) return;
  // Read before the table changes, or the slot would get the replacement itself. The lookup may
  // find an inherited method: if A defines it and its subclass B is hooked, the slot gets A's, B
  // gains its own entry and A is untouched.
  Imp previous = cls->lookup(selector);
  cls->methods_[std::string(selector)] = std::move(replacement);
  if (slot) *slot = std::move(previous);
}

bool Runtime::object_setInstanceVariable(Object* object, std::string_view name, std::intptr_t value) {
  if (!object || !object->isa().declaresInstanceVariable(name)) return false;
  object->ivars_[std::string(name)] = value;
  return true;
}

std::any Runtime::send(Object* receiver, std::string_view selector, const Args& args) const {
  if (!receiver) return {};
  Imp imp = receiver->isa().lookup(selector);
  return imp(*receiver, args);
}

std::any Runtime::sendToClass(std::string_view className, std::string_view selector, const Args& args) const {
  Class* cls = objc_getClass(className);
  return cls ? send(&cls->classObject(), selector, args) : std::any{};
}

bool Runtime::respondsToSelector(const Object* receiver, std::string_view selector) const {
  return receiver && static_cast<bool>(receiver->isa().lookup(selector));
}

}  // namespace objc
