// The sidebar's 44 theme colours: each is stored and, where embedded controls
// draw with it, passed on to them; the heading bars read theirs when they paint.
#include "app/pictures.h"
#include "controls/drawingKit.h"
#include "platform/framework/Graphics.h"
#include "platform/framework/KeyNotFoundException.h"
#include "platform/framework/RuntimeException.h"
#include "sidebar/SettingsPane.h"

#include <array>

namespace {

// A name's position here is its slot in mColours, so "buttonBorderColor" uses slot 0 and
// "TitleColour" slot 43. The two arrays must keep the same length: a new name needs the size
// raised here and in the header. The order itself carries no other meaning in this code, because
// lookups go by name.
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

// Linear search for the slot of a name, −1 when there is none. The comparison is exact and
// case-sensitive, so "titleColour" does not find "TitleColour". Both accessors turn −1 into an
// exception before they index mColours.
int indexOf(const QString& name) {
  for (std::size_t k = 0; k < kThemeColours.size(); ++k) {
    if (name == QLatin1String(kThemeColours[k])) return static_cast<int>(k);
  }
  return -1;
}

}  // namespace

// The span views a constant with static storage, so it stays valid for the whole run and callers
// may keep it.
std::span<const char* const> SettingsPane::themeColourNames() { return kThemeColours; }

// Returns a copy, so a caller that keeps the colour does not see later changes. The painters below
// call this at every paint and therefore pick up a new colour without being told.
QColor SettingsPane::themeColour(const QString& name) const {
  const int k = indexOf(name);
  if (k < 0) throw fw::KeyNotFoundException();
  return mColours[static_cast<std::size_t>(k)];
}

