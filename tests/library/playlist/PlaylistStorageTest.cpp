#include "PlaylistFixture.h"

#include <QDateTime>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "library/listedTracks.h"
#include "library/listsView.h"
#include "library/playlistDocument.h"
#include "library/playlistKeys.h"
#include "library/playlistStorage.h"
#include "library/playlistsListModel.h"
#include "library/trackListContents.h"
#include "platform/framework/ProcessorsIdle.h"
#include "platform/framework/XmlDocument.h"

namespace {

const QString kLoadError = "There was an error loading the playlist. Please try again.";

const char* const kSavedOrder[32] = {
    "id",        "path",     "name",         "time",      "artist",   "album",     "type",
    "volume",    "tempo",    "semi",         "cent",      "balance",  "bass",      "treble",
    "loop1name", "loop1in",  "loop1out",     "loop2name", "loop2in",  "loop2out",  "loop3name",
    "loop3in",   "loop3out", "loop4name",    "loop4in",   "loop4out", "loop5name", "loop5in",
    "loop5out",  "bookmark", "markerlabels", "markerlocs"};

}  // namespace

class PlaylistStorage : public PlaylistViewFixture {
 protected:
  // A package whose document was last written an hour ago, so that a rewrite now shows
  // as a change of the file.
  void writeOldPackage(const QString& folder, const QString& xml) {
    const QString dir = writePackage(folder, xml);
    QFile f(dir + "/index.xml");
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                              QFileDevice::FileModificationTime));
  }
  // Tracks "t0", "t1", … whose texts repeat from one track to the next or not, the
  // attributes of over[i] put over track i's (an "id" there names the track instead,
  // a "drop" names an attribute it lacks).
  static QStringList numberedTracks(int count,
                                    const std::map<int, std::map<QString, QString>>& over) {
    QStringList tracks;
    for (int i = 0; i < count; ++i) {
      std::map<QString, QString> a = {{"artist", QString("Artist %1").arg(i / 3)},
                                      {"loop2in", i % 2 ? "-1" : "2.5"},
                                      {"bass", i % 5 ? "100" : "1,2,3,4,5"},
                                      {"balance", i % 4 ? "" : "30%"}};
      if (const auto it = over.find(i); it != over.end()) {
        for (const auto& [k, v] : it->second) a[k] = v;
      }
      const QString id = a.count("id") ? a["id"] : QString("t%1").arg(i);
      const QStringList drop = a.count("drop") ? QStringList{a["drop"]} : QStringList{};
      a.erase("id");
      a.erase("drop");
      tracks << track(id, a, drop);
    }
    return tracks;
  }
};

TEST_F(PlaylistStorage, RoundTripKeepsEveryFieldAndWritesTheDocumentOrder) {
  writePackage("a.cvpp", playlistXml("Rehearsal & <Friends> &quot;Live&quot; >",
                                     {track("111", {{"loop2name", "Chorus"},
                                                    {"loop2in", "12.5"},
                                                    {"loop2out", "20.25"},
                                                    {"markerlabels", "A~B"},
                                                    {"markerlocs", "1.5~3"},
                                                    {"bookmark", "bm-data"},
                                                    {"name", "Fish &amp; &quot;Chips&quot;"}}),
                                      track("222", {{"bass", "100"}, {"balance", ""}},
                                            {"bookmark", "markerlabels", "markerlocs"})}));
  general::loadPlaylistNew("a.cvpp");
  ASSERT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
  ASSERT_EQ(list().RowCount(), 2);
  EXPECT_EQ(dic().Value("name").toString(), "Rehearsal & <Friends> \"Live\" >");
  EXPECT_EQ(dic().Value("111").toString(), "Fish & \"Chips\"");
  EXPECT_EQ(dic().Value("111.loop2name").toString(), "Chorus");
  EXPECT_EQ(dic().Value("222.bass").toString(), "2400,2400,2400,2000,1600");
  EXPECT_EQ(dic().Value("222.balance").toString(), "50%");
  EXPECT_EQ(dic().Value("222.bookmark").toString(), "");
  EXPECT_EQ(dic().Value("path").toString(), libPath() + "/a.cvpp/index.xml");
  // Key order: playlist keys, then each track's 31 entries in reading order.
  const QStringList keys = dic().Keys();
  ASSERT_EQ(keys.size(), 4 + 2 * 31);
  EXPECT_EQ(keys.mid(0, 6), QStringList({"name", "id", "columns", "path", "111", "111.artist"}));
  EXPECT_EQ(keys.at(4 + 30), "111.markerlocs");
  EXPECT_FALSE(general::boolDirty);

  // Adjustments store plain numbers and marked loops real numbers.
  dic().setValue("111.loop4in", 7.125);
  dic().setValue("111.loop1out", 3.0);
  dic().Remove("222.loop5name");
  general::savePlaylist();
  ASSERT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
  // The save reads the values as they are kept: a text never read stays so.
  const QStringView unread = u"111.loop3name";
  fw::Dictionary::Stored kept;
  dic().peekMany(&unread, 1, &kept);
  EXPECT_TRUE(kept.found && !kept.value);

  fw::XmlDocument saved;
  saved.LoadFile(libPath() + "/a.cvpp/index.xml");
  const fw::XmlNode root = saved.DocumentElement();
  EXPECT_EQ(root.AttributeName(0), "id");
  EXPECT_EQ(root.AttributeName(1), "name");
  EXPECT_EQ(root.GetAttribute("columns"), "18,200,100,200,200,0,60,60,80,60,80");
  int n = 0;
  for (fw::XmlNode t = root.FirstChild(); !t.isNull(); t = t.NextSibling(), ++n) {
    ASSERT_EQ(t.AttributeCount(), 32);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(t.AttributeName(i), kSavedOrder[i]) << i;
  }
  EXPECT_EQ(n, 2);
  // The document the save leaves holds the saved root element alone, as the file reads.
  const fw::XmlNode keptRoot = general::currentPlaylist->DocumentElement();
  ASSERT_EQ(keptRoot.AttributeCount(), root.AttributeCount());
  for (int i = 0; i < root.AttributeCount(); ++i) {
    EXPECT_EQ(keptRoot.AttributeName(i), root.AttributeName(i));
    EXPECT_EQ(keptRoot.GetAttribute(root.AttributeName(i)),
              root.GetAttribute(root.AttributeName(i)));
  }
  EXPECT_EQ(keptRoot.GetAttribute("name"), "Rehearsal & <Friends> \"Live\" >");
  EXPECT_EQ(keptRoot.ChildCount(), 0);
  const fw::XmlNode t1 = root.FirstChild();
  const fw::XmlNode t2 = t1.NextSibling();
  EXPECT_EQ(t1.GetAttribute("loop4in"), "7.125");
  EXPECT_EQ(t1.GetAttribute("loop1out"), "3");
  EXPECT_EQ(t1.GetAttribute("bookmark"), "bm-data");
  EXPECT_EQ(t1.GetAttribute("markerlocs"), "1.5~3");
  EXPECT_EQ(t2.GetAttribute("loop5name"), "Loop 5");
  EXPECT_EQ(t2.GetAttribute("bass"), "2400,2400,2400,2000,1600");
  EXPECT_EQ(t2.GetAttribute("balance"), "50%");

  // Reading the saved document gives the same playlist back.
  general::loadPlaylistNew("a.cvpp");
  EXPECT_EQ(dic().Value("111").toString(), "Fish & \"Chips\"");
  EXPECT_EQ(dic().Value("111.loop4in").toString(), "7.125");
  EXPECT_EQ(dic().Keys().size(), 4 + 2 * 31);
}

