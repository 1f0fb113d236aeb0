#include "library/trackRows.h"

#include <array>

#include "app/trackFields.h"
#include "library/playlistKeys.h"
#include "library/trackListContents.h"
#include "library/trackStore.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/KeyNotFoundException.h"

namespace general {

namespace {

// The field (index in trackFields::kFields) shown in cell c (1 to 10) at
// [c - 1], and at [10] the one kept as tag of column 1.
const std::array<int, 11>& listedFields() {
  static const auto listed = [] {
    std::array<int, 11> out{};
    for (int i = 0; i < trackFields::kCount; ++i) {
      const trackFields::FieldSpec& f = trackFields::kFields[i];
      if (f.listCell >= 1) {
        out[static_cast<size_t>(f.listCell - 1)] = i;
      }
      if (f.listTag == 1) {
        out[10] = i;
      }
    }
    return out;
  }();
  return listed;
}

}  // namespace

fw::ListBox::Row trackListRow(const QString& key, QString fields[11]) {
  fw::ListBox::Row row;
  bool ok = false;  // an unreadable length counts 0, as in the total
  row.amount = trackListContents::lengthMicros(trackListContents::lengthSeconds(fields[1], &ok));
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

fw::ListBox::Row trackListRow(const trackFields::Track& track) {
  static const int key = trackFields::indexOf(trackFields::Field::id);
  const std::array<int, 11>& listed = listedFields();
  QString fields[11];
  for (size_t c = 0; c < 11; ++c) {
    fields[c] = track.text[listed[c]];
  }
  return trackListRow(track.text[key], fields);
}

std::vector<fw::ListBox::Row> trackListRows(const fw::Dictionary& dic) {
  // The key suffix of the field of cells 2 to 10 and of tag 1; cell 1 shows
  // the value of the track key itself (the title).
  static const auto suffixes = [] {
    std::array<QString, 10> out;
    const std::array<int, 11>& listed = listedFields();
    for (size_t at = 0; at < 10; ++at) {
      out[at] = trackFields::keySuffix(trackFields::kFields[listed[at + 1]].field);
    }
    return out;
  }();
  std::vector<fw::ListBox::Row> rows;
  // A batch of tracks at a time: their entries are looked up together, so that the
  // table reads overlap, and read as they are kept (no value is made of a text).
  constexpr int kBatch = 16;
  QString keys;  // the batch's keys one after the other
  QStringView views[kBatch * 11];
  trackStore::Stored values[kBatch * 11];
  QStringView ids[kBatch];
  const int count = dic.Count();
  int i = 0;
  while (i < count) {
    int n = 0;
    keys.truncate(0);
    qsizetype ends[kBatch * 11];
    for (; i < count && n < kBatch; ++i) {
      if (trackStore::keyHasFullStop(dic, i)) {  // a field's key: its text is not read
        continue;
      }
      const QStringView key = dic.keyView(i);  // the dictionary does not change here
      if (!general::isTrackKey(key)) {
        continue;
      }
      ids[n] = key;
      keys.append(key);
      ends[n * 11] = keys.size();
      for (int f = 0; f < 10; ++f) {
        keys.append(key);
        keys.append(suffixes[static_cast<size_t>(f)]);
        ends[n * 11 + f + 1] = keys.size();
      }
      ++n;
    }
    for (int k = 0; k < n * 11; ++k) {
      const qsizetype from = k == 0 ? 0 : ends[k - 1];
      views[k] = QStringView(keys).sliced(from, ends[k] - from);
    }
    trackStore::peekMany(dic, views, n * 11, values);
    for (int t = 0; t < n; ++t) {
      QString fields[11];
      for (int k = 0; k < 11; ++k) {
        const trackStore::Stored& v = values[t * 11 + k];
        if (!v.found) {
          throw fw::KeyNotFoundException(QStringLiteral("Key not found: ") +
                                         views[t * 11 + k].toString());
        }
        fields[k] = v.toString();
      }
      rows.push_back(trackListRow(ids[t].toString(), fields));
    }
  }
  return rows;
}

}  // namespace general
