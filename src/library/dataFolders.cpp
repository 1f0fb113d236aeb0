#include "app/general.h"

#include "platform/framework/SpecialFolder.h"

namespace general {

// Creates whichever of "Cantavo 2", its "Cache" and "Temp" folders and the
// library folder is missing, and gives the program its default library
// ("Cantavo 2/Library") while none is set. Swallows every failure: callers
// run it before each use of the folders and may call it any number of times.
// (The library's bookmark string is added with the bookmark module.)
void checkCreateFolders() {
  fw::FolderItem data = fw::SpecialFolder::ApplicationData().Child(QStringLiteral("Cantavo 2"));
  if (!data.Exists()) data.CreateAsFolder();
  for (const char* name : {"Cache", "Temp"}) {
    fw::FolderItem folder = data.Child(QString::fromLatin1(name));
    if (!folder.Exists()) folder.CreateAsFolder();
  }
  if (fileLibrary.IsNull()) {
    fileLibrary = data.Child(QStringLiteral("Library"));
  }
  if (!fileLibrary.Exists()) fileLibrary.CreateAsFolder();
}

// Kept as a hook of the start-up; it has nothing to do.
void copyLibrary() {}

}  // namespace general
