// Converting a version-1 playlist file into the working package: hand-made
// files (carriage-return lines, 14 per track) become the expected rows and
// settings, or a clear message with the old package left byte for byte.
#include "library/playlist/PlaylistFixture.h"

#include "RecordedDisk.h"
#include "StrictXml.h"
#include "library/packageCopy.h"
#include "library/playlistStorage.h"
#include "platform/framework/BusyCommand.h"
#include "transfer/frmImportOld.h"
#include "transfer/oldPlaylist.h"

#include <QDirIterator>
#include <QRegularExpression>

#include <map>

namespace {

// The 14 lines of one track record; the unread lines hold junk.
QByteArray rec(const QByteArray& name, const QByteArray& path, const QByteArray& volume = "256",
               const QByteArray& treble = "0", const QByteArray& bass = "0",
               const QByteArray& pitch = "0", const QByteArray& tempo = "1",
               const QByteArray& loopIn = "10", const QByteArray& loopOut = "20",
               const QByteArray& length = "60", const QByteArray& loopSwitch = "0") {
  // The fields in file order, counted from 0: name 0, path 1, volume 3, treble 4, bass 5, pitch 7,
  // tempo 8, loop in 9, loop out 10, length 11 and loop switch 12. Fields 2, 6 and 13 are the
  // unread ones. Treble stands before bass here, while the expected rows list bass first, so
  // mixing up the two shows as exchanged bands.
  return QList<QByteArray>{name,  path,  "junk", volume,  treble, bass,       "junk",
                           pitch, tempo, loopIn, loopOut, length, loopSwitch, "junk"}
      .join('\r');
}

QByteArray file(const QList<QByteArray>& records, const QByteArray& header = "playlist",
                const QByteArray& end = "\r") {
  QByteArray out = header;
  for (const QByteArray& r : records) out += '\r' + r;
  return out + end;
}

// Every test starts with a working package that holds the track t1, and with a real sound file
// outside the library for the records to point to. A conversion replaces the package as a whole,
// so t1 being there or gone tells whether the swap took place.
class OldPlaylist : public PlaylistFixture {
 protected:
  void SetUp() override {
    PlaylistFixture::SetUp();
    writePackage("playlist.cvpp", playlistXml("Rehearsal", {track("t1")}), {"t1.mp3"});
    QDir().mkpath(music());
    // The tone lasts half a second, yet rows made with the default record expect 00:01:00.000. The
    // time in the document comes from the record's length line, not from the audio.
    ASSERT_EQ(fixtures::makeTone(music() + "/Song.mp3", 0.5), "");
  }
  QString music() const { return root() + "/Music"; }
  QString working() const { return libPath() + "/playlist.cvpp"; }
  // The classic form of a native path, on a volume that is not mounted here.
  static QByteArray classic(const QString& native) {
    // QString::replace works in place, hence the copy. "/tmp/Music/Song.mp3" becomes
    // "Disk:tmp:Music:Song.mp3": the leading slash turns into the colon behind the volume name.
    return ("Disk" + QString(native).replace('/', ':')).toUtf8();
  }
  QByteArray song() const { return classic(music() + "/Song.mp3"); }

  oldPlaylist::Result run(const QByteArray& bytes) {
    // Each call overwrites the same file, so a test can convert several inputs in turn. The
    // converter is called directly, without the sheet, its timer or its message.
    const QString path = root() + "/old.cvplaylist";
    writeFile(path, bytes);
    return oldPlaylist::convert(fw::FolderItem(path));
  }
  // Every file under a folder with its bytes.
  static std::map<QString, QByteArray> snapshot(const QString& folder) {
    std::map<QString, QByteArray> out;
    // Hidden files count too, so a leftover with a dot name makes two snapshots differ. An empty
    // folder holds no file and does not show up; tests that care about folders list them
    // separately.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString p = it.next();
      // The key keeps its leading slash, as in "/index.xml", and is independent of where the
      // folder lies.
      out[p.mid(folder.size())] = readFile(p);
    }
    return out;
  }
  // The track lines of the working document, identifiers replaced by "ID".
  QStringList trackLines() {
    // This relies on the document giving each track element its own line without indentation; an
    // element laid out otherwise would be missed and the rows would come out short.
    QStringList out;
    for (const QString& l : QString::fromUtf8(readFile(working() + "/index.xml")).split('\n')) {
      // The identifiers are not known beforehand, so they are masked. Only runs of 15 to 19 digits
      // are taken, which leaves values such as 1200 or 359999.999 as they are.
      if (l.startsWith("<track "))
        out << QString(l).replace(QRegularExpression("\\d{15,19}"), "ID");
    }
    return out;
  }
  static QString attr(const QString& line, const QString& key) {
    const auto m = QRegularExpression(" " + key + "=\"([^\"]*)\"").match(line);
    return m.hasMatch() ? m.captured(1) : "<none>";
  }
};

