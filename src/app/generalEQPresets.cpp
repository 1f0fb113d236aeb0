/*
 * Keeps the equaliser preset table and converts it to and from its stored text. populateEQPrefs
 * lays down the built-in rows, then loadEQPresets splits the stored text and appends the user's
 * rows; saveEQPresets joins those rows again and leaves the built-in ones out. Row position alone
 * tells the two kinds apart, so that order matters. A failed load sets storedUnread, which blocks
 * saving until a load succeeds.
 */
#include "app/generalEQPresets.h"

#include <QStringList>

#include "app/dataFolders.h"
#include "app/general.h"
#include "app/generalPrefs.h"
#include "app/modPrefs.h"
#include "app/modReusableMethods.h"

namespace general {

namespace {

constexpr int kBuiltInRows = kBuiltInEQPresets;
const QString kEntrySeparator = QStringLiteral("#~#");
const QString kNameSeparator = QStringLiteral("#,#");

struct BuiltIn {
  const char* name;
  const char* values;
};

constexpr BuiltIn kBuiltIn[kBuiltInRows] = {
    {"Acoustic", "1650,1650,1550,1250,1350,1350,1500,1600,1500,1350"},
    {"Bass Boost", "1700,1650,1550,1400,1300,1200,1200,1200,1200,1200"},
    {"Bass Reduce", "700,750,850,1000,1100,1200,1200,1200,1200,1200"},
    {"Bass Cut", "0,0,0,0,800,1200,1200,1200,1200,1200"},
    {"Classical", "1650,1600,1450,1400,1000,1000,1200,1350,1450,1500"},
    {"Dance", "1500,1800,1650,1200,1350,1500,1650,1580,1500,1180"},
    {"Flat", "1200,1200,1200,1200,1200,1200,1200,1200,1200,1200"},
    {"Jazz", "1600,1460,1280,1350,950,950,1200,1300,1450,1500"},
    {"Mid Boost", "1200,1200,1200,1450,1700,1700,1450,1200,1200,1200"},
    {"Mid Reduce", "1200,1200,1200,950,700,700,950,1200,1200,1200"},
    {"Mid Cut", "1200,1200,1200,600,0,0,600,1200,1200,1200"},
    {"Piano", "1450,1350,1180,1350,1400,1300,1500,1580,1450,1500"},
    {"Pop", "980,1150,1180,1350,1550,1540,1350,1200,1150,980"},
    {"Rock", "1650,1550,1450,1300,1200,1180,1300,1450,1550,1650"},
    {"Spoken Word", "800,1080,1180,1200,1500,1650,1650,1550,1350,1200"},
    {"Treble Boost", "1200,1200,1200,1200,1200,1300,1400,1550,1650,1700"},
    {"Treble Reduce", "1200,1200,1200,1200,1200,1100,1000,850,750,700"},
    {"Treble Cut", "1200,1200,1200,1200,1200,800,400,0,0,0"},
};

}  // namespace

void populateEQPrefs() {
  // Resizing also cuts off user rows, so they must be loaded again after this call.
  arrayEQPresets.resize(kBuiltInRows);
  for (size_t i = 0; i < kBuiltInRows; ++i) {
    arrayEQPresets[i] = {QString::fromLatin1(kBuiltIn[i].name),
                         QString::fromLatin1(kBuiltIn[i].values)};
  }
}

namespace {
// Set while the stored presets could not be read: a save would replace
// presets that were never loaded.
bool storedUnread = false;
}  // namespace

QString eqPresetsStoredText(const std::vector<EQPresetRow>& userRows) {
  QStringList entries;
  for (const EQPresetRow& row : userRows) entries << row[0] + kNameSeparator + row[1];
  return entries.join(kEntrySeparator);
}

std::vector<EQPresetRow> eqPresetsFromStoredText(const QString& stored) {
  std::vector<EQPresetRow> rows;
  // Splitting an empty text would yield one empty entry, and so a nameless preset.
  if (stored.isEmpty()) return rows;
  for (const QString& entry : stored.split(kEntrySeparator)) {
    // Only the first separator counts: "Solo#,#1200,900" gives the name "Solo" and the values
    // "1200,900".
    const qsizetype at = entry.indexOf(kNameSeparator);
    if (at < 0) {
      rows.push_back({entry, QString()});
    } else {
      rows.push_back({entry.left(at), entry.mid(at + kNameSeparator.size())});
    }
  }
  return rows;
}

QString presetNameProblem(const QString& name) {
  // The endings matter because the name is followed by "#,#". "Solo#~" would be stored as
  // "Solo#~#,#" and the values, where splitting at "#~#" leaves "Solo" and a second entry starting
  // with ",#". "Solo#," would become "Solo#,#,#" and the values, cut at the first "#,#" with ",#"
  // left in front of the values.
  if (name.contains(kEntrySeparator) || name.contains(kNameSeparator) ||
      name.endsWith(QStringLiteral("#~")) || name.endsWith(QStringLiteral("#,"))) {
    return QStringLiteral(
        "A preset name cannot contain \"#~#\" or \"#,#\", or end in \"#~\" or \"#,\". "
        "Please try again.");
  }
  return QString();
}

std::optional<std::array<int, 10>> presetBands(const QString& valueText) {
  const QStringList parts = valueText.split(QLatin1Char(','));
  // Empty parts are kept by split, so a trailing comma after ten numbers makes eleven parts and is
  // refused.
  if (parts.size() != 10) return std::nullopt;
  std::array<int, 10> bands{};
  for (int k = 0; k < 10; ++k) {
    bool ok = false;
    const int v = parts[k].toInt(&ok);
    // One bad band rejects the whole text: 2400 passes, 2401 does not.
    if (!ok || v < kPresetBandMin || v > kPresetBandMax) return std::nullopt;
    bands[static_cast<std::size_t>(k)] = v;
  }
  return bands;
}

QString presetValueText(const std::array<int, 10>& bands) {
  QStringList parts;
  for (int v : bands) parts << QString::number(v);
  return parts.join(QLatin1Char(','));
}

bool loadEQPresets() {
  checkCreateFolders();
  const std::optional<QString> stored =
      modPrefs::prefsTryRead(kEQPresetsTag, prefsFile(), QString());
  // No value means the read failed; an empty text is a good read without user presets and allows
  // saving.
  storedUnread = !stored.has_value();
  if (!stored) {
    modReusableMethods::debug(QStringLiteral("Error reading EQ presets from prefs"));
    return false;
  }
  for (EQPresetRow& row : eqPresetsFromStoredText(*stored)) {
    arrayEQPresets.push_back(std::move(row));
  }
  return true;
}

bool saveEQPresets() {
  checkCreateFolders();
  if (storedUnread) {
    modReusableMethods::debug(
        QStringLiteral("EQ presets not written: the stored presets could not be read"));
    return false;
  }
  std::vector<EQPresetRow> userRows;
  // With 18 rows or fewer userRows stays empty, which also keeps the iterator below from passing
  // the end; the write then stores an empty text, replacing any presets stored earlier.
  if (arrayEQPresets.size() > static_cast<std::size_t>(kBuiltInEQPresets)) {
    userRows.assign(arrayEQPresets.begin() + kBuiltInEQPresets, arrayEQPresets.end());
  }
  if (!modPrefs::prefsWrite(kEQPresetsTag, eqPresetsStoredText(userRows), prefsFile(), QString())) {
    modReusableMethods::debug(QStringLiteral("Error writing EQ presets to prefs"));
    return false;
  }
  return true;
}

}  // namespace general
