#include "platform/system/SingleCopy.h"

#include "platform/framework/Invoke.h"
#include "platform/system/FolderLock.h"
#include "platform/system/SystemLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace sys::singleCopy {

namespace {

constexpr char kAsk = 'A';
constexpr char kAnswer = 'K';
// Callers served at once; the rest are turned away as they come.
constexpr int kMaxCallers = 4;
// Connections the kernel keeps waiting for the holder to take them.
constexpr int kBacklog = 8;
// Connections taken in one turn of the event loop.
constexpr int kTakenPerTurn = 64;
// A caller that says nothing is dropped after this.
constexpr int kCallerIdleMs = 2000;
// How long the door rests when the process is out of descriptors.
constexpr int kRestMs = 250;

QString canonical(const QString& path) {
  const QFileInfo info(path);
  const QString c = info.canonicalFilePath();
  return c.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : c;
}

// Whether the process at the other end of the socket fd runs as our user
// (its credentials as it connected, or as it began to listen).
bool sameUser(int fd) {
  ucred peer = {};
  socklen_t size = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
         peer.uid == ::geteuid();
}

// A folder only our user can reach: a folder itself (not a link), ours, and
// closed to everyone else.
bool isPrivateFolder(const QByteArray& path) {
  struct stat st = {};
  return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

// The user's private folder for doors that cannot be inside their folder;
// empty when there is none we can trust.
QByteArray privateFolder(bool make) {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (runtime.startsWith('/') && isPrivateFolder(runtime)) {
    return runtime;
  }
  const QByteArray own = "/tmp/cantavo-" + QByteArray::number(::geteuid());
  if (make) {
    ::mkdir(own.constData(), 0700);  // fails when it is there: it is checked below
  }
  return isPrivateFolder(own) ? own : QByteArray();
}

bool fitsAddress(const QByteArray& file) {
  return !file.isEmpty() && static_cast<size_t>(file.size()) < sizeof(sockaddr_un::sun_path);
}

sockaddr_un addressOf(const QByteArray& file) {
  sockaddr_un a = {};
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path, file.constData(), static_cast<size_t>(file.size()));
  return a;
}

// The places of the door of the folder key (canonical), in the order they are
// tried: inside the folder when `inside` is set, then in the private folder.
std::vector<QByteArray> doorsOf(const QString& key, bool inside, bool make) {
  std::vector<QByteArray> doors;
  const QByteArray infolder = QFile::encodeName(key) + '/' + kDoor;
  if (inside && fitsAddress(infolder)) {
    doors.push_back(infolder);
  }
  const QByteArray folder = privateFolder(make);
  if (!folder.isEmpty()) {
    const QByteArray digest =
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(40);
    const QByteArray named = folder + "/cantavo-" + digest + ".door";
    if (fitsAddress(named)) {
      doors.push_back(named);
    }
  }
  return doors;
}

// A door made at file, listening; -1 when it cannot be. Only a socket is
// cleared from its place (one left by a copy that was killed: the caller
// holds the folder, so no copy of ours listens there), never through a link.
int openDoor(const QByteArray& file, struct stat* made) {
  struct stat st = {};
  if (::lstat(file.constData(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode) || ::unlink(file.constData()) != 0) {
      return -1;
    }
  } else if (errno != ENOENT) {
    return -1;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    return -1;
  }
  // The file bind makes takes the socket's own mode: ours alone from the start.
  const sockaddr_un address = addressOf(file);
  if (::fchmod(fd, 0600) != 0 ||
      ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  if (::lstat(file.constData(), made) != 0 || !S_ISSOCK(made->st_mode) ||
      made->st_uid != ::geteuid() || (made->st_mode & 077) != 0 || ::listen(fd, kBacklog) != 0) {
    ::close(fd);
    ::unlink(file.constData());
    return -1;
  }
  return fd;
}

// One later start asking: its byte read, onAsked run, the answer written. A
// caller that says nothing is dropped after a short time.
class Caller : public QObject {
 public:
  Caller(QObject* parent, int fd, const std::function<void()>& onAsked, std::function<void()> gone)
      : QObject(parent), mFd(fd), mOnAsked(onAsked), mGone(std::move(gone)) {
    mNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, [this] { readAsk(false); });
    // An ask that came while the loop was held up is still served.
    QTimer::singleShot(kCallerIdleMs, this, [this] { readAsk(true); });
  }
  ~Caller() override {
    delete mNotifier;
    ::close(mFd);
  }

 private:
  void readAsk(bool last) {
    if (mFinished) return;
    char byte = 0;
    const ssize_t n = ::recv(mFd, &byte, 1, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR) && !last) return;
    if (n == 1 && byte == kAsk && mOnAsked) {
      fw::invoke(mOnAsked);
      [[maybe_unused]] const ssize_t w = ::send(mFd, &kAnswer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    finish();
  }
  void finish() {
    if (mFinished) return;
    mFinished = true;
    mNotifier->setEnabled(false);
    mGone();
    deleteLater();
  }
  int mFd;
  std::function<void()> mOnAsked;
  std::function<void()> mGone;
  QSocketNotifier* mNotifier = nullptr;
  bool mFinished = false;
};

class Listener : public QObject {
 public:
  Listener(int fd, QByteArray file, const struct stat& made, std::function<void()> onAsked)
      : mFd(fd), mFile(std::move(file)), mMade(made), mOnAsked(std::move(onAsked)) {
    mNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, [this] { takeCallers(); });
  }
  ~Listener() override {
    delete mNotifier;
    ::close(mFd);
    // The door's file goes with it, unless something else has taken its place.
    struct stat st = {};
    if (::lstat(mFile.constData(), &st) == 0 && st.st_dev == mMade.st_dev &&
        st.st_ino == mMade.st_ino) {
      ::unlink(mFile.constData());
    }
  }
  const QByteArray& file() const { return mFile; }

 private:
  void takeCallers() {
    for (int taken = 0; taken < kTakenPerTurn; ++taken) {
      const int fd = ::accept4(mFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
          // Out of descriptors: the waiting connections stay with the kernel
          // while the door rests, instead of waking the loop without end.
          rest();
        }
        return;
      }
      // Another user's process, or one more caller than are served: the
      // connection is closed at once.
      if (mCallers >= kMaxCallers || !sameUser(fd)) {
        ::close(fd);
        continue;
      }
      ++mCallers;
      new Caller(this, fd, mOnAsked, [this] { --mCallers; });
    }
  }
  void rest() {
    mNotifier->setEnabled(false);
    QTimer::singleShot(kRestMs, this, [this] { mNotifier->setEnabled(true); });
  }
  int mFd;
  QByteArray mFile;
  struct stat mMade;
  std::function<void()> mOnAsked;
  QSocketNotifier* mNotifier = nullptr;
  int mCallers = 0;
};

