#pragma once
// A scripted HTTP server on the loopback address, run by the test's own event
// loop: each connection gets the answer set last, after its delay (or none at
// all). The paths asked for are recorded.
#include <QByteArray>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <vector>

class LoopbackServer {
 public:
  struct Answer {
    QByteArray raw;      // the whole answer: status line, headers, body
    int delayMs = 0;     // before it is sent
    bool never = false;  // the connection is accepted and left silent
  };

  static QByteArray ok(const QByteArray& body, const QByteArray& type = "text/plain") {
    return "HTTP/1.1 200 OK\r\nContent-Type: " + type +
           "\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
  }
  static QByteArray status(int code, const QByteArray& body) {
    return "HTTP/1.1 " + QByteArray::number(code) +
           " X\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
  }

  LoopbackServer() {
    mServer.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&mServer, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = mServer.nextPendingConnection()) serve(socket);
    });
  }
  quint16 port() const { return mServer.serverPort(); }
  QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
  void setAnswer(Answer answer) { mAnswer = std::move(answer); }
  const QStringList& requests() const { return mRequests; }

 private:
  void serve(QTcpSocket* socket) {
    socket->setParent(&mServer);
    auto request = std::make_shared<QByteArray>();
    const Answer answer = mAnswer;
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request, answer] {
      *request += socket->readAll();
      if (!request->contains("\r\n\r\n")) return;
      mRequests << QString::fromLatin1(request->split(' ').value(1));
      request->clear();
      if (answer.never) return;
      QTimer::singleShot(answer.delayMs, socket, [socket, answer] {
        socket->write(answer.raw);
        socket->disconnectFromHost();
      });
    });
  }

  QTcpServer mServer;
  Answer mAnswer;
  QStringList mRequests;
};
