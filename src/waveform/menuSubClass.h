#pragma once
// A menu item that acts by itself when chosen: the marker menu's items, whose action jumps
// to the marker their text names. GUI thread only.
#include "platform/framework/MenuItem.h"

#include <functional>
#include <utility>

class menuSubClass : public fw::MenuItem {
 public:
  menuSubClass(const QString& text, std::function<void(const QString& text)> act)
      : fw::MenuItem(QString(), text), mAct(std::move(act)) {}

  bool Action() override {
    if (mAct) mAct(Text());
    return true;
  }

 private:
  std::function<void(const QString&)> mAct;
};
