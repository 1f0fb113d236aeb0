#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <utility>

#include "platform/framework/FolderItem.h"

// The file routines of modReusableMethods: safe text write and read,
// temporary and unique names, the Temp clean-up, the content hash and the
// older settings file's reader. GUI thread only.
namespace modReusableMethods {

// Writes the text (UTF-8, byte for byte, no line ending added) so that it
// stands in a file under the target's path. The text goes into a new file in
// the target's own folder, which is renamed over the target in one atomic
// step: the target holds either its old content or the whole new text, never
// a part, and a failed write leaves the old file untouched. True on success.
// The new file (".cantavo-" + digits + ".tmp") stays locked until it is in
// place; such files in the folder that nobody holds locked were left by a
// crash and are removed first.
// Raises fw::NilObjectException for a Nil target.
bool stringToFile(const fw::FolderItem& target, const QString& text);
// The same for text that is UTF-8 already: the bytes are written as they are.
bool bytesToFile(const fw::FolderItem& target, const QByteArray& bytes);
// The same for bytes that `produce` hands to its sink a piece at a time, in order: they
// go into the new file as they come, so that a long text is never held whole. What the
// sink raises (the file could not be written) counts as a failed write (false); what
// `produce` raises itself removes the new file, leaves the target as it was and reaches
// the caller.
using ByteSink = std::function<void(const char* data, qint64 size)>;
using Producer = std::function<void(const ByteSink& sink)>;
// With `flush` given, the new file's flush to the disk (which may take long for a large
// file) is handed to it to run: it runs the work it is given, where it likes, and returns
// once that has ended; returning false instead of running it gives the write up (the
// target stays as it was, and the result is false).
using Flush = std::function<bool(const std::function<void()>& work)>;
bool streamToFile(const fw::FolderItem& target, const Producer& produce, const Flush& flush = {});

// Removes the safe write's temporary files (".cantavo-" + digits + ".tmp")
// that a killed write left in `folder`: only regular files of exactly that
// name directly in the folder (never through a link) that no write holds
// locked. Anything else is never touched.
void removeStaleTemporaries(const fw::FolderItem& folder);

// Puts the finished file newFile in the target's place (atomic rename within
// one folder). Raises fw::FileReplaceException("Destination file error",
// error code) when that fails; the target is then unchanged.
void SimpleSwap(fw::FolderItem& newFile, const fw::FolderItem& target);

// The whole text of a file; the empty text for a Nil item, a missing file, a
// folder or any read failure.
QString fileToString(const fw::FolderItem& file);

// A fresh name "Temp" + 12 digits in the Temp folder (made when missing). No
// file is created.
fw::FolderItem GetTempFile();

// A name not yet taken in the folder: date stem + 7 digits + "." + extension.
fw::FolderItem getUniqueFile(const fw::FolderItem& folder, const QString& extension);

// Removes `item` and, when it is a folder, everything in it. A link goes as a
// link: what it names, file or folder, is never followed or touched. True
// when nothing is left at the path (also when nothing was there); else
// `errorCode` (when given) holds the framework's code of the first failure.
bool removeTree(const fw::FolderItem& item, int* errorCode = nullptr);

// Empties the Temp folder (made when missing): every file, link and folder in
// it goes, each as removeTree removes it; each failure is logged. True when
// the folder is left empty. Safe to call at any time no work is using Temp.
bool cleanTemp();

// The MD5 of the file's bytes in the text form of ConvertToHex; the empty
// text for a Nil item, a missing path or a folder. Read errors raise
// fw::IOException. `stop`, when set and once true (from any thread), ends the reading
// between two pieces: the empty text.
QString getMD5FileHash(const fw::FolderItem& file, const std::atomic<bool>* stop = nullptr);

// The value line after the line "[key]" (case-insensitive) of the older
// settings file; the default when there is none or it is empty.
QString loadFromIniDefault(const fw::FolderItem& file, const QString& key,
                           const QString& defaultValue);

// loadFromIniDefault for several keys (key, default) at once, in one pass over
// the file: each result is what loadFromIniDefault gives for its key, in the
// order asked, with the same debug lines.
QStringList loadFromIniDefaults(const fw::FolderItem& file,
                                const QList<std::pair<QString, QString>>& keys);

}  // namespace modReusableMethods