// Stores the colour first, then hands it to the controls. It follows pointers that CreateControls
// fills, so it must not run before that has finished. Setting the same colour again is not
// filtered out: the setters and cache resets run once more.
void SettingsPane::setThemeColour(const QString& name, const QColor& c) {
  const int k = indexOf(name);
  // Checked before anything is written, so an unknown name leaves the stored colours and the
  // controls as they were.
  if (k < 0) throw fw::KeyNotFoundException();
  mColours[static_cast<std::size_t>(k)] = c;
  const QString n = name;
  const auto is = [&n](const char* s) { return n == QLatin1String(s); };

  // The six mark buttons of each of the five loop panels, 30 in all, gathered again on each call.
  // The play buttons are left out because they are image buttons and take their tint from
  // FreqColour.
  std::vector<flatButtonText*> buttons;
  for (const LoopButtons& l : mLoops) {
    buttons.insert(buttons.end(), {l.butMarkIn, l.butMarkInMinus, l.butMarkInPlus, l.butMarkOut,
                                   l.butMarkOutMinus, l.butMarkOutPlus});
  }
  // Applies one setter to every mark button and then drops its cached look, which would otherwise
  // still hold the old colour. New button colours should go through this helper so that the reset
  // is not forgotten.
  const auto eachButton = [&](auto set) {
    for (flatButtonText* b : buttons) {
      set(*b);
      b->resetCache();
    }
  };
  // All five boxes, including the one in the hidden filter section, so that section keeps the same
  // palette as the visible ones.
  const std::array<customCheckBox*, 5> checks{mcheckBypass, mchkEnabledPitch, mchkEnabledTempo,
                                              mchkEnabled, mchkEnabledFilter};
  const std::array<selectText*, 5> boxes{mselectVolume, mselectSemi, mselectCent, mselectTempo,
                                         mselectText1};
  const std::array<customHorizSlider*, 5> rows{mvolumeSlider, msemiSlider, mcentSlider,
                                               mtempoSlider, mbalanceSlider};
  // Runs over two unrelated lists, five horizontal and ten vertical sliders. The setter passed in
  // is instantiated once for each slider class, so callers write it with an auto& parameter, and
  // both classes must offer the method it calls under the same name.
  const auto eachSlider = [&](auto set) {
    for (customHorizSlider* s : rows) {
      set(*s);
      s->resetCache();
    }
    for (customVertSlider* s : meqSlider) {
      set(*s);
      s->resetCache();
    }
  };
  // The dropdowns cache their rendered looks as the buttons do: each change renders them
  // afresh, so a palette applied on (de)activation shows at once, not at the next hover.
  const std::array<customDropdown*, 2> dropdowns{mpresetDropdown, mpresetFilterDropdown};
  const auto eachDrop = [&](auto set) {
    for (customDropdown* d : dropdowns) {
      set(*d);
      d->resetCache();
    }
  };

  // The names are distinct, so at most one branch runs and the order of the branches does not
  // matter. A name without a branch has already been stored above and simply falls through.
  if (is("buttonBorderColor")) {
    eachButton([&](flatButtonText& b) { b.setBorderColor(c); });
  } else if (is("buttonBorderShadowColor")) {
    eachButton([&](flatButtonText& b) { b.setBorderShadowColor(c); });
  } else if (is("buttonGradEnd")) {
    eachButton([&](flatButtonText& b) { b.setGradientEnd(c); });
  } else if (is("buttonGradEndHigh")) {
    eachButton([&](flatButtonText& b) { b.setGradientEndHighlight(c); });
  } else if (is("buttonGradStart")) {
    eachButton([&](flatButtonText& b) { b.setGradientStart(c); });
  } else if (is("buttonGradStartHigh")) {
    eachButton([&](flatButtonText& b) { b.setGradientStartHighlight(c); });
  } else if (is("buttonImageColor")) {
    eachButton([&](flatButtonText& b) { b.setImageColor(c); });
  } else if (is("buttonImageColorHigh")) {
    eachButton([&](flatButtonText& b) { b.setImageColorHighlight(c); });
  } else if (is("checkBorderColour")) {
    // The check boxes get a plain setter call here, without the cache reset that the button,
    // slider and dropdown helpers add.
    for (customCheckBox* b : checks) b->setBorderColour(c);
  } else if (is("checkGradEnd")) {
    for (customCheckBox* b : checks) b->setGradientEnd(c);
  } else if (is("checkGradStart")) {
    for (customCheckBox* b : checks) b->setGradientStart(c);
  } else if (is("checkTickColour")) {
    for (customCheckBox* b : checks) b->setTickColour(c);
  } else if (is("dropBorderColor")) {
    eachDrop([&](customDropdown& d) { d.setBorderColor(c); });
  } else if (is("dropBorderShadowColor")) {
    eachDrop([&](customDropdown& d) { d.setBorderShadowColor(c); });
  } else if (is("dropGradStart")) {
    // The theme has no highlight names for the dropdowns, so one colour feeds both the normal and
    // the highlighted state. Setting only the first would leave the highlight at its earlier
    // colour.
    eachDrop([&](customDropdown& d) {
      d.setGradientStart(c);
      d.setGradientStartHighlight(c);
    });
  } else if (is("dropGradEnd")) {
    eachDrop([&](customDropdown& d) {
      d.setGradientEnd(c);
      d.setGradientEndHighlight(c);
    });
  } else if (is("dropImageColor")) {
    // As with the gradients, the normal and highlighted image share one theme colour.
    eachDrop([&](customDropdown& d) {
      d.setImageColor(c);
      d.setImageColorHighlight(c);
    });
  } else if (is("FilterBackColour")) {
    mstopFilterGraph->setBackgroundColour(c);
  } else if (is("FilterBlockBackColour")) {
    mstopFilterGraph->setBlockBackColour(c);
  } else if (is("FilterBlockBorderColour")) {
    mstopFilterGraph->setBlockBorderColour(c);
  } else if (is("FilterBorderColour")) {
    mstopFilterGraph->setBorderColour(c);
  } else if (is("FilterTextColour")) {
    mstopFilterGraph->setTextColour(c);
  } else if (is("FreqColour")) {
    // One colour covers all plain text of the pane: the 16 captions, the in and out times of the
    // loops and the text of the bypass box. Every slot of the three label arrays is dereferenced,
    // so each must have been filled during creation.
    for (fw::Label* l : mlabFreq) l->setTextColor(c);
    for (fw::Label* l : mlabIn) l->setTextColor(c);
    for (fw::Label* l : mlabOut) l->setTextColor(c);
    mcheckBypass->setFontColour(c);
    for (LoopButtons& l : mLoops) {
      // The play picture is tinted like the text around it, in both states. These buttons are not
      // in the list above, so their cache is reset here.
      l.buttonPlayLoop->setImageColor(c);
      l.buttonPlayLoop->setImageColorHighlight(c);
      l.buttonPlayLoop->resetCache();
    }
  } else if (is("selectBackColour")) {
    for (selectText* b : boxes) b->setBackgroundColour(c);
  } else if (is("selectBorderColour")) {
    for (selectText* b : boxes) b->setBorderColour(c);
  } else if (is("selectBorderShadow")) {
    for (selectText* b : boxes) b->setBorderShadow(c);
  } else if (is("selectTextColour")) {
    for (selectText* b : boxes) b->setTextColour(c);
  } else if (is("sliderBorderColor")) {
    eachSlider([&](auto& s) { s.setBorderColor(c); });
  } else if (is("sliderBorderShadowColor")) {
    eachSlider([&](auto& s) { s.setBorderShadowColor(c); });
  } else if (is("sliderFillColor")) {
    eachSlider([&](auto& s) { s.setFillColor(c); });
  } else if (is("sliderFillProgressColour")) {
    // This one cannot go through eachSlider, since the vertical sliders take the colour by a
    // setter and the horizontal ones by a public field.
    for (customVertSlider* s : meqSlider) s->setFillProgressColour(c);
    // Written straight into the horizontal sliders' field: shows at their next paint.
    for (customHorizSlider* s : rows) s->FillProgressColour = c;
  } else if (is("sliderGradEnd")) {
    eachSlider([&](auto& s) { s.setGradientEnd(c); });
  } else if (is("sliderGradEndHigh")) {
    eachSlider([&](auto& s) { s.setGradientHighlightEnd(c); });
  } else if (is("sliderGradStart")) {
    eachSlider([&](auto& s) { s.setGradientStart(c); });
  } else if (is("sliderGradStartHigh")) {
    eachSlider([&](auto& s) { s.setGradientHighlightStart(c); });
  } else if (is("sliderHandleBorder")) {
    eachSlider([&](auto& s) { s.setHandleBorder(c); });
  } else if (is("TitleColour")) {
    // Covers the section titles and the loop panel titles alike, since both are noted in mTitles
    // when they are made.
    for (fw::Label* t : mTitles) t->setTextColor(c);
  } else if (is("GradStartColour") || is("GradEndColour")) {
    // The bars hold no colour of their own. A repaint is enough, because mColours was updated at
    // the top and canHeading_Paint reads it from there.
    for (childCanvas* h : mHeadings) h->Invalidate();
  }
  // LightShadow, DarkShadow, line1colour, line2colour and SettingsColour are
  // only kept, for the sidebar's own painting.
}

