// Adding audio files to a playlist: 100 tagged 30-second MP3s, each probed,
// its tags read, given an identifier, copied into Media and entered, then the
// track list's rows made; against a reference that opens each file with
// libavformat, reads its length and tags, and copies it. Run by turns, medians.
#include "compare.h"

#include "library/trackListContents.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/FolderItem.h"
#include "transfer/audioImport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace {

// Also the row count the final check expects. The file names pad the index to three digits, so the
// last one is "Song 099.mp3".
constexpr int kFiles = 100;

// What the reference keeps of a file.
struct Read {
  double seconds = 0;
  std::string title, artist, album;
};

// A file that cannot be opened gives the defaults, zero seconds and empty tags.
// avformat_open_input frees the context itself when it fails, so the early return has nothing to
// close.
Read readWithLibavformat(const std::string& path) {
  Read out;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return out;
  // Without stream information or a known duration the length stays 0, but the tags are still
  // read. Durations count in units of 1/AV_TIME_BASE second, so 30,000,000 becomes 30.0.
  if (avformat_find_stream_info(format, nullptr) >= 0 && format->duration != AV_NOPTS_VALUE) {
    out.seconds = static_cast<double>(format->duration) / AV_TIME_BASE;
  }
  // The entry belongs to the format context's dictionary, so its text is copied out before the
  // context is closed. A missing tag gives an empty string.
  auto tag = [&](const char* key) {
    const AVDictionaryEntry* e = av_dict_get(format->metadata, key, nullptr, 0);
    return e ? std::string(e->value) : std::string();
  };
  out.title = tag("title");
  out.artist = tag("artist");
  out.album = tag("album");
  avformat_close_input(&format);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const QString sources = dir.path() + "/sources";
  QDir().mkpath(sources);
  const QString first = sources + "/Song 000.mp3";
  // Encoded only once, since the other 99 files are copies of this one. execute also returns a
  // nonzero value when the program cannot start or crashes, so the one test below covers those
  // cases.
  const int made = QProcess::execute("ffmpeg", {"-hide_banner",
                                                "-loglevel",
                                                "error",
                                                "-y",
                                                "-f",
                                                "lavfi",
                                                "-i",
                                                "sine=frequency=440:duration=30:sample_rate=44100",
                                                "-ac",
                                                "2",
                                                "-b:a",
                                                "128k",
                                                "-metadata",
                                                "title=Rehearsal Take",
                                                "-metadata",
                                                "artist=The Band",
                                                "-metadata",
                                                "album=Practice",
                                                "-id3v2_version",
                                                "3",
                                                first});
  if (made != 0) {
    std::fprintf(stderr, "import: ffmpeg could not make the fixture\n");
    return 1;
  }
  std::vector<QString> files{first};
  for (int i = 1; i < kFiles; ++i) {
    files.push_back(sources + QString("/Song %1.mp3").arg(i, 3, 10, QChar('0')));
    QFile::copy(first, files.back());
  }

  // Only the reference advances this, and the order within a round alternates, so ours gets the
  // numbers 0, 2, 2, 4, 4 and so on, while the reference gets 0, 1, 2, 3. A repeated number is
  // harmless because each run removes its Media folder.
  int run = 0;
  size_t entered = 0;
  // Summed over all reference runs, whereas entered is overwritten by each run of ours and ends
  // with the last one's count.
  double referenceSeconds = 0;
  const bench::Timing t = bench::interleavedRuns(
      15,
      [&] {
        const QString media = dir.path() + QString("/ours%1/Media").arg(run);
        QDir().mkpath(media);
        const fw::FolderItem mediaFolder(media);
        // New for each run, so the row count covers one import of the files and not the sum of
        // several.
        fw::Dictionary dic;
        // Making the folder before and removing it after stay outside the measured time, as they
        // do for the reference.
        const double s = bench::secondsOf([&] {
          for (const QString& f : files) {
            audioImport::importFile(fw::FolderItem(f), dic, mediaFolder);
          }
          entered = trackListContents::build(dic).rows.size();
        });
        QDir(media).removeRecursively();
        return s;
      },
      [&] {
        const QString targetDir = dir.path() + QString("/ref%1").arg(run++);
        const std::string target = targetDir.toStdString();
        std::filesystem::create_directories(target);
        const double s = bench::secondsOf([&] {
          int n = 0;
          for (const QString& f : files) {
            const std::string path = QFile::encodeName(f).toStdString();
            referenceSeconds += readWithLibavformat(path).seconds;
            // Copies are named by position, from 0.mp3 to 99.mp3. Without an error_code argument
            // copy_file throws on failure, so a failed copy cannot pass as a quick run.
            std::filesystem::copy_file(path, target + "/" + std::to_string(n++) + ".mp3",
                                       std::filesystem::copy_options::overwrite_existing);
          }
        });
        QDir(targetDir).removeRecursively();
        return s;
      });
  // The timing is printed only if the last import gave one row per file and the reference read
  // some length.
  if (entered != static_cast<size_t>(kFiles) || referenceSeconds <= 0) {
    std::fprintf(stderr, "import: %zu of %d entered\n", entered, kFiles);
    return 1;
  }
  bench::print("import", t, "libavformat_copy");
  return 0;
}
