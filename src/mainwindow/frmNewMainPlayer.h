#pragma once

#include "platform/framework/Picture.h"

#include <QString>

#include <memory>

class SettingsPane;

// The parts of the main window that the audio core drives: the title labels,
// the two waveform views, the "Generating waveform..." label, the Play/Pause
// button's pictures, the Markers and Selection menus, the detail selection
// and the playhead and sidebar routines. frmNewMain inherits them; the main
// window's own code gives them their widgets, layout and painting.
//
// GUI thread only.
class frmNewMainPlayer {
 public:
  // A text label as the audio core uses it.
  class Label {
   public:
    QString Text() const { return mText; }
    void setText(const QString& text) { mText = text; }
    bool Visible() const { return mVisible; }
    void setVisible(bool visible) { mVisible = visible; }
    void Refresh() { ++refreshCount; }
    int refreshCount = 0;

   private:
    QString mText;
    bool mVisible = true;
  };

  // A view that draws a picture scaled into itself; counts its repaints.
  class View {
   public:
    void Refresh() { ++refreshCount; }
    void Invalidate() { ++invalidateCount; }
    int refreshCount = 0;
    int invalidateCount = 0;
  };

  // A menu of the menu bar: only its visibility matters here.
  class Menu {
   public:
    bool Visible() const { return mVisible; }
    void setVisible(bool visible) { mVisible = visible; }

   private:
    bool mVisible = false;
  };

  // The Play/Pause toolbar button: its pictures show what pressing it does.
  // Setting a picture does not repaint it.
  class PlayButton {
   public:
    std::shared_ptr<fw::Picture> image() const { return mImage; }
    void setImage(std::shared_ptr<fw::Picture> picture) { mImage = std::move(picture); }
    std::shared_ptr<fw::Picture> retinaImage() const { return mRetina; }
    void setRetinaImage(std::shared_ptr<fw::Picture> picture) { mRetina = std::move(picture); }
    void Invalidate() { ++invalidateCount; }
    int invalidateCount = 0;

   private:
    std::shared_ptr<fw::Picture> mImage;
    std::shared_ptr<fw::Picture> mRetina;
  };

  frmNewMainPlayer();
  virtual ~frmNewMainPlayer();

  Label labTrack;
  Label labTrackShadow;
  Label labGenerate;
  View canWaveform;
  View canWaveformDetails;
  Menu MarkersMenu;
  Menu SelectionMenu;
  // Start and end in seconds of the detail view's selection; −1 = none.
  double intQuickIn = -1;
  double intQuickOut = -1;

  PlayButton& butPlay() { return mButPlay; }
  SettingsPane& SettingsSidebar() { return *mSettingsSidebar; }

  // Overview playhead at `time` seconds on the track length; the time label
  // only while a track is ready.
  void setPlayhead(double time);
  // Detail playhead at the player's time (start of the view with no track).
  void updatePlayheadDetails(bool follow);
  // The playing icon leaves the row of general::strCurrentPlayID.
  void blankCurrentPlayIcon();
  // Marks track-list row `row` as playing.
  void markPlaying(int row);
  // Hides the settings sidebar, its scroller and both playheads.
  void disableSettings();
  // Shows the settings sidebar again (a track's settings fill it).
  void enableSettings();
  // Closes the marker caption tags of general::arrayMarkers.
  void cleanMarkers();
  // Makes the marker caption tags of the loaded track's markers; the
  // markers' own code builds them, so nothing happens here yet.
  void populateMarkers() {}
  // The count-in overlay; never reached (nothing turns the count-in on).
  void showCountdown(const QString& kind);

  // Where the playheads were last put, in seconds (for the views).
  double overviewPlayhead = 0.0;
  double detailPlayhead = 0.0;
  QString timeLabel;
  bool settingsVisible = true;
  int playingRow = -1;

 private:
  PlayButton mButPlay;
  std::unique_ptr<SettingsPane> mSettingsSidebar;
};
