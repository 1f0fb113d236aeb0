// The in-process references of the benchmarks: the same libraries the player builds on,
// called plainly on the same input (the decode on as many threads as ours uses).
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace bench {

// libavcodec decoding `path` (a stereo float-planar stream, as MP3 gives) to interleaved
// float stereo in memory, one thread. Returns the frames decoded.
inline long long referenceDecode(const char* path, std::vector<float>& out) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path, nullptr, nullptr) < 0 ||
      avformat_find_stream_info(format, nullptr) < 0) {
    std::fprintf(stderr, "reference decode: cannot open %s\n", path);
    std::exit(1);
  }
  const AVCodec* codec = nullptr;
  const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  AVCodecContext* decoder = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(decoder, format->streams[index]->codecpar);
  decoder->thread_count = 1;
  avcodec_open2(decoder, codec, nullptr);
  const double seconds = static_cast<double>(format->duration) / AV_TIME_BASE;
  out.clear();
  out.reserve(static_cast<size_t>((seconds + 1) * decoder->sample_rate) * 2);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  auto drain = [&] {
    while (avcodec_receive_frame(decoder, frame) >= 0) {
      const auto* left = reinterpret_cast<const float*>(frame->extended_data[0]);
      const auto* right = reinterpret_cast<const float*>(
          frame->extended_data[frame->ch_layout.nb_channels > 1 ? 1 : 0]);
      const size_t at = out.size();
      out.resize(at + 2 * static_cast<size_t>(frame->nb_samples));
      for (int i = 0; i < frame->nb_samples; ++i) {
        out[at + 2 * i] = left[i];
        out[at + 2 * i + 1] = right[i];
      }
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == index && avcodec_send_packet(decoder, packet) >= 0) {
      drain();
    }
    av_packet_unref(packet);
  }
  avcodec_send_packet(decoder, nullptr);
  drain();
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
  avformat_close_input(&format);
  return static_cast<long long>(out.size() / 2);
}

// The threads a decode of ours uses: one per core.
inline int decodeThreads() {
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// libavcodec decoding `path` (a stereo float-planar stream, as MP3 gives) to interleaved
// float stereo in memory on `threads` threads, the plain way: every packet read first, then
// cut into as many segments as threads, each decoded by a decoder of its own (one thread
// each) into a buffer of its own sized from its packets' durations. A segment but the
// first starts `warmUp` packets early and throws their output away, as a decoder needs to
// join its neighbour to the sample (16 for MP3's bit reservoir). The segments stay in
// their own buffers (`out`, in order): no join. The buffers are kept between runs as ours
// keeps its sample mapping: a caller that passes the same `out` again has each segment
// written over in the room the last run left (emptied, not freed). Returns the frames
// decoded.
inline long long referenceDecodeSegmented(const char* path, int threads,
                                          std::vector<std::vector<float>>& out, int warmUp = 16) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path, nullptr, nullptr) < 0 ||
      avformat_find_stream_info(format, nullptr) < 0) {
    std::fprintf(stderr, "reference decode: cannot open %s\n", path);
    std::exit(1);
  }
  const AVCodec* codec = nullptr;
  const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  const AVStream* stream = format->streams[index];
  const int rate = stream->codecpar->sample_rate;
  std::vector<AVPacket*> packets;
  for (;;) {
    AVPacket* packet = av_packet_alloc();
    if (av_read_frame(format, packet) < 0) {
      av_packet_free(&packet);
      break;
    }
    if (packet->stream_index == index) {
      packets.push_back(packet);
    } else {
      av_packet_free(&packet);
    }
  }
  const size_t segments = static_cast<size_t>(std::max(1, threads));
  out.resize(segments);
  for (std::vector<float>& samples : out) samples.clear();
  const auto bound = [&](size_t s) { return packets.size() * s / segments; };
  const auto decodeSegment = [&](size_t s) {
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, stream->codecpar);
    decoder->thread_count = 1;
    avcodec_open2(decoder, codec, nullptr);
    const size_t from = bound(s);
    const size_t to = bound(s + 1);
    const size_t start = s == 0 ? from : from - std::min<size_t>(from, warmUp);
    int64_t frames = 0;
    for (size_t i = from; i < to; ++i) {
      frames += av_rescale_q(packets[i]->duration, stream->time_base, AVRational{1, rate});
    }
    std::vector<float>& samples = out[s];
    samples.reserve(static_cast<size_t>(frames + rate) * 2);
    AVFrame* frame = av_frame_alloc();
    const auto drain = [&](bool keep) {
      while (avcodec_receive_frame(decoder, frame) >= 0) {
        if (!keep) continue;
        const auto* left = reinterpret_cast<const float*>(frame->extended_data[0]);
        const auto* right = reinterpret_cast<const float*>(
            frame->extended_data[frame->ch_layout.nb_channels > 1 ? 1 : 0]);
        const size_t at = samples.size();
        samples.resize(at + 2 * static_cast<size_t>(frame->nb_samples));
        for (int i = 0; i < frame->nb_samples; ++i) {
          samples[at + 2 * i] = left[i];
          samples[at + 2 * i + 1] = right[i];
        }
      }
    };
    for (size_t i = start; i < to; ++i) {
      if (avcodec_send_packet(decoder, packets[i]) >= 0) drain(i >= from);
    }
    if (s + 1 == segments) {
      avcodec_send_packet(decoder, nullptr);
      drain(true);
    }
    av_frame_free(&frame);
    avcodec_free_context(&decoder);
  };
  std::vector<std::thread> workers;
  for (size_t s = 1; s < segments; ++s) workers.emplace_back(decodeSegment, s);
  decodeSegment(0);
  for (std::thread& worker : workers) worker.join();
  for (AVPacket*& packet : packets) av_packet_free(&packet);
  avformat_close_input(&format);
  long long frames = 0;
  for (const std::vector<float>& samples : out)
    frames += static_cast<long long>(samples.size() / 2);
  return frames;
}

// SoundTouch stretching `samples` (interleaved stereo) at `tempo` and `semitones`, fed and
// drained in slices of `slice` frames as a player would; the output is thrown away.
inline void referenceStretch(const std::vector<float>& samples, int rate, double tempo,
                             double semitones, int slice) {
  soundtouch::SoundTouch stretcher;
  stretcher.setSampleRate(static_cast<unsigned>(rate));
  stretcher.setChannels(2);
  stretcher.setTempo(tempo);
  stretcher.setPitchSemiTones(semitones);
  std::vector<float> out(static_cast<size_t>(slice) * 2);
  const size_t frames = samples.size() / 2;
  for (size_t at = 0; at < frames; at += static_cast<size_t>(slice)) {
    const auto n = static_cast<unsigned>(std::min<size_t>(slice, frames - at));
    stretcher.putSamples(samples.data() + 2 * at, n);
    while (stretcher.receiveSamples(out.data(), static_cast<unsigned>(slice)) > 0) {
    }
  }
  stretcher.flush();
  while (stretcher.receiveSamples(out.data(), static_cast<unsigned>(slice)) > 0) {
  }
}

}  // namespace bench