TEST_F(OldPlaylist, ARecordBecomesATrackWithEveryAttributeInOrderAndItsCopy) {
  // Traced by hand: volume 128 of 256 is 50%, tempo 1.1 is 110%, and 205.5 seconds are 3 minutes
  // 25.5. Pitch -150 becomes semitone -2 plus 50 cents, since -2 * 100 + 50 = -150; the cents
  // count upwards from the semitone below. The switch "1" lets the edges 10 and 20 into loop 1,
  // and the other four loops stay unset at -1.
  const auto r = run(
      file({rec("Song.mp3", song(), "128", "0", "0", "-150", "1.1", "10", "20", "205.5", "1")}));
  ASSERT_EQ(r.kind, oldPlaylist::Result::Converted) << r.message.toStdString();
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(trackLines(),
            QStringList{"<track id=\"ID\" path=\"ID.mp3\" name=\"Song.mp3\" time=\"00:03:25.500\" "
                        "artist=\"\" album=\"\" type=\"mp3\" volume=\"50%\" tempo=\"110%\" "
                        "semi=\"-2\" cent=\"50\" balance=\"50%\" bass=\"1200,1200,1200,1200,1200\" "
                        "treble=\"1200,1200,1200,1200,1200\" loop1name=\"Loop 1\" loop1in=\"10\" "
                        "loop1out=\"20\" loop2name=\"Loop 2\" loop2in=\"-1\" loop2out=\"-1\" "
                        "loop3name=\"Loop 3\" loop3in=\"-1\" loop3out=\"-1\" loop4name=\"Loop 4\" "
                        "loop4in=\"-1\" loop4out=\"-1\" loop5name=\"Loop 5\" loop5in=\"-1\" "
                        "loop5out=\"-1\" bookmark=\"\" markerlabels=\"\" markerlocs=\"\"/>"});
  const QString xml = QString::fromUtf8(readFile(working() + "/index.xml"));
  EXPECT_TRUE(
      xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist id=\"playlist\" "
                     "name=\"Imported Playlist\" columns=\"18, 200"));
  // The copy is there under the track's path, the old package is gone, and
  // the document opens with the track.
  const QString id = QRegularExpression("id=\"(\\d+)\"").match(xml.mid(60)).captured(1);
  // The pattern asks for digits, so it passes over id="playlist" and finds the track's own
  // identifier. Equal bytes show that the audio is copied as it is, not encoded again.
  EXPECT_EQ(readFile(working() + "/Media/" + id + ".mp3"), readFile(music() + "/Song.mp3"));
  EXPECT_FALSE(QFile::exists(working() + "/Media/t1.mp3"));
  ASSERT_TRUE(general::loadPlaylistNew("playlist.cvpp"));
  EXPECT_EQ(list().RowCount(), 1);
  EXPECT_EQ(list().Cell(0, 1), "Song.mp3");
}

