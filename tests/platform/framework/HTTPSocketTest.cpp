/*
 * Runs fw::HTTPSocket against a real TCP server on the loopback address and checks the error code,
 * status, body and message that come back. LoopbackServer picks its answer by the path of the
 * request: well-formed, malformed, oversized, cut short, or none at all. The tables pair a path or
 * address with the outcome it must have; a path without a branch in answer() gets a 404. The last
 * test goes through Get and the Error callback instead of SendRequest.
 */
#include "platform/framework/HTTPSocket.h"

#include <gtest/gtest.h>
#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <map>
#include <memory>

namespace {

// A web server on the loopback address, in this thread: it answers while the
// socket under test runs the event loop. Each path has its own behaviour.
class LoopbackServer {
 public:
  LoopbackServer() {
    // Port 0 lets the system choose a free port, so runs side by side do not collide; url() reads
    // the chosen one back.
    mServer.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&mServer, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* client = mServer.nextPendingConnection()) {
        // A request may arrive in pieces, so each connection gathers its own buffer, which the
        // handler's shared pointer keeps alive.
        auto request = std::make_shared<QByteArray>();
        QObject::connect(client, &QTcpSocket::readyRead, client, [this, client, request] {
          *request += client->readAll();
          if (!request->contains("\r\n\r\n")) return;
          // The second word of the request line: "GET /cavo.txt HTTP/1.1" gives "/cavo.txt".
          // Without a second word value() gives an empty path, which ends in the 404 branch.
          const QByteArray path = request->split(' ').value(1);
          answer(client, path);
        });
      }
    });
  }
  // What the endless answer wrote before the client stopped it.
  qint64 endlessBytesWritten() const { return mEndlessWritten; }
  QString url(const char* path) const {
    return QStringLiteral("http://127.0.0.1:%1%2")
        .arg(mServer.serverPort())
        .arg(QString::fromLatin1(path));
  }
  bool listening() const { return mServer.isListening(); }

 private:
  static QByteArray reply(const QByteArray& status, const QByteArray& body,
                          bool withLength = true) {
    QByteArray r = "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nConnection: close\r\n";
    if (withLength) r += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return r + "\r\n" + body;
  }
  // Head of a chunked answer, the chunks as raw text.
  static QByteArray chunked(const QByteArray& chunks) {
    return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" + chunks;
  }
  // The lengths are raw header text, so a case can send a wrong value or two header lines, which
  // reply() with its computed size cannot.
  static QByteArray withLength(const QByteArray& lengths, const QByteArray& body) {
    return "HTTP/1.1 200 OK\r\n" + lengths + "\r\nConnection: close\r\n\r\n" + body;
  }
  void answer(QTcpSocket* client, const QByteArray& path) {
    if (path == "/silent") return;  // reads the request, never answers
    if (path == "/endless-chunked") {
      // Chunks of 64 KiB for as long as the client takes them.
      const QByteArray chunk = "10000\r\n" + QByteArray(0x10000, 'x') + "\r\n";
      // The size line is hexadecimal: 10000 announces 65536 bytes. Writing the head and the first
      // chunk starts the cycle: a bytesWritten signal that finds the buffer empty queues one more
      // chunk, so at most one waits here, and no zero-size chunk ever ends the body.
      client->write(chunked(chunk));
      QObject::connect(client, &QTcpSocket::bytesWritten, client, [this, client, chunk](qint64 n) {
        mEndlessWritten += n;
        if (client->state() == QAbstractSocket::ConnectedState && client->bytesToWrite() == 0) {
          client->write(chunk);
        }
      });
      return;
    }
    QByteArray out;
    if (path == "/cavo.txt") {
      out = reply("200 OK", "2.1\n");
    } else if (path == "/binary") {
      // The text is 13 bytes, so 14 takes in the literal's closing zero as well. The explicit size
      // is needed because the first byte is zero; the expected body in the test is built the same
      // way.
      out = reply("200 OK", QByteArray("\x00\xff\xfe garbage \x01", 14));
    } else if (path == "/garbage") {
      out = QByteArray("\x16\x03\x01 this is not HTTP at all\r\n\r\n", 31);
    } else if (path == "/huge") {
      out = reply("200 OK", QByteArray(200000, 'x'));
    } else if (path == "/huge-unannounced") {
      out = reply("200 OK", QByteArray(200000, 'x'), false);
    } else if (path == "/chunked") {
      out = chunked("4;name=x\r\n2.1\n\r\n3\r\nabc\r\n0\r\nX-Trailer: t\r\n\r\n");
    } else if (path == "/chunked-huge") {
      // 0xffff is 65535, one byte below the test's cap of 65536. The second size line would bring
      // the total to 131070 but no data follows it, so the announced size alone must give
      // BodyTooLarge.
      out = chunked("ffff\r\n" + QByteArray(0xffff, 'x') + "\r\nffff\r\n");
    } else if (path == "/chunk-size-zz") {
      out = chunked("zz\r\nhello\r\n0\r\n\r\n");
    } else if (path == "/chunk-size-negative") {
      out = chunked("-5\r\nhello\r\n0\r\n\r\n");
    } else if (path == "/chunk-longer-than-its-size") {
      // Three bytes take "hel", leaving "lo" where the line end after the chunk belongs.
      out = chunked("3\r\nhello\r\n0\r\n\r\n");
    } else if (path == "/chunks-cut-short") {
      out = chunked("5\r\nhello\r\n");
    } else if (path == "/length-23-digits") {
      out = withLength("Content-Length: 12345678901234567890123", "hello");
    } else if (path == "/length-negative") {
      out = withLength("Content-Length: -1", "hello");
    } else if (path == "/length-twice") {
      out = withLength("Content-Length: 5\r\nContent-Length: 6", "hello!");
    } else if (path == "/length-listed-twice") {
      out = withLength("Content-Length: 5, 6", "hello!");
    } else if (path == "/length-twice-alike") {
      out = withLength("Content-Length: 5\r\nContent-Length: 5", "hello");
    } else if (path == "/length-cut-short") {
      out = withLength("Content-Length: 10", "hello");
    } else if (path == "/redirect") {
      out = "HTTP/1.1 302 Found\r\nLocation: /cavo.txt\r\nContent-Length: 0\r\n\r\n";
    } else {
      out = reply("404 Not Found", "Not Found");
    }
    client->write(out);
    // Qt sends what is still queued before it closes. The close also marks the end of a body sent
    // without a length.
    client->disconnectFromHost();
  }
  QTcpServer mServer;
  qint64 mEndlessWritten = 0;
};

}  // namespace

