/*
 * Assembles the process from its services and wires the clock to the status bar. Members are built
 * in the order the header declares them, so environment_ comes last, after the services it is
 * assembled from.
 */
#include "platform/springboard/home_screen_process.h"

#include "platform/activator/activator.h"
#include "platform/imaging/wallpaper_controller.h"

namespace springboard {

HomeScreenProcess::HomeScreenProcess(const HomeScreenOptions& options, foundation::RunLoop& loop,
                                     foundation::Log& log, photos::LibraryFactory& photoLibrary)
    : loop_(loop),
      root_(options.root),
      darwin_(loop),
      distributed_(loop),
      local_(loop),
      timers_(loop, runtime_),
      random_(options.seed),
      wallpapers_(root_),
      photoGate_(photoLibrary),
      platform_(runtime_, loop),
      clock_(loop, local_,
             [this] {
               // Clock events before launch are dropped, which leaves the status bar text empty
               // until the first one afterwards.
               if (platform_.launched()) platform_.refreshStatusBarClock();
             }),
      environment_{runtime_, loop,    darwin_, distributed_, local_,         log,
                   timers_,  random_, root_,   photoGate_,   options.screen, options.bundleIdentifier,
                   wallpapers_.writeAhead()} {
  imaging::registerWallpaperClasses(runtime_, wallpapers_);
  if (options.activatorInstalled) activator::installActivator(runtime_);
  // Started only once the classes are registered.
  clock_.start();
}

void HomeScreenProcess::legibilityChanged() { imaging::reportLegibilityChange(runtime_); }

}  // namespace springboard
