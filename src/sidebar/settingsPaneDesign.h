#pragma once
// The settings sidebar's own design as typed data (fw/Design.h,
// controls/controlDesigns.h): every control of the pane with its place in the
// pane's design (252 × 1031; also for a control drawn over another one), its
// locked edges and its initial values. The kinds of control that recur (heading
// bars, titles, gears, value rows, loop panels) are made by the constexpr
// functions below, so what the members of a kind share is written once. The
// pane creates its controls in the order of SettingsPane::CreateControls and
// keeps each one's distances to its locked edges when its own size differs.
// Pure data, no controls.
#include "app/pictures.h"
#include "controls/controlDesigns.h"
#include "platform/framework/Design.h"

namespace settingsPaneDesign {

using fw::design::Canvas;
using fw::design::Label;
using fw::design::Place;
using fw::design::Rect;
using fw::design::Rgb;

inline constexpr int designWidth = 252;
inline constexpr int designHeight = 1031;

inline constexpr fw::design::Locks LT = fw::design::kLockLT;
inline constexpr fw::design::Locks LTR = fw::design::kLockLTR;
inline constexpr fw::design::Locks TR = fw::design::kLockTR;

// ---------------------------------------------------------------- kinds

// A section heading bar across the pane.
constexpr Canvas headingBar(const char* name, int left, int top, bool visible = true) {
  return {{name, "", {left, top, 252, 26}, LTR, visible}};
}
// A section title on its bar: "System" 12 points (bold in design; the pane's
// TitleBold decides).
constexpr Label sectionTitle(const char* name, const char* text, int left, int top,
                             bool visible = true) {
  return {.place = {name, "", {left, top, 210, 20}, LTR, visible},
          .text = text,
          .font = "System",
          .textSize = 12};
}
// A section's gear icon.
constexpr Canvas gear(const char* name, int left, int top) {
  return {{name, "", {left, top, 12, 12}, TR}};
}
// A section's switch: a check box without caption, unticked.
constexpr controlDesigns::CheckBox enableBox(const char* name, int left, int top,
                                             bool visible = true) {
  return {.place = {name, "", {left, top, 24, 18}, TR, visible}};
}
// A caption of the label array labFreq: "System" 10 points.
constexpr Label caption(const char* text, Rect bounds, bool visible = true) {
  return {.place = {"labFreq", "", bounds, LT, visible},
          .text = text,
          .font = "System",
          .textSize = 10};
}
// A value row's slider (small handle) and number box (three characters).
constexpr controlDesigns::HorizSlider rowSlider(const char* name, int top, int min, int max,
                                                int value, bool fillProgress) {
  return {.place = {name, "", {15, top, 150, 17}, LT},
          .min = min,
          .max = max,
          .value = value,
          .smallHandle = true,
          .fillProgress = fillProgress};
}
constexpr controlDesigns::SelectText valueBox(const char* name, int top, int minvalue, int maxvalue,
                                              int value, bool percentage) {
  return {.place = {name, "", {169, top, 62, 18}, LT},
          .minvalue = minvalue,
          .maxvalue = maxvalue,
          .value = value,
          .maxchars = 3,
          .percentage = percentage};
}
// Equaliser band k (0 = 32 Hz … 9 = 16 kHz): 0 … 2400 at 1200, filled.
constexpr controlDesigns::VertSlider bandSlider(const char* name, int k) {
  return {.place = {name, "", {16 + 22 * k, 381, 17, 80}, LT},
          .min = 0,
          .max = 2400,
          .value = 1200,
          .smallHandle = true,
          .fillProgress = true};
}
// A dropdown showing its caption: "Lucida Grande" 11, rounded ends, no shadow.
constexpr controlDesigns::FlatButton dropdown(const char* name, const char* caption, Rect bounds,
                                              bool takesFocus, bool visible = true) {
  return {.place = {name, "", bounds, LT, visible},
          .caption = caption,
          .fontName = "Lucida Grande",
          .fontSize = 11,
          .borderRadius = 5,
          .useShadow = false,
          .takesFocus = takesFocus};
}

// ---------------------------------------------------------------- Equalizer (created first)
inline constexpr Canvas canHeading = headingBar("canHeading", 0, 316);
inline constexpr Label labTitle = sectionTitle("labTitle", "Equalizer", 6, 318);
inline constexpr controlDesigns::CheckBox chkEnabled = enableBox("chkEnabled", 219, 320);
inline constexpr Canvas canSettings = gear("canSettings", 201, 322);
inline constexpr const char* bandNames[10] = {"eqSlider0", "eqSlider1", "eqSlider2", "eqSlider3",
                                              "eqSlider4", "eqSlider5", "eqSlider6", "eqSlider7",
                                              "eqSlider8", "eqSlider9"};
// labFreq 0 … 9 under the bands.
inline constexpr Label bandCaptions[10] = {
    caption("32", {16, 460, 17, 20}),   caption("64", {39, 460, 17, 20}),
    caption("125", {58, 460, 20, 20}),  caption("250", {79, 460, 20, 20}),
    caption("500", {101, 460, 20, 20}), caption("1K", {126, 460, 17, 20}),
    caption("2K", {148, 460, 17, 20}),  caption("4K", {170, 460, 17, 20}),
    caption("8K", {192, 460, 17, 20}),  caption("16K", {211, 460, 20, 20})};
inline constexpr controlDesigns::HorizSlider balanceSlider =
    rowSlider("balanceSlider", 503, 0, 100, 50, false);
inline constexpr Label balanceCaption = caption("Balance:", {18, 487, 131, 20});  // labFreq 10
inline constexpr controlDesigns::SelectText selectText1 =
    valueBox("selectText1", 502, 0, 100, 0, true);
inline constexpr controlDesigns::FlatButton presetDropdown =
    dropdown("presetDropdown", "Dropdown", {16, 352, 149, 21}, true);

// ---------------------------------------------------------------- General
inline constexpr Canvas canHeading1 = headingBar("canHeading1", 0, 0);
inline constexpr Label labTitle1 = sectionTitle("labTitle1", "General", 6, 2);
inline constexpr Canvas canSettingsGen = gear("canSettingsGen", 201, 7);
inline constexpr controlDesigns::CheckBox checkBypass{
    .place = {"checkBypass", "", {15, 33, 215, 18}, LT},
    .caption = "Bypass All Adjustments",
    .fontSize = 12};
inline constexpr Label volumeCaption = caption("Track Volume:", {18, 61, 131, 20});  // 11
inline constexpr controlDesigns::SelectText selectVolume =
    valueBox("selectVolume", 76, 0, 100, 0, true);
inline constexpr controlDesigns::HorizSlider volumeSlider =
    rowSlider("volumeSlider", 77, 0, 100, 50, true);

// ---------------------------------------------------------------- Pitch
inline constexpr Canvas canHeading2 = headingBar("canHeading2", 0, 110);
inline constexpr controlDesigns::CheckBox chkEnabledPitch = enableBox("chkEnabledPitch", 219, 114);
inline constexpr Label labTitle2 = sectionTitle("labTitle2", "Pitch", 6, 112);
inline constexpr Canvas canSettingsPitch = gear("canSettingsPitch", 201, 117);
// The semitone slider holds semitones + 24, the cent slider cents + 99.
inline constexpr controlDesigns::HorizSlider semiSlider =
    rowSlider("semiSlider", 160, 0, 48, 24, false);
inline constexpr controlDesigns::SelectText selectSemi =
    valueBox("selectSemi", 159, -24, 24, 0, false);
inline constexpr Label semiCaption = caption("Semi-Tones:", {18, 144, 131, 20});  // 12
inline constexpr controlDesigns::HorizSlider centSlider =
    rowSlider("centSlider", 200, 0, 198, 99, false);
inline constexpr controlDesigns::SelectText selectCent =
    valueBox("selectCent", 199, -99, 99, 0, false);
inline constexpr Label centCaption = caption("Cents:", {18, 184, 131, 20});  // 13

// ---------------------------------------------------------------- Tempo
inline constexpr controlDesigns::HorizSlider tempoSlider =
    rowSlider("tempoSlider", 283, 25, 200, 100, false);
inline constexpr controlDesigns::SelectText selectTempo =
    valueBox("selectTempo", 282, 25, 200, 100, true);
inline constexpr Canvas canHeading21 = headingBar("canHeading21", 0, 233);
inline constexpr Label labTitle22 = sectionTitle("labTitle22", "Tempo", 6, 235);
inline constexpr Canvas canSettingsTempo = gear("canSettingsTempo", 201, 240);
inline constexpr controlDesigns::CheckBox chkEnabledTempo = enableBox("chkEnabledTempo", 219, 237);
inline constexpr Label tempoCaption = caption("Tempo:", {18, 267, 131, 20});  // 14

// ---------------------------------------------------------------- Loop panels
// One loop panel, its heading bar's top at T = 537 + 98 × index.
struct LoopPanel {
  int index;  // the loop index its events carry, 0 … 4
  Canvas heading;
  Label title;
  Canvas gear;    // member `index` of canSettingsLoop
  Canvas swatch;  // member `index` of Rectangle1
  Rgb swatchFill;
  Rgb swatchBorder;
  controlDesigns::FlatButton butMarkIn;
  Label labIn;  // member `index` of labIn
  controlDesigns::FlatButton butMarkInMinus;
  controlDesigns::FlatButton butMarkInPlus;
  controlDesigns::FlatButton butMarkOut;
  Label labOut;  // member `index` of labOut
  controlDesigns::FlatButton butMarkOutMinus;
  controlDesigns::FlatButton butMarkOutPlus;
  controlDesigns::ImageButton buttonPlayLoop;
};

struct LoopNames {
  const char* heading;
  const char* title;
  const char* titleText;
  const char* butMarkIn;
  const char* butMarkOut;
  const char* butMarkInMinus;
  const char* butMarkInPlus;
  const char* butMarkOutMinus;
  const char* butMarkOutPlus;
  const char* buttonPlayLoop;
};

// "Lucida Grande" 11, no shadow; Mark In and Mark Out click at the release, the
// nudge buttons repeat; a "-" is square on the right and its "+" on the left,
// so the two share one inner edge.
constexpr controlDesigns::FlatButton loopButton(const char* name, const char* caption, Rect bounds,
                                                bool roundLeft, bool roundRight, bool repeating) {
  return {.place = {name, "", bounds, LT},
          .caption = caption,
          .fontName = "Lucida Grande",
          .fontSize = 11,
          .borderLeft = roundLeft,
          .borderRight = roundRight,
          .borderRadius = 5,
          .useShadow = false,
          .repeating = repeating};
}
constexpr Label timeLabel(const char* name, Rect bounds) {
  return {
      .place = {name, "", bounds, LT}, .text = "00:00:00.000", .font = "System", .textSize = 10};
}
constexpr LoopPanel loopPanel(int index, const LoopNames& n, Rgb fill) {
  const int T = 537 + 98 * index;
  return {index,
          headingBar(n.heading, 0, T),
          sectionTitle(n.title, n.titleText, 6, T + 2),
          gear("canSettingsLoop", 201, T + 7),
          Canvas{{"Rectangle1", "", {216, T + 5, 16, 16}, LT}},
          fill,
          0x1C1C1C,
          loopButton(n.butMarkIn, "Mark In", {16, T + 36, 60, 21}, true, true, false),
          timeLabel("labIn", {82, T + 37, 66, 19}),
          loopButton(n.butMarkInMinus, "-", {154, T + 36, 21, 21}, true, false, true),
          loopButton(n.butMarkInPlus, "+", {174, T + 36, 21, 21}, false, true, true),
          loopButton(n.butMarkOut, "Mark Out", {16, T + 61, 60, 21}, true, true, false),
          timeLabel("labOut", {82, T + 62, 66, 19}),
          loopButton(n.butMarkOutMinus, "-", {154, T + 61, 21, 21}, true, false, true),
          loopButton(n.butMarkOutPlus, "+", {174, T + 61, 21, 21}, false, true, true),
          {.place = {n.buttonPlayLoop, "", {206, T + 46, 26, 26}, LT},
           .image = pictures::loopplay,
           .retinaImage = pictures::loopplayX2,
           .helpTag = "Play loop"}};
}

// The fills are the loop colours of the waveform views.
inline constexpr LoopPanel loopPanels[5] = {
    loopPanel(
        0,
        {"canHeadingLoop1", "labTitle12", "Loop 1", "butMarkIn", "butMarkOut", "butMarkInMinus",
         "butMarkInPlus", "butMarkOutMinus", "butMarkOutPlus", "buttonPlayLoop"},
        0xC30000),
    loopPanel(
        1,
        {"canHeadingLoop2", "labTitle122", "Loop 2", "butMarkIn1", "butMarkOut1", "butMarkInMinus1",
         "butMarkInPlus1", "butMarkOutMinus1", "butMarkOutPlus1", "buttonPlayLoop1"},
        0x2051B6),
    loopPanel(2,
              {"canHeadingLoop3", "labTitle1222", "Loop 3", "butMarkIn2", "butMarkOut2",
               "butMarkInMinus2", "butMarkInPlus2", "butMarkOutMinus2", "butMarkOutPlus2",
               "buttonPlayLoop2"},
              0x3AA224),
    loopPanel(
        3,
        {"canHeadingLoop4", "labTitle123", "Loop 4", "butMarkIn3", "butMarkOut3", "butMarkInMinus3",
         "butMarkInPlus3", "butMarkOutMinus3", "butMarkOutPlus3", "buttonPlayLoop3"},
        0xF6CF2E),
    loopPanel(
        4,
        {"canHeadingLoop5", "labTitle124", "Loop 5", "butMarkIn4", "butMarkOut4", "butMarkInMinus4",
         "butMarkInPlus4", "butMarkOutMinus4", "butMarkOutPlus4", "buttonPlayLoop4"},
        0xEC7824),
};

// ---------------------------------------------------------------- Stop-band filter
// A complete section moved 276 pixels left of the pane, and hidden.
inline constexpr Canvas canHeading22 = headingBar("canHeading22", -276, 532, false);
inline constexpr Label labTitle13 =
    sectionTitle("labTitle13", "Stop Band Filter", -270, 534, false);
inline constexpr controlDesigns::CheckBox chkEnabledFilter =
    enableBox("chkEnabledFilter", -57, 536, false);
inline constexpr Label filterCaption =
    caption("Reduction Amount:", {-242, 569, 91, 20}, false);  // labFreq 15
inline constexpr controlDesigns::FlatButton presetFilterDropdown =
    dropdown("presetFilterDropdown", "High", {-143, 568, 98, 21}, false, false);
inline constexpr controlDesigns::StopFilter stopFilterGraph{
    .place = {"stopFilterGraph", "", {-260, 599, 215, 81}, LT, false},
    .leftBar = 70,
    .rightBar = 75,
    .currentLeft = 0,
    .currentRight = 0};

}  // namespace settingsPaneDesign