// Opening fills the list from the values as they are read; the rows must be
// exactly what rebuilding the list from the dictionary gives.
TEST_F(PlaylistStorage, OpenedListMatchesTheListRebuiltFromTheDictionary) {
  QStringList tracks;
  for (int i = 0; i < 5; ++i) {
    const QString n = QString::number(i);
    tracks << track("t" + n, {{"name", "Title " + n},
                              {"time", "00:0" + n + ":01.5"},
                              {"artist", "Artist " + n},
                              {"album", "Album " + n},
                              {"type", i % 2 ? "MP3" : "WAV"},
                              {"volume", n + "0%"},
                              {"tempo", "10" + n + "%"},
                              {"semi", "-" + n},
                              {"cent", n + "5"},
                              {"balance", i == 3 ? "" : n + "1%"},
                              {"path", i == 4 ? "" : "media" + n + ".mp3"}});
  }
  writePackage("rows.cvpp", playlistXml("Rows", tracks));
  // Rows of a playlist open before must not survive either.
  writePackage("old.cvpp", playlistXml("Old", {track("x1"), track("x2"), track("x3"), track("x4"),
                                               track("x5"), track("x6")}));
  general::loadPlaylistNew("old.cvpp");
  general::loadPlaylistNew("rows.cvpp");
  ASSERT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();

  auto snapshot = [this] {
    QStringList rows;
    for (int r = 0; r < list().RowCount(); ++r) {
      QStringList row;
      for (int c = 0; c < list().ColumnCount(); ++c) row << list().Cell(r, c);
      for (int c = 0; c < list().ColumnCount(); ++c) {
        const QVariant tag = list().CellTag(r, c);
        row << (tag.isValid() ? "tag:" + tag.toString() : "none");
      }
      rows << row.join("|");
    }
    return rows;
  };
  const QStringList opened = snapshot();
  ASSERT_EQ(opened.size(), 5);
  EXPECT_EQ(list().LastIndex(), 4);
  EXPECT_EQ(opened.at(3),
            "|Title 3|00:03:01.5|Artist 3|Album 3|MP3|30%|103%|-3|35|50%|"
            "tag:t3|tag:media3.mp3|none|none|none|none|none|none|none|none|none");
  general::populateListFromDic();
  EXPECT_EQ(snapshot(), opened);
}

TEST_F(PlaylistStorage, DamagedDocumentsKeepThePreviousPlaylistAndItsFile) {
  const QString good = playlistXml("Good", {track("1"), track("2")});
  writePackage("good.cvpp", good);
  general::loadPlaylistNew("good.cvpp");
  ASSERT_TRUE(messages.isEmpty());
  general::boolDirty = true;
  const QByteArray goodFile = readFile(libPath() + "/good.cvpp/index.xml");

  const struct {
    const char* what;
    QString xml;
  } cases[] = {
      {"third track lacks artist",
       playlistXml("Bad", {track("7"), track("8"), track("9", {}, {"artist"})})},
      {"truncated", playlistXml("Bad", {track("7"), track("8")}).left(300)},
      {"root without name", "<playlist id=\"x\"/>"},
      {"track without id", "<playlist id=\"x\" name=\"Bad\"><track name=\"n\"/></playlist>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    messages.clear();
    const QString dir = writePackage("bad.cvpp", c.xml);
    const QByteArray badFile = readFile(dir + "/index.xml");
    general::loadPlaylistNew("bad.cvpp");
    EXPECT_EQ(messages, QStringList{kLoadError});
    EXPECT_EQ(dic().Value("name").toString(), "Good");
    EXPECT_EQ(list().RowCount(), 2);
    EXPECT_EQ(general::currentPlaylistFile.NativePath(), libPath() + "/good.cvpp/index.xml");
    EXPECT_TRUE(general::boolDirty);
    EXPECT_FALSE(general::currentPlaylist);
    EXPECT_EQ(frmProgress::existing(), nullptr);
    // Saving afterwards writes the good playlist into its own file only.
    general::savePlaylist();
    EXPECT_EQ(readFile(dir + "/index.xml"), badFile);
  }
  fw::XmlDocument back;
  back.LoadFile(libPath() + "/good.cvpp/index.xml");
  EXPECT_EQ(back.DocumentElement().GetAttribute("name"), "Good");
  EXPECT_EQ(back.DocumentElement().ChildCount(), 2);
  EXPECT_FALSE(goodFile.isEmpty());
}

// A value the program cannot use costs that value at most, never the playlist: with
// each odd value below in its second track, the playlist opens with its three tracks,
// shows and keeps the text as the document has it (the next save writes it back), and
// adds a length that is none as 0 to the total. An identifier that cannot be the
// track's key is replaced by a new one, and only it.
TEST_F(PlaylistStorage, AnOddValueCostsThatValueNeverThePlaylist) {
  const struct {
    const char* attribute;
    QString value;   // as the document holds it
    QString stored;  // as it reads and is saved again (null: the value itself)
    double seconds;  // the second track's length in the total
  } cases[] = {
      {"time", "3:00", {}, 0},
      {"time", "0:3:25", {}, 205},
      {"time", "", {}, 0},
      {"time", "abc", {}, 0},
      {"time", "1:2:5", {}, 3725},
      {"time", "00:00:07.5:99", {}, 7.5},
      {"time", "-1:00:00", {}, 0},
      {"time", "100:00:00.000", {}, 0},
      {"time", "1e999:00:00", {}, 0},
      {"path", "../../prefs", {}, 190.5},
      {"path", "sub/take.mp3", {}, 190.5},
      {"path", "", {}, 190.5},
      {"semi", "up", {}, 190.5},
      {"cent", "", {}, 190.5},
      {"tempo", "fast", {}, 190.5},
      {"volume", "250%", {}, 190.5},
      {"balance", "left", {}, 190.5},
      {"balance", "", "50%", 190.5},
      {"bass", "loud", "0,0,0,400,800", 190.5},
      {"treble", "1,2", "0,0,0,0,0", 190.5},
      {"loop1in", "abc", {}, 190.5},
      {"loop2out", "-7", {}, 190.5},
      {"markerlocs", "x~1~", {}, 190.5},
      {"type", "", {}, 190.5},
      {"id", "", {}, 190.5},
      {"id", "7.bass", {}, 190.5},
      {"id", "name", {}, 190.5},
      {"id", "1", {}, 190.5},  // the first track's
      {"id", "7&#xFFFE;", {}, 190.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.attribute) + "=\"" + c.value.toStdString() + "\"");
    messages.clear();
    const bool id = QString(c.attribute) == "id";
    const QString second = id ? c.value : "2";
    const QString dir = writePackage(
        "odd.cvpp",
        playlistXml("Odd", {track("1"), id ? track(second) : track("2", {{c.attribute, c.value}}),
                            track("3")}));
    ASSERT_TRUE(playlistStorage::packageReadable(fw::FolderItem(dir)));
    general::loadPlaylistNew("odd.cvpp");
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    ASSERT_EQ(list().RowCount(), 3);
    EXPECT_EQ(lists().totalTime, trackListContents::totalTimeText(3, 2 * 190.5 + c.seconds));
    const QString tid = list().CellTag(1, 0).toString();
    EXPECT_EQ(list().CellTag(0, 0).toString(), "1");
    EXPECT_EQ(list().CellTag(2, 0).toString(), "3");
    const QString expected = c.stored.isNull() ? c.value : c.stored;
    if (id) {
      EXPECT_NE(tid, "1");
      EXPECT_TRUE(general::isTrackKey(tid) && !tid.isEmpty()) << tid.toStdString();
      EXPECT_EQ(dic().Value(tid).toString(),
                "Song " + QString(second).replace("&#xFFFE;", QChar(0xFFFE)));
    } else {
      EXPECT_EQ(tid, "2");
      EXPECT_EQ(dic().Value("2." + QString(c.attribute)).toString(), expected);
      if (QString(c.attribute) == "time") {
        EXPECT_EQ(list().Cell(1, 2), c.value);
      }
    }
    ASSERT_TRUE(general::savePlaylist());
    fw::XmlDocument saved;
    saved.LoadFile(dir + "/index.xml");
    const fw::XmlNode t = saved.DocumentElement().FirstChild().NextSibling();
    if (id) {
      EXPECT_EQ(t.GetAttribute("id"), tid);
    } else {
      EXPECT_EQ(t.GetAttribute(c.attribute), expected);
    }
  }
}

