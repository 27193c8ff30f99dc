/*
 * Derives the bus name that ties a host to its device root, and describes the control interface as
 * XML.
 */
#include "hosts/control_client/control_interface.h"

#include <glib.h>

namespace hosts::control {

std::string busNameForRoot(const std::string& canonicalRoot) {
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, canonicalRoot.c_str(),
                                                static_cast<gssize>(canonicalRoot.size()));
  // The "r" keeps this part from starting with a digit, which D-Bus forbids in well-known names.
  std::string name = "org.lumiroll.HomeScreen.r" + std::string(digest, 16);
  g_free(digest);
  return name;
}

// The names must match kInterface, kEventSignal and the method names the client calls.
const char* const kIntrospectionXml = R"(<node>
  <interface name="org.lumiroll.HomeScreen1">
    <method name="Lock"/>
    <method name="Unlock"/>
    <method name="Legibility"/>
    <method name="Activator"><arg name="listener" type="s" direction="in"/></method>
    <method name="Status"><arg name="json" type="s" direction="out"/></method>
    <method name="StopDesktop"/>
    <signal name="Event"><arg name="json" type="s"/></signal>
  </interface>
</node>)";

}  // namespace hosts::control
