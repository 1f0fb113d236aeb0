#pragma once

#include <QString>

#include <initializer_list>
#include <utility>

#include "app/trackFields.h"
#include "platform/framework/Dictionary.h"

// A playlist dictionary as the document reader leaves it: the playlist keys,
// then every track with all its fields (defaults where the table has them).
struct TrackSpec {
  QString id;
  QString title;
  QString artist = "Artist";
  QString album = "Album";
  QString time = "00:03:25.120";
};

inline void addTrack(fw::Dictionary& dic, const TrackSpec& t) {
  dic.setValue(t.id, t.title);
  for (const trackFields::FieldSpec& f : trackFields::kFields) {
    const QString a = QLatin1String(f.attribute);
    if (a == "id" || a == "name") continue;
    QString v = f.defaultText ? QString::fromLatin1(f.defaultText) : QString("x");
    if (a == "artist") v = t.artist;
    if (a == "album") v = t.album;
    if (a == "time") v = t.time;
    if (a == "path") v = t.id + ".mp3";
    if (a == "volume") v = "50%";
    dic.setValue(t.id + "." + a, v);
  }
}

inline fw::Dictionary playlist(std::initializer_list<TrackSpec> tracks) {
  fw::Dictionary dic;
  dic.setValue(QString("name"), QString("Band"));
  dic.setValue(QString("id"), QString("playlist"));
  dic.setValue(QString("columns"), QString("18,200,0,0,0,0,0,0,0,0,0"));
  for (const TrackSpec& t : tracks) addTrack(dic, t);
  return dic;
}
