#include "platform/system/SingleCopy.h"

#include "platform/framework/Invoke.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <thread>

namespace sys::singleCopy {

namespace {

constexpr char kAsk = 'A';
constexpr char kAnswer = 'K';

QString canonical(const QString& path) {
  const QFileInfo info(path);
  const QString c = info.canonicalFilePath();
  return c.isEmpty() ? info.absoluteFilePath() : c;
}

// The socket's name in the abstract namespace (no file to leave behind): the
// user and a digest of the folder's path.
sockaddr_un addressOf(const QString& path, socklen_t* length) {
  sockaddr_un a = {};
  a.sun_family = AF_UNIX;
  const QByteArray digest =
      QCryptographicHash::hash(canonical(path).toUtf8(), QCryptographicHash::Sha256)
          .toHex()
          .left(40);
  const QByteArray name = "cantavo-" + QByteArray::number(::getuid()) + "-" + digest;
  std::memcpy(a.sun_path + 1, name.constData(), static_cast<size_t>(name.size()));
  *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return a;
}

// One later start asking: its byte read, onAsked run, the answer written. A
// start that says nothing is dropped after a few seconds.
class Request : public QObject {
 public:
  Request(int fd, std::function<void()> onAsked) : mFd(fd), mOnAsked(std::move(onAsked)) {
    mNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, [this] { readAsk(); });
    QTimer::singleShot(5000, this, [this] { finish(); });
  }
  ~Request() override {
    if (mFd >= 0) ::close(mFd);
  }

 private:
  void readAsk() {
    char byte = 0;
    const ssize_t n = ::recv(mFd, &byte, 1, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n == 1 && byte == kAsk && mOnAsked) {
      fw::invoke(mOnAsked);
      [[maybe_unused]] const ssize_t w = ::send(mFd, &kAnswer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    finish();
  }
  void finish() {
    mNotifier->setEnabled(false);
    deleteLater();
  }
  int mFd;
  std::function<void()> mOnAsked;
  QSocketNotifier* mNotifier = nullptr;
};

class Listener : public QObject {
 public:
  Listener(int fd, std::function<void()> onAsked) : mFd(fd), mOnAsked(std::move(onAsked)) {
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] { accept(); });
  }
  ~Listener() override { ::close(mFd); }

 private:
  void accept() {
    const int fd = ::accept4(mFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    ucred peer = {};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
      ::close(fd);
      return;
    }
    new Request(fd, mOnAsked);
  }
  int mFd;
  std::function<void()> mOnAsked;
};

struct Held {
  std::map<QString, int> locks;  // canonical path → locked descriptor
  std::map<QString, std::unique_ptr<Listener>> listeners;
};
Held& held() {
  static Held h;
  return h;
}

}  // namespace

Hold holdFolder(const QString& path, bool makeFolder) {
  if (makeFolder && !QDir().mkpath(path)) {
    return Hold::Failed;
  }
  const QString key = canonical(path);
  if (held().locks.count(key)) {
    return Hold::Held;
  }
  // Close-on-exec: a child process must not keep the lock after we end.
  const int fd = ::open(QFile::encodeName(key).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return Hold::Failed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? Hold::Busy : Hold::Failed;
  }
  held().locks[key] = fd;
  return Hold::Held;
}

bool listen(const QString& path, std::function<void()> onAsked) {
  const QString key = canonical(path);
  if (held().listeners.count(key)) {
    return true;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    return false;
  }
  socklen_t length = 0;
  const sockaddr_un address = addressOf(key, &length);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
      ::listen(fd, 8) != 0) {
    ::close(fd);
    return false;
  }
  held().listeners[key] = std::make_unique<Listener>(fd, std::move(onAsked));
  return true;
}

bool askHolder(const QString& path, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  socklen_t length = 0;
  const sockaddr_un address = addressOf(path, &length);
  const auto left = [&] {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
  };
  // The holder may be a moment from listening: it is tried again until the time is up.
  while (true) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      return false;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
      bool answered = false;
      if (::send(fd, &kAsk, 1, MSG_NOSIGNAL) == 1) {
        pollfd p = {fd, POLLIN, 0};
        char byte = 0;
        while (left() > 0) {
          const int ready = ::poll(&p, 1, left());
          if (ready < 0 && errno == EINTR) continue;
          answered = ready == 1 && ::recv(fd, &byte, 1, 0) == 1 && byte == kAnswer;
          break;
        }
      }
      ::close(fd);
      return answered;
    }
    ::close(fd);
    if (left() <= 0) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void releaseAll() {
  held().listeners.clear();
  for (const auto& [path, fd] : held().locks) {
    ::close(fd);
  }
  held().locks.clear();
}

}  // namespace sys::singleCopy