TEST_F(PlaylistStorage, MissingPackageShowsOneMessageAndKeepsTheRows) {
  writePackage("good.cvpp", playlistXml("Good", {track("1")}));
  general::loadPlaylistNew("good.cvpp");
  QDir().mkpath(libPath() + "/empty.cvpp");
  general::loadPlaylistNew("empty.cvpp");
  EXPECT_EQ(messages, QStringList{"This playlist does not exist. Please select another"});
  EXPECT_EQ(list().RowCount(), 1);
}

TEST_F(PlaylistStorage, SaveWritesTheListOrderAndTheWholePlaylistAfterASearch) {
  writePackage("a.cvpp", playlistXml("A", {track("1"), track("2"), track("3")}));
  general::loadPlaylistNew("a.cvpp");
  // A search shows one track; closing the window or switching clears it first.
  lists().setSearchText("Song 2");
  list().DeleteAllRows();
  list().AddRow(QStringList{"", "Song 2"});
  general::clearSearch();
  ASSERT_EQ(list().RowCount(), 3);
  list().MoveRow(2, 0);  // dragging reorders the list only
  general::savePlaylist();
  fw::XmlDocument saved;
  saved.LoadFile(libPath() + "/a.cvpp/index.xml");
  const fw::XmlNode first = saved.DocumentElement().FirstChild();
  EXPECT_EQ(first.GetAttribute("id"), "3");
  EXPECT_EQ(saved.DocumentElement().ChildCount(), 3);
}

TEST_F(PlaylistStorage, EmptyPlaylistAndProgressBar) {
  writePackage("e.cvpp", playlistXml("E", {}));
  general::loadPlaylistNew("e.cvpp");
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_EQ(list().RowCount(), 0);
  EXPECT_EQ(dic().Keys(), QStringList({"name", "id", "columns", "path"}));
  // Saved empty, the root element closes on its line; the document keeps it.
  general::savePlaylist();
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_EQ(general::currentPlaylist->DocumentElement().GetAttribute("name"), "E");
  EXPECT_EQ(general::currentPlaylist->DocumentElement().ChildCount(), 0);
}

TEST_F(PlaylistStorage, FailedWriteReportsAndKeepsTheDirtyFlag) {
  writePackage("a.cvpp", playlistXml("A", {track("1")}));
  general::loadPlaylistNew("a.cvpp");
  general::boolDirty = true;
  general::currentPlaylistFile = fw::FolderItem(root() + "/no/such/folder/index.xml");
  for (bool quiet : {false, true}) {
    messages.clear();
    general::intQuietSave = quiet;
    general::savePlaylistNew(general::currentPlaylistFile);
    EXPECT_EQ(messages, QStringList{"Failed to save playlist. Please try again."});
    EXPECT_TRUE(general::boolDirty);
  }
  general::intQuietSave = false;
}

