#include "mainwindow/generalTransport.h"

#include "app/general.h"
#include "app/pictures.h"
#include "audio/core/Waveform.h"
#include "audio/core/playerModule.h"
#include "mainwindow/frmNewMain.h"
#include "platform/framework/Dictionary.h"
#include "sidebar/SettingsPane.h"

namespace general {

namespace {

// The leading number of a stored value ("70%" → 70), 0 when there is none.
int64_t leadingNumber(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text[i].isSpace()) ++i;
  qsizetype end = i;
  if (end < text.size() && (text[end] == QLatin1Char('-') || text[end] == QLatin1Char('+'))) ++end;
  while (end < text.size() && text[end].isDigit()) ++end;
  bool ok = false;
  const int64_t value = text.mid(i, end - i).toLongLong(&ok);
  return ok ? value : 0;
}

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
  playerModule::intVolume = leadingNumber(dic.Lookup(dot + QStringLiteral("volume"), QStringLiteral("100")).toString());
  playerModule::intPan = leadingNumber(dic.Lookup(dot + QStringLiteral("balance"), QStringLiteral("50")).toString());
  playerModule::intSemi = leadingNumber(dic.Lookup(dot + QStringLiteral("semi"), QStringLiteral("0")).toString());
  playerModule::intCent = leadingNumber(dic.Lookup(dot + QStringLiteral("cent"), QStringLiteral("0")).toString());
  playerModule::intTempo = leadingNumber(dic.Lookup(dot + QStringLiteral("tempo"), QStringLiteral("100")).toString());

  const QString bass = dic.Lookup(dot + QStringLiteral("bass"), QStringLiteral("1200,1200,1200,1200,1200")).toString();
  const QString treble = dic.Lookup(dot + QStringLiteral("treble"), QStringLiteral("1200,1200,1200,1200,1200")).toString();
  playerModule::strEQ = bass + QLatin1Char(',') + treble;
  const QStringList values = playerModule::strEQ.split(QLatin1Char(','));
  std::array<int, 10> eq{};
  for (size_t i = 0; i < eq.size(); ++i) {
    eq[i] = static_cast<int>(i) < values.size() ? static_cast<int>(leadingNumber(values[static_cast<qsizetype>(i)])) : 1200;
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
