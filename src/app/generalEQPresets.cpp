#include "app/generalEQPresets.h"

#include <QStringList>

#include "app/dataFolders.h"
#include "app/general.h"
#include "app/generalPrefs.h"
#include "app/modPrefs.h"
#include "app/modReusableMethods.h"

namespace general {

namespace {

constexpr int kBuiltInRows = 18;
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
  arrayEQPresets.resize(kBuiltInRows);
  for (size_t i = 0; i < kBuiltInRows; ++i) {
    arrayEQPresets[i] = {QString::fromLatin1(kBuiltIn[i].name),
                         QString::fromLatin1(kBuiltIn[i].values)};
  }
}

void loadEQPresets() {
  checkCreateFolders();
  const QString stored = modPrefs::prefsRead(kEQPresetsTag, prefsFile(), QString(), QString());
  if (stored.isEmpty()) {
    return;
  }
  for (const QString& entry : stored.split(kEntrySeparator)) {
    // An entry is name "#,#" values; one without the separator keeps its
    // whole text as the name and no values, and text after a second
    // separator is not part of the values.
    const QStringList parts = entry.split(kNameSeparator);
    arrayEQPresets.push_back({parts.value(0), parts.value(1)});
  }
}

void saveEQPresets() {
  checkCreateFolders();
  QStringList entries;
  for (size_t i = kBuiltInRows; i < arrayEQPresets.size(); ++i) {
    entries << arrayEQPresets[i][0] + kNameSeparator + arrayEQPresets[i][1];
  }
  const QString text = entries.join(kEntrySeparator);
  if (!modPrefs::prefsWrite(kEQPresetsTag, text, prefsFile(), QString())) {
    modReusableMethods::debug(QStringLiteral("Error writing EQ presets to prefs"));
  }
}

}  // namespace general
