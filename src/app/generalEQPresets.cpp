#include "app/general.h"

namespace general {

// The 18 built-in presets replace whatever the table held; user presets are
// appended behind them afterwards by the preference load.
void populateEQPrefs() {
  static const std::array<std::array<const char*, 2>, 18> kBuiltIn = {{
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
  }};
  arrayEQPresets.resize(kBuiltIn.size());
  for (size_t i = 0; i < kBuiltIn.size(); ++i) {
    arrayEQPresets[i] = {QString::fromLatin1(kBuiltIn[i][0]), QString::fromLatin1(kBuiltIn[i][1])};
  }
}

}  // namespace general
