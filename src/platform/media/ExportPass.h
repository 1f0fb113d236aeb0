#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

class QSocketNotifier;

namespace media {

// One pass of the track export: the audio of one file decoded and written
// into a new file, either as 16-bit little-endian interleaved PCM WAVE or as
// AAC in an MPEG-4 file, at the given rate and channel count.
//
// Threads:
//
//   GUI thread                              copy thread
//   start(): open the source, a decoder
//   for each audio stream, set up the
//   encoder and the muxer, write the
//   header  ──── hands the contexts over ──▶ read, decode, convert, encode,
//                                            write; at the end the trailer
//   Progress(bytes)  ◀── signalled, coalesced ┤
//   Finished(error)  ◀── signalled, once ─────┘
//   cancel() / ~ExportPass(): stops the copy and joins the thread; no event
//   arrives afterwards.
//
// Every audio stream of the source is decoded and the streams are mixed (added
// up, each from the start of the file; a shorter one adds silence once it has
// ended); other streams (cover art, video, subtitles) are discarded at the
// demuxer. Every result of the demuxer, the decoder, the
// resampler, the encoder and the muxer is checked; a failure ends the copy
// and Finished carries its reason. A packet the decoder refuses as damaged is
// skipped, as the player does; a file that yields no audio at all fails.
//
// The destination is written as it goes: after a failure or a cancel it
// holds a part of the result, and removing it is the caller's job.
//
// GUI thread only (the events run there too, through the framework's event
// gate when the caller wraps them).
class ExportPass {
 public:
  enum class Format { Wave16, AacMpeg4 };
  struct Settings {
    Format format = Format::Wave16;
    int channels = 2;
    int sampleRate = 44100;
    int64_t bitRate = 256000;  // AAC only
  };

  ExportPass();
  ~ExportPass();
  ExportPass(const ExportPass&) = delete;
  ExportPass& operator=(const ExportPass&) = delete;

  // Raised as data moves: the bytes copied so far, counted as 16-bit samples
  // of every output channel (so a WAV pass's count is the size of its data).
  std::function<void(int64_t bytes)> Progress;
  // Raised once when the copy has ended: an empty text on success, else the
  // reason (the destination is then not complete).
  std::function<void(const QString& error)> Finished;

  // Sets the pass up and starts the copy; returns false with the reason when
  // the set-up fails (no copy runs then and no event comes). Only once per
  // object.
  bool start(const QString& source, const QString& destination, const Settings& settings,
             QString& error);
  // Stops a running copy and waits for its thread; no event arrives after it.
  // The destination is closed as it stands. Safe at any time, any number of times.
  void cancel();
  bool running() const { return mThread.joinable() && !mDone; }

  struct Contexts;  // FFmpeg's state of one pass (ExportPass.cpp)
  struct Source;    // one audio stream of the source (ExportPass.cpp)

 private:
  void copy();
  // Copy thread: wakes the GUI thread (an eventfd it watches), which then reads the
  // latest count and, once the copy has ended, its result. The descriptor's write and
  // read order the two threads, in a way ThreadSanitizer sees too.
  void signalGui();
  // GUI thread: what the copy thread has signalled since the last wake.
  void deliver();

  std::unique_ptr<Contexts> mContexts;
  int mWakeFd = -1;
  QSocketNotifier* mNotifier = nullptr;  // on the GUI thread; deleted late (see the destructor)
  std::thread mThread;
  std::atomic<bool> mStop{false};
  std::atomic<bool> mEnded{false};  // the copy thread has set mError and ends
  std::atomic<int64_t> mBytes{0};
  QString mError;           // written by the copy thread before mEnded, read after it
  bool mDone = false;       // GUI thread: Finished has been raised
  bool mCancelled = false;  // GUI thread: events are dropped
};

}  // namespace media
