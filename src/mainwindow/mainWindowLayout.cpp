#include "mainwindow/mainWindowLayout.h"

#include <QStringList>

#include <array>

namespace mainWindowLayout {
namespace {

constexpr Locks none{};
constexpr Locks LT{true, true, false, false};
constexpr Locks LB{true, false, false, true};
constexpr Locks TB{false, true, false, true};
constexpr Locks TR{false, true, true, false};
constexpr Locks RB{false, false, true, true};
constexpr Locks LTB{true, true, false, true};
constexpr Locks LTR{true, true, true, false};
constexpr Locks LRB{true, false, true, true};

constexpr auto Box = ControlKind::Box;
constexpr auto Line = ControlKind::Line;
constexpr auto Timer = ControlKind::Timer;

// clang-format off
constexpr std::array<ControlDesign, 52> kControls{{
  {1, "threadImport1", "threadImport", "", ControlKind::Thread, 0, 0, 0, 0, none, true, -1,
   "Priority=1;StackSize=0"},
  {2, "tmrReorder", "Timer", "", Timer, 0, 0, 0, 0, none, true, -1, "Mode=0;Period=1"},
  {3, "canWaveform", "Canvas", "", Box, 225, 496, 588, 50, LB, true, 10,
   "DoubleBuffer;Transparent"},
  {4, "labGenerate", "Label", "canWaveform", Box, 233, 532, 148, 14, LB, false, 0,
   "Text=Generating waveform...;TextFont=System;TextSize=10;TextColor=C3C3C3;TextAlign=0"},
  {5, "linePlayhead", "Line", "", Line, 0, 0, 0, 0, none, true, -1,
   "X1=-5;Y1=575;X2=-5;Y2=619;LineColor=2D2D2D;BorderWidth=1"},
  {6, "canPlayhead", "Canvas", "", Box, -31, 584, 17, 20, LT, false, 11,
   "Transparent;UseFocusRing"},
  {7, "tmrWavePoll", "Timer", "", Timer, 0, 0, 0, 0, none, true, -1, "Mode=0;Period=1000"},
  {8, "tmrScroll", "Timer", "", Timer, 0, 0, 0, 0, none, true, -1, "Mode=0;Period=500"},
  {9, "tmrFullscreen", "Timer", "", Timer, 0, 0, 0, 0, none, true, -1, "Mode=0;Period=5"},
  {10, "tmrEditLine", "Timer", "", Timer, 0, 0, 0, 0, none, true, -1, "Mode=0;Period=750"},
  {11, "tmrButtonHold", "Timer", "", Timer, 0, 0, 0, 0, none, true, -1, "Mode=0;Period=100"},
  {12, "tmrClickHold", "Timer", "", Timer, 0, 0, 0, 0, none, true, -1, "Mode=0;Period=500"},
  {13, "tmrSearch", "Timer", "", Timer, 0, 0, 0, 0, none, true, -1, "Mode=0;Period=10"},
  {14, "tmrEditLib", "Timer", "", Timer, 0, 0, 0, 0, none, true, -1, "Mode=0;Period=1000"},
  {15, "tmrInit", "Timer", "", Timer, 0, 0, 0, 0, none, true, -1, "Mode=0;Period=500"},
  {16, "PagePanel1", "PagePanel", "", Box, 247, 42, 579, 454, LTB, true, 0,
   "PanelCount=1;Value=0"},
  {17, "scrWave", "ScrollBar", "PagePanel1", Box, 247, 480, 200, 15, LB, true, 1,
   "Minimum=0;Maximum=100;Value=14;LineStep=100;PageStep=500;LiveScroll;AcceptFocus"},
  {18, "canWaveformDetails", "Canvas", "PagePanel1", Box, 247, 42, 510, 439, LTB, true, 2,
   "DoubleBuffer;Transparent"},
  {19, "Line4", "Line", "PagePanel1", Line, 0, 0, 0, 0, none, false, -1,
   "X1=816;Y1=48;X2=816;Y2=82;LineColor=CECECE;BorderWidth=1"},
  {20, "Line3", "Line", "PagePanel1", Line, 0, 0, 0, 0, none, false, -1,
   "X1=796;Y1=48;X2=796;Y2=82;LineColor=CECECE;BorderWidth=1"},
  {21, "linePlayheadDetails", "Line", "PagePanel1", Line, 0, 0, 0, 0, none, true, -1,
   "X1=511;Y1=381;X2=511;Y2=425;LineColor=2D2D2D;BorderWidth=1"},
  {22, "canPlayheadDetails", "Canvas", "", Box, -31, 614, 17, 20, LT, false, 8,
   "Transparent;UseFocusRing"},
  {23, "canCountdown", "Canvas", "", Box, -112, 463, 100, 100, LT, false, 9,
   "Transparent;UseFocusRing"},
  {24, "tmrCountdown", "Timer", "", Timer, 0, 0, 0, 0, none, true, -1, "Mode=0;Period=1000"},
  {25, "tmrWaveWait", "Timer", "", Timer, 0, 0, 0, 0, none, true, -1, "Mode=0;Period=500"},
  {26, "settingsHolder", "Canvas", "", Box, 0, 42, 247, 1050, LTB, true, 3,
   "DoubleBuffer;Transparent"},
  {27, "SettingsSidebar", "SettingsPane", "settingsHolder", Box, 0, 42, 247, 1028, LT, true, 2,
   "AcceptTabs;Transparent;VolumeValue=50;BalanceValue=50;tempoValue=100;semiValue=0;"
   "centValue=0;BypassAll=False;enabledEQ=True;EnabledPitch=True;EnabledTempo=True;"
   "filterEnabled=False;filterLevel=0;CheckVisible=True;TitleBold=False;DropdownText=;"
   "DropdownFilterText="},
  {28, "Rectangle2", "Canvas", "", Box, 0, 546, 1016, 25, LRB, true, 7,
   "Transparent;UseFocusRing"},
  {29, "sliderZoom", "customHorizSlider", "Rectangle2", Box, 729, 550, 131, 17, RB, true, 1,
   "AcceptTabs;Transparent;min=0;max=10000;value=0;SmallHandle;FillProgress=False;"
   "FillProgressColour=FF0000;borderColor=333333;borderShadowColor=555555;fillColor=555555;"
   "gradientStart=515B61;gradientEnd=373F43;gradientHighlightStart=373F43;"
   "gradientHighlightEnd=515B61;handleBorder=373F43"},
  {30, "butZoomIn", "borderlessButton", "Rectangle2", Box, 623, 546, 30, 25, LT, true, 2,
   "image=zoomin;retinaImage=zoominX2;imageColorHighlight=FF0000"},
  {31, "butZoomOut", "borderlessButton", "Rectangle2", Box, 468, 546, 24, 25, LT, true, 0,
   "image=zoomout;retinaImage=zoomoutX2;imageColorHighlight=FF0000"},
  {32, "labTotalTime", "Label", "Rectangle2", Box, 834, 547, 166, 23, TR, true, 5,
   "Text=;TextFont=System;TextSize=10;TextColor=000000;TextAlign=2"},
  {33, "lineSidebar", "Line", "", Line, 0, 0, 0, 0, none, false, -1,
   "X1=352;Y1=631;X2=452;Y2=681;LineColor=000000;BorderWidth=1"},
  {34, "settingsScroller", "customVertScroll", "", Box, 259, 28, 12, 300, LT, true, 4,
   "AcceptTabs;Transparent;min=0;max=100;value=0;contentHeight=0;transparency=30;"
   "borderColor=7D7D7D;borderShadowColor=7D7D7D;fillColor=7D7D7D;gradientStart=7D7D7D;"
   "gradientEnd=7D7D7D;gradientHighlightStart=7D7D7D;gradientHighlightEnd=7D7D7D;"
   "handleBorder=7D7D7D"},
  {35, "tmrAnimate", "Timer", "", Timer, 0, 0, 0, 0, none, true, -1, "Mode=0;Period=10"},
  {36, "CanvasBar", "Canvas", "", Box, 0, 0, 1016, 43, LTR, true, 2,
   "AcceptTabs;Transparent;UseFocusRing"},
  {37, "txtTitleShadow", "Label", "CanvasBar", Box, 0, 2, 1016, 20, LTR, false, 0,
   "Text=Cantavo 2;TextFont=System;TextSize=12;TextColor=7D7D7D;TextAlign=1"},
  {38, "txtTitle", "Label", "CanvasBar", Box, 0, 1, 1016, 20, LTR, false, 1,
   "Text=Cantavo 2;TextFont=System;TextSize=12;TextColor=7D7D7D;TextAlign=1"},
  {39, "canToolbarHolder", "Canvas", "", Box, 0, 0, 1016, 42, LTR, true, 13,
   "Transparent;UseFocusRing"},
  {40, "butFF", "borderlessButton", "canToolbarHolder", Box, 139, 7, 24, 28, LT, true, 3,
   "HelpTag=Next/Forward;image=ff;retinaImage=ffx2;Repeating;imageColorHighlight=50B4E2"},
  {41, "butPlay", "borderlessButton", "canToolbarHolder", Box, 108, 7, 23, 28, LT, true, 2,
   "HelpTag=Play/Pause;image=playNew;retinaImage=playX2;imageColorHighlight=50B4E2"},
  {42, "butRW", "borderlessButton", "canToolbarHolder", Box, 71, 7, 24, 28, LT, true, 1,
   "HelpTag=Previous/Rewind;image=rew;retinaImage=rewx2;Repeating;imageColorHighlight=50B4E2"},
  {43, "butShuffle", "borderlessButton", "canToolbarHolder", Box, 223, 11, 29, 24, LT, true, 5,
   "HelpTag=Shuffle;image=shuffleNew;retinaImage=shuffleX2;Latching;imageColorHighlight=50B4E2"},
  {44, "butLoop", "borderlessButton", "canToolbarHolder", Box, 194, 11, 29, 24, LT, true, 4,
   "HelpTag=Looping;image=loopNew;retinaImage=loopX2;imageColorHighlight=50B4E2"},
  {45, "labTimeShadow", "Label", "canToolbarHolder", Box, 282, 2, 129, 25, LT, true, 7,
   "Text=00:00:00.000;TextFont=Helvetica Neue;TextSize=18;TextColor=E3E3E3;TextAlign=0"},
  {46, "labTrackShadow", "Label", "canToolbarHolder", Box, 282, 21, 197, 18, LTR, true, 9,
   "Text=No track;TextFont=Helvetica Neue;TextSize=10;TextColor=9B9B9B;TextAlign=0"},
  {47, "labTrack", "Label", "canToolbarHolder", Box, 282, 20, 461, 18, LTR, true, 8,
   "Text=No track;TextFont=Helvetica Neue;TextSize=10;TextColor=9B9B9B;TextAlign=0"},
  {48, "labTime", "Label", "canToolbarHolder", Box, 282, 1, 120, 25, LT, true, 6,
   "Text=00:00:00.000;TextFont=Helvetica Neue;TextSize=18;TextColor=E3E3E3;TextAlign=0"},
  {49, "txtSearch", "TextField", "canToolbarHolder", Box, 829, 11, 178, 22, TR, true, 20,
   "CueText=Search Playlist;Text=;TextFont=System;TextSize=0;TextColor=000000;"
   "BackColor=FFFFFF;Border;UseFocusRing;Alignment=0;LimitText=0;Format=;Mask="},
  {50, "lstLibrary", "libListbox", "", Box, -219, -30, 133, 85, TB, false, 14,
   "picRow=playlist1;picRowRetina=playlistX2;ColumnCount=0;HeadingIndex=0;"
   "DefaultRowHeight=0;SelectionType=0;RequiresSelection;EnableDragReorder;"
   "AutoHideScrollbars;AutoDeactivate=False;TextFont=Lucida Grande;TextSize=0;"
   "InitialValue=;ColumnWidths="},
  {51, "lstNewPlaylist", "libPlaylist", "", Box, 825, 43, 191, 504, LTB, true, 15,
   "ColumnCount=11;HasHeading;HeadingIndex=-1;DefaultRowHeight=19;SelectionType=1;"
   "ColumnsResizable;EnableDrag;EnableDragReorder;ScrollbarHorizontal;ScrollBarVertical;"
   "AutoHideScrollbars;TextFont=Lucida Grande;TextSize=11;InitialValue=;ColumnWidths="},
  {52, "txtBar", "Label", "", Box, 822, 43, 4, 505, TB, true, 12,
   "Text=I;TextFont=System;TextSize=0;TextColor=000000;TextAlign=0;Multiline;Transparent"},
}};
// clang-format on

}  // namespace

std::span<const ControlDesign> controls() { return kControls; }

const ControlDesign* find(const QString& name) {
  for (const ControlDesign& row : kControls) {
    if (name == QLatin1String(row.name)) return &row;
  }
  return nullptr;
}

std::optional<QString> property(const ControlDesign& row, const QString& name) {
  const QStringList entries = QString::fromUtf8(row.properties).split(u';');
  for (const QString& entry : entries) {
    const qsizetype eq = entry.indexOf(u'=');
    if (eq < 0) {
      if (entry == name) return QStringLiteral("True");
    } else if (entry.left(eq) == name) {
      return entry.mid(eq + 1);
    }
  }
  return std::nullopt;
}

}  // namespace mainWindowLayout
