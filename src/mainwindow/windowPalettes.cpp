/*
 * Builds the main window's four palettes from colour literals and answers lookups on them. The
 * first call to windowPalette runs build for each palette index and keeps the results in a static
 * array, and later calls only return a reference into it. Single targets take their value from a
 * list of four, while the sidebar's entries are copied from the kSidebar table and searched by
 * name afterwards. Four, SidebarRow, build and windowPalette share one index order, so a change to
 * it must be made in all of them together.
 */
#include "mainwindow/windowPalettes.h"

#include <cmath>
#include <cstdint>

namespace windowPalettes {
namespace {

// A target's colour in the four palettes: focused dark, focused light, inactive dark,
// inactive light.
struct Four {
  std::uint32_t fd, fl, id, il;
  // The index is not checked and must be 0 to 3. The array repeats the order of the fields, so
  // at(2) gives id.
  std::uint32_t at(int i) const {
    const std::uint32_t v[4] = {fd, fl, id, il};
    return v[i];
  }
};

// The colours stand in the order of Four. The palettes copy only the name's pointer, so it must
// point to text that lives as long as they do, as a string literal does.
struct SidebarRow {
  const char* name;
  std::uint32_t fd, fl, id, il;
};

// clang-format off
constexpr SidebarRow kSidebar[44] = {
    {"sliderBorderColor", 0x747474, 0x747474, 0x747474, 0x747474},
    {"sliderBorderShadowColor", 0x555555, 0x555555, 0x555555, 0x555555},
    {"sliderFillColor", 0x555555, 0x555555, 0x555555, 0x555555},
    {"sliderFillProgressColour", 0x50B4E2, 0x50B4E2, 0x7E7B7D, 0x7E7B7D},
    {"sliderGradEnd", 0x373F43, 0x373F43, 0x373F43, 0x373F43},
    {"sliderGradEndHigh", 0x515B61, 0x515B61, 0x515B61, 0x515B61},
    {"sliderGradStart", 0x515B61, 0x515B61, 0x515B61, 0x515B61},
    {"sliderGradStartHigh", 0x373F43, 0x373F43, 0x373F43, 0x373F43},
    {"sliderHandleBorder", 0x1F2427, 0x1F2427, 0x1F2427, 0x1F2427},
    {"FreqColour", 0x9B9B9B, 0x9B9B9B, 0x7E7B7D, 0x7E7B7D},
    {"TitleColour", 0xE3E3E3, 0xE3E3E3, 0x7E7B7D, 0x7E7B7D},
    {"buttonBorderColor", 0x343434, 0x343434, 0x343434, 0x343434},
    {"buttonBorderShadowColor", 0x31383E, 0x31383E, 0x31383E, 0x31383E},
    {"buttonGradEnd", 0x4D4D4E, 0x373F43, 0x373F43, 0x373F43},
    {"buttonGradEndHigh", 0x515B61, 0x515B61, 0x515B61, 0x515B61},
    {"buttonGradStart", 0x4D4D4E, 0x515B61, 0x515B61, 0x515B61},
    {"buttonGradStartHigh", 0x373F43, 0x373F43, 0x373F43, 0x373F43},
    {"buttonImageColor", 0xE3E3E3, 0xE3E3E3, 0x7E7B7D, 0x7E7B7D},
    {"buttonImageColorHigh", 0xE3E3E3, 0xE3E3E3, 0x7E7B7D, 0x7E7B7D},
    {"checkBorderColour", 0x1F2427, 0x1F2427, 0x1F2427, 0x1F2427},
    {"checkGradEnd", 0x4D4D4E, 0x515B61, 0x515B61, 0x515B61},
    {"checkGradStart", 0x4D4D4E, 0x373F43, 0x373F43, 0x373F43},
    {"checkTickColour", 0xCCCCCC, 0xE1E1E1, 0x7E7B7D, 0x7E7B7D},
    {"DarkShadow", 0x000000, 0x1A1A1A, 0x1A1A1A, 0x1A1A1A},
    {"dropBorderColor", 0x343434, 0x343434, 0x343434, 0x343434},
    {"dropBorderShadowColor", 0x31383E, 0x31383E, 0x31383E, 0x31383E},
    {"dropGradEnd", 0x4D4D4E, 0x373F43, 0x373F43, 0x373F43},
    {"dropGradStart", 0x4D4D4E, 0x515B61, 0x515B61, 0x515B61},
    {"dropImageColor", 0xE3E3E3, 0xE3E3E3, 0x7E7B7D, 0x7E7B7D},
    {"FilterBackColour", 0x4D4D4E, 0x515B61, 0x515B61, 0x515B61},
    {"FilterBlockBackColour", 0x50B4E2, 0x50B4E2, 0x7E7B7D, 0x7E7B7D},
    {"FilterBlockBorderColour", 0x132673, 0x132673, 0x191919, 0x191919},
    {"FilterBorderColour", 0x191919, 0x191919, 0x191919, 0x191919},
    {"FilterTextColour", 0xE3E3E3, 0xE3E3E3, 0x7E7B7D, 0x7E7B7D},
    {"GradEndColour", 0x000000, 0x373F43, 0x373F43, 0x373F43},
    {"GradStartColour", 0x000000, 0x414B51, 0x414B51, 0x414B51},
    {"LightShadow", 0x000000, 0x41474B, 0x41474B, 0x41474B},
    {"line1colour", 0x373F43, 0x373F43, 0x373F43, 0x373F43},
    {"line2colour", 0x515B61, 0x515B61, 0x515B61, 0x515B61},
    {"selectBackColour", 0x4D4D4E, 0x515B61, 0x515B61, 0x515B61},
    {"selectBorderColour", 0x191919, 0x191919, 0x191919, 0x191919},
    {"selectBorderShadow", 0x555555, 0x555555, 0x555555, 0x555555},
    {"selectTextColour", 0xFCFCF7, 0xFCFCF7, 0x7E7B7D, 0x7E7B7D},
    {"SettingsColour", 0xE3E3E3, 0xE3E3E3, 0x7E7B7D, 0x7E7B7D},
};
// clang-format on

QColor rgb(std::uint32_t v) {
  // Takes 0xRRGGBB apart byte by byte: 0x50B4E2 gives red 80, green 180 and blue 226. Bits above
  // the low 24 are ignored, and the colour is opaque.
  return QColor(static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                static_cast<int>(v & 0xFF));
}

// Palette i: 0 focused dark, 1 focused light, 2 inactive dark, 3 inactive light.
WindowPalette build(int i) {
  // Picks palette i's value out of a braced list of four: for titleColour below, i = 1 takes the
  // second value, 0x414141.
  auto c = [i](Four f) { return rgb(f.at(i)); };
  // Even indexes are dark and the first two are focused, so i = 2 is dark and inactive.
  const bool dark = i % 2 == 0;
  const bool focused = i < 2;
  WindowPalette p;
  p.libListboxColor = c({0xE4E8ED, 0xF2F1F3, 0xEBEBEB, 0xEBEBEB});

  p.titleColour = c({0xE3E3E3, 0x414141, 0x7E7B7D, 0x414141});
  p.titleShadowColour = c({0x373F43, 0xEDEAE8, 0x373F43, 0xEDEAE8});
  p.boolTitleShadow = true;
  p.midColour = c({0x4C585C, 0xDCDCDC, 0x4C585C, 0xF4F4F4});
  p.endColour = c({0x373F43, 0xCFCCCF, 0x373F43, 0xF4F4F4});
  p.toolbarBorderBottom = c({0x1A1A1A, 0x9D9D9D, 0x1A1A1A, 0x9D9D9D});
  p.sidebarBackground = c({0x171717, 0x768B9A, 0x171717, 0x768B9A});
  p.useSidebarImage = !dark;
  // Values given through rgb directly, here and below, are the same in all four palettes.
  p.blankSettingsColor = rgb(0x3F474F);
  p.colButtonImage = c({0xE3E3E3, 0x464646, 0x7E7B7D, 0xA3A3A3});
  p.backgroundColour = rgb(0xCECECE);
  // Has to come after backgroundColour is set, since it copies it. In the focused palettes
  // BackColor stays empty, so whoever applies a palette must test it before reading it.
  if (!focused) p.BackColor = p.backgroundColour;

  p.labTime = c({0xE3E3E3, 0x323232, 0x7E7B7D, 0xA3A3A3});
  p.labTimeShadow = c({0x333333, 0xD0D0D0, 0x333333, 0xD0D0D0});
  p.labTrack = c({0x9B9B9B, 0x393939, 0x7E7B7D, 0xA3A3A3});
  p.labTrackShadow = c({0x333333, 0xD0D0D0, 0x333333, 0xD0D0D0});
  p.labTotalTime = c({0xE3E3E3, 0x464646, 0x7E7B7D, 0xA3A3A3});

  p.lineSidebar = rgb(0x1A1A1A);
  // Both playhead lines are white in the focused dark palette alone; the inactive dark one shares
  // the dark line of the light palettes.
  p.linePlayhead = c({0xFFFFFF, 0x2D2D2D, 0x2D2D2D, 0x2D2D2D});
  p.linePlayheadDetails = c({0xFFFFFF, 0x2D2D2D, 0x2D2D2D, 0x2D2D2D});

  p.imageColor = c({0xE3E3E3, 0x464646, 0x7E7B7D, 0xA3A3A3});
  p.imageColorHighlight = c({0x153FC5, 0x3160C1, 0x7E7B7D, 0xA3A3A3});

  // The zoom slider follows the appearance only.
  SliderColours& s = p.sliderZoom;
  s.borderColor = c({0x747474, 0x7F7F7F, 0x747474, 0x7F7F7F});
  s.borderShadowColor = c({0x555555, 0xD0D0D0, 0x555555, 0xD0D0D0});
  s.fillColor = c({0x555555, 0xD0D0D0, 0x555555, 0xD0D0D0});
  s.gradientStart = c({0x515B61, 0xF1F1F1, 0x515B61, 0xF1F1F1});
  s.gradientEnd = c({0x373F43, 0xBEBEBE, 0x373F43, 0xBEBEBE});
  s.handleBorder = c({0x1F2427, 0x5E5E5E, 0x1F2427, 0x5E5E5E});
  // The highlight swaps the ends of the normal gradient: in the dark palettes 0x515B61 to 0x373F43
  // becomes 0x373F43 to 0x515B61.
  s.gradientHighlightStart = c({0x373F43, 0xBEBEBE, 0x373F43, 0xBEBEBE});
  s.gradientHighlightEnd = c({0x515B61, 0xF1F1F1, 0x515B61, 0xF1F1F1});
  s.FillProgressColour = rgb(0x50B4E2);

  p.settingsScroller = c({0x8D8E8F, 0x171B1F, 0x171B1F, 0x171B1F});

  // The bound is the palette's array, so the table must have at least as many rows; both are
  // declared with 44. A row left out of the table's initialiser would still compile, and give a
  // null name with black.
  for (std::size_t k = 0; k < p.SettingsSidebar.size(); ++k) {
    const SidebarRow& row = kSidebar[k];
    p.SettingsSidebar[k] = {row.name, c({row.fd, row.fl, row.id, row.il})};
  }
  return p;
}

}  // namespace

// A linear search that compares case: "TitleColour" is found, while "titleColour", the window's
// own property, is not.
std::optional<QColor> WindowPalette::sidebarColour(const QString& name) const {
  for (const SidebarColour& entry : SettingsSidebar) {
    if (name == QLatin1String(entry.name)) return entry.colour;
  }
  return std::nullopt;
}

const WindowPalette& windowPalette(bool focused, bool darkMode) {
  // Built on the first call and constant from then on, so a caller may keep the returned reference
  // while the program runs.
  static const std::array<WindowPalette, 4> palettes{build(0), build(1), build(2), build(3)};
  // Inactive adds 2 and light adds 1: an inactive window in the dark appearance gives 2 + 0, the
  // third palette.
  return palettes[(focused ? 0 : 2) + (darkMode ? 0 : 1)];
}

QColor desktopWindowColour(bool darkMode) {
  return darkMode ? QColor(0x32, 0x32, 0x32) : QColor(0xEC, 0xEC, 0xEC);
}

float isRetina(double backingScaleFactor) {
  // The finite test is needed beside the comparison, because NaN <= 0.0 is false and NaN would
  // otherwise be returned as the scale.
  if (!std::isfinite(backingScaleFactor) || backingScaleFactor <= 0.0) return 1.0f;
  return static_cast<float>(backingScaleFactor);
}

bool drawsRetinaPictures(float scale) { return scale != 1.0f; }

}  // namespace windowPalettes