TEST(PlaylistDocumentText, IsWhatTheDocumentObjectWritesForAwkwardText) {
  // The save writes its text directly; it must be byte for byte what the
  // document built element by element gives, escapes and dropped characters
  // included.
  const QString awkward = QString::fromUtf16(
      u"Tab\there\nLF\rCR & <lt> >gt \"q\" 'a' \u00e9\u20ac \U0001F3B5 bad\u0001\u001f "
      u"\ufffe\uffff lone\xd800 end");
  fw::Dictionary dic;
  dic.setValue("id", awkward);
  dic.setValue("name", QString("P"));
  fw::Window host;
  libPlaylist list(host);
  for (int r = 0; r < 2; ++r) {
    const QString tid = QString::number(100 + r);
    QStringList cells{QString(), awkward + QString::number(r)};
    for (int c = 2; c < 11; ++c) cells << QString::number(c);
    list.AddRow(cells);
    list.setCellTag(r, 0, tid);
    list.setCellTag(r, 1, awkward);
    dic.setValue(tid + ".bass", "1,2,3,4,5");
    dic.setValue(tid + ".treble", 7);
    dic.setValue(tid + ".loop4in", 2.5);
    dic.setValue(tid + ".loop2out", 1.25);
    if (r == 0) dic.setValue(tid + ".markerlabels", awkward);
  }
  fw::XmlDocument built;
  fw::XmlNode root = playlistDocument::appendRoot(built, awkward, "P");
  const ListBoxTracks rows(list);
  for (int r = 0; r < list.RowCount(); ++r)
    playlistDocument::appendTrack(root, dic, rows, r, false);
  const playlistDocument::Text text = playlistDocument::text(dic, rows, nullptr);
  EXPECT_EQ(text.utf8, built.ToUtf8());
  EXPECT_EQ(text.text(), built.ToString());

  // Values kept as the text they were read as (as an opened playlist keeps
  // them) are written from their bytes: ASCII with escapes and control
  // characters, other UTF-8, and bytes that are not UTF-8, over more rows than
  // the save reads from the dictionary at once.
  const QByteArray texts[] = {QByteArray("Tab\there\nLF\rCR & <lt> >gt \"q\" 'a' bad\x01\x1f \x7f"),
                              QString(awkward).toUtf8(), QByteArray("not \xff\xfe UTF-8 \xc3"),
                              QByteArray()};
  for (int r = 2; r < 600; ++r) {
    const QString tid = QString::number(100 + r);
    QStringList cells{QString(), QString::number(r)};
    for (int c = 2; c < 11; ++c) cells << QString::number(c);
    list.AddRow(cells);
    list.setCellTag(r, 0, tid);
    const QString keys[] = {tid + ".bass", tid + ".treble", tid + ".markerlabels",
                            tid + ".loop1in"};
    const QStringView views[] = {keys[0], keys[1], keys[2], keys[3]};
    const QByteArrayView values[] = {"1,2,3,4,5", "7", texts[r % 4], texts[(r + 1) % 4]};
    dic.setTexts(views, values, 4);
  }
  const QByteArray fromBytes = playlistDocument::text(dic, rows, nullptr).utf8;
  fw::XmlDocument many;
  fw::XmlNode manyRoot = playlistDocument::appendRoot(many, awkward, "P");
  for (int r = 0; r < list.RowCount(); ++r)
    playlistDocument::appendTrack(manyRoot, dic, rows, r, false);
  EXPECT_EQ(fromBytes, many.ToUtf8());

  // Made a piece at a time (as a save writes it), the text is the same, after its
  // declaration and start tag.
  QByteArray streamed;
  QByteArray head;
  int pieces = 0;
  for (int r = 600; r < 2500; ++r) {
    const QString tid = QString::number(100 + r);
    list.AddRow(QStringList{QString(), QString::number(r)});
    list.setCellTag(r, 0, tid);
    dic.setValue(tid + ".bass", "1,2,3,4,5");
    dic.setValue(tid + ".treble", 7);
  }
  playlistDocument::write(
      dic, rows, nullptr,
      [&](const char* utf8, qsizetype size) {
        streamed.append(utf8, size);
        ++pieces;
      },
      &head);
  const QByteArray whole = playlistDocument::text(dic, rows, nullptr).utf8;
  EXPECT_EQ(streamed, whole);
  EXPECT_GT(pieces, 1);
  EXPECT_TRUE(whole.startsWith(head));
  EXPECT_TRUE(
      head.endsWith("\" columns=\"" + QByteArray(playlistKeys::kDocumentColumns) + "\">\n"));

  // An empty list closes the root element on its line.
  libPlaylist empty(host);
  fw::XmlDocument none;
  playlistDocument::appendRoot(none, awkward, "P");
  EXPECT_EQ(playlistDocument::text(dic, ListBoxTracks(empty), nullptr).utf8, none.ToUtf8());
  EXPECT_EQ(playlistDocument::documentStart(dic, 0), none.ToUtf8());
}

TEST(PlaylistDocumentText, RowsNotMadeAreWrittenAsMadeRowsWithoutMakingThemButARepairedOne) {
  // An opened playlist's rows wait to be made until shown: its save writes each as
  // its row would show it, byte for byte, and makes none of them, except a row whose
  // track lacks a field: that one is made (repairing the track) and then written.
  // Awkward texts, over more rows than the save reads from the dictionary at once.
  QStringList tracks;
  for (int r = 0; r < 300; ++r) {
    const QString n = QString::number(r);
    tracks << LibraryFixture::track(
        n,
        {{"name", "Tab&#9;&amp; &lt;&lt;> \u00e9 " + n},
         {"artist", r % 3 ? "A &quot;q&quot; " + n : QString()},
         {"time", r % 7 ? "00:01:0" + QString::number(r % 10) + ".500" : QString("01:02:03.250")},
         {"semi", QString::number(r % 49 - 24)},
         {"balance", r % 5 ? QString("50%") : QString()}});
  }
  fw::XmlDocument doc;
  std::unique_ptr<fw::Dictionary> dic = playlistDocument::readText(
      doc, LibraryFixture::playlistXml("P", tracks).toUtf8(), "/tmp/p.cvpp/index.xml", nullptr);
  ASSERT_TRUE(dic);
  // The tracks' order apart from the dictionary's: rows are written in list order.
  const trackListContents::TrackRowMaker maker([&] { return dic.get(); });
  std::vector<fw::ListBox::Row> pending = trackListContents::buildPending(*dic, maker).rows;
  ASSERT_EQ(pending.size(), 300u);
  std::swap(pending[0], pending[299]);
  fw::Window host;
  libPlaylist list(host);
  list.AddRows(std::move(pending));
  fw::Dictionary copy = *dic;
  libPlaylist made(host);
  QStringList ids;
  for (const QStringView id : list.CellTagTexts(0)) ids << id.toString();
  made.AddRows(trackListContents::rowsFor(copy, ids, nullptr));
  const QByteArray expected = playlistDocument::text(copy, ListBoxTracks(made), nullptr).utf8;
  EXPECT_EQ(playlistDocument::text(*dic, ListBoxTracks(list), nullptr).utf8, expected);
  for (int r = 0; r < list.RowCount(); ++r) EXPECT_FALSE(list.RowMade(r)) << r;
  EXPECT_TRUE(expected.contains("name=\"Tab&#09;&amp; &lt;&lt;> \u00e9 12\""));

  // Track 8 loses its album (a stray key keeps the count): only its row is made.
  dic->Remove(QString("8.album"));
  dic->setValue(QString("1.stray"), QString("x"));
  const QByteArray repaired = playlistDocument::text(*dic, ListBoxTracks(list), nullptr).utf8;
  EXPECT_EQ(dic->Value(QString("8.album")).toString(), "");
  for (int r = 0; r < list.RowCount(); ++r) {
    EXPECT_EQ(list.RowMade(r), list.CellTag(r, 0).toString() == "8") << r;
  }
  QByteArray withoutAlbum = expected;
  withoutAlbum.replace(
      "id=\"8\" path=\"8.mp3\" name=\"Tab&#09;&amp; &lt;&lt;> \u00e9 8\" "
      "time=\"00:01:08.500\" artist=\"A &quot;q&quot; 8\" album=\"Album\"",
      "id=\"8\" path=\"8.mp3\" name=\"Tab&#09;&amp; &lt;&lt;> \u00e9 8\" "
      "time=\"00:01:08.500\" artist=\"A &quot;q&quot; 8\" album=\"\"");
  EXPECT_NE(withoutAlbum, expected);
  EXPECT_EQ(repaired, withoutAlbum);
}

