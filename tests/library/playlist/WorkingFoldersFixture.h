#pragma once

// What the tests of the working folders share: a run killed after some work, and a view
// fixture that starts with no record of working folders and must end with none.

#include "PlaylistFixture.h"

#include "library/workingFolders.h"

#include <QFile>
#include <QFileInfo>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

// Runs `work` in a child process that ends without a word, none of its clean-ups run, as a
// kill leaves it. False when the child did not get that far.
inline bool killedAfter(const std::function<void()>& work) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(60);  // a child that hangs fails the test, never holds it up
    work();
    ::_exit(0);
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class WorkingFoldersFixture : public PlaylistViewFixture {
 protected:
  void SetUp() override {
    PlaylistViewFixture::SetUp();
    QFile::remove(workingFolders::recordPath());
  }
  void TearDown() override {
    EXPECT_FALSE(QFileInfo::exists(workingFolders::recordPath()))
        << "a record left that names nothing";
    PlaylistViewFixture::TearDown();
  }
};
