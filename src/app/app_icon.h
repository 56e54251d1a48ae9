// The window's own icon, from the program's Qt resources.
#pragma once

namespace app {

// Sets the application's window icon (and the desktop file name, so a Wayland compositor finds the same icon).
// Needs a QGuiApplication.
void SetApplicationIcon();

}  // namespace app