TEST(HTTPSocket, EveryAnswerOfALoopbackServerIsAClearResult) {
  LoopbackServer server;
  ASSERT_TRUE(server.listening());
  // The status stays 200 when only the body is at fault and is 0 when no valid head came. A failed
  // request has an empty body, even the 404, whose page is sent with text.
  struct Case {
    const char* path;
    int error;
    int status;
    QByteArray body;
  };
  const Case cases[] = {
      {"/cavo.txt", fw::HTTPSocket::NoError, 200, "2.1\n"},
      {"/binary", fw::HTTPSocket::NoError, 200, QByteArray("\x00\xff\xfe garbage \x01", 14)},
      {"/nothing-here", fw::HTTPSocket::HTTPStatusError, 404, ""},
      {"/garbage", fw::HTTPSocket::ProtocolError, 0, ""},
      {"/huge", fw::HTTPSocket::BodyTooLarge, 200, ""},
      {"/huge-unannounced", fw::HTTPSocket::BodyTooLarge, 200, ""},
      {"/chunked", fw::HTTPSocket::NoError, 200, "2.1\nabc"},
      {"/chunked-huge", fw::HTTPSocket::BodyTooLarge, 200, ""},
      {"/redirect", fw::HTTPSocket::NoError, 200, "2.1\n"},
      {"/length-twice-alike", fw::HTTPSocket::NoError, 200, "hello"},
      // Framing that reads more than one way is never a success.
      {"/chunk-size-zz", fw::HTTPSocket::ProtocolError, 200, ""},
      {"/chunk-size-negative", fw::HTTPSocket::ProtocolError, 200, ""},
      {"/chunk-longer-than-its-size", fw::HTTPSocket::ProtocolError, 200, ""},
      {"/length-23-digits", fw::HTTPSocket::ProtocolError, 200, ""},
      {"/length-negative", fw::HTTPSocket::ProtocolError, 200, ""},
      {"/length-twice", fw::HTTPSocket::ProtocolError, 200, ""},
      {"/length-listed-twice", fw::HTTPSocket::ProtocolError, 200, ""},
      // A body cut short by the closed connection.
      {"/chunks-cut-short", fw::HTTPSocket::ConnectionFailed, 200, ""},
      {"/length-cut-short", fw::HTTPSocket::ConnectionFailed, 200, ""},
      {"/silent", fw::HTTPSocket::TimedOut, 0, ""},
  };
  // One socket serves all rows, so an error or status left over from one request would show up in
  // the next.
  fw::HTTPSocket socket;
  socket.setMaximumBodySize(64 * 1024);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const fw::HTTPSocket::Response r = socket.SendRequest(server.url(c.path), 500);
    EXPECT_EQ(r.error, c.error) << r.errorMessage.toStdString();
    EXPECT_EQ(r.statusCode, c.status);
    EXPECT_EQ(r.body, c.body);
    EXPECT_EQ(r.ok(), r.errorMessage.isEmpty());
  }
}

