/*
 * Gives every control a member of its own kind in Design and fills them all in one constexpr
 * object, so a misspelled field or a value of the wrong type fails to compile. Bounds are window
 * coordinates even for nested controls, and a parent is referred to by its name as text, which the
 * compiler does not check. ControlDesign is the flattened form of the same data, for callers of
 * controls() and find() that can do without the values particular to one kind.
 */
#pragma once
// The main window's design as typed data (fw/Design.h): the window's own sizes and its 52
// controls in creation order, each with its parent, design bounds at 1016 × 570, locked
// edges, visibility, tab order and initial values. The window builds its controls from
// kDesign and the pane layout reads its fixed sizes from it. Pure data, no controls.
#include "app/pictures.h"
#include "controls/controlDesigns.h"
#include "platform/framework/Design.h"
#include "sidebar/settingsPanePlace.h"

#include <QString>

#include <span>

namespace mainWindowLayout {

// The window's own sizes.
struct WindowDesign {
  int width = 0;
  int height = 0;
  // kDesign allows shrinking from 1016 × 570 to 940 × 350, so the panes have to cope with 76 less
  // in width and 220 less in height.
  int minWidth = 0;
  int minHeight = 0;
  // kDesign names no maximum, so this default and the one for the height apply.
  int maxWidth = 32000;
  int maxHeight = 32000;
  const char* title = "";
};

// The import thread: a priority and a stack size the framework's threads do not take.
struct ThreadDesign {
  const char* name = "";
};

// The designated initialisers of kDesign must follow the member order here, so moving a member
// means moving its initialiser too. A member that kDesign leaves out still compiles, with an empty
// name where its type defaults to one. A new control also needs a line in makeRows and a larger
// row array and count there.
struct Design {
  WindowDesign window;
  // The 52 controls in creation order; later siblings lie above earlier ones.
  ThreadDesign threadImport1;
  fw::design::Timer tmrReorder;
  // Ends at 496 + 50 = 546, exactly where the bottom bar Rectangle2 begins; both are locked to the
  // bottom edge, so they stay together when the height changes.
  fw::design::Canvas canWaveform;
  // Starts hidden. Its window coordinates put it 8 right of the canvas's left edge (233 - 225),
  // with its lower edge on the canvas's own (532 + 14 = 546).
  fw::design::Label labGenerate;
  // Parked out of sight instead of hidden: x is -5 and y starts at 575, below the 570 high window,
  // so it shows up only once it is moved.
  fw::design::Line linePlayhead;
  // Both hidden and parked to the left of the window (-31 + 17 = -14), so showing it without
  // moving it displays nothing.
  fw::design::Canvas canPlayhead;
  fw::design::Timer tmrWavePoll;
  fw::design::Timer tmrScroll;
  fw::design::Timer tmrFullscreen;
  fw::design::Timer tmrEditLine;
  fw::design::Timer tmrButtonHold;
  fw::design::Timer tmrClickHold;
  fw::design::Timer tmrSearch;
  fw::design::Timer tmrEditLib;
  fw::design::Timer tmrInit;
  // Fills the space between its neighbours: left edge 247 is the width of settingsHolder, top 42
  // the height of the toolbar, and 42 + 454 = 496 the top of canWaveform.
  fw::design::PagePanel PagePanel1;
  fw::design::ScrollBar scrWave;
  // Ends at 42 + 439 = 481, so it overlaps the top of scrWave at 480 by one; being the later
  // sibling, it covers that row.
  fw::design::Canvas canWaveformDetails;
  // Created after canWaveformDetails, so it is drawn above that canvas once shown. Line3 stands 20
  // to its left (816 against 796).
  fw::design::Line Line4;
  fw::design::Line Line3;
  fw::design::Line linePlayheadDetails;
  // Its parent is the window, although the matching line belongs to PagePanel1, so the two do not
  // share a parent when the panel is moved or hidden.
  fw::design::Canvas canPlayheadDetails;
  fw::design::Canvas canCountdown;
  fw::design::Timer tmrCountdown;
  fw::design::Timer tmrWaveWait;
  // Reaches down to 42 + 1050 = 1092, far below the window; what lies past the lower edge is cut
  // off.
  fw::design::Canvas settingsHolder;
  // Locked at the left and top only, unlike its holder, so it keeps its height of 1028 when the
  // window is resized.
  SettingsPanePlace SettingsSidebar;
  // Locked left, right and bottom, so it follows the window's width at a fixed height of 25. Its
  // children carry y values from 546 on because they too are measured from the window.
  fw::design::Canvas Rectangle2;
  // Tab order differs from creation order here: butZoomOut has index 0, this slider 1 and
  // butZoomIn 2, so reordering the members does not change how Tab moves.
  controlDesigns::HorizSlider sliderZoom;
  controlDesigns::ImageButton butZoomIn;
  controlDesigns::ImageButton butZoomOut;
  // Starts at 834 while the slider's design bounds end at 729 + 131 = 860, so at these sizes it
  // lies above the slider's last 26.
  fw::design::Label labTotalTime;
  fw::design::Line lineSidebar;
  controlDesigns::VertScroll settingsScroller;
  fw::design::Timer tmrAnimate;
  // One taller than canToolbarHolder (43 against 42), which is created later and covers all but
  // its lowest row.
  fw::design::Canvas CanvasBar;
  // Sits one below txtTitle and is created before it, so it shows as a shadow beneath the text.
  // Both start hidden, and a change of title has to reach both.
  fw::design::Label txtTitleShadow;
  fw::design::Label txtTitle;
  fw::design::Canvas canToolbarHolder;
  // Repeats while held, as butRW does; butPlay does not. The three are created right to left (139,
  // 108, 71), but their tab indices run left to right.
  controlDesigns::ImageButton butFF;
  controlDesigns::ImageButton butPlay;
  controlDesigns::ImageButton butRW;
  // Latches, so it holds its own on/off state. butLoop, which ends where this one starts (194 + 29
  // = 223), does not latch.
  controlDesigns::ImageButton butShuffle;
  controlDesigns::ImageButton butLoop;
  // The same shadow pairing as the title: one lower than labTime and created earlier. The two
  // texts must change together or the old time shows through.
  fw::design::Label labTimeShadow;
  // Much narrower than labTrack (197 against 461), so a long track name is given less room in the
  // shadow than in the text above it.
  fw::design::Label labTrackShadow;
  fw::design::Label labTrack;
  fw::design::Label labTime;
  // Locked top and right, so it keeps its 9 from the window's right edge (829 + 178 = 1007 of
  // 1016).
  fw::design::TextField txtSearch;
  // Hidden and placed outside the window (-219 + 133 = -86). It requires a selection, whereas
  // lstNewPlaylist may have none or several rows selected.
  fw::design::ListBox lstLibrary;
  fw::design::ListBox lstNewPlaylist;
  // Covers 822 to 826 and so overlaps the playlist's left edge at 825. It is created last to lie
  // above both neighbours.
  fw::design::Label txtBar;
};

namespace detail {
using namespace fw::design;
using controlDesigns::HandleColours;
using Sel = fw::design::ListBox::Selection;
// All eight colours are equal, so the gradients come out flat and the highlighted handle looks the
// same as the resting one.
inline constexpr HandleColours kGrey{0x7D7D7D, 0x7D7D7D, 0x7D7D7D, 0x7D7D7D,
                                     0x7D7D7D, 0x7D7D7D, 0x7D7D7D, 0x7D7D7D};
// Shared by the five toolbar buttons; the two zoom buttons set a colour of their own.
inline constexpr Rgb kToolbarHighlight = 0x50B4E2;
}  // namespace detail

// clang-format off
inline constexpr Design kDesign{
  .window = {.width = 1016, .height = 570, .minWidth = 940, .minHeight = 350,
             .title = "Cantavo 2"},
  .threadImport1 = {"threadImport1"},
  .tmrReorder = {"tmrReorder", 1},
  .canWaveform = {{"canWaveform", "", {225, 496, 588, 50}, detail::kLockLB, true, 10}},
  .labGenerate = {.place = {"labGenerate", "canWaveform", {233, 532, 148, 14}, detail::kLockLB, false, 0},
                  .text = "Generating waveform...", .textSize = 10, .textColor = 0xC3C3C3},
  .linePlayhead = {.name = "linePlayhead", .x1 = -5, .y1 = 575, .x2 = -5, .y2 = 619, .color = 0x2D2D2D},
  .canPlayhead = {{"canPlayhead", "", {-31, 584, 17, 20}, detail::kLockLT, false, 11, true}},
  .tmrWavePoll = {"tmrWavePoll", 1000},
  .tmrScroll = {"tmrScroll", 500},
  .tmrFullscreen = {"tmrFullscreen", 5},
  .tmrEditLine = {"tmrEditLine", 750},
  .tmrButtonHold = {"tmrButtonHold", 100},
  .tmrClickHold = {"tmrClickHold", 500},
  .tmrSearch = {"tmrSearch", 10},
  .tmrEditLib = {"tmrEditLib", 1000},
  .tmrInit = {"tmrInit", 500},
  .PagePanel1 = {.place = {"PagePanel1", "", {247, 42, 579, 454}, detail::kLockLTB, true, 0}},
  .scrWave = {.place = {"scrWave", "PagePanel1", {247, 480, 200, 15}, detail::kLockLB, true, 1},
              .minimum = 0, .maximum = 100, .value = 14, .lineStep = 100, .pageStep = 500},
  .canWaveformDetails = {{"canWaveformDetails", "PagePanel1", {247, 42, 510, 439}, detail::kLockLTB, true, 2}},
  .Line4 = {.name = "Line4", .parent = "PagePanel1", .visible = false,
            .x1 = 816, .y1 = 48, .x2 = 816, .y2 = 82, .color = 0xCECECE},
  .Line3 = {.name = "Line3", .parent = "PagePanel1", .visible = false,
            .x1 = 796, .y1 = 48, .x2 = 796, .y2 = 82, .color = 0xCECECE},
  .linePlayheadDetails = {.name = "linePlayheadDetails", .parent = "PagePanel1",
                          .x1 = 511, .y1 = 381, .x2 = 511, .y2 = 425, .color = 0x2D2D2D},
  .canPlayheadDetails = {{"canPlayheadDetails", "", {-31, 614, 17, 20}, detail::kLockLT, false, 8, true}},
  .canCountdown = {{"canCountdown", "", {-112, 463, 100, 100}, detail::kLockLT, false, 9, true}},
  .tmrCountdown = {"tmrCountdown", 1000},
  .tmrWaveWait = {"tmrWaveWait", 500},
  .settingsHolder = {{"settingsHolder", "", {0, 42, 247, 1050}, detail::kLockLTB, true, 3}},
  .SettingsSidebar = {.place = {"SettingsSidebar", "settingsHolder", {0, 42, 247, 1028}, detail::kLockLT, true, 2}},
  .Rectangle2 = {{"Rectangle2", "", {0, 546, 1016, 25}, detail::kLockLRB, true, 7, true}},
  .sliderZoom = {.place = {"sliderZoom", "Rectangle2", {729, 550, 131, 17}, detail::kLockRB, true, 1},
                 .min = 0, .max = 10000, .value = 0, .smallHandle = true, .fillProgress = false,
                 .fillProgressColour = 0xFF0000,
                 .colours = {.border = 0x333333, .borderShadow = 0x555555, .fill = 0x555555,
                             .gradientStart = 0x515B61, .gradientEnd = 0x373F43,
                             .gradientHighlightStart = 0x373F43, .gradientHighlightEnd = 0x515B61,
                             .handleBorder = 0x373F43}},
  .butZoomIn = {.place = {"butZoomIn", "Rectangle2", {623, 546, 30, 25}, detail::kLockLT, true, 2},
                .image = pictures::zoomin, .retinaImage = pictures::zoominX2,
                .imageColorHighlight = 0xFF0000},
  .butZoomOut = {.place = {"butZoomOut", "Rectangle2", {468, 546, 24, 25}, detail::kLockLT, true, 0},
                 .image = pictures::zoomout, .retinaImage = pictures::zoomoutX2,
                 .imageColorHighlight = 0xFF0000},
  .labTotalTime = {.place = {"labTotalTime", "Rectangle2", {834, 547, 166, 23}, detail::kLockTR, true, 5},
                   .textSize = 10, .align = detail::Align::Right},
  .lineSidebar = {.name = "lineSidebar", .visible = false, .x1 = 352, .y1 = 631, .x2 = 452, .y2 = 681},
  .settingsScroller = {.place = {"settingsScroller", "", {259, 28, 12, 300}, detail::kLockLT, true, 4},
                       .min = 0, .max = 100, .value = 0, .contentHeight = 0, .transparency = 30,
                       .colours = detail::kGrey},
  .tmrAnimate = {"tmrAnimate", 10},
  .CanvasBar = {{"CanvasBar", "", {0, 0, 1016, 43}, detail::kLockLTR, true, 2, true}},
  .txtTitleShadow = {.place = {"txtTitleShadow", "CanvasBar", {0, 2, 1016, 20}, detail::kLockLTR, false, 0},
                     .text = "Cantavo 2", .textSize = 12, .textColor = 0x7D7D7D, .align = detail::Align::Center},
  .txtTitle = {.place = {"txtTitle", "CanvasBar", {0, 1, 1016, 20}, detail::kLockLTR, false, 1},
               .text = "Cantavo 2", .textSize = 12, .textColor = 0x7D7D7D, .align = detail::Align::Center},
  .canToolbarHolder = {{"canToolbarHolder", "", {0, 0, 1016, 42}, detail::kLockLTR, true, 13, true}},
  .butFF = {.place = {"butFF", "canToolbarHolder", {139, 7, 24, 28}, detail::kLockLT, true, 3},
            .image = pictures::ff, .retinaImage = pictures::ffx2, .helpTag = "Next/Forward",
            .repeating = true, .imageColorHighlight = detail::kToolbarHighlight},
  .butPlay = {.place = {"butPlay", "canToolbarHolder", {108, 7, 23, 28}, detail::kLockLT, true, 2},
              .image = pictures::playNew, .retinaImage = pictures::playX2, .helpTag = "Play/Pause",
              .imageColorHighlight = detail::kToolbarHighlight},
  .butRW = {.place = {"butRW", "canToolbarHolder", {71, 7, 24, 28}, detail::kLockLT, true, 1},
            .image = pictures::rew, .retinaImage = pictures::rewx2, .helpTag = "Previous/Rewind",
            .repeating = true, .imageColorHighlight = detail::kToolbarHighlight},
  .butShuffle = {.place = {"butShuffle", "canToolbarHolder", {223, 11, 29, 24}, detail::kLockLT, true, 5},
                 .image = pictures::shuffleNew, .retinaImage = pictures::shuffleX2, .helpTag = "Shuffle",
                 .latching = true, .imageColorHighlight = detail::kToolbarHighlight},
  .butLoop = {.place = {"butLoop", "canToolbarHolder", {194, 11, 29, 24}, detail::kLockLT, true, 4},
              .image = pictures::loopNew, .retinaImage = pictures::loopX2, .helpTag = "Looping",
              .imageColorHighlight = detail::kToolbarHighlight},
  .labTimeShadow = {.place = {"labTimeShadow", "canToolbarHolder", {282, 2, 129, 25}, detail::kLockLT, true, 7},
                    .text = "00:00:00.000", .font = "Helvetica Neue", .textSize = 18, .textColor = 0xE3E3E3},
  .labTrackShadow = {.place = {"labTrackShadow", "canToolbarHolder", {282, 21, 197, 18}, detail::kLockLTR, true, 9},
                     .text = "No track", .font = "Helvetica Neue", .textSize = 10, .textColor = 0x9B9B9B},
  .labTrack = {.place = {"labTrack", "canToolbarHolder", {282, 20, 461, 18}, detail::kLockLTR, true, 8},
               .text = "No track", .font = "Helvetica Neue", .textSize = 10, .textColor = 0x9B9B9B},
  .labTime = {.place = {"labTime", "canToolbarHolder", {282, 1, 120, 25}, detail::kLockLT, true, 6},
              .text = "00:00:00.000", .font = "Helvetica Neue", .textSize = 18, .textColor = 0xE3E3E3},
  .txtSearch = {.place = {"txtSearch", "canToolbarHolder", {829, 11, 178, 22}, detail::kLockTR, true, 20, true},
                .cueText = "Search Playlist"},
  .lstLibrary = {.place = {"lstLibrary", "", {-219, -30, 133, 85}, detail::kLockTB, false, 14},
                 .selection = detail::Sel::Single, .requiresSelection = true, .enableDrag = false,
                 .enableDragReorder = true, .columnsResizable = false, .scrollBarHorizontal = false,
                 .scrollBarVertical = false, .autoHideScrollbars = true, .border = false,
                 .font = "Lucida Grande"},
  .lstNewPlaylist = {.place = {"lstNewPlaylist", "", {825, 43, 191, 504}, detail::kLockLTB, true, 15},
                     .selection = detail::Sel::Multiple, .requiresSelection = false, .enableDrag = true,
                     .enableDragReorder = true, .showDropIndicator = false, .columnsResizable = true,
                     .scrollBarHorizontal = true,
                     .scrollBarVertical = true, .autoHideScrollbars = true, .border = false,
                     .font = "Lucida Grande", .hasHeading = true, .defaultRowHeight = 19, .textSize = 11},
  .txtBar = {.place = {"txtBar", "", {822, 43, 4, 505}, detail::kLockTB, true, 12},
             .text = "I", .multiline = true},
};
// clang-format on

// What the control list shows of a row, whatever its kind.
enum class ControlKind { Box, Line, Timer, Thread };
// Rows are filled by position in mainWindowLayout.cpp, so a change of field order has to be made
// in its add overloads as well.
struct ControlDesign {
  int number;          // creation order, 1 … 52
  const char* name;    // the control's name in the window
  const char* parent;  // "" for the window itself
  ControlKind kind;
  fw::design::Rect bounds;  // window coordinates (Box only)
  fw::design::Locks locks;
  // Threads and timers have nothing to show and carry true here, so test the kind before reading
  // this as on screen.
  bool visible;
  int tabIndex;  // -1 where the control has none
};

// Every control of kDesign in creation order (row i has number i + 1).
std::span<const ControlDesign> controls();
// The row of `name`, or nullptr.
const ControlDesign* find(const QString& name);

}  // namespace mainWindowLayout
