#include "sidebar/SettingsPane.h"

#include "platform/framework/KeyNotFoundException.h"

#include <array>

namespace {

constexpr std::array<const char*, 44> kThemeColours{"buttonBorderColor",
                                                    "buttonBorderShadowColor",
                                                    "buttonGradEnd",
                                                    "buttonGradEndHigh",
                                                    "buttonGradStart",
                                                    "buttonGradStartHigh",
                                                    "buttonImageColor",
                                                    "buttonImageColorHigh",
                                                    "checkBorderColour",
                                                    "checkGradEnd",
                                                    "checkGradStart",
                                                    "checkTickColour",
                                                    "DarkShadow",
                                                    "dropBorderColor",
                                                    "dropBorderShadowColor",
                                                    "dropGradEnd",
                                                    "dropGradStart",
                                                    "dropImageColor",
                                                    "FilterBackColour",
                                                    "FilterBlockBackColour",
                                                    "FilterBlockBorderColour",
                                                    "FilterBorderColour",
                                                    "FilterTextColour",
                                                    "FreqColour",
                                                    "GradEndColour",
                                                    "GradStartColour",
                                                    "LightShadow",
                                                    "line1colour",
                                                    "line2colour",
                                                    "selectBackColour",
                                                    "selectBorderColour",
                                                    "selectBorderShadow",
                                                    "selectTextColour",
                                                    "SettingsColour",
                                                    "sliderBorderColor",
                                                    "sliderBorderShadowColor",
                                                    "sliderFillColor",
                                                    "sliderFillProgressColour",
                                                    "sliderGradEnd",
                                                    "sliderGradEndHigh",
                                                    "sliderGradStart",
                                                    "sliderGradStartHigh",
                                                    "sliderHandleBorder",
                                                    "TitleColour"};

}  // namespace

SettingsPane::SettingsPane(fw::Window& host) : fw::ContainerControl(host) { init(); }
SettingsPane::SettingsPane(fw::Control& host) : fw::ContainerControl(host) { init(); }

void SettingsPane::init() {
  for (const char* name : kThemeColours) mColours[QString::fromLatin1(name)] = QColor(0, 0, 0);
}

std::span<const char* const> SettingsPane::themeColourNames() { return kThemeColours; }

QColor SettingsPane::themeColour(const QString& name) const {
  const auto it = mColours.find(name);
  if (it == mColours.end()) throw fw::KeyNotFoundException();
  return it->second;
}

void SettingsPane::setThemeColour(const QString& name, const QColor& colour) {
  const auto it = mColours.find(name);
  if (it == mColours.end()) throw fw::KeyNotFoundException();
  it->second = colour;
}

bool SettingsPane::MouseWheel(int x, int y, int deltaX, int deltaY) {
  return MouseWheelEvent ? MouseWheelEvent(x, y, deltaX, deltaY) : false;
}

bool SettingsPane::MouseDown(int x, int y) { return MouseDownEvent ? MouseDownEvent(x, y) : false; }

void SettingsPane::MouseDrag(int x, int y) {
  if (MouseDragEvent) MouseDragEvent(x, y);
}
