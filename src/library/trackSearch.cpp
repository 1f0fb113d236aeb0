#include "library/trackSearch.h"

#include "app/modReusableMethods.h"
#include "library/playlistKeys.h"
#include "platform/framework/Clock.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/Thread.h"

namespace trackSearch {

namespace {

// Whether the value stored under key contains text; key is built in buffer.
bool fieldContains(const fw::Dictionary& dic, QString& buffer, const QString& id,
                   QLatin1String suffix, const QString& text) {
  buffer.truncate(0);
  buffer.append(id);
  buffer.append(suffix);
  const QVariant* v = dic.find(buffer);
  return v && v->toString().contains(text, Qt::CaseInsensitive);
}

bool matchesWith(const fw::Dictionary& dic, QString& buffer, const QString& id,
                 const QString& text) {
  const QVariant* title = dic.find(id);
  if (!title) {
    return false;
  }
  return title->toString().contains(text, Qt::CaseInsensitive) ||
         fieldContains(dic, buffer, id, QLatin1String(".artist"), text) ||
         fieldContains(dic, buffer, id, QLatin1String(".album"), text);
}

}  // namespace

bool matches(const fw::Dictionary& dic, const QString& id, const QString& text) {
  QString buffer;
  return matchesWith(dic, buffer, id, text);
}

QStringList scan(const fw::Dictionary& dic, const QString& text) {
  QStringList out;
  QString buffer;
  for (int i = 0; i < dic.Count(); ++i) {
    const QStringView key = dic.keyView(i);
    if (general::isTrackKey(key)) {
      const QString id = key.toString();
      if (matchesWith(dic, buffer, id, text)) {
        out << id;
      }
    }
  }
  return out;
}

}  // namespace trackSearch

class TrackSearch::Scan : public fw::Thread {
 public:
  Scan(TrackSearch& owner, uint64_t generation, QString text,
       std::shared_ptr<const fw::Dictionary> dic)
      : mOwner(owner), mGeneration(generation), mText(std::move(text)), mDic(std::move(dic)) {}

  void Run() override {
    const fw::Dictionary& dic = *mDic;
    modReusableMethods::debug(QStringLiteral("Searching for: ") + mText);
    QStringList ids;
    QString buffer;
    double sliceStart = fw::Microseconds();
    // The count is read at every step: tracks may come and go while the scan
    // gives way.
    for (int i = 0; i < dic.Count(); ++i) {
      if ((i & 63) == 63 && fw::Microseconds() - sliceStart >= mOwner.mSliceMicroseconds) {
        fw::Thread::YieldToNext();
        if (mOwner.mGeneration != mGeneration) {
          modReusableMethods::debug(
              QStringLiteral("Exiting this search thread - another in progress"));
          return;
        }
        sliceStart = fw::Microseconds();
        if (i >= dic.Count()) {
          break;
        }
      }
      const QStringView key = dic.keyView(i);
      if (!general::isTrackKey(key)) {
        continue;
      }
      const QString id = key.toString();
      if (trackSearch::matchesWith(dic, buffer, id, mText)) {
        ids << id;
      }
    }
    if (mOwner.mGeneration == mGeneration) {
      mOwner.finished(mGeneration, std::move(ids));
    }
  }

  uint64_t generation() const { return mGeneration; }

 private:
  TrackSearch& mOwner;
  const uint64_t mGeneration;
  const QString mText;
  const std::shared_ptr<const fw::Dictionary> mDic;
};

TrackSearch::TrackSearch() = default;

TrackSearch::~TrackSearch() { cancel(); }

void TrackSearch::start(const QString& text, std::shared_ptr<const fw::Dictionary> dic) {
  cancel();
  if (!dic) {
    return;
  }
  mScan = std::make_unique<Scan>(*this, mGeneration, text, std::move(dic));
  mScan->Start();
}

void TrackSearch::cancel() {
  ++mGeneration;
  mHaveResults = false;
  mResults.clear();
  // A scan that is the current thread (cancel from its own hand-over handler)
  // ends by itself: it sees the new generation.
  if (mScan && fw::Thread::Current() != mScan.get()) {
    mScan.reset();  // stops it: its stack unwinds now
  }
}

bool TrackSearch::running() const {
  return mScan && mScan->generation() == mGeneration && mScan->State() != fw::Thread::NotRunning;
}

void TrackSearch::finished(uint64_t generation, QStringList ids) {
  if (generation != mGeneration) {
    return;
  }
  mResults = std::move(ids);
  mHaveResults = true;
  if (ResultsReady) {
    ResultsReady();
  }
}

bool TrackSearch::takeResults(QStringList* ids) {
  if (!mHaveResults) {
    return false;
  }
  *ids = std::move(mResults);
  mResults.clear();
  mHaveResults = false;
  return true;
}
