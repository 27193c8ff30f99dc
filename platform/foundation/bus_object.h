// One object exported on a bus connection, driven by its interface's introspection XML: the bus
// checks each call's method and argument types against the XML before a handler sees it, every
// call reaches one handler on the main loop as an Invocation that is answered exactly once (later,
// if the handler keeps it), and signals are emitted by their names in the XML.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/session_bus.h"

// GLib's own declaration, repeated so that this header needs no GLib include.
typedef struct _GDBusMethodInvocation GDBusMethodInvocation;

namespace foundation {

class BusObject {
 public:
  // A method call awaiting its answer. Move-only; one that ends unanswered answers with
  // "org.freedesktop.DBus.Error.Failed", so no caller waits for a call nobody holds.
  class Invocation {
   public:
    explicit Invocation(GDBusMethodInvocation* invocation);
    Invocation(Invocation&& other) noexcept;
    Invocation& operator=(Invocation&& other) noexcept;
    Invocation(const Invocation&) = delete;
    Invocation& operator=(const Invocation&) = delete;
    ~Invocation();

    // The caller's unique name (":1.42").
    std::string sender() const;
    std::string method() const;
    // How many arguments it has, and the text of argument `index` (empty for one that is no text);
    // the types are the XML's.
    std::size_t argumentCount() const;
    std::string text(std::size_t index) const;
    // The answers, each ending the invocation: no value, one text (a method whose out argument is
    // one "s"), or an error of that D-Bus error name.
    void answer();
    void answer(const std::string& text);
    void fail(const std::string& errorName, const std::string& message);
    bool answered() const { return invocation_ == nullptr; }

   private:
    GDBusMethodInvocation* invocation_;
  };
  using Handler = std::function<void(Invocation call)>;

  // Exports the first interface of `introspectionXml` at `path` on `bus` until the object is gone;
  // none, with the bus's reason in `error`, when the XML does not parse or the path is taken. `bus` must
  // outlive the object; `handler` is never called after it is gone.
  static std::unique_ptr<BusObject> exportObject(SessionBus& bus, const std::string& path,
                                                 const char* introspectionXml, Handler handler, std::string* error);
  ~BusObject();
  BusObject(const BusObject&) = delete;
  BusObject& operator=(const BusObject&) = delete;

  // Broadcasts the signal `name` with text arguments; false (nothing sent) when the XML names no such
  // signal with as many text arguments.
  bool emit(const std::string& name, const std::vector<std::string>& texts);

  const std::string& interface() const { return interface_; }

 private:
  struct Impl;
  BusObject(SessionBus& bus, std::string path, Handler handler);

  SessionBus& bus_;
  std::string path_;
  std::string interface_;
  Handler handler_;
  std::unique_ptr<Impl> impl_;
};

// Asks the bus for the well-known `name` without queueing: Taken (now this connection's), Held (by
// another connection), or Failed with the reason in `error`. It waits for the bus's answer: for a
// host's start, before its loop serves.
enum class NameRequest { Taken, Held, Failed };
NameRequest requestBusName(SessionBus& bus, const std::string& name, std::string* error);
// Gives the name back, waiting until the bus has it, so another process may take it at once: for a
// host's end, after its loop served.
void releaseBusName(SessionBus& bus, const std::string& name);

}  // namespace foundation