struct Held {
  std::map<QString, int> locks;  // canonical path → locked descriptor
  std::map<QString, std::unique_ptr<Listener>> listeners;
};
Held& held() {
  static Held h;
  return h;
}

enum class Reply {
  None,      // no door there, another user's, or the holder turned us away
  Answered,  // our user's holder answered
  Silent,    // our user's holder took the ask and said nothing in the time
};

// Asks at the door file, waiting up to ms for the answer.
Reply askAt(const QByteArray& file, int ms, bool* stranger) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return Reply::None;
  }
  // A holder whose queue is full keeps connect waiting: no longer than the time left.
  timeval limit = {ms / 1000, (ms % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  const sockaddr_un address = addressOf(file);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return Reply::None;
  }
  if (!sameUser(fd)) {
    *stranger = true;
    ::close(fd);
    return Reply::None;
  }
  Reply reply = Reply::None;
  if (::send(fd, &kAsk, 1, MSG_NOSIGNAL) == 1) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    pollfd p = {fd, POLLIN, 0};
    while (true) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      const int ready = left > 0 ? ::poll(&p, 1, static_cast<int>(left)) : 0;
      if (ready < 0 && errno == EINTR) continue;
      char byte = 0;
      if (ready != 1) {
        reply = Reply::Silent;
      } else if (::recv(fd, &byte, 1, 0) == 1 && byte == kAnswer) {
        reply = Reply::Answered;
      }
      break;
    }
  }
  ::close(fd);
  return reply;
}

}  // namespace

Hold holdFolder(const QString& path, bool makeFolder) {
  if (makeFolder && !QFileInfo(path).isDir()) {
    // A folder we make is closed to other users.
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!QDir().mkpath(QFileInfo(clean).absolutePath()) ||
        (::mkdir(QFile::encodeName(clean).constData(), 0700) != 0 && errno != EEXIST)) {
      return Hold::Failed;
    }
  }
  const QString key = canonical(path);
  if (held().locks.count(key)) {
    return Hold::Held;
  }
  int fd = -1;
  switch (lockFolder(key, fd)) {
    case FolderLock::Result::Held:
      break;
    case FolderLock::Result::Busy:
      return Hold::Busy;
    case FolderLock::Result::Failed:
      return Hold::Failed;
  }
  held().locks[key] = fd;
  return Hold::Held;
}

bool listen(const QString& path, std::function<void()> onAsked, Door door) {
  const QString key = canonical(path);
  if (held().listeners.count(key)) {
    return true;
  }
  for (const QByteArray& file : doorsOf(key, door == Door::InFolder, true)) {
    struct stat made = {};
    const int fd = openDoor(file, &made);
    if (fd >= 0) {
      held().listeners[key] = std::make_unique<Listener>(fd, file, made, std::move(onAsked));
      return true;
    }
  }
  return false;
}

QString doorOf(const QString& path) {
  const auto found = held().listeners.find(canonical(path));
  return found == held().listeners.end() ? QString() : QFile::decodeName(found->second->file());
}

bool askHolder(const QString& path, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  const auto left = [&] {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
  };
  const std::vector<QByteArray> doors = doorsOf(canonical(path), true, false);
  bool stranger = false;
  // The holder may be a moment from listening, or busy with other callers: its
  // doors are tried again until the time is up.
  while (left() > 0) {
    for (const QByteArray& file : doors) {
      const Reply reply = askAt(file, std::max(left(), 1), &stranger);
      if (reply == Reply::Answered) {
        return true;
      }
      if (reply == Reply::Silent) {
        return false;
      }
    }
    if (left() > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(50, left())));
    }
  }
  if (stranger) {
    SystemLog::write(QStringLiteral("A process of another user listens at the door of ") + path +
                     QStringLiteral(": it was not asked"));
  }
  return false;
}

void releaseAll() {
  held().listeners.clear();
  for (const auto& [path, fd] : held().locks) {
    ::close(fd);
  }
  held().locks.clear();
}

}  // namespace sys::singleCopy
