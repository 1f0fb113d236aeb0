#pragma once

#include <cstdint>

namespace fw {

// The appearance the custom controls draw in, as the program's palette
// pushes set it: the system's dark or light appearance, the active theme,
// whether the window has the focus, and whether a palette has been applied
// (looks painted before the first push, or during one, are not kept). The
// program's shared state names these same values (general::boolIsDarkMode,
// intActiveTheme, intFocus, boolThemeSet); the controls read them here.
//
// GUI thread only.
struct Appearance {
  bool dark = false;
  int64_t theme = 0;
  int64_t focus = 1;  // 1 while the window has the focus
  bool themeSet = false;
};

// The one appearance of the program.
extern Appearance gAppearance;
inline const Appearance& appearance() { return gAppearance; }

}  // namespace fw
