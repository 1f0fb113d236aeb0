// The references of the start-up benchmark (bench/startup.cpp), plain Qt programs
// that report the moment their window is first exposed and painted exactly as the
// program does, through the same src/platform/shownReport.h:
//   startup_window WIDTH HEIGHT                 a bare window of that size, nothing else;
//   startup_window WIDTH HEIGHT FILE tracks     a plain program opening the playlist FILE:
//       it parses it with pugixml into a document it keeps, indexes the tracks' elements
//       by id, totals the tracks' lengths and shows the tracks as rows of a QTreeView
//       over a table model of those elements (the columns the track list shows, read
//       from the element's attributes when the view asks) filling the window, the total
//       in its title;
//   startup_window WIDTH HEIGHT FILE            a bare window keeping a pugixml document
//       of FILE while it runs (a reference of the memory at rest with a large playlist);
//   startup_window WIDTH HEIGHT FILE records    the same keeping the tracks as plain
//       records instead (each track's attribute values as strings, an index by id), the
//       document dropped and its pages given back;
//   startup_window WIDTH HEIGHT FILE offsets    the same keeping the file's text whole and,
//       per value, its offset in that text (the values parsed in place there), the
//       document's nodes dropped and their pages given back.
// Built against Qt Widgets and pugixml alone.
#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QTreeView>
#include <QWidget>
#include <QWindow>

#include <pugixml.hpp>

#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/shownReport.h"

namespace {

// The rows of the tracks: the columns the track list shows, read from the tracks'
// elements when the view asks for them.
class TracksModel : public QAbstractTableModel {
 public:
  static constexpr const char* kColumns[] = {"name",   "time",  "artist", "album", "type",
                                             "volume", "tempo", "semi",   "cent",  "balance"};
  static constexpr int kCount = static_cast<int>(std::size(kColumns));
  explicit TracksModel(const std::vector<pugi::xml_node>& tracks) : mTracks(tracks) {}
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(mTracks.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : kCount;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    return QString::fromUtf8(
        mTracks[static_cast<size_t>(index.row())].attribute(kColumns[index.column()]).value());
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return QString::fromLatin1(kColumns[section]);
  }

 private:
  const std::vector<pugi::xml_node>& mTracks;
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
  // The file's text and the offset of every value in it, for "offsets".
  std::vector<char> text;
  std::vector<uint32_t> valueOffsets;
  if (std::strcmp(mode, "offsets") == 0) {
    std::FILE* f = std::fopen(argv[3], "rb");
    if (f) {
      std::fseek(f, 0, SEEK_END);
      text.resize(static_cast<size_t>(std::ftell(f)));
      std::fseek(f, 0, SEEK_SET);
      text.resize(std::fread(text.data(), 1, text.size(), f));
      std::fclose(f);
    }
    if (text.empty() || !document.load_buffer_inplace(text.data(), text.size())) {
      std::fprintf(stderr, "startup_window: cannot read %s\n", argv[3]);
      return 1;
    }
    for (pugi::xml_node t = document.document_element().first_child(); t; t = t.next_sibling()) {
      for (pugi::xml_attribute a = t.first_attribute(); a; a = a.next_attribute()) {
        valueOffsets.push_back(static_cast<uint32_t>(a.value() - text.data()));
      }
    }
    valueOffsets.shrink_to_fit();
    document.reset();
    malloc_trim(0);
  } else if (argc > 3 && !document.load_file(argv[3])) {
    std::fprintf(stderr, "startup_window: cannot read %s\n", argv[3]);
    return 1;
  }
  // The records: every attribute's value of every track, in its order.
  std::vector<std::vector<std::string>> records;
  std::unordered_map<std::string, size_t> byId;
  // Or the tracks' elements of the document kept, by id.
  std::vector<pugi::xml_node> tracks;
  std::unordered_map<std::string_view, size_t> trackById;
  double total = 0;
  if (std::strcmp(mode, "records") == 0) {
    for (pugi::xml_node t = document.document_element().first_child(); t; t = t.next_sibling()) {
      std::vector<std::string>& record = records.emplace_back();
      for (pugi::xml_attribute a = t.first_attribute(); a; a = a.next_attribute()) {
        record.emplace_back(a.value());
      }
      byId.emplace(t.attribute("id").value(), records.size() - 1);
    }
    document.reset();
    malloc_trim(0);
  } else if (std::strcmp(mode, "tracks") == 0) {
    for (pugi::xml_node t = document.document_element().first_child(); t; t = t.next_sibling()) {
      trackById.emplace(t.attribute("id").value(), tracks.size());
      tracks.push_back(t);
      total += secondsOf(t.attribute("time").value());
    }
  }
  QWidget window;
  window.setWindowTitle(QStringLiteral("Start-up reference"));
  window.resize(width, height);
  TracksModel model(tracks);
  QTreeView view(&window);
  if (std::strcmp(mode, "tracks") == 0) {
    window.setWindowTitle(QStringLiteral("%1 tracks, %2 s").arg(tracks.size()).arg(total));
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
