#include "mainwindow/generalTransport.h"

#include "app/general.h"
#include "app/pictures.h"
#include "app/timecode.h"
#include "audio/core/Waveform.h"
#include "audio/core/playerModule.h"
#include "mainwindow/frmNewMain.h"
#include "platform/framework/Dictionary.h"
#include "sidebar/SettingsPane.h"

namespace general {

namespace {

// A stored adjustment ("70%", "-3") as the whole number it begins with.
int64_t storedNumber(const QString& text) { return static_cast<int64_t>(leadingNumber(text)); }

}  // namespace

void startWaveform(const fw::FolderItem& file) {
  frmNewMain& window = frmNewMain::instance();
  picCurrentWave = Waveform::drawEmpty();
  window.canWaveform.Invalidate();
  window.labGenerate.setVisible(true);
  fileCurrent = file;
  waveCount = 0;
  Waveform::waveformHelper(file);
  window.canWaveform.Refresh();
}

void populateSettings(const QString& id) {
  const fw::Dictionary& dic = *currentPlaylistDic;
  const QString dot = id + QLatin1Char('.');
  playerModule::intVolume = storedNumber(dic.Lookup(dot + QStringLiteral("volume"), QStringLiteral("100")).toString());
  playerModule::intPan = storedNumber(dic.Lookup(dot + QStringLiteral("balance"), QStringLiteral("50")).toString());
  playerModule::intSemi = storedNumber(dic.Lookup(dot + QStringLiteral("semi"), QStringLiteral("0")).toString());
  playerModule::intCent = storedNumber(dic.Lookup(dot + QStringLiteral("cent"), QStringLiteral("0")).toString());
  playerModule::intTempo = storedNumber(dic.Lookup(dot + QStringLiteral("tempo"), QStringLiteral("100")).toString());

  const QString bass = dic.Lookup(dot + QStringLiteral("bass"), QStringLiteral("1200,1200,1200,1200,1200")).toString();
  const QString treble = dic.Lookup(dot + QStringLiteral("treble"), QStringLiteral("1200,1200,1200,1200,1200")).toString();
  playerModule::strEQ = bass + QLatin1Char(',') + treble;
  const QStringList values = playerModule::strEQ.split(QLatin1Char(','));
  std::array<int, 10> eq{};
  for (size_t i = 0; i < eq.size(); ++i) {
    eq[i] = static_cast<int>(i) < values.size() ? static_cast<int>(storedNumber(values[static_cast<qsizetype>(i)])) : 1200;
  }
  frmNewMain::instance().SettingsSidebar().setEQ(eq);

  const QString labels = dic.Lookup(dot + QStringLiteral("markerlabels"), QString()).toString();
  const QString locs = dic.Lookup(dot + QStringLiteral("markerlocs"), QString()).toString();
  arrayMarkerLabels = labels.isEmpty() ? QStringList() : labels.split(QLatin1Char(','));
  arrayMarkerLocs = locs.isEmpty() ? QStringList() : locs.split(QLatin1Char(','));

  playerModule::setSettings();
}

void resetButtons() {
  frmNewMain& window = frmNewMain::instance();
  window.butPlay().setImage(pictures::playNew());
  window.butPlay().setRetinaImage(pictures::playX2());
  window.butPlay().Invalidate();
  window.SettingsSidebar().markLoopsStopped();
}

}  // namespace general
