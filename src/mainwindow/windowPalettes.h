#pragma once
// The main window's four palettes, focused or inactive, each dark or light, as data: which
// colour each palette target receives. `setTheme` pushes a focused palette and
// `setThemeNoFocus` an inactive one; both read only the appearance to choose. Also the rule
// by which the window's painters choose normal or double-resolution pictures.
#include <QColor>
#include <QString>

#include <array>
#include <optional>

namespace windowPalettes {

// One of the settings sidebar's theme colours, by its property name.
struct SidebarColour {
  const char* name;
  QColor colour;
};

// The zoom slider's colours (`customHorizSlider`).
struct SliderColours {
  QColor borderColor, borderShadowColor, fillColor, gradientStart, gradientEnd, handleBorder,
      gradientHighlightStart, gradientHighlightEnd, FillProgressColour;
};

struct WindowPalette {
  // Shared state.
  QColor libListboxColor;
  // The window's own properties.
  QColor titleColour, titleShadowColour;
  bool boolTitleShadow = true;
  QColor midColour, endColour, toolbarBorderBottom, sidebarBackground;
  bool useSidebarImage = false;
  QColor blankSettingsColor, colButtonImage, backgroundColour;
  // The window's framework BackColor: set (to backgroundColour) by the inactive palettes only.
  std::optional<QColor> BackColor;
  // Labels (TextColor).
  QColor labTime, labTimeShadow, labTrack, labTrackShadow, labTotalTime;
  // Lines (LineColor).
  QColor lineSidebar, linePlayhead, linePlayheadDetails;
  // Each of the seven buttons in paletteButtons.
  QColor imageColor, imageColorHighlight;
  SliderColours sliderZoom;
  // All eight colours of the sidebar scroller (`settingsScroller`) alike.
  QColor settingsScroller;
  // The settings sidebar's 44 theme colours.
  std::array<SidebarColour, 44> SettingsSidebar;

  // A sidebar colour by name; nothing when the name is not one of the 44.
  std::optional<QColor> sidebarColour(const QString& name) const;
};

// The palette for the focus state and the appearance.
const WindowPalette& windowPalette(bool focused, bool darkMode);

// The buttons a push recolours and whose picture caches it empties, in `resetImageCaches`'
// order.
inline constexpr std::array<const char*, 7> paletteButtons{
    "butFF", "butLoop", "butPlay", "butRW", "butShuffle", "butZoomIn", "butZoomOut"};

// The desktop's window colour in the dark or light appearance: what the content shows
// where no control draws, the top strip included.
QColor desktopWindowColour(bool darkMode);

// `general.intFocus` after a push: 1 focused, 0 inactive.
inline constexpr int intFocusFor(bool focused) { return focused ? 1 : 0; }

// `isRetina`: the window's backing scale factor as the painters use it. A window without a
// native window (or a platform that reports nothing usable) counts as normal resolution, 1.0.
float isRetina(double backingScaleFactor);
// Whether the painters draw the double-resolution pictures at that factor.
bool drawsRetinaPictures(float scale);

}  // namespace windowPalettes
