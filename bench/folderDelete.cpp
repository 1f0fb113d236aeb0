// Deleting a playlist package: the library's folder delete against
// std::filesystem::remove_all of the same tree (5,000 media files and an index) in this
// process, run in turns (the first to run alternating), medians.
#include "app/dataFolders.h"
#include "compare.h"
#include "platform/framework/FolderItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

// Making the Media path creates the root folder too, so the index can then be written beside it.
void makeTree(const QString& root) {
  QDir().mkpath(root + "/Media");
  for (int i = 0; i < 5000; ++i) {
    QFile f(root + QStringLiteral("/Media/%1.mp3").arg(i));
    if (f.open(QIODevice::WriteOnly)) f.write("x");
  }
  QFile index(root + "/index.xml");
  if (index.open(QIODevice::WriteOnly)) index.write("<playlist/>");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  std::vector<double> ours;
  std::vector<double> reference;
  for (int run = 0; run < 7; ++run) {
    // The run number goes into both names, so each run builds and deletes two fresh trees, both
    // made before either clock starts.
    const QString a = dir.path() + QStringLiteral("/ours%1.cvpp").arg(run);
    const QString b = dir.path() + QStringLiteral("/rm%1.cvpp").arg(run);
    makeTree(a);
    makeTree(b);
    int code = 0;
    std::error_code removed;
    // The elapsed time is read before push_back stores it, so growth of the vector stays out of
    // the figure.
    const auto oursRun = [&] {
      QElapsedTimer t;
      t.start();
      code = general::DeleteEntireFolder(fw::FolderItem(a), false);
      ours.push_back(static_cast<double>(t.nsecsElapsed()) / 1e9);
    };
    const auto referenceRun = [&] {
      QElapsedTimer t;
      t.start();
      // The error_code overload reports a filesystem error in `removed` instead of throwing, and
      // clears it on success.
      std::filesystem::remove_all(b.toStdString(), removed);
      reference.push_back(static_cast<double>(t.nsecsElapsed()) / 1e9);
    };
    bench::inTurns(run, oursRun, referenceRun);
    // Either check ends the program with 1 before the result line is printed, so the time of a
    // failed delete never enters a median.
    if (removed || QFileInfo::exists(b)) {
      std::fprintf(stderr, "folder_delete: remove_all failed\n");
      return 1;
    }
    if (code != 0 || QFileInfo::exists(a)) {
      std::fprintf(stderr, "folder_delete: the delete failed (%d)\n", code);
      return 1;
    }
  }
  const double o = bench::median(ours);
  const double r = bench::median(reference);
  // A ratio above 1 means the library's delete is slower: 0.5 s against 0.25 s prints 2.000.
  std::printf("folder_delete ratio=%.3f ours_s=%.4f remove_all_s=%.4f files=5000\n", o / r, o, r);
  return 0;
}
