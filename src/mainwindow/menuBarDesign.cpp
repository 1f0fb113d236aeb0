#include "mainwindow/menuBarDesign.h"

#include "platform/framework/DesktopHabits.h"
#include "platform/framework/NilObjectException.h"

#include <cstring>

namespace menuBarDesign {

namespace {

// clang-format off
#define CANTAVO_MENU_ROW(menu, submenu, name, caption, shortcut, shown, cls) \
  Row{#menu, submenu, #name, caption, shortcut, shown, ItemClass::cls},
constexpr Row kRows[] = {CANTAVO_MENU_BAR(CANTAVO_MENU_ROW)};
#undef CANTAVO_MENU_ROW
// clang-format on

}  // namespace

const Row* rows() { return kRows; }
int rowCount() { return static_cast<int>(std::size(kRows)); }

}  // namespace menuBarDesign

namespace {

// The letters that open the menus from the keyboard with Alt, as Linux programs offer them
// (Alt+F File, Alt+E Edit, …): each the first letter of its title, none taken by a
// shortcut with Alt alone. The titles' captions stay as the table has them.
struct AccessKey {
  const char* menu;
  char key;
};
constexpr AccessKey kAccessKeys[] = {
    {"FileMenu", 'F'},      {"EditMenu", 'E'},    {"PlayMenu", 'C'}, {"AdjustmentsMenu", 'A'},
    {"SelectionMenu", 'S'}, {"MarkersMenu", 'M'}, {"HelpMenu", 'H'},
};

char accessKey(const char* menu) {
  for (const AccessKey& a : kAccessKeys) {
    if (std::strcmp(a.menu, menu) == 0) return a.key;
  }
  return 0;
}

// The process's bar, made on first use; never deleted (it lives until the process ends,
// and its widgets must not outlive the application object on the way out).
MenuBar1* gInstance = nullptr;

std::unique_ptr<fw::MenuItem> makeItem(menuBarDesign::ItemClass itemClass) {
  switch (itemClass) {
    case menuBarDesign::ItemClass::AppleMenuItem:
      return std::make_unique<fw::AppleMenuItem>();
    case menuBarDesign::ItemClass::PrefsMenuItem:
      return std::make_unique<fw::PrefsMenuItem>();
    case menuBarDesign::ItemClass::MenuItem:
      break;
  }
  return std::make_unique<fw::MenuItem>();
}

// The direct child of that name; a missing parent is a fault of the table.
fw::MenuItem& childNamed(const fw::MenuItem& parent, const char* name) {
  fw::MenuItem* child = parent.Child(QString::fromLatin1(name));
  if (child == nullptr) {
    throw fw::NilObjectException(QStringLiteral("No menu item named ") + QString::fromLatin1(name));
  }
  return *child;
}

}  // namespace

MenuBar1& MenuBar1::instance() {
  if (gInstance == nullptr) {
    // A build that fails leaves the holder empty.
    std::unique_ptr<MenuBar1> bar(new MenuBar1);
    bar->Constructor();
    gInstance = bar.release();
  }
  return *gInstance;
}

MenuBar1* MenuBar1::existing() { return gInstance; }

void MenuBar1::Constructor() {
  Untitled0();
  Untitled1();
  Untitled2();
  Untitled3();
  Untitled4();
  Untitled5();
  Untitled6();
  appendQuit();
}

void MenuBar1::Untitled0() { buildMenu("FileMenu"); }
void MenuBar1::Untitled1() { buildMenu("EditMenu"); }
void MenuBar1::Untitled2() { buildMenu("PlayMenu"); }
void MenuBar1::Untitled3() { buildMenu("AdjustmentsMenu"); }
void MenuBar1::Untitled4() { buildMenu("SelectionMenu"); }
void MenuBar1::Untitled5() { buildMenu("MarkersMenu"); }
void MenuBar1::Untitled6() { buildMenu("HelpMenu"); }

void MenuBar1::buildMenu(const char* menu) {
  const menuBarDesign::Row* rows = menuBarDesign::rows();
  for (int i = 0; i < menuBarDesign::rowCount(); ++i) {
    const menuBarDesign::Row& row = rows[i];
    if (std::strcmp(row.menu, menu) != 0) continue;
    std::unique_ptr<fw::MenuItem> item = makeItem(row.itemClass);
    item->setName(QString::fromLatin1(row.name));
    item->setAutoEnable(true);
    item->setText(QString::fromUtf8(row.caption));
    item->setVisible(row.shown);
    // Separators and submenu parents keep the empty shortcut.
    item->setKeyboardShortcut(QString::fromLatin1(row.shortcut));
    if (std::strcmp(row.name, menu) == 0) {
      fw::setAccessKey(*item, QChar::fromLatin1(accessKey(menu)));
      Append(std::move(item));
      continue;
    }
    // The parent is looked up by name as the item is appended.
    fw::MenuItem* parent = &childNamed(*this, menu);
    if (row.submenu[0] != '\0') parent = &childNamed(*parent, row.submenu);
    parent->Append(std::move(item));
  }
}

void MenuBar1::appendQuit() {
  auto quit = std::make_unique<fw::MenuItem>(QString::fromLatin1(menuBarDesign::kQuitName),
                                             QString::fromLatin1(menuBarDesign::kQuitCaption));
  quit->setKeyboardShortcut(QString::fromLatin1(menuBarDesign::kQuitShortcut));
  childNamed(*this, "FileMenu").Append(std::move(quit));
}
