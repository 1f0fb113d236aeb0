#include "library/playlistDocument.h"

#include <QHash>

#include <cstring>
#include <deque>

#include "app/general.h"
#include "library/frmProgress.h"
#include "library/playlistKeys.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/ListBox.h"
#include "platform/framework/TextConversion.h"
#include "platform/framework/XmlDocument.h"

namespace playlistDocument {

namespace {

using fw::XmlException;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "hh:mm:ss.mmm" as the timecode writer makes it; hours may run past 99 and
// the fraction may be missing.
bool isTimecode(const char* s) {
  if (!s || !isDigit(*s)) {
    return false;
  }
  while (isDigit(*s)) {
    ++s;
  }
  for (int part = 0; part < 2; ++part) {
    if (s[0] != ':' || !isDigit(s[1]) || !isDigit(s[2])) {
      return false;
    }
    s += 3;
  }
  if (*s == '.') {
    ++s;
    if (!isDigit(*s)) {
      return false;
    }
    while (isDigit(*s)) {
      ++s;
    }
  }
  return *s == '\0';
}

// Most values of a playlist repeat ("Loop 1", "-1", "50%", "MP3"): short ones
// are converted once per read and shared, which saves an allocation each.
class ValueCache {
 public:
  QString get(const char* raw) {
    const size_t n = std::strlen(raw);
    if (n == 0) {
      return QString();
    }
    if (n > 24) {
      return QString::fromUtf8(raw, static_cast<qsizetype>(n));
    }
    const QByteArrayView key(raw, static_cast<qsizetype>(n));
    const auto it = mCache.constFind(key);
    if (it != mCache.constEnd()) {
      return it.value();
    }
    if (mCache.size() > 4096) {
      return QString::fromUtf8(raw, static_cast<qsizetype>(n));
    }
    const QString value = QString::fromUtf8(raw, static_cast<qsizetype>(n));
    mStore.emplace_back(raw, static_cast<qsizetype>(n));
    mCache.insert(QByteArrayView(mStore.back()), value);
    return value;
  }

