#include "library/trackRows.h"

#include "library/playlistKeys.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/KeyNotFoundException.h"

namespace general {

const char* const kTrackListFields[10] = {"time",  "artist", "album", "type",    "volume",
                                          "tempo", "semi",   "cent",  "balance", "path"};

fw::ListBox::Row trackListRow(const QString& key, QString fields[11]) {
  fw::ListBox::Row row;
  row.cells.reserve(11);
  row.cells.emplace_back();
  for (int k = 0; k < 10; ++k) {
    row.cells.emplace_back(std::move(fields[k]));
  }
  row.tags.reserve(2);
  row.tags.emplace_back(key);
  row.tags.emplace_back(std::move(fields[10]));
  return row;
}

std::vector<fw::ListBox::Row> trackListRows(const fw::Dictionary& dic) {
  QString suffixes[10];
  for (int f = 0; f < 10; ++f) {
    suffixes[f] = QLatin1Char('.') + QLatin1String(kTrackListFields[f]);
  }
  std::vector<fw::ListBox::Row> rows;
  QString keys;  // the track's keys one after the other
  QStringView views[11];
  const QVariant* values[11];
  const int count = dic.Count();
  for (int i = 0; i < count; ++i) {
    const QStringView key = dic.keyView(i);  // the dictionary does not change here
    if (!general::isTrackKey(key)) {
      continue;
    }
    keys.truncate(0);
    keys.reserve(11 * (key.size() + 8));
    qsizetype ends[11];
    keys.append(key);
    ends[0] = keys.size();
    for (int f = 0; f < 10; ++f) {
      keys.append(key);
      keys.append(suffixes[f]);
      ends[f + 1] = keys.size();
    }
    for (int k = 0; k < 11; ++k) {
      const qsizetype from = k == 0 ? 0 : ends[k - 1];
      views[k] = QStringView(keys).sliced(from, ends[k] - from);
    }
    dic.findMany(views, 11, values);
    for (int k = 0; k < 11; ++k) {
      if (!values[k]) {
        throw fw::KeyNotFoundException(QStringLiteral("Key not found: ") + views[k].toString());
      }
    }
    QString fields[11];
    for (int k = 0; k < 11; ++k) {
      fields[k] = values[k]->toString();
    }
    rows.push_back(trackListRow(key.toString(), fields));
  }
  return rows;
}

}  // namespace general
