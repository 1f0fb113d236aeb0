#include "library/trackOrder.h"

#include <QHash>
#include <QSet>

#include <vector>

#include "library/playlistKeys.h"
#include "platform/framework/Dictionary.h"

namespace trackOrder {

bool resequence(fw::Dictionary& dic, const QStringList& rowIds) {
  // The listed tracks, each once, in row order.
  QSet<QString> listed;
  QStringList order;
  for (const QString& id : rowIds) {
    if (general::isTrackKey(id) && dic.HasKey(id) && !listed.contains(id)) {
      listed.insert(id);
      order << id;
    }
  }
  // Each track's field keys, in dictionary order; fields of no track stay at the end.
  const QStringList keys = dic.Keys();
  QHash<QString, std::vector<int>> fields;
  std::vector<int> orphans;
  bool same = true;
  qsizetype next = 0;
  for (int i = 0; i < keys.size(); ++i) {
    const QString& key = keys[i];
    const qsizetype dot = key.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
      fields[key.left(dot)].push_back(i);
    } else if (listed.contains(key)) {
      same = same && order[next++] == key;
    }
  }
  if (same) {
    return false;
  }
  for (int i = 0; i < keys.size(); ++i) {
    const qsizetype dot = keys[i].indexOf(QLatin1Char('.'));
    if (dot >= 0 && (!dic.HasKey(keys[i].left(dot)) || !general::isTrackKey(keys[i].left(dot)))) {
      orphans.push_back(i);
    }
  }

  fw::Dictionary out;
  out.reserve(dic.Count());
  auto copy = [&](int index) { out.setValue(keys[index], dic.Value(keys[index])); };
  next = 0;
  for (int i = 0; i < keys.size(); ++i) {
    const QString& key = keys[i];
    if (key.contains(QLatin1Char('.'))) {
      continue;
    }
    if (!general::isTrackKey(key)) {
      copy(i);
      continue;
    }
    const QString id = listed.contains(key) ? order[next++] : key;
    out.setValue(id, dic.Value(id));
    for (int f : fields.value(id)) {
      copy(f);
    }
  }
  for (int i : orphans) {
    copy(i);
  }
  dic = std::move(out);
  return true;
}

}  // namespace trackOrder