 private:
  std::deque<QByteArray> mStore;  // keeps the cache's keys alive and in place
  QHash<QByteArrayView, QString> mCache;
};

const char* required(const fw::XmlNode& node, const char* name, int position) {
  const char* v = node.rawAttribute(name);
  if (!v) {
    throw XmlException(QStringLiteral("Track %1 has no attribute %2")
                           .arg(position)
                           .arg(QLatin1String(name)));
  }
  return v;
}

struct Suffixes {
  QString fields[24];
  QString bass = QStringLiteral(".bass");
  QString treble = QStringLiteral(".treble");
  QString balance = QStringLiteral(".balance");
  QString bookmark = QStringLiteral(".bookmark");
  QString markerlabels = QStringLiteral(".markerlabels");
  QString markerlocs = QStringLiteral(".markerlocs");
  Suffixes() {
    for (int i = 0; i < 24; ++i) {
      fields[i] = QLatin1Char('.') + QLatin1String(playlistKeys::kRequiredFields[i]);
    }
  }
};

// Text of a dictionary value: text unchanged, a number in decimal, through
// the number-to-text function or (ownConversion) the value's own conversion;
// the two may differ in their digits.
QString valueText(const QVariant& v, bool ownConversion) {
  if (v.typeId() == QMetaType::QString) {
    return v.toString();
  }
  if (ownConversion) {
    return fw::VariantText(v);
  }
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      return fw::Str(static_cast<int64_t>(v.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
      return fw::Str(v.toDouble());
    default:
      return fw::VariantText(v);
  }
}

// Looks up the keys of one track without allocating a new key text for
// each: the buffer keeps "<id>." and only its tail changes.
class TrackKeys {
 public:
  TrackKeys(const fw::Dictionary& dic, const QString& tid) : mDic(dic) {
    mKey.reserve(tid.size() + 16);
    mKey = tid;
    mKey.append(QLatin1Char('.'));
    mStem = mKey.size();
  }
  QVariant lookup(const char* field) {
    mKey.truncate(mStem);
    mKey.append(QLatin1String(field));
    return mDic.Lookup(mKey, QVariant());
  }
  // Raises KeyNotFoundException when the field is missing.
  QVariant value(const char* field) {
    mKey.truncate(mStem);
    mKey.append(QLatin1String(field));
    return mDic.Value(mKey);
  }
  QString text(const char* field, const QString& fallback, bool ownConversion = false) {
    const QVariant v = lookup(field);
    return v.isValid() ? valueText(v, ownConversion) : fallback;
  }

 private:
  const fw::Dictionary& mDic;
  QString mKey;
  qsizetype mStem = 0;
};

}  // namespace

std::unique_ptr<fw::Dictionary> read(const fw::XmlDocument& doc, const QString& absolutePath,
                                     ProgressSheetGuard* progress) {
  static const Suffixes sx;
  ValueCache cache;
  auto dic = std::make_unique<fw::Dictionary>();
  const fw::XmlNode root = doc.DocumentElement();
  if (root.isNull()) {
    throw XmlException(QStringLiteral("The playlist document has no root element"));
  }
  const char* name = root.rawAttribute("name");
  const char* id = root.rawAttribute("id");
  if (!name || !id) {
    throw XmlException(QStringLiteral("The playlist element lacks its name or id"));
  }
  dic->setValue(QStringLiteral("name"), QString::fromUtf8(name));
  dic->setValue(QStringLiteral("id"), QString::fromUtf8(id));
  if (const char* columns = root.rawAttribute("columns")) {
    dic->setValue(QStringLiteral("columns"), QString::fromUtf8(columns));
  }
  dic->setValue(QStringLiteral("path"), absolutePath);

  if (progress) {
    progress->setMaximum(root.ChildCount());
  }
  int p = 0;
  for (fw::XmlNode t = root.FirstChild(); !t.isNull(); t = t.NextSibling()) {
    ++p;
    if (progress) {
      progress->step(p);
    }
    const QString tid = QString::fromUtf8(required(t, "id", p));
    if (tid.isEmpty() || !general::isTrackKey(tid)) {
      throw XmlException(QStringLiteral("Track %1 has an invalid id").arg(p));
    }
    if (dic->HasKey(tid)) {
      throw XmlException(QStringLiteral("Track id %1 occurs twice").arg(tid));
    }
    dic->setValue(tid, QString::fromUtf8(required(t, "name", p)));
    for (int i = 0; i < 24; ++i) {
      const char* v = required(t, playlistKeys::kRequiredFields[i], p);
      dic->setValue(tid + sx.fields[i], cache.get(v));
    }
    // The media file name leads into the package's Media folder: only a
    // single plain name may do that (empty for a track kept by bookmark).
    const QString path = dic->Value(tid + sx.fields[6]).toString();
    if (!path.isEmpty() && !playlistKeys::isPlainFileName(path)) {
      throw XmlException(QStringLiteral("Track %1 has an invalid path").arg(p));
    }
    if (!isTimecode(t.rawAttribute("time"))) {
      throw XmlException(QStringLiteral("Track %1 has an invalid time").arg(p));
    }
    dic->setValue(tid + sx.bass, general::convertBassToEQ(cache.get(required(t, "bass", p))));
    dic->setValue(tid + sx.treble,
                  general::convertTrebleToEQ(cache.get(required(t, "treble", p))));
    const char* balance = required(t, "balance", p);
    dic->setValue(tid + sx.balance, *balance ? cache.get(balance) : QStringLiteral("50%"));
    const char* bookmark = t.rawAttribute("bookmark");
    const char* labels = t.rawAttribute("markerlabels");
    const char* locs = t.rawAttribute("markerlocs");
    dic->setValue(tid + sx.bookmark, bookmark ? cache.get(bookmark) : QString());
    dic->setValue(tid + sx.markerlabels, labels ? cache.get(labels) : QString());
    dic->setValue(tid + sx.markerlocs, locs ? cache.get(locs) : QString());
  }
  return dic;
}

fw::XmlNode appendRoot(fw::XmlDocument& doc, const QString& id, const QString& name) {
  fw::XmlNode root = doc.CreateRoot(QStringLiteral("playlist"));
  root.SetAttribute("id", id);
  root.SetAttribute("name", name);
  root.SetAttribute("columns", QString::fromLatin1(playlistKeys::kDocumentColumns));
  return root;
}

void appendTrack(fw::XmlNode root, const fw::Dictionary& dic, const fw::ListBox& list, int row,
                 bool exportLayout, const QString& exportPath) {
  static const char* const kCellAttributes[10] = {"name", "time",  "artist", "album", "type",
                                                  "volume", "tempo", "semi", "cent", "balance"};
  const QString tid = list.CellTag(row, 0).toString();
  TrackKeys keys(dic, tid);
  fw::XmlNode t = root.AppendChild(QStringLiteral("track"));
  t.AppendAttribute("id", tid);
  if (!exportLayout) {
    t.AppendAttribute("path", list.CellTag(row, 1).toString());
  }
  for (int c = 0; c < 10; ++c) {
    t.AppendAttribute(kCellAttributes[c], list.Cell(row, c + 1));
  }
  t.AppendAttribute("bass", valueText(keys.value("bass"), false));
  t.AppendAttribute("treble", valueText(keys.value("treble"), false));
  if (exportLayout) {
    t.AppendAttribute("bookmark", QString());
    t.AppendAttribute("path", exportPath);
  }
  static const char* const kLoopAttributes[5][3] = {
      {"loop1name", "loop1in", "loop1out"}, {"loop2name", "loop2in", "loop2out"},
      {"loop3name", "loop3in", "loop3out"}, {"loop4name", "loop4in", "loop4out"},
      {"loop5name", "loop5in", "loop5out"}};
  static const QString kUnset = QStringLiteral("-1");
  for (int l = 0; l < 5; ++l) {
    const QString caption = QStringLiteral("Loop %1").arg(l + 1);
    t.AppendAttribute(kLoopAttributes[l][0],
                   keys.text(kLoopAttributes[l][0], caption));
    // The in point of loop 4 goes through the value's own text conversion,
    // every other loop value through the number-to-text function.
    t.AppendAttribute(kLoopAttributes[l][1],
                   keys.text(kLoopAttributes[l][1], kUnset, l == 3));
    t.AppendAttribute(kLoopAttributes[l][2],
                   keys.text(kLoopAttributes[l][2], kUnset));
  }
  if (!exportLayout) {
    t.AppendAttribute("bookmark", keys.text("bookmark", QString()));
  }
  t.AppendAttribute("markerlabels", keys.text("markerlabels", QString()));
  t.AppendAttribute("markerlocs", keys.text("markerlocs", QString()));
}

void build(fw::XmlDocument& doc, const fw::Dictionary& dic, const fw::ListBox& list,
           ProgressSheetGuard* progress) {
  fw::XmlNode root = appendRoot(doc, valueText(dic.Value(QStringLiteral("id")), false),
                                valueText(dic.Value(QStringLiteral("name")), false));
  const int rows = list.RowCount();
  if (progress) {
    progress->setMaximum(rows);
  }
  for (int r = 0; r < rows; ++r) {
    if (progress) {
      progress->step(r + 1);
    }
    appendTrack(root, dic, list, r, false);
  }
}

}  // namespace playlistDocument
