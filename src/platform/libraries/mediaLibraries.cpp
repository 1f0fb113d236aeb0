// FFmpeg, PortAudio and PulseAudio's client library, opened the first time the program calls them
// (a track is decoded or sound is played) rather than at start: together they bring well over a
// hundred shared libraries of codecs, network and sound servers. Each function the program uses is
// defined here under its own name and forwards to the real one; the compiler checks every signature
// against the library's header. A function missing from this list is not an
// error: the executable then links that library directly again (--as-needed),
// and only its start-up cost comes back.
//
// When a library cannot be opened each function answers as the library does
// for a failure (an error code, a null pointer, no device), so the program
// reports that the track cannot be played instead of refusing to start.
//
// Between pieces of work the program does not run FFmpeg at all, yet its code
// and that of the libraries it brought in stay resident (about twenty
// megabytes). Each piece of work holds a demuxer or muxer context: a second
// after the last one is closed on the main thread, with none open anywhere,
// their pages are given back (LazyLibrary::releasePages) and the heap is
// trimmed; the next decode takes back what it uses from the page cache, a few
// hundred page faults (well under a millisecond).
#include "platform/libraries/mediaLibraries.h"

#include "platform/framework/Memory.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <portaudio.h>
#include <pulse/pulseaudio.h>
}

#include <atomic>
#include <cerrno>

#define CANTAVO_SONAME(name, major) #name ".so." CANTAVO_STRINGIFY(major)
#define CANTAVO_STRINGIFY(x) CANTAVO_STRINGIFY2(x)
#define CANTAVO_STRINGIFY2(x) #x

namespace platform {

LazyLibrary& ffmpegLibraries() {
  // Never destroyed: the thread that opens the decoder ahead after start-up may still be
  // opening them while a program quit at once runs its statics' destructors.
  static LazyLibrary& libraries =
      *new LazyLibrary{CANTAVO_SONAME(libavutil, LIBAVUTIL_VERSION_MAJOR),
                       CANTAVO_SONAME(libswresample, LIBSWRESAMPLE_VERSION_MAJOR),
                       CANTAVO_SONAME(libavcodec, LIBAVCODEC_VERSION_MAJOR),
                       CANTAVO_SONAME(libavformat, LIBAVFORMAT_VERSION_MAJOR)};
  return libraries;
}

namespace {
std::atomic<std::size_t>& givenBack() {
  static std::atomic<std::size_t> bytes{0};
  return bytes;
}
}  // namespace

LazyLibrary& portAudioLibrary() {
  // Version 19's file name has kept its major number 2 since 2007. Never destroyed: the
  // sound output may make its last calls while the program ends, after the destructors of
  // the statics made before it.
  static LazyLibrary& library = *new LazyLibrary{"libportaudio.so.2"};
  return library;
}

LazyLibrary& pulseAudioLibrary() {
  // Never destroyed, as PortAudio's: the sound output may make its last calls while the
  // program ends.
  static LazyLibrary& library = *new LazyLibrary{"libpulse.so.0"};
  return library;
}

std::size_t ffmpegPagesGivenBack() { return givenBack().load(); }

}  // namespace platform

namespace {

// Demuxer and muxer contexts open now, in every thread.
std::atomic<int> gOpenContexts{0};

void releaseWhenIdle() {
  const std::size_t bytes = platform::ffmpegLibraries().releasePages();
  platform::givenBack().fetch_add(bytes);
  // The heap's free pages with them: what the work, and the pictures drawn after it,
  // freed since the last trim.
  fw::ReleaseFreeMemory();
}

// Starts (or starts again) the wait after which the pages are given back, on the main
// thread's event loop. Only a close on that thread does (track loads and tag reads close
// there): from another thread the timer could be reached only through a posted event,
// and the pages then wait for the next close on the main thread. Without an application
// object nothing is given back.
// The last context closed on another thread (a track decoded there): the main thread arms
// the wait once that work has ended (platform::mediaClosedElsewhere).
std::atomic<bool> gClosedElsewhere{false};

bool onMainThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

void armRelease() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || !onMainThread()) {
    return;
  }
  static QPointer<QTimer> timer;
  if (!timer) {
    timer = new QTimer(app);
    timer->setSingleShot(true);
    timer->setInterval(platform::kMediaIdleMs);
    QObject::connect(timer, &QTimer::timeout, timer, [] {
      if (gOpenContexts.load() == 0) releaseWhenIdle();
    });
  }
  timer->start();
}