TEST_F(PlaylistStorage, EveryTrackRecordReadHoldsWhatTheDictionaryHolds) {
  // Attributes out of the saved order, an entity, old single-value bass,
  // an empty balance, optional attributes left out, an empty path.
  const QString xml = playlistXml(
      "P",
      {track("111",
             {{"name", "Fish &amp; Chips"}, {"bass", "100"}, {"balance", ""}, {"loop4in", "2.5"}},
             {"bookmark", "markerlabels", "markerlocs"}),
       track("222", {{"path", ""}, {"markerlocs", "1~2"}}), track("333")});
  fw::XmlDocument doc;
  doc.LoadXml(xml);
  std::vector<trackFields::Track> tracks;
  const std::unique_ptr<fw::Dictionary> dic =
      playlistDocument::read(doc, "/p/index.xml", nullptr,
                             [&tracks](const trackFields::Track& t) { tracks.push_back(t); });

  const int id = trackFields::indexOf(trackFields::Field::id);
  ASSERT_EQ(tracks.size(), 3u);
  EXPECT_EQ(tracks[0].text[id], "111");
  EXPECT_EQ(tracks[2].text[id], "333");
  EXPECT_EQ(tracks[0].text[trackFields::indexOf(trackFields::Field::name)], "Fish & Chips");
  EXPECT_EQ(tracks[0].text[trackFields::indexOf(trackFields::Field::bass)],
            "2400,2400,2400,2000,1600");
  EXPECT_EQ(tracks[0].text[trackFields::indexOf(trackFields::Field::balance)], "50%");
  EXPECT_EQ(tracks[0].text[trackFields::indexOf(trackFields::Field::markerlocs)], "");
  EXPECT_EQ(tracks[1].text[trackFields::indexOf(trackFields::Field::markerlocs)], "1~2");
  EXPECT_EQ(tracks[1].text[trackFields::indexOf(trackFields::Field::path)], "");
  for (const trackFields::Track& t : tracks) {
    for (int a = 0; a < trackFields::kCount; ++a) {
      const trackFields::FieldSpec& f = trackFields::kFields[a];
      if (f.convert == trackFields::Convert::Key) continue;
      const QString key =
          f.convert == trackFields::Convert::Title ? t.text[id] : t.text[id] + "." + f.attribute;
      EXPECT_EQ(t.text[a], dic->Value(key).toString()) << key.toStdString();
    }
  }
}

// A long document goes into the dictionary a batch of tracks at a time: every track reads
// back whole, its texts repeating from track to track or not. An id that an earlier track
// has is replaced, whichever batches the two fall in, and the first track that lacks an
// attribute is the fault reported.
TEST_F(PlaylistStorage, LongDocumentsReadWholeAndRenameARepeatedId) {
  const auto xmlOf = [](int count, const std::map<int, std::map<QString, QString>>& over) {
    return playlistXml("Long", numberedTracks(count, over));
  };

  fw::XmlDocument doc;
  doc.LoadXml(xmlOf(300, {}));
  const std::unique_ptr<fw::Dictionary> dic = playlistDocument::read(doc, "/p/index.xml", nullptr);
  EXPECT_EQ(dic->Count(), 4 + 300 * 31);
  for (int i = 0; i < 300; ++i) {
    const QString id = QString("t%1").arg(i);
    SCOPED_TRACE(id.toStdString());
    EXPECT_EQ(dic->Key(4 + 31 * i), id);
    EXPECT_EQ(dic->Value(id).toString(), "Song " + id);
    EXPECT_EQ(dic->Value(id + ".path").toString(), id + ".mp3");
    EXPECT_EQ(dic->Value(id + ".artist").toString(), QString("Artist %1").arg(i / 3));
    EXPECT_EQ(dic->Value(id + ".loop2in").toString(), i % 2 ? "-1" : "2.5");
    EXPECT_EQ(dic->Value(id + ".bass").toString(),
              i % 5 ? "2400,2400,2400,2000,1600" : "1,2,3,4,5");
    EXPECT_EQ(dic->Value(id + ".balance").toString(), i % 4 ? "50%" : "30%");
    EXPECT_TRUE(dic->Value(id + ".bookmark").toString().isNull());
  }

  const struct {
    const char* what;
    int repeated;  // the track whose id is an earlier one's
    int earlier;
  } repeats[] = {
      {"an id of an earlier batch", 100, 3},
      {"the first of a batch", 64, 63},
      {"the last track", 149, 0},
      {"within a batch", 70, 66},
  };
  for (const auto& c : repeats) {
    SCOPED_TRACE(c.what);
    const QString id = QString("t%1").arg(c.earlier);
    fw::XmlDocument twice;
    twice.LoadXml(xmlOf(150, {{c.repeated, {{"id", id}, {"artist", "Second"}}}}));
    const std::unique_ptr<fw::Dictionary> d =
        playlistDocument::read(twice, "/p/index.xml", nullptr);
    ASSERT_EQ(d->Count(), 4 + 150 * 31);
    EXPECT_EQ(d->Key(4 + 31 * c.earlier), id);
    EXPECT_EQ(d->Value(id + ".artist").toString(), QString("Artist %1").arg(c.earlier / 3));
    const QString renamed = d->Key(4 + 31 * c.repeated);
    EXPECT_NE(renamed, id);
    EXPECT_TRUE(general::isTrackKey(renamed));
    EXPECT_EQ(d->Value(renamed).toString(), "Song " + id);
    EXPECT_EQ(d->Value(renamed + ".artist").toString(), "Second");
  }

  fw::XmlDocument bad;
  bad.LoadXml(
      xmlOf(150, {{100, {{"id", "t3"}}}, {120, {{"drop", "artist"}}}, {130, {{"drop", "bass"}}}}));
  try {
    playlistDocument::read(bad, "/p/index.xml", nullptr);
    ADD_FAILURE() << "read";
  } catch (const fw::XmlException& e) {
    EXPECT_EQ(e.Message(), "Track 121 has no attribute artist");
  }
}

