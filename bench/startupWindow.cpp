// The reference of the start-up benchmark (bench/startup.cpp): a bare Qt
// program that shows one window of the given size, nothing else. It reports
// the moment its window is first exposed and painted exactly as the program
// does, through the same src/platform/shownReport.h.
// Given a FILE, it first reads it into a pugixml document, which it keeps while it
// runs (a reference of the memory at rest with a large playlist); given `records` after
// it, it keeps the tracks as plain records instead: each track's attribute values as
// strings, with an index by id, the document dropped and its pages given back.
// Built against Qt Widgets and pugixml alone.
// Usage: startup_window WIDTH HEIGHT [FILE [records]]
#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <pugixml.hpp>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/shownReport.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  pugi::xml_document document;
  if (argc > 3 && !document.load_file(argv[3])) {
    std::fprintf(stderr, "startup_window: cannot read %s\n", argv[3]);
    return 1;
  }
  // The plain records: every attribute's value of every track, in its order.
  std::vector<std::vector<std::string>> records;
  std::unordered_map<std::string, size_t> byId;
  if (argc > 4 && std::strcmp(argv[4], "records") == 0) {
    for (pugi::xml_node t = document.document_element().first_child(); t; t = t.next_sibling()) {
      std::vector<std::string>& record = records.emplace_back();
      for (pugi::xml_attribute a = t.first_attribute(); a; a = a.next_attribute()) {
        record.emplace_back(a.value());
      }
      byId.emplace(t.attribute("id").value(), records.size() - 1);
    }
    document.reset();
    malloc_trim(0);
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
