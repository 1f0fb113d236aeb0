#include "platform/framework/HttpModule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <dlfcn.h>

#include <mutex>

namespace fw::http {

namespace {

std::mutex gMutex;
const CantavoHttpApi* gApi = nullptr;
QString gPathForTests;

// Whether `path` lies inside `folder` (both canonical).
bool inside(const QString& path, const QString& folder) {
  return !folder.isEmpty() && path.startsWith(folder + QLatin1Char('/'));
}

// Where the module is looked for, in order. An installed program looks only where it was
// installed: a copy of the module left in the build folder must not hide an install that
// lacks its own. A program of the build (the program, tests and benchmarks in folders of
// their own) also looks in the build's output folder.
QStringList candidates() {
  if (!gPathForTests.isEmpty()) return {gPathForTests};
  const QString file = QString::fromLatin1(kCantavoHttpModuleFile);
  QStringList paths;
  const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  if (program.isEmpty()) return paths;
  const QString programDir = QFileInfo(program).absolutePath();
  paths << programDir + QLatin1Char('/') + file;
  paths << QDir::cleanPath(programDir + QStringLiteral("/../" CANTAVO_HTTP_MODULE_LIBDIR "/") +
                           file);
  const QString buildDir =
      QFileInfo(QStringLiteral(CANTAVO_HTTP_MODULE_BUILD_DIR)).canonicalFilePath();
  if (inside(program, buildDir)) paths << buildDir + QLatin1Char('/') + file;
  paths.removeDuplicates();
  return paths;
}

}  // namespace

const CantavoHttpApi* openModule(QString* error) {
  const std::lock_guard<std::mutex> lock(gMutex);
  if (gApi) return gApi;
  QStringList why;
  for (const QString& path : candidates()) {
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* reason = ::dlerror();
      why << (reason ? QString::fromLocal8Bit(reason)
                     : path + QStringLiteral(": cannot be opened"));
      continue;
    }
    const auto entry = reinterpret_cast<CantavoHttpEntry>(::dlsym(handle, kCantavoHttpEntryName));
    const CantavoHttpApi* api = entry ? entry() : nullptr;
    if (!api || api->version != kCantavoHttpApiVersion) {
      why << path + QStringLiteral(": not a network module of this program");
      ::dlclose(handle);
      continue;
    }
    // Never closed: Qt Network keeps process-wide state once used.
    gApi = api;
    return gApi;
  }
  if (error) {
    *error = QStringLiteral("The network module %1 cannot be opened: %2")
                 .arg(QString::fromLatin1(kCantavoHttpModuleFile), why.join(QStringLiteral("; ")));
  }
  return nullptr;
}

void setModulePathForTests(const QString& path) {
  const std::lock_guard<std::mutex> lock(gMutex);
  gPathForTests = path;
}

}  // namespace fw::http
