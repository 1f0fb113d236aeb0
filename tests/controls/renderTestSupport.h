#pragma once
// Shared by the controls' drawing and render tests: a fixture that keeps the
// appearance the drawing kit reads, and reading a rendered pixel as a colour.
#include "platform/framework/Appearance.h"

#include <gtest/gtest.h>
#include <QColor>
#include <QImage>

// Saves the framework's appearance (theme set, active theme, focus, dark mode), marks
// the theme as set with the focus on, and restores it after the test, so a test that
// changes the appearance leaves the next one as it found it. Fixtures that need more
// call SetUp first and then set their own.
class ThemeStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = fw::gAppearance;
    fw::gAppearance.themeSet = true;
    fw::gAppearance.focus = 1;
  }
  void TearDown() override { fw::gAppearance = saved; }

 private:
  fw::Appearance saved;
};

// The pixel at (x, y) in device pixels, alpha included.
inline QColor at(const QImage& image, int x, int y) { return QColor::fromRgba(image.pixel(x, y)); }
