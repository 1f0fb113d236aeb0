#pragma once

// A disk of a given size of its own (a tmpfs) mounted over a folder for as long as the
// SmallDisk lives: copies into the folder run out of room once it is full. Mounting needs
// root; a test skips when mounted() is false, telling why().
#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

class SmallDisk {
 public:
  SmallDisk(const QString& folder, qint64 bytes) : mAt(QFile::encodeName(folder)) {
    const QByteArray options = "size=" + QByteArray::number(bytes);
    mMounted = ::mount("tmpfs", mAt.constData(), "tmpfs", 0, options.constData()) == 0;
    if (!mMounted) mWhy = std::strerror(errno);
  }
  ~SmallDisk() {
    if (mMounted) ::umount2(mAt.constData(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mMounted; }
  const char* why() const { return mWhy; }

 private:
  QByteArray mAt;
  bool mMounted = false;
  const char* mWhy = "";
};