// A section heading bar, drawn whole at every paint: the vertical gradient of the
// two heading colours framed by dark edge lines with a light line above the bottom
// one. On dense displays the picture is exactly twice the bar's size (whatever the
// factor), its edges two rows thick and its light line a single row.
void SettingsPane::canHeading_Paint(fw::Graphics& g) {
  const QColor top = themeColour(QStringLiteral("GradStartColour"));
  const QColor bottom = themeColour(QStringLiteral("GradEndColour"));
  // A whole number, so that the edge lines fall on full rows of the picture. For a bar of 200 by
  // 24 and s = 2 the picture is 400 by 48: rows 0, 1, 46 and 47 are dark and row 45 is light. With
  // s = 1 rows 0 and 23 are dark and row 22 is light.
  const int s = drawingKit::renderScale(mKit.ScalingFactor());
  const int w = g.Width() * s;
  const int h = g.Height() * s;
  const drawingKit::PicturePtr bar =
      drawingKit::bgGradient(w, h, {{0.0, top}, {1.0, bottom}}, true);
  fw::Graphics& pg = bar->Graphics();
  // Keeps the one-row fills sharp instead of blending them into their neighbours.
  pg.setAntiAlias(false);
  pg.setForeColor(themeColour(QStringLiteral("DarkShadow")));
  // Fills one full-width row in the current fore colour, so the colour must be set before the
  // calls that use it.
  const auto row = [&](int y) { pg.FillRect(0, y, w, 1); };
  row(0);
  row(h - 1);
  // The second dark row on each side lies inside the first, so the frame grows inwards and the bar
  // keeps its height.
  if (s != 1) {
    row(1);
    row(h - 2);
  }
  pg.setForeColor(themeColour(QStringLiteral("LightShadow")));
  // The light line sits directly above the bottom edge. That edge is one row thick at s = 1 and
  // two rows otherwise, hence the different distance.
  row(s == 1 ? h - 2 : h - 3);
  // Drawing into the picture is finished before the picture is itself used as a source.
  pg.end();
  // The whole picture is mapped onto the bar's own size, which undoes the factor s.
  g.DrawPicture(*bar, 0, 0, g.Width(), g.Height(), 0, 0, w, h);
}

// A gear icon: the shared gear picture for the display's density, tinted afresh
// in the gear colour at every paint and drawn over the whole canvas.
void SettingsPane::canSettings_Paint(fw::Graphics& g) {
  // Only a factor of exactly 1 takes the small picture; every other factor, 1.25 as well as 2,
  // takes the large one and lets the draw call scale it.
  const pictures::PicturePtr gear =
      mKit.ScalingFactor() == 1.0f ? pictures::settings() : pictures::settingsX2();
  // Tested before the picture is dereferenced. The exception leaves from inside a paint handler.
  if (!gear) throw fw::RuntimeException(QStringLiteral("Missing picture settings"));
  // The tint is applied to the picture object itself, so it has to come before the draw. The
  // stored colour is read here each time, which is why a new SettingsColour needs no further step
  // than a repaint.
  drawingKit::tintIcon(*gear, themeColour(QStringLiteral("SettingsColour")));
  g.DrawPicture(*gear, 0, 0, g.Width(), g.Height(), 0, 0, gear->Width(), gear->Height());
}

// The pane's own surface: only the double line across the middle of the band
// sliders, which draw over it. No background: what lies behind is the host's.
void SettingsPane::Paint(fw::Graphics& g, const QRegion&) {
  // Only the first band is measured, and at paint time, so the lines follow it when the controls
  // are rearranged. The band sliders must exist by then.
  const customVertSlider& first = *meqSlider[0];
  // The middle is cut to a whole row: Top 100 and Height 121 give 160.5, so the lines lie on rows
  // 160 and 161.
  const int y = static_cast<int>(first.Top() + first.Height() / 2.0);
  g.setAntiAlias(false);
  g.setForeColor(themeColour(QStringLiteral("line1colour")));
  // Leaves 16 pixels free on both sides. At a width of 300 the line is 268 wide and covers columns
  // 16 to 283.
  g.FillRect(16, y, g.Width() - 17 - 16 + 1, 1);
  g.setForeColor(themeColour(QStringLiteral("line2colour")));
  g.FillRect(16, y + 1, g.Width() - 17 - 16 + 1, 1);
}
