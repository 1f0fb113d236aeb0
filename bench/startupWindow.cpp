// The references of the start-up benchmark (bench/startup.cpp), plain Qt programs
// that report the moment their window is first exposed and painted exactly as the
// program does, through the same src/platform/shownReport.h:
//   startup_window WIDTH HEIGHT                 a bare window of that size, nothing else;
//   startup_window WIDTH HEIGHT FILE tracks     a plain program opening the playlist FILE:
//       it parses it with pugixml, keeps each track's attribute values as strings in a
//       record, indexes the records by id, totals the tracks' lengths and shows the
//       tracks as rows of a QTreeView over a vector-backed table model (the columns the
//       track list shows) filling the window, the total in its title;
//   startup_window WIDTH HEIGHT FILE            a bare window keeping a pugixml document
//       of FILE while it runs (a reference of the memory at rest with a large playlist);
//   startup_window WIDTH HEIGHT FILE records    the same keeping the tracks as plain
//       records instead (each track's attribute values as strings, an index by id), the
//       document dropped and its pages given back.
// Built against Qt Widgets and pugixml alone.
#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QTreeView>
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

namespace {

// A track's attribute values, in the document's order, and its attributes' names
// shared by all tracks.
using Record = std::vector<std::string>;

// The rows of the tracks: the columns the track list shows, made from the records
// when the view asks for them.
class TracksModel : public QAbstractTableModel {
 public:
  static constexpr const char* kColumns[] = {"name",   "time",  "artist", "album", "type",
                                             "volume", "tempo", "semi",   "cent",  "balance"};
  static constexpr int kCount = static_cast<int>(std::size(kColumns));
  TracksModel(const std::vector<Record>& records, const std::vector<std::string>& names)
      : mRecords(records) {
    for (int c = 0; c < kCount; ++c) {
      mAt[c] = -1;
      for (size_t a = 0; a < names.size(); ++a) {
        if (names[a] == kColumns[c]) mAt[c] = static_cast<int>(a);
      }
    }
  }
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(mRecords.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : kCount;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    const Record& r = mRecords[static_cast<size_t>(index.row())];
    const int at = mAt[index.column()];
    return at >= 0 && static_cast<size_t>(at) < r.size() ? QString::fromStdString(r[at])
                                                         : QString();
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return QString::fromLatin1(kColumns[section]);
  }

 private:
  const std::vector<Record>& mRecords;
  int mAt[kCount];
};

// Seconds of a "hh:mm:ss.fff" length; 0 when it is not one.
double secondsOf(const std::string& t) {
  int h = 0, m = 0;
  double s = 0;
  return std::sscanf(t.c_str(), "%d:%d:%lf", &h, &m, &s) == 3 ? h * 3600.0 + m * 60.0 + s : 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int width = argc > 2 ? std::atoi(argv[1]) : 1100;
  const int height = argc > 2 ? std::atoi(argv[2]) : 700;
  const char* mode = argc > 4 ? argv[4] : "";
  pugi::xml_document document;
  if (argc > 3 && !document.load_file(argv[3])) {
    std::fprintf(stderr, "startup_window: cannot read %s\n", argv[3]);
    return 1;
  }
  // The records: every attribute's value of every track, in its order.
  std::vector<Record> records;
  std::vector<std::string> names;  // the first track's attributes, in their order
  std::unordered_map<std::string, size_t> byId;
  double total = 0;
  if (std::strcmp(mode, "records") == 0 || std::strcmp(mode, "tracks") == 0) {
    for (pugi::xml_node t = document.document_element().first_child(); t; t = t.next_sibling()) {
      Record& record = records.emplace_back();
      for (pugi::xml_attribute a = t.first_attribute(); a; a = a.next_attribute()) {
        if (records.size() == 1) names.emplace_back(a.name());
        record.emplace_back(a.value());
      }
      byId.emplace(t.attribute("id").value(), records.size() - 1);
      total += secondsOf(t.attribute("time").value());
    }
    document.reset();
    if (std::strcmp(mode, "records") == 0) malloc_trim(0);
  }
  QWidget window;
  window.setWindowTitle(QStringLiteral("Start-up reference"));
  window.resize(width, height);
  TracksModel model(records, names);
  QTreeView view(&window);
  if (std::strcmp(mode, "tracks") == 0) {
    window.setWindowTitle(QStringLiteral("%1 tracks, %2 s").arg(records.size()).arg(total));
    view.setRootIsDecorated(false);
    view.setUniformRowHeights(true);
    view.setModel(&model);
    view.resize(width, height);
  } else {
    view.hide();
  }
  platform::reportShownWindow([&window](const QWindow* w) { return w == window.windowHandle(); });
  window.show();
  return QApplication::exec();
}