// Settings, names and types, file shapes and left-out tracks; each case lists
// name|type|volume|tempo|semi|cent|bass|treble|loop1in|loop1out per track.
TEST_F(OldPlaylist, FilesConvertToTheExpectedRowsAndNameWhatWasLeftOut) {
  QDir().mkpath(music() + "/Folder");
  writeFile(music() + "/notes.txt", "not audio");
  // The conversion follows the link to the tone. The check on Media further down demands a regular
  // file, so copying the link itself would fail the test.
  QFile::link(music() + "/Song.mp3", music() + "/Link.mp3");
  // Up.mp3 appends "::Song.mp3" to this path. In the classic notation that climbs one folder and
  // comes back to the same existing file, so the track is left out for the form of its path and
  // not because its target is absent.
  const QByteArray s = song();
  struct Case {
    const char* what;
    QByteArray bytes;
    // The bands lie around a neutral 1200. Bass acts in full on the first three, by two thirds on
    // the fourth and by one third on the fifth; treble is the mirror image. Bass 100 shifts them
    // by 456, 456, 456, 304 and 152, and treble 255 by 400, 800, 1200, 1200 and 1200.
    QStringList rows;
    // Two lines for each left-out track, the name and then the reason, in the order of the file
    // and with the path as the record spelled it. A left-out track does not end the conversion: in
    // the last case Link.mp3 comes in after seven failures.
    QString errors;
  };
  // These words are passed to attr(), so each must be spelled like the attribute in the document,
  // and their order is the order of the values in the expected rows.
  const QString cols = "name|type|volume|tempo|semi|cent|bass|treble|loop1in|loop1out";
  // Fractions are cut off, not rounded to nearest. 1.15 * 100 lies just under 115 in a double and
  // gives 114%; pitch 57 gives 56 cents because 0.57 * 100 lies just under 57. Arithmetic in
  // another precision or order can change these results. Pitch -57 is semitone -1 plus 43 cents.
  // The loop switch "0" leaves loop 1 unset, while "1" and an empty line turn it on. "fast" reads
  // as tempo 0 and is then lifted to the lowest tempo, 25%.
  const std::vector<Case> cases = {
      {"header only, upper case, no final CR", "PLAYLIST", {}, ""},
      {"header only with CR", "playlist\r", {}, ""},
      {"rounding in double precision, two records, no final CR",
       file({rec("a.mp3", s, "200", "255", "100", "57", "1.15"),
             rec("b.mp3", s, "0", "-255", "-255", "-57", "0.5")},
            "playlist", ""),
       {"a.mp3|mp3|78%|114%|0|56|1656,1656,1656,1504,1352|1600,2000,2400,2400,2400|-1|-1",
        "b.mp3|mp3|0%|50%|-1|43|0,0,0,400,800|800,400,0,0,0|-1|-1"},
       ""},
      {"pitch -1, loop on by an empty switch; loop edges that are no numbers stay unset",
       file({rec("c.mp3", s, "256", "0", "0", "-1", "1", "12.5", "30", "1", ""),
             rec("d.mp3", s, "256", "0", "0", "0", "1", "abc", "1e999", "1", "1")}),
       {"c.mp3|mp3|100%|100%|-1|99|1200,1200,1200,1200,1200|1200,1200,1200,1200,1200|12.5|30",
        "d.mp3|mp3|100%|100%|0|0|1200,1200,1200,1200,1200|1200,1200,1200,1200,1200|-1|-1"},
       ""},
      {"lines that begin with no number read as 0, then held in range; non-finite numbers as 0",
       file({rec("e.mp3", s, "loud", "x", "1e999", "-1e999", "fast")}),
       {"e.mp3|mp3|0%|25%|0|0|1200,1200,1200,1200,1200|1200,1200,1200,1200,1200|-1|-1"},
       ""},
      {"types: upper case, none, and anything but an audio extension is Audio",
       file({rec("Song.MP3", s), rec("Untitled", s), rec("x.mp3/../../evil", s),
             rec("notes.xml", s)}),
       {"Song.MP3|mp3|100%|100%|0|0|1200,1200,1200,1200,1200|1200,1200,1200,1200,1200|-1|-1",
        "Untitled|Audio|100%|100%|0|0|1200,1200,1200,1200,1200|1200,1200,1200,1200,1200|-1|-1",
        "x.mp3/../../evil|Audio|100%|100%|0|0|1200,1200,1200,1200,1200|1200,1200,1200,1200,1200|-"
        "1|-1",
        "notes.xml|Audio|100%|100%|0|0|1200,1200,1200,1200,1200|1200,1200,1200,1200,1200|-1|-1"},
       ""},
      {"names: escaped, Mac Roman, UTF-8, control characters",
       file({rec("A & B <\"live\">.mp3", s), rec("Caf\x8e \xd2Jazz\xd3.mp3", s),
             rec("Caf\xc3\xa9.mp3", s), rec("Tab\x01Name.mp3", s)}),
       {"A &amp; B &lt;&quot;live&quot;&gt;.mp3|mp3|100%|100%|0|0|1200,1200,1200,1200,1200|1200,"
        "1200,1200,1200,1200|-1|-1",
        QString::fromUtf8("Café “Jazz”.mp3|mp3|100%|100%|0|0|1200,1200,1200,1200,1200|1200,1200,"
                          "1200,1200,1200|-1|-1"),
        QString::fromUtf8("Café.mp3|mp3|100%|100%|0|0|1200,1200,1200,1200,1200|1200,1200,1200,"
                          "1200,1200|-1|-1"),
        "Tab Name.mp3|mp3|100%|100%|0|0|1200,1200,1200,1200,1200|1200,1200,1200,1200,1200|-1|-1"},
       ""},
      {"left out: missing, a folder, no audio, a relative or climbing path, a bad length; a "
       "link is followed",
       file({rec("Gone.mp3", classic(music() + "/Gone.mp3")),
             rec("Dir.mp3", classic(music() + "/Folder")),
             rec("Notes.mp3", classic(music() + "/notes.txt")), rec("Rel.mp3", ":Music:Song.mp3"),
             rec("Up.mp3", s + "::Song.mp3"),
             rec("Neg.mp3", s, "256", "0", "0", "0", "1", "1", "2", "-5"),
             rec("Inf.mp3", s, "256", "0", "0", "0", "1", "1", "2", "1e999"),
             rec("Link.mp3", classic(music() + "/Link.mp3"))}),
       {"Link.mp3|mp3|100%|100%|0|0|1200,1200,1200,1200,1200|1200,1200,1200,1200,1200|-1|-1"},
       "Could not import: Gone.mp3\nCould not find file: " + classic(music() + "/Gone.mp3") +
           "\nCould not import: Dir.mp3\nCould not find file: " + classic(music() + "/Folder") +
           "\nCould not import: Notes.mp3\nNot an audio file: " + classic(music() + "/notes.txt") +
           "\nCould not import: Rel.mp3\nCould not find file: :Music:Song.mp3\n"
           "Could not import: Up.mp3\nCould not find file: " +
           s +
           "::Song.mp3\nCould not import: Neg.mp3\nNo usable length: -5\n"
           "Could not import: Inf.mp3\nNo usable length: 1e999\n"},
  };
  // The cases share one library, so each conversion replaces the package left by the case before
  // it. A track surviving from an earlier case would show up in the rows.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = run(c.bytes);
    ASSERT_EQ(r.kind, oldPlaylist::Result::Converted) << r.message.toStdString();
    EXPECT_EQ(r.errors, c.errors);
    QStringList rows;
    for (const QString& l : trackLines()) {
      QStringList v;
      for (const QString& k : cols.split('|')) v << attr(l, k);
      rows << v.join('|');
    }
    EXPECT_EQ(rows, c.rows);
    // The count covers the tracks that came in, not the left-out ones; a file with just the header
    // converts with a count of 0.
    EXPECT_EQ(r.converted, c.rows.size());
    // The document reads back, also by a strict parser, and Media holds
    // exactly one regular file per row.
    EXPECT_TRUE(playlistStorage::packageReadable(fw::FolderItem(working())));
    EXPECT_EQ(strictXml::complaint(readFile(working() + "/index.xml")), "");
    const QFileInfoList copies =
        QDir(working() + "/Media").entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // A left-out track must not leave its audio behind, and a listed one must have its copy, so
    // the two counts have to agree.
    EXPECT_EQ(copies.size(), c.rows.size());
    for (const QFileInfo& f : copies)
      EXPECT_TRUE(f.isFile() && !f.isSymLink()) << f.fileName().toStdString();
    // Nothing is left beside the working package.
    EXPECT_EQ(QDir(libPath()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"playlist.cvpp"});
  }
}