void contextOpened(int result, const void* context) {
  if (result >= 0 && context) gOpenContexts.fetch_add(1);
}

// A context the count never saw (made some other way) leaves it at zero.
void contextClosing(const void* context) {
  if (!context) return;
  int open = gOpenContexts.load();
  while (open > 0 && !gOpenContexts.compare_exchange_weak(open, open - 1)) {
  }
  if (open == 1) {
    armRelease();
    gClosedElsewhere.store(!onMainThread());
  }
}

}  // namespace

namespace platform {

void mediaOpenedElsewhere() { gClosedElsewhere.store(true); }

void mediaClosedElsewhere() {
  if (gClosedElsewhere.exchange(false) && gOpenContexts.load() == 0) armRelease();
}

}  // namespace platform

// The body of a forwarding function: the real function, looked up once, or
// `fallback` when it cannot be had. `return void();` is allowed in a void
// function, so the one form serves every function.
#define CANTAVO_FORWARD(libraries, name, fallback, ...)                                    \
  static const auto real = reinterpret_cast<decltype(&::name)>(libraries().symbol(#name)); \
  if (!real) {                                                                             \
    return fallback;                                                                       \
  }                                                                                        \
  return real(__VA_ARGS__)

#define CANTAVO_FFMPEG(name, fallback, ...) \
  CANTAVO_FORWARD(platform::ffmpegLibraries, name, fallback, __VA_ARGS__)
#define CANTAVO_PORTAUDIO(name, fallback, ...) \
  CANTAVO_FORWARD(platform::portAudioLibrary, name, fallback, __VA_ARGS__)
#define CANTAVO_PULSE(name, fallback, ...) \
  CANTAVO_FORWARD(platform::pulseAudioLibrary, name, fallback, __VA_ARGS__)

namespace {
const int kNoLibrary = AVERROR(ENOSYS);
}

extern "C" {

// libavutil
AVBufferRef* av_buffer_create(uint8_t* data, size_t size, void (*release)(void*, uint8_t*),
                              void* opaque, int flags) {
  CANTAVO_FFMPEG(av_buffer_create, nullptr, data, size, release, opaque, flags);
}
AVBufferRef* av_buffer_ref(const AVBufferRef* buffer) {
  CANTAVO_FFMPEG(av_buffer_ref, nullptr, buffer);
}
void av_buffer_unref(AVBufferRef** buffer) { CANTAVO_FFMPEG(av_buffer_unref, void(), buffer); }
int av_channel_layout_compare(const AVChannelLayout* a, const AVChannelLayout* b) {
  CANTAVO_FFMPEG(av_channel_layout_compare, kNoLibrary, a, b);
}
int av_channel_layout_copy(AVChannelLayout* dst, const AVChannelLayout* src) {
  CANTAVO_FFMPEG(av_channel_layout_copy, kNoLibrary, dst, src);
}
void av_channel_layout_default(AVChannelLayout* layout, int channels) {
  CANTAVO_FFMPEG(av_channel_layout_default, void(), layout, channels);
}
void av_channel_layout_uninit(AVChannelLayout* layout) {
  CANTAVO_FFMPEG(av_channel_layout_uninit, void(), layout);
}
void av_dict_free(AVDictionary** m) { CANTAVO_FFMPEG(av_dict_free, void(), m); }
AVDictionaryEntry* av_dict_get(const AVDictionary* m, const char* key,
                               const AVDictionaryEntry* prev, int flags) {
  CANTAVO_FFMPEG(av_dict_get, nullptr, m, key, prev, flags);
}
int av_dict_set(AVDictionary** pm, const char* key, const char* value, int flags) {
  CANTAVO_FFMPEG(av_dict_set, kNoLibrary, pm, key, value, flags);
}
AVFrame* av_frame_alloc(void) { CANTAVO_FFMPEG(av_frame_alloc, nullptr); }
void av_frame_free(AVFrame** frame) { CANTAVO_FFMPEG(av_frame_free, void(), frame); }
void av_frame_unref(AVFrame* frame) { CANTAVO_FFMPEG(av_frame_unref, void(), frame); }
void av_log_set_level(int level) { CANTAVO_FFMPEG(av_log_set_level, void(), level); }
void av_log_default_callback(void* context, int level, const char* format, va_list arguments) {
  CANTAVO_FFMPEG(av_log_default_callback, void(), context, level, format, arguments);
}
int64_t av_rescale_q(int64_t a, AVRational bq, AVRational cq) {
  CANTAVO_FFMPEG(av_rescale_q, 0, a, bq, cq);
}
// libavutil, for the export's passes
int av_frame_get_buffer(AVFrame* frame, int align) {
  CANTAVO_FFMPEG(av_frame_get_buffer, kNoLibrary, frame, align);
}
int av_get_bytes_per_sample(enum AVSampleFormat format) {
  CANTAVO_FFMPEG(av_get_bytes_per_sample, 0, format);
}
int av_sample_fmt_is_planar(enum AVSampleFormat format) {
  CANTAVO_FFMPEG(av_sample_fmt_is_planar, 0, format);
}
int av_strerror(int code, char* text, size_t size) {
  CANTAVO_FFMPEG(av_strerror, -1, code, text, size);
}

// libavcodec
AVPacket* av_packet_alloc(void) { CANTAVO_FFMPEG(av_packet_alloc, nullptr); }
AVPacket* av_packet_clone(const AVPacket* packet) {
  CANTAVO_FFMPEG(av_packet_clone, nullptr, packet);
}
void av_packet_free(AVPacket** packet) { CANTAVO_FFMPEG(av_packet_free, void(), packet); }
void av_packet_unref(AVPacket* packet) { CANTAVO_FFMPEG(av_packet_unref, void(), packet); }
AVCodecContext* avcodec_alloc_context3(const AVCodec* codec) {
  CANTAVO_FFMPEG(avcodec_alloc_context3, nullptr, codec);
}
void avcodec_free_context(AVCodecContext** context) {
  CANTAVO_FFMPEG(avcodec_free_context, void(), context);
}
int avcodec_open2(AVCodecContext* context, const AVCodec* codec, AVDictionary** options) {
  CANTAVO_FFMPEG(avcodec_open2, kNoLibrary, context, codec, options);
}
int avcodec_parameters_to_context(AVCodecContext* context, const AVCodecParameters* parameters) {
  CANTAVO_FFMPEG(avcodec_parameters_to_context, kNoLibrary, context, parameters);
}
int avcodec_receive_frame(AVCodecContext* context, AVFrame* frame) {
  CANTAVO_FFMPEG(avcodec_receive_frame, kNoLibrary, context, frame);
}
int avcodec_send_packet(AVCodecContext* context, const AVPacket* packet) {
  CANTAVO_FFMPEG(avcodec_send_packet, kNoLibrary, context, packet);
}
// the export's encoder
const AVCodec* avcodec_find_encoder(enum AVCodecID id) {
  CANTAVO_FFMPEG(avcodec_find_encoder, nullptr, id);
}
int avcodec_parameters_from_context(AVCodecParameters* parameters, const AVCodecContext* context) {
  CANTAVO_FFMPEG(avcodec_parameters_from_context, kNoLibrary, parameters, context);
}
int avcodec_receive_packet(AVCodecContext* context, AVPacket* packet) {
  CANTAVO_FFMPEG(avcodec_receive_packet, kNoLibrary, context, packet);
}
int avcodec_send_frame(AVCodecContext* context, const AVFrame* frame) {
  CANTAVO_FFMPEG(avcodec_send_frame, kNoLibrary, context, frame);
}
void av_packet_rescale_ts(AVPacket* packet, AVRational from, AVRational to) {
  CANTAVO_FFMPEG(av_packet_rescale_ts, void(), packet, from, to);
}

// libavformat
int av_find_best_stream(AVFormatContext* ic, enum AVMediaType type, int wanted, int related,
                        const AVCodec** decoder, int flags) {
  CANTAVO_FFMPEG(av_find_best_stream, kNoLibrary, ic, type, wanted, related, decoder, flags);
}
int av_read_frame(AVFormatContext* s, AVPacket* packet) {
  CANTAVO_FFMPEG(av_read_frame, kNoLibrary, s, packet);
}
void avformat_close_input(AVFormatContext** s) {
  contextClosing(s ? *s : nullptr);
  CANTAVO_FFMPEG(avformat_close_input, void(), s);
}
int avformat_find_stream_info(AVFormatContext* ic, AVDictionary** options) {
  CANTAVO_FFMPEG(avformat_find_stream_info, kNoLibrary, ic, options);
}
// the export's muxer
int avformat_alloc_output_context2(AVFormatContext** s, const AVOutputFormat* format,
                                   const char* name, const char* file) {
  const int result = [&] {
    CANTAVO_FFMPEG(avformat_alloc_output_context2, kNoLibrary, s, format, name, file);
  }();
  contextOpened(result, s ? *s : nullptr);
  return result;
}
void avformat_free_context(AVFormatContext* s) {
  contextClosing(s);
  CANTAVO_FFMPEG(avformat_free_context, void(), s);
}
AVStream* avformat_new_stream(AVFormatContext* s, const AVCodec* codec) {
  CANTAVO_FFMPEG(avformat_new_stream, nullptr, s, codec);
}
int avformat_write_header(AVFormatContext* s, AVDictionary** options) {
  CANTAVO_FFMPEG(avformat_write_header, kNoLibrary, s, options);
}
int av_interleaved_write_frame(AVFormatContext* s, AVPacket* packet) {
  CANTAVO_FFMPEG(av_interleaved_write_frame, kNoLibrary, s, packet);
}
int av_write_trailer(AVFormatContext* s) { CANTAVO_FFMPEG(av_write_trailer, kNoLibrary, s); }
int avio_open2(AVIOContext** s, const char* url, int flags, const AVIOInterruptCB* interrupt,
               AVDictionary** options) {
  CANTAVO_FFMPEG(avio_open2, kNoLibrary, s, url, flags, interrupt, options);
}
int avio_closep(AVIOContext** s) { CANTAVO_FFMPEG(avio_closep, kNoLibrary, s); }
int avformat_open_input(AVFormatContext** ps, const char* url, const AVInputFormat* format,
                        AVDictionary** options) {
  const int result = [&] {
    CANTAVO_FFMPEG(avformat_open_input, kNoLibrary, ps, url, format, options);
  }();
  contextOpened(result, ps ? *ps : nullptr);
  return result;
}

// libswresample
int swr_alloc_set_opts2(SwrContext** ps, AVChannelLayout* outLayout, enum AVSampleFormat outFormat,
                        int outRate, AVChannelLayout* inLayout, enum AVSampleFormat inFormat,
                        int inRate, int logOffset, void* logContext) {
  CANTAVO_FFMPEG(swr_alloc_set_opts2, kNoLibrary, ps, outLayout, outFormat, outRate, inLayout,
                 inFormat, inRate, logOffset, logContext);
}
int swr_convert(SwrContext* s, uint8_t** out, int outCount, const uint8_t** in, int inCount) {
  CANTAVO_FFMPEG(swr_convert, kNoLibrary, s, out, outCount, in, inCount);
}
void swr_free(SwrContext** s) { CANTAVO_FFMPEG(swr_free, void(), s); }
int swr_get_out_samples(SwrContext* s, int inSamples) {
  CANTAVO_FFMPEG(swr_get_out_samples, kNoLibrary, s, inSamples);
}
int swr_init(SwrContext* s) { CANTAVO_FFMPEG(swr_init, kNoLibrary, s); }
int swr_set_matrix(SwrContext* s, const double* matrix, int stride) {
  CANTAVO_FFMPEG(swr_set_matrix, kNoLibrary, s, matrix, stride);
}

// PortAudio
PaError Pa_Initialize(void) { CANTAVO_PORTAUDIO(Pa_Initialize, paNotInitialized); }
PaError Pa_IsFormatSupported(const PaStreamParameters* input, const PaStreamParameters* output,
                             double sampleRate) {
  CANTAVO_PORTAUDIO(Pa_IsFormatSupported, paNotInitialized, input, output, sampleRate);
}
PaDeviceIndex Pa_GetDefaultOutputDevice(void) {
  CANTAVO_PORTAUDIO(Pa_GetDefaultOutputDevice, paNoDevice);
}
const PaDeviceInfo* Pa_GetDeviceInfo(PaDeviceIndex device) {
  CANTAVO_PORTAUDIO(Pa_GetDeviceInfo, nullptr, device);
}
PaError Pa_OpenStream(PaStream** stream, const PaStreamParameters* input,
                      const PaStreamParameters* output, double sampleRate,
                      unsigned long framesPerBuffer, PaStreamFlags flags,
                      PaStreamCallback* callback, void* userData) {
  CANTAVO_PORTAUDIO(Pa_OpenStream, paNotInitialized, stream, input, output, sampleRate,
                    framesPerBuffer, flags, callback, userData);
}
PaError Pa_StartStream(PaStream* stream) {
  CANTAVO_PORTAUDIO(Pa_StartStream, paNotInitialized, stream);
}
PaError Pa_AbortStream(PaStream* stream) {
  CANTAVO_PORTAUDIO(Pa_AbortStream, paNotInitialized, stream);
}
PaError Pa_CloseStream(PaStream* stream) {
  CANTAVO_PORTAUDIO(Pa_CloseStream, paNotInitialized, stream);
}
PaError Pa_Terminate(void) { CANTAVO_PORTAUDIO(Pa_Terminate, paNotInitialized); }
PaError Pa_IsStreamActive(PaStream* stream) {
  CANTAVO_PORTAUDIO(Pa_IsStreamActive, paNotInitialized, stream);
}
PaError Pa_SetStreamFinishedCallback(PaStream* stream, PaStreamFinishedCallback* callback) {
  CANTAVO_PORTAUDIO(Pa_SetStreamFinishedCallback, paNotInitialized, stream, callback);
}
const PaStreamInfo* Pa_GetStreamInfo(PaStream* stream) {
  CANTAVO_PORTAUDIO(Pa_GetStreamInfo, nullptr, stream);
}
const PaHostApiInfo* Pa_GetHostApiInfo(PaHostApiIndex hostApi) {
  CANTAVO_PORTAUDIO(Pa_GetHostApiInfo, nullptr, hostApi);
}

// libpulse: without it, no server is found and PortAudio serves
pa_threaded_mainloop* pa_threaded_mainloop_new(void) {
  CANTAVO_PULSE(pa_threaded_mainloop_new, nullptr);
}
void pa_threaded_mainloop_free(pa_threaded_mainloop* m) {
  CANTAVO_PULSE(pa_threaded_mainloop_free, void(), m);
}
int pa_threaded_mainloop_start(pa_threaded_mainloop* m) {
  CANTAVO_PULSE(pa_threaded_mainloop_start, -1, m);
}
void pa_threaded_mainloop_stop(pa_threaded_mainloop* m) {
  CANTAVO_PULSE(pa_threaded_mainloop_stop, void(), m);
}
void pa_threaded_mainloop_lock(pa_threaded_mainloop* m) {
  CANTAVO_PULSE(pa_threaded_mainloop_lock, void(), m);
}
void pa_threaded_mainloop_unlock(pa_threaded_mainloop* m) {
  CANTAVO_PULSE(pa_threaded_mainloop_unlock, void(), m);
}
void pa_threaded_mainloop_wait(pa_threaded_mainloop* m) {
  CANTAVO_PULSE(pa_threaded_mainloop_wait, void(), m);
}
void pa_threaded_mainloop_signal(pa_threaded_mainloop* m, int waitForAccept) {
  CANTAVO_PULSE(pa_threaded_mainloop_signal, void(), m, waitForAccept);
}
pa_mainloop_api* pa_threaded_mainloop_get_api(pa_threaded_mainloop* m) {
  CANTAVO_PULSE(pa_threaded_mainloop_get_api, nullptr, m);
}
pa_context* pa_context_new(pa_mainloop_api* api, const char* name) {
  CANTAVO_PULSE(pa_context_new, nullptr, api, name);
}
void pa_context_unref(pa_context* c) { CANTAVO_PULSE(pa_context_unref, void(), c); }
void pa_context_set_state_callback(pa_context* c, pa_context_notify_cb_t cb, void* userdata) {
  CANTAVO_PULSE(pa_context_set_state_callback, void(), c, cb, userdata);
}
int pa_context_connect(pa_context* c, const char* server, pa_context_flags_t flags,
                       const pa_spawn_api* api) {
  CANTAVO_PULSE(pa_context_connect, -1, c, server, flags, api);
}
void pa_context_disconnect(pa_context* c) { CANTAVO_PULSE(pa_context_disconnect, void(), c); }
pa_context_state_t pa_context_get_state(const pa_context* c) {
  CANTAVO_PULSE(pa_context_get_state, PA_CONTEXT_FAILED, c);
}
int pa_context_errno(const pa_context* c) {
  CANTAVO_PULSE(pa_context_errno, PA_ERR_NOTSUPPORTED, c);
}
const char* pa_context_get_server(const pa_context* c) {
  CANTAVO_PULSE(pa_context_get_server, nullptr, c);
}
pa_stream* pa_stream_new(pa_context* c, const char* name, const pa_sample_spec* ss,
                         const pa_channel_map* map) {
  CANTAVO_PULSE(pa_stream_new, nullptr, c, name, ss, map);
}
void pa_stream_unref(pa_stream* s) { CANTAVO_PULSE(pa_stream_unref, void(), s); }
pa_stream_state_t pa_stream_get_state(const pa_stream* s) {
  CANTAVO_PULSE(pa_stream_get_state, PA_STREAM_FAILED, s);
}
int pa_stream_connect_playback(pa_stream* s, const char* dev, const pa_buffer_attr* attr,
                               pa_stream_flags_t flags, const pa_cvolume* volume,
                               pa_stream* syncStream) {
  CANTAVO_PULSE(pa_stream_connect_playback, -1, s, dev, attr, flags, volume, syncStream);
}
int pa_stream_disconnect(pa_stream* s) { CANTAVO_PULSE(pa_stream_disconnect, -1, s); }
int pa_stream_begin_write(pa_stream* p, void** data, size_t* nbytes) {
  CANTAVO_PULSE(pa_stream_begin_write, -1, p, data, nbytes);
}
int pa_stream_cancel_write(pa_stream* p) { CANTAVO_PULSE(pa_stream_cancel_write, -1, p); }
int pa_stream_write(pa_stream* p, const void* data, size_t nbytes, pa_free_cb_t freeCb,
                    int64_t offset, pa_seek_mode_t seek) {
  CANTAVO_PULSE(pa_stream_write, -1, p, data, nbytes, freeCb, offset, seek);
}
void pa_stream_set_state_callback(pa_stream* s, pa_stream_notify_cb_t cb, void* userdata) {
  CANTAVO_PULSE(pa_stream_set_state_callback, void(), s, cb, userdata);
}
void pa_stream_set_write_callback(pa_stream* p, pa_stream_request_cb_t cb, void* userdata) {
  CANTAVO_PULSE(pa_stream_set_write_callback, void(), p, cb, userdata);
}
void pa_stream_set_underflow_callback(pa_stream* p, pa_stream_notify_cb_t cb, void* userdata) {
  CANTAVO_PULSE(pa_stream_set_underflow_callback, void(), p, cb, userdata);
}
pa_operation* pa_stream_cork(pa_stream* s, int b, pa_stream_success_cb_t cb, void* userdata) {
  CANTAVO_PULSE(pa_stream_cork, nullptr, s, b, cb, userdata);
}
pa_operation* pa_stream_flush(pa_stream* s, pa_stream_success_cb_t cb, void* userdata) {
  CANTAVO_PULSE(pa_stream_flush, nullptr, s, cb, userdata);
}
const pa_timing_info* pa_stream_get_timing_info(pa_stream* s) {
  CANTAVO_PULSE(pa_stream_get_timing_info, nullptr, s);
}
pa_operation* pa_stream_update_timing_info(pa_stream* p, pa_stream_success_cb_t cb,
                                           void* userdata) {
  CANTAVO_PULSE(pa_stream_update_timing_info, nullptr, p, cb, userdata);
}
pa_time_event* pa_context_rttime_new(const pa_context* c, pa_usec_t usec, pa_time_event_cb_t cb,
                                     void* userdata) {
  CANTAVO_PULSE(pa_context_rttime_new, nullptr, c, usec, cb, userdata);
}
void pa_context_rttime_restart(const pa_context* c, pa_time_event* e, pa_usec_t usec) {
  CANTAVO_PULSE(pa_context_rttime_restart, void(), c, e, usec);
}
int pa_stream_get_latency(pa_stream* s, pa_usec_t* rUsec, int* negative) {
  CANTAVO_PULSE(pa_stream_get_latency, -1, s, rUsec, negative);
}
size_t pa_stream_writable_size(const pa_stream* p) {
  CANTAVO_PULSE(pa_stream_writable_size, static_cast<size_t>(-1), p);
}
const pa_buffer_attr* pa_stream_get_buffer_attr(pa_stream* s) {
  CANTAVO_PULSE(pa_stream_get_buffer_attr, nullptr, s);
}
const char* pa_stream_get_device_name(const pa_stream* s) {
  CANTAVO_PULSE(pa_stream_get_device_name, nullptr, s);
}
uint32_t pa_stream_get_device_index(const pa_stream* s) {
  CANTAVO_PULSE(pa_stream_get_device_index, PA_INVALID_INDEX, s);
}
pa_operation* pa_context_get_sink_info_by_index(pa_context* c, uint32_t idx, pa_sink_info_cb_t cb,
                                                void* userdata) {
  CANTAVO_PULSE(pa_context_get_sink_info_by_index, nullptr, c, idx, cb, userdata);
}
void pa_operation_unref(pa_operation* o) { CANTAVO_PULSE(pa_operation_unref, void(), o); }

}  // extern "C"