// Bass and treble texts read back as their conversion gives them, whether they are five
// bands already (taken as they stand), an old single value, another count of items or
// not ASCII, in the dictionary and in each track's record alike, also when a text
// repeats after another one and when the tracks fill more than one batch.
TEST_F(PlaylistStorage, BandTextsReadAsTheirConversionGivesThem) {
  const QString texts[] = {"100",   "1,2,3,4,5",   "100", "-1,0,1,2,\xC3\xA9",
                           "1,2,3", "1,2,3,4,5,6", "",    "100",
                           "100",   "loud"};
  constexpr int kTexts = sizeof texts / sizeof texts[0];
  const int bass = trackFields::indexOf(trackFields::Field::bass);
  const int treble = trackFields::indexOf(trackFields::Field::treble);
  constexpr int kTracks = 70;
  QStringList tracks;
  std::vector<std::pair<QString, QString>> given;  // bass, treble
  for (int i = 0; i < kTracks; ++i) {
    given.emplace_back(texts[i % kTexts], texts[(i + 3) % kTexts]);
    tracks << track(QString("t%1").arg(i),
                    {{"bass", given.back().first}, {"treble", given.back().second}});
  }
  const QString file = libPath() + "/index.xml";
  writeFile(file, playlistXml("Bands", tracks).toUtf8());

  std::vector<trackFields::Track> records;
  fw::XmlDocument doc;
  const std::unique_ptr<fw::Dictionary> dic = playlistDocument::readFile(
      doc, file, nullptr, [&records](const trackFields::Track& t) { records.push_back(t); });
  ASSERT_EQ(records.size(), static_cast<size_t>(kTracks));
  for (int i = 0; i < kTracks; ++i) {
    const QString id = QString("t%1").arg(i);
    SCOPED_TRACE(id.toStdString());
    const auto& [b, t] = given[static_cast<size_t>(i)];
    EXPECT_EQ(dic->Value(id + ".bass").toString(), general::convertBassToEQ(b));
    EXPECT_EQ(dic->Value(id + ".treble").toString(), general::convertTrebleToEQ(t));
    EXPECT_EQ(records[static_cast<size_t>(i)].text[bass], general::convertBassToEQ(b));
    EXPECT_EQ(records[static_cast<size_t>(i)].text[treble], general::convertTrebleToEQ(t));
  }
}

// Read straight from its text or its file, building no tree, a document gives what its
// tree gives: the same dictionary and track records, or the same first fault, a fault of
// the text coming before any fault of a track, also where the file is read in several
// pieces. The bar ends at the number of tracks read, whatever the first tracks let it
// foresee.
TEST_F(PlaylistStorage, ReadingTheTextGivesWhatReadingTheTreeGives) {
  const struct {
    const char* what;
    QByteArray xml;
  } cases[] = {
      {"empty", playlistXml("E", {}).toUtf8()},
      {"awkward texts", playlistXml("Caf\xC3\xA9 &amp; &lt;Friends&gt;",
                                    {track("111",
                                           {{"name", "Fish &amp; &#x43;hips&#10;&#9;x"},
                                            {"artist", "a\tb\r\nc"},
                                            {"loop4in", "2.5"},
                                            {"markerlabels", "&foo;&#;"}},
                                           {"bookmark", "markerlabels", "markerlocs"}),
                                     track("222", {{"path", ""}, {"album", "\xC3\xA9"}})})
                            .toUtf8()},
      {"several batches", playlistXml("Long", numberedTracks(200, {})).toUtf8()},
      {"exactly one batch", playlistXml("One", numberedTracks(64, {})).toUtf8()},
      {"a repeated id across batches",
       playlistXml("Bad", numberedTracks(150, {{100, {{"id", "t3"}}}})).toUtf8()},
      {"a repeated id before a damaged track in its batch",
       playlistXml("Bad", numberedTracks(150, {{100, {{"id", "t3"}}}, {120, {{"drop", "time"}}}}))
           .toUtf8()},
      {"a repeated id in the last batch",
       playlistXml("Bad", numberedTracks(150, {{149, {{"id", "t140"}}}})).toUtf8()},
      {"an odd time in the second batch",
       playlistXml("Odd", numberedTracks(70, {{65, {{"time", "soon"}}}})).toUtf8()},
      {"a damaged track in the second batch",
       playlistXml("Bad", numberedTracks(70, {{65, {{"drop", "loop3out"}}}})).toUtf8()},
      {"a damaged track, then a damaged text",
       playlistXml("Bad", numberedTracks(100, {{5, {{"drop", "tempo"}}}})).toUtf8().chopped(3)},
      {"a damaged track, then a second root",
       playlistXml("Bad", numberedTracks(10, {{5, {{"drop", "name"}}}})).toUtf8() + "<playlist/>"},
      {"no name", "<playlist id=\"x\"><track id=\"1\"/></playlist>"},
      {"a file read in pieces", playlistXml("Long", numberedTracks(1500, {})).toUtf8()},
      {"a repeated id pieces apart",
       playlistXml("Bad", numberedTracks(1500, {{1400, {{"id", "t3"}}}})).toUtf8()},
      // The first tracks' ids are noted before the document's length is foreseen, which
      // then makes room for the ids of thousands of tracks.
      {"a repeated id of the first tracks in a document of thousands",
       playlistXml("Bad", numberedTracks(9000, {{8990, {{"id", "t3"}}}, {8995, {{"id", "t4000"}}}}))
           .toUtf8()},
      {"a repeated id before a damaged track pieces later",
       playlistXml("Bad",
                   numberedTracks(1500, {{700, {{"id", "t650"}}}, {1300, {{"drop", "path"}}}}))
           .toUtf8()},
      {"tracks nested deeper and named otherwise",
       playlistXml("N", {track("1"), "<group>" + track("2") + "</group>"}).toUtf8()},
  };
  struct Outcome {
    QString error;
    QStringList keys, values;
    QStringList records;
  };
  // A repeated id is given the same new one by each read.
  static int drawn = 0;
  const playlistDocument::KeyMaker was =
      playlistDocument::setKeyMaker([] { return QString("new%1").arg(++drawn); });
  const auto outcome = [](auto&& read) {
    Outcome o;
    drawn = 0;
    try {
      const std::unique_ptr<fw::Dictionary> d = read([&o](const trackFields::Track& t) {
        QStringList fields;
        for (const QString& f : t.text) fields << f;
        o.records << fields.join('|');
      });
      o.keys = d->Keys();
      for (const QString& k : o.keys) o.values << d->Value(k).toString();
    } catch (const fw::XmlException& e) {
      o.error = e.Message();
      o.records.clear();  // records are for a read that succeeds
    }
    return o;
  };
  const QString file = libPath() + "/index.xml";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome tree = outcome([&](const playlistDocument::TrackSink& sink) {
      fw::XmlDocument doc;
      doc.LoadXml(c.xml);
      return playlistDocument::read(doc, file, nullptr, sink);
    });
    writeFile(file, c.xml);
    const Outcome read = outcome([&](const playlistDocument::TrackSink& sink) {
      fw::XmlDocument doc;
      return playlistDocument::readFile(doc, file, nullptr, sink);
    });
    // A fault of the text names the file where the tree's names the text.
    EXPECT_EQ(QString(read.error).replace(file, "XML text").toStdString(),
              tree.error.toStdString());
    EXPECT_EQ(read.keys, tree.keys);
    EXPECT_EQ(read.values, tree.values);
    EXPECT_EQ(read.records, tree.records);
    int barMaximum = -1, barValue = -1;
    const Outcome text = outcome([&](const playlistDocument::TrackSink& sink) {
      ProgressSheetGuard sheet("Opening playlist...");
      fw::XmlDocument doc;
      auto d = playlistDocument::readText(doc, c.xml, file, &sheet, sink);
      barMaximum = frmProgress::instance().barMaximum();
      barValue = frmProgress::instance().ProgressBar1()->Value();
      EXPECT_EQ(doc.DocumentElement().GetAttribute("name"), d->Value("name").toString());
      EXPECT_EQ(doc.DocumentElement().ChildCount(), 0);
      return d;
    });
    EXPECT_EQ(text.error.toStdString(), tree.error.toStdString());
    EXPECT_EQ(text.keys, tree.keys);
    EXPECT_EQ(text.values, tree.values);
    EXPECT_EQ(text.records, tree.records);
    if (tree.error.isEmpty()) {
      EXPECT_EQ(barMaximum, text.records.size());
      EXPECT_EQ(barValue, text.records.size());
    }
  }
  playlistDocument::setKeyMaker(was);
}

