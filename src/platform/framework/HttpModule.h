#pragma once

#include <QString>

#include <cstddef>

// The network module: HTTPSocket's TCP and TLS connections live in a shared
// module of their own (libcantavo-http.so, built from src/platform/framework/http),
// the only part of the program that links Qt Network. It is opened on the
// first request, so that Qt Network and what it brings (GSSAPI, the proxy
// resolver, ...) are not loaded by a program that never makes one.
//
// The module is called through plain C: a table of functions, one connection
// an opaque handle, its events reported through callbacks with a context.
extern "C" {

// What a connection reports, on the thread that runs the event loop.
struct CantavoHttpCallbacks {
  void* context;
  void (*readyRead)(void* context);
  void (*disconnected)(void* context);
  // A socket error other than the peer closing (UTF-8, e.g. "Connection refused").
  void (*error)(void* context, const char* message);
};

struct CantavoHttpApi {
  int version;  // kCantavoHttpApiVersion
  // Whether TLS can be used (the TLS backend could be loaded).
  int (*supportsTls)();
  // A connection that is not yet connected, reading at most readBufferSize
  // bytes ahead; its events go to *callbacks, which must outlive it.
  void* (*create)(int tls, long long readBufferSize, const CantavoHttpCallbacks* callbacks);
  // Connects to host (UTF-8) and port, with the TLS handshake when made with
  // tls, then sends the request's bytes.
  void (*start)(void* connection, const char* host, unsigned short port, const char* request,
                std::size_t requestSize);
  long long (*bytesAvailable)(void* connection);
  // Reads up to `most` bytes into `into`; the count read.
  long long (*read)(void* connection, char* into, long long most);
  // Reports nothing more, drops the connection and frees it.
  void (*close)(void* connection);
};

// The module's one entry point.
const CantavoHttpApi* cantavo_http_api();
using CantavoHttpEntry = const CantavoHttpApi* (*)();

}  // extern "C"

inline constexpr int kCantavoHttpApiVersion = 1;
inline constexpr const char* kCantavoHttpModuleFile = "libcantavo-http.so";
inline constexpr const char* kCantavoHttpEntryName = "cantavo_http_api";

namespace fw::http {

// The module's functions, opening it on the first call: beside the program
// (the folder of /proc/self/exe), then in the program's library folder
// (../lib/cantavo), then, for a program that lies inside the build folder only,
// in the build's output folder. nullptr when it cannot be opened, with *error
// naming the module and saying why; the next call tries again. Once open it
// stays open. GUI thread.
const CantavoHttpApi* openModule(QString* error);

// For tests: open the module from this path only (empty: the usual places).
// No effect once the module is open.
void setModulePathForTests(const QString& path);

}  // namespace fw::http
