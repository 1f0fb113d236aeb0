#include "windows/frmKey.h"

#include "app/general.h"
#include "app/modReusableMethods.h"
#include "app/shortcutTable.h"
#include "platform/framework/Design.h"
#include "windows/frmPrefs.h"

namespace frmKeyDesign {

using namespace fw::design;

struct Design {
  Label labkey;
  PushButton PushButton1;
};

inline constexpr Design kDesign{
    .labkey = {.place = {"labkey", "", {20, 27, 257, 24}},
               .text = "Press a new shortcut key...",
               .align = Align::Center},
    .PushButton1 = {.place = {"PushButton1", "", {201, 70, 80, 20}},
                    .caption = "Cancel",
                    .isCancel = true},
};

}  // namespace frmKeyDesign

frmKey::frmKey() {
  const auto& d = frmKeyDesign::kDesign;
  setFrame(Frame::Sheet);
  setTitle(QStringLiteral("Press Key"));
  setBounds(Left(), Top(), 297, 106);
  setMinWidth(64);
  setMinHeight(64);
  setResizeable(true);
  fw::design::apply(labkey, d.labkey);
  fw::design::apply(PushButton1, d.PushButton1);
  PushButton1.Action = [this] { PushButton1_Action(); };
  // Every key goes to KeyDown first: the Cancel button must not take Space,
  // nor the focus chain Tab and the arrows.
  setTakesAllKeys(true);
}

void frmKey::Event_Open() {
  // Shown without a parent: over the preferences window, as a free-standing dialog.
  if (frmPrefs* prefs = frmPrefs::existing()) centreOver(*prefs);
}

QString frmKey::refusal(int64_t code) {
  // A key without a name in the table (F1 … F12 and other keys that type no character,
  // Tab, the digits that play loops) can never be a shortcut.
  if (code < 0 || code >= 256 || code >= general::arrayKeys.size() ||
      general::arrayKeys.at(code).isEmpty()) {
    return QStringLiteral("Cannot be a shortcut... Try again...");
  }
  // The keys of the count-ins before a track and before play are not compared.
  for (const shortcuts::Row& row : shortcuts::rows()) {
    if (row.code == &general::keyCountdownTrack || row.code == &general::keyCountdownPlay) continue;
    if (*row.code == code) return QStringLiteral("Key already in use... Try again...");
  }
  return QString();
}

bool frmKey::Event_KeyDown(const QString& key) {
  if (!key.isEmpty() && key.at(0).unicode() == 27) {
    Close();
    return false;
  }
  const int64_t code = shortcuts::keyCode(key);
  const QString refused = refusal(code);
  if (!refused.isEmpty()) {
    labkey.setText(refused);
    modReusableMethods::debug(QStringLiteral("Shortcut key %1 refused: %2").arg(code).arg(refused));
    return false;
  }
  general::intLastSetKey = code;
  Close();
  return false;
}

void frmKey::PushButton1_Action() { Close(); }
