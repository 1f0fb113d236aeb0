/*
 * Describes the preferences window as compile-time data, with no behaviour of its own. Design
 * gives each control a typed slot, kDesign fills the slots, and the frmPrefs constructor applies
 * them to the controls of the same names before it binds any handler. Check boxes and numeric
 * fields are reached through pointers to Design members held in the tables of frmPrefs.h. Several
 * values are mere starting points: Event_Open replaces ticks, numbers, paths and the buffer label
 * from the settings. Slots and initialisers must keep the same order.
 */
#pragma once
// The preferences window's design: every control as built, in creation order.
// Places are window coordinates, for the controls on the tab panel's pages too.
// The parent names the tab a control stands on ("General", "Keys",
// "Advanced"), or "" for the window itself. Controls of settings the window
// does not offer are built hidden, most of them outside the visible area.
#include "platform/framework/Design.h"

namespace frmPrefsDesign {

using namespace fw::design;

// The window's content size.
inline constexpr int kWidth = 498;
// The visible area therefore runs from 0 to 498 across and 0 to 423 down. The "OK" button ends
// inside it, at 490 (400 + 90) and 414 (385 + 29). The window cannot be resized, so controls
// placed beyond these limits stay out of sight.
inline constexpr int kHeight = 423;

// The type names come from fw::design and stand for descriptions, not live widgets; a Canvas here
// describes an fw::Separator in the window. kDesign uses designated initialisers, which C++
// accepts only in declaration order, so a member moved here must move there too. A member left out
// of kDesign compiles and gets its default description.
struct Design {
  // The one button marked isDefault. It names no parent, so it stands on the window below the tab
  // panel and remains in view whichever tab is chosen.
  PushButton PushButton1;
  // The captions are one string parted by carriage returns, and their positions are the page
  // numbers used in frmPrefs.h: General is Page(0), Keys Page(1), Advanced Page(2). Reordering
  // them means changing those numbers and the parent names. The constant is read twice, by the
  // panel's initialiser for its captions and by the constructor's apply. The panel ends at y 376
  // (8 + 368), nine pixels above "OK".
  TabPanel TabPanel1;
  // General
  CheckBox chkConfirmList;
  // Reads as one sentence with the field and label that follow: "Jump keys move", a number,
  // "seconds each press". The boxes sit side by side, from 104 to 208, 211 to 244 and 248 to 380,
  // so widening one means shifting the next.
  Label Label1;
  // The two-character limit is what bounds the number from above: 99 is the largest that can be
  // typed, and jumpSeconds relies on that. No starting text is given because opening fills the
  // field from the "Jump" preference.
  TextField txtJump;
  Label Label2;
  // A rule one pixel high between the jump row and the two boxes below it. It is hidden along with
  // them; showing those boxes again would call for showing this too.
  Canvas Separator3;
  // Hidden yet still a row of checkBoxSettings, so opening loads the "Remote" preference into it.
  // The caption tells the user to restart; the handler just stores the value and starts no restart
  // itself.
  CheckBox chkRemote;
  // Hidden here, and hidden again by Event_Open when general::boolAppStore is set. Making it
  // visible in the design would therefore show it only while that flag is off.
  CheckBox chkMediaKeys;
  // Keys (18 on the tab, 8 hidden on the window)
  Label StaticText1111;
  // "Enter" is a starting caption shared by all the key buttons; Event_Open calls populateKeys
  // before the window is used. Rows are 24 pixels apart and buttons 20 high, which leaves a gap of
  // 4. The top is 52, one pixel above its label's 53.
  PushButton buttonPlay;
  // The label names differ only in their runs of digits and do not follow the rows: StaticText1111
  // is "Play / Pause", StaticText11111 "Jump forward" and StaticText111111 "Nudge forward". Match
  // them by their text when editing, since a swapped name still compiles.
  Label StaticText11113;
  // A key button needs more than its slot here: a member in frmPrefs, an apply line in the
  // constructor, and a row in shortcutButtons(). Without that row the constructor gives it no
  // Action.
  PushButton buttonNext;
  Label StaticText11114;
  PushButton buttonPrev;
  Label StaticText11115;
  // Fourth row of the left column: 52 + 3 × 24 = 124. A row inserted above it would push this
  // button and those below it down by 24, labels included.
  PushButton buttonSemiPlus;
  Label StaticText11116;
  PushButton buttonSemiMin;
  Label StaticText11117;
  // The cent pair follows the semi-tone pair, plus above minus, as the tempo pair does after it.
  // The captions alone tell the pairs apart, since the buttons share size, style and starting
  // text.
  PushButton buttonCentPlus;
  Label StaticText11118;
  PushButton buttonCentMin;
  Label StaticText11119;
  PushButton buttonTempoPlus;
  Label StaticText111110;
  // Ninth and last row of the left column, at 52 + 8 × 24 = 244. It ends at 264, so more than a
  // hundred pixels remain before the panel's bottom edge at 376.
  PushButton buttonTempoMin;
  // Starts the right column back at the top row. Its label box runs from 258 to 375 with the
  // button at 388, against 25 to 142 and 154 on the left. Creation order thus goes down one column
  // and then down the other, not across the rows.
  Label StaticText1111101;
  PushButton buttonStart;
  Label StaticText11111111;
  // Level with buttonNext at y 76. The two columns share their row heights, so a change of row
  // spacing has to be made on both sides.
  PushButton buttonRepeat;
  Label StaticText111111111;
  PushButton buttonShuffle;
  Label StaticText111111;
  // Level with buttonSemiPlus at y 124. Nudge and jump are separate pairs with keys of their own;
  // the seconds field on the General tab speaks of the jump keys.
  PushButton buttonNudgeForward;
  Label StaticText1111111;
  PushButton buttonNudgeBackward;
  Label StaticText11111;
  // The General tab words its number as the distance the "Jump keys" move, so a new name for this
  // pair of captions should be carried over to Label1 as well.
  PushButton buttonForward;
  Label StaticText11112;
  PushButton buttonBackwards;
  // Wider than its neighbours to hold the longer text, and started further left to make up for it:
  // 245 + 131 and 259 + 117 both give 376. With right alignment the captions then end at the same
  // place beside the buttons.
  Label StaticText111111111111112;
  PushButton buttonZoomin;
  Label StaticText1111111111111111;
  // Last of the keys offered on the tab, level with buttonTempoMin at y 244, so both columns have
  // nine rows.
  PushButton buttonZoomOut;
  // First of the key rows kept off the tab. Its left edge, 523, lies beyond the window's width of
  // 498, and it is hidden as well. Its empty parent matches frmPrefs.h, where it is built on the
  // window rather than on Page(1); offering it on the tab needs both changed, along with its
  // place.
  Label StaticText1111111111;
  // The hidden buttons are bound through the same shortcutButtons() loop as the visible ones, if
  // they have a row there; being hidden plays no part in the binding.
  PushButton buttonCountdown;
  Label StaticText111111111112;
  // The hidden key rows run loop, track, play, while the hidden number fields run loop, play,
  // track. Controls are matched by name and not by position, so the two orders need not agree.
  PushButton buttonCountdownTrack;
  Label StaticText111111111113;
  PushButton buttonCountdownPlay;
  // Begins at 509 instead of 523 and is 131 wide instead of 117, so it too ends at 640, twelve
  // pixels before the button at 652.
  Label StaticText11111111111;
  // A single key stands for both adding and deleting a marker, as the caption says, so there is no
  // separate button for deletion.
  PushButton buttonAddMarker;
  Label StaticText111111111111;
  PushButton buttonNextMarker;
  Label StaticText1111111111111;
  // Sixth hidden row, at 124 + 5 × 24 = 244, the height of the last visible rows. The two
  // selection rows after it go on below.
  PushButton buttonPrevMarker;
  Label StaticText11111111111111;
  // These last two hidden rows, at 268 and 292, have no counterpart at the same height on the Keys
  // tab, whose rows end at 244. Moving them there would need two new rows, for which the panel has
  // room.
  PushButton buttonSelForward;
  Label StaticText111111111111111;
  PushButton buttonSelBackwards;
  // Advanced
  Label StaticText11;
  // An ordinary push button despite its name. Its handler asks for confirmation before it deletes
  // the contents of the cache folder, so the caption need carry no warning.
  PushButton BevelButton1;
  // One of three visible rules, at y 131, 212 and 311, that part the tab into cache, rendering,
  // buffer and debug. They run from 30 to 465, inside the panel's 14 to 484.
  Canvas Separator2;
  // The note in brackets matters because popRender_Change merely sets a flag in playerModule; it
  // does nothing to a track that is already loaded.
  Label StaticText111201;
  // Rows are parted by a carriage return and the code depends on their order: row 0 (tempo) clears
  // playerModule::boolUseNewRender and row 1 (pitch) sets it. Swapping the texts would reverse the
  // meaning of the choice.
  PopupMenu popRender;
  Canvas Separator5;
  Label Label10;
  // Event_Open reads the limits back from the control, so changing them here also changes how a
  // stored size is clamped: with 1200 to 2000, a stored 512 opens as 1200. A line step of 1 can
  // reach every size, and a page step of 20 crosses the range of 800 in 40 steps.
  Slider sldBuffer;
  // The text here is a starting value; opening always calls sldBuffer_ValueChanged, which rewrites
  // it from the slider, for example as "1200 frames". Right alignment keeps the word "frames" in
  // place as the digits change.
  Label Label11;
  Canvas Separator6;
  // The unusual capitals in the name have to be matched by the member in frmPrefs and by its table
  // row. The preference tag is spelt "Debug", and that text is what links the box to the stored
  // value.
  CheckBox chkDEbug;
  // Hidden, above the visible area: count-downs and the playlist confirmation
  Label Label3;
  // Being hidden does not take a count-down field out of use: opening fills it and "OK" stores
  // what countdownSeconds makes of it. A stored 0 therefore becomes 3 once the window is
  // confirmed, though the user never saw the field.
  TextField txtCountdown;
  Label Label4;
  Label Label5;
  // The three count-down rows are 40 pixels apart, with field tops at -137, -97 and -57. Each
  // field is one pixel above its two labels, as on the jump row of the General tab.
  TextField txtPlayCountdown;
  Label Label6;
  Label Label7;
  // The lowest of the three fields ends at -35 (-57 + 22), so the whole group lies above the
  // window's top edge at 0.
  TextField txtTrackCountdown;
  Label Label8;
  // Loaded from "ConfirmLibrary" at opening like the visible boxes. The user cannot reach it, and
  // "OK" does not read check boxes, so the stored value passes through unchanged.
  CheckBox chkConfirmLib;
  // Hidden, below: the external time-stretch program
  Canvas Separator4;
  // The one check box whose table row names a `changed` handler: it enables or disables the path
  // field and Browse button that follow. At y 455 it lies below the window's height of 423.
  CheckBox chkExternal;
  Label StaticText11120;
  // Holds the path of the external program, not the playlist library's folder, which is
  // txtMainLibrary. No enabled value is given because opening sets it from chkExternal.
  TextField txtLibrary;
  // Opens a file dialog, whereas butBrowse1, with the same caption, picks a folder. The two
  // handlers write to different settings and are not interchangeable.
  PushButton butBrowse;
  // Hidden, left: the library folder
  Label Label12;
  // Both radio designs carry the name "RadioButton1" because they become members of one control
  // array, in the order the constructor appends them. This one must stay first, since index 0 is
  // read as "use the default folder". Its starting value gives way to the comparison made at
  // opening.
  RadioButton RadioButton1_0;
  // Chosen at opening when the library in use is not the default folder. Choosing it enables the
  // path field and Browse button; it does not itself change the folder.
  RadioButton RadioButton1_1;
  Label Label00001;
  // Disabled to agree with the first radio button being the starting choice. Choosing the second
  // one enables the field but leaves it read-only, so the path still comes from butBrowse1 or from
  // the default and cannot be typed.
  TextField txtMainLibrary;
  // Starts disabled for the same reason as the field beside it. Its right edge, -19 (-135 + 116),
  // matches that of the radio buttons (-456 + 437), so the group keeps a common margin if it is
  // moved as a whole.
  PushButton butBrowse1;
  // The warning agrees with the code behind "OK", which records the new folder and its bookmark
  // but moves no files.
  Label Label13;
  // Coloured and underlined to look like a link, but it is a plain label, so the click comes
  // through the MouseDown and MouseUp handlers instead of an Action. It opens the folder that
  // contains the library in use.
  Label Label14;
};

// Being constexpr, the table is fixed at compile time, and `inline` gives all the files that
// include it one shared object. Bounds read left, top, width, height: {400, 385, 90, 29} is a
// button 90 wide and 29 high. Entries without a parent stand on the window, just as those with an
// empty one do, and controls are visible unless an entry says otherwise.
inline constexpr Design kDesign{
    .PushButton1 = {.place = {.name = "PushButton1", .bounds = {400, 385, 90, 29}},
                    .caption = "OK",
                    .isDefault = true},
    .TabPanel1 = {.place = {.name = "TabPanel1", .bounds = {14, 8, 470, 368}},
                  .tabs = "General\rKeys\rAdvanced",
                  .value = 0},

    .chkConfirmList = {.place = {.name = "chkConfirmList",
                                 .parent = "General",
                                 .bounds = {97, 64, 325, 20}},
                       .caption = "Confirm before removing tracks from playlist"},
    .Label1 = {.place = {.name = "Label1", .parent = "General", .bounds = {104, 114, 104, 20}},
               .text = "Jump keys move"},
    .txtJump = {.place = {.name = "txtJump", .parent = "General", .bounds = {211, 113, 33, 22}},
                .limitText = 2,
                .align = Align::Center},
    .Label2 = {.place = {.name = "Label2", .parent = "General", .bounds = {248, 114, 132, 20}},
               .text = "seconds each press"},
    .Separator3 = {.place = {.name = "Separator3",
                             .parent = "General",
                             .bounds = {30, 222, 435, 1},
                             .visible = false}},
    .chkRemote = {.place = {.name = "chkRemote",
                            .parent = "General",
                            .bounds = {97, 265, 326, 20},
                            .visible = false},
                  .caption = "Enable Apple remote (requires restart)"},
    .chkMediaKeys = {.place = {.name = "chkMediaKeys",
                               .parent = "General",
                               .bounds = {97, 305, 326, 20},
                               .visible = false},
                     .caption = "Enable keyboard media keys (requires restart)"},

    .StaticText1111 = {.place = {.name = "StaticText1111",
                                 .parent = "Keys",
                                 .bounds = {25, 53, 117, 20}},
                       .text = "Play / Pause",
                       .align = Align::Right},
    .buttonPlay = {.place = {.name = "buttonPlay", .parent = "Keys", .bounds = {154, 52, 80, 20}},
                   .caption = "Enter",
                   .style = 3},
    .StaticText11113 = {.place = {.name = "StaticText11113",
                                  .parent = "Keys",
                                  .bounds = {24, 77, 118, 20}},
                        .text = "Next track",
                        .align = Align::Right},
    .buttonNext = {.place = {.name = "buttonNext", .parent = "Keys", .bounds = {154, 76, 80, 20}},
                   .caption = "Enter",
                   .style = 3},
    .StaticText11114 = {.place = {.name = "StaticText11114",
                                  .parent = "Keys",
                                  .bounds = {24, 101, 117, 20}},
                        .text = "Previous track",
                        .align = Align::Right},
    .buttonPrev = {.place = {.name = "buttonPrev", .parent = "Keys", .bounds = {154, 100, 80, 20}},
                   .caption = "Enter",
                   .style = 3},
    .StaticText11115 = {.place = {.name = "StaticText11115",
                                  .parent = "Keys",
                                  .bounds = {24, 125, 118, 20}},
                        .text = "Semi-Tone plus",
                        .align = Align::Right},
    .buttonSemiPlus = {.place = {.name = "buttonSemiPlus",
                                 .parent = "Keys",
                                 .bounds = {154, 124, 80, 20}},
                       .caption = "Enter",
                       .style = 3},
    .StaticText11116 = {.place = {.name = "StaticText11116",
                                  .parent = "Keys",
                                  .bounds = {24, 149, 117, 20}},
                        .text = "Semi-Tone minus",
                        .align = Align::Right},
    .buttonSemiMin = {.place = {.name = "buttonSemiMin",
                                .parent = "Keys",
                                .bounds = {154, 148, 80, 20}},
                      .caption = "Enter",
                      .style = 3},
    .StaticText11117 = {.place = {.name = "StaticText11117",
                                  .parent = "Keys",
                                  .bounds = {24, 173, 118, 20}},
                        .text = "Cent plus",
                        .align = Align::Right},
    .buttonCentPlus = {.place = {.name = "buttonCentPlus",
                                 .parent = "Keys",
                                 .bounds = {154, 172, 80, 20}},
                       .caption = "Enter",
                       .style = 3},
    .StaticText11118 = {.place = {.name = "StaticText11118",
                                  .parent = "Keys",
                                  .bounds = {24, 197, 117, 20}},
                        .text = "Cent minus",
                        .align = Align::Right},
    .buttonCentMin = {.place = {.name = "buttonCentMin",
                                .parent = "Keys",
                                .bounds = {154, 196, 80, 20}},
                      .caption = "Enter",
                      .style = 3},
    .StaticText11119 = {.place = {.name = "StaticText11119",
                                  .parent = "Keys",
                                  .bounds = {24, 221, 118, 20}},
                        .text = "Tempo plus",
                        .align = Align::Right},
    .buttonTempoPlus = {.place = {.name = "buttonTempoPlus",
                                  .parent = "Keys",
                                  .bounds = {154, 220, 80, 20}},
                        .caption = "Enter",
                        .style = 3},
    .StaticText111110 = {.place = {.name = "StaticText111110",
                                   .parent = "Keys",
                                   .bounds = {24, 245, 117, 20}},
                         .text = "Tempo minus",
                         .align = Align::Right},
    .buttonTempoMin = {.place = {.name = "buttonTempoMin",
                                 .parent = "Keys",
                                 .bounds = {154, 244, 80, 20}},
                       .caption = "Enter",
                       .style = 3},
    .StaticText1111101 = {.place = {.name = "StaticText1111101",
                                    .parent = "Keys",
                                    .bounds = {258, 53, 117, 20}},
                          .text = "Play from start",
                          .align = Align::Right},
    .buttonStart = {.place = {.name = "buttonStart", .parent = "Keys", .bounds = {388, 52, 80, 20}},
                    .caption = "Enter",
                    .style = 3},
    .StaticText11111111 = {.place = {.name = "StaticText11111111",
                                     .parent = "Keys",
                                     .bounds = {259, 77, 117, 20}},
                           .text = "Toggle repeat",
                           .align = Align::Right},
    .buttonRepeat = {.place = {.name = "buttonRepeat",
                               .parent = "Keys",
                               .bounds = {388, 76, 80, 20}},
                     .caption = "Enter",
                     .style = 3},
    .StaticText111111111 = {.place = {.name = "StaticText111111111",
                                      .parent = "Keys",
                                      .bounds = {259, 101, 117, 20}},
                            .text = "Toggle shuffle",
                            .align = Align::Right},
    .buttonShuffle = {.place = {.name = "buttonShuffle",
                                .parent = "Keys",
                                .bounds = {388, 100, 80, 20}},
                      .caption = "Enter",
                      .style = 3},
    .StaticText111111 = {.place = {.name = "StaticText111111",
                                   .parent = "Keys",
                                   .bounds = {259, 125, 117, 20}},
                         .text = "Nudge forward",
                         .align = Align::Right},
    .buttonNudgeForward = {.place = {.name = "buttonNudgeForward",
                                     .parent = "Keys",
                                     .bounds = {388, 124, 80, 20}},
                           .caption = "Enter",
                           .style = 3},
    .StaticText1111111 = {.place = {.name = "StaticText1111111",
                                    .parent = "Keys",
                                    .bounds = {259, 149, 117, 20}},
                          .text = "Nudge backwards",
                          .align = Align::Right},
    .buttonNudgeBackward = {.place = {.name = "buttonNudgeBackward",
                                      .parent = "Keys",
                                      .bounds = {388, 148, 80, 20}},
                            .caption = "Enter",
                            .style = 3},
    .StaticText11111 = {.place = {.name = "StaticText11111",
                                  .parent = "Keys",
                                  .bounds = {258, 173, 118, 20}},
                        .text = "Jump forward",
                        .align = Align::Right},
    .buttonForward = {.place = {.name = "buttonForward",
                                .parent = "Keys",
                                .bounds = {388, 173, 80, 20}},
                      .caption = "Enter",
                      .style = 3},
    .StaticText11112 = {.place = {.name = "StaticText11112",
                                  .parent = "Keys",
                                  .bounds = {258, 197, 117, 20}},
                        .text = "Jump backwards",
                        .align = Align::Right},
    .buttonBackwards = {.place = {.name = "buttonBackwards",
                                  .parent = "Keys",
                                  .bounds = {388, 196, 80, 20}},
                        .caption = "Enter",
                        .style = 3},
    .StaticText111111111111112 = {.place = {.name = "StaticText111111111111112",
                                            .parent = "Keys",
                                            .bounds = {245, 221, 131, 20}},
                                  .text = "Zoom waveform In",
                                  .align = Align::Right},
    .buttonZoomin = {.place = {.name = "buttonZoomin",
                               .parent = "Keys",
                               .bounds = {388, 220, 80, 20}},
                     .caption = "Enter",
                     .style = 3},
    .StaticText1111111111111111 = {.place = {.name = "StaticText1111111111111111",
                                             .parent = "Keys",
                                             .bounds = {246, 245, 130, 20}},
                                   .text = "Zoom waveform out",
                                   .align = Align::Right},
    .buttonZoomOut = {.place = {.name = "buttonZoomOut",
                                .parent = "Keys",
                                .bounds = {388, 244, 80, 20}},
                      .caption = "Enter",
                      .style = 3},
    .StaticText1111111111 = {.place = {.name = "StaticText1111111111",
                                       .parent = "",
                                       .bounds = {523, 125, 117, 20},
                                       .visible = false},
                             .text = "Loop countdown",
                             .align = Align::Right},
    .buttonCountdown = {.place = {.name = "buttonCountdown",
                                  .parent = "",
                                  .bounds = {652, 124, 80, 20},
                                  .visible = false},
                        .caption = "Enter",
                        .style = 3},
    .StaticText111111111112 = {.place = {.name = "StaticText111111111112",
                                         .parent = "",
                                         .bounds = {523, 149, 117, 20},
                                         .visible = false},
                               .text = "Track countdown",
                               .align = Align::Right},
    .buttonCountdownTrack = {.place = {.name = "buttonCountdownTrack",
                                       .parent = "",
                                       .bounds = {652, 148, 80, 20},
                                       .visible = false},
                             .caption = "Enter",
                             .style = 3},
    .StaticText111111111113 = {.place = {.name = "StaticText111111111113",
                                         .parent = "",
                                         .bounds = {523, 173, 117, 20},
                                         .visible = false},
                               .text = "Play countdown",
                               .align = Align::Right},
    .buttonCountdownPlay = {.place = {.name = "buttonCountdownPlay",
                                      .parent = "",
                                      .bounds = {652, 172, 80, 20},
                                      .visible = false},
                            .caption = "Enter",
                            .style = 3},
    .StaticText11111111111 = {.place = {.name = "StaticText11111111111",
                                        .parent = "",
                                        .bounds = {509, 197, 131, 20},
                                        .visible = false},
                              .text = "Add / Delete marker",
                              .align = Align::Right},
    .buttonAddMarker = {.place = {.name = "buttonAddMarker",
                                  .parent = "",
                                  .bounds = {652, 196, 80, 20},
                                  .visible = false},
                        .caption = "Enter",
                        .style = 3},
    .StaticText111111111111 = {.place = {.name = "StaticText111111111111",
                                         .parent = "",
                                         .bounds = {523, 221, 117, 20},
                                         .visible = false},
                               .text = "Next marker",
                               .align = Align::Right},
    .buttonNextMarker = {.place = {.name = "buttonNextMarker",
                                   .parent = "",
                                   .bounds = {652, 220, 80, 20},
                                   .visible = false},
                         .caption = "Enter",
                         .style = 3},
    .StaticText1111111111111 = {.place = {.name = "StaticText1111111111111",
                                          .parent = "",
                                          .bounds = {523, 245, 117, 20},
                                          .visible = false},
                                .text = "Previous marker",
                                .align = Align::Right},
    .buttonPrevMarker = {.place = {.name = "buttonPrevMarker",
                                   .parent = "",
                                   .bounds = {652, 244, 80, 20},
                                   .visible = false},
                         .caption = "Enter",
                         .style = 3},
    .StaticText11111111111111 = {.place = {.name = "StaticText11111111111111",
                                           .parent = "",
                                           .bounds = {524, 269, 117, 20},
                                           .visible = false},
                                 .text = "Selection forward",
                                 .align = Align::Right},
    .buttonSelForward = {.place = {.name = "buttonSelForward",
                                   .parent = "",
                                   .bounds = {653, 268, 80, 20},
                                   .visible = false},
                         .caption = "Enter",
                         .style = 3},
    .StaticText111111111111111 = {.place = {.name = "StaticText111111111111111",
                                            .parent = "",
                                            .bounds = {510, 293, 130, 20},
                                            .visible = false},
                                  .text = "Selection backwards",
                                  .align = Align::Right},
    .buttonSelBackwards = {.place = {.name = "buttonSelBackwards",
                                     .parent = "",
                                     .bounds = {652, 292, 80, 20},
                                     .visible = false},
                           .caption = "Enter",
                           .style = 3},

    .StaticText11 = {.place = {.name = "StaticText11",
                               .parent = "Advanced",
                               .bounds = {84, 64, 319, 38}},
                     .text = "To clear Cantavo's temporary storage, click the button below.",
                     .multiline = true},
    .BevelButton1 = {.place = {.name = "BevelButton1",
                               .parent = "Advanced",
                               .bounds = {301, 90, 116, 29}},
                     .caption = "Clear Cache"},
    .Separator2 = {.place = {.name = "Separator2",
                             .parent = "Advanced",
                             .bounds = {30, 131, 435, 1}}},
    .StaticText111201 = {.place = {.name = "StaticText111201",
                                   .parent = "Advanced",
                                   .bounds = {84, 150, 319, 17}},
                         .text = "Audio engine rendering: (requires reloading track)"},
    .popRender = {.place = {.name = "popRender",
                            .parent = "Advanced",
                            .bounds = {84, 171, 327, 20}},
                  .items = "Optimized for better tempo adjustments\r"
                           "Optimized for better pitch adjustments",
                  .listIndex = 0},
    .Separator5 = {.place = {.name = "Separator5",
                             .parent = "Advanced",
                             .bounds = {30, 212, 435, 1}}},
    .Label10 = {.place = {.name = "Label10", .parent = "Advanced", .bounds = {85, 231, 289, 20}},
                .text = "Audio buffer size:"},
    .sldBuffer = {.place = {.name = "sldBuffer",
                            .parent = "Advanced",
                            .bounds = {85, 258, 327, 23}},
                  .minimum = 1200,
                  .maximum = 2000,
                  .value = 1200,
                  .lineStep = 1,
                  .pageStep = 20,
                  .liveScroll = true},
    .Label11 = {.place = {.name = "Label11", .parent = "Advanced", .bounds = {313, 277, 98, 20}},
                .text = "1500 frames",
                .align = Align::Right},
    .Separator6 = {.place = {.name = "Separator6",
                             .parent = "Advanced",
                             .bounds = {30, 311, 435, 1}}},
    .chkDEbug = {.place = {.name = "chkDEbug", .parent = "Advanced", .bounds = {84, 333, 315, 20}},
                 .caption = "Enable debug mode"},

    .Label3 = {.place = {.name = "Label3", .bounds = {448, -136, 111, 20}, .visible = false},
               .text = "Loop countdown:"},
    .txtCountdown = {.place = {.name = "txtCountdown",
                               .bounds = {564, -137, 33, 22},
                               .visible = false},
                     .limitText = 2,
                     .align = Align::Center},
    .Label4 = {.place = {.name = "Label4", .bounds = {601, -136, 132, 20}, .visible = false},
               .text = "seconds"},
    .Label5 = {.place = {.name = "Label5", .bounds = {454, -96, 111, 20}, .visible = false},
               .text = "Play countdown:"},
    .txtPlayCountdown = {.place = {.name = "txtPlayCountdown",
                                   .bounds = {564, -97, 33, 22},
                                   .visible = false},
                         .limitText = 2,
                         .align = Align::Center},
    .Label6 = {.place = {.name = "Label6", .bounds = {601, -96, 132, 20}, .visible = false},
               .text = "seconds"},
    .Label7 = {.place = {.name = "Label7", .bounds = {444, -56, 111, 20}, .visible = false},
               .text = "Track countdown:"},
    .txtTrackCountdown = {.place = {.name = "txtTrackCountdown",
                                    .bounds = {564, -57, 33, 22},
                                    .visible = false},
                          .limitText = 2,
                          .align = Align::Center},
    .Label8 = {.place = {.name = "Label8", .bounds = {601, -56, 132, 20}, .visible = false},
               .text = "seconds"},
    .chkConfirmLib = {.place = {.name = "chkConfirmLib",
                                .bounds = {91, -97, 325, 20},
                                .visible = false},
                      .caption = "Confirm before deleting a playlist"},

    .Separator4 = {.place = {.name = "Separator4", .bounds = {14, 455, 435, 1}, .visible = false}},
    .chkExternal = {.place = {.name = "chkExternal",
                              .bounds = {128, 455, 333, 20},
                              .visible = false},
                    .caption = "Use external SoundStretch library"},
    .StaticText11120 = {.place = {.name = "StaticText11120",
                                  .bounds = {128, 488, 319, 17},
                                  .visible = false},
                        .text = "SoundStretch library location:"},
    .txtLibrary = {.place = {.name = "txtLibrary",
                             .bounds = {128, 509, 215, 22},
                             .visible = false}},
    .butBrowse = {.place = {.name = "butBrowse", .bounds = {345, 507, 116, 29}, .visible = false},
                  .caption = "Browse..."},

    .Label12 = {.place = {.name = "Label12", .bounds = {-456, 32, 430, 64}, .visible = false},
                .text = "By default, Cantavo will store your library in the same folder as its "
                        "preferences and other data.  If you wish you can select a different "
                        "folder to store your library.",
                .multiline = true},
    .RadioButton1_0 = {.place = {.name = "RadioButton1",
                                 .bounds = {-456, 99, 437, 20},
                                 .visible = false},
                       .caption = "Use the default folder (recommended)",
                       .value = true},
    .RadioButton1_1 = {.place = {.name = "RadioButton1",
                                 .bounds = {-456, 131, 437, 20},
                                 .visible = false},
                       .caption = "Choose a different folder (select below)"},
    .Label00001 = {.place = {.name = "Label00001",
                             .bounds = {-456, 163, 268, 17},
                             .visible = false},
                   .text = "Library location:"},
    .txtMainLibrary = {.place = {.name = "txtMainLibrary",
                                 .bounds = {-456, 183, 317, 22},
                                 .visible = false},
                       .readOnly = true,
                       .enabled = false},
    .butBrowse1 = {.place = {.name = "butBrowse1",
                             .bounds = {-135, 181, 116, 29},
                             .visible = false},
                   .caption = "Browse...",
                   .enabled = false},
    .Label13 = {.place = {.name = "Label13", .bounds = {-456, 223, 430, 93}, .visible = false},
                .text = "NOTE: Changing your library location will not move your current library "
                        "to the new location.  If the chosen folder does not contain an Cantavo "
                        "library, a new blank library will be created. If you wish to move your "
                        "existing library, you will need to manually move the current folder to a "
                        "new location and then select it in the box above.",
                .multiline = true},
    .Label14 = {.place = {.name = "Label14", .bounds = {-456, 314, 430, 20}, .visible = false},
                .text = "Click here to open your existing library location in Finder",
                .textColor = 0x0F7FFE,
                .underline = true},
};

}  // namespace frmPrefsDesign