TEST(HTTPSocket, AnEndlessChunkedBodyStopsAtTheCap) {
  LoopbackServer server;
  ASSERT_TRUE(server.listening());
  fw::HTTPSocket socket;
  // The cap of 1 MiB is 16 chunks, the bound checked at the end 256. The long timeout lets the
  // cap, not the clock, end the request.
  socket.setMaximumBodySize(1024 * 1024);
  const fw::HTTPSocket::Response r = socket.SendRequest(server.url("/endless-chunked"), 20000);
  EXPECT_EQ(r.error, fw::HTTPSocket::BodyTooLarge) << r.errorMessage.toStdString();
  EXPECT_TRUE(r.body.isEmpty());
  // The bytes are counted as they arrive: the client stops the server soon
  // after the cap, not once it has taken in far more (what the sockets of
  // both ends buffer meanwhile aside).
  EXPECT_LT(server.endlessBytesWritten(), 16 * 1024 * 1024);
}

TEST(HTTPSocket, AddressesThatAreNotWebAddressesOrCannotConnectFailWithoutARequest) {
  LoopbackServer plain;
  ASSERT_TRUE(plain.listening());
  // A port that was free a moment ago: nothing listens there now.
  quint16 closedPort = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    // Read while the probe still listens, as a closed server reports port 0. Leaving the block
    // then frees the port.
    closedPort = probe.serverPort();
  }
  struct Case {
    QString url;
    int error;
  };
  // The row without a scheme is taken as HTTP, hence ConnectionFailed and not InvalidAddress. In
  // the last row mid(4) cuts "http" off so that "https" can replace it.
  const Case cases[] = {
      {"file:///etc/passwd", fw::HTTPSocket::InvalidAddress},
      {"ftp://127.0.0.1/x", fw::HTTPSocket::InvalidAddress},
      {"", fw::HTTPSocket::InvalidAddress},
      {"http://", fw::HTTPSocket::InvalidAddress},
      {QStringLiteral("127.0.0.1:%1/cavo.txt").arg(closedPort), fw::HTTPSocket::ConnectionFailed},
      // https is TLS, never plain text: the handshake with a plain HTTP server
      // never ends.
      {QStringLiteral("https") + plain.url("/cavo.txt").mid(4), fw::HTTPSocket::TimedOut},
  };
  fw::HTTPSocket socket;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url.toStdString());
    const fw::HTTPSocket::Response r = socket.SendRequest(c.url, 500);
    EXPECT_EQ(r.error, c.error) << r.errorMessage.toStdString();
    EXPECT_TRUE(r.body.isEmpty());
    EXPECT_FALSE(r.errorMessage.isEmpty());
  }
}

TEST(HTTPSocket, GetGivesTheBodyOfASuccessAndOtherwiseEmptyTextAndTheErrorEvent) {
  LoopbackServer server;
  ASSERT_TRUE(server.listening());
  fw::HTTPSocket socket;
  socket.setYield(true);
  std::vector<int> errors;
  socket.Error = [&](int code) { errors.push_back(code); };

  // Without a scheme the address is taken as plain HTTP.
  const QString withoutScheme = server.url("/cavo.txt").mid(7);
  EXPECT_EQ(socket.Get(withoutScheme, 5), QStringLiteral("2.1\n"));
  EXPECT_EQ(socket.HTTPStatusCode(), 200);
  EXPECT_TRUE(errors.empty());

  // A 404 page is not the version file: no text, so no "up to date" from it.
  EXPECT_EQ(socket.Get(server.url("/missing"), 5), QString());
  EXPECT_EQ(socket.HTTPStatusCode(), 404);
  // Exactly one entry: the success before added none, and the failed request reports its code
  // once.
  EXPECT_EQ(errors, std::vector<int>{fw::HTTPSocket::HTTPStatusError});
}