// Hostile values: each number is held within its field's range or the track
// is left out and named; names lose what XML 1.0 cannot hold; a strict parser
// reads the document. Columns: name|time|volume|tempo|semi|cent|bass|treble|
// loop1in|loop1out.
TEST_F(OldPlaylist, HostileNumbersAreHeldInRangeOrLeftOutAndNamesStayWellFormed) {
  const QByteArray s = song();
  const QString cols = "name|time|volume|tempo|semi|cent|bass|treble|loop1in|loop1out";
  // Both controls at 0: five bass bands and then five treble bands, each in the middle of the
  // range 0 to 2400.
  const QString flat = "1200,1200,1200,1200,1200|1200,1200,1200,1200,1200";
  struct Case {
    const char* what;
    QByteArray record;
    QString row;    // empty: left out
    QString error;  // the reason named for a left-out track
  };
  // 1e308 is finite and is held at the end of its range: volume 0 to 100%, tempo 25 to 200%,
  // semitones -24 to 24. A length that is not finite leaves the track out, while such a loop edge
  // is merely unset. Pitch 2550 is 25 semitones and 50 cents, so the semitone is held at 24 and
  // the 50 stays. The longest time, 99:59:59.999, is 359999.999 seconds. The name literals are
  // split before "b" because it is a hexadecimal digit and would be read into the escape.
  const std::vector<Case> cases = {
      {"length nan", rec("a.mp3", s, "256", "0", "0", "0", "1", "1", "2", "nan"), "",
       "No usable length: nan"},
      {"length inf", rec("a.mp3", s, "256", "0", "0", "0", "1", "1", "2", "inf"), "",
       "No usable length: inf"},
      {"length -Infinity", rec("a.mp3", s, "256", "0", "0", "0", "1", "1", "2", "-Infinity"), "",
       "No usable length: -Infinity"},
      {"length NaN(1)", rec("a.mp3", s, "256", "0", "0", "0", "1", "1", "2", "NaN(1)"), "",
       "No usable length: NaN(1)"},
      {"a huge length is the longest time",
       rec("a.mp3", s, "256", "0", "0", "0", "1", "1", "2", "99999999999999999999"),
       "a.mp3|99:59:59.999|100%|100%|0|0|" + flat + "|-1|-1", ""},
      {"volume, tempo and pitch of 1e308", rec("a.mp3", s, "1e308", "0", "0", "1e308", "1e308"),
       "a.mp3|00:01:00.000|100%|200%|24|0|" + flat + "|-1|-1", ""},
      {"volume, tempo and pitch of -1e308", rec("a.mp3", s, "-1e308", "0", "0", "-1e308", "-1e308"),
       "a.mp3|00:01:00.000|0%|25%|-24|0|" + flat + "|-1|-1", ""},
      {"pitch past the semitones keeps its cents", rec("a.mp3", s, "256", "0", "0", "2550"),
       "a.mp3|00:01:00.000|100%|100%|24|50|" + flat + "|-1|-1", ""},
      {"bands of 1e308 and -1e308", rec("a.mp3", s, "256", "1e308", "-1e308"),
       "a.mp3|00:01:00.000|100%|100%|0|0|0,0,0,400,800|1600,2000,2400,2400,2400|-1|-1", ""},
      {"a loop edge past the longest time is put there; a negative edge is unset",
       rec("a.mp3", s, "256", "0", "0", "0", "1", "1e308", "-5", "60", "1"),
       "a.mp3|00:01:00.000|100%|100%|0|0|" + flat + "|359999.999|-1", ""},
      {"loop edges of inf and nan are unset",
       rec("a.mp3", s, "256", "0", "0", "0", "1", "inf", "nan", "60", "1"),
       "a.mp3|00:01:00.000|100%|100%|0|0|" + flat + "|-1|-1", ""},
      {"U+FFFE U+FFFF in a name",
       rec("a\xef\xbf\xbe\xef\xbf\xbf"
           "b.mp3",
           s),
       "ab.mp3|00:01:00.000|100%|100%|0|0|" + flat + "|-1|-1", ""},
      {"control characters in a name",
       rec("a\x01\x1f"
           "b.mp3",
           s),
       "a  b.mp3|00:01:00.000|100%|100%|0|0|" + flat + "|-1|-1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = run(file({c.record}));
    ASSERT_EQ(r.kind, oldPlaylist::Result::Converted) << r.message.toStdString();
    const QByteArray document = readFile(working() + "/index.xml");
    // The document is printed on failure, because the parser's complaint alone would not show
    // which value broke it.
    EXPECT_EQ(strictXml::complaint(document), "") << document.toStdString();
    QStringList rows;
    for (const QString& l : trackLines()) {
      QStringList v;
      for (const QString& k : cols.split('|')) v << attr(l, k);
      rows << v.join('|');
    }
    // Leaving out the sole track still ends as Converted, with an empty playlist in place of the
    // old package. That differs from a damaged file, which is refused and changes nothing.
    if (c.row.isEmpty()) {
      EXPECT_EQ(rows, QStringList{});
      EXPECT_EQ(r.errors, "Could not import: a.mp3\n" + c.error + "\n");
    } else {
      EXPECT_EQ(rows, QStringList{c.row});
      EXPECT_EQ(r.errors, "");
    }
  }
}

TEST_F(OldPlaylist, AFileThatIsNotWholeIsRefusedAndTheOldPackageStaysByteForByte) {
  const QByteArray s = song();
  QByteArray truncated = file({rec("a.mp3", s), rec("b.mp3", s)}, "playlist", "");
  // The size minus the place of the last carriage return counts that character and all that
  // follows it, so one line goes together with its separator.
  truncated.chop(truncated.size() - truncated.lastIndexOf('\r'));  // the last record's r+13
  truncated.chop(truncated.size() - truncated.lastIndexOf('\r'));  // and its switch line
  QDir().mkpath(root() + "/Folder.cvplaylist");
  struct Case {
    const char* what;
    QByteArray bytes;
    QString message;
  };
  const QString damaged =
      "This playlist file is incomplete: the track that starts on line 16 "
      "lacks some of its lines. Nothing was changed.";
  // With line feeds only, the whole file is a single line, and that line is not the header word.
  // The header has to begin at the first byte, though its case does not matter: "PLAYLIST"
  // converts in the test above.
  const std::vector<Case> cases = {
      {"a blank before the header", " playlist\r", oldPlaylist::kNotAPlaylist},
      {"line feeds only", file({rec("a.mp3", s)}).replace('\r', '\n'), oldPlaylist::kNotAPlaylist},
      {"another header", "<?xml version=\"1.0\"?>\r", oldPlaylist::kNotAPlaylist},
      {"empty", "", oldPlaylist::kNotAPlaylist},
      {"a non-UTF-8 header", "pl\xa1ylist\r", oldPlaylist::kNotAPlaylist},
      {"the last record cut short", truncated, damaged},
      {"a record of two lines", "playlist\rSong.mp3\r" + s,
       "This playlist file is incomplete: the track that starts on line 2 lacks some of its "
       "lines. Nothing was changed."},
  };
  const auto before = snapshot(working());
  // Two empty snapshots would compare equal, and the comparisons below would then prove nothing.
  ASSERT_FALSE(before.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = run(c.bytes);
    // One short record refuses the whole file, even when a complete record stands before it as in
    // the truncated case. A bad path or length, by contrast, costs just its own track.
    EXPECT_EQ(r.kind, oldPlaylist::Result::Refused);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(snapshot(working()), before);
    EXPECT_EQ(QDir(libPath()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"playlist.cvpp"});
  }
  // A missing file or a folder changes nothing either.
  EXPECT_EQ(oldPlaylist::convert(fw::FolderItem(root() + "/none.cvplaylist")).kind,
            oldPlaylist::Result::Missing);
  // A folder exists but cannot be read as a playlist, so it is Refused, while a path with nothing
  // behind it is Missing.
  EXPECT_EQ(oldPlaylist::convert(fw::FolderItem(root() + "/Folder.cvplaylist")).kind,
            oldPlaylist::Result::Refused);
  EXPECT_EQ(snapshot(working()), before);
}

TEST_F(OldPlaylist, APackageThatCannotBeReplacedStaysAndTheNewOneIsRemoved) {
  // A file in the working package's place is never removed.
  ASSERT_TRUE(QDir(working()).removeRecursively());
  // The record used here is good, so the refusal can only come from what stands in the package's
  // place.
  writeFile(working(), "a file, not a package");
  const auto r = run(file({rec("a.mp3", song())}));
  EXPECT_EQ(r.kind, oldPlaylist::Result::Refused);
  EXPECT_EQ(r.message, "There was an error importing the playlist.");
  EXPECT_EQ(readFile(working()), "a file, not a package");
  // All kinds of entries are listed because the survivor is a plain file, which a listing of
  // folders would miss. A new package left behind would appear as a second name.
  EXPECT_EQ(QDir(libPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"playlist.cvpp"});
}

TEST_F(OldPlaylist, UnsavedChangesAreSavedBeforeThePackageIsReplaced) {
  general::currentPlaylistItem = "playlist.cvpp";
  ASSERT_TRUE(general::loadPlaylistNew("playlist.cvpp"));
  general::currentPlaylistDic->setValue("t1", QStringLiteral("Renamed"));  // shown in the list too
  list().setCell(0, 1, "Renamed");
  general::boolDirty = true;
  std::map<QString, QByteArray> saved;
  // What the save wrote is gone with the package; the save itself is seen in
  // the old document's text just before the swap, through the copy observer.
  packageCopy::setCopyObserverForTest([&](const QString&) {
    // The first copy takes the snapshot, while the old package is still in place. If the save ran
    // later than the copying, the index.xml seen here would lack the new title.
    if (saved.empty()) saved = snapshot(working());
  });
  const auto r = run(file({rec("a.mp3", song())}));
  // The observer refers to a local variable, so it is removed before the first assertion: a
  // failing ASSERT leaves the test at once and would skip this line.
  packageCopy::setCopyObserverForTest({});
  ASSERT_EQ(r.kind, oldPlaylist::Result::Converted);
  // A missing key yields empty bytes, so an observer that was not called ends in a failed check
  // and not in a crash.
  EXPECT_TRUE(QString::fromUtf8(saved["/index.xml"]).contains("name=\"Renamed\""));
}

// The converted package is on the disk before it takes the working package's place: each
// file and folder it holds flushed, never the whole file system, and its name before the
// old package's files go.
TEST_F(OldPlaylist, TheConvertedPackageIsFlushedFileByFileBeforeItTakesItsPlace) {
  // These are taken before the conversion, because afterwards the same two paths lead to the new
  // package.
  const std::vector<DiskCall> earlier = {RecordedDisk::at(working()),
                                         RecordedDisk::at(working() + "/Media")};
  RecordedDisk disk;
  ASSERT_EQ(run(file({rec("a.mp3", song()), rec("b.mp3", song())})).kind,
            oldPlaylist::Result::Converted);
  EXPECT_TRUE(RecordedDisk::placedWholeOnTheDisk(working()));
  const int placed = RecordedDisk::find(DiskCall::Rename, working());
  const int removed = RecordedDisk::firstRemovalFrom(earlier);
  // The rename has to come before the first removal of old files; in the other order an
  // interruption between the two could leave no complete package.
  ASSERT_GT(removed, placed);
  // Flushing the parent folder puts the rename itself on the disk. Without it, a power cut could
  // find the old files gone and the new name not yet recorded.
  EXPECT_TRUE(RecordedDisk::folderFlushedBetween(libPath(), placed, removed));
}

// The sheet: the conversion waits for its timer with the menu bar off, then
// opens the converted playlist and names what was left out in one message;
// a refused file gets its reason alone; each import starts a fresh sheet.
TEST_F(OldPlaylist, TheSheetConvertsOnItsTimerOpensThePlaylistAndNamesTheFailures) {
  const QString path = root() + "/old.cvplaylist";
  writeFile(path, file({rec("Song.mp3", song()), rec("Gone.mp3", "Disk:nowhere:Gone.mp3")}));
  general::fileImportOldPlaylist = fw::FolderItem(path);
  // The second round runs the same import again. An empty label and a progress of 0 show that it
  // got a new sheet and not the used one.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    messages.clear();
    frmImportOld& sheet = frmImportOld::instance();
    EXPECT_FALSE(general::menusEnabled());
    EXPECT_EQ(sheet.Label1.Text(), "");
    EXPECT_EQ(sheet.ProgressBar1.Value(), 0);
    EXPECT_EQ(sheet.tmrImport.Period(), 1000);
    EXPECT_EQ(sheet.tmrImport.RunMode(), fw::Timer::RunModes::Single);
    // Firing by hand spares the test the wait. The sheet is closed by the time this returns, so
    // the reference must not be used afterwards.
    sheet.tmrImport.Fire();
    EXPECT_EQ(frmImportOld::existing(), nullptr);
    EXPECT_TRUE(general::menusEnabled());
    EXPECT_EQ(messages, QStringList{"The following files can not be added to the playlist: \n\n"
                                    "Could not import: Gone.mp3\nCould not find file: "
                                    "Disk:nowhere:Gone.mp3\n"});
    EXPECT_EQ(general::currentPlaylistItem, "playlist.cvpp");
    ASSERT_EQ(list().RowCount(), 1);
    EXPECT_EQ(list().Cell(0, 1), "Song.mp3");
    // Opening the converted playlist must not count as an edit.
    EXPECT_FALSE(general::boolDirty);
  }
  // A file that is no version-1 playlist: its own message, nothing opened anew.
  writeFile(path, "playlist\rSong.mp3\r" + song());
  messages.clear();
  // The file item set before the loop still leads to this path, so the new sheet reads the bytes
  // just written there.
  frmImportOld::instance().tmrImport.Fire();
  EXPECT_EQ(frmImportOld::existing(), nullptr);
  EXPECT_EQ(messages, QStringList{"This playlist file is incomplete: the track that starts on "
                                  "line 2 lacks some of its lines. Nothing was changed."});
  // The list still shows the playlist of the second round, since a refused file opens nothing.
  EXPECT_EQ(list().RowCount(), 1);
}

}  // namespace

