// The in-process references of the benchmarks: the same libraries the player builds on,
// called plainly, single-threaded, on the same input.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <soundtouch/SoundTouch.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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
