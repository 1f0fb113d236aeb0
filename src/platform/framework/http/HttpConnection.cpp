// The network module (libcantavo-http.so): TCP and TLS connections over Qt
// Network, for fw::HTTPSocket, which opens this module on its first request
// (see HttpModule.h). Nothing else of the program is in here.
#include "platform/framework/HttpModule.h"

#include <QSslSocket>
#include <QTcpSocket>

#include <memory>

namespace {

// The handle that create gives out and the other calls take back: one heap object, which owns its
// socket until close deletes it.
struct Connection {
  std::unique_ptr<QTcpSocket> socket;
  // Decides the socket's real type: true means a QSslSocket, and the casts in create and start
  // rely on that.
  bool tls = false;
  // Kept here because it is written from a signal, after start has returned.
  QByteArray request;
};

Connection* connectionOf(void* handle) { return static_cast<Connection*>(handle); }

int supportsTls() { return QSslSocket::supportsSsl() ? 1 : 0; }

// Only the pointer to the callbacks is captured, so the table must stay valid until close.
void* create(int tls, long long readBufferSize, const CantavoHttpCallbacks* callbacks) {
  auto* c = new Connection;
  c->tls = tls != 0;
  if (c->tls) {
    c->socket = std::make_unique<QSslSocket>();
  } else {
    c->socket = std::make_unique<QTcpSocket>();
  }
  QTcpSocket* socket = c->socket.get();
  // With a limit, Qt stops taking bytes from the network once that many lie unread, until read
  // makes room; 0 means no limit.
  socket->setReadBufferSize(readBufferSize);
  QObject::connect(socket, &QTcpSocket::readyRead,
                   [callbacks] { callbacks->readyRead(callbacks->context); });
  QObject::connect(socket, &QTcpSocket::disconnected,
                   [callbacks] { callbacks->disconnected(callbacks->context); });
  QObject::connect(
      socket, &QTcpSocket::errorOccurred, [socket, callbacks](QAbstractSocket::SocketError e) {
        // The peer closing the connection also raises disconnected, so it is reported there and
        // not as an error.
        if (e == QAbstractSocket::RemoteHostClosedError) return;
        // The text lives in a temporary: the callback must copy what it wants to keep.
        callbacks->error(callbacks->context, socket->errorString().toUtf8().constData());
      });
  // The request goes out once the connection stands (after the TLS handshake).
  if (c->tls) {
    auto* ssl = static_cast<QSslSocket*>(socket);
    QObject::connect(ssl, &QSslSocket::encrypted, [c] { c->socket->write(c->request); });
  } else {
    QObject::connect(socket, &QTcpSocket::connected, [c] { c->socket->write(c->request); });
  }
  return c;
}

void start(void* handle, const char* host, unsigned short port, const char* request,
           std::size_t requestSize) {
  Connection* c = connectionOf(handle);
  // A copy, made before connecting, so the caller's buffer may go once start returns.
  c->request = QByteArray(request, static_cast<qsizetype>(requestSize));
  if (c->tls) {
    static_cast<QSslSocket*>(c->socket.get())
        ->connectToHostEncrypted(QString::fromUtf8(host), port);
  } else {
    c->socket->connectToHost(QString::fromUtf8(host), port);
  }
}

long long bytesAvailable(void* handle) { return connectionOf(handle)->socket->bytesAvailable(); }

long long read(void* handle, char* into, long long most) {
  return connectionOf(handle)->socket->read(into, most);
}

void close(void* handle) {
  Connection* c = connectionOf(handle);
  // This is QObject::disconnect, which cuts the signals and not the network. It comes first
  // because abort can raise disconnected, which would call back into an owner that is closing.
  c->socket->disconnect();
  c->socket->abort();
  delete c;
}

// Filled by position: the order must follow the members of CantavoHttpApi.
const CantavoHttpApi kApi = {kCantavoHttpApiVersion, supportsTls, create, start,
                             bytesAvailable,         read,        close};

}  // namespace

// C linkage keeps the name unmangled, so it can be looked up in the loaded library.
extern "C" __attribute__((visibility("default"))) const CantavoHttpApi* cantavo_http_api() {
  return &kApi;
}