// The library's first playlist is read whole as it is listed, and opening it takes
// that read: a package whose text is sound but whose tracks are damaged is listed and
// refuses to open; a document rewritten after the listing is read again.
TEST_F(PlaylistStorage, TheFirstListedPlaylistIsOpenedFromItsListingRead) {
  writeOldPackage("a.cvpp",
                  playlistXml("Alpha", {track("1"), track("2", {{"name", "Two &amp; Co"}})}));
  writeOldPackage("b.cvpp", playlistXml("Beta", {track("7"), track("8", {}, {"artist"})}));
  writeFile(libPath() + "/index", "a.cvpp\nb.cvpp\n");
  lists().addPlaylistHeading("PLAYLISTS");
  trackList::populatePlaylistNew();
  ASSERT_EQ(lists().playlists.RowCount(), 3);
  EXPECT_EQ(lists().playlists.Cell(1, 0), "Alpha");
  EXPECT_EQ(lists().playlists.Cell(2, 0), "Beta");
  ASSERT_TRUE(general::loadPlaylistNew("a.cvpp"));
  EXPECT_TRUE(messages.isEmpty());
  ASSERT_EQ(list().RowCount(), 2);
  EXPECT_EQ(dic().Value("2").toString(), "Two & Co");
  EXPECT_EQ(general::currentPlaylist->DocumentElement().GetAttribute("name"), "Alpha");
  EXPECT_EQ(general::currentPlaylist->DocumentElement().ChildCount(), 0);
  EXPECT_TRUE(general::currentPlaylist->IsLoadedFromUnchanged(libPath() + "/a.cvpp/index.xml"));

  // Beta first: listed, and refused as it opens, Alpha staying open.
  writeFile(libPath() + "/index", "b.cvpp\na.cvpp\n");
  lists().playlists.DeleteAllRows();
  trackList::populatePlaylistNew();
  ASSERT_EQ(lists().playlists.RowCount(), 2);
  EXPECT_EQ(lists().playlists.Cell(0, 0), "Beta");
  EXPECT_FALSE(general::loadPlaylistNew("b.cvpp"));
  EXPECT_EQ(messages, QStringList{kLoadError});
  EXPECT_EQ(dic().Value("name").toString(), "Alpha");
  EXPECT_EQ(list().RowCount(), 2);

  // Listed, then rewritten: the open reads the new text.
  messages.clear();
  writeFile(libPath() + "/index", "a.cvpp\nb.cvpp\n");
  general::currentPlaylist.reset();  // the open playlist's title is not taken from it
  lists().playlists.DeleteAllRows();
  trackList::populatePlaylistNew();
  writeOldPackage("a.cvpp", playlistXml("Alpha", {track("1"), track("3"), track("4")}));
  ASSERT_TRUE(general::loadPlaylistNew("a.cvpp"));
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_EQ(list().RowCount(), 3);
  EXPECT_TRUE(dic().HasKey("4"));
}

// Start-up reads the first listed playlist ahead, on a thread of its own: the listing and
// the open take that read while the file is as it was read; a file rewritten meanwhile, a
// damaged one or another playlist listed first give what they give without it.
TEST_F(PlaylistStorage, TheReadAheadIsTakenOnlyWhileItsFileIsUnchanged) {
  const fw::FolderItem library(libPath());
  const auto listAhead = [&](const QString& index) {
    writeFile(libPath() + "/index", index.toUtf8());
    general::currentPlaylist.reset();
    lists().playlists.DeleteAllRows();
    playlistsListModel::readFirstAhead(library);
  };
  writeOldPackage("a.cvpp",
                  playlistXml("Alpha", {track("1"), track("2", {{"name", "Two &amp; Co"}})}));
  writeOldPackage("b.cvpp", playlistXml("Beta", {track("7"), track("8", {}, {"artist"})}));

  listAhead("x.cvpp\na.cvpp\nb.cvpp\n");  // the first name is no package
  trackList::populatePlaylistNew();
  ASSERT_EQ(lists().playlists.RowCount(), 2);
  EXPECT_EQ(lists().playlists.Cell(0, 0), "Alpha");
  ASSERT_TRUE(general::loadPlaylistNew("a.cvpp"));
  EXPECT_TRUE(messages.isEmpty());
  ASSERT_EQ(list().RowCount(), 2);
  EXPECT_EQ(dic().Value("2").toString(), "Two & Co");

  listAhead("a.cvpp\nb.cvpp\n");
  writeOldPackage("a.cvpp", playlistXml("Alpha", {track("1"), track("3"), track("4")}));
  trackList::populatePlaylistNew();
  ASSERT_TRUE(general::loadPlaylistNew("a.cvpp"));
  EXPECT_EQ(list().RowCount(), 3);
  EXPECT_TRUE(dic().HasKey("4"));

  listAhead("b.cvpp\na.cvpp\n");
  trackList::populatePlaylistNew();
  ASSERT_EQ(lists().playlists.RowCount(), 2);
  EXPECT_EQ(lists().playlists.Cell(0, 0), "Beta");
  EXPECT_FALSE(general::loadPlaylistNew("b.cvpp"));
  EXPECT_EQ(messages, QStringList{kLoadError});
  EXPECT_EQ(list().RowCount(), 3);

  // Read ahead, then another listed first: that one is read, the other dropped.
  messages.clear();
  listAhead("a.cvpp\nb.cvpp\n");
  writeFile(libPath() + "/index", "b.cvpp\na.cvpp\n");
  trackList::populatePlaylistNew();
  EXPECT_EQ(lists().playlists.Cell(0, 0), "Beta");
  EXPECT_FALSE(general::loadPlaylistNew("b.cvpp"));
  listAhead("a.cvpp\n");
  playlistStorage::dropReadAhead();
  trackList::populatePlaylistNew();
  ASSERT_TRUE(general::loadPlaylistNew("a.cvpp"));
  EXPECT_EQ(list().RowCount(), 3);
}

