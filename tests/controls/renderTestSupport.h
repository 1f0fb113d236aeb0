#pragma once
// Shared by the controls' drawing and render tests: a fixture that keeps the theme
// state the drawing kit reads, and reading a rendered pixel as a colour.
#include "app/general.h"

#include <gtest/gtest.h>
#include <QColor>
#include <QImage>

// Saves the shared theme state (theme set, active theme, focus, dark mode), marks the
// theme as set with the focus on, and restores all four after the test, so a test
// that changes the appearance leaves the next one as it found it. Fixtures that need
// more call SetUp first and then set their own.
class ThemeStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = {general::boolThemeSet, general::intActiveTheme, general::intFocus,
             general::boolIsDarkMode};
    general::boolThemeSet = true;
    general::intFocus = 1;
  }
  void TearDown() override {
    general::boolThemeSet = saved.themeSet;
    general::intActiveTheme = saved.theme;
    general::intFocus = saved.focus;
    general::boolIsDarkMode = saved.dark;
  }

 private:
  struct {
    bool themeSet;
    decltype(general::intActiveTheme) theme;
    decltype(general::intFocus) focus;
    bool dark;
  } saved{};
};

// The pixel at (x, y) in device pixels, alpha included.
inline QColor at(const QImage& image, int x, int y) { return QColor::fromRgba(image.pixel(x, y)); }
