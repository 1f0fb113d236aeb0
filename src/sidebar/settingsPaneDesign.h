#pragma once
// The settings sidebar's design as typed data: one struct per kind of control,
// holding what differs between the members of that kind, and the values every
// member shares as constants of the kind. Positions are pixels in the pane's
// design (252 × 1031), also for a control drawn over another one; the pane
// creates its controls in the order of SettingsPane::CreateControls and keeps
// each one's distances to the edges it is locked to when its own size differs.
// Pure data, no controls.

namespace settingsPaneDesign {

inline constexpr int designWidth = 252;
inline constexpr int designHeight = 1031;

// Edges a control keeps its distance to (no control here locks the bottom).
struct Locks {
  bool left;
  bool top;
  bool right;
};
inline constexpr Locks LT{true, true, false};
inline constexpr Locks LTR{true, true, true};
inline constexpr Locks TR{false, true, true};

struct Box {
  int Left;
  int Top;
  int Width;
  int Height;
  Locks locks;
};

// Section heading bar: a canvas across the pane.
struct HeadingBar {
  const char* name;
  int Left;
  int Top;
  static constexpr int Width = 252;
  static constexpr int Height = 26;
  static constexpr Locks locks = LTR;
};

// Section title on its heading bar: "System" 12 points, bold in design.
struct SectionTitle {
  const char* name;
  const char* text;
  int Left;
  int Top;
  static constexpr int Width = 210;
  static constexpr int Height = 20;
  static constexpr Locks locks = LTR;
  static constexpr int TextSize = 12;
};

// Gear icon of a section (12 × 12 canvas at the bar's right).
struct Gear {
  const char* name;
  int Left;
  int Top;
  static constexpr int Width = 12;
  static constexpr int Height = 12;
  static constexpr Locks locks = TR;
};

// Enable switch of a section: a check box without caption, unticked.
struct EnableBox {
  const char* name;
  int Left;
  int Top;
  static constexpr int Width = 24;
  static constexpr int Height = 18;
  static constexpr Locks locks = TR;
};

// A value row's caption, a member of the label array labFreq: "System" 10 points.
struct RowCaption {
  int index;
  const char* text;
  int Left;
  int Top;
  int Width;
  int Height;
  static constexpr int TextSize = 10;
  static constexpr Locks locks = LT;
};

// A value row's horizontal slider, small handle.
struct RowSlider {
  const char* name;
  int Top;
  int min;
  int max;
  int value;
  bool FillProgress;
  static constexpr int Left = 15;
  static constexpr int Width = 150;
  static constexpr int Height = 17;
  static constexpr Locks locks = LT;
};

// A value row's number box: at most three characters can be typed.
struct ValueBox {
  const char* name;
  int Top;
  int minvalue;
  int maxvalue;
  int value;
  bool Percentage;
  static constexpr int Left = 169;
  static constexpr int Width = 62;
  static constexpr int Height = 18;
  static constexpr int maxchars = 3;
  static constexpr Locks locks = LT;
};

// An equaliser band: a vertical slider 0 … 2400 at 1200, small handle, filled.
struct BandSlider {
  static constexpr int Top = 381;
  static constexpr int Width = 17;
  static constexpr int Height = 80;
  static constexpr int min = 0;
  static constexpr int max = 2400;
  static constexpr int value = 1200;
  static constexpr Locks locks = LT;
  static constexpr int left(int band) { return 16 + 22 * band; }
};

// A check box with a caption (Bypass All Adjustments).
struct CaptionCheckBox {
  const char* name;
  const char* Caption;
  Box box;
  int FontSize;
};

// A dropdown button showing its caption: "Lucida Grande" 11, both ends rounded
// with radius 5, no shadow, neither repeating nor latching.
struct Dropdown {
  const char* name;
  const char* Caption;
  Box box;
  bool takesFocus;
  static constexpr int fontSize = 11;
  static constexpr int borderRadius = 5;
};

// One loop panel; every position is relative to the top T of its heading bar.
struct LoopPanel {
  int index;  // the loop index its events carry, 0 … 4
  const char* heading;
  const char* title;
  const char* titleText;
  unsigned swatch;  // fill of the colour square, 0xRRGGBB
  const char* butMarkIn;
  const char* butMarkOut;
  const char* butMarkInMinus;
  const char* butMarkInPlus;
  const char* butMarkOutMinus;
  const char* butMarkOutPlus;
  const char* buttonPlayLoop;
  int T() const { return 537 + 98 * index; }
};

// ---------------------------------------------------------------- Equalizer
inline constexpr HeadingBar canHeading{"canHeading", 0, 316};
inline constexpr SectionTitle labTitle{"labTitle", "Equalizer", 6, 318};
inline constexpr EnableBox chkEnabled{"chkEnabled", 219, 320};
inline constexpr Gear canSettings{"canSettings", 201, 322};
inline constexpr RowCaption bandCaptions[10] = {
    {0, "32", 16, 460, 17, 20},  {1, "64", 39, 460, 17, 20},   {2, "125", 58, 460, 20, 20},
    {3, "250", 79, 460, 20, 20}, {4, "500", 101, 460, 20, 20}, {5, "1K", 126, 460, 17, 20},
    {6, "2K", 148, 460, 17, 20}, {7, "4K", 170, 460, 17, 20},  {8, "8K", 192, 460, 17, 20},
    {9, "16K", 211, 460, 20, 20}};
inline constexpr RowSlider balanceSlider{"balanceSlider", 503, 0, 100, 50, false};
inline constexpr RowCaption balanceCaption{10, "Balance:", 18, 487, 131, 20};
inline constexpr ValueBox selectText1{"selectText1", 502, 0, 100, 0, true};
inline constexpr Dropdown presetDropdown{
    "presetDropdown", "Dropdown", {16, 352, 149, 21, LT}, true};

// ---------------------------------------------------------------- General
inline constexpr HeadingBar canHeading1{"canHeading1", 0, 0};
inline constexpr SectionTitle labTitle1{"labTitle1", "General", 6, 2};
inline constexpr Gear canSettingsGen{"canSettingsGen", 201, 7};
inline constexpr CaptionCheckBox checkBypass{
    "checkBypass", "Bypass All Adjustments", {15, 33, 215, 18, LT}, 12};
inline constexpr RowCaption volumeCaption{11, "Track Volume:", 18, 61, 131, 20};
inline constexpr ValueBox selectVolume{"selectVolume", 76, 0, 100, 0, true};
inline constexpr RowSlider volumeSlider{"volumeSlider", 77, 0, 100, 50, true};

// ---------------------------------------------------------------- Pitch
inline constexpr HeadingBar canHeading2{"canHeading2", 0, 110};
inline constexpr EnableBox chkEnabledPitch{"chkEnabledPitch", 219, 114};
inline constexpr SectionTitle labTitle2{"labTitle2", "Pitch", 6, 112};
inline constexpr Gear canSettingsPitch{"canSettingsPitch", 201, 117};
inline constexpr RowSlider semiSlider{"semiSlider", 160, 0, 48, 24, false};
inline constexpr ValueBox selectSemi{"selectSemi", 159, -24, 24, 0, false};
inline constexpr RowCaption semiCaption{12, "Semi-Tones:", 18, 144, 131, 20};
inline constexpr RowSlider centSlider{"centSlider", 200, 0, 198, 99, false};
inline constexpr ValueBox selectCent{"selectCent", 199, -99, 99, 0, false};
inline constexpr RowCaption centCaption{13, "Cents:", 18, 184, 131, 20};

// ---------------------------------------------------------------- Tempo
inline constexpr RowSlider tempoSlider{"tempoSlider", 283, 25, 200, 100, false};
inline constexpr ValueBox selectTempo{"selectTempo", 282, 25, 200, 100, true};
inline constexpr HeadingBar canHeading21{"canHeading21", 0, 233};
inline constexpr SectionTitle labTitle22{"labTitle22", "Tempo", 6, 235};
inline constexpr Gear canSettingsTempo{"canSettingsTempo", 201, 240};
inline constexpr EnableBox chkEnabledTempo{"chkEnabledTempo", 219, 237};
inline constexpr RowCaption tempoCaption{14, "Tempo:", 18, 267, 131, 20};

// ---------------------------------------------------------------- Loop panels
inline constexpr LoopPanel loopPanels[5] = {
    {0, "canHeadingLoop1", "labTitle12", "Loop 1", 0xC30000, "butMarkIn", "butMarkOut",
     "butMarkInMinus", "butMarkInPlus", "butMarkOutMinus", "butMarkOutPlus", "buttonPlayLoop"},
    {1, "canHeadingLoop2", "labTitle122", "Loop 2", 0x2051B6, "butMarkIn1", "butMarkOut1",
     "butMarkInMinus1", "butMarkInPlus1", "butMarkOutMinus1", "butMarkOutPlus1", "buttonPlayLoop1"},
    {2, "canHeadingLoop3", "labTitle1222", "Loop 3", 0x3AA224, "butMarkIn2", "butMarkOut2",
     "butMarkInMinus2", "butMarkInPlus2", "butMarkOutMinus2", "butMarkOutPlus2", "buttonPlayLoop2"},
    {3, "canHeadingLoop4", "labTitle123", "Loop 4", 0xF6CF2E, "butMarkIn3", "butMarkOut3",
     "butMarkInMinus3", "butMarkInPlus3", "butMarkOutMinus3", "butMarkOutPlus3", "buttonPlayLoop3"},
    {4, "canHeadingLoop5", "labTitle124", "Loop 5", 0xEC7824, "butMarkIn4", "butMarkOut4",
     "butMarkInMinus4", "butMarkInPlus4", "butMarkOutMinus4", "butMarkOutPlus4", "buttonPlayLoop4"},
};
// A panel's controls relative to T, and their shared settings.
struct LoopPanelPlaces {
  static constexpr Box title{6, 2, 210, 20, LTR};
  static constexpr Box gear{201, 7, 12, 12, TR};
  static constexpr Box swatch{216, 5, 16, 16, LT};
  static constexpr Box markIn{16, 36, 60, 21, LT};
  static constexpr Box labIn{82, 37, 66, 19, LT};
  static constexpr Box inMinus{154, 36, 21, 21, LT};
  static constexpr Box inPlus{174, 36, 21, 21, LT};
  static constexpr Box markOut{16, 61, 60, 21, LT};
  static constexpr Box labOut{82, 62, 66, 19, LT};
  static constexpr Box outMinus{154, 61, 21, 21, LT};
  static constexpr Box outPlus{174, 61, 21, 21, LT};
  static constexpr Box play{206, 46, 26, 26, LT};
  static constexpr unsigned swatchBorder = 0x1C1C1C;
  static constexpr int buttonFontSize = 11;
  static constexpr int buttonRadius = 5;
  static constexpr int labelTextSize = 10;
  static constexpr const char* timeText = "00:00:00.000";
};

// ---------------------------------------------------------------- Stop-band filter (never shown)
inline constexpr HeadingBar canHeading22{"canHeading22", -276, 532};
inline constexpr SectionTitle labTitle13{"labTitle13", "Stop Band Filter", -270, 534};
inline constexpr EnableBox chkEnabledFilter{"chkEnabledFilter", -57, 536};
inline constexpr RowCaption filterCaption{15, "Reduction Amount:", -242, 569, 91, 20};
inline constexpr Dropdown presetFilterDropdown{
    "presetFilterDropdown", "High", {-143, 568, 98, 21, LT}, false};
inline constexpr Box stopFilterGraph{-260, 599, 215, 81, LT};
inline constexpr int stopFilterLeftBar = 70;
inline constexpr int stopFilterRightBar = 75;

}  // namespace settingsPaneDesign