// A quit while the conversion copies: it stops after the track in hand, its package goes
// (from the stop's own hook when the display has gone and the conversion never comes
// back), and the working package is left byte for byte.
TEST_F(OldPlaylist, AQuitStopsTheConversionAfterTheTrackInHandAndRemovesItsPackage) {
  for (const bool displayGone : {false, true}) {
    SCOPED_TRACE(displayGone ? "display gone" : "quit");
    // Taken anew in each round. The second round also shows that a stop does not carry over into a
    // later conversion, since its copying gets as far as the second track again.
    const std::map<QString, QByteArray> before = snapshot(working());
    const QString path = root() + "/old.cvplaylist";
    writeFile(path, file({rec("A.mp3", song()), rec("B.mp3", song()), rec("C.mp3", song())}));
    int copies = 0;
    QStringList leftAtStop;
    packageCopy::setCopyObserverForTest([&](const QString&) {
      // The stop comes with the second copy: A is done, B is in hand and C has not begun, which is
      // why the count below stays at 2.
      if (++copies != 2) return;
      if (displayGone) {
        fw::BusyCommand::stopAllAndWait();
        // Listed while still inside the copy, before the conversion can tidy up after itself. The
        // new package must already be gone here, so the stop call has to have removed it.
        leftAtStop =
            QDir(libPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
      } else {
        // This call just asks for the stop; the conversion goes on, notices it after this track
        // and removes its own package.
        fw::BusyCommand::stopAll();
      }
    });
    const oldPlaylist::Result r = oldPlaylist::convert(fw::FolderItem(path));
    // The observer refers to variables of this round, so it must be gone before they are.
    packageCopy::setCopyObserverForTest({});
    EXPECT_EQ(r.kind, oldPlaylist::Result::Stopped);
    EXPECT_EQ(copies, 2);
    EXPECT_EQ(snapshot(working()), before);
    EXPECT_EQ(QDir(libPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"playlist.cvpp"});
    if (displayGone) {
      EXPECT_EQ(leftAtStop, QStringList{"playlist.cvpp"});
    }
  }
}
