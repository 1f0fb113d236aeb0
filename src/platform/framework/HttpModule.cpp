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

// Where the module is looked for, in order.
QStringList candidates() {
  if (!gPathForTests.isEmpty()) return {gPathForTests};
  const QString file = QString::fromLatin1(kCantavoHttpModuleFile);
  QStringList paths;
  const QFileInfo self(QStringLiteral("/proc/self/exe"));
  const QString programDir = QFileInfo(self.canonicalFilePath()).absolutePath();
  if (!self.canonicalFilePath().isEmpty()) {
    paths << programDir + QLatin1Char('/') + file;
    paths << QDir::cleanPath(programDir + QStringLiteral("/../" CANTAVO_HTTP_MODULE_LIBDIR "/") +
                             file);
  }
  // The build's output folder: tests and benchmarks run from folders of their own.
  paths << QStringLiteral(CANTAVO_HTTP_MODULE_BUILD_DIR "/") + file;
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
