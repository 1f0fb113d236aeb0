// The reference of the start-up benchmark (bench/startup.cpp): a bare Qt
// program that shows one window of the given size, nothing else. It reports
// the moment its window is first exposed and painted exactly as the program
// does, through the same src/platform/shownReport.h.
// Given a FILE, it first reads it into a pugixml document, which it keeps while it
// runs (the reference of the memory at rest with a large playlist).
// Built against Qt Widgets and pugixml alone. Usage: startup_window WIDTH HEIGHT [FILE]
#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>

#include "platform/shownReport.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  pugi::xml_document document;
  if (argc > 3 && !document.load_file(argv[3])) {
    std::fprintf(stderr, "startup_window: cannot read %s\n", argv[3]);
    return 1;
  }
  const int width = argc > 2 ? std::atoi(argv[1]) : 1100;
  const int height = argc > 2 ? std::atoi(argv[2]) : 700;
  QWidget window;
  window.setWindowTitle(QStringLiteral("Start-up reference"));
  window.resize(width, height);
  platform::reportShownWindow([&window](const QWindow* w) { return w == window.windowHandle(); });
  window.show();
  return QApplication::exec();
}