// A document of a few thousand tracks has its rows made on a thread of their own while
// it is read (where a processor is idle for it): opened, it shows the rows, in order, with
// the lengths and the total that the list rebuilt from its dictionary has, whether
// start-up read it ahead or the open read it, or no processor was idle; a damaged track or
// text late in it leaves the open playlist as it was.
TEST_F(PlaylistStorage, ALargeDocumentOpensWithTheRowsItsDictionaryGives) {
  fw::SetProcessorsIdleForTests(4);
  struct IdleProcessors {
    ~IdleProcessors() { fw::SetProcessorsIdleForTests(-1); }
  } resetIdle;
  std::map<int, std::map<QString, QString>> over;
  for (int i = 0; i < 2500; i += 7) {
    over[i]["time"] = QString("00:%1:%2.%3")
                          .arg(i / 7 % 60, 2, 10, QChar('0'))
                          .arg(i % 60, 2, 10, QChar('0'))
                          .arg(i % 1000, 3, 10, QChar('0'));
  }
  over[5]["id"] = "a-track-whose-identifier-is-longer-than-most";
  over[9]["id"] = QString::fromUtf8("t\xC3\xABst9");
  over[11]["time"] = "1:02:03.5";  // a length written another way
  const QString large = playlistXml("Large", numberedTracks(2500, over));
  ASSERT_GT(large.toUtf8().size(), 1 << 20);  // large enough for the rows' own thread

  const auto rowsShown = [this] {
    QStringList rows;
    for (int r = 0; r < list().RowCount(); ++r) {
      rows << list().Cell(r, 1) + "|" + list().Cell(r, 2) + "|" + list().CellTag(r, 0).toString() +
                  "|" + QString::number(list().RowAmount(r));
    }
    return rows;
  };
  const auto opensAsItsDictionary = [&](const char* how) {
    SCOPED_TRACE(how);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    const QStringList opened = rowsShown();
    const int64_t total = list().AmountTotal();
    ASSERT_EQ(opened.size(), 2500);
    EXPECT_EQ(opened.at(5).section('|', 2, 2).toStdString(),
              "a-track-whose-identifier-is-longer-than-most");
    EXPECT_EQ(opened.at(9).section('|', 2, 2), QString::fromUtf8("t\xC3\xABst9"));
    EXPECT_EQ(opened.at(2498).section('|', 0, 2).toStdString(), "Song t2498|00:03:10.500|t2498");
    general::populateListFromDic();
    EXPECT_EQ(rowsShown(), opened);
    EXPECT_EQ(list().AmountTotal(), total);
  };

  writeOldPackage("large.cvpp", large);
  ASSERT_TRUE(general::loadPlaylistNew("large.cvpp"));
  opensAsItsDictionary("opened");
  fw::SetProcessorsIdleForTests(0);
  ASSERT_TRUE(general::loadPlaylistNew("large.cvpp"));
  opensAsItsDictionary("opened with no processor idle");
  fw::SetProcessorsIdleForTests(4);

  writeFile(libPath() + "/index", "large.cvpp\n");
  general::currentPlaylist.reset();
  lists().playlists.DeleteAllRows();
  playlistsListModel::readFirstAhead(fw::FolderItem(libPath()));
  trackList::populatePlaylistNew();
  ASSERT_EQ(lists().playlists.RowCount(), 1);
  ASSERT_TRUE(general::loadPlaylistNew("large.cvpp"));
  opensAsItsDictionary("read ahead");

  writeOldPackage("small.cvpp", playlistXml("Small", {track("s1"), track("s2")}));
  ASSERT_TRUE(general::loadPlaylistNew("small.cvpp"));
  const struct {
    const char* what;
    QString xml;
  } damaged[] = {
      {"a track without its time late",
       playlistXml("Large", numberedTracks(2500, {{2400, {{"drop", "time"}}}}))},
      {"a track without its id late",
       playlistXml("Large", numberedTracks(2500, {{2450, {{"drop", "id"}}}}))},
      {"cut off late", large.left(large.size() - 5000)},
  };
  for (const auto& d : damaged) {
    SCOPED_TRACE(d.what);
    for (const bool ahead : {false, true}) {
      SCOPED_TRACE(ahead ? "read ahead" : "opened");
      messages.clear();
      writeOldPackage("large.cvpp", d.xml);
      if (ahead) {  // as start-up lists the playlists, then opens the first
        writeFile(libPath() + "/index", "large.cvpp\nsmall.cvpp\n");
        lists().playlists.DeleteAllRows();
        playlistsListModel::readFirstAhead(fw::FolderItem(libPath()));
        trackList::populatePlaylistNew();
      }
      EXPECT_FALSE(general::loadPlaylistNew("large.cvpp"));
      EXPECT_EQ(messages, QStringList{kLoadError});
      EXPECT_EQ(dic().Value("name").toString(), "Small");
      EXPECT_EQ(list().RowCount(), 2);
    }
  }
}

// A save killed while it wrote leaves its temporary file in the package: the
// next opening removes it, also when nothing is saved afterwards. Only a
// regular file of exactly the safe write's name form, directly in the package
// and held by no write, goes: a link of that name (and what it names), a
// folder, other names, one in Media and one a write still holds all stay.
TEST_F(PlaylistStorage, OpeningAPackageRemovesTheTemporaryFileOfAKilledSave) {
  QTemporaryDir outside;
  writeFile(outside.path() + "/.cantavo-5.tmp", "outside");
  const QString pkg = writePackage("a.cvpp", playlistXml("A", {track("t1")}), {"t1.mp3"});
  const QString stale = pkg + "/.cantavo-123456789012.tmp";
  writeFile(stale, "half a document");
  const QStringList kept = {".cantavo-12a.tmp", ".cantavo-1234567890123.tmp", "cantavo-7.tmp",
                            ".cantavo-.tmp", "Media/.cantavo-8.tmp"};
  for (const QString& name : kept) writeFile(pkg + "/" + name, "x");
  ASSERT_TRUE(QDir().mkpath(pkg + "/.cantavo-9.tmp"));
  ASSERT_TRUE(QFile::link(outside.path() + "/.cantavo-5.tmp", pkg + "/.cantavo-5.tmp"));
  const QString held = pkg + "/.cantavo-77.tmp";
  writeFile(held, "being written");
  const int fd = ::open(QFile::encodeName(held).constData(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);

  ASSERT_TRUE(general::loadPlaylist("a.cvpp"));
  EXPECT_FALSE(QFileInfo::exists(stale));
  for (const QString& name : kept)
    EXPECT_TRUE(QFileInfo::exists(pkg + "/" + name)) << qPrintable(name);
  EXPECT_TRUE(QFileInfo(pkg + "/.cantavo-9.tmp").isDir());
  EXPECT_TRUE(QFileInfo(pkg + "/.cantavo-5.tmp").isSymLink());
  EXPECT_EQ(readFile(outside.path() + "/.cantavo-5.tmp"), "outside");
  EXPECT_TRUE(QFileInfo::exists(held));
  ::close(fd);
  EXPECT_EQ(list().RowCount(), 1);
}
