#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace fw {

// The framework's blocking HTTP socket: one GET at a time, bounded in time and
// in size. Every outcome is a result (a status, a body, an error code); no
// exception leaves it and it never waits past its time-out.
//
// HTTP/1.1 is read here, over Qt's TCP and TLS sockets (in the network module,
// opened on the first request: see HttpModule.h): the body is counted
// as it arrives (chunked bodies too) and the read stops at the cap, so no
// more than MaximumBodySize is ever held; framing that can be read more than
// one way (a chunk size that is no hex number, a Content-Length that is no
// number, or two different ones) is a ProtocolError, never a success.
//
// While a request waits the event loop runs locally (only with Yield on does
// it take user input too); inside a cooperative fw::Thread the wait yields.
// GUI thread only; one request at a time.
class HTTPSocket {
 public:
  // Error codes: 0 none; the rest say why no usable answer came.
  enum ErrorCodes {
    NoError = 0,
    InvalidAddress = 1,    // not an http or https address
    ConnectionFailed = 2,  // no connection (refused, host unknown, TLS failure), a
                           // connection lost part-way, or a refused redirect
    ProtocolError = 3,     // the server's answer was not HTTP, or its framing is malformed
    TimedOut = 4,          // no complete answer within the time-out
    BodyTooLarge = 5,      // the body is longer than MaximumBodySize
    HTTPStatusError = 6,   // an answer, but not a 2xx status
  };

  struct Response {
    int error = NoError;
    int statusCode = 0;  // the HTTP status, 0 when none arrived
    QByteArray body;     // empty unless the body arrived whole
    QString errorMessage;
    bool ok() const { return error == NoError; }
  };

  HTTPSocket();
  ~HTTPSocket();
  HTTPSocket(const HTTPSocket&) = delete;
  HTTPSocket& operator=(const HTTPSocket&) = delete;

  bool Yield() const { return mYield; }
  void setYield(bool on) { mYield = on; }
  // Bodies longer than this are refused (BodyTooLarge). Default 1 MiB.
  qint64 MaximumBodySize() const { return mMaximumBodySize; }
  void setMaximumBodySize(qint64 bytes) { mMaximumBodySize = bytes; }

  // GETs `url` ("http://" is assumed when no scheme is given; only http and
  // https are allowed) within timeoutMs. Redirects are followed, never from
  // https to http.
  Response SendRequest(const QString& url, int timeoutMs);

  // The framework's form: the body of a 2xx answer as UTF-8 text; otherwise
  // empty text, and Error runs with the error code.
  QString Get(const QString& url, int timeoutSeconds);
  std::function<void(int errorCode)> Error;
  // Of the last request.
  int HTTPStatusCode() const { return mLast.statusCode; }
  int LastErrorCode() const { return mLast.error; }

 private:
  bool mYield = false;
  qint64 mMaximumBodySize = 1024 * 1024;
  Response mLast;
};

}  // namespace fw
