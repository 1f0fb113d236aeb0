// The settings sidebar's looks: the heading bars, gears and equaliser centre
// lines it paints itself, and each of the main window's four palettes reaching
// every embedded control that draws with it.
#include "controls/childCanvas.h"
#include "mainwindow/windowPalettes.h"
#include "platform/framework/Graphics.h"
#include "platform/framework/Window.h"
#include "sidebar/SettingsPane.h"

#include <gtest/gtest.h>
#include <QImage>

#include <functional>
#include <map>
#include <vector>

namespace {

// The window is declared before the pane because members are built in declaration order and the
// pane's initialiser takes the window; on destruction the pane goes first. Bounds are set before
// the window opens, and no palette is applied, so a fresh one shows the pane's starting colours.
struct Pane {
  fw::Window window;
  SettingsPane pane{window};
  Pane() {
    window.setBounds(0, 0, 260, 1040);
    pane.setBounds(0, 0, 247, 1028);
    window.Open();
  }
  // An index of -1 asks for a member that stands alone, 0 and up for one in an array. An unknown
  // name throws with that name in the message, so a misspelt control ends the test instead of
  // dereferencing null.
  fw::Control& at(const QString& name, int index = -1) {
    fw::Control* c = pane.control(name, index);
    if (c == nullptr) throw std::runtime_error(name.toStdString());
    return *c;
  }
  // Colours are written as 0xRRGGBB with no alpha; a QColor made from a QRgb ignores the alpha
  // byte, so 0x000000 here means opaque black.
  void set(const char* name, QRgb rgb) { pane.setThemeColour(QString::fromLatin1(name), rgb); }
};

// Paints a canvas (or the pane itself) into an image at the given scale, with
// the whole canvas as the area to repaint.
QImage render(fw::Canvas& c, int scale, int w = -1, int h = -1) {
  // A negative size stands for the canvas's own current size, so a caller that has just resized
  // the pane gets an image of the new width.
  if (w < 0) w = c.Width();
  if (h < 0) h = c.Height();
  QImage img(w * scale, h * scale, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels. Clearing it to transparent lets callers tell what the
  // painter left untouched (alpha 0) from what it painted black.
  img.fill(Qt::transparent);
  // The ratio has to be set before the painter starts on the image. From then on one drawing unit
  // covers scale pixels, while pixel() still counts device pixels: a bar 26 high fills rows 0 to
  // 51 at scale 2.
  img.setDevicePixelRatio(scale);
  {
    fw::Graphics g(&img, w, h);
    // The region handed over is a single pixel, yet callers read pixels far outside it, so a
    // painter that limited itself to the region would fail them.
    c.Paint(g, QRegion(0, 0, 1, 1));
    // Painting has to end before the image is handed back, since a painter still active on it
    // would be working on an image the caller already reads.
    g.end();
  }
  return img;
}

// Drops the alpha, so a transparent pixel reads as 0, the same as black. Tests where that matters
// check the alpha separately or compare the whole pixel.
QRgb rgbAt(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFFu; }

// Every row of a bar at 1x and 2x: edges, light line and the truncated ramp,
// across the whole width; a paint asked for a single pixel still draws it all.
TEST(SettingsPaneLooks, HeadingBarRowsAtBothDensities) {
  Pane p;
  // A black to white ramp makes the three channels equal, so one number per row describes the
  // expected colour.
  p.set("GradStartColour", 0x000000);
  p.set("GradEndColour", 0xFFFFFF);
  p.set("DarkShadow", 0x102030);
  p.set("LightShadow", 0xA0B0C0);
  auto& bar = static_cast<fw::Canvas&>(p.at("canHeading2"));
  // The row numbers in the table below hold for this height alone, so a different height stops the
  // test here.
  ASSERT_EQ(bar.Height(), 26);
  // Multiplying by 0x010101 copies a value of 0 to 255 into all three channels: 9 gives 0x090909.
  const auto grey = [](int v) { return static_cast<QRgb>(v * 0x010101); };
  struct Case {
    float factor;
    int scale;
    std::map<int, QRgb> rows;
  };
  // Ramp rows are 255 * row / height with the fraction cut off. At 1x, row 1 gives 255 / 26 = 9.8,
  // so 9, and row 23 gives 225.6, so 0xE1. At 2x the height is 52: row 2 is again 9 and row 48
  // gives 235.4, so 0xEB. The dark edges double to two pixel rows at 2x, but the light line stays
  // one pixel row, at 49.
  const std::vector<Case> cases{
      {1.0f,
       1,
       {{0, 0x102030},
        {1, grey(9)},
        {13, grey(127)},
        {23, grey(0xE1)},
        {24, 0xA0B0C0},
        {25, 0x102030}}},
      {2.0f,
       2,
       {{0, 0x102030},
        {1, 0x102030},
        {2, grey(9)},
        {26, grey(127)},
        {48, grey(0xEB)},
        {49, 0xA0B0C0},
        {50, 0x102030},
        {51, 0x102030}}},
      // Any factor but exactly 1 renders at exactly twice the size.
      {1.5f, 2, {{1, 0x102030}, {26, grey(127)}, {48, grey(0xEB)}, {49, 0xA0B0C0}}},
  };
  for (const Case& c : cases) {
    // The override stays on the pane until the next case replaces it, so it must be set before
    // each render and must agree with the image scale of the case.
    p.pane.setScalingFactorOverride(c.factor);
    const QImage img = render(bar, c.scale);
    for (const auto& [row, want] : c.rows) {
      for (int x : {0, img.width() / 2, img.width() - 1}) {
        EXPECT_EQ(rgbAt(img, x, row), want)
            << "factor " << c.factor << " row " << row << " x " << x;
        // The colour comparison ignores alpha, so opacity is checked on its own; a half
        // transparent row could otherwise match.
        EXPECT_EQ(qAlpha(img.pixel(x, row)), 255);
      }
    }
  }
}

// Equal colours give one solid bar; a narrower bar is drawn at its new width.
TEST(SettingsPaneLooks, SolidBarAndNewWidth) {
  Pane p;
  for (const char* n : {"GradStartColour", "GradEndColour", "DarkShadow", "LightShadow"}) {
    p.set(n, 0x336699);
  }
  auto& bar = static_cast<fw::Canvas&>(p.at("canHeadingLoop3"));
  // The pane is resized after the window has opened, and the bar is expected to follow it to 200.
  p.pane.setBounds(0, 0, 200, 1028);
  const QImage img = render(bar, 1);
  EXPECT_EQ(img.width(), 200);
  for (int y = 0; y < img.height(); ++y) {
    // Equal end colours must give exactly that colour in every row, so cutting the ramp to
    // integers must not lose a unit to rounding. The assertion stops at the first wrong pixel
    // instead of reporting each one.
    for (int x = 0; x < img.width(); ++x) ASSERT_EQ(rgbAt(img, x, y), 0x336699u) << x << "," << y;
  }
}

// Every gear shows the shape of its picture in the one gear colour, from its
// next paint on, at 1x and 2x alike.
TEST(SettingsPaneLooks, GearsTakeTheGearColourAtEveryPaint) {
  Pane p;
  for (int scale : {1, 2}) {
    p.pane.setScalingFactorOverride(static_cast<float>(scale));
    for (QRgb colour : {0xFF0000u, 0x22CC44u}) {
      // The same pane is painted again after each change, so a gear that kept its first tinted
      // picture would show the previous colour here.
      p.set("SettingsColour", colour);
      for (const auto& [name, index] :
           std::vector<std::pair<QString, int>>{{"canSettingsGen", -1},
                                                {"canSettings", -1},
                                                {"canSettingsLoop", 0},
                                                {"canSettingsLoop", 4}}) {
        const QImage img = render(static_cast<fw::Canvas&>(p.at(name, index)), scale);
        int opaque = 0;
        int clear = 0;
        for (int y = 0; y < img.height(); ++y) {
          for (int x = 0; x < img.width(); ++x) {
            const QRgb px = img.pixel(x, y);
            // Fully opaque pixels must match exactly. Partly transparent ones, as at smoothed
            // edges, are counted in neither group, because premultiplied storage rounds their
            // colour.
            if (qAlpha(px) == 255) {
              ++opaque;
              EXPECT_EQ(px & 0xFFFFFFu, colour) << name.toStdString() << " " << x << "," << y;
            } else if (qAlpha(px) == 0) {
              ++clear;
            }
          }
        }
        // The colour check alone would pass on an empty picture, and a filled rectangle would pass
        // it too, so both kinds of pixel must occur. The threshold grows with the pixel area: more
        // than 4 at 1x, more than 16 at 2x.
        EXPECT_GT(opaque, 4 * scale * scale) << name.toStdString();
        EXPECT_GT(clear, 4 * scale * scale) << name.toStdString();
      }
    }
  }
}

// The pane's own paint: two one-point lines at the middle of the first band
// slider, 16 points in from the left, 17 from the right; nothing else.
TEST(SettingsPaneLooks, CentreLinesUnderTheBandSliders) {
  Pane p;
  p.set("line1colour", 0x111111);
  p.set("line2colour", 0xEEEEEE);
  const customVertSlider& band = p.pane.eqSlider(0);
  // Dividing by 2.0 keeps the half of an odd height until the sum with Top is cut to an integer,
  // which gives the row of the upper line.
  const int y = static_cast<int>(band.Top() + band.Height() / 2.0);
  const QImage img = render(p.pane, 1);
  const int w = p.pane.Width();
  // These comparisons take in the alpha, since qRgb yields an opaque pixel. At a pane width of 247
  // the lines run from column 16 to column 230, and the checks below find columns 15 and 231
  // clear.
  EXPECT_EQ(img.pixel(16, y), qRgb(0x11, 0x11, 0x11));
  EXPECT_EQ(img.pixel(w - 17, y), qRgb(0x11, 0x11, 0x11));
  EXPECT_EQ(img.pixel(w - 17, y + 1), qRgb(0xEE, 0xEE, 0xEE));
  EXPECT_EQ(qAlpha(img.pixel(15, y)), 0);
  EXPECT_EQ(qAlpha(img.pixel(w - 16, y + 1)), 0);
  EXPECT_EQ(qAlpha(img.pixel(100, y - 1)), 0);
  EXPECT_EQ(qAlpha(img.pixel(100, y + 2)), 0);
  // Before any palette every colour is black.
  Pane fresh;
  // The second pane has the same bounds, so the row worked out from the first still applies. An
  // unpainted pixel would be transparent and so differ from opaque black.
  const QImage black = render(fresh.pane, 1);
  EXPECT_EQ(black.pixel(100, y), qRgb(0, 0, 0));
}

// What each colour reaches: every value a control holds for it.
using Reads = std::function<std::vector<QColor>(Pane&)>;

// Maps each colour name to a function that reads it back. The functions take the pane as an
// argument and hold none, so one table serves the fresh pane made for each palette. The helpers
// differ only in the group of controls they walk; the getter passed in picks the colour, and is
// captured by value because it must outlive the helper call.
std::map<std::string, Reads> reachTable() {
  const auto buttons = [](auto get) {
    return Reads([get](Pane& p) {
      std::vector<QColor> out;
      for (const char* base : {"butMarkIn", "butMarkOut", "butMarkInMinus", "butMarkInPlus",
                               "butMarkOutMinus", "butMarkOutPlus"}) {
        for (int k = 0; k < 5; ++k) {
          // Loop 0 has no number in its name: butMarkIn, then butMarkIn1 to butMarkIn4. Six base
          // names over five loops make 30 buttons.
          const QString name =
              QString::fromLatin1(base) + (k == 0 ? QString() : QString::number(k));
          out.push_back(get(static_cast<flatButtonText&>(p.at(name))));
        }
      }
      return out;
    });
  };
  // The getter is a generic lambda because horizontal and vertical sliders are different types; it
  // is called for five of the first and ten of the second.
  const auto sliders = [](auto get) {
    return Reads([get](Pane& p) {
      std::vector<QColor> out;
      for (customHorizSlider* s :
           {&p.pane.volumeSlider(), &p.pane.balanceSlider(), &p.pane.semiSlider(),
            &p.pane.centSlider(), &p.pane.tempoSlider()})
        out.push_back(get(*s));
      for (int k = 0; k < 10; ++k) out.push_back(get(p.pane.eqSlider(k)));
      return out;
    });
  };
  const auto checks = [](auto get) {
    return Reads([get](Pane& p) {
      std::vector<QColor> out;
      for (customCheckBox* b :
           {&p.pane.checkBypass(), &p.pane.chkEnabledPitch(), &p.pane.chkEnabledTempo(),
            &p.pane.chkEnabled(), &p.pane.chkEnabledFilter()})
        out.push_back(get(*b));
      return out;
    });
  };
  const auto boxes = [](auto get) {
    return Reads([get](Pane& p) {
      std::vector<QColor> out;
      for (selectText* b : {&p.pane.selectVolume(), &p.pane.selectText1(), &p.pane.selectSemi(),
                            &p.pane.selectCent(), &p.pane.selectTempo()})
        out.push_back(get(*b));
      return out;
    });
  };
  const auto drops = [](auto get) {
    return Reads([get](Pane& p) {
      return std::vector<QColor>{get(p.pane.presetDropdown()), get(p.pane.presetFilterDropdown())};
    });
  };
  const auto filter = [](auto get) {
    return Reads([get](Pane& p) { return std::vector<QColor>{get(p.pane.stopFilterGraph())}; });
  };
  // Kept for the pane's own painting: the stored value is what its painters read.
  const auto own = [](const char* name) {
    // Capturing the bare pointer is enough because the names passed in are string literals, which
    // live as long as the program.
    return Reads([name](Pane& p) {
      return std::vector<QColor>{p.pane.themeColour(QString::fromLatin1(name))};
    });
  };
  using B = flatButtonText;
  using C = customCheckBox;
  using D = customDropdown;
  using S = selectText;
  using F = stopFilter;
  // The keys must match the palette's names letter for letter. Some names reach getters called
  // otherwise: the dropdowns' gradient and image colours are read from their highlight getters.
  return {
      {"buttonBorderColor", buttons([](B& b) { return b.borderColor(); })},
      {"buttonBorderShadowColor", buttons([](B& b) { return b.borderShadowColor(); })},
      {"buttonGradEnd", buttons([](B& b) { return b.gradientEnd(); })},
      {"buttonGradEndHigh", buttons([](B& b) { return b.gradientEndHighlight(); })},
      {"buttonGradStart", buttons([](B& b) { return b.gradientStart(); })},
      {"buttonGradStartHigh", buttons([](B& b) { return b.gradientStartHighlight(); })},
      {"buttonImageColor", buttons([](B& b) { return b.imageColor(); })},
      {"buttonImageColorHigh", buttons([](B& b) { return b.imageColorHighlight(); })},
      {"checkBorderColour", checks([](C& b) { return b.BorderColour(); })},
      {"checkGradEnd", checks([](C& b) { return b.GradientEnd(); })},
      {"checkGradStart", checks([](C& b) { return b.GradientStart(); })},
      {"checkTickColour", checks([](C& b) { return b.TickColour(); })},
      {"DarkShadow", own("DarkShadow")},
      {"dropBorderColor", drops([](D& d) { return d.borderColor(); })},
      {"dropBorderShadowColor", drops([](D& d) { return d.borderShadowColor(); })},
      {"dropGradEnd", drops([](D& d) { return d.gradientEndHighlight(); })},
      {"dropGradStart", drops([](D& d) { return d.gradientStartHighlight(); })},
      {"dropImageColor", drops([](D& d) { return d.imageColorHighlight(); })},
      {"FilterBackColour", filter([](F& f) { return f.BackgroundColour(); })},
      {"FilterBlockBackColour", filter([](F& f) { return f.BlockBackColour(); })},
      {"FilterBlockBorderColour", filter([](F& f) { return f.BlockBorderColour(); })},
      {"FilterBorderColour", filter([](F& f) { return f.BorderColour(); })},
      {"FilterTextColour", filter([](F& f) { return f.TextColour(); })},
      {"FreqColour", Reads([](Pane& p) {
         // This colour spreads widest: one check box font, 16 labels, and for each of five loops
         // two time labels and both image colours of the play button, 37 values in all.
         std::vector<QColor> out{p.pane.checkBypass().FontColour()};
         for (int k = 0; k < 16; ++k) out.push_back(p.pane.labFreq(k).TextColor());
         for (int k = 0; k < 5; ++k) {
           out.push_back(p.pane.labIn(k).TextColor());
           out.push_back(p.pane.labOut(k).TextColor());
           out.push_back(p.pane.buttonPlayLoop(k).imageColor());
           out.push_back(p.pane.buttonPlayLoop(k).imageColorHighlight());
         }
         return out;
       })},
      {"GradEndColour", own("GradEndColour")},
      {"GradStartColour", own("GradStartColour")},
      {"LightShadow", own("LightShadow")},
      {"line1colour", own("line1colour")},
      {"line2colour", own("line2colour")},
      {"selectBackColour", boxes([](S& b) { return b.BackgroundColour(); })},
      {"selectBorderColour", boxes([](S& b) { return b.BorderColour(); })},
      {"selectBorderShadow", boxes([](S& b) { return b.BorderShadow(); })},
      {"selectTextColour", boxes([](S& b) { return b.TextColour(); })},
      {"SettingsColour", own("SettingsColour")},
      {"sliderBorderColor", sliders([](auto& s) { return s.borderColor(); })},
      {"sliderBorderShadowColor", sliders([](auto& s) { return s.borderShadowColor(); })},
      {"sliderFillColor", sliders([](auto& s) { return s.fillColor(); })},
      {"sliderFillProgressColour", Reads([](Pane& p) {
         // Written out instead of using the slider helper because the horizontal sliders hold this
         // colour in a public field and the vertical ones return it from a method.
         std::vector<QColor> out;
         for (customHorizSlider* s :
              {&p.pane.volumeSlider(), &p.pane.balanceSlider(), &p.pane.semiSlider(),
               &p.pane.centSlider(), &p.pane.tempoSlider()})
           out.push_back(s->FillProgressColour);
         for (int k = 0; k < 10; ++k) out.push_back(p.pane.eqSlider(k).FillProgressColour());
         return out;
       })},
      {"sliderGradEnd", sliders([](auto& s) { return s.gradientEnd(); })},
      {"sliderGradEndHigh", sliders([](auto& s) { return s.gradientHighlightEnd(); })},
      {"sliderGradStart", sliders([](auto& s) { return s.gradientStart(); })},
      {"sliderGradStartHigh", sliders([](auto& s) { return s.gradientHighlightStart(); })},
      {"sliderHandleBorder", sliders([](auto& s) { return s.handleBorder(); })},
      {"TitleColour", Reads([](Pane& p) {
         std::vector<QColor> out;
         for (const char* t :
              {"labTitle", "labTitle1", "labTitle2", "labTitle22", "labTitle12", "labTitle122",
               "labTitle1222", "labTitle123", "labTitle124", "labTitle13"})
           out.push_back(static_cast<fw::Label&>(p.at(QString::fromLatin1(t))).TextColor());
         return out;
       })},
  };
}

// Each of the four palettes, pushed over a freshly made pane, raises nothing and
// lands every one of its 44 colours in every control that draws with it; the
// pane's own painters draw with the palette's colours.
TEST(SettingsPaneLooks, EachPaletteReachesEveryControl) {
  const auto table = reachTable();
  // A map keeps one entry per key, so a name listed twice would lower the count and be caught
  // here.
  ASSERT_EQ(table.size(), 44u);
  for (bool dark : {true, false}) {
    for (bool focused : {true, false}) {
      const windowPalettes::WindowPalette& palette = windowPalettes::windowPalette(focused, dark);
      // A new pane for each palette means a colour left by the previous one cannot satisfy the
      // checks.
      Pane p;
      for (const windowPalettes::SidebarColour& c : palette.SettingsSidebar) {
        ASSERT_NO_THROW(p.pane.setThemeColour(QString::fromLatin1(c.name), c.colour)) << c.name;
      }
      // Reading starts after the whole palette is in, so a later colour that overwrites a control
      // belonging to an earlier one is noticed.
      for (const windowPalettes::SidebarColour& c : palette.SettingsSidebar) {
        const auto row = table.find(c.name);
        // This has to be an assertion, since the loop below dereferences the row found.
        ASSERT_NE(row, table.end()) << c.name;
        for (const QColor& got : row->second(p)) {
          EXPECT_EQ(got.rgb(), c.colour.rgb())
              << c.name << (dark ? " dark" : " light") << (focused ? " focused" : " inactive");
        }
      }
      // The lookup result is dereferenced directly, so the name must be one the palette holds. The
      // mask drops the alpha to match rgbAt.
      const auto rgb = [&](const char* name) {
        return palette.sidebarColour(name)->rgb() & 0xFFFFFFu;
      };
      const QImage bar = render(static_cast<fw::Canvas&>(p.at("canHeading1")), 1);
      EXPECT_EQ(rgbAt(bar, 100, 0), rgb("DarkShadow"));
      for (int row : {1, 13, 23}) {
        // The ramp reaches the end colour one row below the bar, each channel cut to an integer.
        const auto ramp = [&](int shift) {
          const double t = row / 26.0;
          const int a = static_cast<int>((rgb("GradStartColour") >> shift) & 0xFF);
          const int b = static_cast<int>((rgb("GradEndColour") >> shift) & 0xFF);
          // Each channel is blended and cut on its own, then shifted back into place. From 32 to
          // 64, row 13 has t = 0.5 and gives 48. The shifted channels do not overlap, so they can
          // be joined with a bitwise or.
          return static_cast<QRgb>(static_cast<int>(a * (1 - t) + b * t)) << shift;
        };
        EXPECT_EQ(rgbAt(bar, 100, row), ramp(16) | ramp(8) | ramp(0)) << row;
      }
      EXPECT_EQ(rgbAt(bar, 100, 24), rgb("LightShadow"));
      EXPECT_EQ(rgbAt(bar, 100, 25), rgb("DarkShadow"));
      const QImage pane = render(p.pane, 1);
      const customVertSlider& band = p.pane.eqSlider(0);
      const int y = static_cast<int>(band.Top() + band.Height() / 2.0);
      EXPECT_EQ(rgbAt(pane, 16, y), rgb("line1colour"));
      EXPECT_EQ(rgbAt(pane, 16, y + 1), rgb("line2colour"));
    }
  }
}

// The preset dropdown caches its rendered look as the buttons do: a palette applied as the
// window loses or regains the focus shows at the next paint, without the pointer passing.
TEST(SettingsPaneLooks, ThePresetDropdownPaintsThePaletteJustApplied) {
  const auto apply = [](Pane& pane, bool focused) {
    for (const windowPalettes::SidebarColour& c :
         windowPalettes::windowPalette(focused, true).SettingsSidebar) {
      pane.pane.setThemeColour(QString::fromLatin1(c.name), c.colour);
    }
  };
  const auto dropdown = [](Pane& pane) {
    return render(static_cast<fw::Canvas&>(pane.at("presetDropdown")), 1);
  };
  // As a pane that has only ever had each palette paints it.
  std::map<bool, QImage> fresh;
  for (const bool focused : {true, false}) {
    // Each reference picture comes from a pane of its own, so nothing rendered under the other
    // palette can be in it.
    Pane only;
    apply(only, focused);
    fresh[focused] = dropdown(only);
  }
  // If both palettes looked alike, a dropdown that kept its old picture would still pass the
  // comparison below.
  ASSERT_NE(fresh[true], fresh[false]);
  Pane p;
  // One pane goes through both changes, losing the focus and regaining it, and is painted after
  // each, so a rendered look from the other palette is there to be replaced at the second and
  // third step.
  for (const bool focused : {true, false, true}) {
    SCOPED_TRACE(focused ? "focused" : "inactive");
    apply(p, focused);
    EXPECT_EQ(dropdown(p), fresh[focused]);
  }
}

}  // namespace
